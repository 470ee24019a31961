// The update check's bounds as the program has them. A program of the build that links an
// object defining UpdateCheckLimits itself (a test build with a short deadline) takes that one:
// this file's object is then never taken from the library.

#include "UpdatePorts.h"

namespace grinpad {

TUpdateLimits UpdateCheckLimits;

}  // namespace grinpad
