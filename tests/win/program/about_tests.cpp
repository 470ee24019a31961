// The scrolling-text control on real windows, and the About page that creates it while the
// page is current, under Wine.

#include <gmock/gmock.h>

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AboutText.h"
#include "MainFormFixture.h"
#include "OpenAddress.h"
#include "Picture.h"
#include "ResourceIds.h"
#include "ScrollingTextControl.h"

using namespace grinpad;
using namespace grinpad::test;

namespace {

std::vector<unsigned char> AboutPictureData() {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(IDR_ABOUT_PICTURE), MAKEINTRESOURCEW(RT_GRINPAD_DATA));
    if (!info) return {};
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, info)));
    return {data, data + SizeofResource(module, info)};
}

// Records the addresses the open-address service is asked to open, for the life of the object.
class TOpenedAddresses {
public:
    TOpenedAddresses() {
        previous_ = SetOpenAddressService([this](const std::string& address) { opened.push_back(address); });
    }
    ~TOpenedAddresses() { SetOpenAddressService(std::move(previous_)); }
    std::vector<std::string> opened;

private:
    TOpenAddressService previous_;
};

// The WM_TIMER messages that arrive for a window within the given time.
int TimerMessagesFor(HWND hwnd, int milliseconds) {
    int count = 0;
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TIMER && msg.hwnd == hwnd) ++count;
            if (msg.message == WM_QUIT) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (GetTickCount() < end);
    return count;
}

struct TRgb {
    int r, g, b;
};
TRgb Rgb(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }

// Whether any pixel in rows top..bottom-1 of the image matches.
template <typename Pred>
bool AnyPixelInRows(HDC dc, int width, int top, int bottom, Pred pred) {
    for (int y = std::max(0, top); y < bottom; ++y)
        for (int x = 0; x < width; ++x)
            if (pred(Rgb(GetPixel(dc, x, y)))) return true;
    return false;
}

bool IsBlackish(TRgb c) { return c.r < 90 && c.g < 90 && c.b < 90; }
bool IsBluish(TRgb c) { return c.b > 180 && c.r < 90 && c.g < 90; }
bool IsReddish(TRgb c) { return c.r > 180 && c.g < 90 && c.b < 90; }

}  // namespace

// ---------------------------------------------------------------------------------------
// The control on its own, on a plain window.

class ScrollingTextControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>();
        form->SetClientSize(320, 200);
        form->Show();
        control = std::make_unique<TScrollingText>(form.get());
        control->SetBounds(0, 0, 300, 160);
        PumpMessages(20);
    }
    void TearDown() override {
        control.reset();
        form.reset();
        PumpMessages(10);
    }
    // Ticks until line 0's top is at the top edge.
    void ScrollToTop() {
        while (control->Model().Offset() > 0) control->TimerTick();
    }
    int LineMiddle(int line) const {
        return control->Model().Offset() + line * control->Model().LineHeight() + control->Model().LineHeight() / 2;
    }
    void MoveTo(int y) { SendMessageW(control->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(150, y)); }
    HCURSOR CursorShown() {
        SendMessageW(control->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(control->Handle()),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    }

    std::unique_ptr<TForm> form;
    std::unique_ptr<TScrollingText> control;
};

TEST_F(ScrollingTextControlTest, BufferFollowsTheBoundsAndIsReallocatedOnlyWhenTheSizeChanges) {
    EXPECT_EQ(control->BufferWidth(), 300);
    EXPECT_EQ(control->BufferHeight(), 160);
    EXPECT_EQ(control->Model().Offset(), 160) << "prepared at its size while still off";
    EXPECT_GT(control->Model().LineHeight(), 8);
    EXPECT_EQ(control->Model().VisibleLines(), 160 / control->Model().LineHeight());
    EXPECT_EQ(control->BufferAllocations(), 1);

    control->Lines() = {"one", "two", "three"};
    control->SetActive(true);
    for (int i = 0; i < 100; ++i) control->TimerTick();
    control->SetBounds(0, 0, 300, 160);
    control->SetBounds(10, 5, 300, 160);  // moved, same size
    EXPECT_EQ(control->BufferAllocations(), 1);
    EXPECT_EQ(control->Model().Offset(), 60);

    control->SetBounds(0, 0, 200, 100);
    EXPECT_EQ(control->BufferAllocations(), 2);
    EXPECT_EQ(control->BufferWidth(), 200);
    EXPECT_EQ(control->BufferHeight(), 100);
    EXPECT_EQ(control->Model().Offset(), 60) << "resizing keeps the scroll position";
}

