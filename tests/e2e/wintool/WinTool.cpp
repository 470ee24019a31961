// wintool.exe: the tests' hand on other programs' windows, from outside. A window is named by
// the start of its caption (TITLE), a message box by its whole caption (CAPTION).
//
// Reading
//   wintool info TITLE            one line for each top-level window whose caption starts with
//                                 TITLE: "window VISIBLE ICONIC FOREGROUND TOPMOST LEFT TOP
//                                 RIGHT BOTTOM CAPTION" (flags 0 or 1, the rectangle on screen)
//   wintool texts TITLE           the texts of every window inside the first such window, one
//                                 a line
//   wintool bar TITLE             what the window shows in its status bar and page control:
//                                 "status TEXT", "tab INDEX CAPTION" (a line per tab),
//                                 "selected INDEX"
//   wintool dialog CAPTION [SECONDS]
//                                 the texts inside the visible message box with exactly that
//                                 caption, one a line; with SECONDS, waiting up to that long
//                                 for it to be shown
//   wintool wait TITLE STATE SECONDS
//                                 waits until the first top-level window whose caption starts
//                                 with TITLE is there (STATE "any") or shown (STATE "visible"),
//                                 and prints its line as info does; or, with STATE "gone", until
//                                 no such window is left. Fails when SECONDS pass first. One
//                                 program that looks ten times a second costs the machine far
//                                 less than a new Wine program for every look.
//   wintool pid TITLE             the process id of the first window whose caption starts with
//                                 TITLE
//   wintool ended PID SECONDS     waits until the process PID has ended (at once when there is
//                                 no such process) and prints "exit code N"; fails when SECONDS
//                                 pass first
//   wintool board TITLE           "X Y": the screen position of the top-left corner of the
//                                 emoticon board of the visible window (the top-left of the
//                                 current page of its page control, or of its client area)
//   wintool board TITLE size      "X Y WIDTH HEIGHT": the same, with the board's client size
// Acting
//   wintool close TITLE           asks the window to close (WM_CLOSE)
//   wintool page TITLE INDEX      turns the window's pages to page INDEX with a click on its
//                                 tab, and waits until the page is current
//   wintool click TITLE BUTTON    clicks the enabled button whose text (without "&") is BUTTON
//                                 inside the window
//   wintool clickcontrol TITLE CONTROL
//                                 clicks the control of the visible window whose text (without
//                                 "&") is CONTROL, or whose id is N for "#N"; a check box is
//                                 ticked first
//   wintool press CAPTION BUTTON  clicks the button of the visible message box
//   wintool answer CAPTION ID     prints the text of the message box (any, shown or not) and
//                                 answers it with the button ID (1 OK, 6 Yes, 7 No)
//   wintool password TEXT         stores TEXT as the program's proxy password, protected for
//                                 this user as the program stores it
// Load
//   wintool counts TITLE          "handles N private N" of the process that owns the window
//                                 (private is 0 under Wine: see ProcessCounts.h)
//   wintool cycles TITLE N        N times: minimise (the window hides in the tray), then a left
//                                 click on the tray icon as the shell reports it; prints the
//                                 counts before and after: "before handles N private N" ...
//   wintool hide TITLE            minimises the window and waits until it is hidden
//   wintool junk IDENTITY         sends the single-instance listener of IDENTITY malformed
//                                 notices; prints one line per notice with the answer
//
// Clicks are posted, so a modal loop they start does not hold this program up. Carriage
// returns and line feeds inside a text are printed as \r and \n (texts, dialog). Exit codes:
// 0 done, 1 no such window or control (or, for cycles, hide and junk, the program did not do
// what was asked), 2 usage (and, for counts and cycles, no such window).

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <psapi.h>
#include <wincrypt.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "ProcessCounts.h"
#include "WindowFinding.h"

using namespace grinpad::test;

