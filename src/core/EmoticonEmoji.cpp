#include "EmoticonEmoji.h"

#include <stdexcept>

#include "BoardGeometry.h"

namespace grinpad {
namespace {

// The longest sequence the rows take; unused places are 0, which no emoji holds.
constexpr std::size_t MaxEmojiPoints = 8;

struct TEmojiRow {
    std::array<char32_t, MaxEmojiPoints> Points;
    std::string_view Name;
};

// One row per index, in index order, made from resources/emoticons.tsv.
constexpr TEmojiRow EmojiRows[] = {
#include "EmoticonEmojiRows.inc"
};
static_assert(std::size(EmojiRows) == EmoticonCount, "one emoji per emoticon picture");

// The code points as UTF-8. Anything that is not a Unicode scalar value, or that does not
// fit, stops the build (a throw is not a constant expression).
constexpr TEmojiText Utf8Of(const std::array<char32_t, MaxEmojiPoints>& points) {
    std::array<char, EmojiCapacity> bytes{};
    std::size_t length = 0;
    auto put = [&](unsigned value) {
        if (length == EmojiCapacity) throw std::length_error("emoji sequence longer than EmojiCapacity");
        bytes[length++] = static_cast<char>(value);
    };
    for (char32_t point : points) {
        if (point == 0) break;
        const auto p = static_cast<unsigned>(point);
        if (p > 0x10FFFF || (p >= 0xD800 && p <= 0xDFFF)) throw std::invalid_argument("not a Unicode scalar value");
        if (p < 0x80) {
            put(p);
        } else if (p < 0x800) {
            put(0xC0 | (p >> 6));
            put(0x80 | (p & 0x3F));
        } else if (p < 0x10000) {
            put(0xE0 | (p >> 12));
            put(0x80 | ((p >> 6) & 0x3F));
            put(0x80 | (p & 0x3F));
        } else {
            put(0xF0 | (p >> 18));
            put(0x80 | ((p >> 12) & 0x3F));
            put(0x80 | ((p >> 6) & 0x3F));
            put(0x80 | (p & 0x3F));
        }
    }
    return TEmojiText(std::string_view(bytes.data(), length));
}

constexpr std::array<TEmoticonEmoji, EmoticonCount> FillEmojiTable() {
    std::array<TEmoticonEmoji, EmoticonCount> table{};
    for (int i = 0; i < EmoticonCount; ++i) {
        const TEmojiRow& row = EmojiRows[i];
        table[static_cast<std::size_t>(i)] = {Utf8Of(row.Points), row.Name};
    }
    return table;
}

}  // namespace

constinit const std::array<TEmoticonEmoji, EmoticonCount> EmoticonEmoji = FillEmojiTable();

std::string HandedOverText(int index, TInsertAs as) {
    if (as == TInsertAs::Emoji && IsEmoticonIndex(index)) return EmoticonEmoji[static_cast<std::size_t>(index)].Text.str();
    return DraggedText(index);
}

std::string HandedOverName(int index, TInsertAs as) {
    if (!IsEmoticonIndex(index)) return {};
    return as == TInsertAs::Emoji ? "the " + DraggedText(index) + " emoji" : DraggedText(index);
}

}  // namespace grinpad
