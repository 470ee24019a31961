// clickbutton.exe TITLE CONTROL
// Clicks a button of another program's window, as a user's click would notify it: finds the
// visible top-level window whose caption starts with TITLE, then the control inside it whose
// text (without '&') is CONTROL, or whose id is N when CONTROL is "#N". A check box is ticked
// first. The notice is posted, so a modal loop started by the click does not block this
// program. CONTROL "tab:N" clicks the N-th tab (from 0) of the window's page control
// instead, which turns to that page. Exits with 1 when the window or the control is not there.

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct TSearch {
    std::wstring Text;
    HWND Found = nullptr;
};

std::wstring TextOf(HWND hwnd) {
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    std::wstring out;
    for (const wchar_t* p = text; *p; ++p)
        if (*p != L'&') out += *p;
    return out;
}

BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM param) {
    auto& search = *reinterpret_cast<TSearch*>(param);
    wchar_t caption[256] = {};
    GetWindowTextW(hwnd, caption, 256);
    if (IsWindowVisible(hwnd) && std::wstring(caption).rfind(search.Text, 0) == 0) {
        search.Found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindControl(HWND hwnd, LPARAM param) {
    auto& search = *reinterpret_cast<TSearch*>(param);
    if (TextOf(hwnd) == search.Text) {
        search.Found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: clickbutton TITLE CONTROL\n");
        return 2;
    }
    TSearch top{argv[1]};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&top));
    if (!top.Found) {
        std::fprintf(stderr, "no visible window titled %ls\n", argv[1]);
        return 1;
    }
    HWND control = nullptr;
    if (std::wcsncmp(argv[2], L"tab:", 4) == 0) {
        // What a click on the tab tells the page control.
        HWND tabs = FindWindowExW(top.Found, nullptr, WC_TABCONTROLW, nullptr);
        for (HWND child = GetWindow(top.Found, GW_CHILD); child && !tabs; child = GetWindow(child, GW_HWNDNEXT))
            tabs = FindWindowExW(child, nullptr, WC_TABCONTROLW, nullptr);
        if (!tabs) {
            std::fprintf(stderr, "no pages in %ls\n", argv[1]);
            return 1;
        }
        SendMessageW(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(std::wcstol(argv[2] + 4, nullptr, 10)), 0);
        return 0;
    }
    if (argv[2][0] == L'#') {
        control = GetDlgItem(top.Found, static_cast<int>(std::wcstol(argv[2] + 1, nullptr, 10)));
    } else {
        TSearch inner{argv[2]};
        EnumChildWindows(top.Found, FindControl, reinterpret_cast<LPARAM>(&inner));
        control = inner.Found;
    }
    if (!control) {
        std::fprintf(stderr, "no control %ls in %ls\n", argv[2], argv[1]);
        return 1;
    }
    wchar_t className[64] = {};
    GetClassNameW(control, className, 64);
    const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    if (_wcsicmp(className, L"Button") == 0 && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX))
        SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
    const int id = GetDlgCtrlID(control);
    PostMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return 0;
}
