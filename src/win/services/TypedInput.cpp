#include "TypedInput.h"

#include <vector>

#include "HotKey.h"
#include "ScopedHandles.h"

namespace grinpad {

namespace {

TSendInput& SendInputHook() {
    static TSendInput hook;
    return hook;
}

// The integrity level of a process (its mandatory label's last sub-authority), or 0 when it
// cannot be read.
DWORD IntegrityLevel(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return 0;
    UniqueHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
    if (size == 0) return 0;
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) return 0;
    const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data());
    const UCHAR count = *GetSidSubAuthorityCount(label->Label.Sid);
    if (count == 0) return 0;
    return *GetSidSubAuthority(label->Label.Sid, count - 1u);
}

// Handles the messages other threads send to this one (and only those) while waiting.
void WaitHandlingSentMessages(DWORD milliseconds) {
    MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_SENDMESSAGE, 0);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace

void SetSendInput(TSendInput sendInput) { SendInputHook() = std::move(sendInput); }

bool BringToFront(HWND window, DWORD timeoutMs) {
    HWND top = GetAncestor(window, GA_ROOT);
    if (!top || !IsWindow(top)) return false;
    if (IsIconic(top)) ShowWindow(top, SW_RESTORE);
    SetForegroundWindow(top);
    const DWORD thread = GetWindowThreadProcessId(top, nullptr);
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        const bool inFront = GetForegroundWindow() == top;
        if (inFront && GetGUIThreadInfo(thread, &info) && info.hwndActive == top && info.hwndFocus) return true;
        if (GetTickCount64() >= deadline) return inFront;
        // Looked at again each millisecond (and at once when a message is sent here): the
        // text goes as soon as the target has the keyboard.
        WaitHandlingSentMessages(1);
    }
}

bool RefusesInputFromHere(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == 0) return false;
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    // A process this one may not even query is one it may not send input to either.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    // A level that cannot be read, the target's or (never seen) this process's own, cannot be
    // compared: typed text might be dropped, so it is taken as refusing.
    const DWORD theirs = IntegrityLevel(process.get());
    const DWORD ours = IntegrityLevel(GetCurrentProcess());
    return theirs == 0 || ours == 0 || theirs > ours;
}

bool ModifierKeysHeld() {
    for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN})
        if (GetAsyncKeyState(key) < 0) return true;
    return false;
}

bool SendTypedText(std::wstring_view text) {
    std::vector<INPUT> inputs;
    inputs.reserve(text.size() * 2);
    for (wchar_t unit : text) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wScan = unit;
        down.ki.dwFlags = KEYEVENTF_UNICODE;
        INPUT up = down;
        up.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        inputs.push_back(down);
        inputs.push_back(up);
    }
    if (inputs.empty()) return true;
    const UINT count = static_cast<UINT>(inputs.size());
    const UINT sent = SendInputHook() ? SendInputHook()(count, inputs.data(), sizeof(INPUT))
                                      : SendInput(count, inputs.data(), sizeof(INPUT));
    return sent == count;
}

void SendModifierRelease(unsigned modifiers) {
    std::vector<INPUT> inputs;
    auto key = [&](WORD vk, bool up, bool extended) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
        inputs.push_back(input);
    };
    // 0xE8 is assigned to no key: between Alt's press and release it keeps the release from
    // opening the window menu, as any other key between them would.
    constexpr WORD MenuMask = 0xE8;
    if (modifiers & ModAlt) {
        key(MenuMask, false, false);
        key(MenuMask, true, false);
    }
    // Left and right alike: either may have been the one pressed.
    const struct {
        unsigned Modifier;
        WORD Left, Right;
        bool RightExtended;
    } sides[] = {{ModCtrl, VK_LCONTROL, VK_RCONTROL, true},
                 {ModShift, VK_LSHIFT, VK_RSHIFT, false},
                 {ModAlt, VK_LMENU, VK_RMENU, true}};
    for (const auto& side : sides) {
        if (!(modifiers & side.Modifier)) continue;
        key(side.Left, true, false);
        key(side.Right, true, side.RightExtended);
    }
    if (inputs.empty()) return;
    const UINT count = static_cast<UINT>(inputs.size());
    if (SendInputHook())
        SendInputHook()(count, inputs.data(), sizeof(INPUT));
    else
        SendInput(count, inputs.data(), sizeof(INPUT));
}

}  // namespace grinpad
