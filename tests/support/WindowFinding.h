#pragma once
// Finding and reading another program's windows from outside, as the test helper program
// and the benchmark's programs do: top-level windows by caption or by process, their child
// windows, texts and classes, and the page control. Header only, user32 alone.

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "RemoteMemory.h"

namespace grinpad::test {

inline std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// The window's caption as GetWindowText reads it (at most 255 characters).
inline std::wstring CaptionOf(HWND hwnd) {
    wchar_t caption[256] = {};
    GetWindowTextW(hwnd, caption, 256);
    return caption;
}

// The window's text asked of the window itself (WM_GETTEXT), so also a control's of another
// process; empty when the window does not answer within 2 s.
inline std::wstring TextOf(HWND hwnd) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 2000,
                        &copied);
    text.resize(static_cast<size_t>(copied));
    return text;
}

inline std::wstring ClassOf(HWND hwnd) {
    wchar_t name[128] = {};
    GetClassNameW(hwnd, name, 128);
    return name;
}

// A button's or label's text as the user reads it: without the '&' that marks its access key.
inline std::wstring WithoutAmpersand(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text)
        if (c != L'&') out += c;
    return out;
}

// Which top-level windows a search takes.
struct TWindowQuery {
    std::wstring Caption;
    bool Exact = false;        // the whole caption, not its start
    bool VisibleOnly = false;  // shown windows only
    bool DialogsOnly = false;  // dialog boxes (message boxes) only
};

inline bool Matches(HWND hwnd, const TWindowQuery& query) {
    if (query.VisibleOnly && !IsWindowVisible(hwnd)) return false;
    if (query.DialogsOnly && ClassOf(hwnd) != L"#32770") return false;
    const std::wstring caption = CaptionOf(hwnd);
    return query.Exact ? caption == query.Caption : caption.rfind(query.Caption, 0) == 0;
}

// Every top-level window the query takes, in the system's order (front first).
inline std::vector<HWND> FindTopWindows(const TWindowQuery& query) {
    struct TSearch {
        const TWindowQuery& Query;
        std::vector<HWND> Found;
    } search{query, {}};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<TSearch*>(param);
            if (Matches(hwnd, s.Query)) s.Found.push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// The first top-level window the query takes, or null.
inline HWND FindTopWindow(const TWindowQuery& query) {
    const std::vector<HWND> found = FindTopWindows(query);
    return found.empty() ? nullptr : found.front();
}

// The process's main window: its first visible top-level window that has no owner; or null.
inline HWND FindProcessMainWindow(DWORD processId) {
    struct TSearch {
        DWORD ProcessId;
        HWND Found = nullptr;
    } search{processId};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<TSearch*>(param);
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid != s.ProcessId || !IsWindowVisible(hwnd) || GetWindow(hwnd, GW_OWNER)) return TRUE;
            s.Found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// Every window inside parent, its children's children too, in the system's order.
inline std::vector<HWND> Descendants(HWND parent) {
    std::vector<HWND> found;
    EnumChildWindows(
        parent,
        [](HWND hwnd, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Whether a class name is className, also with the version prefix ("6.0.…!SysTabControl32")
// that the class of a program using the common controls of version 6 may carry.
inline bool IsClass(const std::wstring& name, const std::wstring& className) {
    if (name.size() < className.size()) return false;
    const std::wstring tail = name.substr(name.size() - className.size());
    if (lstrcmpiW(tail.c_str(), className.c_str()) != 0) return false;
    return name.size() == className.size() || name[name.size() - className.size() - 1] == L'!';
}

// The first window inside parent of the class (see IsClass), or null.
inline HWND FindDescendantOfClass(HWND parent, const std::wstring& className, bool visibleOnly = false) {
    for (HWND hwnd : Descendants(parent))
        if (IsClass(ClassOf(hwnd), className) && (!visibleOnly || IsWindowVisible(hwnd))) return hwnd;
    return nullptr;
}

// The window's page control (its first tab control), or null.
inline HWND FindTabControl(HWND parent) { return FindDescendantOfClass(parent, WC_TABCONTROLW); }

// Turns the page control to page `index` with a click on its tab: the mouse's button
// messages, posted to the tab control at the middle of the tab, which the program's own
// message loop takes and dispatches as it does a user's click. (A page turned by a message
// sent from this process, TCM_SETCURFOCUS, is turned inside that call instead; under Wine a
// crash while handling such a message did not end the program.) Waits up to 10 s until the
// tab control has that page current; false when it could not be clicked or has not turned
// (the program is gone, say).
inline bool TurnPage(HWND tabs, int index) {
    TRemoteMemory memory(tabs, sizeof(RECT));
    RECT tab{};
    DWORD_PTR answer = 0;
    if (!memory || !SendMessageTimeoutW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(memory.At(0)), SMTO_ABORTIFHUNG, 5000, &answer) ||
        !answer || !memory.Read(0, &tab, sizeof(tab)))
        return false;
    const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    if (!PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at) || !PostMessageW(tabs, WM_LBUTTONUP, 0, at)) return false;
    for (int tries = 0; tries < 100; ++tries) {
        DWORD_PTR current = 0;
        if (!SendMessageTimeoutW(tabs, TCM_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &current)) return false;
        if (static_cast<int>(current) == index) return true;
        Sleep(100);
    }
    return false;
}

// Clicks a button as a user's click notifies its parent. The notice is posted, so a modal
// loop the click starts does not hold up the caller. False when it could not be posted.
inline bool Click(HWND control) {
    return PostMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                        reinterpret_cast<LPARAM>(control)) != FALSE;
}

// Whether the window and every visible window inside it have nothing left to paint.
inline bool Painted(HWND hwnd) {
    if (GetUpdateRect(hwnd, nullptr, FALSE)) return false;
    for (HWND child : Descendants(hwnd))
        if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) return false;
    return true;
}

// Waits up to 15 s for the process's main window to be visible with nothing left to paint;
// the window, or null.
inline HWND WaitPainted(DWORD processId) {
    for (int tries = 0; tries < 15000; ++tries) {
        HWND main = FindProcessMainWindow(processId);
        if (main && Painted(main)) return main;
        Sleep(1);
    }
    return nullptr;
}

}  // namespace grinpad::test