namespace {

std::string Escaped(const std::wstring& text) {
    std::string out;
    for (char c : Utf8(text)) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

void PrintInfo(HWND hwnd, HWND foreground) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    const bool topmost = (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    std::printf("window %d %d %d %d %ld %ld %ld %ld %s\n", IsWindowVisible(hwnd) ? 1 : 0, IsIconic(hwnd) ? 1 : 0,
                hwnd == foreground ? 1 : 0, topmost ? 1 : 0, r.left, r.top, r.right, r.bottom,
                Utf8(CaptionOf(hwnd)).c_str());
}

int Info(const std::wstring& title) {
    const std::vector<HWND> found = FindTopWindows({title});
    HWND foreground = GetForegroundWindow();
    for (HWND hwnd : found) PrintInfo(hwnd, foreground);
    return found.empty() ? 1 : 0;
}

int Wait(const std::wstring& title, const std::wstring& state, int seconds) {
    if (state != L"any" && state != L"visible" && state != L"gone") return 2;
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    for (;;) {
        const std::vector<HWND> found = FindTopWindows({title});
        if (state == L"gone") {
            if (found.empty()) return 0;
        } else if (!found.empty() && (state == L"any" || IsWindowVisible(found.front()))) {
            PrintInfo(found.front(), GetForegroundWindow());
            std::fflush(stdout);
            return 0;
        }
        if (GetTickCount64() >= until) return 1;
        Sleep(100);
    }
}

int PrintTexts(HWND top) {
    if (!top) return 1;
    for (HWND child : Descendants(top)) std::printf("%s\n", Escaped(TextOf(child)).c_str());
    return 0;
}

constexpr int TextChars = 512;

std::wstring StatusText(HWND bar) {
    TRemoteMemory memory(bar, TextChars * sizeof(wchar_t));
    if (!memory) return L"?";
    // In simple mode (the program's bar) every part index reads the simple text.
    const LRESULT result = SendMessageW(bar, SB_GETTEXTLENGTHW, 0, 0);
    if (LOWORD(result) >= TextChars) return L"?";
    SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(memory.At(0)));
    wchar_t text[TextChars] = {};
    memory.Read(0, text, (LOWORD(result) + 1) * sizeof(wchar_t));
    return text;
}

std::wstring TabCaption(HWND tabs, int index) {
    TRemoteMemory memory(tabs, sizeof(TCITEMW) + TextChars * sizeof(wchar_t));
    if (!memory) return L"?";
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = reinterpret_cast<wchar_t*>(memory.At(sizeof(TCITEMW)));
    item.cchTextMax = TextChars;
    memory.Write(0, &item, sizeof(item));
    if (!SendMessageW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(memory.At(0)))) return L"?";
    wchar_t text[TextChars] = {};
    memory.Read(sizeof(TCITEMW), text, sizeof(text) - sizeof(wchar_t));
    return text;
}

int Bar(HWND top) {
    if (!top) return 1;
    if (HWND bar = FindDescendantOfClass(top, STATUSCLASSNAMEW))
        std::printf("status %s\n", Utf8(StatusText(bar)).c_str());
    if (HWND tabs = FindTabControl(top)) {
        const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) std::printf("tab %d %s\n", i, Utf8(TabCaption(tabs, i)).c_str());
        std::printf("selected %d\n", static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)));
    }
    return 0;
}

// Where the window's board (its current page) is on the screen; with withSize its client
// width and height too.
int Board(const std::wstring& title, bool withSize = false) {
    HWND top = FindTopWindow({title, false, true});
    if (!top) return 1;
    POINT origin{0, 0};
    RECT client{};
    if (HWND tabs = FindDescendantOfClass(top, WC_TABCONTROLW, true)) {
        // The current page is the tab control's visible child window. (The page rectangle
        // cannot be asked for with TCM_ADJUSTRECT from another process: its RECT pointer
        // is not carried across.)
        HWND page = nullptr;
        for (HWND child = GetWindow(tabs, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child)) {
                page = child;
                break;
            }
        if (!page) {
            std::fprintf(stderr, "the tab control shows no page\n");
            return 3;
        }
        ClientToScreen(page, &origin);
        GetClientRect(page, &client);
    } else {
        ClientToScreen(top, &origin);
        GetClientRect(top, &client);
    }
    if (withSize)
        std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    else
        std::printf("%ld %ld\n", origin.x, origin.y);
    return 0;
}

// The button inside top whose text without "&" is text; null when there is none.
HWND ButtonNamed(HWND top, const std::wstring& text) {
    for (HWND child : Descendants(top))
        if (ClassOf(child) == L"Button" && WithoutAmpersand(TextOf(child)) == text) return child;
    return nullptr;
}

int ClickControl(const std::wstring& title, const std::wstring& name) {
    HWND top = FindTopWindow({title, false, true});
    if (!top) {
        std::fprintf(stderr, "no visible window titled %ls\n", title.c_str());
        return 1;
    }
    HWND control = nullptr;
    if (name[0] == L'#') {
        control = GetDlgItem(top, static_cast<int>(std::wcstol(name.c_str() + 1, nullptr, 10)));
    } else {
        for (HWND child : Descendants(top))
            if (WithoutAmpersand(CaptionOf(child)) == name) {
                control = child;
                break;
            }
    }
    if (!control) {
        std::fprintf(stderr, "no control %ls in %ls\n", name.c_str(), title.c_str());
        return 1;
    }
    const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    if (_wcsicmp(ClassOf(control).c_str(), L"Button") == 0 && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX))
        SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
    Click(control);
    return 0;
}

