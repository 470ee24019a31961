#include "ScrollingTextControl.h"

#include <windowsx.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "DibSection.h"
#include "OpenAddress.h"
#include "ScopedHandles.h"

namespace grinpad {

namespace {
constexpr UINT_PTR kTimerId = 1;

COLORREF ToColorRef(TColor color) { return static_cast<COLORREF>(color & 0xFFFFFF); }
}  // namespace

// The off-screen image: a 32-bit bitmap selected into a memory device context for the
// control's whole life, the four fonts of the line kinds made once, and a text buffer that
// is reused, so a tick allocates nothing.
class TScrollingText::TBufferCanvas : public TScrollingCanvas {
public:
    TBufferCanvas(const TPicture& picture, HFONT font) : picture_(picture), dc_(CreateCompatibleDC(nullptr)) {
        if (!dc_) throw std::runtime_error("Failed to create device context");
        SetFont(font);
        previousFont_ = SelectObject(dc_.get(), regular_);
        selectedFont_ = regular_;
        SetBkMode(dc_.get(), TRANSPARENT);  // text has no background box
        wide_.reserve(256);
    }

    // The regular font (the control's, for its DPI) and the three made from it.
    void SetFont(HFONT font) {
        regular_ = font;
        LOGFONTW base{};
        GetObjectW(font, sizeof(base), &base);
        LOGFONTW bold = base, italic = base, underline = base;
        bold.lfWeight = FW_BOLD;
        italic.lfItalic = TRUE;
        underline.lfUnderline = TRUE;
        if (dc_) SelectObject(dc_.get(), font);  // none of the old ones stays selected
        selectedFont_ = font;
        bold_.reset(CreateFontIndirectW(&bold));
        italic_.reset(CreateFontIndirectW(&italic));
        underline_.reset(CreateFontIndirectW(&underline));
        measured_.clear();
    }

    ~TBufferCanvas() override {
        PictureChanged();
        SelectObject(dc_.get(), previousFont_);
        if (previousBitmap_) SelectObject(dc_.get(), previousBitmap_);
    }

    TBufferCanvas(const TBufferCanvas&) = delete;
    TBufferCanvas& operator=(const TBufferCanvas&) = delete;

    HDC Dc() const { return dc_.get(); }
    int Allocations() const { return allocations_; }
    bool HasImage() const { return bitmap_ != nullptr; }

    void SetSize(int width, int height) override {
        width = std::max(0, width);
        height = std::max(0, height);
        if (width == width_ && height == height_) return;
        if (previousBitmap_) SelectObject(dc_.get(), previousBitmap_);
        previousBitmap_ = nullptr;
        bitmap_.reset();
        ReleaseBackdrop();
        // The image takes its new size only with its new bitmap: after a failed allocation
        // it has none, so the next preparation tries again, also at the same size.
        width_ = 0;
        height_ = 0;
        textRect_ = RECT{};
        if (width == 0 || height == 0) {
            width_ = width;
            height_ = height;
            return;
        }
        bitmap_ = CreateDibSection32(width, height);
        if (!bitmap_) throw std::runtime_error("Failed to create bitmap");
        previousBitmap_ = SelectObject(dc_.get(), bitmap_.get());
        width_ = width;
        height_ = height;
        textRect_ = RECT{0, 0, width, height};
        ++allocations_;
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }

    int TextHeight(std::string_view text) override { return Extent(text, TFontStyle::fsRegular).cy; }
    int TextWidth(std::string_view text, TFontStyle style) override { return Extent(text, style).cx; }

