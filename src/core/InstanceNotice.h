#pragma once
// The notice a later copy of the program sends the running copy: its command-line
// parameters, as UTF-16 texts. It arrives from another process, so reading it is strict:
// anything malformed is refused as a whole.
//
// Layout (little-endian): parameter count (u32), then per parameter its length in UTF-16
// code units (u32) and the code units; nothing after the last one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace grinpad {

inline constexpr std::size_t MaxNoticeBytes = 64 * 1024;
inline constexpr std::size_t MaxNoticeParameters = 1024;

std::vector<std::uint8_t> EncodeInstanceNotice(const std::vector<std::u16string>& parameters);

// The parameters, or nullopt for anything that is not a well-formed notice within the limits.
std::optional<std::vector<std::u16string>> DecodeInstanceNotice(std::span<const std::uint8_t> notice);

}  // namespace grinpad
