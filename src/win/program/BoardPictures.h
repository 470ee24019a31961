#pragma once
// The board's pictures at the size a screen's scale asks for. The design's 24-pixel pictures
// come from their own strip; every other size is made from the 48-pixel strip, drawn from the
// same source art, resized once with a smooth filter (never stretched from 24 pixels). Both
// strips are PNG resources, read by the core's PNG reader.

#include <memory>

#include "Controls.h"

namespace grinpad {

// The 114 pictures at side x side pixels. Throws when a strip cannot be read.
std::unique_ptr<TImageList> MakeBoardPictures(int side);

}  // namespace grinpad
