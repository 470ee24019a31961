#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "Dialogs.h"
#include "WinText.h"

namespace grinpad::test {

TMessageBoxRecorder::TMessageBoxRecorder(int answer) : answer_(answer) {
    SetMessageBoxHook([this](HWND, const std::string& text, const std::string& caption, UINT flags) {
        shown_.push_back({text, caption, flags});
        return answer_;
    });
}

TMessageBoxRecorder::~TMessageBoxRecorder() {
    // A box nobody answers would wait for a person forever: fail instead.
    SetMessageBoxHook([](HWND, const std::string& text, const std::string&, UINT) {
        ADD_FAILURE() << "unexpected message box: " << text;
        return IDCANCEL;
    });
}

TMoveRecorder* TMoveRecorder::current_ = nullptr;

TMoveRecorder::TMoveRecorder() {
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId());
}

TMoveRecorder::~TMoveRecorder() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
}

LRESULT CALLBACK TMoveRecorder::Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && current_) {
        if (msg->message == WM_CREATE) current_->moved[msg->hwnd] = 0;
        if (msg->message == WM_WINDOWPOSCHANGED) {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(msg->lParam);
            const auto it = current_->moved.find(msg->hwnd);
            if (it != current_->moved.end() && (!(pos->flags & SWP_NOSIZE) || !(pos->flags & SWP_NOMOVE))) ++it->second;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void ClearProgramSettings() {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Grinpad");
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_SET_VALUE, &run) ==
        ERROR_SUCCESS) {
        RegDeleteValueW(run, L"Grinpad");
        RegCloseKey(run);
    }
}

void PumpMessages(int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (GetTickCount() < end);
}

namespace {
HKEY OpenKey(const std::string& key, REGSAM access, bool create) {
    HKEY h = nullptr;
    const std::wstring path = Widen(key);
    const LONG r = create ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, access, nullptr, &h, nullptr)
                          : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, &h);
    return r == ERROR_SUCCESS ? h : nullptr;
}
}  // namespace

std::optional<DWORD> ReadDword(const std::string& key, const std::string& name) {
    DWORD value = 0, size = sizeof(value), type = 0;
    const LONG r = RegGetValueW(HKEY_CURRENT_USER, Widen(key).c_str(), Widen(name).c_str(), RRF_RT_REG_DWORD, &type,
                                &value, &size);
    if (r != ERROR_SUCCESS) return std::nullopt;
    return value;
}

std::optional<std::wstring> ReadText(const std::string& key, const std::string& name) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, Widen(key).c_str(), Widen(name).c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, Widen(key).c_str(), Widen(name).c_str(), RRF_RT_REG_SZ, nullptr, text.data(),
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(wcslen(text.c_str()));
    return text;
}

DWORD ValueType(const std::string& key, const std::string& name) {
    HKEY h = OpenKey(key, KEY_QUERY_VALUE, false);
    if (!h) return REG_NONE;
    DWORD type = REG_NONE;
    if (RegQueryValueExW(h, Widen(name).c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) type = REG_NONE;
    RegCloseKey(h);
    return type;
}

std::vector<unsigned char> ReadBytes(const std::string& key, const std::string& name) {
    HKEY h = OpenKey(key, KEY_QUERY_VALUE, false);
    if (!h) return {};
    DWORD size = 0;
    std::vector<unsigned char> bytes;
    if (RegQueryValueExW(h, Widen(name).c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        RegQueryValueExW(h, Widen(name).c_str(), nullptr, nullptr, bytes.data(), &size);
        bytes.resize(size);
    }
    RegCloseKey(h);
    return bytes;
}

void WriteDword(const std::string& key, const std::string& name, DWORD value) {
    HKEY h = OpenKey(key, KEY_SET_VALUE, true);
    RegSetValueExW(h, Widen(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(h);
}

void WriteText(const std::string& key, const std::string& name, const std::string& ansiBytes) {
    HKEY h = OpenKey(key, KEY_SET_VALUE, true);
    RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(ansiBytes.c_str()),
                   static_cast<DWORD>(ansiBytes.size() + 1));
    RegCloseKey(h);
}

void WriteBytes(const std::string& key, const std::string& name, const std::vector<unsigned char>& bytes) {
    HKEY h = OpenKey(key, KEY_SET_VALUE, true);
    RegSetValueExW(h, Widen(name).c_str(), 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(h);
}

std::wstring WinPath(const std::string& unixPath) {
    // Under Wine the Linux file system is drive Z:; a build made on Windows has Windows paths.
    std::wstring path = (unixPath.starts_with("/") ? L"Z:" : L"") + Widen(unixPath);
    for (auto& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

RECT TabDisplayArea(HWND tabs) {
    RECT area{};
    GetClientRect(tabs, &area);
    TabCtrl_AdjustRect(tabs, FALSE, &area);
    RECT tab{};
    EXPECT_TRUE(TabCtrl_GetItemRect(tabs, 0, &tab));
    EXPECT_GE(area.top, tab.bottom) << "the display area reaches into the tabs";
    return area;
}

}  // namespace grinpad::test
