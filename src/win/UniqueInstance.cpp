/*
 * Lets a second start of the program hand its parameters to the copy already running. A named
 * mutex decides which process came first, and that copy listens on a hidden message-only window
 * whose title is the identity. The later one finds the window by class and title and sends its
 * parameters as one block through WM_COPYDATA. Claiming, notifying and listening must therefore
 * use the same identity, or the copies do not find each other.
 */
#include "UniqueInstance.h"

#include <cstring>

#include "Dialogs.h"
#include "WinText.h"

namespace grinpad {

namespace {

constexpr wchar_t kListenerClass[] = L"Grinpad.UniqueInstance";

std::wstring LowerCase(std::wstring text) {
    if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Lowest byte first, as DecodeNotice reads it: 258 is written as 02 01 00 00.
void PutU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

}  // namespace

TUniqueInstance::~TUniqueInstance() {
    // Destroying the window sends WM_NCDESTROY, where ListenerProc still writes to this object.
    if (listener_) DestroyWindow(listener_);
}

// A given identifier is used as it stands. Otherwise the file name alone counts, so
// "C:\Apps\Pad.EXE" gives "pad.exe" and equally named copies in different folders share an
// identity.
std::wstring TUniqueInstance::Identity(const std::string& identifier) {
    if (!identifier.empty()) return Widen(identifier);
    const std::wstring path = ExecutablePath();
    const size_t slash = path.find_last_of(L"\\/");
    // File names compare without regard to case on Windows.
    return LowerCase(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

// Returns false when the mutex already exists, also if this process made it in an earlier call.
// Claiming a different identity later gives up the one held before.
bool TUniqueInstance::ClaimIdentity(const std::wstring& identity) {
    // Kept for the life of the process: the identity is ours until we end.
    static UniqueHandle claimed;
    const std::wstring name = L"Local\\Grinpad.UniqueInstance." + identity;
    // Nobody waits on or owns the mutex; its existence alone is the claim.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    // Read at once, before another call can change it: an existing mutex still yields a valid
    // handle, and only this code tells the two cases apart.
    const DWORD error = GetLastError();
    if (!mutex) return true;  // cannot tell; run rather than refuse to start
    if (error == ERROR_ALREADY_EXISTS) {
        // Keeping this handle open would keep the name taken after the first copy has ended.
        CloseHandle(mutex);
        return false;
    }
    claimed.reset(mutex);
    return true;
}

// Writes the count, then each parameter as its length in UTF-16 units and its raw characters. The
// single parameter "ab" becomes 12 bytes: 01 00 00 00, 02 00 00 00, 61 00 62 00. An empty list is
// four zero bytes.
std::vector<unsigned char> TUniqueInstance::EncodeNotice(const std::vector<std::wstring>& parameters) {
    std::vector<unsigned char> out;
    PutU32(out, static_cast<uint32_t>(parameters.size()));
    for (const auto& p : parameters) {
        PutU32(out, static_cast<uint32_t>(p.size()));
        const auto* bytes = reinterpret_cast<const unsigned char*>(p.data());
        out.insert(out.end(), bytes, bytes + p.size() * sizeof(wchar_t));
    }
    return out;
}

std::optional<std::vector<std::wstring>> TUniqueInstance::DecodeNotice(const void* data, size_t size) {
    if (!data || size < 4 || size > MaxNoticeBytes) return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t at = 0;
    auto u32 = [&](uint32_t& v) {
        // `at` never passes `size`, so the subtraction cannot wrap.
        if (size - at < 4) return false;
        v = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
            static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
        at += 4;
        return true;
    };
    uint32_t count = 0;
    // The count is limited before memory is reserved for it.
    if (!u32(count) || count > MaxParameters) return std::nullopt;
    std::vector<std::wstring> parameters;
    parameters.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!u32(length)) return std::nullopt;
        // Divides the rest instead of multiplying the length, which could overflow. With 10 bytes
        // left, a length of 5 passes and 6 is refused.
        if (length > (size - at) / sizeof(wchar_t)) return std::nullopt;
        std::wstring p(length, L'\0');
        std::memcpy(p.data(), bytes + at, length * sizeof(wchar_t));
        at += length * sizeof(wchar_t);
        parameters.push_back(std::move(p));
    }
    if (at != size) return std::nullopt;  // trailing bytes: not a notice of ours
    return parameters;
}

bool TUniqueInstance::NotifyRunningInstance(const std::wstring& identity, const std::vector<std::wstring>& parameters) {
    // The running copy may still be starting: give its listener a few seconds to appear.
    HWND listener = nullptr;
    for (int attempt = 0; attempt < 100 && !listener; ++attempt) {
        // Message-only windows are found only when HWND_MESSAGE is given as the parent.
        listener = FindWindowExW(HWND_MESSAGE, nullptr, kListenerClass, identity.c_str());
        if (!listener) Sleep(50);
    }
    if (!listener) return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(listener, &processId);
    // The running copy is about to bring its window to the front; let it.
    AllowSetForegroundWindow(processId);
    std::vector<unsigned char> notice = EncodeNotice(parameters);
    COPYDATASTRUCT copy{NoticeTag, static_cast<DWORD>(notice.size()), notice.data()};
    DWORD_PTR answer = 0;
    // True only when the listener answered TRUE; a timeout, a hung listener or a refused notice
    // all give false. The call waits for the answer, so the local buffer stays valid while it is
    // read.
    return SendMessageTimeoutW(listener, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy), SMTO_ABORTIFHUNG, 10000,
                               &answer) != 0 &&
           answer == TRUE;
}

// Does nothing when disabled or already listening. If the window cannot be created, listener_
// stays null and a later call tries again.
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
    // `this` reaches ListenerProc as the creation parameter in WM_NCCREATE.
    listener_ = CreateWindowExW(0, kListenerClass, Identity(Identifier).c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), this);
}

LRESULT CALLBACK TUniqueInstance::ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<TUniqueInstance*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Stored in the window because later messages carry no pointer to the object.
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
        // Copies everything out, because the sender's block is valid only until the message is
        // answered.
        auto parameters = DecodeNotice(copy->lpData, copy->cbData);
        if (!parameters) return FALSE;
        std::vector<std::string> texts;
        texts.reserve(parameters->size());
        for (const auto& p : *parameters) texts.push_back(Narrow(p));
        // Answer the sender first, so it can end while this copy comes to the front.
        ReplyMessage(TRUE);
        // An exception must not travel through the Windows code that called this procedure, so it
        // is shown here.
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
