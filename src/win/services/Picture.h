#pragma once
// TPicture: a picture held as a 32-bit bitmap with premultiplied alpha, decoded from its
// stored form (PNG or any other format Windows' imaging component reads), ready to be drawn
// with its transparency any number of times without further allocation.

#include <windows.h>

#include <span>

#include "ScopedHandles.h"

namespace grinpad {

class TPicture {
public:
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;
    ~TPicture();

    // Decodes a stored picture. Throws when the data is not a picture.
    void LoadFromData(std::span<const unsigned char> data);
    // Makes this picture a copy of another; the other keeps its own.
    void Assign(const TPicture& source);
    // Takes width x height pixels 0xAARRGGBB, premultiplied, rows top to bottom.
    void LoadFromPixels(const DWORD* pixels, int width, int height);
    // The picture's pixels, as LoadFromPixels takes them; null when empty.
    const DWORD* Pixels() const;
    void Clear();

    bool Empty() const { return !bitmap_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The colour and alpha of one pixel, 0xAARRGGBB premultiplied; 0 outside the picture.
    DWORD PixelAt(int x, int y) const;

    // Draws the picture with its top-left corner at (x, y), blending it by its alpha.
    void Draw(HDC dc, int x, int y) const;

private:
    void Allocate(int width, int height);

    int width_ = 0;
    int height_ = 0;
    DWORD* bits_ = nullptr;  // top-down rows, owned by bitmap_
    UniqueHBitmap bitmap_;
    UniqueMemoryDc dc_;  // holds bitmap_ selected while there is one
    HGDIOBJ previous_ = nullptr;
};

}  // namespace grinpad
