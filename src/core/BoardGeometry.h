#pragma once
// The emoticon board's grid: square cells laid out row by row from the top-left corner of
// the paint box, as many columns as fit the board's width (at least one). The design's cell
// is 25 pixels (a 24-pixel picture and a 1-pixel gap) at 96 DPI; on a scaled screen the
// cell and the picture are the design's scaled for the board's DPI (BoardCellSize,
// BoardPictureSize), and every rule below takes that cell size.

#include <cstdint>
#include <string>
#include <vector>

#include "InsertAs.h"

namespace grinpad {

constexpr int CellSize = 25;
// The side of a picture in the design.
constexpr int PictureSide = 24;

// The cell and the picture at a DPI: 25 and 24 at 96, 38 and 36 at 144, 50 and 48 at 192.
int BoardCellSize(int dpi);
int BoardPictureSize(int dpi);

// The index that stands for "no picture"; any value outside 0..113 means the same.
constexpr int NoEmoticon = -1;

struct TGridPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TGridPoint&, const TGridPoint&) = default;
};

struct TGridSize {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TGridSize&, const TGridSize&) = default;
};

bool IsEmoticonIndex(std::intptr_t index);

// Columns and rows of a board of the given client width.
int ColumnCount(int boardWidth, int cellSize = CellSize);
int RowCount(int boardWidth, int cellSize = CellSize);

// Top-left corner of the cell of picture index (0..113).
TGridPoint CellTopLeft(int index, int boardWidth, int cellSize = CellSize);

// The picture under the point (board client coordinates), or NoEmoticon.
int EmoticonIndexAt(int x, int y, int boardWidth, int cellSize = CellSize);

// Where the paint loop draws the 114 pictures, in index order.
std::vector<TGridPoint> PaintPositions(int boardWidth, int cellSize = CellSize);

// Snap To Grid: the window's new size when the board has to shrink to whole cells.
TGridSize SnappedWindowSize(TGridSize window, TGridSize board, int cellSize = CellSize);

// The status-bar text for the hovered index; empty over no picture. For the code:
// "Drag and drop (wink) emoticon to Skype chat"; for the emoji: "Drag and drop the (wink) emoji".
std::string HoverStatusText(std::intptr_t index, TInsertAs as = TInsertAs::Code);

// The text a drag hands over for the hovered index: "(" + code + ")"; empty over no picture.
std::string DraggedText(std::intptr_t index);

}  // namespace grinpad
