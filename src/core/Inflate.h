#pragma once
// Inflating a zlib stream (a deflate stream, RFC 1951, in the zlib wrapper of RFC 1950), as
// the program's pictures carry their pixels: read straight from the executable's resources at
// start, with no DLL to load and no object to create for it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace grinpad {

// The inflated bytes; nothing when the stream is damaged (a bad header or block, a code that
// means nothing, a distance before the start, the data cut short, a wrong Adler-32 check
// value) or would inflate to more than maxSize bytes. Bytes after the check value are ignored.
std::optional<std::vector<std::uint8_t>> ZlibInflate(std::span<const std::uint8_t> stream, std::size_t maxSize);

// The Adler-32 check value of the bytes (RFC 1950).
std::uint32_t Adler32(std::span<const std::uint8_t> bytes);

}  // namespace grinpad
