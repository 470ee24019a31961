#include "BoardGeometry.h"

#include <algorithm>

#include "EmoticonCodes.h"

namespace grinpad {

bool IsEmoticonIndex(std::intptr_t index) { return index >= 0 && index < EmoticonCount; }

int ColumnCount(int boardWidth) { return std::max(1, boardWidth / CellSize); }

int RowCount(int boardWidth) {
    const int columns = ColumnCount(boardWidth);
    return EmoticonCount / columns + (EmoticonCount % columns != 0 ? 1 : 0);
}

TGridPoint CellTopLeft(int index, int boardWidth) {
    const int columns = ColumnCount(boardWidth);
    return {CellSize * (index % columns), CellSize * (index / columns)};
}

int EmoticonIndexAt(int x, int y, int boardWidth) {
    if (x < 0 || y < 0) return NoEmoticon;
    const int columns = ColumnCount(boardWidth);
    const int column = x / CellSize;
    if (column >= columns) return NoEmoticon;
    // 64-bit: a far-away pointer must not overflow the row arithmetic.
    const std::int64_t index = std::int64_t{y / CellSize} * columns + column;
    return index < EmoticonCount ? static_cast<int>(index) : NoEmoticon;
}

std::vector<TGridPoint> PaintPositions(int boardWidth) {
    std::vector<TGridPoint> positions;
    positions.reserve(EmoticonCount);
    int x = 0;
    int y = 0;
    for (int i = 0; i < EmoticonCount; ++i) {
        positions.push_back({x, y});
        x += CellSize;
        if (x + CellSize > boardWidth) {
            x = 0;
            y += CellSize;
        }
    }
    return positions;
}

TGridSize SnappedWindowSize(TGridSize window, TGridSize board) {
    return {window.Width - board.Width % CellSize, window.Height - board.Height % CellSize};
}

std::string HoverStatusText(std::intptr_t index, TInsertAs as) {
    if (!IsEmoticonIndex(index)) return {};
    if (as == TInsertAs::Emoji) return "Drag and drop the " + DraggedText(index) + " emoji";
    std::string text = "Drag and drop (";
    text += EmoticonCodes[static_cast<std::size_t>(index)].view();
    text += ") emoticon to Skype chat";
    return text;
}

std::string DraggedText(std::intptr_t index) {
    if (!IsEmoticonIndex(index)) return {};
    std::string text = "(";
    text += EmoticonCodes[static_cast<std::size_t>(index)].view();
    text += ')';
    return text;
}

}  // namespace grinpad
