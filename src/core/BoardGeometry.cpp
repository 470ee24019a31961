#include "BoardGeometry.h"

#include <algorithm>

#include "EmoticonCodes.h"
#include "ScreenScale.h"

namespace grinpad {

bool IsEmoticonIndex(std::intptr_t index) { return index >= 0 && index < EmoticonCount; }

int BoardCellSize(int dpi) { return std::max(1, ScaleForDpi(CellSize, dpi)); }

int BoardPictureSize(int dpi) { return std::max(1, ScaleForDpi(PictureSide, dpi)); }

namespace {
int Usable(int cellSize) { return std::max(1, cellSize); }
}  // namespace

int ColumnCount(int boardWidth, int cellSize) { return std::max(1, boardWidth / Usable(cellSize)); }

int RowCount(int boardWidth, int cellSize) {
    const int columns = ColumnCount(boardWidth, cellSize);
    return EmoticonCount / columns + (EmoticonCount % columns != 0 ? 1 : 0);
}

TGridPoint CellTopLeft(int index, int boardWidth, int cellSize) {
    const int cell = Usable(cellSize);
    const int columns = ColumnCount(boardWidth, cell);
    return {cell * (index % columns), cell * (index / columns)};
}

int EmoticonIndexAt(int x, int y, int boardWidth, int cellSize) {
    if (x < 0 || y < 0) return NoEmoticon;
    const int cell = Usable(cellSize);
    const int columns = ColumnCount(boardWidth, cell);
    const int column = x / cell;
    if (column >= columns) return NoEmoticon;
    // 64-bit: a far-away pointer must not overflow the row arithmetic.
    const std::int64_t index = std::int64_t{y / cell} * columns + column;
    return index < EmoticonCount ? static_cast<int>(index) : NoEmoticon;
}

std::vector<TGridPoint> PaintPositions(int boardWidth, int cellSize) {
    const int cell = Usable(cellSize);
    std::vector<TGridPoint> positions;
    positions.reserve(EmoticonCount);
    int x = 0;
    int y = 0;
    for (int i = 0; i < EmoticonCount; ++i) {
        positions.push_back({x, y});
        x += cell;
        if (x + cell > boardWidth) {
            x = 0;
            y += cell;
        }
    }
    return positions;
}

TGridSize SnappedWindowSize(TGridSize window, TGridSize board, int cellSize) {
    const int cell = Usable(cellSize);
    return {window.Width - board.Width % cell, window.Height - board.Height % cell};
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