TEST_F(ScrollingTextControlTest, PictureIsACopyDrawnCentredOnTheWhiteBackground) {
    TPicture picture;
    picture.LoadFromData(AboutPictureData());
    ASSERT_EQ(picture.Width(), 200);
    ASSERT_EQ(picture.Height(), 200);
    control->SetPicture(picture);
    picture.Clear();
    ASSERT_EQ(control->Picture().Width(), 200) << "the control keeps its own copy";
    control->SetActive(true);
    control->TimerTick();

    HDC buffer = control->BufferDC();
    // The emblem's centre (pale grey) lands on the buffer's centre; its corners are
    // transparent and show the white background; outside it is white too.
    EXPECT_EQ(GetPixel(buffer, 150, 80), RGB(223, 223, 223));
    EXPECT_EQ(GetPixel(buffer, 150 - 100 + 1, 80 - 100 + 101), RGB(255, 255, 255)) << "transparent left edge";
    EXPECT_EQ(GetPixel(buffer, 20, 5), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(buffer, 280, 150), RGB(255, 255, 255));
}

TEST_F(ScrollingTextControlTest, LinesAreDrawnInTheirColoursAndThePaintIsTheBuffer) {
    control->Lines() = {"#Heading", "Plain line", "http://x.example/", "HTTP://Y.EXAMPLE/"};
    control->SetActive(true);
    ScrollToTop();
    const int h = control->Model().LineHeight();
    HDC buffer = control->BufferDC();
    EXPECT_TRUE(AnyPixelInRows(buffer, 300, 0, h, IsBlackish)) << "bold heading";
    EXPECT_TRUE(AnyPixelInRows(buffer, 300, h, 2 * h, IsBlackish)) << "plain";
    EXPECT_FALSE(AnyPixelInRows(buffer, 300, h, 2 * h, IsBluish));
    EXPECT_TRUE(AnyPixelInRows(buffer, 300, 2 * h, 3 * h, IsBluish)) << "link";
    EXPECT_FALSE(AnyPixelInRows(buffer, 300, 2 * h, 3 * h, IsReddish));
    EXPECT_FALSE(AnyPixelInRows(buffer, 300, 3 * h, 4 * h, IsBluish)) << "capitals make no link";
    EXPECT_FALSE(AnyPixelInRows(buffer, 300, 4 * h, 160, IsBlackish)) << "nothing below the text";

    // The pointer on the link: red, paused, hand cursor.
    MoveTo(LineMiddle(2));
    EXPECT_EQ(CursorShown(), LoadCursorW(nullptr, IDC_HAND));
    control->TimerTick();
    EXPECT_TRUE(AnyPixelInRows(buffer, 300, 2 * h, 3 * h, IsReddish)) << "hot link";
    EXPECT_FALSE(AnyPixelInRows(buffer, 300, 2 * h, 3 * h, IsBluish));
    const int offset = control->Model().Offset();
    for (int i = 0; i < 5; ++i) control->TimerTick();
    EXPECT_EQ(control->Model().Offset(), offset) << "paused over the link";

    // What reaches the screen is the buffer, copied whole.
    RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC screen = GetDC(control->Handle());
    int differ = 0;
    for (int y = 0; y < 160; y += 3)
        for (int x = 0; x < 300; x += 3)
            if (GetPixel(screen, x, y) != GetPixel(buffer, x, y)) ++differ;
    ReleaseDC(control->Handle(), screen);
    EXPECT_EQ(differ, 0);

    // Onto the plain line: the arrow, and the scrolling goes on.
    MoveTo(LineMiddle(1));
    EXPECT_EQ(CursorShown(), LoadCursorW(nullptr, IDC_ARROW));
    control->TimerTick();
    EXPECT_EQ(control->Model().Offset(), offset - 1);
}

TEST_F(ScrollingTextControlTest, APressOnAHotLinkOpensItAndAPressElsewhereOnlyRaisesTheEvent) {
    TOpenedAddresses service;
    int mouseDowns = 0;
    control->OnMouseDown = [&](TObject* sender, TMouseButton, TShiftState, int, int) {
        EXPECT_EQ(sender, control.get());
        ++mouseDowns;
    };
    control->Lines() = {"Plain", "http://x.example/", "https://y.example/"};
    control->SetActive(true);
    ScrollToTop();

    MoveTo(LineMiddle(0));
    SendMessageW(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, LineMiddle(0)));
    SendMessageW(control->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(150, LineMiddle(0)));
    EXPECT_THAT(service.opened, testing::IsEmpty());
    EXPECT_EQ(mouseDowns, 1);

    MoveTo(LineMiddle(2));
    SendMessageW(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, LineMiddle(2)));
    SendMessageW(control->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(150, LineMiddle(2)));
    EXPECT_THAT(service.opened, testing::IsEmpty()) << "another scheme is no link";

    // Any button opens the hot link; the line is the one of the last movement, not of the press.
    MoveTo(LineMiddle(1));
    SendMessageW(control->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(150, LineMiddle(0)));
    SendMessageW(control->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(150, LineMiddle(0)));
    SendMessageW(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, LineMiddle(1)));
    SendMessageW(control->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(150, LineMiddle(1)));
    EXPECT_THAT(service.opened, testing::ElementsAre("http://x.example/", "http://x.example/"));
    EXPECT_EQ(mouseDowns, 4);
}

