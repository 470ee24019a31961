// cliptext.exe            prints the clipboard's text: "UNICODE <text>" (CF_UNICODETEXT,
//                         as UTF-8) and "TEXT <text>" (CF_TEXT, its bytes), or "NOUNICODE" /
//                         "NOTEXT" for a format the clipboard does not hold
// cliptext.exe units      prints "UNITS <units>": CF_UNICODETEXT's UTF-16 code units in
//                         hexadecimal ("D83D DE09"), or "NOUNICODE"
// cliptext.exe set TEXT   replaces the clipboard's content with TEXT (CF_UNICODETEXT)
// Exits with 2 when the clipboard cannot be opened. While another window has the clipboard
// open (the program that is writing it, or Wine's own clipboard manager taking X's selection),
// it tries again, 20 ms apart, for a second; each such wait is a retry, and a line on stderr
// says so, with who had the clipboard open: "retried OpenClipboard N times (M ms): the
// clipboard was open in WINDOW", which the test scripts note (tests/e2e/lib.sh, e2e_cliptext).

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Utf16Units.h"

namespace {

std::string Utf8(const wchar_t* units) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, units, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, units, -1, text.data(), size, nullptr, nullptr);
    text.resize(static_cast<size_t>(size - 1));
    return text;
}

// The window that has the clipboard open, as the evidence of a retry: its class, caption and
// program, or that it was opened without a window.
std::string ClipboardHolder() {
    HWND holder = GetOpenClipboardWindow();
    if (!holder) return "no window (opened without one, or closed again meanwhile)";
    wchar_t name[128] = {}, caption[128] = {}, program[MAX_PATH] = {};
    GetClassNameW(holder, name, 128);
    GetWindowTextW(holder, caption, 128);
    DWORD pid = 0;
    GetWindowThreadProcessId(holder, &pid);
    if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
        DWORD size = MAX_PATH;
        QueryFullProcessImageNameW(process, 0, program, &size);
        CloseHandle(process);
    }
    return "class \"" + Utf8(name) + "\", caption \"" + Utf8(caption) + "\", process " + std::to_string(pid) + " " +
           Utf8(program);
}

bool OpenWithRetry() {
    std::string holder;
    const ULONGLONG start = GetTickCount64();
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(nullptr)) {
            if (attempt > 0)
                std::fprintf(stderr, "retried OpenClipboard %d times (%llu ms): the clipboard was open in %s\n", attempt,
                             GetTickCount64() - start, holder.c_str());
            return true;
        }
        if (attempt == 0) holder = ClipboardHolder();
        Sleep(20);
    }
    std::fprintf(stderr, "the clipboard stayed open for a second, in %s\n", holder.c_str());
    return false;
}

int Set(const wchar_t* text) {
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block) return 1;
    std::memcpy(GlobalLock(block), text, bytes);
    GlobalUnlock(block);
    if (!OpenWithRetry()) {
        GlobalFree(block);
        return 2;
    }
    EmptyClipboard();
    const bool set = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    CloseClipboard();
    if (!set) GlobalFree(block);
    return set ? 0 : 1;
}

int Print() {
    if (!OpenWithRetry()) return 2;
    // Only formats the clipboard really holds; Windows would synthesise the other text.
    const bool hasUnicode = IsClipboardFormatAvailable(CF_UNICODETEXT);
    if (HANDLE data = hasUnicode ? GetClipboardData(CF_UNICODETEXT) : nullptr) {
        const auto* units = static_cast<const wchar_t*>(GlobalLock(data));
        std::printf("UNICODE %s\n", units ? Utf8(units).c_str() : "");
        GlobalUnlock(data);
    } else {
        std::printf("NOUNICODE\n");
    }
    if (HANDLE data = IsClipboardFormatAvailable(CF_TEXT) ? GetClipboardData(CF_TEXT) : nullptr) {
        const auto* bytes = static_cast<const char*>(GlobalLock(data));
        std::printf("TEXT %s\n", bytes ? bytes : "");
        GlobalUnlock(data);
    } else {
        std::printf("NOTEXT\n");
    }
    CloseClipboard();
    std::fflush(stdout);
    return 0;
}

int PrintUnits() {
    if (!OpenWithRetry()) return 2;
    HANDLE data = IsClipboardFormatAvailable(CF_UNICODETEXT) ? GetClipboardData(CF_UNICODETEXT) : nullptr;
    const auto* units = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    if (units) {
        std::printf("UNITS %s\n", grinpad::test::Utf16UnitsText(units).c_str());
        GlobalUnlock(data);
    } else {
        std::printf("NOUNICODE\n");
    }
    CloseClipboard();
    std::fflush(stdout);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"set") == 0) return Set(argv[2]);
    if (argc == 1) return Print();
    if (argc == 2 && std::wcscmp(argv[1], L"units") == 0) return PrintUnits();
    std::fprintf(stderr, "usage: cliptext.exe [units | set TEXT]\n");
    return 1;
}
