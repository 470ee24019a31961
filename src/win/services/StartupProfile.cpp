#include "StartupProfile.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace grinpad::profile {

namespace detail {
bool enabled = false;
}  // namespace detail

namespace {

HANDLE output = INVALID_HANDLE_VALUE;
double base = 0;      // milliseconds from the process's creation to `origin`
LARGE_INTEGER origin{};
LARGE_INTEGER frequency{};
double last = 0;
std::string pending;  // empty: nothing waits for the idle loop
bool modulesListed = false;

double Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return base + static_cast<double>(t.QuadPart - origin.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void WriteText(const std::string& text) {
    DWORD written = 0;
    WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void WriteLine(const std::string& step) {
    const double now = Now();
    char line[256];
    std::snprintf(line, sizeof(line), "%9.1f %9.1f  %s\r\n", now, now - last, step.c_str());
    last = now;
    WriteText(line);
}

std::vector<std::string> LoadedModules() {
    // The kernel32 forms: the program imports no psapi.dll for this.
    std::vector<HMODULE> modules(256);
    DWORD needed = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(), modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                            &needed))
        return {};
    modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
    std::vector<std::string> names;
    for (HMODULE module : modules) {
        char name[MAX_PATH] = {};
        if (K32GetModuleBaseNameA(GetCurrentProcess(), module, name, MAX_PATH)) names.emplace_back(name);
    }
    return names;
}

void WriteModules(const char* when) {
    const std::vector<std::string> names = LoadedModules();
    std::string text = "# modules loaded " + std::string(when) + " (" + std::to_string(names.size()) + "):";
    for (const std::string& name : names) text += " " + name;
    WriteText(text + "\r\n");
}

}  // namespace

void Start() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(L"GRINPAD_PROFILE", path, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return;
    output = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) return;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&origin);
    // The time already spent before the program's own code ran: the process's creation to now.
    FILETIME created{}, exited{}, kernel{}, user{}, now{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    using PreciseTime = void(WINAPI*)(LPFILETIME);
    auto precise = reinterpret_cast<PreciseTime>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
    if (precise)
        precise(&now);
    else
        GetSystemTimeAsFileTime(&now);
    auto ticks = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    base = static_cast<double>(static_cast<LONGLONG>(ticks(now) - ticks(created))) / 10000.0;
    detail::enabled = true;
    WriteText("# Grinpad start-up profile: milliseconds since the process was created, since the step before, step\r\n");
    WriteLine("program entry (DLLs loaded, static initialisation)");
    WriteModules("at entry");
    // Listing the modules is the profile's own work: a step of its own, so that the
    // program's first step is not charged with it.
    WriteLine("(the profile lists the loaded modules)");
}

namespace detail {

void Write(const std::string& step) { WriteLine(step); }

void WriteAtIdle(const std::string& step) {
    if (!pending.empty()) WriteLine(pending);  // a step not yet followed by an idle loop ends here
    pending = step;
}

void WriteIdle() {
    if (pending.empty()) return;
    WriteLine(pending);
    pending.clear();
    if (!modulesListed) {
        modulesListed = true;
        WriteModules("at the first idle");
    }
}

}  // namespace detail

}  // namespace grinpad::profile