TEST_F(ScrollingTextControlTest, TheTimerRunsOnlyWhileTheControlIsOn) {
    control->Lines() = {"a"};
    EXPECT_FALSE(control->TimerEnabled());
    EXPECT_EQ(TimerMessagesFor(control->Handle(), 150), 0) << "no timer before it is switched on";

    control->SetActive(true);
    EXPECT_TRUE(control->TimerEnabled());
    PumpMessages(400);
    const int offset = control->Model().Offset();
    EXPECT_LT(offset, 160 - 3) << "the timer moved the text";
    EXPECT_GT(offset, 160 - 40) << "about one pixel per 33 ms";

    control->SetActive(false);
    EXPECT_FALSE(control->TimerEnabled());
    EXPECT_EQ(TimerMessagesFor(control->Handle(), 200), 0);
    EXPECT_EQ(control->Model().Offset(), offset);

    control->SetActive(true);
    EXPECT_EQ(control->Model().Offset(), offset) << "on again, it continues where it stopped";
    PumpMessages(200);
    EXPECT_LT(control->Model().Offset(), offset);
}

TEST_F(ScrollingTextControlTest, TicksReuseTheBufferAndTheFonts) {
    control->Lines() = {"#Bold", "/Italic", "Plain", "http://x.example/"};
    control->SetActive(true);
    ScrollToTop();
    // A tick writes its lines a font at a time, so the font left selected is one of the four
    // kinds; over many ticks it is always one of the same four live fonts.
    auto selectedFont = [&] { return static_cast<HFONT>(GetCurrentObject(control->BufferDC(), OBJ_FONT)); };
    std::set<HFONT> fonts;
    for (int i = 0; i < 300; ++i) {
        if (i == 1) MoveTo(LineMiddle(3));
        control->TimerTick();
        const HFONT font = selectedFont();
        fonts.insert(font);
        ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT)) << "tick " << i;
    }
    EXPECT_LE(fonts.size(), 4u) << "no font is made for a tick";
    for (HFONT font : fonts) EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT)) << "still a live font";
    EXPECT_EQ(control->BufferAllocations(), 1);
}

namespace {

// Makes GDI objects until the process can have no more, as a program at the system's limit
// of GDI objects does, and frees them when it goes.
class TGdiExhaustion {
public:
    TGdiExhaustion() {
        while (objects_.size() < 1000000) {
            HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
            if (!brush) break;
            objects_.push_back(brush);
        }
    }
    ~TGdiExhaustion() {
        for (HBRUSH brush : objects_) DeleteObject(brush);
    }
    TGdiExhaustion(const TGdiExhaustion&) = delete;
    TGdiExhaustion& operator=(const TGdiExhaustion&) = delete;
    size_t Count() const { return objects_.size(); }

private:
    std::vector<HBRUSH> objects_;
};

}  // namespace

// A new control whose first bitmap cannot be made (the process is out of GDI objects) fails
// that preparation; once objects are free again the same call, at the same size, makes it,
// and the credits show. The window has its size beforehand, so that only the bitmap fails.
class BufferRetryTest : public ScrollingTextControlTest, public testing::WithParamInterface<const char*> {
protected:
    void Prepare(TScrollingText& fresh) {
        if (std::string(GetParam()) == "SwitchingOn")
            fresh.SetActive(true);
        else
            fresh.SetBounds(0, 0, 250, 120);
    }
};

