// The update check's bounds of the update tests' builds: the update information's deadline is
// a few seconds, so that a check against a server that drips its answer shows its end (and the
// window) soon; everything else as the program has it.

#include "UpdatePorts.h"

namespace grinpad {

TUpdateLimits UpdateCheckLimits{{TUpdateLimits{}.Information.MaxBytes, GRINPAD_E2E_INFORMATION_DEADLINE_MS},
                                 TUpdateLimits{}.Setup};

}  // namespace grinpad
