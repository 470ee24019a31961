#pragma once
// The program's own version, read from an executable's version resource, and the one
// setting read before the main window exists.

#include <string>

namespace grinpad {

// The running program's version ("1.0.0.115"); set once at start, before the main window.
extern std::string AppVersion;

// The fixed file version of the named executable as major.minor.release.build; an empty
// name means the running program, whose version is read from its loaded image rather than
// from its file. Empty when the file has no version resource or cannot be read.
std::string GetAppVersion(const std::wstring& FileName = {});

// Whether the program starts with its window hidden: the stored StartIconized value is a
// non-zero integer. A missing key or value means shown; so does a value of another type.
bool ReadStartIconized();

}  // namespace grinpad
