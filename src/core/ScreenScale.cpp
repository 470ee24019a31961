#include "ScreenScale.h"

#include <cstdlib>
#include <limits>

namespace grinpad {

namespace {

// number * numerator / denominator, rounded to the nearest, halves away from zero, clamped
// to the range of int.
int MulDivRounded(int number, int numerator, int denominator) {
    const std::int64_t product = std::int64_t{number} * numerator;
    const std::int64_t half = denominator / 2;
    std::int64_t result = (std::llabs(product) + half) / denominator;
    if (product < 0) result = -result;
    if (result > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (result < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(result);
}

int Usable(int dpi) { return dpi > 0 ? dpi : DesignDpi; }

}  // namespace

int ScaleForDpi(int length, int dpi) { return MulDivRounded(length, Usable(dpi), DesignDpi); }

int UnscaleFromDpi(int pixels, int dpi) { return MulDivRounded(pixels, DesignDpi, Usable(dpi)); }

}  // namespace grinpad
