// The main window at the screen's scale. These tests run at whatever DPI the Wine session has
// (96 in the whole run; 120, 144 and 192 in the test command's screen-scale groups, which set
// GRINPAD_WINE_DPI and the prefix's LogPixels): every designed length is the design times the
// scale, nothing is cut, the stored bounds stay in 96-DPI pixels, the pictures are drawn from
// the large art, and a DPI change sent in process scales the whole window again.

#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "BoardGeometry.h"
#include "MainFormFixture.h"
#include "Picture.h"
#include "PictureScaling.h"
#include "ResourceIds.h"
#include "ScreenDpi.h"
#include "ScreenScale.h"
#include "WinText.h"

using namespace grinpad;
using namespace grinpad::test;

namespace {

// The DPI the test command asked the session for (96 when it asked for none).
int ExpectedDpi() {
    const char* dpi = std::getenv("GRINPAD_WINE_DPI");
    return dpi && *dpi ? std::atoi(dpi) : 96;
}

std::string Describe(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Width) + "," +
           std::to_string(r.Height);
}

// Each side within a pixel: scaled lengths round separately.
bool Near(const TRect& a, const TRect& b) {
    return std::abs(a.Left - b.Left) <= 1 && std::abs(a.Top - b.Top) <= 1 && std::abs(a.Width - b.Width) <= 1 &&
           std::abs(a.Height - b.Height) <= 1;
}

TRect ScaledRect(const TRect& design, int dpi) {
    return {ScaleForDpi(design.Left, dpi), ScaleForDpi(design.Top, dpi), ScaleForDpi(design.Width, dpi),
            ScaleForDpi(design.Height, dpi)};
}

void ForEachControl(TControl& root, const std::function<void(TControl&)>& visit) {
    for (TControl* c : root.Controls()) {
        visit(*c);
        ForEachControl(*c, visit);
    }
}

SIZE TextExtent(HFONT font, const std::string& text, UINT format = DT_SINGLELINE, int width = 0) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, width, 0};
    const std::wstring wide = Widen(text);
    DrawTextW(dc, wide.c_str(), -1, &r, format | DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return {r.right - r.left, r.bottom - r.top};
}

LONG FontHeight(HFONT font) {
    LOGFONTW f{};
    GetObjectW(font, sizeof(f), &f);
    return f.lfHeight;
}

HFONT WindowFont(const TControl& c) { return reinterpret_cast<HFONT>(SendMessageW(c.Handle(), WM_GETFONT, 0, 0)); }

// The list's 13-pixel items of the design at the DPI, and never lower than a line of its font.
LRESULT WantedItemHeight(const TFormMain& f, int dpi) {
    const int scaled = ScaleForDpi(13, dpi);
    return dpi == 96 ? scaled : std::max<int>(scaled, TextExtent(WindowFont(*f.ListBoxTools), "X").cy);
}

// Turns to a page and shows each group of the Tools page once, so that every window is made.
void MakeEveryWindow(TFormMain& f) {
    f.PageControl->SetActivePage(f.TabSheetTools.get());
    for (int i = 0; i < f.ListBoxTools->Count(); ++i) {
        f.ListBoxTools->SetItemIndex(i);
        f.ListBoxToolsSelectionChange(f.ListBoxTools.get());
    }
    f.ListBoxTools->SetItemIndex(0);
    f.ListBoxToolsSelectionChange(f.ListBoxTools.get());
    f.PageControl->SetActivePage(f.TabSheetMain.get());
    PumpMessages();
}

