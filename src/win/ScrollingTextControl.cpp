/*
 * Shows moving text in a child window by way of an off-screen image. The model decides what to
 * draw and calls the canvas to size the image, measure text and paint it; the window procedure
 * only copies the finished image to the screen. A timer drives the model while it is active, and a
 * tick asks for a repaint only when the model reports a change. Mouse messages go to the model
 * too, which answers whether the hand cursor applies and which line, if any, to open.
 */
#include "ScrollingTextControl.h"

#include <windowsx.h>

#include <algorithm>
#include <stdexcept>

#include "OpenAddress.h"
#include "ScopedHandles.h"

namespace grinpad {

namespace {
// Shared by SetTimer, KillTimer and the WM_TIMER test, which leaves ticks with another id
// unhandled.
constexpr UINT_PTR kTimerId = 1;

// Drops the top byte, because GDI gives a non-zero top byte in a COLORREF a meaning of its own:
// 0x01123456 becomes 0x00123456.
COLORREF ToColorRef(TColor color) { return static_cast<COLORREF>(color & 0xFFFFFF); }
}  // namespace

// The off-screen image: a 32-bit bitmap selected into a memory device context for the
// control's whole life, the four fonts of the line kinds made once, and a text buffer that
// is reused, so a tick allocates nothing.
class TScrollingText::TBufferCanvas : public TScrollingCanvas {
public:
    explicit TBufferCanvas(const TPicture& picture) : picture_(picture), dc_(CreateCompatibleDC(nullptr)) {
        if (!dc_) throw std::runtime_error("Failed to create device context");
        LOGFONTW base{};
        // The three variants start as copies of the message font and change one attribute each, so
        // face and size stay the same across styles.
        GetObjectW(MessageFont(), sizeof(base), &base);
        LOGFONTW bold = base, italic = base, underline = base;
        bold.lfWeight = FW_BOLD;
        italic.lfItalic = TRUE;
        underline.lfUnderline = TRUE;
        bold_.reset(CreateFontIndirectW(&bold));
        italic_.reset(CreateFontIndirectW(&italic));
        underline_.reset(CreateFontIndirectW(&underline));
        // The font the context came with is kept for the destructor, which must select it back
        // before the fonts made here are deleted.
        previousFont_ = SelectObject(dc_.get(), MessageFont());
        SetBkMode(dc_.get(), TRANSPARENT);  // text has no background box
        wide_.reserve(256);
    }

    ~TBufferCanvas() override {
        // Runs before the members are destroyed, so neither the fonts nor the bitmap are still
        // selected when their handles are deleted.
        SelectObject(dc_.get(), previousFont_);
        if (previousBitmap_) SelectObject(dc_.get(), previousBitmap_);
    }

    TBufferCanvas(const TBufferCanvas&) = delete;
    TBufferCanvas& operator=(const TBufferCanvas&) = delete;

    HDC Dc() const { return dc_.get(); }
    int Allocations() const { return allocations_; }
    bool HasImage() const { return bitmap_ != nullptr; }

    // Replaces the image when the size changes. Negative sizes count as 0, and a size such as 300
    // by 0 is recorded but leaves no bitmap, so the drawing methods then do nothing while
    // measuring still works.
    void SetSize(int width, int height) override {
        width = std::max(0, width);
        height = std::max(0, height);
        // An unchanged size keeps the bitmap with its contents and does not raise the allocation
        // count.
        if (width == width_ && height == height_) return;
        // GDI does not delete a bitmap that is selected into a device context, so the old one is
        // taken out before it is released.
        if (previousBitmap_) SelectObject(dc_.get(), previousBitmap_);
        // Null also means that no bitmap of ours is selected; the destructor relies on that.
        previousBitmap_ = nullptr;
        bitmap_.reset();
        width_ = width;
        height_ = height;
        if (width == 0 || height == 0) return;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = width;
        // A negative height makes the rows run from top to bottom.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_.reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!bitmap_) throw std::runtime_error("Failed to create bitmap");
        previousBitmap_ = SelectObject(dc_.get(), bitmap_.get());
        ++allocations_;
    }

    int Width() const override { return width_; }
    int Height() const override { return height_; }

    // Measuring needs only the font in the device context, so it does not depend on a bitmap being
    // there.
    int TextHeight(std::string_view text) override { return Extent(text, TFontStyle::fsRegular).cy; }
    int TextWidth(std::string_view text, TFontStyle style) override { return Extent(text, style).cx; }

    void FillBackground(TColor color) override {
        if (!bitmap_) return;
        const RECT all{0, 0, width_, height_};
        // The stock DC brush takes its colour from the device context, so no brush has to be
        // created and deleted for a fill.
        SetDCBrushColor(dc_.get(), ToColorRef(color));
        FillRect(dc_.get(), &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    }

    TPictureSize PictureSize() const override { return {picture_.Width(), picture_.Height()}; }

    void DrawPicture(int x, int y) override {
        if (bitmap_) picture_.Draw(dc_.get(), x, y);
    }

    void WriteText(int x, int y, std::string_view text, TFontStyle style, TColor color) override {
        if (!bitmap_) return;
        Widen(text);
        // Each call selects its own font and leaves it selected; measuring does the same, so
        // neither depends on what ran before.
        SelectObject(dc_.get(), Font(style));
        SetTextColor(dc_.get(), ToColorRef(color));
        TextOutW(dc_.get(), x, y, wide_.data(), static_cast<int>(wide_.size()));
    }

private:
    HFONT Font(TFontStyle style) const {
        switch (style) {
        // A font that could not be created leaves a null handle, and the text is then drawn in the
        // plain message font.
        case TFontStyle::fsBold: return bold_ ? bold_.get() : MessageFont();
        case TFontStyle::fsItalic: return italic_ ? italic_.get() : MessageFont();
        case TFontStyle::fsUnderline: return underline_ ? underline_.get() : MessageFont();
        case TFontStyle::fsRegular: break;
        }
        return MessageFont();
    }

    SIZE Extent(std::string_view text, TFontStyle style) {
        Widen(text);
        SelectObject(dc_.get(), Font(style));
        SIZE size{};
        GetTextExtentPoint32W(dc_.get(), wide_.data(), static_cast<int>(wide_.size()), &size);
        return size;
    }

    // UTF-8 to UTF-16 into the reused buffer; it grows only for a line longer than any before.
    void Widen(std::string_view text) {
        if (text.empty()) {
            wide_.clear();
            return;
        }
        // The first call only counts. The size is passed explicitly because a string_view need not
        // end in a zero, so the result holds no terminator either: the two bytes of "é" give a
        // length of 1.
        const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        wide_.resize(static_cast<size_t>(std::max(0, length)));
        if (length > 0)
            MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide_.data(), length);
    }

