#pragma once
// Resizing pictures for a screen's scale: a picture drawn for one size is made at another
// with a triangle filter whose width follows the scale (each new pixel averages the source
// pixels it covers, weighted by distance), separably, in premultiplied alpha so that
// transparent pixels lend no colour to their neighbours. Made once per size, not per paint.

#include <cstdint>
#include <vector>

namespace grinpad {

// Pixels 0xAARRGGBB with premultiplied colour, rows top to bottom, `stride` pixels a row.
struct TPixelView {
    const std::uint32_t* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    int Stride = 0;
};

// The picture at width x height (premultiplied, stride = width). The same size gives the
// picture back unchanged; a size of 0 gives nothing.
std::vector<std::uint32_t> ResizePicture(const TPixelView& source, int width, int height);

// A strip of `count` square pictures side by side (each as high as the strip), each made at
// side x side: a strip count x side pixels wide (at the pictures' own size, the strip as it
// is). Nothing when the strip is no such strip.
std::vector<std::uint32_t> ResizePictureStrip(const TPixelView& strip, int count, int side);

}  // namespace grinpad
