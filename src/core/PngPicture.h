#pragma once
// Reading the program's own pictures, which are PNG files in its resources: 8-bit RGB or RGBA,
// not interlaced (what the picture tools write). Other PNG forms are left to the system's
// image codecs.

#include <cstdint>
#include <span>
#include <vector>

namespace grinpad {

struct TPngPicture {
    int Width = 0;
    int Height = 0;
    // Top row first; each pixel premultiplied by its alpha, as 0xAARRGGBB (in memory B, G, R,
    // A: a 32-bit DIB's order).
    std::vector<std::uint32_t> Pixels;
};

enum class TPngResult {
    Decoded,
    // A PNG of another form (another bit depth or colour type, interlaced, a palette).
    OtherForm,
    // Not a PNG, or a damaged one: a chunk cut short, a wrong check value, pixel data that
    // does not inflate to the rows the header announces.
    Damaged,
};

// Pictures up to 16384 pixels wide and high.
TPngResult DecodePng(std::span<const std::uint8_t> data, TPngPicture& picture);

// The CRC-32 of PNG chunks (and of zip and gzip).
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace grinpad
