// winctl.exe close TITLE          posts WM_CLOSE to the first top-level window whose caption
//                                 starts with TITLE
// winctl.exe answer CAPTION ID    finds the message box with exactly CAPTION, prints its text
//                                 and answers it with the button ID (1 OK, 6 Yes, 7 No)
// Exits with 1 when there is no such window.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct TSearch {
    std::wstring Caption;
    bool Exact = false;
    bool DialogsOnly = false;
    HWND Found = nullptr;
};

BOOL CALLBACK Find(HWND hwnd, LPARAM param) {
    auto& search = *reinterpret_cast<TSearch*>(param);
    wchar_t caption[256] = {};
    GetWindowTextW(hwnd, caption, 256);
    const std::wstring text(caption);
    const bool match = search.Exact ? text == search.Caption : text.rfind(search.Caption, 0) == 0;
    if (!match) return TRUE;
    if (search.DialogsOnly) {
        wchar_t className[64] = {};
        GetClassNameW(hwnd, className, 64);
        if (std::wstring(className) != L"#32770") return TRUE;
    }
    search.Found = hwnd;
    return FALSE;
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
    if (argc < 3) return 2;
    const std::wstring command = argv[1];
    TSearch search{argv[2]};
    if (command == L"close") {
        EnumWindows(Find, reinterpret_cast<LPARAM>(&search));
        if (!search.Found) return 1;
        PostMessageW(search.Found, WM_CLOSE, 0, 0);
        return 0;
    }
    if (command == L"answer" && argc >= 4) {
        search.Exact = true;
        search.DialogsOnly = true;
        EnumWindows(Find, reinterpret_cast<LPARAM>(&search));
        if (!search.Found) return 1;
        // A message box's text is its static control 0xFFFF.
        wchar_t text[1024] = {};
        GetDlgItemTextW(search.Found, 0xFFFF, text, 1024);
        std::printf("%s\n", Utf8(text).c_str());
        std::fflush(stdout);
        PostMessageW(search.Found, WM_COMMAND, MAKEWPARAM(_wtoi(argv[3]), BN_CLICKED), 0);
        return 0;
    }
    return 2;
}
