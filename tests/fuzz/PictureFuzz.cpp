// The decoder of the program's pictures with any bytes: as a zlib stream, it inflates exactly
// what zlib inflates (or both refuse it); as a PNG file, it decodes, refuses or leaves it to
// the system's codecs, and a decoded picture has as many pixels as it says.
//
// Input: one byte that says which (even: zlib stream, odd: PNG file), then the bytes.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Inflate.h"
#include "PngPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        constexpr std::size_t limit = 1 << 20;
        static std::vector<std::uint8_t> theirs(limit + 1);
        uLongf theirSize = theirs.size();
        const bool zlibTook = uncompress(theirs.data(), &theirSize, bytes.data(), bytes.size()) == Z_OK && theirSize <= limit;
        const auto ours = grinpad::ZlibInflate(bytes, limit);
        if (ours.has_value() != zlibTook) std::abort();
        if (ours && (ours->size() != theirSize || !std::equal(ours->begin(), ours->end(), theirs.begin()))) std::abort();
        return 0;
    }
    grinpad::TPngPicture picture;
    if (grinpad::DecodePng(bytes, picture) == grinpad::TPngResult::Decoded &&
        picture.Pixels.size() != static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height))
        std::abort();
    return 0;
}
