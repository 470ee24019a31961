#include "BoardGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "EmoticonCodes.h"

namespace grinpad {
namespace {

struct LayoutCase {
    int width;
    int columns;
    int rows;
};

class BoardLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(BoardLayoutTest, ColumnsAndRows) {
    EXPECT_EQ(ColumnCount(GetParam().width), GetParam().columns);
    EXPECT_EQ(RowCount(GetParam().width), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Widths, BoardLayoutTest,
                         testing::Values(LayoutCase{475, 19, 6}, LayoutCase{474, 18, 7}, LayoutCase{20, 1, 114},
                                         LayoutCase{0, 1, 114}, LayoutCase{-30, 1, 114}, LayoutCase{25, 1, 114},
                                         LayoutCase{49, 1, 114}, LayoutCase{50, 2, 57},
                                         LayoutCase{114 * 25, 114, 1}, LayoutCase{5000, 200, 1}));

TEST(BoardGeometryTest, LastRowAtWidth474HoldsPictures108To113) {
    for (int i = 108; i <= 113; ++i) {
        EXPECT_EQ(CellTopLeft(i, 474), (TGridPoint{25 * (i - 108), 150})) << i;
    }
    EXPECT_EQ(CellTopLeft(107, 474), (TGridPoint{425, 125}));
}

TEST(BoardGeometryTest, PaintLoopPlacesEveryPictureInItsCell) {
    for (int width = -5; width <= 3000; ++width) {
        const auto positions = PaintPositions(width);
        ASSERT_EQ(positions.size(), 114u);
        for (int i = 0; i < EmoticonCount; ++i) {
            ASSERT_EQ(positions[static_cast<std::size_t>(i)], CellTopLeft(i, width)) << "width " << width << " index " << i;
            // The cell's index is found at its corner and at its far pixel (gap included).
            const TGridPoint p = CellTopLeft(i, width);
            ASSERT_EQ(EmoticonIndexAt(p.X, p.Y, width), i);
            ASSERT_EQ(EmoticonIndexAt(p.X + 24, p.Y + 24, width), i);
        }
    }
}

struct HitCase {
    int x;
    int y;
    int width;
    int index;  // NoEmoticon for none
};

class HitTest : public testing::TestWithParam<HitCase> {};

TEST_P(HitTest, FindsThePictureUnderThePoint) {
    const HitCase c = GetParam();
    EXPECT_EQ(EmoticonIndexAt(c.x, c.y, c.width), c.index) << "(" << c.x << ", " << c.y << ") W=" << c.width;
}

INSTANTIATE_TEST_SUITE_P(
    Points, HitTest,
    testing::Values(HitCase{0, 0, 475, 0}, HitCase{24, 24, 475, 0}, HitCase{25, 0, 475, 1},
                    HitCase{474, 0, 475, 18}, HitCase{0, 25, 475, 19}, HitCase{474, 149, 475, 113},
                    HitCase{0, 150, 475, NoEmoticon},               // below the last row
                    HitCase{460, 10, 474, NoEmoticon},              // right of the 18th column
                    HitCase{449, 10, 474, 17}, HitCase{0, 25, 474, 18},
                    HitCase{200, 160, 474, NoEmoticon},             // last row, right of 113
                    HitCase{149, 160, 474, 113},
                    HitCase{-1, 0, 475, NoEmoticon}, HitCase{0, -1, 475, NoEmoticon},
                    HitCase{-24, -24, 475, NoEmoticon},             // would truncate to cell 0
                    HitCase{10, 2849, 20, 113}, HitCase{10, 2850, 20, NoEmoticon}, HitCase{25, 0, 20, NoEmoticon},
                    HitCase{0, INT_MAX, 474, NoEmoticon}, HitCase{0, INT_MAX, INT_MAX, NoEmoticon}));

struct SnapCase {
    TGridSize window;
    TGridSize board;
    TGridSize expected;
};

class SnapTest : public testing::TestWithParam<SnapCase> {};

TEST_P(SnapTest, ShrinksToWholeCells) {
    EXPECT_EQ(SnappedWindowSize(GetParam().window, GetParam().board), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SnapTest,
    testing::Values(SnapCase{{483, 215}, {480, 160}, {478, 205}},  // board becomes 475 x 150
                    SnapCase{{478, 205}, {475, 150}, {478, 205}},  // fits: unchanged
                    SnapCase{{308, 295}, {300, 250}, {308, 295}},
                    SnapCase{{300, 300}, {24, 24}, {276, 276}},
                    SnapCase{{308, 295}, {299, 249}, {284, 271}}));

TEST(BoardTextsTest, StatusTextNamesTheCode) {
    EXPECT_EQ(HoverStatusText(0), "Drag and drop (smile) emoticon to Skype chat");
    EXPECT_EQ(HoverStatusText(1), "Drag and drop (sad) emoticon to Skype chat");
    EXPECT_EQ(HoverStatusText(113), "Drag and drop (rainbow) emoticon to Skype chat");
    EXPECT_EQ(HoverStatusText(EmoticonIndexAt(24, 24, 475)), "Drag and drop (smile) emoticon to Skype chat");
}

TEST(BoardTextsTest, DraggedTextIsTheCodeInParentheses) {
    EXPECT_EQ(DraggedText(0), "(smile)");
    EXPECT_EQ(DraggedText(5), "(wink)");
    EXPECT_EQ(DraggedText(16), "(eg)");
    EXPECT_EQ(DraggedText(16).size(), 4u);
    EXPECT_EQ(DraggedText(91), "(skype)");
    EXPECT_EQ(DraggedText(113), "(rainbow)");
}

TEST(BoardTextsTest, NoPictureGivesEmptyTexts) {
    for (std::intptr_t index : {std::intptr_t{NoEmoticon}, std::intptr_t{114}, std::intptr_t{-114}, std::intptr_t{1000},
                                INTPTR_MIN, INTPTR_MAX}) {
        EXPECT_EQ(DraggedText(index), "") << index;
        EXPECT_EQ(HoverStatusText(index), "") << index;
    }
}

}  // namespace
}  // namespace grinpad

namespace grinpad {
namespace {

// The board at the common screen scales: the cell is the design's 25 pixels scaled, and
// every rule works on that cell as it does on 25 pixels at 96 DPI.
struct ScaleCase {
    int dpi;
    int cell;
    int picture;
};

class BoardAtScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(BoardAtScaleTest, CellsHitTestSnapAndMovesUseTheScaledCell) {
    const auto [dpi, cell, picture] = GetParam();
    EXPECT_EQ(BoardCellSize(dpi), cell);
    EXPECT_EQ(BoardPictureSize(dpi), picture);
    EXPECT_LT(picture, cell) << "a gap is left between pictures";
    // A board 19 cells wide shows every picture in 6 full rows; one pixel less, 18 columns.
    const int width = 19 * cell;
    EXPECT_EQ(ColumnCount(width, cell), 19);
    EXPECT_EQ(RowCount(width, cell), 6);
    EXPECT_EQ(ColumnCount(width - 1, cell), 18);
    EXPECT_EQ(RowCount(width - 1, cell), 7);
    EXPECT_EQ(CellTopLeft(113, width - 1, cell), (TGridPoint{5 * cell, 6 * cell}));
    // The middle of column 5, row 0 is "wink"; its cell runs to the last pixel of its gap.
    EXPECT_EQ(EmoticonIndexAt(5 * cell + cell / 2, cell / 2, width, cell), 5);
    EXPECT_EQ(EmoticonIndexAt(6 * cell - 1, cell - 1, width, cell), 5);
    EXPECT_EQ(EmoticonIndexAt(6 * cell, 0, width, cell), 6);
    EXPECT_EQ(EmoticonIndexAt(0, cell, width, cell), 19);
    EXPECT_EQ(EmoticonIndexAt(19 * cell + 1, 0, width + cell / 2, cell), NoEmoticon) << "the strip past the last column";
    // The paint loop puts each picture at its cell.
    const std::vector<TGridPoint> positions = PaintPositions(width - 1, cell);
    for (int i = 0; i < EmoticonCount; ++i) ASSERT_EQ(positions[static_cast<size_t>(i)], CellTopLeft(i, width - 1, cell)) << i;
    // Snap To Grid trims the window to whole cells of this size.
    const TGridSize snapped = SnappedWindowSize({width + 20, 200}, {width + 12, 5 * cell + 7}, cell);
    EXPECT_EQ(snapped, (TGridSize{width + 20 - 12, 200 - 7}));
    EXPECT_EQ(SnappedWindowSize({width, 6 * cell}, {width, 6 * cell}, cell), (TGridSize{width, 6 * cell}));
}

INSTANTIATE_TEST_SUITE_P(Dpis, BoardAtScaleTest,
                         testing::Values(ScaleCase{96, 25, 24}, ScaleCase{120, 31, 30}, ScaleCase{144, 38, 36},
                                         ScaleCase{192, 50, 48}),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return std::to_string(info.param.dpi); });

}  // namespace
}  // namespace grinpad
