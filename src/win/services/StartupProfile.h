#pragma once
// An opt-in trace of where start-up time goes. With the environment variable
// GRINPAD_PROFILE naming a file, the program writes one line per step to it: the time since
// the process was created, the time since the step before, and the step's name. Without
// the variable nothing is read, measured or written; each mark is a test of one flag.
//
// Marks made while the program runs (a page turned to for the first time) are written the
// same way, and a mark asked for "at idle" is written when the message loop next finds
// nothing to do, which is when what the step showed has been painted.

#include <string>

namespace grinpad::profile {

namespace detail {
extern bool enabled;
void Write(const std::string& step);
void WriteAtIdle(const std::string& step);
void WriteIdle();
}  // namespace detail

// Reads the environment once; called first thing at start.
void Start();

inline bool Enabled() { return detail::enabled; }

// Records that a step has just ended. (A step named by a text made at run time is made
// only under `if (Enabled())`.)
inline void Mark(const char* step) {
    if (detail::enabled) detail::Write(step);
}

// Records the step when the message loop next has nothing to do (painted and idle).
inline void MarkAtIdle(const char* step) {
    if (detail::enabled) detail::WriteAtIdle(step);
}

// Called by the message loop, only while the profile is on, when it finds nothing to do.
inline void Idle() {
    if (detail::enabled) detail::WriteIdle();
}

}  // namespace grinpad::profile