TEST_P(BufferRetryTest, AFailedBufferIsMadeByTheNextPreparation) {
    control.reset();
    auto fresh = std::make_unique<TScrollingText>(form.get());
    fresh->Lines() = {"#Heading", "Plain line"};
    MoveWindow(fresh->Handle(), 0, 0, 250, 120, TRUE);
    PumpMessages(20);
    {
        TGdiExhaustion exhaustion;
        ASSERT_GT(exhaustion.Count(), 1000u);
        EXPECT_THROW(Prepare(*fresh), std::runtime_error);
    }
    EXPECT_EQ(fresh->BufferAllocations(), 0);

    Prepare(*fresh);
    EXPECT_EQ(fresh->BufferAllocations(), 1) << "made at the same size";
    EXPECT_EQ(fresh->BufferWidth(), 250);
    EXPECT_EQ(fresh->BufferHeight(), 120);
    EXPECT_EQ(fresh->Model().Offset(), 120) << "the text waits just below the bottom edge";
    fresh->SetActive(true);
    while (fresh->Model().Offset() > 0) fresh->TimerTick();
    EXPECT_TRUE(AnyPixelInRows(fresh->BufferDC(), 250, 0, fresh->Model().LineHeight(), IsBlackish));
    EXPECT_EQ(GetPixel(fresh->BufferDC(), 249, 119), RGB(255, 255, 255)) << "the white background";
}