    // Within a tick (BeginTick … EndTick) background and picture are not drawn at once: the
    // tick starts from a kept backdrop (background and picture together), restoring only
    // where the previous tick wrote text, and EndTick tells the part that changed. Outside a
    // tick they are drawn at once.
    void FillBackground(TColor color) override {
        if (!bitmap_) return;
        background_ = ToColorRef(color);
        hasPicture_ = false;
        if (inTick_) {
            backdropWanted_ = true;
            return;
        }
        const RECT all{0, 0, width_, height_};
        SetDCBrushColor(dc_.get(), background_);
        FillRect(dc_.get(), &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        textRect_ = all;  // unknown contents: the next tick restores everything
    }

    TPictureSize PictureSize() const override { return {picture_.Width(), picture_.Height()}; }

    // The picture always lands on plain background, so it is blended over that colour once
    // and then only copied: a tick does no alpha blending.
    void DrawPicture(int x, int y) override {
        if (!bitmap_ || picture_.Empty()) return;
        if (inTick_) {
            hasPicture_ = true;
            pictureX_ = x;
            pictureY_ = y;
            return;
        }
        BlitPicture(dc_.get(), x, y);
    }

    void BeginTick() {
        inTick_ = true;
        backdropWanted_ = false;
        dirty_ = RECT{};
    }

    // Ends a tick; returns the part of the image that changed.
    RECT EndTick() {
        ApplyBackdrop();
        WriteHeldTexts();
        inTick_ = false;
        return dirty_;
    }

    // The picture was replaced: its flattened copy and the backdrop are made again at the
    // next draw.
    void PictureChanged() {
        ReleaseFlat();
        ReleaseBackdrop();
    }

    // Within a tick the texts are held and written at its end, a font at a time (lines do not
    // overlap, so the order they are written in shows nowhere).
    void WriteText(int x, int y, std::string_view text, TFontStyle style, TColor color) override {
        if (!bitmap_) return;
        ApplyBackdrop();
        if (inTick_) {
            if (held_.size() == heldCount_) held_.emplace_back();
            THeldText& held = held_[heldCount_++];
            held.X = x;
            held.Y = y;
            held.Text.assign(text);  // the held texts' buffers are reused from tick to tick
            held.Font = Font(style);
            held.Color = ToColorRef(color);
        } else {
            Widen(text);
            Write(x, y, Font(style), ToColorRef(color));
        }
        // Where the text goes, with room for italic overhang and smoothing.
        const SIZE size = Extent(text, style);
        const int margin = std::max(2, static_cast<int>(size.cy) / 3);
        RECT r{x - margin, y, x + size.cx + margin, y + size.cy + 1};
        const RECT all{0, 0, width_, height_};
        IntersectRect(&r, &r, &all);
        UnionRect(&textRect_, &textRect_, &r);
        UnionRect(&dirty_, &dirty_, &r);
    }

private:
    // Writes wide_ at x, y in that font and colour.
    void Write(int x, int y, HFONT font, COLORREF color) {
        UseFont(font);
        if (color != textColor_) {
            textColor_ = color;
            SetTextColor(dc_.get(), textColor_);
        }
        TextOutW(dc_.get(), x, y, wide_.data(), static_cast<int>(wide_.size()));
    }

    // The tick's texts: first those in the font that is selected, then each other font once.
    void WriteHeldTexts() {
        HFONT fonts[] = {selectedFont_, regular_, bold_.get(), italic_.get(), underline_.get()};
        for (size_t f = 0; f < std::size(fonts); ++f) {
            if (!fonts[f] || std::find(fonts, fonts + f, fonts[f]) != fonts + f) continue;
            for (size_t i = 0; i < heldCount_; ++i) {
                const THeldText& held = held_[i];
                if (held.Font != fonts[f]) continue;
                Widen(held.Text);
                Write(held.X, held.Y, held.Font, held.Color);
            }
        }
        heldCount_ = 0;
    }

    struct THeldText {
        int X = 0;
        int Y = 0;
        std::string Text;
        HFONT Font = nullptr;
        COLORREF Color = 0;
    };
    std::vector<THeldText> held_;
    size_t heldCount_ = 0;

    void BlitPicture(HDC dc, int x, int y) {
        if (!flat_ || flatColor_ != background_) Flatten();
        if (flat_)
            BitBlt(dc, x, y, picture_.Width(), picture_.Height(), flatDc_.get(), 0, 0, SRCCOPY);
        else
            picture_.Draw(dc, x, y);
    }

    // The tick's background and picture, from the kept backdrop: made again when anything
    // in it changed, else restored only where text was.
    void ApplyBackdrop() {
        if (!inTick_ || !backdropWanted_) return;
        backdropWanted_ = false;
        const RECT all{0, 0, width_, height_};
        const bool same = backdrop_ && backdropColor_ == background_ && backdropHasPicture_ == hasPicture_ &&
                          (!hasPicture_ || (backdropPictureX_ == pictureX_ && backdropPictureY_ == pictureY_));
        if (!same) {
            MakeBackdrop();
            if (!backdrop_) {  // no memory for it: draw the plain way
                SetDCBrushColor(dc_.get(), background_);
                FillRect(dc_.get(), &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
                if (hasPicture_) BlitPicture(dc_.get(), pictureX_, pictureY_);
                UnionRect(&dirty_, &dirty_, &all);
                textRect_ = all;
                return;
            }
            textRect_ = all;
        }
        if (!IsRectEmpty(&textRect_)) {
            BitBlt(dc_.get(), textRect_.left, textRect_.top, textRect_.right - textRect_.left,
                   textRect_.bottom - textRect_.top, backdropDc_.get(), textRect_.left, textRect_.top, SRCCOPY);
            UnionRect(&dirty_, &dirty_, &textRect_);
        }
        textRect_ = RECT{};
    }

    void MakeBackdrop() {
        ReleaseBackdrop();
        if (!backdropDc_) backdropDc_.reset(CreateCompatibleDC(nullptr));
        if (!backdropDc_ || width_ <= 0 || height_ <= 0) return;
        backdrop_ = CreateDibSection32(width_, height_);
        if (!backdrop_) return;
        previousBackdrop_ = SelectObject(backdropDc_.get(), backdrop_.get());
        const RECT all{0, 0, width_, height_};
        SetDCBrushColor(backdropDc_.get(), background_);
        FillRect(backdropDc_.get(), &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        if (hasPicture_) BlitPicture(backdropDc_.get(), pictureX_, pictureY_);
        backdropColor_ = background_;
        backdropHasPicture_ = hasPicture_;
        backdropPictureX_ = pictureX_;
        backdropPictureY_ = pictureY_;
    }

    void ReleaseBackdrop() {
        if (backdropDc_ && previousBackdrop_) SelectObject(backdropDc_.get(), previousBackdrop_);
        previousBackdrop_ = nullptr;
        backdrop_.reset();
    }

    void ReleaseFlat() {
        if (flatDc_ && previousFlat_) SelectObject(flatDc_.get(), previousFlat_);
        previousFlat_ = nullptr;
        flat_.reset();
    }

    // Blends the picture over the background colour once. Only the old flattened copy goes:
    // the backdrop may be the one being made right now (it records its own colour, so a
    // backdrop of another colour is made again anyway).
    void Flatten() {
        ReleaseFlat();
        if (!flatDc_) flatDc_.reset(CreateCompatibleDC(nullptr));
        if (!flatDc_) return;
        flat_ = CreateDibSection32(picture_.Width(), picture_.Height());
        if (!flat_) return;
        previousFlat_ = SelectObject(flatDc_.get(), flat_.get());
        const RECT all{0, 0, picture_.Width(), picture_.Height()};
        SetDCBrushColor(flatDc_.get(), background_);
        FillRect(flatDc_.get(), &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        picture_.Draw(flatDc_.get(), 0, 0);
        flatColor_ = background_;
    }

    HFONT Font(TFontStyle style) const {
        switch (style) {
        case TFontStyle::fsBold: return bold_ ? bold_.get() : regular_;
        case TFontStyle::fsItalic: return italic_ ? italic_.get() : regular_;
        case TFontStyle::fsUnderline: return underline_ ? underline_.get() : regular_;
        case TFontStyle::fsRegular: break;
        }
        return regular_;
    }

    // Selects the font unless it is selected already: under Wine each selection of a font
    // asks the X server's resource database again, and the lines of one tick share few fonts.
    void UseFont(HFONT font) {
        if (font == selectedFont_) return;
        SelectObject(dc_.get(), font);
        selectedFont_ = font;
    }

    // The size of a text in a style. The same few lines are measured on every tick, and a
    // measurement goes all the way through the font machinery, so sizes are kept.
    SIZE Extent(std::string_view text, TFontStyle style) {
        for (const TMeasured& m : measured_)
            if (m.Style == style && m.Text == text) return m.Size;
        Widen(text);
        UseFont(Font(style));
        SIZE size{};
        GetTextExtentPoint32W(dc_.get(), wide_.data(), static_cast<int>(wide_.size()), &size);
        if (measured_.size() >= 64) measured_.clear();
        measured_.push_back({style, std::string(text), size});
        return size;
    }

    struct TMeasured {
        TFontStyle Style;
        std::string Text;
        SIZE Size;
    };
    std::vector<TMeasured> measured_;

    // UTF-8 to UTF-16 into the reused buffer; it grows only for a line longer than any before.
    void Widen(std::string_view text) {
        if (text.empty()) {
            wide_.clear();
            return;
        }
        const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        wide_.resize(static_cast<size_t>(std::max(0, length)));
        if (length > 0)
            MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide_.data(), length);
    }

    const TPicture& picture_;
    UniqueMemoryDc dc_;
    COLORREF background_ = 0;
    // The picture blended over the background colour flatColor_.
    UniqueMemoryDc flatDc_;
    UniqueHBitmap flat_;
    HGDIOBJ previousFlat_ = nullptr;
    COLORREF flatColor_ = 0;
    // Background and picture as a tick starts from them, and what they were made of.
    UniqueMemoryDc backdropDc_;
    UniqueHBitmap backdrop_;
    HGDIOBJ previousBackdrop_ = nullptr;
    COLORREF backdropColor_ = 0;
    bool backdropHasPicture_ = false;
    int backdropPictureX_ = 0;
    int backdropPictureY_ = 0;
    // The tick under way: what it asked for, where text is now, and what changed.
    bool inTick_ = false;
    bool backdropWanted_ = false;
    bool hasPicture_ = false;
    int pictureX_ = 0;
    int pictureY_ = 0;
    RECT textRect_{};
    RECT dirty_{};
    UniqueHBitmap bitmap_;
    HGDIOBJ previousBitmap_ = nullptr;
    HGDIOBJ previousFont_ = nullptr;
    HFONT regular_ = nullptr;  // not owned
    HFONT selectedFont_ = nullptr;
    COLORREF textColor_ = 0;  // a new device context's
    UniqueHFont bold_;
    UniqueHFont italic_;
    UniqueHFont underline_;
    std::wstring wide_;
    int width_ = 0;
    int height_ = 0;
    int allocations_ = 0;
};

TScrollingText::TScrollingText(TControl* parent)
    : TControl(parent), FBuffer(std::make_unique<TBufferCanvas>(FPicture, Font())) {
    // Every paint covers the whole area, so the background is never erased first.
    SetWindowClass(nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0);
    FModel.SetDpi(Dpi());
}

void TScrollingText::DpiChanged() {
    // The text in the font for the new DPI, rising by it; the buffer is made again at the
    // size the layout gives next (or now, at the present one).
    FBuffer->SetFont(Font());
    FModel.SetDpi(Dpi());
    PrepareBuffer();
}

TScrollingText::~TScrollingText() {
    if (FTimerEnabled && HandleAllocated()) KillTimer(Handle(), kTimerId);
    FTimerEnabled = false;
    DestroyHandle();
}

void TScrollingText::SetActive(bool value) {
    FModel.SetActive(value, ClientWidth(), ClientHeight(), *FBuffer);
    if (FModel.Active() && !FTimerEnabled && Handle()) {
        FTimerEnabled = SetTimer(Handle(), kTimerId, TScrollingTextModel::TimerInterval, nullptr) != 0;
    } else if (!FModel.Active() && FTimerEnabled) {
        KillTimer(Handle(), kTimerId);
        FTimerEnabled = false;
    }
    Invalidate();
}

void TScrollingText::SetPicture(const TPicture& value) {
    FPicture.Assign(value);
    FBuffer->PictureChanged();
}

void TScrollingText::PrepareBuffer() { FModel.PrepareBuffer(ClientWidth(), ClientHeight(), *FBuffer); }

void TScrollingText::ApplyPosition() {
    TControl::ApplyPosition();
    // Every change of position or size prepares the buffer again, whether on or off.
    if (bounds_ == FPreparedBounds) return;
    // Recorded once prepared: a preparation that failed is tried again at the same bounds.
    PrepareBuffer();
    FPreparedBounds = bounds_;
}

void TScrollingText::TimerTick() {
    // Only what the tick changed is painted again.
    FBuffer->BeginTick();
    const bool drawn = FModel.TimerTick(*FBuffer);
    const RECT changed = FBuffer->EndTick();
    if (drawn && HandleAllocated() && !IsRectEmpty(&changed)) InvalidateRect(Handle(), &changed, FALSE);
}

void TScrollingText::UpdateCursor() const {
    SetCursor(LoadCursorW(nullptr, FModel.HandCursor() ? IDC_HAND : IDC_ARROW));
}

HDC TScrollingText::BufferDC() const { return FBuffer->Dc(); }
int TScrollingText::BufferWidth() const { return FBuffer->Width(); }
int TScrollingText::BufferHeight() const { return FBuffer->Height(); }
int TScrollingText::BufferAllocations() const { return FBuffer->Allocations(); }

bool TScrollingText::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Handle(), &ps);
        if (FModel.Active() && FBuffer->HasImage()) {
            BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                   ps.rcPaint.bottom - ps.rcPaint.top, FBuffer->Dc(), ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        } else {
            // Off, the control draws nothing: the page's own background shows.
            FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
        }
        EndPaint(Handle(), &ps);
        result = 0;
        return true;
    }
    case WM_TIMER:
        if (wParam != kTimerId) return false;
        TimerTick();
        result = 0;
        return true;
    case WM_SETCURSOR:
        if (LOWORD(lParam) != HTCLIENT) return false;
        UpdateCursor();
        result = TRUE;
        return true;
    case WM_MOUSEMOVE:
        // After the control's own mouse-move event.
        FModel.MouseMove(GET_Y_LPARAM(lParam));
        UpdateCursor();
        return false;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDBLCLK:
        // After the control's own mouse-down event: the link found at the last movement.
        if (const std::optional<std::string> line = FModel.MouseDown()) OpenAddress(*line);
        return false;
    default:
        return false;
    }
}

}  // namespace grinpad
