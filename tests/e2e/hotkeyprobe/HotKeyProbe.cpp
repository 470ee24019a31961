// hotkeyprobe.exe: what the hotkey end-to-end test needs to see and do from outside.
//   hotkeyprobe hold MODIFIERS KEY SECONDS LOG
//                                   registers the chord (RegisterHotKey's MOD_ bits and a
//                                   virtual-key code, in decimal) as another program holding
//                                   it; writes "READY" (or "TAKEN <error>", exit 3) to LOG,
//                                   then "HOTKEY" for each press, for SECONDS
//   hotkeyprobe edittext TITLE      prints the text of the Edit control inside the top-level
//                                   window whose caption starts with TITLE (WM_GETTEXT)
//   hotkeyprobe editunits TITLE     the same text as its UTF-16 code units in hexadecimal
//                                   ("D83D DE2E 200D D83D DCA8")
//   hotkeyprobe status TITLE        prints the status bar text of that window
//   hotkeyprobe clipseq             prints the clipboard's sequence number
//   hotkeyprobe foreground          prints the caption of the window in front
//   hotkeyprobe target TITLE MODE LOG
//                                   a program to type into: a window captioned TITLE with a
//                                   multi-line Edit control that has the focus, which logs to
//                                   LOG every key and character it receives, one a line, with
//                                   the modifier keys its program sees held ("down 0D -",
//                                   "char 0028 CS", "up 10 S"); ends when its window is closed,
//                                   or after ten minutes. MODE: "plain"; "topmost" (a window
//                                   that stays on top); "denyprocess" (a process that others
//                                   may not open, as one of another account); "denytoken" (a
//                                   process whose token others may not read)
//   hotkeyprobe topmost TITLE 0|1   takes the window off, or puts it on, the top of all
//   hotkeyprobe above TITLE OTHER   prints "above" when the first window is above the other
//                                   in the windows' order on the screen, else "below"
// Exits with 1 when there is no such window.

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <commctrl.h>
#include <sddl.h>

#include <cstdio>
#include <string>

#include "Utf16Units.h"
#include "WindowFinding.h"

using namespace grinpad::test;

namespace {

HWND TopWindow(const wchar_t* prefix) { return FindTopWindow({prefix}); }

HWND Child(HWND top, const wchar_t* className) { return FindDescendantOfClass(top, className); }

int PrintEditText(const wchar_t* title, bool asUnits) {
    HWND top = TopWindow(title);
    HWND edit = top ? Child(top, L"Edit") : nullptr;
    if (!edit) return 1;
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return 1;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 2000,
                        &copied);
    text.resize(static_cast<size_t>(copied));
    std::printf("%s\n", (asUnits ? Utf16UnitsText(text) : Utf8(text)).c_str());
    return 0;
}

// The status bar's text lives in the other process: it is read into a buffer made there.
int PrintStatusText(const wchar_t* title) {
    HWND top = TopWindow(title);
    HWND bar = top ? Child(top, STATUSCLASSNAMEW) : nullptr;
    if (!bar) return 1;
    DWORD processId = 0;
    GetWindowThreadProcessId(bar, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ, FALSE, processId);
    if (!process) return 1;
    constexpr SIZE_T units = 1024;
    void* remote = VirtualAllocEx(process, nullptr, units * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE);
    int rc = 1;
    if (remote) {
        DWORD_PTR got = 0;
        if (SendMessageTimeoutW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 2000, &got)) {
            std::wstring text(units, L'\0');
            SIZE_T read = 0;
            if (ReadProcessMemory(process, remote, text.data(), units * sizeof(wchar_t), &read)) {
                text.resize(wcsnlen(text.c_str(), units));
                std::printf("%s\n", Utf8(text).c_str());
                rc = 0;
            }
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return rc;
}

int Hold(UINT modifiers, UINT key, DWORD seconds, const wchar_t* logPath) {
    FILE* log = _wfopen(logPath, L"w");
    if (!log) return 2;
    HWND window =
        CreateWindowExW(0, L"STATIC", L"hotkey holder", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!window || !RegisterHotKey(window, 1, modifiers | MOD_NOREPEAT, key)) {
        std::fprintf(log, "TAKEN %lu\n", GetLastError());
        std::fclose(log);
        return 3;
    }
    std::fprintf(log, "READY\n");
    std::fflush(log);
    const ULONGLONG end = GetTickCount64() + seconds * 1000ull;
    while (GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_HOTKEY) {
                std::fprintf(log, "HOTKEY\n");
                std::fflush(log);
            }
            DispatchMessageW(&msg);
        }
    }
    UnregisterHotKey(window, 1);
    std::fclose(log);
    return 0;
}

