#pragma once
// The guard around the whole program.

#include <functional>

namespace grinpad {

// Runs the program's start-up and message loop. An error that escapes it (a missing
// resource, a window that cannot be made) is shown in a box titled "Grinpad", and the
// program ends with exit code 1 instead of vanishing without a word.
int RunGuarded(const std::function<int()>& body);

}  // namespace grinpad
