// benchpageturn.exe EXE PAGE...
// Starts EXE, waits until its main window is visible and painted, then turns to each PAGE
// (an index of the window's tab control) in turn with a click on its tab, and waits until the
// window is painted again and a second has passed after each. Then it ends the program. It
// measures nothing itself: the program's own start-up profile (GRINPAD_PROFILE) records the
// times. Exits with 1 when the program shows no painted window or a page did not turn.

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "WindowFinding.h"

using namespace grinpad::test;

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: benchpageturn EXE [PAGE...]\n");
        return 2;
    }
    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "cannot start the program (%lu)\n", GetLastError());
        return 1;
    }
    WaitForInputIdle(pi.hProcess, 30000);
    int result = 0;
    HWND main = WaitPainted(pi.dwProcessId);
    if (!main) {
        std::fprintf(stderr, "the program showed no painted window\n");
        result = 1;
    } else {
        Sleep(1000);
        HWND tabs = FindTabControl(main);
        for (int i = 2; i < argc && tabs; ++i) {
            if (!TurnPage(tabs, _wtoi(argv[i]))) {
                std::fprintf(stderr, "page %ls could not be turned to\n", argv[i]);
                result = 1;
            }
            if (!WaitPainted(pi.dwProcessId)) result = 1;
            Sleep(1000);
        }
        if (!tabs && argc > 2) {
            std::fprintf(stderr, "the window has no pages\n");
            result = 1;
        }
    }
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}