INSTANTIATE_TEST_SUITE_P(Cases, BufferRetryTest, testing::Values("SwitchingOn", "SettingTheBounds"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A tick restores where the texts were before it writes them again, a font at a time: lines
// in three fonts moved up by one line leave nothing where the last of them was.
TEST_F(ScrollingTextControlTest, MovingLinesLeaveNoTrail) {
    control->Lines() = {"#Bold", "/Italic", "Plain"};
    control->SetActive(true);
    ScrollToTop();
    MoveTo(159);  // below the lines: nothing pauses them
    const int h = control->Model().LineHeight();
    HDC buffer = control->BufferDC();
    ASSERT_TRUE(AnyPixelInRows(buffer, 300, 2 * h, 3 * h, IsBlackish)) << "the plain line, third";
    for (int i = 0; i < h; ++i) control->TimerTick();
    EXPECT_TRUE(AnyPixelInRows(buffer, 300, h, 2 * h, IsBlackish)) << "the plain line, one line higher";
    EXPECT_FALSE(AnyPixelInRows(buffer, 300, 2 * h + 1, 160, IsBlackish)) << "nothing left where it was";
}

TEST_F(ScrollingTextControlTest, AfterANewPictureOnlyOneTickRepaintsTheWholeControl) {
    control->Lines() = {"One line"};
    control->SetActive(true);
    ScrollToTop();
    TPicture picture;
    picture.LoadFromData(AboutPictureData());
    control->SetPicture(picture);
    auto invalidatedByTick = [&] {
        ValidateRect(control->Handle(), nullptr);
        control->TimerTick();
        RECT r{};
        GetUpdateRect(control->Handle(), &r, FALSE);
        return r;
    };
    const RECT first = invalidatedByTick();
    EXPECT_EQ(first.right - first.left, 300) << "background and picture made again";
    EXPECT_EQ(first.bottom - first.top, 160);
    EXPECT_EQ(GetPixel(control->BufferDC(), 150, 80), RGB(223, 223, 223)) << "the new picture";
    // From then on a tick repaints only around the line that moved.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const RECT next = invalidatedByTick();
        EXPECT_FALSE(IsRectEmpty(&next));
        EXPECT_LT(next.right - next.left, 300);
        EXPECT_LE(next.bottom - next.top, 2 * control->Model().LineHeight());
    }
    EXPECT_EQ(GetPixel(control->BufferDC(), 150, 80), RGB(223, 223, 223));
}

// ---------------------------------------------------------------------------------------
// A control destroyed by a handler of its own message (a message box's modal loop inside a
// handler lets the user turn the page or close the window).

namespace {

// A paint box in storage of the test's own. Deleting it runs its real destructor and then
// writes back what the box held just before, as freed memory still holds an object's
// former contents until it is used again: a dispatcher that goes on with the box after its
// own handler destroyed it reads a window handle that is not null and calls the box's
// HandleMessage or OnResize, which count it.
class TDoomedBox : public TPaintBox {
public:
    explicit TDoomedBox(TControl* parent) : TPaintBox(parent) {
        OnResize = [](TObject*) {
            if (destroyed) ++touchedAfterwards;
        };
    }
    ~TDoomedBox() override { destroyed = true; }

    static void* operator new(size_t size) {
        if (size > sizeof(storage)) throw std::bad_alloc();
        return storage;
    }
    static void operator delete(void* p, size_t size) { std::memcpy(p, image, size); }

    // Deletes the box, as a handler that ends its own control does.
    static void DestroyFromHandler() {
        TDoomedBox* box = std::exchange(current, nullptr);
        std::memcpy(image, static_cast<const void*>(box), sizeof(TDoomedBox));
        delete box;
    }

    static inline TDoomedBox* current = nullptr;
    static inline UINT destroyInHandleMessage = 0;  // a message whose own handling destroys the box
    static inline bool destroyed = false;
    static inline int touchedAfterwards = 0;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (destroyed) {
            ++touchedAfterwards;
            result = 0;
            return true;
        }
        if (msg == destroyInHandleMessage) {
            DestroyFromHandler();
            return false;
        }
        return TPaintBox::HandleMessage(msg, wParam, lParam, result);
    }

private:
    alignas(std::max_align_t) static inline unsigned char storage[sizeof(TPaintBox) + 64];
    alignas(std::max_align_t) static inline unsigned char image[sizeof(TPaintBox) + 64];
};

enum class TDestroyedIn { OnMouseDown, OnMouseEnter, OnMouseMove, OnMouseLeave, HandleMessage };

struct TDestroyCase {
    const char* name;
    UINT msg;
    WPARAM wParam;
    TDestroyedIn where;
};
void PrintTo(const TDestroyCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class DestroyedByItsHandlerTest : public testing::TestWithParam<TDestroyCase> {};

TEST_P(DestroyedByItsHandlerTest, TheDispatcherLeavesTheDestroyedControlAlone) {
    const TDestroyCase& c = GetParam();
    TMessageBoxRecorder boxes(IDOK);
    TForm form;
    form.SetClientSize(200, 100);
    form.Show();
    TDoomedBox::destroyed = false;
    TDoomedBox::touchedAfterwards = 0;
    TDoomedBox::destroyInHandleMessage = 0;
    TDoomedBox* box = new TDoomedBox(&form);
    TDoomedBox::current = box;
    box->SetBounds(0, 0, 100, 50);
    PumpMessages(20);
    auto destroy = [](auto&&...) { TDoomedBox::DestroyFromHandler(); };
    switch (c.where) {
    case TDestroyedIn::OnMouseDown: box->OnMouseDown = destroy; break;
    case TDestroyedIn::OnMouseEnter: box->OnMouseEnter = destroy; break;
    case TDestroyedIn::OnMouseMove: box->OnMouseMove = destroy; break;
    case TDestroyedIn::OnMouseLeave: box->OnMouseLeave = destroy; break;
    case TDestroyedIn::HandleMessage: TDoomedBox::destroyInHandleMessage = c.msg; break;
    }
    HWND hwnd = box->Handle();

    SendMessageW(hwnd, c.msg, c.wParam, MAKELPARAM(10, 10));
    EXPECT_TRUE(TDoomedBox::destroyed);
    EXPECT_EQ(TDoomedBox::current, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(TDoomedBox::touchedAfterwards, 0) << "the dispatcher went on with the destroyed control";
    EXPECT_TRUE(form.Controls().empty());
    EXPECT_THAT(boxes.Shown(), testing::IsEmpty());
    PumpMessages(20);
    EXPECT_EQ(TDoomedBox::touchedAfterwards, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DestroyedByItsHandlerTest,
    testing::Values(TDestroyCase{"MouseDown", WM_LBUTTONDOWN, MK_LBUTTON, TDestroyedIn::OnMouseDown},
                    TDestroyCase{"MouseEnter", WM_MOUSEMOVE, 0, TDestroyedIn::OnMouseEnter},
                    TDestroyCase{"MouseMove", WM_MOUSEMOVE, 0, TDestroyedIn::OnMouseMove},
                    TDestroyCase{"MouseLeave", WM_MOUSELEAVE, 0, TDestroyedIn::OnMouseLeave},
                    TDestroyCase{"ItsOwnHandlingOfASize", WM_SIZE, SIZE_RESTORED, TDestroyedIn::HandleMessage}),
    [](const testing::TestParamInfo<TDestroyCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The About page.

namespace {

std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

}  // namespace

class AboutPageTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        Create();
        form->Show();
        PumpMessages();
        // Changes of the page land here as the page control raises them.
        const TNotifyEvent bound = form->PageControl->OnChange;
        form->PageControl->OnChange = [this, bound](TObject* sender) {
            ++changes;
            bound(sender);
        };
    }

    void TurnTo(TTabSheet& page) {
        ClickTab(*form, page);
        ASSERT_EQ(form->PageControl->ActivePage(), &page);
    }

    int PageHeight() const { return form->TabSheetAbout->ClientHeight(); }
    int changes = 0;
};

TEST_F(AboutPageTest, TurningToAboutCreatesOneRunningControlWithTheCredits) {
    TFormMain& f = *form;
    ASSERT_EQ(f.ScrollingText(), nullptr) << "none at start";
    const std::vector<unsigned char> stored = f.ImageAbout->PictureData;

    TurnTo(*f.TabSheetAbout);
    EXPECT_EQ(changes, 1);
    TScrollingText* st = f.ScrollingText();
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->Name, "About");
    EXPECT_EQ(st->Parent(), f.TabSheetAbout.get());
    EXPECT_EQ(st->Align(), TAlign::alClient);
    EXPECT_EQ(st->BoundsRect(), (TRect{0, 0, f.TabSheetAbout->ClientWidth(), PageHeight()}));
    EXPECT_TRUE(IsWindowVisible(st->Handle()));
    EXPECT_TRUE(st->Active());
    EXPECT_TRUE(st->TimerEnabled());
    EXPECT_EQ(st->BufferWidth(), f.TabSheetAbout->ClientWidth());
    EXPECT_EQ(st->BufferHeight(), PageHeight());
    EXPECT_EQ(st->Model().Offset(), PageHeight()) << "the text waits just below the bottom edge";
    EXPECT_EQ(st->Picture().Width(), 200);
    EXPECT_EQ(st->Picture().Height(), 200);
    EXPECT_EQ(f.ImageAbout->PictureData, stored) << "the hidden image keeps its own picture";
    EXPECT_FALSE(f.ImageAbout->Visible());

    const TAboutTexts texts{AboutHeadingText, AboutVersionFormat, AboutDateFormat, AboutPlatformFormat,
                            AboutLabelFirst,  AboutLabelSecond,   AboutLinkTarget};
    EXPECT_EQ(st->Lines(), SplitLines(AboutCreditsText(texts, AppVersion)));
    ASSERT_EQ(st->Lines().size(), 13u);
    EXPECT_EQ(st->Lines()[0], "#" + AboutHeadingText);
    EXPECT_THAT(st->Lines()[3], testing::HasSubstr(GRINPAD_VERSION));
    EXPECT_EQ(st->Lines()[8], "#" + f.LabelAbout->Caption());
    EXPECT_EQ(st->Lines()[10], AboutLinkTarget);

    // Exactly one: the page holds the hidden image and the control, and a change handled
    // again while the page is current keeps the running control.
    EXPECT_EQ(ChildWindows(f.TabSheetAbout->Handle()).size(), 2u);
    f.PageControlChange(f.PageControl.get());
    EXPECT_EQ(f.ScrollingText(), st);
    ClickTab(f, *f.TabSheetAbout);  // its own tab again: no change
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(ChildWindows(f.TabSheetAbout->Handle()).size(), 2u);

    PumpMessages(300);
    EXPECT_LT(st->Model().Offset(), PageHeight()) << "rising";
}

TEST_F(AboutPageTest, TurningAwayDestroysTheControlAndStopsItsTimer) {
    TFormMain& f = *form;
    TurnTo(*f.TabSheetAbout);
    ASSERT_NE(f.ScrollingText(), nullptr);
    HWND hwnd = f.ScrollingText()->Handle();
    PumpMessages(100);

    TurnTo(*f.TabSheetMain);
    EXPECT_EQ(f.ScrollingText(), nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(TimerMessagesFor(hwnd, 200), 0);
    EXPECT_EQ(ChildWindows(f.TabSheetAbout->Handle()).size(), 1u) << "only the hidden image";
}

TEST_F(AboutPageTest, ReturningToAboutRestartsTheCreditsFromTheBottom) {
    TFormMain& f = *form;
    TurnTo(*f.TabSheetAbout);
    PumpMessages(400);
    ASSERT_LT(f.ScrollingText()->Model().Offset(), PageHeight() - 3);
    TurnTo(*f.TabSheetTools);
    ASSERT_EQ(f.ScrollingText(), nullptr);
    TurnTo(*f.TabSheetAbout);
    ASSERT_NE(f.ScrollingText(), nullptr);
    EXPECT_EQ(f.ScrollingText()->Model().Offset(), PageHeight());
    EXPECT_TRUE(f.ScrollingText()->TimerEnabled());
}

TEST_F(AboutPageTest, ChangesBetweenMainAndToolsCreateNothing) {
    TFormMain& f = *form;
    TurnTo(*f.TabSheetTools);
    EXPECT_EQ(f.ScrollingText(), nullptr);
    TurnTo(*f.TabSheetMain);
    EXPECT_EQ(f.ScrollingText(), nullptr);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(ChildWindows(f.TabSheetAbout->Handle()).size(), 1u);
}

TEST_F(AboutPageTest, APressOnTheCreditsLinkOpensThatLine) {
    TOpenedAddresses service;
    TFormMain& f = *form;
    AboutLinkTarget = "http://grinpad.example/about";
    TurnTo(*f.TabSheetAbout);
    TScrollingText& st = *f.ScrollingText();
    while (st.Model().Offset() > 0) st.TimerTick();
    const int lineHeight = st.Model().LineHeight();
    const LPARAM onLink = MAKELPARAM(100, 10 * lineHeight + lineHeight / 2);
    SendMessageW(st.Handle(), WM_MOUSEMOVE, 0, onLink);
    EXPECT_FALSE(st.Model().Scrolling());
    SendMessageW(st.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, onLink);
    SendMessageW(st.Handle(), WM_LBUTTONUP, 0, onLink);
    EXPECT_THAT(service.opened, testing::ElementsAre("http://grinpad.example/about"));

    // The label opens the same address.
    f.LabelAboutClick(f.LabelAbout.get());
    EXPECT_THAT(service.opened, testing::ElementsAre("http://grinpad.example/about", "http://grinpad.example/about"));
}

TEST_F(AboutPageTest, AnErrorWhileBuildingTheCreditsIsShownAndLeavesNoControl) {
    TFormMain& f = *form;
    AboutVersionFormat = "Version %d";
    TurnTo(*f.TabSheetAbout);
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].Text, "Format 'Version %d' invalid or incompatible with argument");
    EXPECT_EQ(f.ScrollingText(), nullptr);
    EXPECT_EQ(ChildWindows(f.TabSheetAbout->Handle()).size(), 1u) << "no half-made control";

    AboutVersionFormat = "Version %s";
    TurnTo(*f.TabSheetMain);
    TurnTo(*f.TabSheetAbout);
    ASSERT_NE(f.ScrollingText(), nullptr) << "the next visit tries again";
    EXPECT_TRUE(f.ScrollingText()->TimerEnabled());
    EXPECT_EQ(boxes->Shown().size(), 1u);
}

TEST_F(AboutPageTest, HidingTheWindowDoesNotStopTheControl) {
    TFormMain& f = *form;
    TurnTo(*f.TabSheetAbout);
    f.Hide();
    ASSERT_FALSE(IsWindowVisible(f.Handle()));
    PumpMessages(400);
    ASSERT_NE(f.ScrollingText(), nullptr);
    EXPECT_TRUE(f.ScrollingText()->Active());
    EXPECT_TRUE(f.ScrollingText()->TimerEnabled());
    EXPECT_LT(f.ScrollingText()->Model().Offset(), PageHeight() - 3);
}

TEST_F(AboutPageTest, MinimisingToTheTrayLeavesTheAboutPageAndStopsTheControl) {
    TFormMain& f = *form;
    f.CheckBoxHideOnMinimize->SetChecked(true);
    TurnTo(*f.TabSheetAbout);
    HWND hwnd = f.ScrollingText()->Handle();
    ASSERT_EQ(changes, 1);
    ShowWindow(f.Handle(), SW_MINIMIZE);
    PumpMessages();
    ASSERT_FALSE(IsWindowVisible(f.Handle()));
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetMain.get());
    EXPECT_EQ(f.ScrollingText(), nullptr) << "no timer runs behind the tray icon";
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(changes, 1) << "the page control raised no change: the program chose the page";

    // Back from the tray on the Main page; the next visit starts the credits afresh.
    f.TrayIconClick(f.TrayIcon.get());
    PumpMessages();
    ASSERT_TRUE(IsWindowVisible(f.Handle()));
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetMain.get());
    EXPECT_EQ(f.ScrollingText(), nullptr);
    TurnTo(*f.TabSheetAbout);
    ASSERT_NE(f.ScrollingText(), nullptr);
    EXPECT_EQ(f.ScrollingText()->Model().Offset(), PageHeight());
    EXPECT_TRUE(f.ScrollingText()->TimerEnabled());
}

