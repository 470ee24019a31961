#pragma once
// The record that record_cmdline (the stand-in for a program the tests start: a setup, an
// uninstaller) leaves where GRINPAD_RECORD_FILE names: three UTF-16 lines, each ending in
// '\n', with its path, its whole command line and its current folder.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace grinpad::test {

struct TStartRecord {
    std::wstring Module;
    std::wstring CommandLine;
    std::wstring CurrentDirectory;
};

// Waits up to boundMs milliseconds for the whole record at path. Empty when none came, or
// when what came is not three lines.
inline std::optional<TStartRecord> AwaitStartRecord(const std::wstring& path, int boundMs) {
    for (int waited = 0;; waited += 50) {
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        std::vector<std::wstring> lines;
        for (size_t start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        if (lines.size() >= 3 && text.back() == L'\n') {
            if (lines.size() != 3) return std::nullopt;
            return TStartRecord{lines[0], lines[1], lines[2]};
        }
        if (waited >= boundMs) return std::nullopt;
        Sleep(50);
    }
}

}  // namespace grinpad::test
