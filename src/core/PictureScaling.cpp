#include "PictureScaling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace grinpad {

namespace {

// The weights of the source pixels that make each pixel of one axis.
struct TTaps {
    std::vector<int> First;       // per output pixel: its first source pixel
    std::vector<int> Count;       // and how many it takes
    std::vector<double> Weights;  // Count weights per output pixel, laid end to end
    std::vector<int> Offset;      // where an output pixel's weights begin
};

TTaps MakeTaps(int sourceSize, int size) {
    TTaps taps;
    const double scale = static_cast<double>(sourceSize) / size;
    // Shrinking widens the filter to cover every source pixel; enlarging interpolates.
    const double support = std::max(1.0, scale);
    for (int i = 0; i < size; ++i) {
        const double center = (i + 0.5) * scale;
        const int first = std::max(0, static_cast<int>(std::floor(center - support)));
        const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(center + support)));
        taps.First.push_back(first);
        taps.Offset.push_back(static_cast<int>(taps.Weights.size()));
        double total = 0.0;
        std::vector<double> weights;
        for (int j = first; j <= last; ++j) {
            const double w = std::max(0.0, 1.0 - std::abs((j + 0.5 - center) / support));
            weights.push_back(w);
            total += w;
        }
        for (double& w : weights) w = total > 0.0 ? w / total : 0.0;
        taps.Count.push_back(static_cast<int>(weights.size()));
        taps.Weights.insert(taps.Weights.end(), weights.begin(), weights.end());
    }
    return taps;
}

std::uint32_t Pack(const double channel[4]) {
    std::uint32_t a = static_cast<std::uint32_t>(std::clamp(std::lround(channel[3]), 0L, 255L));
    std::uint32_t out = a << 24;
    for (int c = 0; c < 3; ++c) {
        // Premultiplied colour never exceeds its alpha.
        const long v = std::clamp(std::lround(channel[c]), 0L, static_cast<long>(a));
        out |= static_cast<std::uint32_t>(v) << (8 * c);
    }
    return out;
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
    // First across every source row, then down: four channels as doubles in between.
    std::vector<double> rows(static_cast<size_t>(width) * static_cast<size_t>(source.Height) * 4);
    for (int y = 0; y < source.Height; ++y) {
        const std::uint32_t* in = source.Pixels + static_cast<size_t>(y) * static_cast<size_t>(source.Stride);
        for (int x = 0; x < width; ++x) {
            double* acc = &rows[(static_cast<size_t>(y) * width + x) * 4];
            const double* w = &across.Weights[static_cast<size_t>(across.Offset[static_cast<size_t>(x)])];
            for (int k = 0; k < across.Count[static_cast<size_t>(x)]; ++k) {
                const std::uint32_t p = in[across.First[static_cast<size_t>(x)] + k];
                for (int c = 0; c < 4; ++c) acc[c] += w[k] * ((p >> (8 * c)) & 0xFF);
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        const double* w = &down.Weights[static_cast<size_t>(down.Offset[static_cast<size_t>(y)])];
        for (int x = 0; x < width; ++x) {
            double channel[4] = {0, 0, 0, 0};
            for (int k = 0; k < down.Count[static_cast<size_t>(y)]; ++k) {
                const double* p = &rows[(static_cast<size_t>(down.First[static_cast<size_t>(y)] + k) * width + x) * 4];
                for (int c = 0; c < 4; ++c) channel[c] += w[k] * p[c];
            }
            out[static_cast<size_t>(y) * width + x] = Pack(channel);
        }
    }
    return out;
}

}  // namespace grinpad
