#pragma once
// The emoticon board's painting. Drawing 114 pictures with alpha one by one is slow (under
// Wine a full board took tens of milliseconds), so the board keeps a picture of itself for
// its current size and background colour, and a paint is one copy of the part asked for.
// The kept picture is made again only when the size or the colour changes.

#include <windows.h>

#include <cstdint>

#include "BoardGeometry.h"
#include "Controls.h"
#include "ScopedHandles.h"

namespace grinpad {

class TBoardPainter {
public:
    explicit TBoardPainter(const TImageList& images);
    ~TBoardPainter();
    TBoardPainter(const TBoardPainter&) = delete;
    TBoardPainter& operator=(const TBoardPainter&) = delete;

    // Paints the part `area` of a board of the given size, on the background colour, into dc,
    // with the pictures on a grid of the given cell size (the board's, for its DPI).
    void Paint(HDC dc, const RECT& area, int width, int height, COLORREF background, int cellSize = CellSize);
    // How often the kept picture was made; for tests and the benchmark.
    int Renders() const { return renders_; }

private:
    void Render(int width, int height, COLORREF background, int cellSize);
    void Release();

    const TImageList& images_;
    UniqueMemoryDc memory_;  // holds bitmap_ selected while there is one
    UniqueHBitmap bitmap_;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    int width_ = -1;
    int height_ = -1;
    COLORREF background_ = CLR_INVALID;
    int cellSize_ = 0;
    int renders_ = 0;
};

}  // namespace grinpad
