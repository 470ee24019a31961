// setupprobe.exe: what the installer tests need beside clicking buttons.
//   setupprobe hold FILE SECONDS     opens FILE for reading and lets others only read it (no
//                                    share for writing or deleting), as a virus scanner or a
//                                    backup program may; prints "holding" once it has it and
//                                    keeps it for SECONDS, or prints the system's error code
//                                    and exits with 1
//   setupprobe message CAPTION       prints the text of the message box with exactly that
//                                    caption; exits with 1 when there is none
//   setupprobe answer CAPTION        clicks the first button of that message box
//   setupprobe keysd KEY             prints the access list of HKEY_CURRENT_USER\KEY in SDDL
//   setupprobe setkeysd KEY SDDL     gives that key the access list SDDL (its entries handed
//                                    down to keys made below it as they say)
// A message box is told from a setup's own window of the same caption by having no dialog
// inside it.

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <type_traits>

#include "WindowFinding.h"

using namespace grinpad::test;

namespace {

struct THandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};
using UniqueFile = std::unique_ptr<std::remove_pointer_t<HANDLE>, THandleCloser>;

struct TChildren {
    bool HasDialog = false;
    HWND FirstButton = nullptr;
    std::wstring Text;
};

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param) {
    auto& children = *reinterpret_cast<TChildren*>(param);
    const std::wstring kind = ClassOf(hwnd);
    if (kind == L"#32770") children.HasDialog = true;
    if (kind == L"Button" && !children.FirstButton) children.FirstButton = hwnd;
    if (kind == L"Static") {
        const std::wstring text = TextOf(hwnd);
        if (!text.empty()) children.Text += (children.Text.empty() ? L"" : L"\n") + text;
    }
    return TRUE;
}

struct TFind {
    std::wstring Caption;
    HWND Found = nullptr;
    TChildren Children;
};

BOOL CALLBACK FindMessageBox(HWND hwnd, LPARAM param) {
    auto& find = *reinterpret_cast<TFind*>(param);
    if (!IsWindowVisible(hwnd) || ClassOf(hwnd) != L"#32770") return TRUE;
    wchar_t caption[256] = {};
    GetWindowTextW(hwnd, caption, 256);
    if (find.Caption != caption) return TRUE;
    TChildren children;
    EnumChildWindows(hwnd, CollectChild, reinterpret_cast<LPARAM>(&children));
    if (children.HasDialog) return TRUE;
    find.Found = hwnd;
    find.Children = children;
    return FALSE;
}

int Hold(const wchar_t* path, const wchar_t* seconds) {
    const UniqueFile file(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        std::printf("error %lu\n", GetLastError());
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstoul(seconds, nullptr, 10)) * 1000);
    return 0;
}

struct TKeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, TKeyCloser>;

int KeySecurity(const wchar_t* name, const wchar_t* sddl) {
    HKEY raw = nullptr;
    const REGSAM access = sddl ? READ_CONTROL | WRITE_DAC : READ_CONTROL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, name, 0, access, &raw) != ERROR_SUCCESS) {
        std::printf("no key\n");
        return 1;
    }
    const UniqueKey key(raw);
    if (!sddl) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        PACL dacl = nullptr;
        LPWSTR text = nullptr;
        if (GetSecurityInfo(key.get(), SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS ||
            !ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                  DACL_SECURITY_INFORMATION, &text, nullptr))
            return 1;
        std::printf("%s\n", Utf8(text).c_str());
        LocalFree(text);
        LocalFree(descriptor);
        return 0;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) return 1;
    const LONG result = RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    return result == ERROR_SUCCESS ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc >= 2 ? argv[1] : L"";
    if (command == L"hold" && argc == 4) return Hold(argv[2], argv[3]);
    if ((command == L"message" || command == L"answer") && argc == 3) {
        TFind find{argv[2], nullptr, {}};
        EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&find));
        if (!find.Found) return 1;
        if (command == L"message") {
            std::printf("%s\n", Utf8(find.Children.Text).c_str());
            return 0;
        }
        if (!find.Children.FirstButton) return 1;
        const int id = GetDlgCtrlID(find.Children.FirstButton);
        return PostMessageW(find.Found, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(find.Children.FirstButton))
                   ? 0
                   : 1;
    }
    if (command == L"keysd" && argc == 3) return KeySecurity(argv[2], nullptr);
    if (command == L"setkeysd" && argc == 4) return KeySecurity(argv[2], argv[3]);
    std::fprintf(stderr, "usage: setupprobe hold FILE SECONDS | message CAPTION | answer CAPTION | keysd KEY | "
                         "setkeysd KEY SDDL\n");
    return 2;
}