// Every control of the window where the design and the scale put it. Controls placed as
// designed are checked by their design, whoever made them (a group added later included);
// those the alignment places, by the alignment's rules at the scaled spacing.
void ExpectTheDesignScaled(TFormMain& f, int dpi) {
    auto s = [dpi](int v) { return ScaleForDpi(v, dpi); };
    EXPECT_NEAR(f.Width(), s(482), 1);
    EXPECT_NEAR(f.Height(), s(214), 1);
    const int bar = f.StatusBar->BoundsRect().Height;
    EXPECT_GE(bar, s(14)) << "the status bar's height follows its font";
    const int panel = f.Height() - bar;
    const TRect page = f.TabSheetMain->BoundsRect();
    const int pw = page.Width, ph = page.Height;
    const std::vector<std::pair<TControl*, TRect>> aligned = {
        {f.StatusBar.get(), {0, panel, f.Width(), bar}},
        {f.Panel1.get(), {0, 0, f.Width(), panel}},
        {f.PageControl.get(), {0, 0, f.Width(), panel - s(19)}},
        {f.LabelAbout.get(), {0, panel - s(19), f.Width(), s(19)}},
        {f.PaintBox.get(), {0, 0, pw, ph}},
        {f.PanelLeft.get(), {0, 0, s(90), ph}},
    };
    for (const auto& [control, expected] : aligned) {
        SCOPED_TRACE(control->Name);
        EXPECT_TRUE(Near(control->BoundsRect(), expected))
            << Describe(control->BoundsRect()) << " wanted " << Describe(expected);
    }
    int checked = 0;
    ForEachControl(f, [&](TControl& c) {
        SCOPED_TRACE(c.Name);
        if (auto* box = dynamic_cast<TGroupBox*>(&c); box && box->Parent() == f.TabSheetTools.get()) {
            // Every group of the Tools page fills what the left panel leaves, 6 pixels of the
            // design from each edge.
            const TRect want{s(90) + s(6), s(6), pw - s(90) - 2 * s(6), ph - 2 * s(6)};
            EXPECT_TRUE(Near(box->BoundsRect(), want)) << Describe(box->BoundsRect()) << " wanted " << Describe(want);
            EXPECT_NEAR(box->ClientWidth(), box->BoundsRect().Width - 2 * s(2), 1);
            ++checked;
            return;
        }
        if (!c.DesignBounds() || c.Align() != TAlign::alNone || !c.HandleAllocated()) return;
        TRect want = ScaledRect(*c.DesignBounds(), dpi);
        if (c.AnchorGap() >= 0) {
            want.Width = c.Parent()->ClientWidth() - want.Left - s(c.AnchorGap());
        } else if (dpi != 96 && !c.Caption().empty()) {
            // Fonts do not grow exactly with the scale: away from 96 DPI a check box or a
            // one-line label is as wide as its text needs, when that is more.
            const SIZE text = TextExtent(c.Font(), c.Caption());
            if (dynamic_cast<TCheckBox*>(&c))
                want.Width = std::max<int>(want.Width, SystemMetricForDpi(SM_CXMENUCHECK, dpi) + s(4) + text.cx);
            if (dynamic_cast<TLabel*>(&c) && want.Height < 2 * TextExtent(c.Font(), "X").cy)
                want.Width = std::max<int>(want.Width, text.cx);
        }
        if (dynamic_cast<TImage*>(&c)) return;  // hidden, sizes itself to its picture
        EXPECT_TRUE(Near(c.BoundsRect(), want)) << Describe(c.BoundsRect()) << " wanted " << Describe(want);
        ++checked;
    });
    EXPECT_GE(checked, 30) << "every control of the design, and the groups added since";
    // A labelled edit's label stands its 18 pixels above the edit, 15 high.
    const TRect host = f.EditProxyHost->EditLabel()->BoundsRect();
    EXPECT_TRUE(Near(host, {s(8), s(81) - s(18), s(124), s(15)})) << Describe(host);
    EXPECT_EQ(SendMessageW(f.ListBoxTools->Handle(), LB_GETITEMHEIGHT, 0, 0), WantedItemHeight(f, dpi));
}

