#pragma once
// A 32-bit top-down DIB section: the one bitmap the painters, the picture decoder and the
// image lists draw into.

#include <windows.h>

#include "ScopedHandles.h"

namespace grinpad {

// A bitmap of width x height pixels, 4 bytes each (blue, green, red, alpha), rows from the
// top; its pixels at *bits (owned by the bitmap) when bits is given. Null, with *bits null,
// when Windows cannot make it.
UniqueHBitmap CreateDibSection32(int width, int height, void** bits = nullptr);

}  // namespace grinpad
