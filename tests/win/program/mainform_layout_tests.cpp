// The main window's component tree as built, the program's version, the start-hidden
// setting, and the running copy's answer to a second start.

#include <gmock/gmock.h>

#include <map>

#include "MainFormFixture.h"
#include "WinText.h"

using namespace grinpad;
using namespace grinpad::test;

namespace {

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[128] = {};
    GetClassNameW(hwnd, name, 128);
    return name;
}

bool HasStyle(HWND hwnd, LONG_PTR style) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & style) == style; }

// Names of the tab-stop children of a container, in the order Tab visits them.
std::vector<std::string> TabOrderOf(const TControl& container) {
    std::map<HWND, std::string> names;
    for (TControl* c : container.Controls()) names[c->Handle()] = c->Name;
    std::vector<std::string> order;
    for (HWND child = GetWindow(container.Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HasStyle(child, WS_TABSTOP) && names.count(child)) order.push_back(names[child]);
    return order;
}

struct TExpected {
    TControl* control;
    const wchar_t* className;
    TControl* parent;
    TRect bounds;
    const char* caption;  // nullptr: not checked
    bool visible;
    bool enabled;
};

}  // namespace

class LayoutTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        // The stored design's window size, so the table's own numbers apply.
        WriteDword(kMainFormKey, "Left", 669);
        WriteDword(kMainFormKey, "Top", 129);
        WriteDword(kMainFormKey, "Width", 482);
        WriteDword(kMainFormKey, "Height", 214);
        // No update check at start: it would write its outcome over the label's design text.
        WriteDword(kOptionsKey, "AutoUpdate", 0);
        Create();
    }
};

