// desktopholder.exe: keeps the test session's desktop open.
//
// Wine closes a desktop about a second after the last program that used it ends (its
// explorer.exe is told to quit), and the next program that wants a window has to start a new
// desktop process first. A program that starts while the old one is closing, or that waits
// more than Wine's ten seconds for a new one on a busy machine, gets no window at all
// ("The explorer process failed to start."). As long as this program runs, the desktop has a
// user and stays open, as the shell of a Windows session always is.
//
// It connects to the desktop, checks that a window can be made there, prints READY and then
// waits until the Wine session ends. Exits with 1 when no window can be made.
//
//   desktopholder.exe --owner   prints the process id of the desktop's owner (the desktop
//                               process) and ends; a test compares it over time.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wcscmp(argv[1], L"--owner") == 0) {
        DWORD owner = 0;
        GetWindowThreadProcessId(GetDesktopWindow(), &owner);
        std::printf("%lu\n", owner);
        return owner != 0 && owner != GetCurrentProcessId() ? 0 : 1;
    }
    HWND desktop = GetDesktopWindow();
    DWORD owner = 0;
    if (desktop) GetWindowThreadProcessId(desktop, &owner);
    // A real window proves that the desktop process runs and the display driver answers.
    HWND probe = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"desktop holder", WS_POPUP, 0, 0, 1, 1, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!desktop || owner == 0 || owner == GetCurrentProcessId() || !probe) {
        std::printf("NODESKTOP desktop=%p owner=%lu window=%p error=%lu\n", static_cast<void*>(desktop), owner,
                    static_cast<void*>(probe), GetLastError());
        std::fflush(stdout);
        return 1;
    }
    DestroyWindow(probe);
    std::printf("READY desktop process %lu\n", owner);
    std::fflush(stdout);
    // No window and no message queue to serve: nothing is ever sent here. The session's end
    // (wineserver -k) ends this process.
    Sleep(INFINITE);
    return 0;
}
