#pragma once
// Text at the Win32 boundary: the program keeps its text as UTF-8 and hands UTF-16 to the
// system. Also the running executable's own path.

#include <string>
#include <string_view>

namespace grinpad {

// UTF-8 to UTF-16. Malformed UTF-8 sequences become U+FFFD.
std::wstring Widen(std::string_view utf8);

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view utf16);

// Full path of the running executable as the system reports it; empty if it cannot be told.
std::wstring ExecutablePath();

// Folder of the running executable, with its trailing backslash.
std::wstring ExecutableFolder();

// Whether a file (not a folder) exists at the path.
bool FileExists(const std::wstring& path);

} // namespace grinpad