TEST_F(LayoutTest, ComponentTreeMatchesTheDesign) {
    TFormMain& f = *form;
    ASSERT_EQ(f.Width(), 482);
    ASSERT_EQ(f.Height(), 214);
    const int bar = f.StatusBar->BoundsRect().Height;
    ASSERT_GT(bar, 10);
    const int panelHeight = 214 - bar;
    // The pages fill the page control's display area, as the tab control itself gives it.
    const RECT display = TabDisplayArea(f.PageControl->Handle());
    const TRect page{display.left, display.top, display.right - display.left, display.bottom - display.top};
    const int pw = page.Width, ph = page.Height;
    ASSERT_GT(pw, 400);
    ASSERT_GT(ph, 100);

    // The group boxes' inside is their width less a 2-pixel frame each side; in the design a
    // 200-pixel box leaves Label2 a 6-pixel gap on its right.
    const int label2Width = (pw - 102 - 4) - 8 - ((200 - 4) - (8 + 182));
    ASSERT_GT(label2Width, 182);
    EXPECT_EQ(f.GroupBoxUninstall->ClientWidth(), pw - 102 - 4);
    const std::vector<TExpected> table = {
        {f.StatusBar.get(), STATUSCLASSNAMEW, &f, {0, panelHeight, 482, bar}, "", true, true},
        {f.Panel1.get(), L"GrinpadContainer", &f, {0, 0, 482, panelHeight}, "", true, true},
        {f.PageControl.get(), WC_TABCONTROLW, f.Panel1.get(), {0, 0, 482, panelHeight - 19}, nullptr, true, true},
        {f.LabelAbout.get(), L"Static", f.Panel1.get(), {0, panelHeight - 19, 482, 19}, "Grinpad home page", true, true},
        {f.TabSheetMain.get(), L"GrinpadContainer", f.PageControl.get(), page, nullptr, true, true},
        {f.TabSheetTools.get(), L"GrinpadContainer", f.PageControl.get(), page, nullptr, false, true},
        {f.TabSheetAbout.get(), L"GrinpadContainer", f.PageControl.get(), page, nullptr, false, true},
        {f.PaintBox.get(), L"GrinpadContainer", f.TabSheetMain.get(), {0, 0, pw, ph}, nullptr, true, true},
        {f.GroupBoxOptions.get(), L"GrinpadContainer", f.TabSheetTools.get(), {96, 6, pw - 102, ph - 12}, "Options", true, true},
        {f.PanelLeft.get(), L"GrinpadContainer", f.TabSheetTools.get(), {0, 0, 90, ph}, "", true, true},
        {f.GroupBoxNetwork.get(), L"GrinpadContainer", f.TabSheetTools.get(), {96, 6, pw - 102, ph - 12}, "Network", false, true},
        {f.GroupBoxUpdate.get(), L"GrinpadContainer", f.TabSheetTools.get(), {96, 6, pw - 102, ph - 12}, "Update", false, true},
        {f.GroupBoxWindow.get(), L"GrinpadContainer", f.TabSheetTools.get(), {96, 6, pw - 102, ph - 12}, "Window", false, true},
        {f.GroupBoxUninstall.get(), L"GrinpadContainer", f.TabSheetTools.get(), {96, 6, pw - 102, ph - 12}, "Uninstall", false, true},
        {f.ListBoxTools.get(), L"ListBox", f.PanelLeft.get(), {6, 8, 80, 108}, nullptr, true, true},
        {f.ButtonSave.get(), L"Button", f.PanelLeft.get(), {6, 128, 80, 25}, "Save", true, true},
        {f.ButtonCancel.get(), L"Button", f.PanelLeft.get(), {6, 160, 80, 25}, "Cancel", true, true},
        {f.ButtonReset.get(), L"Button", f.PanelLeft.get(), {6, 192, 80, 25}, "Reset", true, true},
        {f.CheckBoxAutoRun.get(), L"Button", f.GroupBoxOptions.get(), {8, 6, 182, 19}, "Auto Run On Windows Startup", true, true},
        {f.CheckBoxUseProxy.get(), L"Button", f.GroupBoxNetwork.get(), {8, 6, 119, 19}, "Use Network Proxy", true, true},
        {f.ButtonDetectIEProxy.get(), L"Button", f.GroupBoxNetwork.get(), {7, 32, 108, 25}, "Detect IE Proxy", true, false},
        {f.EditProxyHost.get(), L"Edit", f.GroupBoxNetwork.get(), {8, 81, 124, 23}, "", true, false},
        {f.EditProxyHost->EditLabel(), L"Static", f.GroupBoxNetwork.get(), {8, 63, 124, 15}, "Host", true, true},
        {f.EditProxyPort.get(), L"Edit", f.GroupBoxNetwork.get(), {142, 81, 50, 23}, "", true, false},
        {f.EditProxyPort->EditLabel(), L"Static", f.GroupBoxNetwork.get(), {142, 63, 50, 15}, "Port", true, true},
        {f.EditProxyUser.get(), L"Edit", f.GroupBoxNetwork.get(), {8, 129, 124, 23}, "", true, false},
        {f.EditProxyUser->EditLabel(), L"Static", f.GroupBoxNetwork.get(), {8, 111, 124, 15}, "Username", true, true},
        {f.EditProxyPass.get(), L"Edit", f.GroupBoxNetwork.get(), {142, 129, 124, 23}, "", true, false},
        {f.EditProxyPass->EditLabel(), L"Static", f.GroupBoxNetwork.get(), {142, 111, 124, 15}, "Password", true, true},
        {f.CheckBoxAutoUpdate.get(), L"Button", f.GroupBoxUpdate.get(), {8, 6, 87, 19}, "Auto Update", true, true},
        {f.ButtonCheckNow.get(), L"Button", f.GroupBoxUpdate.get(), {7, 32, 108, 25}, "Check Now", true, true},
        {f.LabelUpdate.get(), L"Static", f.GroupBoxUpdate.get(), {8, 64, 99, 15}, "Check For Updates", true, true},
        {f.CheckBoxAlwaysOnTop.get(), L"Button", f.GroupBoxWindow.get(), {8, 6, 100, 19}, "Always On Top", true, true},
        {f.CheckBoxHideOnMinimize.get(), L"Button", f.GroupBoxWindow.get(), {8, 30, 116, 19}, "Hide On Minimize", true, true},
        {f.CheckBoxStartIconized.get(), L"Button", f.GroupBoxWindow.get(), {8, 54, 91, 19}, "Start Iconized", true, true},
        {f.CheckBoxSnapToGrid.get(), L"Button", f.GroupBoxWindow.get(), {8, 78, 88, 19}, "Snap To Grid", true, true},
        {f.ButtonUninstallNow.get(), L"Button", f.GroupBoxUninstall.get(), {7, 8, 108, 25}, "Uninstall Now", true, true},
        // Anchored left and right: the gap to the box's right edge stays as designed.
        {f.Label2.get(), L"Static", f.GroupBoxUninstall.get(), {8, 40, label2Width, 24}, "Start the Grinpad Uninstaller.", true, true},
        {f.ImageAbout.get(), L"Static", f.TabSheetAbout.get(), {132, 72, 200, 200}, nullptr, false, true},
        // The hotkey's group, after the design's: same place as the others, hidden until chosen.
        {f.GroupBoxHotKey.get(), L"GrinpadContainer", f.TabSheetTools.get(), {96, 6, pw - 102, ph - 12}, "Hotkey", false, true},
        {f.CheckBoxUseHotKey.get(), L"Button", f.GroupBoxHotKey.get(), {8, 6, 182, 19}, "Use Hotkey", true, true},
        {f.LabelSummonHotKey.get(), L"Static", f.GroupBoxHotKey.get(), {8, 32, 150, 15}, "Hotkey", true, true},
        {f.HotKeySummon.get(), HOTKEY_CLASSW, f.GroupBoxHotKey.get(), {8, 50, 150, 23}, nullptr, true, true},
        {f.LabelHotKey.get(), L"Static", f.GroupBoxHotKey.get(), {8, 82, label2Width, 45},
         "Ctrl+Shift+F11 brings Grinpad up from any program", true, true},
        // What a picture is handed over as: a group of its own after the hotkey's.
        {f.GroupBoxInsertAs.get(), L"GrinpadContainer", f.TabSheetTools.get(), {96, 6, pw - 102, ph - 12}, "Insert As", false, true},
        {f.RadioButtonInsertCode.get(), L"Button", f.GroupBoxInsertAs.get(), {8, 6, 182, 19}, "Chat code, as (smile)", true, true},
        {f.RadioButtonInsertEmoji.get(), L"Button", f.GroupBoxInsertAs.get(), {8, 30, 182, 19}, "Emoji character", true, true},
        {f.LabelInsertAs.get(), L"Static", f.GroupBoxInsertAs.get(), {8, 56, label2Width, 75},
         "Chat codes turn into emoticons in chat programs that convert typed codes; the emoji "
         "character works everywhere else.", true, true},
    };
    for (const TExpected& e : table) {
        SCOPED_TRACE(e.control->Name);
        EXPECT_EQ(_wcsicmp(ClassOf(e.control->Handle()).c_str(), e.className), 0) << Narrow(ClassOf(e.control->Handle()));
        EXPECT_EQ(GetParent(e.control->Handle()), e.parent->Handle());
        const TRect r = e.control->BoundsRect();
        EXPECT_EQ(r, e.bounds) << r.Left << "," << r.Top << "," << r.Width << "," << r.Height;
        if (e.caption) {
            EXPECT_EQ(e.control->Caption(), e.caption);
        }
        EXPECT_EQ(e.control->Visible(), e.visible);
        EXPECT_EQ(e.control->Enabled(), e.enabled);
    }
}

