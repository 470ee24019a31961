#include "BoardPictures.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "BoardGeometry.h"
#include "EmoticonCodes.h"
#include "Picture.h"
#include "PictureScaling.h"
#include "PngPicture.h"
#include "ResourceIds.h"

namespace grinpad {

namespace {

std::span<const unsigned char> StripResource(int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(RT_GRINPAD_DATA));
    const auto* data = info ? static_cast<const unsigned char*>(LockResource(LoadResource(module, info))) : nullptr;
    if (!data) throw std::runtime_error("Resource not found");
    return {data, SizeofResource(module, info)};
}

// The 114 pictures side by side at side x side: from the 24-pixel strip at its own size, from
// the 48-pixel strip at every other. Read by the core's PNG reader (a strip of a PNG form it
// does not take by the system's codecs).
std::vector<std::uint32_t> StripPixels(int side) {
    const std::span<const unsigned char> data = StripResource(side == PictureSide ? IDR_EMOTICONS : IDR_EMOTICONS_LARGE);
    std::vector<std::uint32_t> pixels;
    TPngPicture png;
    if (DecodePng(data, png) == TPngResult::Decoded) {
        pixels = ResizePictureStrip({png.Pixels.data(), png.Width, png.Height, png.Width}, EmoticonCount, side);
    } else {
        TPicture strip;
        strip.LoadFromData(data);
        pixels = ResizePictureStrip({reinterpret_cast<const std::uint32_t*>(strip.Pixels()), strip.Width(),
                                     strip.Height(), strip.Width()},
                                    EmoticonCount, side);
    }
    if (pixels.empty()) throw std::runtime_error("Invalid picture strip");
    return pixels;
}

}  // namespace

std::unique_ptr<TImageList> MakeBoardPictures(int side) {
    const std::vector<std::uint32_t> pixels = StripPixels(side);
    auto list = std::make_unique<TImageList>(side, side);
    list->LoadFromStrip(pixels.data(), EmoticonCount);
    return list;
}

}  // namespace grinpad
