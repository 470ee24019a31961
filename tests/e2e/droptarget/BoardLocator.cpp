// boardlocator.exe TITLE
// Prints "X Y", the screen position of the top-left corner of the emoticon board of the
// visible top-level window whose caption starts with TITLE, or exits with 1 if there is
// none. The board sits at the top-left of the current page of the window's tab control
// (the page being the tab control's visible child window); a window without a tab
// control has the board at the top-left of its client area.

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>

namespace {

struct TSearch {
    std::wstring Prefix;
    HWND Found = nullptr;
};

BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM param) {
    auto& search = *reinterpret_cast<TSearch*>(param);
    if (!IsWindowVisible(hwnd)) return TRUE;
    wchar_t caption[256] = {};
    GetWindowTextW(hwnd, caption, 256);
    if (std::wstring(caption).rfind(search.Prefix, 0) == 0) {
        search.Found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The class name may carry a version prefix ("6.0.…!SysTabControl32") when the program
// uses the common controls of version 6.
bool IsTabControlClass(const std::wstring& name) {
    const std::wstring tab = WC_TABCONTROLW;
    if (name.size() < tab.size()) return false;
    const std::wstring tail = name.substr(name.size() - tab.size());
    if (lstrcmpiW(tail.c_str(), tab.c_str()) != 0) return false;
    return name.size() == tab.size() || name[name.size() - tab.size() - 1] == L'!';
}

BOOL CALLBACK FindTabControl(HWND hwnd, LPARAM param) {
    wchar_t className[128] = {};
    GetClassNameW(hwnd, className, 128);
    if (IsTabControlClass(className) && IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(param) = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: boardlocator TITLE\n");
        return 2;
    }
    TSearch search{argv[1]};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&search));
    if (!search.Found) return 1;

    HWND tabs = nullptr;
    EnumChildWindows(search.Found, FindTabControl, reinterpret_cast<LPARAM>(&tabs));
    POINT origin{0, 0};
    if (tabs) {
        // The current page is the tab control's visible child window. (The page rectangle
        // cannot be asked for with TCM_ADJUSTRECT from another process: its RECT pointer
        // is not carried across.)
        HWND page = nullptr;
        for (HWND child = GetWindow(tabs, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child)) {
                page = child;
                break;
            }
        if (!page) {
            std::fprintf(stderr, "the tab control shows no page\n");
            return 3;
        }
        ClientToScreen(page, &origin);
    } else {
        ClientToScreen(search.Found, &origin);
    }
    std::printf("%ld %ld\n", origin.x, origin.y);
    return 0;
}
