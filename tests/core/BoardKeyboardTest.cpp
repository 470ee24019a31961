#include "BoardKeyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardGeometry.h"

namespace grinpad {
namespace {

const char* MoveName(TBoardMove move) {
    switch (move) {
        case TBoardMove::Left:
            return "Left";
        case TBoardMove::Right:
            return "Right";
        case TBoardMove::Up:
            return "Up";
        case TBoardMove::Down:
            return "Down";
        case TBoardMove::Home:
            return "Home";
        case TBoardMove::End:
            return "End";
        case TBoardMove::PageUp:
            return "PageUp";
        case TBoardMove::PageDown:
            return "PageDown";
    }
    return "?";
}

struct MoveCase {
    int width;
    int height;
    int from;
    TBoardMove move;
    int to;
};

using M = TBoardMove;

// W = 475: 19 columns, 6 full rows. W = 474: 18 columns, 7 rows, the last holding
// pictures 108 to 113. W = 20: one column. A height of 75 fits 3 rows, 10 fits none (a
// page is then one row).
const MoveCase kMoves[] = {
    // 475 wide.
    {475, 75, 0, M::Left, 0},
    {475, 75, 19, M::Left, 18},  // from the start of a row to the end of the one above
    {475, 75, 18, M::Right, 19},
    {475, 75, 113, M::Right, 113},
    {475, 75, 5, M::Up, 5},
    {475, 75, 24, M::Up, 5},
    {475, 75, 5, M::Down, 24},
    {475, 75, 94, M::Down, 113},
    {475, 75, 100, M::Down, 100},  // last row: nowhere further down
    {475, 75, 50, M::Home, 0},
    {475, 75, 3, M::End, 113},
    {475, 75, 100, M::PageUp, 43},  // row 5 to row 2, same column
    {475, 75, 43, M::PageUp, 5},    // stops at the first row, same column
    {475, 75, 5, M::PageDown, 62},
    {475, 75, 62, M::PageDown, 100},  // stops at the last row
    {475, 10, 5, M::PageDown, 24},    // no whole row fits: a page is one row
    {475, 150, 0, M::PageDown, 114 - 19},
    // 474 wide: the last row is partial.
    {474, 75, 17, M::Right, 18},
    {474, 75, 18, M::Left, 17},
    {474, 75, 89, M::Down, 107},
    {474, 75, 90, M::Down, 108},
    {474, 75, 107, M::Down, 113},  // column 17 has no picture in the last row
    {474, 75, 108, M::Down, 108},
    {474, 75, 113, M::Up, 95},
    {474, 75, 17, M::PageDown, 71},
    {474, 75, 71, M::PageDown, 113},  // onto the partial row, past its end: the last picture
    {474, 75, 36, M::PageDown, 90},
    {474, 75, 90, M::PageDown, 108},
    {474, 75, 113, M::PageUp, 59},
    {474, 75, 111, M::End, 113},
    // 20 wide: one column, every picture on its own row.
    {20, 75, 5, M::Left, 4},
    {20, 75, 5, M::Right, 6},
    {20, 75, 5, M::Up, 4},
    {20, 75, 5, M::Down, 6},
    {20, 75, 0, M::Up, 0},
    {20, 75, 113, M::Down, 113},
    {20, 75, 5, M::PageDown, 8},
    {20, 75, 112, M::PageDown, 113},
    {20, 75, 2, M::PageUp, 0},
    {20, 75, 60, M::Home, 0},
    {20, 75, 60, M::End, 113},
    // No current picture yet: moves start from the first.
    {475, 75, -1, M::Right, 1},
    {475, 75, 114, M::Down, 19},
};

TEST(BoardKeyboardTest, MovesFollowTheGridAsLaidOut) {
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE("W=" + std::to_string(c.width) + " H=" + std::to_string(c.height) + " from " +
                     std::to_string(c.from) + " " + MoveName(c.move));
        EXPECT_EQ(MoveCurrent(c.from, c.move, c.width, c.height), c.to);
    }
}

TEST(BoardKeyboardTest, EveryMoveStaysOnAPictureOnAnyWidth) {
    const TBoardMove all[] = {M::Left, M::Right, M::Up, M::Down, M::Home, M::End, M::PageUp, M::PageDown};
    for (int width : {-5, 0, 20, 49, 50, 74, 475, 474, 1000, 114 * 25, 5000}) {
        for (int from = 0; from < 114; ++from) {
            for (TBoardMove move : all) {
                const int to = MoveCurrent(from, move, width, 60);
                ASSERT_TRUE(IsEmoticonIndex(to)) << width << " " << from << " " << MoveName(move);
                // Up and Down keep the column, unless Down ends on the last picture.
                const int columns = ColumnCount(width);
                if (move == M::Up || (move == M::Down && to != 113)) {
                    EXPECT_EQ(to % columns, from % columns) << width << " " << from << " " << MoveName(move);
                }
            }
        }
    }
}

TEST(BoardKeyboardTest, RowsPerPageCountsWholeRows) {
    const std::pair<int, int> cases[] = {{150, 6}, {149, 5}, {175, 7}, {25, 1}, {24, 1}, {0, 1}, {-20, 1}};
    for (auto [height, rows] : cases) EXPECT_EQ(RowsPerPage(height), rows) << height;
}

struct Keystroke {
    char32_t ch;
    std::uint64_t at;  // milliseconds
    int expected;      // the picture found, or NoEmoticon
};

struct TypeAheadCase {
    const char* name;
    int current;
    std::vector<Keystroke> keys;
};

// Codes that share prefixes: s... (smile 0, sad 1, surprised 4, ... smirk 43, shake 45,
// smoke 75, sadness 112), wa... (wink 5 is the first "w"; wasntme 22, wait 33, waiting 46),
// he... (heart 52, heidy 54, headbang 78).
const TypeAheadCase kTypeAhead[] = {
    {"one letter starts after the current picture", 0, {{'s', 0, 1}}},
    {"the same letter again steps on", 0, {{'s', 0, 1}, {'s', 100, 4}, {'s', 200, 7}}},
    {"a longer text may keep the current picture", 43, {{'s', 0, 45}, {'m', 300, 75}, {'o', 600, 75}}},
    {"prefix grows letter by letter", 0, {{'w', 0, 5}, {'a', 200, 22}, {'i', 400, 33}, {'t', 600, 33}, {'i', 800, 46}}},
    {"shared prefix hea", 0, {{'h', 0, 28}, {'e', 100, 52}, {'a', 200, 52}, {'d', 300, 78}}},
    {"capital letters match the lower-case codes", 0, {{'S', 0, 1}, {'M', 100, 43}}},
    {"search wraps round to the first picture", 112, {{'s', 0, 0}}},
    {"a pause of one second still continues", 0, {{'s', 0, 1}, {'m', 1000, 43}}},
    {"a longer pause starts afresh", 0, {{'s', 0, 1}, {'m', 1001, 25}}},
    {"after the pause one letter steps on again", 0, {{'s', 0, 1}, {'s', 5000, 4}}},
    {"no code begins with the text", 5, {{'x', 0, NoEmoticon}, {'q', 10, NoEmoticon}}},
    {"a text that stops matching", 0, {{'s', 0, 1}, {'z', 100, NoEmoticon}}},
    {"no current picture yet", -1, {{'s', 0, 0}}},
    {"not a letter of any code", 0, {{U'\u00e9', 0, NoEmoticon}, {'7', 10, NoEmoticon}}},
};

TEST(BoardKeyboardTest, TypeAheadFindsTheNextMatchingCode) {
    for (const TypeAheadCase& c : kTypeAhead) {
        SCOPED_TRACE(c.name);
        TTypeAhead typeAhead;
        int current = c.current;
        for (const Keystroke& k : c.keys) {
            const int found = typeAhead.Type(k.ch, 10'000 + k.at, current);
            EXPECT_EQ(found, k.expected) << "after \"" << typeAhead.Text() << "\"";
            if (found != NoEmoticon) current = found;
        }
    }
}

TEST(BoardKeyboardTest, FocusStartsAtTheHoveredPictureOrTheFirst) {
    TBoardKeyboard fresh;
    EXPECT_EQ(fresh.Current(), NoEmoticon);
    EXPECT_TRUE(fresh.TakeFocus(-1));
    EXPECT_EQ(fresh.Current(), 0);

    TBoardKeyboard hovered;
    EXPECT_TRUE(hovered.TakeFocus(5));
    EXPECT_EQ(hovered.Current(), 5);
    // Later focus keeps the picture the keyboard left current.
    EXPECT_TRUE(hovered.Move(M::Down, 475, 150));
    EXPECT_FALSE(hovered.TakeFocus(7));
    EXPECT_EQ(hovered.Current(), 24);

    TBoardKeyboard outside;
    EXPECT_TRUE(outside.TakeFocus(114));
    EXPECT_EQ(outside.Current(), 0);
}

TEST(BoardKeyboardTest, KeyboardStateReportsOnlyRealChanges) {
    TBoardKeyboard k;
    k.TakeFocus(0);
    EXPECT_FALSE(k.Move(M::Left, 475, 150)) << "already the first";
    EXPECT_FALSE(k.Move(M::Home, 475, 150));
    EXPECT_TRUE(k.Move(M::End, 475, 150));
    EXPECT_EQ(k.Current(), 113);
    EXPECT_FALSE(k.Select(114));
    EXPECT_FALSE(k.Select(-1));
    EXPECT_EQ(k.Current(), 113);
    EXPECT_TRUE(k.Select(5));
    EXPECT_FALSE(k.Select(5));
    // No match keeps the current picture.
    EXPECT_FALSE(k.Type('x', 0));
    EXPECT_EQ(k.Current(), 5);
    // A move ends the typed text: "m" after it is a new search, not "sm".
    EXPECT_TRUE(k.Type('s', 5000));
    EXPECT_EQ(k.Current(), 7);
    EXPECT_TRUE(k.Move(M::Right, 475, 150));
    EXPECT_TRUE(k.Type('m', 5100));
    EXPECT_EQ(k.Current(), 25);  // mmm
}

TEST(BoardKeyboardTest, CopyTexts) {
    struct Case {
        int index;
        const char* copied;
        const char* status;
        const char* failed;
        const char* menu;
    };
    const Case cases[] = {
        {0, "(smile)", "Copied (smile) to the clipboard", "Could not copy (smile) to the clipboard", "&Copy (smile)"},
        {5, "(wink)", "Copied (wink) to the clipboard", "Could not copy (wink) to the clipboard", "&Copy (wink)"},
        {113, "(rainbow)", "Copied (rainbow) to the clipboard", "Could not copy (rainbow) to the clipboard",
         "&Copy (rainbow)"},
        {-1, "", "", "", ""},
        {114, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(CopiedText(c.index), c.copied);
        EXPECT_EQ(CopiedText(c.index), DraggedText(c.index)) << "the copy is the text a drag hands over";
        EXPECT_EQ(CopiedStatusText(c.index), c.status);
        EXPECT_EQ(CopyFailedStatusText(c.index), c.failed);
        EXPECT_EQ(CopyMenuText(c.index), c.menu);
    }
}

}  // namespace
}  // namespace grinpad

namespace grinpad {
namespace {

// Keys move through the grid as it is laid out at the board's DPI: the rows are whole scaled
// cells, so the same window at 144 DPI has the same 18 columns as at 96 when it is 1.5 times
// as wide, and fewer when it is not.
TEST(BoardKeyboardTest, MovesFollowTheScaledRows) {
    using M = TBoardMove;
    for (int dpi : {96, 120, 144, 192}) {
        SCOPED_TRACE(dpi);
        const int cell = BoardCellSize(dpi);
        const int width = 18 * cell + cell - 1, height = 4 * cell + cell / 2;
        EXPECT_EQ(MoveCurrent(17, M::Right, width, height, cell), 18) << "across the row's end";
        EXPECT_EQ(MoveCurrent(0, M::Down, width, height, cell), 18);
        EXPECT_EQ(MoveCurrent(18, M::Up, width, height, cell), 0);
        EXPECT_EQ(MoveCurrent(0, M::PageDown, width, height, cell), 4 * 18) << "four whole rows fit";
        EXPECT_EQ(RowsPerPage(height, cell), 4);
        // The 96-DPI width of that board holds far fewer scaled columns.
        EXPECT_EQ(MoveCurrent(0, M::Down, 18 * 25 + 24, height, cell), ColumnCount(18 * 25 + 24, cell));
    }
}

}  // namespace
}  // namespace grinpad
