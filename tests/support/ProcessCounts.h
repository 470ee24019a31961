#pragma once
// Counts of what a process holds, for the load tests, measured in ways that work under
// Wine as well as on Windows:
// - handles: GetProcessHandleCount, or, where it reports 0 (Wine), the process's entries
//   in the system's handle table (NtQuerySystemInformation, SystemHandleInformation);
// - private bytes: PROCESS_MEMORY_COUNTERS_EX.PrivateUsage, or, where it reports 0 (Wine),
//   in process the working set, and from outside the anonymous resident memory the
//   Linux kernel reports for the process (RssAnon, read by the test script);
// - GDI objects: GetGuiResources, or, where it reports 0 (Wine), the live entries of the
//   process's GDI handle table (see the in-process load tests).

#include <windows.h>

#include <psapi.h>  // after windows.h, which it needs

#include <cstdint>
#include <string>
#include <vector>

namespace grinpad::test {

inline DWORD CountProcessHandles(DWORD pid) {
    DWORD count = 0;
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
        if (!GetProcessHandleCount(process, &count)) count = 0;
        CloseHandle(process);
    }
    if (count != 0) return count;

    struct TEntry {
        USHORT UniqueProcessId;
        USHORT CreatorBackTraceIndex;
        UCHAR ObjectTypeIndex;
        UCHAR HandleAttributes;
        USHORT HandleValue;
        PVOID Object;
        ULONG GrantedAccess;
    };
    struct TTable {
        ULONG NumberOfHandles;
        TEntry Handles[1];
    };
    using TQuery = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    const auto query = reinterpret_cast<TQuery>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return 0;
    constexpr ULONG systemHandleInformation = 16;
    constexpr LONG lengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<std::uint8_t> buffer(256 * 1024);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        const LONG status = query(systemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == lengthMismatch) {
            buffer.resize(std::max<size_t>(needed + 4096, buffer.size() * 2));
            continue;
        }
        if (status != 0) return 0;
        const auto* table = reinterpret_cast<const TTable*>(buffer.data());
        for (ULONG i = 0; i < table->NumberOfHandles; ++i)
            if (table->Handles[i].UniqueProcessId == static_cast<USHORT>(pid)) ++count;
        return count;
    }
    return 0;
}

// Private bytes of the calling process; where Windows' counter reads 0 (Wine), the
// working set, which Wine reads live from the kernel's figures for the process (a file
// such as /proc/self/status opened through drive Z: would be the Wine server's).
inline SIZE_T OwnPrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory)))
        return 0;
    return memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.WorkingSetSize;
}

}  // namespace grinpad::test