    // Refers to the control's own picture, so one assigned later is drawn without making a new
    // canvas.
    const TPicture& picture_;
    // Declared before the bitmap and fonts so that it is destroyed after them.
    UniqueMemoryDc dc_;
    UniqueHBitmap bitmap_;
    HGDIOBJ previousBitmap_ = nullptr;
    HGDIOBJ previousFont_ = nullptr;
    UniqueHFont bold_;
    UniqueHFont italic_;
    UniqueHFont underline_;
    std::wstring wide_;
    int width_ = 0;
    int height_ = 0;
    int allocations_ = 0;
};

// The canvas exists before the window is created, so messages sent during creation find it in
// place.
TScrollingText::TScrollingText(TControl* parent)
    : TControl(parent), FBuffer(std::make_unique<TBufferCanvas>(FPicture)) {
    // Every paint covers the whole area, so the background is never erased first.
    CreateOwnWindow(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0);
}

// The window is destroyed here, while the model and the buffer still exist for messages sent
// during its destruction.
TScrollingText::~TScrollingText() {
    if (FTimerEnabled && Handle()) KillTimer(Handle(), kTimerId);
    FTimerEnabled = false;
    DestroyHandle();
}

// The timer follows what the model reports afterwards, not the value passed in. FTimerEnabled
// prevents a second start, and since it stays false when SetTimer fails, a later call can try
// again.
void TScrollingText::SetActive(bool value) {
    FModel.SetActive(value, ClientWidth(), ClientHeight(), *FBuffer);
    if (FModel.Active() && !FTimerEnabled && Handle()) {
        FTimerEnabled = SetTimer(Handle(), kTimerId, TScrollingTextModel::TimerInterval, nullptr) != 0;
    } else if (!FModel.Active() && FTimerEnabled) {
        KillTimer(Handle(), kTimerId);
        FTimerEnabled = false;
    }
    // WM_PAINT chooses between image and plain background by the model's state, so a switch needs
    // a repaint.
    Invalidate();
}

void TScrollingText::SetPicture(const TPicture& value) { FPicture.Assign(value); }

void TScrollingText::PrepareBuffer() { FModel.PrepareBuffer(ClientWidth(), ClientHeight(), *FBuffer); }

void TScrollingText::ApplyPosition() {
    TControl::ApplyPosition();
    // Every change of position or size prepares the buffer again, whether on or off.
    if (bounds_ == FPreparedBounds) return;
    // Remembered so that another call with the same bounds returns above without preparing the
    // buffer again.
    FPreparedBounds = bounds_;
    PrepareBuffer();
}

void TScrollingText::TimerTick() {
    if (FModel.TimerTick(*FBuffer) && Handle()) InvalidateRect(Handle(), nullptr, FALSE);
}

void TScrollingText::UpdateCursor() const {
    SetCursor(LoadCursorW(nullptr, FModel.HandCursor() ? IDC_HAND : IDC_ARROW));
}

HDC TScrollingText::BufferDC() const { return FBuffer->Dc(); }
int TScrollingText::BufferWidth() const { return FBuffer->Width(); }
int TScrollingText::BufferHeight() const { return FBuffer->Height(); }
int TScrollingText::BufferAllocations() const { return FBuffer->Allocations(); }

// Returns true with `result` set when the message is finished here; false leaves it to the caller,
// even where the model has already been told.
bool TScrollingText::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_ERASEBKGND:
        // Tells Windows that the background is taken care of.
        result = 1;
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run in either state, because Windows keeps sending WM_PAINT
        // until the area is validated.
        HDC dc = BeginPaint(Handle(), &ps);
        if (FModel.Active() && FBuffer->HasImage()) {
            BitBlt(dc, 0, 0, FBuffer->Width(), FBuffer->Height(), FBuffer->Dc(), 0, 0, SRCCOPY);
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
        // The low word is the hit-test code; cursors outside the client area are not ours to set.
        if (LOWORD(lParam) != HTCLIENT) return false;
        UpdateCursor();
        result = TRUE;
        return true;
    case WM_MOUSEMOVE:
        // After the control's own mouse-move event.
        FModel.MouseMove(GET_Y_LPARAM(lParam));
        // WM_SETCURSOR arrives before the movement it belongs to, when the model still knows the
        // previous position, so the cursor is set again here.
        UpdateCursor();
        return false;
    // With double clicks enabled, the second press arrives as a DBLCLK message instead of a DOWN
    // message, so both kinds are listed.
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
