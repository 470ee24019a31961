#include "BoardPictures.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "BoardGeometry.h"
#include "EmoticonCodes.h"
#include "Picture.h"
#include "PictureScaling.h"
#include "ResourceIds.h"

namespace grinpad {

namespace {

void LoadStrip(int id, TPicture& strip) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(RT_GRINPAD_DATA));
    const auto* data = info ? static_cast<const unsigned char*>(LockResource(LoadResource(module, info))) : nullptr;
    if (!data) throw std::runtime_error("Resource not found");
    strip.LoadFromData({data, SizeofResource(module, info)});
    if (strip.Width() != strip.Height() * EmoticonCount) throw std::runtime_error("Invalid picture strip");
}

}  // namespace

std::unique_ptr<TImageList> MakeBoardPictures(int side) {
    TPicture strip;
    LoadStrip(side == PictureSide ? IDR_EMOTICONS : IDR_EMOTICONS_LARGE, strip);
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(strip.Pixels());
    const int from = strip.Height();
    auto list = std::make_unique<TImageList>(side, side);
    if (from == side) {
        list->LoadFromStrip(pixels, EmoticonCount);
        return list;
    }
    std::vector<std::uint32_t> resized(static_cast<size_t>(side) * side * EmoticonCount);
    for (int i = 0; i < EmoticonCount; ++i) {
        const std::vector<std::uint32_t> picture =
            ResizePicture({pixels + static_cast<size_t>(i) * from, from, from, strip.Width()}, side, side);
        for (int y = 0; y < side; ++y)
            std::memcpy(&resized[(static_cast<size_t>(y) * EmoticonCount + i) * side],
                        &picture[static_cast<size_t>(y) * side], static_cast<size_t>(side) * 4);
    }
    list->LoadFromStrip(resized.data(), EmoticonCount);
    return list;
}

}  // namespace grinpad
