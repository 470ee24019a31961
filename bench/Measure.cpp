// benchmeasure.exe [--about] [--idle SECONDS] EXE [ARGUMENTS...]
// Starts EXE and prints, on one line:
//   startup_ms        from CreateProcessW until the program's message loop first idles and
//                     its main window is visible with nothing left to paint
//   working_set_kib   working set one second after that
//   private_kib       private bytes at the same moment
//   idle_cpu_ms       processor time (user and kernel) used over SECONDS of idling, shown
//   about_cpu_percent with --about: the processor share over SECONDS with the window's
//                     third tab (the About page) current; a window without a tab control
//                     (the floor) is sent WM_APP + 2, which starts its animation
// Before and after each measured period it prints a line "mark NAME" (idle_start,
// idle_end, about_start, about_end), so that a script can take its own readings at the same
// moments. Then it ends the program. Exits with 1, and prints no figures, when the program
// shows no window or ends by itself before it is ended here (a figure read from a process
// that is gone would be no figure of it).

#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Timing.h"
#include "WindowFinding.h"

using namespace grinpad::test;

namespace {

double CpuMs(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
    auto ms = [](FILETIME t) {
        return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

// Committed private memory of the process, region by region: what Windows calls private
// bytes. Used where the system's counter reads zero (Wine keeps it only for a process's own
// queries).
unsigned long long PrivateBytes(HANDLE process) {
    unsigned long long total = 0;
    MEMORY_BASIC_INFORMATION info{};
    for (const char* address = nullptr;
         VirtualQueryEx(process, address, &info, sizeof(info)) == sizeof(info);
         address = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        if (info.RegionSize == 0) break;
    }
    return total;
}

// Tells a watcher outside (the benchmark script, which can also read the operating
// system's own account of the process) where a measured period starts or ends.
void Mark(const char* what) {
    std::printf("mark %s\n", what);
    std::fflush(stdout);
}

std::wstring Quote(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    for (wchar_t c : arg) {
        if (c == L'"') out += L'\\';
        out += c;
    }
    return out + L"\"";
}

// Whether the program is still running; when it is not, says so with its exit code.
bool StillRunning(HANDLE process, const char* when) {
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) return true;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    std::fprintf(stderr, "the program ended by itself %s (exit code %lu)\n", when, code);
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    bool about = false;
    int idleSeconds = 10;
    int i = 1;
    for (; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--about") about = true;
        else if (arg == L"--idle" && i + 1 < argc) idleSeconds = _wtoi(argv[++i]);
        else break;
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: benchmeasure [--about] [--idle SECONDS] EXE [ARGUMENTS...]\n");
        return 2;
    }
    const std::wstring exe = argv[i];
    std::wstring commandLine = Quote(exe);
    for (int k = i + 1; k < argc; ++k) commandLine += L" " + Quote(argv[k]);

    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const double start = NowMilliseconds();
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "cannot start the program (%lu)\n", GetLastError());
        return 1;
    }
    WaitForInputIdle(pi.hProcess, 30000);
    HWND main = WaitPainted(pi.dwProcessId);
    const double ready = main ? NowMilliseconds() : -1;
    int result = 0;
    if (ready < 0) {
        std::fprintf(stderr, "the program showed no painted window\n");
        result = 1;
    } else {
        Sleep(1000);
        PROCESS_MEMORY_COUNTERS_EX memory{};
        memory.cb = sizeof(memory);
        GetProcessMemoryInfo(pi.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory));
        if (memory.PrivateUsage == 0) memory.PrivateUsage = PrivateBytes(pi.hProcess);
        const double startupCpu = CpuMs(pi.hProcess);

        const double idleBefore = CpuMs(pi.hProcess);
        Mark("idle_start");
        Sleep(static_cast<DWORD>(idleSeconds) * 1000);
        Mark("idle_end");
        const double idle = CpuMs(pi.hProcess) - idleBefore;
        if (!StillRunning(pi.hProcess, "before the end of its idle period")) result = 1;

        char line[512];
        int used = std::snprintf(line, sizeof(line),
                                 "startup_ms=%.1f working_set_kib=%llu private_kib=%llu startup_cpu_ms=%.1f idle_cpu_ms=%.1f",
                                 ready - start, static_cast<unsigned long long>(memory.WorkingSetSize / 1024),
                                 static_cast<unsigned long long>(memory.PrivateUsage / 1024), startupCpu, idle);
        if (about && result == 0) {
            // Turning the page as a user does, with a click on its tab. A window without pages
            // (the floor) is asked to start its own animation instead.
            if (HWND tabs = FindTabControl(main)) {
                if (!TurnPage(tabs, 2)) {
                    std::fprintf(stderr, "the About page could not be turned to\n");
                    result = 1;
                }
            } else {
                SendMessageW(main, WM_APP + 2, 0, 0);
            }
            Sleep(1000);
            const double before = CpuMs(pi.hProcess);
            Mark("about_start");
            Sleep(static_cast<DWORD>(idleSeconds) * 1000);
            Mark("about_end");
            // The watcher reads the system's count now: the program must still be there.
            Sleep(500);
            const double aboutUsed = CpuMs(pi.hProcess) - before;
            std::snprintf(line + used, sizeof(line) - static_cast<size_t>(used), " about_cpu_percent=%.2f",
                          aboutUsed / (idleSeconds * 1000.0) * 100.0);
            if (!StillRunning(pi.hProcess, "while the About page was current")) result = 1;
        }
        if (result == 0) std::printf("%s\n", line);
    }
    std::fflush(stdout);
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}