TEST_F(AboutPageTest, MinimisingToTheTaskbarKeepsTheCreditsRunning) {
    TFormMain& f = *form;
    f.CheckBoxHideOnMinimize->SetChecked(false);
    TurnTo(*f.TabSheetAbout);
    TScrollingText* st = f.ScrollingText();
    ASSERT_NE(st, nullptr);
    ShowWindow(f.Handle(), SW_MINIMIZE);
    PumpMessages(300);
    ASSERT_TRUE(IsIconic(f.Handle()));
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetAbout.get());
    EXPECT_EQ(f.ScrollingText(), st);
    EXPECT_TRUE(st->TimerEnabled());
    EXPECT_LT(st->Model().Offset(), PageHeight());
}

TEST_F(AboutPageTest, CreditsLaidOutAtZeroHeightEnterFromTheBottomOnceThePageHasItsSize) {
    TFormMain& f = *form;
    f.CheckBoxSnapToGrid->SetChecked(false);
    const int height = f.Height();
    f.SetClientSize(f.Width(), 0);
    PumpMessages();
    ASSERT_EQ(PageHeight(), 0);
    f.PageControl->SetActivePage(f.TabSheetAbout.get());
    f.PageControlChange(f.PageControl.get());
    TScrollingText* st = f.ScrollingText();
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->BufferHeight(), 0);
    PumpMessages(300);  // the timer runs meanwhile
    EXPECT_TRUE(st->TimerEnabled());

    f.SetClientSize(f.Width(), height);
    ASSERT_GT(PageHeight(), 50);
    EXPECT_EQ(st->BufferHeight(), PageHeight());
    EXPECT_EQ(st->Model().Offset(), PageHeight()) << "the first line waits just below the bottom edge";
    PumpMessages(300);
    EXPECT_LT(st->Model().Offset(), PageHeight());
    EXPECT_GT(st->Model().Offset(), PageHeight() - 40);
}

