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
// Exits with 1 when there is no such window.

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring command = argv[1];
    if (command == L"hold" && argc == 6)
        return Hold(static_cast<UINT>(_wtoi(argv[2])), static_cast<UINT>(_wtoi(argv[3])),
                    static_cast<DWORD>(_wtoi(argv[4])), argv[5]);
    if (command == L"edittext" && argc == 3) return PrintEditText(argv[2], false);
    if (command == L"editunits" && argc == 3) return PrintEditText(argv[2], true);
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
