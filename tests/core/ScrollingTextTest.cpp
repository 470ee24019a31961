#include "ScrollingText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grinpad {

// Readable failure messages for the drawing records.
void PrintTo(TFontStyle style, std::ostream* os) {
    static const char* const names[] = {"regular", "bold", "italic", "underline"};
    *os << names[static_cast<int>(style)];
}

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr TColor kBlack = 0x000000, kBlue = 0xFF0000, kRed = 0x0000FF, kWhite = 0xFFFFFF;

struct TDrawnText {
    int X;
    int Y;
    std::string Text;
    TFontStyle Style;
    TColor Color;
    friend bool operator==(const TDrawnText&, const TDrawnText&) = default;
    friend std::ostream& operator<<(std::ostream& os, const TDrawnText& t) {
        os << "{" << t.X << "," << t.Y << ",\"" << t.Text << "\"," << static_cast<int>(t.Style) << ",0x" << std::hex
           << t.Color << std::dec << "}";
        return os;
    }
};

// A canvas that records what is drawn on it. Text is 16 pixels high; a character is 7
// pixels wide, 8 in bold.
class RecordingCanvas : public TScrollingCanvas {
public:
    static constexpr int kLineHeight = 16;

    void SetSize(int width, int height) override {
        width_ = width;
        height_ = height;
        ++resizes;
    }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    int TextHeight(std::string_view text) override {
        measured.emplace_back(text);
        return lineHeight;
    }
    int TextWidth(std::string_view text, TFontStyle style) override {
        return static_cast<int>(text.size()) * (style == TFontStyle::fsBold ? 8 : 7);
    }
    void FillBackground(TColor color) override {
        fills.push_back(color);
        texts.clear();
        pictures.clear();
    }
    TPictureSize PictureSize() const override { return picture; }
    void DrawPicture(int x, int y) override { pictures.push_back({x, y}); }
    void WriteText(int x, int y, std::string_view text, TFontStyle style, TColor color) override {
        texts.push_back({x, y, std::string(text), style, color});
    }

    int lineHeight = kLineHeight;
    TPictureSize picture;
    int resizes = 0;
    std::vector<std::string> measured;
    std::vector<TColor> fills;
    std::vector<std::pair<int, int>> pictures;  // since the last fill
    std::vector<TDrawnText> texts;              // since the last fill

private:
    int width_ = 0;
    int height_ = 0;
};

std::vector<int> DrawnYs(const RecordingCanvas& canvas) {
    std::vector<int> ys;
    for (const TDrawnText& t : canvas.texts) ys.push_back(t.Y);
    return ys;
}

std::vector<std::string> DrawnTexts(const RecordingCanvas& canvas) {
    std::vector<std::string> out;
    for (const TDrawnText& t : canvas.texts) out.push_back(t.Text);
    return out;
}

// A control switched on at 100 by 100 pixels (six visible lines of 16 pixels).
class ScrollingTextTest : public testing::Test {
protected:
    void SwitchOn(std::vector<std::string> lines, int width = 100, int height = 100) {
        model.Lines() = std::move(lines);
        model.SetActive(true, width, height, canvas);
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(model.TimerTick(canvas));
    }
    // Moves the pointer to the middle of line i as the text now stands.
    void PointAtLine(int i) { model.MouseMove(model.Offset() + i * RecordingCanvas::kLineHeight + 8); }

    TScrollingTextModel model;
    RecordingCanvas canvas;
};