// A credits link whose opening turns the page: the shell's open can show a message box,
// whose modal loop lets the user turn the page while the press is still being handled.
TEST_F(AboutPageTest, TurningThePageWhileTheCreditsLinkOpensEndsTheCreditsCleanly) {
    TFormMain& f = *form;
    AboutLinkTarget = "http://grinpad.example/about";
    std::vector<std::string> opened;
    const TOpenAddressService previous = SetOpenAddressService([&](const std::string& address) {
        opened.push_back(address);
        ClickTab(f, *f.TabSheetMain);
    });
    TurnTo(*f.TabSheetAbout);
    TScrollingText& st = *f.ScrollingText();
    HWND hwnd = st.Handle();
    while (st.Model().Offset() > 0) st.TimerTick();
    const int lineHeight = st.Model().LineHeight();
    const LPARAM onLink = MAKELPARAM(100, 10 * lineHeight + lineHeight / 2);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, onLink);
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, onLink);
    SendMessageW(hwnd, WM_LBUTTONUP, 0, onLink);
    SetOpenAddressService(previous);

    EXPECT_THAT(opened, testing::ElementsAre("http://grinpad.example/about"));
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetMain.get());
    EXPECT_EQ(f.ScrollingText(), nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_THAT(boxes->Shown(), testing::IsEmpty());
    PumpMessages(100);
    TurnTo(*f.TabSheetAbout);
    ASSERT_NE(f.ScrollingText(), nullptr) << "the page works as before";
    EXPECT_TRUE(f.ScrollingText()->TimerEnabled());
}