TEST_F(LayoutTest, TabOrderFollowsTheDesign) {
    TFormMain& f = *form;
    using ::testing::ElementsAre;
    EXPECT_THAT(TabOrderOf(*f.PanelLeft), ElementsAre("ListBoxTools", "ButtonSave", "ButtonCancel", "ButtonReset"));
    EXPECT_THAT(TabOrderOf(*f.GroupBoxWindow), ElementsAre("CheckBoxAlwaysOnTop", "CheckBoxStartIconized",
                                                           "CheckBoxHideOnMinimize", "CheckBoxSnapToGrid"));
    EXPECT_THAT(TabOrderOf(*f.GroupBoxNetwork),
                ElementsAre("CheckBoxUseProxy", "ButtonDetectIEProxy", "EditProxyHost", "EditProxyPort",
                            "EditProxyUser", "EditProxyPass"));
    EXPECT_THAT(TabOrderOf(*f.GroupBoxUpdate), ElementsAre("CheckBoxAutoUpdate", "ButtonCheckNow"));
    // Containers take part in the order as well: the group boxes before and after the left panel.
    std::vector<std::string> tools;
    for (HWND child = GetWindow(f.TabSheetTools->Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (TControl* c = TControl::FromHandle(child); c && c->TabOrder() >= 0) tools.push_back(c->Name);
    EXPECT_THAT(tools, ElementsAre("GroupBoxOptions", "PanelLeft", "GroupBoxNetwork", "GroupBoxUpdate",
                                   "GroupBoxWindow", "GroupBoxUninstall", "GroupBoxHotKey", "GroupBoxInsertAs"));
    EXPECT_THAT(TabOrderOf(*f.GroupBoxHotKey), ElementsAre("CheckBoxUseHotKey", "HotKeySummon"));
    // A group of radio buttons is one tab stop: its checked button (the arrows go between them).
    EXPECT_THAT(TabOrderOf(*f.GroupBoxInsertAs), ElementsAre("RadioButtonInsertCode"));
    EXPECT_EQ(GetWindow(f.RadioButtonInsertCode->Handle(), GW_HWNDNEXT), f.RadioButtonInsertEmoji->Handle());
    EXPECT_TRUE(HasStyle(f.RadioButtonInsertCode->Handle(), WS_GROUP));
    EXPECT_TRUE(HasStyle(f.LabelInsertAs->Handle(), WS_GROUP)) << "the group of buttons ends before the label";
    // Labels take no focus.
    EXPECT_FALSE(HasStyle(f.LabelUpdate->Handle(), WS_TABSTOP));
    EXPECT_FALSE(HasStyle(f.Label2->Handle(), WS_TABSTOP));
}

TEST_F(LayoutTest, WindowFrameTextsAndItems) {
    TFormMain& f = *form;
    EXPECT_EQ(f.Caption(), "Grinpad " GRINPAD_VERSION " 64 bit");
    EXPECT_EQ(f.TrayIcon->Hint(), f.Caption());
    EXPECT_TRUE(f.TrayIcon->Visible());
    EXPECT_NE(f.TrayIcon->Icon(), nullptr);
    const LONG_PTR style = GetWindowLongPtrW(f.Handle(), GWL_STYLE);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0) << "no maximise button";
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_NE(style & WS_THICKFRAME, 0) << "sizeable";
    EXPECT_NE(style & WS_SYSMENU, 0);

    // The five items of the design, then the hotkey's own item and the insert choice's after them.
    ASSERT_EQ(f.ListBoxTools->Count(), 7);
    const std::vector<std::string> items = {"Options", "  Update", "    Network", "  Window", "Uninstall", "Hotkey",
                                            "Insert As"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(f.ListBoxTools->Item(i), items[static_cast<size_t>(i)]);
    EXPECT_EQ(f.ListBoxTools->ItemIndex(), 0);
    EXPECT_EQ(SendMessageW(f.ListBoxTools->Handle(), LB_GETITEMHEIGHT, 0, 0), 13);

    std::vector<std::string> tabs;
    for (TTabSheet* page : f.PageControl->Pages()) {
        wchar_t text[32] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 32;
        SendMessageW(f.PageControl->Handle(), TCM_GETITEMW, page->PageIndex(), reinterpret_cast<LPARAM>(&item));
        tabs.push_back(Narrow(text));
    }
    EXPECT_EQ(tabs, (std::vector<std::string>{"Main", "Tools", "About"}));
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetMain.get());

    // The password edit shows each character as "*".
    EXPECT_EQ(SendMessageW(f.EditProxyPass->Handle(), EM_GETPASSWORDCHAR, 0, 0), L'*');
    EXPECT_EQ(SendMessageW(f.EditProxyHost->Handle(), EM_GETPASSWORDCHAR, 0, 0), 0);

    // The link label: Arial, 13 pixels, blue, centred, hand cursor across its whole width.
    LOGFONTW font{};
    GetObjectW(f.LabelAbout->Font(), sizeof(font), &font);
    EXPECT_STREQ(font.lfFaceName, L"Arial");
    EXPECT_EQ(font.lfHeight, -13);
    EXPECT_EQ(f.LabelAbout->FontColor(), 0xFF0000u);
    EXPECT_TRUE(HasStyle(f.LabelAbout->Handle(), SS_CENTER));
    const TRect label = f.LabelAbout->BoundsRect();
    POINT edge{label.Left + 2, label.Top + label.Height / 2};
    ClientToScreen(f.Panel1->Handle(), &edge);
    EXPECT_EQ(SendMessageW(f.LabelAbout->Handle(), WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)), HTCLIENT);

    EXPECT_EQ(f.ImageList->Count(), 114);
    EXPECT_EQ(f.ImageList->Width(), 24);
    EXPECT_EQ(f.ImageAbout->PictureData.size() > 8 && f.ImageAbout->PictureData[1] == 'P', true) << "a PNG picture";
}

