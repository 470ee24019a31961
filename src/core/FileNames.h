#pragma once
// File names from outside the program (a setup's name in the update information) checked
// before a file of that name is created.

#include <string_view>

namespace grinpad {

// True when Windows reads the file-name part of the name as a device rather than a file:
// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, in any case, also with an extension
// ("nul.exe") or with blanks or dots after them ("CON .", "aux."). A file created under
// such a name would be the device itself.
bool IsReservedDeviceName(std::string_view fileName);

}  // namespace grinpad
