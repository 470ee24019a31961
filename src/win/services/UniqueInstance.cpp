#include "UniqueInstance.h"


#include "Dialogs.h"
#include "InstanceNotice.h"
#include "WinText.h"

namespace grinpad {

namespace {

constexpr wchar_t kListenerClass[] = L"Grinpad.UniqueInstance";

std::wstring LowerCase(std::wstring text) {
    if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

TUniqueInstance::~TUniqueInstance() {
    if (listener_) DestroyWindow(listener_);
}

std::wstring TUniqueInstance::Identity(const std::string& identifier) {
    if (!identifier.empty()) return Widen(identifier);
    const std::wstring path = ExecutablePath();
    const size_t slash = path.find_last_of(L"\\/");
    // File names compare without regard to case on Windows.
    return LowerCase(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

bool TUniqueInstance::ClaimIdentity(const std::wstring& identity) {
    // Kept for the life of the process: the identity is ours until we end.
    static UniqueHandle claimed;
    const std::wstring name = L"Local\\Grinpad.UniqueInstance." + identity;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (!mutex) return true;  // cannot tell; run rather than refuse to start
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    claimed.reset(mutex);
    return true;
}

bool TUniqueInstance::NotifyRunningInstance(const std::wstring& identity, const std::vector<std::wstring>& parameters) {
    // The running copy may still be starting: give its listener a few seconds to appear.
    HWND listener = nullptr;
    for (int attempt = 0; attempt < 100 && !listener; ++attempt) {
        listener = FindWindowExW(HWND_MESSAGE, nullptr, kListenerClass, identity.c_str());
        if (!listener) Sleep(50);
    }
    if (!listener) return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(listener, &processId);
    // The running copy is about to bring its window to the front; let it.
    AllowSetForegroundWindow(processId);
    std::vector<std::u16string> texts;
    texts.reserve(parameters.size());
    for (const auto& p : parameters) texts.emplace_back(p.begin(), p.end());
    std::vector<std::uint8_t> notice = EncodeInstanceNotice(texts);
    COPYDATASTRUCT copy{NoticeTag, static_cast<DWORD>(notice.size()), notice.data()};
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(listener, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG, 10000,
                               &answer) != 0 &&
           answer == TRUE;
}

void TUniqueInstance::Listen() {
    if (!Enabled || listener_) return;
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &ListenerProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kListenerClass;
        RegisterClassExW(&wc);
        registered = true;
    }
    listener_ = CreateWindowExW(0, kListenerClass, Identity(Identifier).c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), this);
}

LRESULT CALLBACK TUniqueInstance::ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<TUniqueInstance*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else if (msg == WM_NCDESTROY) {
        if (auto* self = reinterpret_cast<TUniqueInstance*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            self->listener_ = nullptr;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    } else if (msg == WM_COPYDATA) {
        auto* self = reinterpret_cast<TUniqueInstance*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // What arrives here comes from another process: read it strictly, drop the rest.
        if (!self || !copy || copy->dwData != NoticeTag) return FALSE;
        if (!copy->lpData) return FALSE;
        const auto parameters =
            DecodeInstanceNotice({static_cast<const std::uint8_t*>(copy->lpData), copy->cbData});
        if (!parameters) return FALSE;
        std::vector<std::string> texts;
        texts.reserve(parameters->size());
        for (const auto& p : *parameters) texts.push_back(Narrow(std::wstring(p.begin(), p.end())));
        // Answer the sender first, so it can end while this copy comes to the front.
        ReplyMessage(TRUE);
        try {
            if (self->OnOtherInstance) self->OnOtherInstance(self, static_cast<int>(texts.size()), texts);
        } catch (const std::exception& e) {
            ShowException(e);
        }
        return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace grinpad