// The target program: what its edit control receives, logged.
FILE* g_targetLog = nullptr;
WNDPROC g_editProc = nullptr;

std::string HeldModifiers() {
    std::string held;
    if (GetKeyState(VK_CONTROL) < 0) held += 'C';
    if (GetKeyState(VK_MENU) < 0) held += 'A';
    if (GetKeyState(VK_SHIFT) < 0) held += 'S';
    return held.empty() ? "-" : held;
}

LRESULT CALLBACK TargetEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const char* what = nullptr;
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            what = "down";
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            what = "up";
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            what = "char";
            break;
        default:
            break;
    }
    if (what && g_targetLog) {
        std::fprintf(g_targetLog, msg == WM_CHAR || msg == WM_SYSCHAR ? "%s %04X %s\n" : "%s %02X %s\n", what,
                     static_cast<unsigned>(wParam), HeldModifiers().c_str());
        std::fflush(g_targetLog);
    }
    return CallWindowProcW(g_editProc, hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK TargetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SETFOCUS:
            // As Notepad does: the caret lives in the text.
            if (HWND edit = GetWindow(hwnd, GW_CHILD)) SetFocus(edit);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// Denies everyone the given rights on a kernel object of this process.
bool DenyEveryone(HANDLE object, const wchar_t* rights) {
    const std::wstring sddl = std::wstring(L"D:(D;;") + rights + L";;;WD)";
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    const bool done = SetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                                      nullptr) == ERROR_SUCCESS;
    LocalFree(sd);
    return done;
}

int Target(const wchar_t* title, const std::wstring& mode, const wchar_t* logPath) {
    if (mode != L"plain" && mode != L"topmost" && mode != L"denyprocess" && mode != L"denytoken") return 2;
    g_targetLog = _wfopen(logPath, L"wb");
    if (!g_targetLog) return 2;
    if (mode == L"denyprocess" && !DenyEveryone(GetCurrentProcess(), L"0x1fffff")) return 3;
    if (mode == L"denytoken") {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), READ_CONTROL | WRITE_DAC, &token)) return 3;
        const bool denied = DenyEveryone(token, L"0xf01ff");
        CloseHandle(token);
        if (!denied) return 3;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TargetProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"GrinpadProbeTarget";
    RegisterClassW(&wc);
    HWND window =
        CreateWindowExW(mode == L"topmost" ? WS_EX_TOPMOST : 0, wc.lpszClassName, title,
                        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 520, 320, 320, 200, nullptr, nullptr, wc.hInstance, nullptr);
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, 0, 0, 300, 150,
                                window, nullptr, wc.hInstance, nullptr);
    if (!window || !edit) return 3;
    g_editProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TargetEditProc)));
    SetForegroundWindow(window);
    SetFocus(edit);
    const ULONGLONG end = GetTickCount64() + 600000;
    MSG msg;
    while (GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 500, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                std::fclose(g_targetLog);
                return 0;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    std::fclose(g_targetLog);
    return 0;
}

int SetTopmost(const wchar_t* title, bool on) {
    HWND top = TopWindow(title);
    if (!top) return 1;
    return SetWindowPos(top, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE)
               ? 0
               : 1;
}

int PrintAbove(const wchar_t* title, const wchar_t* other) {
    HWND first = TopWindow(title);
    HWND second = TopWindow(other);
    if (!first || !second) return 1;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == first || w == second) {
            std::printf("%s\n", w == first ? "above" : "below");
            return 0;
        }
    }
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring command = argv[1];
    if (command == L"hold" && argc == 6)
        return Hold(static_cast<UINT>(_wtoi(argv[2])), static_cast<UINT>(_wtoi(argv[3])),
                    static_cast<DWORD>(_wtoi(argv[4])), argv[5]);
    if (command == L"edittext" && argc == 3) return PrintEditText(argv[2], false);
    if (command == L"editunits" && argc == 3) return PrintEditText(argv[2], true);
    if (command == L"target" && argc == 5) return Target(argv[2], argv[3], argv[4]);
    if (command == L"topmost" && argc == 4) return SetTopmost(argv[2], argv[3][0] == L'1');
    if (command == L"above" && argc == 4) return PrintAbove(argv[2], argv[3]);
    if (command == L"status" && argc == 3) return PrintStatusText(argv[2]);
    if (command == L"clipseq") {
        std::printf("%lu\n", GetClipboardSequenceNumber());
        return 0;
    }
    if (command == L"foreground") {
        wchar_t caption[256] = {};
        GetWindowTextW(GetForegroundWindow(), caption, 256);
        std::printf("%s\n", Utf8(caption).c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: see the comment at the top of HotKeyProbe.cpp\n");
    return 2;
}
