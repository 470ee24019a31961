// benchhotkey.exe [--pick KEYS] EXE
// Measures summon by hotkey against a program in another process, as a user meets it: Wine's
// own Notepad, started here, is in front; EXE (started here, hidden, holding Ctrl+Shift+F11)
// is summoned by that chord sent as real key events, then Enter types into Notepad. Prints,
// on one line:
//   summon_ms  from the chord to EXE's window in front, with a focused window inside it and
//              nothing left to paint
//   type_ms    from Enter to the whole "(wink)" in Notepad's edit control
// --pick KEYS: letters typed (as key events) after the summon and before Enter, to choose
// the picture that Enter types (Grinpad: "wi" for the wink); they are not measured.
// Exits with 1 when a step does not happen within its time (the program shows no window, or
// Notepad does not get exactly "(wink)"), saying which.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Timing.h"
#include "WindowFinding.h"

using namespace grinpad::test;

namespace {

void Keys(const std::vector<std::pair<WORD, bool>>& keys) {
    std::vector<INPUT> inputs;
    for (const auto& [key, up] : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(in);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

bool Start(const std::wstring& exe, PROCESS_INFORMATION& pi) {
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    return CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != FALSE;
}

void End(PROCESS_INFORMATION& pi) {
    if (!pi.hProcess) return;
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    pi = {};
}

// Whether some program holds Ctrl+Shift+F11: this process cannot register it then.
bool ChordHeld() {
    if (RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, VK_F11)) {
        UnregisterHotKey(nullptr, 1);
        return false;
    }
    return true;
}

// The window in front, when it is the process's, shown, with the keyboard focus inside it
// and nothing left to paint; else null.
HWND SummonedWindow(DWORD processId) {
    HWND front = GetForegroundWindow();
    DWORD pid = 0;
    const DWORD thread = front ? GetWindowThreadProcessId(front, &pid) : 0;
    if (!front || pid != processId || !IsWindowVisible(front)) return nullptr;
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(thread, &info) || !info.hwndFocus) return nullptr;
    if (info.hwndFocus != front && !IsChild(front, info.hwndFocus)) return nullptr;
    return Painted(front) ? front : nullptr;
}

int Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring pick;
    int i = 1;
    if (i + 1 < argc && std::wstring(argv[i]) == L"--pick") {
        pick = argv[i + 1];
        i += 2;
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: benchhotkey [--pick KEYS] EXE\n");
        return 2;
    }
    if (ChordHeld()) return Fail("Ctrl+Shift+F11 is held by another program before the measured one starts");

    PROCESS_INFORMATION notepad{}, program{};
    int result = 0;
    [&] {
        if (!Start(L"notepad.exe", notepad)) return void(result = Fail("Notepad did not start"));
        WaitForInputIdle(notepad.hProcess, 30000);
        HWND notepadWindow = WaitPainted(notepad.dwProcessId);
        HWND edit = notepadWindow ? FindDescendantOfClass(notepadWindow, L"Edit") : nullptr;
        if (!edit) return void(result = Fail("Notepad showed no edit control"));

        if (!Start(argv[i], program)) return void(result = Fail("the program did not start"));
        WaitForInputIdle(program.hProcess, 30000);
        // Started hidden, it is ready once it holds the chord.
        int waited = 0;
        for (; waited < 15000 && !ChordHeld(); ++waited) Sleep(1);
        if (waited == 15000) return void(result = Fail("the program did not take Ctrl+Shift+F11"));

        // Notepad in front, as the program the user is typing in.
        SetForegroundWindow(notepadWindow);
        for (waited = 0; waited < 5000 && GetForegroundWindow() != notepadWindow; ++waited) Sleep(1);
        if (GetForegroundWindow() != notepadWindow) return void(result = Fail("Notepad did not come to the front"));
        Sleep(500);

        const double chord = NowMilliseconds();
        Keys({{VK_CONTROL, false}, {VK_SHIFT, false}, {VK_F11, false}, {VK_F11, true}, {VK_SHIFT, true}, {VK_CONTROL, true}});
        HWND summoned = nullptr;
        while (!(summoned = SummonedWindow(program.dwProcessId)) && NowMilliseconds() - chord < 10000) Sleep(1);
        const double shown = NowMilliseconds();
        if (!summoned) return void(result = Fail("the chord did not bring the program's window to the front"));

        Sleep(300);
        for (wchar_t c : pick) {
            const WORD key = static_cast<WORD>(VkKeyScanW(c) & 0xFF);
            Keys({{key, false}, {key, true}});
            Sleep(100);
        }
        Sleep(500);

        const double enter = NowMilliseconds();
        Keys({{VK_RETURN, false}, {VK_RETURN, true}});
        std::wstring text;
        while ((text = TextOf(edit)) != L"(wink)" && text.size() < 6 && NowMilliseconds() - enter < 10000) Sleep(1);
        const double typed = NowMilliseconds();
        if (text != L"(wink)") {
            std::fprintf(stderr, "Notepad got \"%s\", not \"(wink)\"\n", Utf8(text).c_str());
            return void(result = 1);
        }
        // Once more, now that the program has shown its window before: Notepad in front, the chord.
        Sleep(500);
        SetForegroundWindow(notepadWindow);
        for (waited = 0; waited < 5000 && GetForegroundWindow() != notepadWindow; ++waited) Sleep(1);
        Sleep(500);
        const double again = NowMilliseconds();
        Keys({{VK_CONTROL, false}, {VK_SHIFT, false}, {VK_F11, false}, {VK_F11, true}, {VK_SHIFT, true}, {VK_CONTROL, true}});
        while (!(summoned = SummonedWindow(program.dwProcessId)) && NowMilliseconds() - again < 10000) Sleep(1);
        const double shownAgain = NowMilliseconds();
        if (!summoned) return void(result = Fail("the second chord did not bring the program's window to the front"));
        std::printf("summon_ms=%.1f type_ms=%.1f summon_again_ms=%.1f\n", shown - chord, typed - enter, shownAgain - again);
    }();
    std::fflush(stdout);
    End(program);
    End(notepad);
    return result;
}
