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

// The strip's resource for pictures of side x side: the 24-pixel strip at its own size, the
// 48-pixel strip at every other.
std::span<const unsigned char> StripData(int side) {
    return StripResource(side == PictureSide ? IDR_EMOTICONS : IDR_EMOTICONS_LARGE);
}

// The 114 pictures side by side at side x side, read by the core's PNG reader; empty when the
// strip is of a PNG form that reader leaves to the system.
std::vector<std::uint32_t> StripPixelsByCore(std::span<const unsigned char> data, int side) {
    TPngPicture png;
    if (DecodePng(data, png) != TPngResult::Decoded) return {};
    return ResizePictureStrip({png.Pixels.data(), png.Width, png.Height, png.Width}, EmoticonCount, side);
}

std::vector<std::uint32_t> StripPixels(int side) {
    const std::span<const unsigned char> data = StripData(side);
    std::vector<std::uint32_t> pixels = StripPixelsByCore(data, side);
    if (pixels.empty()) {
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