TEST(AppVersionTest, ReadsTheVersionResource) {
    EXPECT_EQ(GetAppVersion(WinPath(GRINPAD_BINARY_DIR "/src/win/Grinpad.exe")), GRINPAD_VERSION);
    // The test program carries the same resources; an empty name means the running program.
    EXPECT_EQ(GetAppVersion(), GRINPAD_VERSION);
    // A program without a version resource, and a file that is no program.
    EXPECT_EQ(GetAppVersion(WinPath(GRINPAD_BINARY_DIR "/tests/e2e/wintool.exe")), "");
    EXPECT_EQ(GetAppVersion(WinPath(GRINPAD_BINARY_DIR "/CMakeCache.txt")), "");
    EXPECT_EQ(GetAppVersion(L"Z:\\no\\such\\file.exe"), "");
}

TEST(StartIconizedTest, StoredValueDecidesWhetherTheWindowStartsHidden) {
    struct Case {
        const char* what;
        int kind;  // 0 no key, 1 key without value, 2 DWORD, 3 REG_SZ, 4 REG_BINARY,
                   // 5 REG_DWORD of 2 bytes, 6 REG_DWORD of 8 bytes, 7 REG_DWORD of no bytes
        DWORD value;
        bool hidden;
    };
    const Case cases[] = {
        {"no key", 0, 0, false},       {"no value", 1, 0, false},  {"zero", 2, 0, false},
        {"one", 2, 1, true},           {"two", 2, 2, true},        {"all bits", 2, 0xFFFFFFFF, true},
        {"text \"1\"", 3, 0, false},   {"binary", 4, 0, false},
        // A damaged DWORD passes the type check but cannot be read: the window is shown.
        {"DWORD of 2 bytes", 5, 0, false}, {"DWORD of 8 bytes", 6, 0, false}, {"empty DWORD", 7, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearProgramSettings();
        if (c.kind >= 1) WriteDword(kOptionsKey, "AutoUpdate", 0);
        if (c.kind == 2) WriteDword(kOptionsKey, "StartIconized", c.value);
        if (c.kind == 3) WriteText(kOptionsKey, "StartIconized", "1");
        if (c.kind == 4) WriteBytes(kOptionsKey, "StartIconized", {1, 0, 0, 0});
        if (c.kind >= 5) {
            const BYTE bytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
            const DWORD size = c.kind == 5 ? 2 : c.kind == 6 ? 8 : 0;
            ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Grinpad\\Options", L"StartIconized", REG_DWORD,
                                      bytes, size),
                      ERROR_SUCCESS);
        }
        bool hidden = true;
        EXPECT_NO_THROW(hidden = ReadStartIconized());
        EXPECT_EQ(hidden, c.hidden);
    }
    ClearProgramSettings();
}

