#include "PictureScaling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace grinpad {

namespace {

// The weights of the source pixels that make each pixel of one axis, in fixed point: each
// output pixel's weights add up to exactly WeightOne, so an even colour stays even.
constexpr int WeightBits = 14;
constexpr int WeightOne = 1 << WeightBits;

struct TTaps {
    std::vector<int> First;   // per output pixel: its first source pixel
    std::vector<int> Count;   // and how many it takes
    std::vector<int> Weights;  // Count weights per output pixel, laid end to end
    std::vector<int> Offset;  // where an output pixel's weights begin
};

TTaps MakeTaps(int sourceSize, int size) {
    TTaps taps;
    const double scale = static_cast<double>(sourceSize) / size;
    // Shrinking widens the filter to cover every source pixel; enlarging interpolates.
    const double support = std::max(1.0, scale);
    std::vector<double> weights;
    for (int i = 0; i < size; ++i) {
        const double center = (i + 0.5) * scale;
        const int first = std::max(0, static_cast<int>(std::floor(center - support)));
        const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(center + support)));
        taps.First.push_back(first);
        taps.Offset.push_back(static_cast<int>(taps.Weights.size()));
        double total = 0.0;
        weights.clear();
        for (int j = first; j <= last; ++j) {
            const double w = std::max(0.0, 1.0 - std::abs((j + 0.5 - center) / support));
            weights.push_back(w);
            total += w;
        }
        // Rounded one by one, the rounding left over goes to the largest weight.
        int sum = 0;
        std::size_t largest = 0;
        for (std::size_t k = 0; k < weights.size(); ++k) {
            const int w = total > 0.0 ? static_cast<int>(std::lround(weights[k] / total * WeightOne)) : 0;
            taps.Weights.push_back(w);
            sum += w;
            if (weights[k] > weights[largest]) largest = k;
        }
        if (!weights.empty()) taps.Weights[static_cast<std::size_t>(taps.Offset.back()) + largest] += WeightOne - sum;
        taps.Count.push_back(static_cast<int>(weights.size()));
    }
    return taps;
}

}  // namespace

std::vector<std::uint32_t> ResizePicture(const TPixelView& source, int width, int height) {
    if (width <= 0 || height <= 0 || !source.Pixels || source.Width <= 0 || source.Height <= 0) return {};
    std::vector<std::uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (width == source.Width && height == source.Height) {
        for (int y = 0; y < height; ++y)
            std::copy_n(source.Pixels + static_cast<size_t>(y) * static_cast<size_t>(source.Stride), width,
                        out.begin() + static_cast<ptrdiff_t>(y) * width);
        return out;
    }
    const TTaps across = MakeTaps(source.Width, width);
    const TTaps down = MakeTaps(source.Height, height);
    // First across every source row, then down. In between, four channels with eight bits
    // below the point: a channel of 255 is 65280, and a sum of weights times that stays
    // within 32 bits.
    constexpr int BetweenBits = 8;
    std::vector<std::uint16_t> rows(static_cast<size_t>(width) * static_cast<size_t>(source.Height) * 4);
    for (int y = 0; y < source.Height; ++y) {
        const std::uint32_t* in = source.Pixels + static_cast<size_t>(y) * static_cast<size_t>(source.Stride);
        std::uint16_t* row = &rows[static_cast<size_t>(y) * static_cast<size_t>(width) * 4];
        for (int x = 0; x < width; ++x) {
            const int* w = &across.Weights[static_cast<size_t>(across.Offset[static_cast<size_t>(x)])];
            const std::uint32_t* p = in + across.First[static_cast<size_t>(x)];
            std::int32_t acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < across.Count[static_cast<size_t>(x)]; ++k)
                for (int c = 0; c < 4; ++c) acc[c] += w[k] * static_cast<std::int32_t>((p[k] >> (8 * c)) & 0xFF);
            constexpr int shift = WeightBits - BetweenBits;
            for (int c = 0; c < 4; ++c)
                row[x * 4 + c] = static_cast<std::uint16_t>((acc[c] + (1 << (shift - 1))) >> shift);
        }
    }
    constexpr int shift = WeightBits + BetweenBits;
    for (int y = 0; y < height; ++y) {
        const int* w = &down.Weights[static_cast<size_t>(down.Offset[static_cast<size_t>(y)])];
        const int first = down.First[static_cast<size_t>(y)], count = down.Count[static_cast<size_t>(y)];
        for (int x = 0; x < width; ++x) {
            std::int32_t acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < count; ++k) {
                const std::uint16_t* p = &rows[(static_cast<size_t>(first + k) * static_cast<size_t>(width) + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += w[k] * p[c];
            }
            const std::int32_t a = std::clamp((acc[3] + (1 << (shift - 1))) >> shift, 0, 255);
            std::uint32_t pixel = static_cast<std::uint32_t>(a) << 24;
            // Premultiplied colour never exceeds its alpha.
            for (int c = 0; c < 3; ++c)
                pixel |= static_cast<std::uint32_t>(std::clamp((acc[c] + (1 << (shift - 1))) >> shift, 0, a)) << (8 * c);
            out[static_cast<size_t>(y) * width + x] = pixel;
        }
    }
    return out;
}

std::vector<std::uint32_t> ResizePictureStrip(const TPixelView& strip, int count, int side) {
    const int from = strip.Height;
    if (count <= 0 || side <= 0 || !strip.Pixels || from <= 0 || strip.Width != from * count) return {};
    std::vector<std::uint32_t> out(static_cast<size_t>(side) * static_cast<size_t>(side) * static_cast<size_t>(count));
    if (side == from) {  // at its own size: the strip's rows as they are
        for (int y = 0; y < side; ++y)
            std::copy_n(strip.Pixels + static_cast<ptrdiff_t>(y) * strip.Stride, strip.Width,
                        out.begin() + static_cast<ptrdiff_t>(y) * strip.Width);
        return out;
    }
    for (int i = 0; i < count; ++i) {
        const std::vector<std::uint32_t> picture =
            ResizePicture({strip.Pixels + static_cast<size_t>(i) * static_cast<size_t>(from), from, from, strip.Stride}, side, side);
        for (int y = 0; y < side; ++y)
            std::copy_n(picture.begin() + static_cast<ptrdiff_t>(y) * side, side,
                        out.begin() + (static_cast<ptrdiff_t>(y) * count + i) * side);
    }
    return out;
}

}  // namespace grinpad