TEST_F(ScrollingTextTest, NewControlHasTheInitialValues) {
    EXPECT_FALSE(model.Active());
    EXPECT_TRUE(model.Scrolling());
    EXPECT_EQ(model.Colors().Text, kBlack);
    EXPECT_EQ(model.Colors().Link, kBlue);
    EXPECT_EQ(model.Colors().HotLink, kRed);
    EXPECT_EQ(model.BackColor(), kWhite);
    EXPECT_EQ(model.HotLine(), 0);
    EXPECT_EQ(model.LastLine(), 0);
    EXPECT_EQ(model.LineHeight(), 0);
    EXPECT_THAT(model.Lines(), IsEmpty());
    EXPECT_EQ(model.VisibleLines(), 0);
    EXPECT_EQ(model.Offset(), -1);
    EXPECT_EQ(model.FirstLine(), 0);
    EXPECT_EQ(model.Step(), 1);
    EXPECT_FALSE(model.HandCursor());
    EXPECT_EQ(TScrollingTextModel::TimerInterval, 33u);
    // Inactive: a tick changes nothing and draws nothing.
    EXPECT_FALSE(model.TimerTick(canvas));
    EXPECT_EQ(model.Offset(), -1);
    EXPECT_THAT(canvas.fills, IsEmpty());
}

struct PrepareCase {
    int width, height;
    TPictureSize picture;
    int visibleLines;
    std::vector<std::pair<int, int>> pictureAt;
};

class PrepareBufferTest : public testing::TestWithParam<PrepareCase> {};

TEST_P(PrepareBufferTest, SizesMeasuresPlacesAndDrawsBackgroundAndPicture) {
    const PrepareCase& c = GetParam();
    TScrollingTextModel model;
    RecordingCanvas canvas;
    canvas.picture = c.picture;
    model.PrepareBuffer(c.width, c.height, canvas);
    EXPECT_EQ(canvas.Width(), c.width);
    EXPECT_EQ(canvas.Height(), c.height);
    EXPECT_THAT(canvas.measured, ElementsAre("X"));
    EXPECT_EQ(model.LineHeight(), 16);
    EXPECT_EQ(model.VisibleLines(), c.visibleLines);
    EXPECT_EQ(model.Offset(), c.height) << "the text waits just below the bottom edge";
    EXPECT_THAT(canvas.fills, ElementsAre(kWhite));
    EXPECT_EQ(canvas.pictures, c.pictureAt);
    EXPECT_FALSE(model.Active()) << "preparing does not switch the control on";
}

// The picture is centred with each half truncated separately: (101 div 2) - (41 div 2) = 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareBufferTest,
    testing::Values(PrepareCase{100, 100, {}, 6, {}}, PrepareCase{101, 75, {41, 30}, 4, {{30, 22}}},
                    PrepareCase{474, 149, {200, 200}, 9, {{137, -26}}}, PrepareCase{10, 15, {25, 31}, 0, {{-7, -8}}},
                    PrepareCase{100, 32, {0, 0}, 2, {}}));

struct TickCase {
    int ticks;
    std::vector<int> ys;  // of lines 2, 1, 0, drawn in that order
};

class FirstTicksTest : public ScrollingTextTest, public testing::WithParamInterface<TickCase> {};

TEST_P(FirstTicksTest, LineZeroEntersAtTheBottomEdgeAndRisesOnePixelPerTick) {
    SwitchOn({"a", "b", "c"});
    Ticks(GetParam().ticks);
    EXPECT_EQ(model.Offset(), 100 - GetParam().ticks);
    EXPECT_EQ(DrawnYs(canvas), GetParam().ys);
    EXPECT_THAT(DrawnTexts(canvas), ElementsAre("c", "b", "a"));
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstTicksTest,
                         testing::Values(TickCase{1, {131, 115, 99}}, TickCase{2, {130, 114, 98}},
                                         TickCase{17, {115, 99, 83}}, TickCase{100, {32, 16, 0}},
                                         TickCase{110, {22, 6, -10}}));

TEST_F(ScrollingTextTest, EveryTickRedrawsBackgroundAndPictureBeforeTheText) {
    canvas.picture = {20, 10};
    SwitchOn({"a"});
    Ticks(3);
    EXPECT_THAT(canvas.fills, ElementsAre(kWhite, kWhite, kWhite, kWhite));
    EXPECT_THAT(canvas.pictures, ElementsAre(std::pair(40, 45)));
}