TEST_F(MainFormTest, ANoticeFromALaterCopyBringsTheHiddenWindowBack) {
    TFormMain& f = Create();
    f.Show();
    PumpMessages();
    ShowWindow(f.Handle(), SW_MINIMIZE);  // Hide On Minimize is on by default: off to the tray
    PumpMessages();
    ASSERT_FALSE(IsWindowVisible(f.Handle()));
    ASSERT_TRUE(f.UniqueInstance->Listening());
    // Something that is not a notice of ours changes nothing.
    HWND listener = FindWindowExW(HWND_MESSAGE, nullptr, L"Grinpad.UniqueInstance",
                                  TUniqueInstance::Identity({}).c_str());
    ASSERT_NE(listener, nullptr);
    char junk[] = "junk";
    COPYDATASTRUCT foreign{0x1234, sizeof(junk), junk};
    EXPECT_EQ(SendMessageW(listener, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&foreign)), FALSE);
    COPYDATASTRUCT broken{TUniqueInstance::NoticeTag, sizeof(junk), junk};
    EXPECT_EQ(SendMessageW(listener, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&broken)), FALSE);
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(f.Handle()));

    EXPECT_TRUE(TUniqueInstance::NotifyRunningInstance(TUniqueInstance::Identity({}), {L"/anything"}));
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(f.Handle()));
    EXPECT_FALSE(IsIconic(f.Handle()));
    EXPECT_EQ(f.WindowState(), TWindowState::wsNormal);
}

