#pragma once
// Screen scale: every length of the design is written for a screen of 96 dots per inch
// (100 %) and scaled to the DPI of the window that shows it. One rule for all of them, so
// that what is scaled comes back unchanged.

#include <cstdint>

namespace grinpad {

// The DPI the design is written for.
constexpr int DesignDpi = 96;

// A designed length (96-DPI pixels) at the given DPI, rounded to the nearest pixel, halves
// away from zero (as Windows' MulDiv rounds). A DPI of 0 or less counts as 96.
int ScaleForDpi(int length, int dpi);

// The other way: pixels at the given DPI as 96-DPI pixels, rounded the same way. For any DPI
// of 96 or more, UnscaleFromDpi(ScaleForDpi(x, dpi), dpi) == x.
int UnscaleFromDpi(int pixels, int dpi);

}  // namespace grinpad
