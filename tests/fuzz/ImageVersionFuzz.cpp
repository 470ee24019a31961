// ImageFileVersion over any bytes, as a downloaded setup may hold: nothing read outside them
// (AddressSanitizer watches), and a version, when one is found, is four 16-bit fields.
//
// Input: the image.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ImageVersion.h"
#include "VersionCompare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that a read past the end is seen.
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    const auto version = grinpad::ImageFileVersion(image);
    if (version && !grinpad::VersionFields(*version)) std::abort();
    return 0;
}
