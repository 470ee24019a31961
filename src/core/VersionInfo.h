#pragma once
// The program's version as text, from the two file-version words of a version resource.

#include <cstdint>
#include <string>

namespace grinpad {

// "major.minor.release.build" in decimal without leading zeros: the high and low 16 bits
// of the most significant word, then of the least significant word.
std::string VersionText(std::uint32_t fileVersionMS, std::uint32_t fileVersionLS);

}  // namespace grinpad