// A picture that cannot be read is left out without a word, as an empty one is: the
// credits run over the plain background, on every visit.
struct TPictureCase {
    const char* name;
    std::vector<unsigned char> (*data)();
};
void PrintTo(const TPictureCase& c, std::ostream* os) { *os << c.name; }

class AboutPictureTest : public AboutPageTest, public testing::WithParamInterface<TPictureCase> {};

TEST_P(AboutPictureTest, CreditsRunWithoutAPictureThatCannotBeRead) {
    TFormMain& f = *form;
    f.ImageAbout->PictureData = GetParam().data();
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        TurnTo(*f.TabSheetAbout);
        TScrollingText* st = f.ScrollingText();
        ASSERT_NE(st, nullptr);
        EXPECT_TRUE(st->Picture().Empty());
        EXPECT_TRUE(st->TimerEnabled());
        st->TimerTick();
        EXPECT_EQ(GetPixel(st->BufferDC(), st->BufferWidth() / 2, st->BufferHeight() / 2), RGB(255, 255, 255));
        TurnTo(*f.TabSheetMain);
    }
    EXPECT_THAT(boxes->Shown(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AboutPictureTest,
    testing::Values(TPictureCase{"Empty", [] { return std::vector<unsigned char>{}; }},
                    TPictureCase{"NotAPicture",
                                 [] {
                                     const std::string text = "this is no picture";
                                     return std::vector<unsigned char>(text.begin(), text.end());
                                 }},
                    TPictureCase{"CutShort",
                                 [] {
                                     std::vector<unsigned char> data = AboutPictureData();
                                     data.resize(std::min<size_t>(data.size(), 120));
                                     return data;
                                 }}),
    [](const testing::TestParamInfo<TPictureCase>& info) { return std::string(info.param.name); });

TEST_F(AboutPageTest, DestroyingTheWindowOnTheAboutPageDestroysTheControl) {
    TFormMain& f = *form;
    TurnTo(*f.TabSheetAbout);
    HWND hwnd = f.ScrollingText()->Handle();
    ASSERT_TRUE(IsWindow(hwnd));
    Destroy();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(TimerMessagesFor(hwnd, 100), 0);
}
