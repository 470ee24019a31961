// The emoticon board on the real window: the status text under the pointer, the dragged
// text, and Snap To Grid on a real resize.

#include <gmock/gmock.h>

#include "MainFormFixture.h"
#include "WinText.h"

using namespace grinpad;
using namespace grinpad::test;

namespace {

std::string StatusBarWindowText(const TStatusBar& bar) {
    wchar_t text[256] = {};
    EXPECT_TRUE(SendMessageW(bar.Handle(), SB_ISSIMPLE, 0, 0)) << "one plain text, no panels";
    // In simple mode the bar's one text is read as its first part.
    SendMessageW(bar.Handle(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    return Narrow(text);
}

void MoveOver(const TControl& control, int x, int y, WPARAM keys = 0) {
    SendMessageW(control.Handle(), WM_MOUSEMOVE, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// Resizes the window so that its board gets the given client size, the way the user's
// dragging of the border does (a real WM_SIZE), and returns the board's size afterwards.
SIZE ResizeBoardTo(TFormMain& f, int boardWidth, int boardHeight) {
    RECT window{};
    GetWindowRect(f.Handle(), &window);
    const int dx = boardWidth - f.PaintBox->ClientWidth();
    const int dy = boardHeight - f.PaintBox->ClientHeight();
    SetWindowPos(f.Handle(), nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    return {f.PaintBox->ClientWidth(), f.PaintBox->ClientHeight()};
}

}  // namespace

class BoardTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        WriteBoardWindowSettings();
        Create().Show();
        PumpMessages();
    }
};

TEST_F(BoardTest, StatusTextNamesThePictureUnderThePointer) {
    TFormMain& f = *form;
    ResizeBoardTo(f, 474, 175);
    ASSERT_EQ(f.PaintBox->ClientWidth(), 474);  // 18 columns
    struct Case {
        int x, y;
        const char* status;
        intptr_t tag;
    };
    const Case cases[] = {
        {0, 0, "Drag and drop (smile) emoticon to Skype chat", 0},
        {24, 24, "Drag and drop (smile) emoticon to Skype chat", 0},
        {25, 0, "Drag and drop (sad) emoticon to Skype chat", 1},
        {460, 10, "", -1},                                                   // right of the 18th column
        {0, 25, "Drag and drop (yawn) emoticon to Skype chat", 18},  // first of the second row
        {200, 160, "", -1},                                                  // last row, right of picture 113
        {5 * 25 + 3, 3, "Drag and drop (wink) emoticon to Skype chat", 5},
        {-3, 10, "", -1},                                                    // left of the board, button held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        MoveOver(*f.PaintBox, c.x, c.y, c.x < 0 ? MK_LBUTTON : 0);
        EXPECT_EQ(f.StatusBar->SimpleText(), c.status);
        EXPECT_EQ(StatusBarWindowText(*f.StatusBar), c.status);
        if (c.tag >= 0) EXPECT_EQ(f.NativeDragSource->Tag, c.tag);
        else EXPECT_TRUE(f.NativeDragSource->Tag < 0 || f.NativeDragSource->Tag > 113);
    }
}

TEST_F(BoardTest, StatusBarIsWrittenOnlyWhenTheTextChangesAndStaysWhenThePointerLeaves) {
    TFormMain& f = *form;
    MoveOver(*f.PaintBox, 30, 5);
    const int updates = f.StatusBar->UpdateCount();
    MoveOver(*f.PaintBox, 31, 6);
    MoveOver(*f.PaintBox, 48, 20);
    EXPECT_EQ(f.StatusBar->UpdateCount(), updates) << "same picture, same text: no repaint of the bar";
    // Leaving the board for another control does not clear the text.
    MoveOver(*f.ButtonSave, 3, 3);
    SendMessageW(f.PaintBox->Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(StatusBarWindowText(*f.StatusBar), "Drag and drop (sad) emoticon to Skype chat");
}

TEST_F(BoardTest, DraggedTextComesFromTheLastHoveredPicture) {
    TFormMain& f = *form;
    struct Case {
        int x, y;
        const char* text;
    };
    const Case cases[] = {{5, 5, "(smile)"}, {16 * 25 + 1, 1, "(eg)"}, {3000, 3, ""}};
    for (const Case& c : cases) {
        MoveOver(*f.PaintBox, c.x, c.y);
        std::string text = "stale";
        f.NativeDragSource->DoGetStringData(text);
        EXPECT_EQ(text, c.text);
    }
    // Picture 91 is "(skype)".
    f.NativeDragSource->Tag = 91;
    std::string text;
    f.NativeDragSource->DoGetStringData(text);
    EXPECT_EQ(text, "(skype)");
}

TEST_F(BoardTest, SnapToGridTrimsTheWindowToWholeCells) {
    TFormMain& f = *form;
    const int frameWidth = f.Width() - f.PaintBox->ClientWidth();
    const int frameHeight = f.Height() - f.PaintBox->ClientHeight();

    // Off: the board keeps the size the user gave it.
    SIZE board = ResizeBoardTo(f, 480, 160);
    EXPECT_EQ(board.cx, 480);
    EXPECT_EQ(board.cy, 160);

    // On: ticking changes nothing by itself; the next resize trims 5 pixels of width and
    // 10 of height.
    f.CheckBoxSnapToGrid->SetChecked(true);
    EXPECT_EQ(f.PaintBox->ClientWidth(), 480);
    board = ResizeBoardTo(f, 500, 175);
    EXPECT_EQ(board.cx, 500);
    EXPECT_EQ(board.cy, 175);
    board = ResizeBoardTo(f, 480, 160);
    EXPECT_EQ(board.cx, 475);
    EXPECT_EQ(board.cy, 150);
    EXPECT_EQ(f.Width(), 475 + frameWidth);
    EXPECT_EQ(f.Height(), 150 + frameHeight);

    // A size that already fits stays as it is.
    board = ResizeBoardTo(f, 250, 100);
    EXPECT_EQ(board.cx, 250);
    EXPECT_EQ(board.cy, 100);
    board = ResizeBoardTo(f, 274, 124);
    EXPECT_EQ(board.cx, 250);
    EXPECT_EQ(board.cy, 100);
}

TEST_F(BoardTest, PaintDrawsThePicturesOnTheGrid) {
    TFormMain& f = *form;
    ResizeBoardTo(f, 475, 150);
    RedrawWindow(f.PaintBox->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    PumpMessages();
    // Draw the board into a bitmap of our own and compare a cell with the picture itself.
    HDC screen = GetDC(f.PaintBox->Handle());
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 475, 150);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(f.PaintBox->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    BitBlt(memory, 0, 0, 475, 150, screen, 0, 0, SRCCOPY);
    // The gap column right of picture 0 shows the background; picture 0 has colour inside.
    const COLORREF background = GetSysColor(COLOR_BTNFACE);
    int coloured = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (GetPixel(memory, x, y) != background) ++coloured;
    EXPECT_GT(coloured, 100) << "picture 0 is drawn at the top-left corner";
    for (int y = 0; y < 150; ++y) EXPECT_EQ(GetPixel(memory, 24, y), background) << "gap at x=24, y=" << y;
    // The last picture, 113, sits in row 5, column 18 of a 19-column board.
    int lastColoured = 0;
    for (int y = 125; y < 149; ++y)
        for (int x = 450; x < 474; ++x)
            if (GetPixel(memory, x, y) != background) ++lastColoured;
    EXPECT_GT(lastColoured, 50);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(f.PaintBox->Handle(), screen);
}

TEST_F(BoardTest, ANewSizeRepaintsTheWholeBoard) {
    // The pictures wrap at the board's width, so every new size moves pictures: the whole
    // board must be repainted, however the size came about.
    TFormMain& f = *form;
    auto settle = [&] {
        UpdateWindow(f.Handle());
        RedrawWindow(f.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        ValidateRect(f.PaintBox->Handle(), nullptr);
    };
    auto coversTheBoard = [&] {
        RECT client{};
        GetClientRect(f.PaintBox->Handle(), &client);
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(f.PaintBox->Handle(), update, FALSE);
        HRGN whole = CreateRectRgnIndirect(&client);
        const bool covered = CombineRgn(whole, whole, update, RGN_DIFF) == NULLREGION;
        DeleteObject(whole);
        DeleteObject(update);
        return covered;
    };
    const struct {
        const char* what;
        int dx;
    } steps[] = {{"shrinking", -60}, {"widening", 90}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The window, sized with no redraw asked for.
        settle();
        RECT window{};
        GetWindowRect(f.Handle(), &window);
        SetWindowPos(f.Handle(), nullptr, 0, 0, window.right - window.left + step.dx, window.bottom - window.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        EXPECT_TRUE(coversTheBoard()) << "after the window's resize";
        // The board alone, resized where nobody else redraws it.
        settle();
        const TRect bounds = f.PaintBox->BoundsRect();
        SetWindowPos(f.PaintBox->Handle(), nullptr, 0, 0, bounds.Width - 30, bounds.Height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        EXPECT_TRUE(coversTheBoard()) << "after the board's own resize";
        f.Realign();
    }
}
