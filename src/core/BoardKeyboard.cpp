#include "BoardKeyboard.h"

#include <algorithm>
#include <string_view>

#include "BoardGeometry.h"
#include "EmoticonCodes.h"
#include "EmoticonEmoji.h"

namespace grinpad {

namespace {

constexpr int LastIndex = EmoticonCount - 1;

void AppendUtf8(std::string& text, char32_t ch) {
    if (ch < 0x80) {
        text += static_cast<char>(ch);
    } else if (ch < 0x800) {
        text += static_cast<char>(0xC0 | (ch >> 6));
        text += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        text += static_cast<char>(0xE0 | (ch >> 12));
        text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | ((ch >> 18) & 0x07));
        text += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// The first picture from `start` on (wrapping round) whose code begins with `prefix`.
int FindCode(std::string_view prefix, int start) {
    for (int step = 0; step < EmoticonCount; ++step) {
        const int index = (start + step) % EmoticonCount;
        if (EmoticonCodes[static_cast<std::size_t>(index)].view().starts_with(prefix)) return index;
    }
    return NoEmoticon;
}

}  // namespace

int RowsPerPage(int boardHeight, int cellSize) { return std::max(1, boardHeight / std::max(1, cellSize)); }

int MoveCurrent(int current, TBoardMove move, int boardWidth, int boardHeight, int cellSize) {
    const int index = IsEmoticonIndex(current) ? current : 0;
    const int columns = ColumnCount(boardWidth, cellSize);
    const int row = index / columns;
    const int column = index % columns;
    const int lastRow = LastIndex / columns;
    switch (move) {
        case TBoardMove::Left:
            return std::max(0, index - 1);
        case TBoardMove::Right:
            return std::min(LastIndex, index + 1);
        case TBoardMove::Up:
            return index >= columns ? index - columns : index;
        case TBoardMove::Down:
            if (index + columns <= LastIndex) return index + columns;
            return row < lastRow ? LastIndex : index;
        case TBoardMove::Home:
            return 0;
        case TBoardMove::End:
            return LastIndex;
        case TBoardMove::PageUp:
            return std::max(0, row - RowsPerPage(boardHeight, cellSize)) * columns + column;
        case TBoardMove::PageDown: {
            const int target = std::min(lastRow, row + RowsPerPage(boardHeight, cellSize)) * columns + column;
            return std::min(LastIndex, target);
        }
    }
    return index;
}

int TTypeAhead::Type(char32_t ch, std::uint64_t nowMs, int current) {
    if (text_.empty() || nowMs < lastMs_ || nowMs - lastMs_ > TypeAheadResetMs) text_.clear();
    lastMs_ = nowMs;
    if (ch >= U'A' && ch <= U'Z') ch = ch - U'A' + U'a';
    AppendUtf8(text_, ch);

    const int from = IsEmoticonIndex(current) ? current : -1;
    // One letter typed again and again steps through the codes that begin with it.
    const bool oneLetter = std::all_of(text_.begin(), text_.end(), [&](char c) { return c == text_.front(); });
    if (oneLetter) return FindCode(std::string_view(text_).substr(0, 1), from + 1);
    // A longer text keeps the current picture while its code still matches.
    return FindCode(text_, std::max(0, from));
}

bool TBoardKeyboard::SetCurrent(int index) {
    if (!IsEmoticonIndex(index) || index == current_) return false;
    current_ = index;
    return true;
}

bool TBoardKeyboard::TakeFocus(std::intptr_t hovered) {
    if (IsEmoticonIndex(current_)) return false;
    return SetCurrent(IsEmoticonIndex(hovered) ? static_cast<int>(hovered) : 0);
}

bool TBoardKeyboard::Move(TBoardMove move, int boardWidth, int boardHeight, int cellSize) {
    typeAhead_.Reset();
    return SetCurrent(MoveCurrent(current_, move, boardWidth, boardHeight, cellSize));
}

bool TBoardKeyboard::Type(char32_t ch, std::uint64_t nowMs) { return SetCurrent(typeAhead_.Type(ch, nowMs, current_)); }

bool TBoardKeyboard::Select(int index) {
    if (!IsEmoticonIndex(index)) return false;
    typeAhead_.Reset();
    return SetCurrent(index);
}

std::string CopiedText(int index, TInsertAs as) { return HandedOverText(index, as); }

std::string CopiedStatusText(int index, TInsertAs as) {
    if (!IsEmoticonIndex(index)) return {};
    return "Copied " + HandedOverName(index, as) + " to the clipboard";
}

std::string CopyFailedStatusText(int index, TInsertAs as) {
    if (!IsEmoticonIndex(index)) return {};
    return "Could not copy " + HandedOverName(index, as) + " to the clipboard";
}

std::string CopyMenuText(int index, TInsertAs as) {
    if (!IsEmoticonIndex(index)) return {};
    return "&Copy " + HandedOverName(index, as);
}

}  // namespace grinpad