struct WindowCase {
    int offset;
    int firstLine, lastLine;
};

class VisibleLinesTest : public ScrollingTextTest, public testing::WithParamInterface<WindowCase> {};

// 50 lines at 16 pixels in a 100-pixel buffer: six visible lines, at most eight drawn.
TEST_P(VisibleLinesTest, DrawsOnlyFromTheFirstToTheLastLineBottomUp) {
    std::vector<std::string> lines;
    for (int i = 0; i < 50; ++i) lines.push_back("L" + std::to_string(i));
    SwitchOn(lines);
    Ticks(100 - GetParam().offset);
    ASSERT_EQ(model.Offset(), GetParam().offset);
    EXPECT_EQ(model.FirstLine(), GetParam().firstLine);
    EXPECT_EQ(model.LastLine(), GetParam().lastLine);
    std::vector<std::string> expected;
    for (int i = GetParam().lastLine; i >= GetParam().firstLine; --i) expected.push_back("L" + std::to_string(i));
    EXPECT_EQ(DrawnTexts(canvas), expected);
    EXPECT_LE(canvas.texts.size(), static_cast<size_t>(model.VisibleLines() + 2));
    for (const TDrawnText& t : canvas.texts) EXPECT_EQ(t.Y, std::stoi(t.Text.substr(1)) * 16 + GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Cases, VisibleLinesTest,
                         testing::Values(WindowCase{99, 0, 7}, WindowCase{0, 0, 7}, WindowCase{-1, 0, 7},
                                         WindowCase{-15, 0, 7}, WindowCase{-16, 1, 8}, WindowCase{-40, 2, 9},
                                         WindowCase{-700, 43, 49}, WindowCase{-784, 49, 49}));

struct KindCase {
    std::string line;
    bool hot;
    TLineKind kind;
    std::string drawn;
    TFontStyle style;
    TColor color;
};

class LineKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(LineKindTest, FirstCharactersDecideTextStyleAndColour) {
    const KindCase& c = GetParam();
    const TLineLook look = LineLook(c.line, c.hot);
    EXPECT_EQ(look.Kind, c.kind);
    EXPECT_EQ(look.Text, c.drawn);
    if (c.kind != TLineKind::lkEmpty) {
        EXPECT_EQ(look.Style, c.style);
        EXPECT_EQ(look.Color, c.color);
    }
    EXPECT_EQ(IsLinkLine(c.line), c.kind == TLineKind::lkLink || c.kind == TLineKind::lkHotLink);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineKindTest,
    testing::Values(KindCase{"", false, TLineKind::lkEmpty, "", TFontStyle::fsRegular, kBlack},
                    KindCase{"", true, TLineKind::lkEmpty, "", TFontStyle::fsRegular, kBlack},
                    KindCase{"#Heading", false, TLineKind::lkBold, "Heading", TFontStyle::fsBold, kBlack},
                    KindCase{"#", false, TLineKind::lkBold, "", TFontStyle::fsBold, kBlack},
                    KindCase{"/Aside", true, TLineKind::lkItalic, "Aside", TFontStyle::fsItalic, kBlack},
                    KindCase{"/", false, TLineKind::lkItalic, "", TFontStyle::fsItalic, kBlack},
                    KindCase{"Plain text", false, TLineKind::lkPlain, "Plain text", TFontStyle::fsRegular, kBlack},
                    KindCase{"http://a.example/", false, TLineKind::lkLink, "http://a.example/", TFontStyle::fsRegular,
                             kBlue},
                    KindCase{"http://a.example/", true, TLineKind::lkHotLink, "http://a.example/",
                             TFontStyle::fsUnderline, kRed},
                    KindCase{"http://", false, TLineKind::lkLink, "http://", TFontStyle::fsRegular, kBlue},
                    // Only the exact lower-case prefix makes a link.
                    KindCase{"https://a.example/", true, TLineKind::lkPlain, "https://a.example/",
                             TFontStyle::fsRegular, kBlack},
                    KindCase{"HTTP://A.EXAMPLE/", true, TLineKind::lkPlain, "HTTP://A.EXAMPLE/",
                             TFontStyle::fsRegular, kBlack},
                    KindCase{"Http://a.example/", true, TLineKind::lkPlain, "Http://a.example/",
                             TFontStyle::fsRegular, kBlack},
                    KindCase{" http://a.example/", true, TLineKind::lkPlain, " http://a.example/",
                             TFontStyle::fsRegular, kBlack},
                    KindCase{"http:/a", true, TLineKind::lkPlain, "http:/a", TFontStyle::fsRegular, kBlack},
                    // A heading that names an address stays a heading.
                    KindCase{"#http://a.example/", true, TLineKind::lkBold, "http://a.example/", TFontStyle::fsBold,
                             kBlack}));

TEST_F(ScrollingTextTest, FourLineKindsAreDrawnCentredWithTheirStyle) {
    SwitchOn({"#Bold", "/Italic", "Plain", "http://x.example/"});
    Ticks(100);  // line 0 at the top edge
    EXPECT_THAT(canvas.texts,
                ElementsAre(TDrawnText{(100 - 17 * 7) / 2, 48, "http://x.example/", TFontStyle::fsRegular, kBlue},
                            TDrawnText{(100 - 5 * 7) / 2, 32, "Plain", TFontStyle::fsRegular, kBlack},
                            TDrawnText{(100 - 6 * 7) / 2, 16, "Italic", TFontStyle::fsItalic, kBlack},
                            TDrawnText{(100 - 4 * 8) / 2, 0, "Bold", TFontStyle::fsBold, kBlack}));
    EXPECT_EQ(canvas.texts[0].X, -9) << "text wider than the buffer is cut off on both sides";
}

TEST_F(ScrollingTextTest, HashAloneAndEmptyLinesLeaveEmptyRows) {
    SwitchOn({"#Title", "#", "", "/", "After"});
    Ticks(100);
    EXPECT_THAT(canvas.texts,
                ElementsAre(TDrawnText{(100 - 5 * 7) / 2, 64, "After", TFontStyle::fsRegular, kBlack},
                            TDrawnText{50, 48, "", TFontStyle::fsItalic, kBlack},
                            TDrawnText{50, 16, "", TFontStyle::fsBold, kBlack},
                            TDrawnText{(100 - 5 * 8) / 2, 0, "Title", TFontStyle::fsBold, kBlack}));
}

TEST_F(ScrollingTextTest, TextRestartsFromTheBottomAfterTheLastLineHasLeft) {
    SwitchOn({"a", "b", "c"});
    // Line 2's last pixel row is at the top edge at offset -47; at -48 every line has left.
    Ticks(147);
    EXPECT_EQ(model.Offset(), -47);
    EXPECT_THAT(canvas.texts, ElementsAre(TDrawnText{46, -15, "c", TFontStyle::fsRegular, kBlack}));
    Ticks(1);
    EXPECT_EQ(model.FirstLine(), 3);
    EXPECT_EQ(model.Offset(), 100) << "placed below the bottom edge again";
    EXPECT_THAT(canvas.texts, IsEmpty()) << "this tick shows only background and picture";
    Ticks(1);
    EXPECT_EQ(model.Offset(), 99);
    EXPECT_EQ(DrawnYs(canvas), (std::vector<int>{131, 115, 99}));
    // And round again, indefinitely: 149 ticks a round.
    Ticks(147);
    EXPECT_EQ(model.Offset(), 100);
}

TEST_F(ScrollingTextTest, NoLinesShowOnlyBackgroundAndPicture) {
    canvas.picture = {10, 10};
    SwitchOn({});
    for (int i = 0; i < 5; ++i) {
        Ticks(1);
        EXPECT_EQ(model.Offset(), 100) << "set back to the buffer height on every tick";
        EXPECT_EQ(model.LastLine(), -1);
        EXPECT_THAT(canvas.texts, IsEmpty());
        EXPECT_THAT(canvas.pictures, ElementsAre(std::pair(45, 45)));
    }
    model.MouseMove(50);
    EXPECT_FALSE(model.HotLineIsLink());
    EXPECT_EQ(model.MouseDown(), std::nullopt);
}

struct HotLineCase {
    int y;  // pointer height with the text's top at 100 (just switched on)
    int hotLine;
};

class HotLineTest : public ScrollingTextTest, public testing::WithParamInterface<HotLineCase> {};

TEST_P(HotLineTest, HotLineIsTheQuotientTruncatedTowardZero) {
    SwitchOn({"a", "b", "c"});
    model.MouseMove(GetParam().y);
    EXPECT_EQ(model.HotLine(), GetParam().hotLine);
}

INSTANTIATE_TEST_SUITE_P(Cases, HotLineTest,
                         testing::Values(HotLineCase{100, 0}, HotLineCase{115, 0}, HotLineCase{116, 1},
                                         HotLineCase{99, 0}, HotLineCase{85, 0}, HotLineCase{84, -1},
                                         HotLineCase{0, -6}, HotLineCase{148, 3}));

TEST_F(ScrollingTextTest, PointerOnALinkPausesHighlightsAndShowsTheHand) {
    SwitchOn({"Plain", "http://x.example/", "https://y.example/", "HTTP://Z.EXAMPLE/", "#http://w.example/"});
    Ticks(100);
    PointAtLine(1);
    EXPECT_EQ(model.HotLine(), 1);
    EXPECT_TRUE(model.HotLineIsLink());
    EXPECT_TRUE(model.HandCursor());
    EXPECT_FALSE(model.Scrolling());
    Ticks(10);
    EXPECT_EQ(model.Offset(), 0) << "paused";
    EXPECT_EQ(canvas.texts.size(), 5u) << "ticks still redraw";
    EXPECT_EQ(canvas.texts[3], (TDrawnText{-9, 16, "http://x.example/", TFontStyle::fsUnderline, kRed}));

    // Other schemes, capitals and a heading naming an address are no links.
    for (int line : {2, 3, 4}) {
        PointAtLine(line);
        EXPECT_FALSE(model.HotLineIsLink()) << line;
        EXPECT_FALSE(model.HandCursor()) << line;
        EXPECT_TRUE(model.Scrolling()) << line;
        EXPECT_EQ(model.MouseDown(), std::nullopt) << line;
    }

    // Onto a plain line: the default cursor, and the scrolling goes on.
    PointAtLine(1);
    ASSERT_FALSE(model.Scrolling());
    PointAtLine(0);
    EXPECT_FALSE(model.HandCursor());
    EXPECT_TRUE(model.Scrolling());
    Ticks(1);
    EXPECT_EQ(model.Offset(), -1);
    EXPECT_EQ(canvas.texts[3].Color, kBlue) << "no longer highlighted";
}

TEST_F(ScrollingTextTest, PointerBelowOrAboveAllLinesResumesScrolling) {
    SwitchOn({"http://x.example/"});
    Ticks(100);
    PointAtLine(0);
    ASSERT_FALSE(model.Scrolling());
    model.MouseMove(99);  // below the only line
    EXPECT_EQ(model.HotLine(), 6);
    EXPECT_FALSE(model.HotLineIsLink());
    EXPECT_TRUE(model.Scrolling());
    PointAtLine(0);
    Ticks(20);
    ASSERT_FALSE(model.Scrolling());
    model.MouseMove(-17);  // above the control: line -1
    EXPECT_EQ(model.HotLine(), -1);
    EXPECT_TRUE(model.Scrolling());
}

TEST_F(ScrollingTextTest, LeavingTheControlOnALinkKeepsItPausedAndHighlighted) {
    SwitchOn({"Plain", "http://x.example/"});
    Ticks(50);
    PointAtLine(1);
    // The pointer leaves; the control hears nothing of it.
    Ticks(200);
    EXPECT_EQ(model.Offset(), 50);
    EXPECT_FALSE(model.Scrolling());
    EXPECT_EQ(canvas.texts.front().Color, kRed);
    EXPECT_EQ(canvas.texts.front().Style, TFontStyle::fsUnderline);
    // Until it moves over the control again, onto no link.
    model.MouseMove(0);
    Ticks(1);
    EXPECT_EQ(model.Offset(), 49);
}

TEST_F(ScrollingTextTest, PressOpensTheLinkFoundAtTheLastMovement) {
    SwitchOn({"Plain", "http://x.example/", "http://y.example/"});
    Ticks(100);
    PointAtLine(2);
    EXPECT_EQ(model.MouseDown(), std::optional<std::string>("http://y.example/"));
    EXPECT_EQ(model.MouseDown(), std::optional<std::string>("http://y.example/")) << "every press opens it";
    PointAtLine(0);
    EXPECT_EQ(model.MouseDown(), std::nullopt) << "a plain line opens nothing";
    // The line is the stored one: an edit to the text shows at once.
    PointAtLine(1);
    model.Lines()[1] = "http://z.example/";
    EXPECT_EQ(model.MouseDown(), std::optional<std::string>("http://z.example/"));
    model.Lines().resize(1);
    EXPECT_FALSE(model.HotLineIsLink()) << "a hot line outside the list is no link";
    EXPECT_EQ(model.MouseDown(), std::nullopt);
}

TEST_F(ScrollingTextTest, MovementBeforeTheFirstPreparationFindsNoLine) {
    model.Lines() = {"http://x.example/"};
    for (int y : {-5, 0, 10, 1000}) {
        model.MouseMove(y);
        EXPECT_EQ(model.HotLine(), -1);
        EXPECT_FALSE(model.HotLineIsLink());
        EXPECT_TRUE(model.Scrolling());
        EXPECT_FALSE(model.HandCursor());
    }
}

TEST_F(ScrollingTextTest, SwitchingOffAndOnContinuesWhereItStopped) {
    SwitchOn({"a", "b"});
    Ticks(30);
    model.SetActive(false, 100, 100, canvas);
    EXPECT_FALSE(model.Active());
    const size_t fills = canvas.fills.size();
    EXPECT_FALSE(model.TimerTick(canvas));
    EXPECT_EQ(model.Offset(), 70);
    EXPECT_EQ(canvas.fills.size(), fills) << "an inactive control draws nothing";
    const int resizes = canvas.resizes;
    model.SetActive(true, 100, 100, canvas);
    EXPECT_EQ(canvas.resizes, resizes + 1) << "switching on prepares the buffer";
    model.SetActive(true, 100, 100, canvas);
    EXPECT_EQ(canvas.resizes, resizes + 2) << "also when already on";
    EXPECT_EQ(model.Offset(), 70);
    Ticks(1);
    EXPECT_EQ(model.Offset(), 69);
}

TEST_F(ScrollingTextTest, ResizingKeepsTheScrollPositionAndTheNextTickUsesTheNewSize) {
    SwitchOn({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    Ticks(120);
    model.PrepareBuffer(300, 40, canvas);
    EXPECT_EQ(model.Offset(), -20);
    EXPECT_EQ(model.VisibleLines(), 2);
    Ticks(1);
    EXPECT_EQ(model.FirstLine(), 1);
    EXPECT_EQ(model.LastLine(), 4);
    EXPECT_EQ(canvas.texts.back(), (TDrawnText{(300 - 7) / 2, -5, "b", TFontStyle::fsRegular, kBlack}));
}

// The text is placed below the bottom edge by the first preparation that has a height. A
// control first laid out at zero height (a page not sized yet), even one already on and
// ticking, starts from the bottom edge once it gets its size; a text that has scrolled to
// an offset of exactly -1 is not mistaken for an unplaced one.
struct PlacementStep {
    int height;  // prepare at 100 by this height; 0 ticks
    int ticks;   // then this many ticks
};
struct PlacementCase {
    const char* name;
    std::vector<PlacementStep> steps;
    int offset;
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class PlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, TheTextIsPlacedAtTheFirstPreparationWithAHeight) {
    TScrollingTextModel model;
    RecordingCanvas canvas;
    model.Lines() = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    model.SetActive(true, 100, GetParam().steps.front().height, canvas);
    bool first = true;
    for (const PlacementStep& step : GetParam().steps) {
        if (!first) model.PrepareBuffer(100, step.height, canvas);
        first = false;
        for (int i = 0; i < step.ticks; ++i) model.TimerTick(canvas);
    }
    EXPECT_EQ(model.Offset(), GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    testing::Values(PlacementCase{"ZeroThenReal", {{0, 0}, {100, 0}}, 100},
                    PlacementCase{"ZeroTickingThenReal", {{0, 5}, {100, 0}}, 100},
                    PlacementCase{"ZeroTickingThenRealTicking", {{0, 40}, {100, 3}}, 97},
                    PlacementCase{"ZeroTwiceThenReal", {{0, 3}, {0, 2}, {60, 2}}, 58},
                    PlacementCase{"RealThenZeroKeepsThePosition", {{100, 10}, {0, 0}, {100, 0}}, 90},
                    PlacementCase{"ScrolledToMinusOneThenResized", {{100, 101}, {40, 0}}, -1}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

TEST_F(ScrollingTextTest, EditsToTheLinesShowFromTheNextTick) {
    SwitchOn({"a"});
    Ticks(1);
    model.SetLinesText("x\r\ny");
    EXPECT_THAT(model.Lines(), ElementsAre("x", "y"));
    Ticks(1);
    EXPECT_THAT(DrawnTexts(canvas), ElementsAre("y", "x"));
}

struct SplitCase {
    std::string text;
    std::vector<std::string> lines;
};

class SplitLinesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, SplitsAtEachLineBreak) { EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(Cases, SplitLinesTest,
                         testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\r", {"a"}},
                                         SplitCase{"a\r\n", {"a"}}, SplitCase{"a\n", {"a"}},
                                         SplitCase{"\r", {""}}, SplitCase{"\r\r", {"", ""}},
                                         SplitCase{"a\n\nb", {"a", "", "b"}}, SplitCase{"a\n\rb", {"a", "", "b"}},
                                         SplitCase{"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
                                         SplitCase{"a\r\r\n\nb\r\r", {"a", "", "", "b", ""}}));

}  // namespace
}  // namespace grinpad

namespace grinpad {
namespace {

// The credits cross a page in the same time at every DPI: the page is taller by the scale,
// and the text rises faster by the same scale (whole pixels a tick, the rest carried on).
TEST(ScrollingTextScaleTest, TheTextCrossesThePageInTheSameTimeAtEveryDpi) {
    struct Case {
        int dpi;
        int height;  // the page, 100 pixels of the design
    };
    for (const Case c : {Case{96, 100}, Case{120, 125}, Case{144, 150}, Case{192, 200}}) {
        SCOPED_TRACE(c.dpi);
        TScrollingTextModel model;
        RecordingCanvas canvas;
        model.SetDpi(c.dpi);
        model.Lines() = {"a"};
        model.SetActive(true, 100, c.height, canvas);
        ASSERT_EQ(model.Offset(), c.height);
        int ticks = 0;
        int largest = 0;
        while (model.Offset() > 0 && ticks < 1000) {
            const int before = model.Offset();
            ASSERT_TRUE(model.TimerTick(canvas));
            largest = std::max(largest, before - model.Offset());
            ++ticks;
        }
        EXPECT_EQ(ticks, 100) << "from the bottom edge to the top in 100 ticks, as at 96 DPI";
        EXPECT_LE(largest, (c.dpi + 95) / 96) << "no jump larger than the scale asks";
    }
}

}  // namespace
}  // namespace grinpad
