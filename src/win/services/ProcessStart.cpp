#include "ProcessStart.h"

#include "ScopedHandles.h"
#include "WinText.h"

#include <cstdint>

namespace grinpad {

EProcessError::EProcessError(std::wstring_view commandLine, DWORD errorCode)
    : std::runtime_error("Failed to execute " + Narrow(commandLine) + " : " +
                         std::to_string(static_cast<int32_t>(errorCode))),
      errorCode_(errorCode)
{
}

std::wstring QuoteCommandLineArg(std::wstring_view arg)
{
    std::wstring quoted;
    quoted.reserve(arg.size() + 2);
    quoted.push_back(L'"');
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes before a quote are doubled, and the quote itself escaped.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    // Backslashes before the closing quote are doubled, so they do not escape it.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

bool StartProcess(const std::wstring& exePath, const std::wstring& commandLine, DWORD* error,
                  const std::wstring& currentDirectory)
{
    // CreateProcessW may write into the command line buffer.
    std::wstring mutableCommandLine = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(exePath.c_str(), mutableCommandLine.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, currentDirectory.empty() ? nullptr : currentDirectory.c_str(),
                                        &startup, &process);
    if (!started) {
        const DWORD code = GetLastError();
        if (error) {
            *error = code;
        }
        return false;
    }
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    if (error) {
        *error = ERROR_SUCCESS;
    }
    return true;
}

} // namespace grinpad
