#include "BoardPainter.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "BoardGeometry.h"
#include "DibSection.h"

namespace grinpad {

TBoardPainter::TBoardPainter(const TImageList& images) : images_(images) {}

TBoardPainter::~TBoardPainter() { Release(); }

void TBoardPainter::Release() {
    if (memory_) SelectObject(memory_.get(), previous_);
    memory_.reset();
    bitmap_.reset();
    bits_ = nullptr;
    width_ = height_ = -1;
}

void TBoardPainter::Paint(HDC dc, const RECT& area, int width, int height, COLORREF background, int cellSize) {
    if (width <= 0 || height <= 0 || !dc) return;
    if (width != width_ || height != height_ || background != background_ || cellSize != cellSize_ || !memory_)
        Render(width, height, background, cellSize);
    if (!memory_) return;
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory_.get(), area.left, area.top,
           SRCCOPY);
}

void TBoardPainter::Render(int width, int height, COLORREF background, int cellSize) {
    Release();
    void* bits = nullptr;
    bitmap_ = CreateDibSection32(width, height, &bits);
    memory_.reset(CreateCompatibleDC(nullptr));
    if (!bitmap_ || !memory_) {
        Release();
        return;
    }
    previous_ = SelectObject(memory_.get(), bitmap_.get());
    bits_ = static_cast<std::uint32_t*>(bits);
    width_ = width;
    height_ = height;
    background_ = background;
    cellSize_ = cellSize;
    ++renders_;

    const std::uint32_t fill = static_cast<std::uint32_t>(GetRValue(background)) << 16 |
                               static_cast<std::uint32_t>(GetGValue(background)) << 8 | GetBValue(background);
    std::fill(bits_, bits_ + static_cast<size_t>(width) * static_cast<size_t>(height), fill);

    const std::vector<TGridPoint> positions = PaintPositions(width, cellSize);
    // The image list keeps its pictures, premultiplied, in one 32-bit bitmap: blend them
    // straight from there. Where that bitmap cannot be read, the list draws each picture.
    HIMAGELIST list = images_.Handle();
    IMAGEINFO info{};
    DIBSECTION section{};
    const bool readable = ImageList_GetImageInfo(list, 0, &info) && info.hbmImage &&
                          GetObjectW(info.hbmImage, sizeof(section), &section) == sizeof(section) &&
                          section.dsBm.bmBits && section.dsBm.bmBitsPixel == 32;
    GdiFlush();
    for (size_t i = 0; i < positions.size(); ++i) {
        const int index = static_cast<int>(i);
        const TGridPoint at = positions[i];
        if (at.X >= width || at.Y >= height) continue;
        if (!readable || !ImageList_GetImageInfo(list, index, &info)) {
            images_.Draw(memory_.get(), at.X, at.Y, index, true);
            continue;
        }
        const auto* source = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
        const bool bottomUp = section.dsBmih.biHeight > 0;
        const int sourceHeight = section.dsBm.bmHeight;
        const int stride = section.dsBm.bmWidthBytes;
        for (int y = 0; y < info.rcImage.bottom - info.rcImage.top && at.Y + y < height; ++y) {
            const int row = info.rcImage.top + y;
            const auto* in = reinterpret_cast<const std::uint32_t*>(
                source + static_cast<ptrdiff_t>(bottomUp ? sourceHeight - 1 - row : row) * stride);
            std::uint32_t* out = bits_ + static_cast<size_t>(at.Y + y) * static_cast<size_t>(width);
            for (int x = 0; x < info.rcImage.right - info.rcImage.left && at.X + x < width; ++x) {
                const std::uint32_t p = in[info.rcImage.left + x];
                const std::uint32_t alpha = p >> 24;
                if (alpha == 0) continue;
                std::uint32_t& d = out[at.X + x];
                if (alpha == 255) {
                    d = p & 0xFFFFFF;
                    continue;
                }
                // Premultiplied source over the background.
                auto blend = [&](int shift) {
                    const std::uint32_t s = (p >> shift) & 0xFF, b = (d >> shift) & 0xFF;
                    return std::min<std::uint32_t>(255, s + b * (255 - alpha) / 255) << shift;
                };
                d = blend(16) | blend(8) | blend(0);
            }
        }
    }
    GdiFlush();
}

}  // namespace grinpad
