#pragma once
// The emoticon board by keyboard: which picture is current, how keys move it through the
// grid as it is laid out now, type-ahead over the codes, and the texts a copy produces.
// The current picture is the keyboard's own: it never changes what a mouse drag carries.

#include <cstdint>
#include <string>

#include "BoardGeometry.h"
#include "InsertAs.h"

namespace grinpad {

enum class TBoardMove { Left, Right, Up, Down, Home, End, PageUp, PageDown };

// Rows that fit a board of the given client height (at least one): a page of Page Up/Down.
// The cell size is the board's (BoardCellSize for its DPI).
int RowsPerPage(int boardHeight, int cellSize = CellSize);

// The picture a move leads to from `current` on a board of the given client size.
// Left and Right step through the pictures in order, across row ends; Up and Down keep the
// column; Down (and Page Down) from a row above the last, partial row onto a column that
// row lacks goes to the last picture. Moves stop at the first and the last picture.
// An index outside 0..113 counts as the first picture.
int MoveCurrent(int current, TBoardMove move, int boardWidth, int boardHeight, int cellSize = CellSize);

// Pause after which the typed text starts afresh, in milliseconds.
constexpr std::uint64_t TypeAheadResetMs = 1000;

// List-box type-ahead over the codes: each typed character extends the typed text, and the
// current picture moves to the next one whose code begins with it. A new search starts
// after the current picture; a longer text may keep the current picture; typing one letter
// again and again steps through the codes that begin with it.
class TTypeAhead {
public:
    // Returns the picture to make current, or NoEmoticon when no code begins with the text.
    int Type(char32_t ch, std::uint64_t nowMs, int current);
    const std::string& Text() const { return text_; }
    void Reset() { text_.clear(); }

private:
    std::string text_;
    std::uint64_t lastMs_ = 0;
};

// The keyboard's state of the board: the current picture and the type-ahead.
class TBoardKeyboard {
public:
    // NoEmoticon until the board first takes the focus.
    int Current() const { return current_; }
    // The board takes the focus: at first the last hovered picture is current, else the
    // first. Returns whether the current picture changed.
    bool TakeFocus(std::intptr_t hovered);
    bool Move(TBoardMove move, int boardWidth, int boardHeight, int cellSize = CellSize);
    bool Type(char32_t ch, std::uint64_t nowMs);
    // Makes a picture current (a click, an accessibility client); false for no picture.
    bool Select(int index);

private:
    bool SetCurrent(int index);
    int current_ = -1;
    TTypeAhead typeAhead_;
};

// What a copy puts on the clipboard: the text a drag hands over, "(" + code + ")" or the emoji.
std::string CopiedText(int index, TInsertAs as = TInsertAs::Code);
// The status text after a copy, or after a copy that the clipboard refused: "Copied (wink)
// to the clipboard", "Copied the (wink) emoji to the clipboard".
std::string CopiedStatusText(int index, TInsertAs as = TInsertAs::Code);
std::string CopyFailedStatusText(int index, TInsertAs as = TInsertAs::Code);
// The context menu's one item; "&" marks its access key.
std::string CopyMenuText(int index, TInsertAs as = TInsertAs::Code);

}  // namespace grinpad