// Nothing is cut: the caption, the tabs, the status text and every text of the Tools page
// fit their controls at this DPI.
void ExpectEveryTextFits(TFormMain& f, int dpi) {
    auto s = [dpi](int v) { return ScaleForDpi(v, dpi); };
    {
        SCOPED_TRACE("caption");
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
        const HFONT captionFont = CreateFontIndirectW(&metrics.lfCaptionFont);
        const SIZE text = TextExtent(captionFont, f.Caption());
        DeleteObject(captionFont);
        // The title bar holds the icon, the text and three buttons (minimise, the greyed
        // maximise, close).
        RECT window{};
        GetWindowRect(f.Handle(), &window);
        const int buttons = 3 * SystemMetricForDpi(SM_CXSIZE, dpi) + SystemMetricForDpi(SM_CXSMICON, dpi);
        EXPECT_LE(text.cx + buttons, window.right - window.left) << text.cx << " + " << buttons;
    }
    for (TTabSheet* sheet : f.PageControl->Pages()) {
        SCOPED_TRACE(sheet->Name);
        RECT tab{};
        SendMessageW(f.PageControl->Handle(), TCM_GETITEMRECT, sheet->PageIndex(), reinterpret_cast<LPARAM>(&tab));
        wchar_t caption[32] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption;
        item.cchTextMax = 32;
        SendMessageW(f.PageControl->Handle(), TCM_GETITEMW, sheet->PageIndex(), reinterpret_cast<LPARAM>(&item));
        const SIZE text = TextExtent(WindowFont(*f.PageControl), Narrow(caption));
        EXPECT_LE(text.cx, tab.right - tab.left);
        EXPECT_LE(text.cy, tab.bottom - tab.top);
    }
    {
        SCOPED_TRACE("status bar");
        // The longest hover text: the longest code.
        f.PaintBoxMouseMove(f.PaintBox.get(), 0, 17 * BoardCellSize(dpi) + 1, 1);
        ASSERT_EQ(f.StatusBar->SimpleText(), "Drag and drop (fingerscrossed) emoticon to Skype chat");
        RECT client{};
        GetClientRect(f.StatusBar->Handle(), &client);
        const SIZE text = TextExtent(WindowFont(*f.StatusBar), f.StatusBar->SimpleText());
        EXPECT_LE(text.cx + s(4), client.right);
        EXPECT_LE(text.cy, client.bottom);
    }
    const int check = SystemMetricForDpi(SM_CXMENUCHECK, dpi) + s(4);  // a check box's box and gap
    int texts = 0;
    ForEachControl(*f.TabSheetTools, [&](TControl& c) {
        const std::string caption = c.Caption();
        if (caption.empty() || !c.HandleAllocated() || dynamic_cast<TEdit*>(&c)) return;
        SCOPED_TRACE(c.Name + " \"" + caption + "\"");
        const TRect r = c.BoundsRect();
        // A group box of the layer's own draws its caption with the control's font.
        const HFONT font = dynamic_cast<TGroupBox*>(&c) ? c.Font() : WindowFont(c);
        ASSERT_NE(font, nullptr);
        if (dynamic_cast<TGroupBox*>(&c)) {
            EXPECT_LE(TextExtent(font, " " + caption + " ").cx + 2 * s(8), r.Width);
        } else if (dynamic_cast<TCheckBox*>(&c)) {
            const SIZE text = TextExtent(font, caption);
            EXPECT_LE(text.cx + check, r.Width);
            EXPECT_LE(text.cy, r.Height);
        } else if (dynamic_cast<TButton*>(&c)) {
            const SIZE text = TextExtent(font, caption);
            EXPECT_LE(text.cx + 2 * s(3), r.Width);
            EXPECT_LE(text.cy + 2 * s(3), r.Height);
        } else if (dynamic_cast<TLabel*>(&c)) {
            // Labels wrap their words; every line must be inside the label.
            const SIZE text = TextExtent(font, caption, DT_WORDBREAK, r.Width);
            EXPECT_LE(text.cx, r.Width);
            EXPECT_LE(text.cy, r.Height);
        } else {
            return;
        }
        ++texts;
    });
    EXPECT_GE(texts, 20);
    // The list's items.
    RECT list{};
    GetClientRect(f.ListBoxTools->Handle(), &list);
    for (int i = 0; i < f.ListBoxTools->Count(); ++i) {
        const SIZE text = TextExtent(WindowFont(*f.ListBoxTools), f.ListBoxTools->Item(i));
        EXPECT_LE(text.cx, list.right) << f.ListBoxTools->Item(i);
        EXPECT_LE(text.cy, SendMessageW(f.ListBoxTools->Handle(), LB_GETITEMHEIGHT, 0, 0)) << f.ListBoxTools->Item(i);
    }
}

// The pixels of one picture of the board's image list, 0xAARRGGBB premultiplied.
std::vector<std::uint32_t> ListPicture(const TImageList& list, int index) {
    IMAGEINFO info{};
    DIBSECTION section{};
    std::vector<std::uint32_t> out;
    if (!ImageList_GetImageInfo(list.Handle(), index, &info) ||
        GetObjectW(info.hbmImage, sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits)
        return out;
    GdiFlush();
    const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
    const bool bottomUp = section.dsBmih.biHeight > 0;
    for (int y = info.rcImage.top; y < info.rcImage.bottom; ++y) {
        const int row = bottomUp ? section.dsBm.bmHeight - 1 - y : y;
        const auto* line = reinterpret_cast<const std::uint32_t*>(bits + static_cast<ptrdiff_t>(row) * section.dsBm.bmWidthBytes);
        for (int x = info.rcImage.left; x < info.rcImage.right; ++x) out.push_back(line[x]);
    }
    return out;
}

// The mean difference of two pictures' premultiplied channels, 0 to 255.
double MeanDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 255.0;
    double total = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 32; c += 8) total += std::abs(static_cast<int>((a[i] >> c) & 0xFF) - static_cast<int>((b[i] >> c) & 0xFF));
    return total / (a.size() * 4.0);
}

std::vector<std::uint32_t> PictureFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    TPicture picture;
    picture.LoadFromData(data);
    const auto* p = reinterpret_cast<const std::uint32_t*>(picture.Pixels());
    return {p, p + static_cast<size_t>(picture.Width()) * picture.Height()};
}

class ScreenScaleTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        WriteBoardWindowSettings();  // 482 x 214 in 96-DPI pixels, no snapping, no check
        WriteDword(kMainFormKey, "Left", 100);
        WriteDword(kMainFormKey, "Top", 80);
    }
};

}  // namespace

TEST_F(ScreenScaleTest, TheSessionRunsAtTheDpiAskedFor) {
    TFormMain& f = Create();
    EXPECT_EQ(SystemDpi(), ExpectedDpi());
    EXPECT_EQ(f.Dpi(), ExpectedDpi());
    EXPECT_EQ(WindowDpi(f.Handle()), ExpectedDpi());
}

TEST_F(ScreenScaleTest, EveryControlIsTheDesignScaledAndNoTextIsCut) {
    TFormMain& f = Create();
    f.Show();
    MakeEveryWindow(f);
    const int dpi = f.Dpi();
    ExpectTheDesignScaled(f, dpi);
    ExpectEveryTextFits(f, dpi);
    // Every control has the message font for the DPI; the link label its own, scaled.
    EXPECT_EQ(FontHeight(WindowFont(*f.CheckBoxAutoRun)), MessageLogFontForDpi(dpi).lfHeight);
    EXPECT_EQ(FontHeight(WindowFont(*f.ButtonSave)), MessageLogFontForDpi(dpi).lfHeight);
    EXPECT_EQ(FontHeight(WindowFont(*f.LabelAbout)), ScaleForDpi(-13, dpi));
}

TEST_F(ScreenScaleTest, StoredBoundsAre96DpiPixelsScaledForTheScreen) {
    ClearProgramSettings();
    WriteDword(kOptionsKey, "AutoUpdate", 0);
    WriteDword(kOptionsKey, "SnapToGrid", 0);
    WriteDword(kMainFormKey, "Left", 120);
    WriteDword(kMainFormKey, "Top", 90);
    WriteDword(kMainFormKey, "Width", 308);
    WriteDword(kMainFormKey, "Height", 295);
    TFormMain& f = Create();
    const int dpi = f.Dpi();
    EXPECT_EQ(f.Width(), ScaleForDpi(308, dpi)) << "462 at 144 DPI";
    EXPECT_EQ(f.Height(), ScaleForDpi(295, dpi));
    EXPECT_EQ(f.Left(), ScaleForDpi(120, dpi));
    EXPECT_EQ(f.Top(), ScaleForDpi(90, dpi));
    f.SaveSettings();
    EXPECT_EQ(ReadDword(kMainFormKey, "Width"), 308u);
    EXPECT_EQ(ReadDword(kMainFormKey, "Height"), 295u);
    EXPECT_EQ(ReadDword(kMainFormKey, "Left"), 120u);
    EXPECT_EQ(ReadDword(kMainFormKey, "Top"), 90u);
}

TEST_F(ScreenScaleTest, TheBoardsPicturesAreMadeForItsSizeFromTheLargeArt) {
    TFormMain& f = Create();
    f.Show();
    PumpMessages();
    const int dpi = f.Dpi();
    const int side = BoardPictureSize(dpi);
    ASSERT_NE(f.ImageList, nullptr) << "made by the first paint";
    EXPECT_EQ(f.ImageList->Width(), side);
    EXPECT_EQ(f.ImageList->Count(), 114);
    const std::vector<std::uint32_t> wink = ListPicture(*f.ImageList, 5);
    ASSERT_EQ(wink.size(), static_cast<size_t>(side * side));
    const std::vector<std::uint32_t> small = PictureFile(GRINPAD_SOURCE_DIR "/resources/emoticons-24.png");
    std::vector<std::uint32_t> small5;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) small5.push_back(small[static_cast<size_t>(y) * 24 * 114 + 5 * 24 + x]);
    if (side == PictureSide) {
        // At 96 DPI the committed 24-pixel pictures themselves.
        EXPECT_EQ(wink, small5);
        return;
    }
    // What stretching the 24-pixel picture would have given.
    const std::vector<std::uint32_t> stretched = ResizePicture({small5.data(), 24, 24, 24}, side, side);
    if (side == 36) {
        // Against wink drawn at 36 pixels straight from its 64-pixel source art by the
        // picture generator: the board's is close to it, the stretched one far off.
        const std::vector<std::uint32_t> reference = PictureFile(GRINPAD_SOURCE_DIR "/tests/assets/wink-36-from-source.png");
        const double fromArt = MeanDifference(wink, reference), fromSmall = MeanDifference(stretched, reference);
        RecordProperty("difference_from_source", std::to_string(fromArt));
        RecordProperty("stretched_difference_from_source", std::to_string(fromSmall));
        EXPECT_LT(fromArt * 2, fromSmall) << fromArt << " against " << fromSmall;
        EXPECT_LT(fromArt, 6.0);
    }
    EXPECT_GT(MeanDifference(wink, stretched), 2.0) << "not the 24-pixel picture stretched";
}

