#pragma once
// The screen's DPI, and what Windows measures by it: the functions that report them for a
// given DPI (Windows 10 1607 and later) are looked up when first needed, and where they are
// missing the system's DPI stands in, so the program still starts on older Windows.

#include <windows.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace grinpad {

// The DPI of the screen as the whole system has it (96 at 100 %).
int SystemDpi();
// The DPI of the monitor a window is on, as the window sees it; the system's DPI where
// Windows cannot tell.
int WindowDpi(HWND window);
// A system metric (SM_CXSMICON, SM_CXDRAG...) at a DPI.
int SystemMetricForDpi(int index, int dpi);
// The message font for a DPI (the font of dialogs and controls).
LOGFONTW MessageLogFontForDpi(int dpi);
// The window rectangle around a client rectangle for a DPI.
RECT WindowRectForDpi(const RECT& client, DWORD style, DWORD exStyle, int dpi);
// The module's icon resource at exactly this size (drawn for it where the file has it,
// scaled down from the next larger one otherwise). Null when it cannot be loaded.
HICON LoadIconAtSize(HINSTANCE module, int resourceId, int size);
// The icon at the system's small-icon size (a title bar's, the notification area's) or its
// large one (Alt+Tab's), as LoadIconMetric loads it. The caller destroys it.
HICON LoadIconAtMetric(HINSTANCE module, int resourceId, bool small);

}  // namespace grinpad
