#pragma once
// TScrollingText: lines of text rolling slowly upwards over a white background and a centred
// picture, like film credits (the rules are TScrollingTextModel's). It draws into an
// off-screen bitmap on every tick of a 33 ms timer that runs only while the control is on,
// and each paint is one copy of that bitmap, so nothing flickers. Links show the hand
// cursor; a press on the link under the pointer opens it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Controls.h"
#include "Picture.h"
#include "ScrollingText.h"

namespace grinpad {

class TScrollingText : public TControl {
public:
    explicit TScrollingText(TControl* parent);
    ~TScrollingText() override;

    // The text, one entry per line; changes show from the next tick on.
    std::vector<std::string>& Lines() { return FModel.Lines(); }
    // Replaces the text by a whole text, split at its line breaks.
    void SetLinesText(std::string_view text) { FModel.SetLinesText(text); }

    bool Active() const { return FModel.Active(); }
    // Switching on prepares the buffer at the control's size and starts the timer; switching
    // off stops it. The scroll position stays.
    void SetActive(bool value);

    const TPicture& Picture() const { return FPicture; }
    // Copies the picture; the caller keeps its own.
    void SetPicture(const TPicture& value);

    // The timer's routine: one step of the scrolling.
    void TimerTick();

    // State, for the owner and for tests.
    const TScrollingTextModel& Model() const { return FModel; }
    bool TimerEnabled() const { return FTimerEnabled; }
    // The off-screen image (for tests that look at its pixels).
    HDC BufferDC() const;
    int BufferWidth() const;
    int BufferHeight() const;
    // How often the off-screen bitmap has been allocated.
    int BufferAllocations() const;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void ApplyPosition() override;
    void DpiChanged() override;

private:
    class TBufferCanvas;
    void PrepareBuffer();
    void UpdateCursor() const;

    TScrollingTextModel FModel;
    TPicture FPicture;
    std::unique_ptr<TBufferCanvas> FBuffer;
    bool FTimerEnabled = false;
    TRect FPreparedBounds{-1, -1, -1, -1};
};

}  // namespace grinpad
