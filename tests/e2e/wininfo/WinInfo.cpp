// wininfo.exe TITLE
// Describes the top-level windows whose caption starts with TITLE, one line each:
//   window VISIBLE ICONIC FOREGROUND TOPMOST LEFT TOP RIGHT BOTTOM CAPTION
// with 0 or 1 for the flags and the window rectangle on screen. Exits with 1 when there is
// no such window.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TSearch {
    std::wstring Prefix;
    std::vector<HWND> Found;
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM param) {
    auto& search = *reinterpret_cast<TSearch*>(param);
    wchar_t caption[256] = {};
    GetWindowTextW(hwnd, caption, 256);
    if (std::wstring(caption).rfind(search.Prefix, 0) == 0) search.Found.push_back(hwnd);
    return TRUE;
}

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wininfo TITLE\n");
        return 2;
    }
    TSearch search{argv[1], {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    HWND foreground = GetForegroundWindow();
    for (HWND hwnd : search.Found) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        wchar_t caption[256] = {};
        GetWindowTextW(hwnd, caption, 256);
        const bool topmost = (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        std::printf("window %d %d %d %d %ld %ld %ld %ld %s\n", IsWindowVisible(hwnd) ? 1 : 0, IsIconic(hwnd) ? 1 : 0,
                    hwnd == foreground ? 1 : 0, topmost ? 1 : 0, r.left, r.top, r.right, r.bottom,
                    Utf8(caption).c_str());
    }
    return search.Found.empty() ? 1 : 0;
}
