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

bool SameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    if (!GetFileInformationByHandle(a, &first) || !GetFileInformationByHandle(b, &second)) {
        return false;
    }
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

namespace {

// The file the process's image was loaded from, opened for its attributes only.
UniqueHandle ProcessImageFile(HANDLE process)
{
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &length)) {
        return {};
    }
    path.resize(length);
    return AdoptFileHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
}

} // namespace

TStartResult StartHeldProcess(const std::wstring& exePath, const std::wstring& commandLine,
                              const std::wstring& currentDirectory, HANDLE image, DWORD* error)
{
    std::wstring mutableCommandLine = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (error) {
        *error = ERROR_SUCCESS;
    }
    if (!CreateProcessW(exePath.c_str(), mutableCommandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        currentDirectory.empty() ? nullptr : currentDirectory.c_str(), &startup, &process)) {
        if (error) {
            *error = GetLastError();
        }
        return TStartResult::NotStarted;
    }
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    const UniqueHandle loaded = ProcessImageFile(processHandle.get());
    if (!loaded || !SameFile(loaded.get(), image)) {
        TerminateProcess(processHandle.get(), ERROR_ACCESS_DENIED);
        WaitForSingleObject(processHandle.get(), 5000);
        return TStartResult::OtherImage;
    }
    if (ResumeThread(threadHandle.get()) == static_cast<DWORD>(-1)) {
        if (error) {
            *error = GetLastError();
        }
        TerminateProcess(processHandle.get(), 1);
        return TStartResult::NotStarted;
    }
    return TStartResult::Started;
}

} // namespace grinpad
