// benchpageturn.exe EXE PAGE...
// Starts EXE, waits until its main window is visible and painted, then turns to each PAGE
// (an index of the window's tab control) in turn as a user does, and waits until the window
// is painted again and a second has passed after each. Then it ends the program. It measures
// nothing itself: the program's own start-up profile (GRINPAD_PROFILE) records the times.
// Exits with 1 when the program shows no painted window.

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct TFind {
    DWORD ProcessId;
    HWND Found = nullptr;
};

BOOL CALLBACK FindMain(HWND hwnd, LPARAM param) {
    auto& find = *reinterpret_cast<TFind*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == find.ProcessId && IsWindowVisible(hwnd) && !GetWindow(hwnd, GW_OWNER)) {
        find.Found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK AnyUnpainted(HWND hwnd, LPARAM param) {
    if (IsWindowVisible(hwnd) && GetUpdateRect(hwnd, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(param) = true;
        return FALSE;
    }
    return TRUE;
}

bool Painted(HWND hwnd) {
    if (GetUpdateRect(hwnd, nullptr, FALSE)) return false;
    bool unpainted = false;
    EnumChildWindows(hwnd, AnyUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
}

BOOL CALLBACK FindTabs(HWND hwnd, LPARAM param) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (std::wstring(name) == WC_TABCONTROLW) {
        *reinterpret_cast<HWND*>(param) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Waits up to 15 s for the program's main window to be visible with nothing left to paint.
HWND WaitPainted(DWORD processId) {
    TFind find{processId};
    for (int tries = 0; tries < 15000; ++tries) {
        find.Found = nullptr;
        EnumWindows(FindMain, reinterpret_cast<LPARAM>(&find));
        if (find.Found && Painted(find.Found)) return find.Found;
        Sleep(1);
    }
    return nullptr;
}

}  // namespace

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
        HWND tabs = nullptr;
        EnumChildWindows(main, FindTabs, reinterpret_cast<LPARAM>(&tabs));
        for (int i = 2; i < argc && tabs; ++i) {
            SendMessageW(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(_wtoi(argv[i])), 0);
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
