#pragma once
// The scrolling text's rules: lines of text rolling slowly upwards over a background colour
// and a centred picture, like film credits. A leading "#" makes a line bold, a leading "/"
// italic, and a line that begins with "http://" is a link; the link under the pointer is
// highlighted, pauses the scrolling and opens on a press.
//
// The model draws through TScrollingCanvas, the off-screen image of the control; the Windows
// control supplies the real one, tests a recording one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grinpad {

// 0x00BBGGRR: 0xFF0000 is blue, 0x0000FF red.
using TColor = std::uint32_t;

enum class TFontStyle { fsRegular, fsBold, fsItalic, fsUnderline };

struct TPictureSize {
    int Width = 0;
    int Height = 0;
};

// The off-screen image a scrolling text draws on, in the control's default font.
class TScrollingCanvas {
public:
    virtual ~TScrollingCanvas() = default;
    // Gives the image a new size (width first, then height); the contents are undefined after.
    virtual void SetSize(int Width, int Height) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Height of the text in the regular style.
    virtual int TextHeight(std::string_view Text) = 0;
    virtual int TextWidth(std::string_view Text, TFontStyle Style) = 0;
    // Fills the whole image.
    virtual void FillBackground(TColor Color) = 0;
    // Size of the background picture; 0 by 0 when there is none.
    virtual TPictureSize PictureSize() const = 0;
    virtual void DrawPicture(int X, int Y) = 0;
    // Draws text with its top-left corner at (X, Y), with no background box; whatever falls
    // outside the image is clipped.
    virtual void WriteText(int X, int Y, std::string_view Text, TFontStyle Style, TColor Color) = 0;
};

enum class TLineKind { lkEmpty, lkBold, lkItalic, lkHotLink, lkLink, lkPlain };

// How one line is drawn: its kind, the text drawn (a view into the line), style and colour.
struct TLineLook {
    TLineKind Kind = TLineKind::lkEmpty;
    std::string_view Text;
    TFontStyle Style = TFontStyle::fsRegular;
    TColor Color = 0x000000;
};

struct TScrollingColors {
    TColor Text = 0x000000;     // black: plain, bold and italic lines
    TColor Link = 0xFF0000;     // blue: a link not under the pointer
    TColor HotLink = 0x0000FF;  // red: the link under the pointer
};

// Whether a stored line is a link: it begins with the exact, lower-case "http://".
bool IsLinkLine(std::string_view Line);

// The table of line kinds, tested in order: empty; "#" bold; "/" italic; "http://" link,
// highlighted when it is the hot line; anything else plain.
TLineLook LineLook(std::string_view Line, bool Hot, const TScrollingColors& Colors = {});

// Splits a whole text into lines at each CR, LF or CR LF; a final line break adds no empty
// line, and an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view Text);

class TScrollingTextModel {
public:
    // The text, one entry per line. Edits show from the next tick on.
    std::vector<std::string>& Lines() { return FLines; }
    const std::vector<std::string>& Lines() const { return FLines; }
    void SetLinesText(std::string_view Text) { FLines = SplitLines(Text); }

    bool Active() const { return FActive; }
    // Stores the value; switching on prepares the buffer at the given size (also when the
    // control was already on). The scroll position stays as it was.
    void SetActive(bool Value, int Width, int Height, TScrollingCanvas& Canvas);

    // Sizes the buffer to the control, measures the line height, places text that has not
    // been placed yet just below the bottom edge (once the buffer has a height), and draws
    // background and picture.
    void PrepareBuffer(int Width, int Height, TScrollingCanvas& Canvas);

    // One timer tick. Returns whether the control must be repainted (only while active).
    bool TimerTick(TScrollingCanvas& Canvas);

    // The DPI of the control's screen. The text rises FStep pixels per tick at 96 DPI and
    // proportionally more at a higher DPI (1.5 a tick on average at 144), so that it takes
    // the same time to cross a page whose height grew with the scale.
    void SetDpi(int Dpi);
    int Dpi() const { return FDpi; }

    // The pointer moved to height Y over the control.
    void MouseMove(int Y);
    // A mouse button went down: the line to open, if the hot line is a link.
    std::optional<std::string> MouseDown() const;
    bool HotLineIsLink() const;
    // Whether the control shows the hand-point cursor (set by the last mouse movement).
    bool HandCursor() const { return FHandCursor; }

    // State, for the control and for tests.
    bool Scrolling() const { return FScrolling; }
    const TScrollingColors& Colors() const { return FColors; }
    TColor BackColor() const { return FBackColor; }
    std::int32_t HotLine() const { return FHotLine; }
    std::int32_t FirstLine() const { return FFirstLine; }
    std::int32_t LastLine() const { return FLastLine; }
    std::int32_t LineHeight() const { return FLineHeight; }
    std::int32_t VisibleLines() const { return FVisibleLines; }
    std::int32_t Offset() const { return FOffset; }
    std::int32_t Step() const { return FStep; }

    // Interval of the timer that drives the scrolling, in milliseconds.
    static constexpr unsigned TimerInterval = 33;

private:
    void DrawPicture(TScrollingCanvas& Canvas) const;
    std::int32_t LineCount() const { return static_cast<std::int32_t>(FLines.size()); }

    bool FActive = false;
    bool FScrolling = true;
    TScrollingColors FColors;
    TColor FBackColor = 0xFFFFFF;  // white
    std::int32_t FHotLine = 0;
    std::int32_t FLastLine = 0;
    std::int32_t FLineHeight = 0;
    std::vector<std::string> FLines;
    std::int32_t FVisibleLines = 0;
    std::int32_t FOffset = -1;  // -1 until the text is placed
    bool FPlaced = false;       // whether a preparation with a height has placed the text
    std::int32_t FFirstLine = 0;
    std::int32_t FStep = 1;
    static constexpr int DesignStepDpi = 96;
    int FDpi = DesignStepDpi;
    std::int64_t FStepRemainder = 0;  // the part of a pixel the text has yet to rise, in 1/96
    bool FHandCursor = false;
};

}  // namespace grinpad
