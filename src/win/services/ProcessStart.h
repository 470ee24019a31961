#pragma once
// Starting another program (the uninstaller, a downloaded setup) without waiting for it.

#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace grinpad {

// "Failed to execute <command line> : <system error code>".
class EProcessError : public std::runtime_error {
public:
    EProcessError(std::wstring_view commandLine, DWORD errorCode);
    DWORD ErrorCode() const noexcept { return errorCode_; }

private:
    DWORD errorCode_;
};

// The argument enclosed in double quotes so that the program's argument parser reads it back
// unchanged: backslashes before a quote and at the end are doubled, quotes escaped.
std::wstring QuoteCommandLineArg(std::wstring_view arg);

// Starts exePath as a new process with the given whole command line (by convention the
// quoted path, then any arguments). The executable is named separately, so no prefix of a path
// with blanks can be taken for another program. Both process handles are closed at once; the
// process is not waited for. An empty currentDirectory keeps the caller's. On failure returns
// false and, when error is given, stores the system error code there (0 on success).
bool StartProcess(const std::wstring& exePath, const std::wstring& commandLine, DWORD* error,
                  const std::wstring& currentDirectory = {});

// Whether two open handles name the same file: the same volume and file index.
bool SameFile(HANDLE a, HANDLE b);

// How StartHeldProcess ended.
enum class TStartResult { Started, NotStarted, OtherImage };

// Starts exePath as StartProcess does, in the given current directory, but suspended: the
// process runs only when the image the system loaded for it is the file held open by `image`
// (the same file, SameFile). Otherwise the process is ended before it ran a single
// instruction of its own, and the result is OtherImage. NotStarted comes with the system's
// error code in `error`.
TStartResult StartHeldProcess(const std::wstring& exePath, const std::wstring& commandLine,
                              const std::wstring& currentDirectory, HANDLE image, DWORD* error);

} // namespace grinpad