int Answer(const std::wstring& caption, int id) {
    HWND box = FindTopWindow({caption, true, false, true});
    if (!box) return 1;
    // A message box's text is its static control 0xFFFF.
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    std::printf("%s\n", Utf8(text).c_str());
    std::fflush(stdout);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return 0;
}

// The proxy password as the program keeps it: its UTF-8 bytes protected for this user
// (CryptProtectData, no additional entropy), a REG_BINARY value of the options key.
int StorePassword(const std::wstring& password) {
    const std::string bytes = Utf8(password);
    DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return 1;
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Grinpad\\Options", 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, &key, nullptr);
    if (result == ERROR_SUCCESS) {
        result = RegSetValueExW(key, L"ProxyPass", 0, REG_BINARY, out.pbData, out.cbData);
        RegCloseKey(key);
    }
    LocalFree(out.pbData);
    return result == ERROR_SUCCESS ? 0 : 1;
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
    counts.Handles = CountProcessHandles(pid);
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

int Ended(DWORD pid, int seconds) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) {
        std::printf("no process %lu\n", static_cast<unsigned long>(pid));
        return 0;
    }
    const bool ended = WaitForSingleObject(process, static_cast<DWORD>(seconds) * 1000) == WAIT_OBJECT_0;
    DWORD code = 0;
    if (ended) {
        GetExitCodeProcess(process, &code);
        std::printf("exit code %lu\n", static_cast<unsigned long>(code));
    }
    CloseHandle(process);
    return ended ? 0 : 1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: wintool info|wait|texts|bar|dialog|pid|ended|board|close|page|click|clickcontrol|press|answer|"
                 "password|"
                 "counts|cycles|hide|junk ...\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return Usage();
    const std::wstring command = argv[1];
    const std::wstring name = argv[2];
    const bool three = argc == 3;
    const bool four = argc == 4;
    if (command == L"info" && three) return Info(name);
    if (command == L"wait" && argc == 5) return Wait(name, argv[3], _wtoi(argv[4]));
    if (command == L"texts" && three) return PrintTexts(FindTopWindow({name}));
    if (command == L"bar" && three) return Bar(FindTopWindow({name}));
    if (command == L"dialog" && (three || four)) {
        const ULONGLONG until = GetTickCount64() + (four ? static_cast<ULONGLONG>(_wtoi(argv[3])) * 1000 : 0);
        for (;;) {
            if (HWND box = FindTopWindow({name, true, true, true})) return PrintTexts(box);
            if (GetTickCount64() >= until) return 1;
            Sleep(100);
        }
    }
    if (command == L"board" && three) return Board(name);
    if (command == L"board" && four && std::wstring(argv[3]) == L"size") return Board(name, true);
    if (command == L"pid" && three) {
        HWND top = FindTopWindow({name});
        DWORD pid = 0;
        if (top) GetWindowThreadProcessId(top, &pid);
        if (pid == 0) return 1;
        std::printf("%lu\n", static_cast<unsigned long>(pid));
        return 0;
    }
    if (command == L"ended" && four)
        return Ended(static_cast<DWORD>(std::wcstoul(name.c_str(), nullptr, 10)), _wtoi(argv[3]));
    if (command == L"close" && three) {
        HWND top = FindTopWindow({name});
        return top && PostMessageW(top, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (command == L"page" && four) {
        HWND top = FindTopWindow({name});
        HWND tabs = top ? FindTabControl(top) : nullptr;
        return tabs && TurnPage(tabs, _wtoi(argv[3])) ? 0 : 1;
    }
    if (command == L"click" && four) {
        HWND top = FindTopWindow({name});
        HWND button = top ? ButtonNamed(top, argv[3]) : nullptr;
        return button && IsWindowEnabled(button) && Click(button) ? 0 : 1;
    }
    if (command == L"clickcontrol" && four) return ClickControl(name, argv[3]);
    if (command == L"press" && four) {
        HWND box = FindTopWindow({name, true, true, true});
        HWND button = box ? ButtonNamed(box, argv[3]) : nullptr;
        return button && Click(button) ? 0 : 1;
    }
    if (command == L"answer" && four) return Answer(name, _wtoi(argv[3]));
    if (command == L"password" && three) return StorePassword(name);
    if (command == L"junk" && three) return Junk(name);
    if (command == L"counts" || command == L"cycles" || command == L"hide") {
        HWND hwnd = FindTopWindow({name});
        if (!hwnd) return 2;
        if (command == L"counts" && three) {
            TCounts counts;
            if (!ReadCounts(hwnd, counts)) return 2;
            PrintCounts("", counts);
            return 0;
        }
        if (command == L"cycles" && four) return Cycles(hwnd, _wtoi(argv[3]));
        if (command == L"hide" && three) {
            PostMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return WaitVisible(hwnd, false) ? 0 : 1;
        }
    }
    return Usage();
}