TEST_F(ScreenScaleTest, AChangeOfDpiSentInProcessScalesTheWholeWindowAgain) {
    TShellRecorder shell;
    TFormMain& f = Create();
    f.Show();
    MakeEveryWindow(f);
    const int from = f.Dpi();
    const int to = from == 192 ? 96 : 192;
    for (int dpi : {to, from}) {
        SCOPED_TRACE(dpi);
        const size_t calls = shell.calls.size();
        const HICON trayBefore = f.TrayIcon->Icon();
        // What Windows sends a window moved onto a screen of that DPI: its new DPI and the
        // rectangle it suggests (the window scaled).
        RECT suggested{};
        GetWindowRect(f.Handle(), &suggested);
        const RECT client = {0, 0, ScaleForDpi(482, dpi), ScaleForDpi(214, dpi)};
        const RECT frame = WindowRectForDpi(client, static_cast<DWORD>(GetWindowLongPtrW(f.Handle(), GWL_STYLE)),
                                            static_cast<DWORD>(GetWindowLongPtrW(f.Handle(), GWL_EXSTYLE)), dpi);
        suggested.right = suggested.left + (frame.right - frame.left);
        suggested.bottom = suggested.top + (frame.bottom - frame.top);
        SendMessageW(f.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        PumpMessages();
        EXPECT_EQ(f.Dpi(), dpi);
        // Laid out again and given the fonts of the new DPI.
        EXPECT_NEAR(f.Width(), ScaleForDpi(482, dpi), 1);
        EXPECT_TRUE(Near(f.ButtonSave->BoundsRect(), ScaledRect({6, 128, 80, 25}, dpi)))
            << Describe(f.ButtonSave->BoundsRect());
        EXPECT_TRUE(Near(f.CheckBoxAutoRun->BoundsRect(), ScaledRect({8, 6, 182, 19}, dpi)));
        EXPECT_EQ(FontHeight(WindowFont(*f.CheckBoxAutoRun)), MessageLogFontForDpi(dpi).lfHeight);
        EXPECT_EQ(FontHeight(WindowFont(*f.LabelAbout)), ScaleForDpi(-13, dpi));
        EXPECT_EQ(SendMessageW(f.ListBoxTools->Handle(), LB_GETITEMHEIGHT, 0, 0), WantedItemHeight(f, dpi));
        // The pictures made again at the board's new size, at its next paint.
        UpdateWindow(f.PaintBox->Handle());
        PumpMessages();
        ASSERT_NE(f.ImageList, nullptr);
        EXPECT_EQ(f.ImageList->Width(), BoardPictureSize(dpi));
        // The hover names the picture under the point by the new cell.
        const int cell = BoardCellSize(dpi);
        f.PaintBoxMouseMove(f.PaintBox.get(), 0, 5 * cell + cell / 2, cell / 2);
        EXPECT_EQ(f.StatusBar->SimpleText(), "Drag and drop (wink) emoticon to Skype chat");
        // The tray icon loaded again at the small-icon size of the new DPI and given to the shell.
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(f.TrayIcon->Icon(), &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        EXPECT_EQ(bitmap.bmWidth, SystemMetricForDpi(SM_CXSMICON, dpi));
        if (SystemMetricForDpi(SM_CXSMICON, dpi) != SystemMetricForDpi(SM_CXSMICON, from == dpi ? to : from)) {
            EXPECT_NE(f.TrayIcon->Icon(), trayBefore);
            ASSERT_GT(shell.calls.size(), calls);
            EXPECT_EQ(shell.calls.back().Action, static_cast<DWORD>(NIM_MODIFY));
        }
    }
    // Back where it started, the layout is the design at the session's DPI again.
    ExpectTheDesignScaled(f, from);
}

TEST(ProgramFileTest, TheIconHasEverySizeAndTheProgramStaysUnderOneMebibyte) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(IDI_GRINPAD), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
    const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        const BYTE width = dir[6 + 14 * i];
        sizes.push_back(width == 0 ? 256 : width);
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));
    EXPECT_LT(std::filesystem::file_size(WinPath(GRINPAD_BINARY_DIR "/src/win/Grinpad.exe")), 1024u * 1024u);
}
