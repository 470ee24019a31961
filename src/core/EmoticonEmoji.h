#pragma once
// EmoticonEmoji: for each emoticon index, the Unicode emoji its picture was drawn from,
// fully qualified (with its variation selector or zero-width joiners) and in UTF-8, and the
// emoji's name for screen readers. The build makes the table from resources/emoticons.tsv,
// the file the pictures are drawn from, so what is handed over is what is shown.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "EmoticonCodes.h"
#include "InsertAs.h"

namespace grinpad {

// Room for the longest sequence's UTF-8 bytes (four code points of up to four bytes).
constexpr std::size_t EmojiCapacity = 16;

using TEmojiText = TShortString<EmojiCapacity>;

struct TEmoticonEmoji {
    TEmojiText Text;        // UTF-8
    std::string_view Name;  // "winking face"
};

// Read-only after module initialisation (it is constant-initialised). Callers guard the index.
extern const std::array<TEmoticonEmoji, EmoticonCount> EmoticonEmoji;

// What is handed over for a picture: "(wink)", or the emoji; empty for no picture.
std::string HandedOverText(int index, TInsertAs as);
// How the texts that say what is handed over name it, readable without an emoji font:
// "(wink)", or "the (wink) emoji"; empty for no picture.
std::string HandedOverName(int index, TInsertAs as);

}  // namespace grinpad
