// loadprobe.exe: drives and measures a running Grinpad from outside, as the load tests need.
//
//   loadprobe counts TITLE          prints "handles N private N" of the process that owns the
//                                   top-level window whose caption starts with TITLE
//                                   (private is 0 under Wine: see ProcessCounts.h)
//   loadprobe cycles TITLE N        N times: minimise (the window hides in the tray), then a
//                                   left click on the tray icon as the shell reports it
//                                   (the window comes back); prints the counts before and
//                                   after: "before handles N private N" / "after ..."
//   loadprobe hide TITLE            minimises the window (it hides in the tray) and waits
//                                   until it is hidden
//   loadprobe junk IDENTITY         sends the single-instance listener of IDENTITY malformed
//                                   notices; prints one line per notice with the answer
//
// Exit codes: 0 done, 1 the window did not do what was asked (or a junk notice was taken),
// 2 usage or no such window.

#include <windows.h>

#include <psapi.h>  // after windows.h, which it needs

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ProcessCounts.h"

namespace {

struct TSearch {
    std::wstring Prefix;
    HWND Found = nullptr;
};

BOOL CALLBACK Collect(HWND hwnd, LPARAM param) {
    auto& search = *reinterpret_cast<TSearch*>(param);
    wchar_t caption[256] = {};
    GetWindowTextW(hwnd, caption, 256);
    if (std::wstring(caption).rfind(search.Prefix, 0) == 0) {
        search.Found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindProgramWindow(const std::wstring& prefix) {
    TSearch search{prefix};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

struct TCounts {
    DWORD Handles = 0;
    SIZE_T PrivateBytes = 0;
};

// Private bytes as Windows counts them; 0 under Wine, where the test script reads the
// process's memory from the Linux side instead.
bool ReadCounts(HWND hwnd, TCounts& counts) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    counts.Handles = grinpad::test::CountProcessHandles(pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process) return false;
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof(memory);
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory)))
        counts.PrivateBytes = memory.PrivateUsage;
    CloseHandle(process);
    return counts.Handles != 0;
}

void PrintCounts(const char* label, const TCounts& c) {
    std::printf("%s%shandles %lu private %llu\n", label, *label ? " " : "", static_cast<unsigned long>(c.Handles),
                static_cast<unsigned long long>(c.PrivateBytes));
    std::fflush(stdout);
}

bool WaitVisible(HWND hwnd, bool visible) {
    for (int i = 0; i < 500; ++i) {
        if ((IsWindowVisible(hwnd) != FALSE) == visible && (!visible || !IsIconic(hwnd))) return true;
        Sleep(10);
    }
    return false;
}

int Cycles(HWND hwnd, int n) {
    constexpr UINT trayCallback = WM_APP + 1;  // the tray icon's callback message
    TCounts before, after;
    if (!ReadCounts(hwnd, before)) return 2;
    PrintCounts("before", before);
    for (int i = 0; i < n; ++i) {
        PostMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        if (!WaitVisible(hwnd, false)) {
            std::printf("cycle %d: the window did not hide\n", i);
            return 1;
        }
        PostMessageW(hwnd, trayCallback, 1, MAKELPARAM(WM_LBUTTONDOWN, 1));
        PostMessageW(hwnd, trayCallback, 1, MAKELPARAM(WM_LBUTTONUP, 1));
        if (!WaitVisible(hwnd, true)) {
            std::printf("cycle %d: the window did not come back\n", i);
            return 1;
        }
    }
    // Let the last show settle before measuring.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
    Sleep(500);
    if (!ReadCounts(hwnd, after)) return 2;
    PrintCounts("after", after);
    return 0;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

int Junk(const std::wstring& identity) {
    HWND listener = FindWindowExW(HWND_MESSAGE, nullptr, L"Grinpad.UniqueInstance", identity.c_str());
    if (!listener) return 2;
    constexpr ULONG_PTR noticeTag = 0x47524E50;
    struct TJunk {
        const char* What;
        ULONG_PTR Tag;
        std::vector<std::uint8_t> Bytes;
        bool NullData = false;
    };
    std::vector<TJunk> junk;
    junk.push_back({"foreign tag", 0x1234, {1, 0, 0, 0, 0, 0, 0, 0}});
    junk.push_back({"empty", noticeTag, {}});
    junk.push_back({"no data but a size", noticeTag, {}, true});
    junk.push_back({"three bytes", noticeTag, {1, 0, 0}});
    {
        std::vector<std::uint8_t> b;
        PutU32(b, 0xFFFFFFFF);
        junk.push_back({"huge count", noticeTag, b});
    }
    {
        std::vector<std::uint8_t> b;
        PutU32(b, 1);
        PutU32(b, 0x7FFFFFFF);
        b.push_back('a');
        b.push_back(0);
        junk.push_back({"length past the end", noticeTag, b});
    }
    {
        std::vector<std::uint8_t> b;
        PutU32(b, 0);
        b.push_back(0);
        junk.push_back({"trailing byte", noticeTag, b});
    }
    {
        std::vector<std::uint8_t> b(64 * 1024 + 4, 0);
        junk.push_back({"over 64 KB", noticeTag, b});
    }
    int taken = 0;
    for (const TJunk& j : junk) {
        std::vector<std::uint8_t> bytes = j.Bytes;
        COPYDATASTRUCT copy{j.Tag, static_cast<DWORD>(j.NullData ? 16 : bytes.size()),
                            j.NullData || bytes.empty() ? nullptr : bytes.data()};
        DWORD_PTR answer = 0;
        const LRESULT sent = SendMessageTimeoutW(listener, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                                                 SMTO_ABORTIFHUNG, 10000, &answer);
        std::printf("%s: %s\n", j.What, !sent ? "no answer" : answer ? "taken" : "refused");
        if (!sent || answer) ++taken;
    }
    std::fflush(stdout);
    return taken == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: loadprobe counts|cycles|junk ...\n");
        return 2;
    }
    const std::wstring command = argv[1];
    if (command == L"junk") return Junk(argv[2]);
    HWND hwnd = FindProgramWindow(argv[2]);
    if (!hwnd) return 2;
    if (command == L"counts") {
        TCounts counts;
        if (!ReadCounts(hwnd, counts)) return 2;
        PrintCounts("", counts);
        return 0;
    }
    if (command == L"cycles" && argc == 4) return Cycles(hwnd, _wtoi(argv[3]));
    if (command == L"hide") {
        PostMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return WaitVisible(hwnd, false) ? 0 : 1;
    }
    return 2;
}
