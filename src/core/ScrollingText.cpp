#include "ScrollingText.h"

namespace grinpad {

namespace {
constexpr std::string_view kLinkPrefix = "http://";
}  // namespace

bool IsLinkLine(std::string_view Line) { return Line.starts_with(kLinkPrefix); }

TLineLook LineLook(std::string_view Line, bool Hot, const TScrollingColors& Colors) {
    if (Line.empty()) return {TLineKind::lkEmpty, {}, TFontStyle::fsRegular, Colors.Text};
    if (Line.front() == '#') return {TLineKind::lkBold, Line.substr(1), TFontStyle::fsBold, Colors.Text};
    if (Line.front() == '/') return {TLineKind::lkItalic, Line.substr(1), TFontStyle::fsItalic, Colors.Text};
    if (IsLinkLine(Line)) {
        if (Hot) return {TLineKind::lkHotLink, Line, TFontStyle::fsUnderline, Colors.HotLink};
        return {TLineKind::lkLink, Line, TFontStyle::fsRegular, Colors.Link};
    }
    return {TLineKind::lkPlain, Line, TFontStyle::fsRegular, Colors.Text};
}

std::vector<std::string> SplitLines(std::string_view Text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
        const size_t end = Text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(Text.substr(start));
            break;
        }
        lines.emplace_back(Text.substr(start, end - start));
        start = end + 1;
        if (Text[end] == '\r' && start < Text.size() && Text[start] == '\n') ++start;
    }
    return lines;
}

void TScrollingTextModel::SetActive(bool Value, int Width, int Height, TScrollingCanvas& Canvas) {
    FActive = Value;
    if (FActive) PrepareBuffer(Width, Height, Canvas);
}

void TScrollingTextModel::PrepareBuffer(int Width, int Height, TScrollingCanvas& Canvas) {
    Canvas.SetSize(Width, Height);
    FLineHeight = Canvas.TextHeight("X");
    // A font always has some height; a canvas that reports none must not divide by zero.
    FVisibleLines = FLineHeight > 0 ? Canvas.Height() / FLineHeight : 0;
    // The text is placed once, at the first preparation that has a height to place it
    // under: one at zero height (a page not yet laid out) would put its start at the top
    // edge instead of below the bottom one.
    if (!FPlaced && Canvas.Height() > 0) {
        FOffset = Canvas.Height();
        FPlaced = true;
    }
    Canvas.FillBackground(FBackColor);
    DrawPicture(Canvas);
}

void TScrollingTextModel::DrawPicture(TScrollingCanvas& Canvas) const {
    const TPictureSize picture = Canvas.PictureSize();
    if (picture.Width <= 0 || picture.Height <= 0) return;
    Canvas.DrawPicture(Canvas.Width() / 2 - picture.Width / 2, Canvas.Height() / 2 - picture.Height / 2);
}

void TScrollingTextModel::SetDpi(int Dpi) {
    FDpi = Dpi > 0 ? Dpi : DesignStepDpi;
    FStepRemainder = 0;
}

bool TScrollingTextModel::TimerTick(TScrollingCanvas& Canvas) {
    if (!FActive) return false;
    // Text not placed yet waits where it is until the control has a height.
    if (FScrolling && FPlaced) {
        // FStep pixels of the design per tick, scaled: whole pixels, with the rest carried on
        // to the next tick, so the text rises at the same speed across the page at any DPI.
        FStepRemainder += static_cast<std::int64_t>(FStep) * FDpi;
        const std::int64_t pixels = FStepRemainder / DesignStepDpi;
        FStepRemainder -= pixels * DesignStepDpi;
        FOffset -= static_cast<std::int32_t>(pixels);
    }
    FFirstLine = FOffset < 0 && FLineHeight > 0 ? -FOffset / FLineHeight : 0;
    FLastLine = FFirstLine + FVisibleLines + 1;
    if (FLastLine > LineCount() - 1) FLastLine = LineCount() - 1;

    Canvas.FillBackground(FBackColor);
    DrawPicture(Canvas);
    const int width = Canvas.Width();
    for (std::int32_t i = FLastLine; i >= FFirstLine; --i) {
        const TLineLook look = LineLook(FLines[static_cast<size_t>(i)], i == FHotLine, FColors);
        if (look.Kind == TLineKind::lkEmpty) continue;
        const int w = Canvas.TextWidth(look.Text, look.Style);
        Canvas.WriteText((width - w) / 2, i * FLineHeight + FOffset, look.Text, look.Style, look.Color);
    }

    // Every line has left at the top: the text enters again from the bottom.
    if (FFirstLine > LineCount() - 1) FOffset = Canvas.Height();
    return true;
}

void TScrollingTextModel::MouseMove(int Y) {
    // Before the first preparation nothing has been drawn, so no line is under the pointer.
    FHotLine = FLineHeight > 0 ? (Y - FOffset) / FLineHeight : -1;
    FHandCursor = false;
    if (HotLineIsLink()) {
        FHandCursor = true;
        FScrolling = false;
    } else {
        FScrolling = true;
    }
}

bool TScrollingTextModel::HotLineIsLink() const {
    return FHotLine >= 0 && FHotLine < LineCount() && IsLinkLine(FLines[static_cast<size_t>(FHotLine)]);
}

std::optional<std::string> TScrollingTextModel::MouseDown() const {
    if (!HotLineIsLink()) return std::nullopt;
    return FLines[static_cast<size_t>(FHotLine)];
}

}  // namespace grinpad