// ---------------------------------------------------------------------------------------
// Windows made when first needed: at start only what the Main page shows.

namespace {

std::vector<TControl*> ToolsPage(const TFormMain& f) {
    return {f.TabSheetTools.get(),  f.GroupBoxOptions.get(),   f.PanelLeft.get(),           f.GroupBoxNetwork.get(),
            f.GroupBoxUpdate.get(), f.GroupBoxWindow.get(),    f.GroupBoxUninstall.get(),   f.ListBoxTools.get(),
            f.ButtonSave.get(),     f.ButtonCancel.get(),      f.ButtonReset.get(),         f.CheckBoxAutoRun.get(),
            f.CheckBoxUseProxy.get(), f.ButtonDetectIEProxy.get(), f.EditProxyHost.get(),   f.EditProxyPort.get(),
            f.EditProxyUser.get(),  f.EditProxyPass.get(),     f.CheckBoxAutoUpdate.get(),  f.ButtonCheckNow.get(),
            f.LabelUpdate.get(),    f.CheckBoxAlwaysOnTop.get(), f.CheckBoxHideOnMinimize.get(),
            f.CheckBoxStartIconized.get(), f.CheckBoxSnapToGrid.get(), f.ButtonUninstallNow.get(), f.Label2.get()};
}

BOOL CALLBACK CountChild(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int DescendantWindows(HWND hwnd) {
    int count = 0;
    EnumChildWindows(hwnd, CountChild, reinterpret_cast<LPARAM>(&count));
    return count;
}

void TurnTo(TFormMain& f, TTabSheet& page) {
    // What a click on the page's tab does.
    SendMessageW(f.PageControl->Handle(), TCM_SETCURFOCUS, static_cast<WPARAM>(page.PageIndex()), 0);
    PumpMessages();
}

}  // namespace

TEST_F(MainFormTest, AtStartOnlyTheMainPageHasWindowsAndToolsComesWithTheLoadedSettings) {
    WriteDword(kOptionsKey, "AutoUpdate", 0);
    WriteDword(kOptionsKey, "AutoRun", 0);
    WriteDword(kOptionsKey, "SnapToGrid", 0);
    WriteDword(kOptionsKey, "UseProxy", 1);
    WriteText(kOptionsKey, "ProxyHost", "proxy.example");
    WriteText(kOptionsKey, "ProxyPort", "3128");
    TFormMain& f = Create();
    EXPECT_EQ(DescendantWindows(f.Handle()), 0) << "no child window before the window is shown";
    f.Show();
    PumpMessages();
    const std::vector<TControl*> shown = {f.StatusBar.get(), f.Panel1.get(), f.PageControl.get(), f.LabelAbout.get(),
                                          f.TabSheetMain.get(), f.PaintBox.get()};
    for (TControl* c : shown) EXPECT_TRUE(c->HandleAllocated()) << c->Name;
    EXPECT_EQ(DescendantWindows(f.Handle()), static_cast<int>(shown.size()));
    for (TControl* c : ToolsPage(f)) EXPECT_FALSE(c->HandleAllocated()) << c->Name;
    EXPECT_FALSE(f.TabSheetAbout->HandleAllocated());
    EXPECT_FALSE(f.ImageAbout->HandleAllocated());
    // The settings are in the controls all the same.
    EXPECT_TRUE(f.CheckBoxUseProxy->Checked());
    EXPECT_FALSE(f.CheckBoxAutoRun->Checked());
    EXPECT_EQ(f.EditProxyHost->Text(), "proxy.example");
    EXPECT_TRUE(f.ButtonDetectIEProxy->Enabled());

    TurnTo(f, *f.TabSheetTools);
    for (TControl* c : ToolsPage(f)) EXPECT_TRUE(c->HandleAllocated()) << c->Name;
    EXPECT_EQ(SendMessageW(f.CheckBoxUseProxy->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(f.CheckBoxAutoRun->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(f.CheckBoxAlwaysOnTop->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    wchar_t text[64] = {};
    GetWindowTextW(f.EditProxyPort->Handle(), text, 64);
    EXPECT_STREQ(text, L"3128");
    EXPECT_TRUE(IsWindowEnabled(f.EditProxyHost->Handle()));
    EXPECT_TRUE(IsWindowEnabled(f.ButtonDetectIEProxy->Handle()));
    EXPECT_EQ(SendMessageW(f.ListBoxTools->Handle(), LB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(IsWindowVisible(f.CheckBoxAutoRun->Handle())) << "the Options group shows";
    EXPECT_FALSE(IsWindowVisible(f.CheckBoxUseProxy->Handle())) << "the Network group does not";
    EXPECT_FALSE(f.TabSheetAbout->HandleAllocated()) << "About waits for its own turn";

    TurnTo(f, *f.TabSheetAbout);
    EXPECT_TRUE(f.ImageAbout->HandleAllocated());
    EXPECT_FALSE(IsWindowVisible(f.ImageAbout->Handle()));
    ASSERT_NE(f.ScrollingText(), nullptr);
    EXPECT_TRUE(IsWindowVisible(f.ScrollingText()->Handle()));
}

TEST_F(MainFormTest, TheWindowTakesItsStoredBoundsBeforeItsChildrenAreMade) {
    // A size that already fits the grid: its first show's resize, with Snap To Grid on,
    // changes nothing (a size that does not fit is trimmed then, and the board's real window
    // has to be there to tell by how much).
    int fitWidth = 0, fitHeight = 0;
    {
        WriteDword(kOptionsKey, "AutoUpdate", 0);
        WriteDword(kMainFormKey, "Width", 610);
        WriteDword(kMainFormKey, "Height", 330);
        TFormMain& f = Create();
        f.Show();
        PumpMessages();
        fitWidth = f.Width();
        fitHeight = f.Height();
        Destroy();
    }
    // Snapping never makes the window larger than the user had it.
    ASSERT_LE(fitWidth, 610);
    ASSERT_LE(fitHeight, 330);
    const struct {
        const char* what;
        bool snap;
        int width, height;
    } cases[] = {{"no snapping", false, 610, 330}, {"snap to grid, a size that fits", true, fitWidth, fitHeight}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearProgramSettings();
        WriteDword(kOptionsKey, "AutoUpdate", 0);
        WriteDword(kOptionsKey, "SnapToGrid", c.snap ? 1 : 0);
        WriteDword(kMainFormKey, "Left", 150);
        WriteDword(kMainFormKey, "Top", 90);
        WriteDword(kMainFormKey, "Width", static_cast<DWORD>(c.width));
        WriteDword(kMainFormKey, "Height", static_cast<DWORD>(c.height));
        TMoveRecorder recorder;
        TFormMain& f = Create();
        f.Show();
        PumpMessages();
        TurnTo(f, *f.TabSheetTools);
        ASSERT_EQ(f.Width(), c.width);
        ASSERT_EQ(f.Height(), c.height);
        int children = 0;
        for (const auto& [hwnd, count] : recorder.moved) {
            if (hwnd == f.Handle() || GetAncestor(hwnd, GA_ROOT) != f.Handle()) continue;
            ++children;
            // Each child is made where the layout puts it; only the status bar takes the
            // height the system gives it after it was made.
            if (hwnd == f.StatusBar->Handle()) continue;
            EXPECT_EQ(count, 0) << Narrow(ClassOf(hwnd)) << " "
                                << (TControl::FromHandle(hwnd) ? TControl::FromHandle(hwnd)->Name : "");
        }
        EXPECT_GE(children, 30);
        const int bar = f.StatusBar->BoundsRect().Height;
        EXPECT_EQ(f.Panel1->BoundsRect(), (TRect{0, 0, c.width, c.height - bar}));
        EXPECT_EQ(f.PaintBox->ClientWidth(), f.TabSheetMain->ClientWidth());
        const TRect page = f.TabSheetTools->BoundsRect();
        EXPECT_EQ(f.GroupBoxWindow->BoundsRect(), (TRect{96, 6, page.Width - 102, page.Height - 12}));
        Destroy();
    }
}
