#pragma once
// How a picture is handed over (dragged, copied or typed): as its chat code "(code)", which
// chat programs turn into their emoticon, or as the Unicode emoji it was drawn from, which
// every other program shows. The numbers are the ones stored in the settings.

#include <cstdint>

namespace grinpad {

enum class TInsertAs { Code = 0, Emoji = 1 };

// A stored number: 1 is the emoji; any other number, known to no version yet, is the code.
constexpr TInsertAs InsertAsFromStored(std::uint32_t stored) {
    return stored == static_cast<std::uint32_t>(TInsertAs::Emoji) ? TInsertAs::Emoji : TInsertAs::Code;
}

}  // namespace grinpad
