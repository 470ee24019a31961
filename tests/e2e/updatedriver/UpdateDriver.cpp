// updatedriver.exe: drives the update check of a running Grinpad from outside.
//   updatedriver texts TITLE          prints the texts of every window inside the top-level
//                                     window whose caption starts with TITLE, one a line
//   updatedriver dialog CAPTION       prints the texts inside the message box with exactly
//                                     that caption; exits 1 when there is none
//   updatedriver press CAPTION BUTTON clicks the button (its text without "&") of that box
//   updatedriver close TITLE          asks the top-level window to close (WM_CLOSE)
//   updatedriver page TITLE INDEX     turns that window's pages to page INDEX, as a click on
//                                     its tab does (TCM_SETCURFOCUS); exits 1 without pages
//   updatedriver click TITLE BUTTON   clicks a button (its text without "&") inside the
//                                     top-level window whose caption starts with TITLE, as a
//                                     user's click notifies its parent; the notice is posted
//   updatedriver password TEXT        stores TEXT as the program's proxy password, protected
//                                     for this user as the program stores it
// Carriage returns and line feeds inside a text are printed as \r and \n.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <wincrypt.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring TextOf(HWND hwnd) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 2000,
                        &copied);
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::string Escaped(const std::wstring& text) {
    std::string out;
    for (char c : Utf8(text)) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

struct TFind {
    std::wstring Caption;
    bool Exact;
    bool Dialog;
    HWND Found = nullptr;
};

BOOL CALLBACK FindTop(HWND hwnd, LPARAM param) {
    auto& find = *reinterpret_cast<TFind*>(param);
    if (!IsWindowVisible(hwnd) && find.Dialog) return TRUE;
    if (find.Dialog && ClassOf(hwnd) != L"#32770") return TRUE;
    wchar_t caption[256] = {};
    GetWindowTextW(hwnd, caption, 256);
    const std::wstring text = caption;
    if (find.Exact ? text == find.Caption : text.rfind(find.Caption, 0) == 0) {
        find.Found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindTopWindow(const std::wstring& caption, bool dialog) {
    TFind find{caption, dialog, dialog};
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

std::wstring WithoutAmpersand(std::wstring text) {
    std::wstring out;
    for (wchar_t c : text)
        if (c != L'&') out += c;
    return out;
}

// The proxy password as the program keeps it: its UTF-8 bytes protected for this user
// (CryptProtectData, no additional entropy), a REG_BINARY value of the options key.
int StorePassword(const std::wstring& password) {
    const std::string bytes = Utf8(password);
    DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return 1;
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Grinpad\\Options", 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr);
    if (result == ERROR_SUCCESS) {
        result = RegSetValueExW(key, L"ProxyPass", 0, REG_BINARY, out.pbData, out.cbData);
        RegCloseKey(key);
    }
    LocalFree(out.pbData);
    return result == ERROR_SUCCESS ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: updatedriver texts|dialog|press|close|page ...\n");
        return 2;
    }
    const std::wstring command = argv[1];
    if (command == L"password") return StorePassword(argv[2]);
    const bool dialog = command == L"dialog" || command == L"press";
    HWND top = FindTopWindow(argv[2], dialog);
    if (!top) return 1;
    if (command == L"texts" || command == L"dialog") {
        for (HWND child : Children(top)) std::printf("%s\n", Escaped(TextOf(child)).c_str());
        return 0;
    }
    if (command == L"press" && argc == 4) {
        for (HWND child : Children(top)) {
            if (ClassOf(child) == L"Button" && WithoutAmpersand(TextOf(child)) == argv[3]) {
                // What the button tells its dialog when it is clicked.
                const int id = GetDlgCtrlID(child);
                return PostMessageW(top, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(child)) ? 0
                                                                                                                  : 1;
            }
        }
        return 1;
    }
    if (command == L"close") return PostMessageW(top, WM_CLOSE, 0, 0) ? 0 : 1;
    if (command == L"page" && argc == 4) {
        for (HWND child : Children(top)) {
            if (ClassOf(child) == L"SysTabControl32") {
                SendMessageW(child, TCM_SETCURFOCUS, static_cast<WPARAM>(_wtoi(argv[3])), 0);
                return 0;
            }
        }
        return 1;
    }
    if (command == L"click" && argc == 4) {
        for (HWND child : Children(top)) {
            if (ClassOf(child) == L"Button" && WithoutAmpersand(TextOf(child)) == argv[3]) {
                if (!IsWindowEnabled(child)) return 1;
                return PostMessageW(GetParent(child), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED),
                                    reinterpret_cast<LPARAM>(child))
                           ? 0
                           : 1;
            }
        }
        return 1;
    }
    return 2;
}
