// winctl.exe close TITLE          posts WM_CLOSE to the first top-level window whose caption
//                                 starts with TITLE
// winctl.exe answer CAPTION ID    finds the message box with exactly CAPTION, prints its text
//                                 and answers it with the button ID (1 OK, 6 Yes, 7 No)
// winctl.exe texts TITLE          prints what the first top-level window whose caption starts
//                                 with TITLE shows in its status bar and tab control:
//                                   status TEXT
//                                   tab INDEX CAPTION        (one line per tab)
//                                   selected INDEX
// Exits with 1 when there is no such window.

#include <windows.h>
#include <commctrl.h>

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

BOOL CALLBACK FindChild(HWND hwnd, LPARAM param) {
    auto& found = *reinterpret_cast<std::pair<std::wstring, HWND>*>(param);
    wchar_t className[64] = {};
    GetClassNameW(hwnd, className, 64);
    if (found.first == className) {
        found.second = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND ChildOfClass(HWND parent, const wchar_t* className) {
    std::pair<std::wstring, HWND> found{className, nullptr};
    EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&found));
    return found.second;
}

// A block of memory in another process: common controls take and fill structures by
// pointer, which the system does not carry across processes.
class TRemoteMemory {
public:
    TRemoteMemory(HWND window, SIZE_T size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~TRemoteMemory() {
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    TRemoteMemory(const TRemoteMemory&) = delete;
    TRemoteMemory& operator=(const TRemoteMemory&) = delete;

    explicit operator bool() const { return address_ != nullptr; }
    char* At(SIZE_T offset) const { return static_cast<char*>(address_) + offset; }
    bool Write(SIZE_T offset, const void* data, SIZE_T size) const {
        return WriteProcessMemory(process_, At(offset), data, size, nullptr) != 0;
    }
    bool Read(SIZE_T offset, void* data, SIZE_T size) const {
        return ReadProcessMemory(process_, At(offset), data, size, nullptr) != 0;
    }

private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
};

constexpr int TextChars = 512;

std::wstring StatusText(HWND bar) {
    TRemoteMemory memory(bar, TextChars * sizeof(wchar_t));
    if (!memory) return L"?";
    // In simple mode (the program's bar) every part index reads the simple text.
    const LRESULT result = SendMessageW(bar, SB_GETTEXTLENGTHW, 0, 0);
    if (LOWORD(result) >= TextChars) return L"?";
    SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(memory.At(0)));
    wchar_t text[TextChars] = {};
    memory.Read(0, text, (LOWORD(result) + 1) * sizeof(wchar_t));
    return text;
}

std::wstring TabCaption(HWND tabs, int index) {
    TRemoteMemory memory(tabs, sizeof(TCITEMW) + TextChars * sizeof(wchar_t));
    if (!memory) return L"?";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = reinterpret_cast<wchar_t*>(memory.At(sizeof(TCITEMW)));
    item.cchTextMax = TextChars;
    memory.Write(0, &item, sizeof(item));
    if (!SendMessageW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(memory.At(0)))) return L"?";
    wchar_t text[TextChars] = {};
    memory.Read(sizeof(TCITEMW), text, sizeof(text) - sizeof(wchar_t));
    return text;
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
    if (command == L"texts") {
        EnumWindows(Find, reinterpret_cast<LPARAM>(&search));
        if (!search.Found) return 1;
        if (HWND bar = ChildOfClass(search.Found, STATUSCLASSNAMEW))
            std::printf("status %s\n", Utf8(StatusText(bar)).c_str());
        if (HWND tabs = ChildOfClass(search.Found, WC_TABCONTROLW)) {
            const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) std::printf("tab %d %s\n", i, Utf8(TabCaption(tabs, i)).c_str());
            std::printf("selected %d\n", static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)));
        }
        std::fflush(stdout);
        return 0;
    }
    return 2;
}
