// TImageList: a 32-bit image list with alpha.
#include "Controls.h"

#include <cstring>
#include <stdexcept>

#include "DibSection.h"

namespace grinpad {

TImageList::TImageList(int width, int height) : width_(width), height_(height) {
    list_ = ImageList_Create(width, height, ILC_COLOR32, 0, 16);
    if (!list_) throw std::runtime_error("Failed to create image list");
}

TImageList::~TImageList() {
    if (list_) ImageList_Destroy(list_);
}

int TImageList::Count() const { return ImageList_GetImageCount(list_); }

void TImageList::LoadFromBlock(const unsigned char* data, size_t size) {
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
               static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    };
    if (!data || size < 14 || data[0] != 'L' || data[1] != 'i') throw std::runtime_error("Invalid picture block");
    const uint32_t count = u32(2), width = u32(6), height = u32(10);
    if (width != static_cast<uint32_t>(width_) || height != static_cast<uint32_t>(height_) || count == 0 ||
        count > 4096 || size != 14 + static_cast<size_t>(count) * width * height * 4)
        throw std::runtime_error("Invalid picture block");

    // One strip of all pictures side by side; the list cuts it into pictures.
    void* bits = nullptr;
    const UniqueHBitmap strip = CreateDibSection32(static_cast<int>(width * count), static_cast<int>(height), &bits);
    if (!strip) throw std::runtime_error("Failed to create bitmap");
    auto* out = static_cast<unsigned char*>(bits);
    const size_t stride = static_cast<size_t>(width) * count * 4;
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* picture = data + 14 + static_cast<size_t>(i) * width * height * 4;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const unsigned char* p = picture + (static_cast<size_t>(y) * width + x) * 4;
                unsigned char* q = out + y * stride + (static_cast<size_t>(i) * width + x) * 4;
                const unsigned a = p[3];
                // Premultiplied, as alpha blending expects: a transparent pixel adds nothing.
                q[0] = static_cast<unsigned char>(p[0] * a / 255);
                q[1] = static_cast<unsigned char>(p[1] * a / 255);
                q[2] = static_cast<unsigned char>(p[2] * a / 255);
                q[3] = static_cast<unsigned char>(a);
            }
        }
    }
    const int added = ImageList_Add(list_, strip.get(), nullptr);
    if (added < 0) throw std::runtime_error("Failed to fill image list");
}

void TImageList::LoadFromStrip(const std::uint32_t* pixels, int count) {
    if (!pixels || count <= 0 || count > 4096) throw std::runtime_error("Invalid picture strip");
    void* bits = nullptr;
    const UniqueHBitmap strip = CreateDibSection32(width_ * count, height_, &bits);
    if (!strip) throw std::runtime_error("Failed to create bitmap");
    std::memcpy(bits, pixels, static_cast<size_t>(width_) * static_cast<size_t>(count) * static_cast<size_t>(height_) * 4);
    if (ImageList_Add(list_, strip.get(), nullptr) < 0) throw std::runtime_error("Failed to fill image list");
}

void TImageList::Draw(HDC dc, int x, int y, int index, bool enabled) const {
    ImageList_Draw(list_, index, dc, x, y, enabled ? ILD_TRANSPARENT : (ILD_TRANSPARENT | ILD_BLEND50));
}

}  // namespace grinpad
