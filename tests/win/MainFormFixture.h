#pragma once
// A fixture that creates the real main window on a clean registry and answers its
// message boxes.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "AppVersion.h"
#include "Application.h"
#include "MainForm.h"
#include "WinTestSupport.h"

namespace grinpad::test {

inline const std::string kMainFormKey = "Software\\Grinpad\\MainForm";
inline const std::string kOptionsKey = "Software\\Grinpad\\Options";

class MainFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
        InitCommonControlsEx(&controls);
        Application().Title = "Grinpad";
        AppVersion = GRINPAD_VERSION;  // the version the build states, as the program reads it
    }

    void SetUp() override {
        // A test that asked about the end of the session leaves no trace in the next one.
        Application().SetSessionEnding(false);
        ClearProgramSettings();
        boxes = std::make_unique<TMessageBoxRecorder>(IDNO);
    }

    void TearDown() override {
        Destroy();
        boxes.reset();
        ClearProgramSettings();
    }

    // The settings of a window whose board has a known size: no check at start, no snapping
    // to the grid, 482 × 214.
    static void WriteBoardWindowSettings() {
        WriteDword(kOptionsKey, "AutoUpdate", 0);
        WriteDword(kOptionsKey, "SnapToGrid", 0);
        WriteDword(kMainFormKey, "Width", 482);
        WriteDword(kMainFormKey, "Height", 214);
    }

    TFormMain& Create() {
        form = std::make_unique<TFormMain>();
        Application().MainForm = form.get();
        return *form;
    }

    void Destroy() {
        if (Application().MainForm == form.get()) Application().MainForm = nullptr;
        form.reset();
        PumpMessages(10);
    }

    std::unique_ptr<TFormMain> form;
    std::unique_ptr<TMessageBoxRecorder> boxes;
};

// Clicks a push button or check box: what a click sends its parent.
inline void Click(const TControl& control) {
    SendMessageW(GetParent(control.Handle()), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control.Handle()));
}

// Turns to a page as the user does: a click on its tab.
inline void ClickTab(TFormMain& f, TTabSheet& page) {
    HWND tabs = f.PageControl->Handle();
    RECT r{};
    SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(page.PageIndex()), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tabs, WM_LBUTTONUP, 0, at);
}

// One call of the tray icon to the shell, and what became of it.
struct TShellCall {
    DWORD Action;
    HWND Window;
    bool WindowAlive;
    BOOL Result;
    std::wstring Tip;
};

// Passes every tray call on to the shell and records it with its result.
class TShellRecorder {
public:
    TShellRecorder() {
        TTrayIcon::SetShellNotify([this](DWORD action, NOTIFYICONDATAW& data) {
            const BOOL result = Shell_NotifyIconW(action, &data);
            calls.push_back({action, data.hWnd, data.hWnd && IsWindow(data.hWnd), result, data.szTip});
            return result;
        });
    }
    ~TShellRecorder() { TTrayIcon::SetShellNotify(nullptr); }
    std::vector<TShellCall> calls;
};

inline const std::string kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace grinpad::test
