// The main window's life on the real registry: loading, saving and resetting the
// settings, the Tools page's handlers, closing, hiding to the tray, the end of a session
// and the uninstall command.

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "DataProtection.h"
#include "Dialogs.h"
#include "MainFormFixture.h"
#include "RecordFile.h"
#include "RunGuarded.h"
#include "ProcessStart.h"
#include "Cipher.h"
#include "WinText.h"

using namespace grinpad;
using namespace grinpad::test;
using ::testing::HasSubstr;

namespace {

bool IsTopmost(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

std::wstring QuotedExePath() { return L"\"" + ExecutablePath() + L"\""; }

void UserTicks(TCheckBox& box, bool on) {
    SendMessageW(box.Handle(), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    Click(box);
}

std::vector<std::string> Checks(const TFormMain& f) {
    std::vector<std::string> on;
    for (auto* box : {f.CheckBoxAutoRun.get(), f.CheckBoxAlwaysOnTop.get(), f.CheckBoxHideOnMinimize.get(),
                      f.CheckBoxStartIconized.get(), f.CheckBoxSnapToGrid.get(), f.CheckBoxAutoUpdate.get(),
                      f.CheckBoxUseProxy.get()})
        if (box->Checked()) on.push_back(box->Name);
    return on;
}

const std::vector<std::string> kSixOptions = {"CheckBoxAutoRun",     "CheckBoxAlwaysOnTop", "CheckBoxHideOnMinimize",
                                              "CheckBoxStartIconized", "CheckBoxSnapToGrid", "CheckBoxAutoUpdate"};

}  // namespace

// ---------------------------------------------------------------------------------------
// Loading and saving

TEST_F(MainFormTest, NothingStoredGivesTheDefaults) {
    TFormMain& f = Create();
    EXPECT_EQ(f.Top(), 100);
    EXPECT_EQ(f.Left(), 100);
    EXPECT_EQ(f.Width(), 308);
    EXPECT_EQ(f.Height(), 295);
    EXPECT_EQ(Checks(f), kSixOptions) << "proxy off, the six options on";
    for (auto* edit : {f.EditProxyHost.get(), f.EditProxyPort.get(), f.EditProxyUser.get(), f.EditProxyPass.get()}) {
        EXPECT_EQ(edit->Text(), "");
        EXPECT_FALSE(edit->Enabled());
    }
    EXPECT_FALSE(f.ButtonDetectIEProxy->Enabled());
    EXPECT_EQ(ReadText(kRunKey, "Grinpad"), QuotedExePath()) << "auto-run writes the Run value at once";
    EXPECT_TRUE(IsTopmost(f.Handle())) << "Always On Top is on by default";
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(MainFormTest, MissingBoundsValuesTakeTheirOwnDefaults) {
    WriteDword(kMainFormKey, "Top", 120);
    WriteDword(kMainFormKey, "Left", 130);
    WriteDword(kMainFormKey, "Height", 250);
    TFormMain& f = Create();
    EXPECT_EQ(f.Top(), 120);
    EXPECT_EQ(f.Left(), 130);
    EXPECT_EQ(f.Width(), 483);
    EXPECT_EQ(f.Height(), 250);
}

TEST_F(MainFormTest, SaveWritesBoundsAndOptionsThatLoadBack) {
    WriteDword(kOptionsKey, "SnapToGrid", 0);  // sizes off the grid stay as set
    TFormMain& f = Create();
    f.SetLeft(140);
    f.SetTop(150);
    f.SetClientSize(400, 230);
    f.CheckBoxAutoUpdate->SetChecked(false);
    f.CheckBoxUseProxy->SetChecked(true);
    f.EditProxyHost->SetText("proxy.example");
    f.EditProxyPort->SetText("port3128");  // kept as typed, letters too
    f.SaveSettings();
    EXPECT_EQ(ReadDword(kMainFormKey, "Left"), 140u);
    EXPECT_EQ(ReadDword(kMainFormKey, "Top"), 150u);
    EXPECT_EQ(ReadDword(kMainFormKey, "Width"), 400u);
    EXPECT_EQ(ReadDword(kMainFormKey, "Height"), 230u);
    EXPECT_EQ(ReadDword(kOptionsKey, "SnapToGrid"), 0u);
    EXPECT_EQ(ReadDword(kOptionsKey, "AutoUpdate"), 0u);
    EXPECT_EQ(ReadDword(kOptionsKey, "StartIconized"), 1u);
    EXPECT_EQ(ReadDword(kOptionsKey, "UseProxy"), 1u);
    EXPECT_EQ(ReadText(kOptionsKey, "ProxyPort"), L"port3128");
    Destroy();

    TFormMain& g = Create();
    EXPECT_EQ(g.Left(), 140);
    EXPECT_EQ(g.Top(), 150);
    EXPECT_EQ(g.Width(), 400);
    EXPECT_EQ(g.Height(), 230);
    EXPECT_FALSE(g.CheckBoxSnapToGrid->Checked());
    EXPECT_FALSE(g.CheckBoxAutoUpdate->Checked());
    EXPECT_TRUE(g.CheckBoxUseProxy->Checked());
    EXPECT_TRUE(g.EditProxyHost->Enabled());
    EXPECT_EQ(g.EditProxyHost->Text(), "proxy.example");
    EXPECT_EQ(g.EditProxyPort->Text(), "port3128");
}

TEST_F(MainFormTest, BoundsSavedWhileMinimisedAreTheWindowsNormalBounds) {
    WriteDword(kOptionsKey, "HideOnMinimize", 0);
    WriteDword(kOptionsKey, "SnapToGrid", 0);
    TFormMain& f = Create();
    f.Show();
    f.SetLeft(210);
    f.SetTop(220);
    f.SetClientSize(450, 200);
    ShowWindow(f.Handle(), SW_MINIMIZE);
    PumpMessages();
    ASSERT_TRUE(IsIconic(f.Handle()));
    f.SaveSettings();
    EXPECT_EQ(ReadDword(kMainFormKey, "Left"), 210u);
    EXPECT_EQ(ReadDword(kMainFormKey, "Top"), 220u);
    EXPECT_EQ(ReadDword(kMainFormKey, "Width"), 450u);
    EXPECT_EQ(ReadDword(kMainFormKey, "Height"), 200u);
}

TEST_F(MainFormTest, SavingWithTheProxyOffBlanksTheStoredProxy) {
    WriteDword(kOptionsKey, "UseProxy", 1);
    WriteText(kOptionsKey, "ProxyHost", "h");
    WriteText(kOptionsKey, "ProxyPort", "1");
    WriteText(kOptionsKey, "ProxyUser", "u");
    TFormMain& f = Create();
    ASSERT_EQ(f.EditProxyHost->Text(), "h");
    UserTicks(*f.CheckBoxUseProxy, false);
    EXPECT_FALSE(f.EditProxyHost->Enabled());
    EXPECT_FALSE(f.ButtonDetectIEProxy->Enabled());
    EXPECT_EQ(f.EditProxyHost->Text(), "h") << "the edits keep their texts";
    Click(*f.ButtonSave);
    for (const char* name : {"ProxyHost", "ProxyPort", "ProxyUser", "ProxyPass"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ValueType(kOptionsKey, name), static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(ReadText(kOptionsKey, name), L"");
    }
    EXPECT_EQ(ReadDword(kOptionsKey, "UseProxy"), 0u);
}

TEST_F(MainFormTest, ProxyPasswordIsStoredOnlyInProtectedForm) {
    const std::string password = "s3cr\xC3\xA9t pass";  // "s3crét pass"
    {
        TFormMain& f = Create();
        UserTicks(*f.CheckBoxUseProxy, true);
        f.EditProxyUser->SetText("alice");
        f.EditProxyPass->SetText(password);
        f.SaveSettings();
    }
    ASSERT_EQ(ValueType(kOptionsKey, "ProxyPass"), static_cast<DWORD>(REG_BINARY));
    const std::vector<unsigned char> stored = ReadBytes(kOptionsKey, "ProxyPass");
    const std::string storedText(stored.begin(), stored.end());
    EXPECT_EQ(storedText.find("s3cr"), std::string::npos) << "no clear text in the registry";
    EXPECT_EQ(UnprotectText(stored), password);
    Destroy();

    TFormMain& g = Create();
    EXPECT_EQ(g.EditProxyUser->Text(), "alice");
    EXPECT_EQ(g.EditProxyPass->Text(), password);
}

TEST_F(MainFormTest, EarlierEncipheredPasswordLoadsAndIsStoredProtectedNextTime) {
    struct Case {
        const char* user;
        const char* password;
    };
    for (const Case& c : {Case{"bob", "hunter2"}, Case{"", "no user name"}}) {
        SCOPED_TRACE(c.user);
        ClearProgramSettings();
        WriteDword(kOptionsKey, "UseProxy", 1);
        WriteText(kOptionsKey, "ProxyUser", c.user);
        WriteText(kOptionsKey, "ProxyPass", CryptString(c.password, c.user, true));
        TFormMain& f = Create();
        EXPECT_EQ(f.EditProxyPass->Text(), c.password);
        f.SaveSettings();
        EXPECT_EQ(ValueType(kOptionsKey, "ProxyPass"), static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(UnprotectText(ReadBytes(kOptionsKey, "ProxyPass")), std::string(c.password));
        Destroy();
    }
}

TEST_F(MainFormTest, UnreadableProtectedPasswordLoadsEmptyWithoutAMessage) {
    WriteDword(kOptionsKey, "UseProxy", 1);
    WriteText(kOptionsKey, "ProxyUser", "carol");
    WriteBytes(kOptionsKey, "ProxyPass", {1, 0, 0, 0, 0xd0, 0x8c, 0x9d, 0xdf, 1, 0x15, 0xd1, 0x11, 0x8c, 0x7a});
    TFormMain& f = Create();
    EXPECT_EQ(f.EditProxyPass->Text(), "");
    EXPECT_EQ(f.EditProxyUser->Text(), "carol");
    EXPECT_TRUE(boxes->Shown().empty());
    EXPECT_EQ(Checks(f).size(), 7u) << "loading went on past the password";
}

TEST_F(MainFormTest, WrongTypedValueIsReportedAndLoadingStops) {
    struct Case {
        const char* key;
        const char* name;
    };
    for (const Case& c : {Case{"Software\\Grinpad\\MainForm", "Width"}, Case{"Software\\Grinpad\\Options", "SnapToGrid"},
                          Case{"Software\\Grinpad\\Options", "ProxyHost"}}) {
        SCOPED_TRACE(c.name);
        ClearProgramSettings();
        boxes.reset();
        boxes = std::make_unique<TMessageBoxRecorder>(IDOK);
        if (std::string(c.name) == "ProxyHost")
            WriteDword(c.key, c.name, 5);
        else
            WriteText(c.key, c.name, "abc");
        TFormMain& f = Create();
        ASSERT_EQ(boxes->Shown().size(), 1u);
        EXPECT_EQ(boxes->Shown()[0].Text, std::string("Invalid registry data type: \"") + c.name + "\"");
        EXPECT_NE(f.Handle(), nullptr) << "the window is still there to be shown";
        EXPECT_FALSE(f.CheckBoxAutoUpdate->Checked()) << "values after the wrong one are not loaded";
        // Closing without saving over the damaged value is not asked here; the test drops it.
        ClearProgramSettings();
        Destroy();
    }
    // A password value of another type stops loading as well.
    ClearProgramSettings();
    boxes.reset();
    boxes = std::make_unique<TMessageBoxRecorder>(IDOK);
    WriteDword(kOptionsKey, "ProxyPass", 7);
    Create();
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].Text, "Invalid registry data type: \"ProxyPass\"");
}

TEST_F(MainFormTest, LoadWithoutBoundsNeverMovesTheWindow) {
    WriteDword(kOptionsKey, "SnapToGrid", 0);
    TFormMain& f = Create();
    f.SetLeft(333);
    f.SetTop(222);
    f.SetClientSize(411, 199);
    WriteDword(kMainFormKey, "Left", 10);
    WriteDword(kMainFormKey, "Width", 600);
    f.LoadSettings(false);
    EXPECT_EQ(f.Left(), 333);
    EXPECT_EQ(f.Top(), 222);
    EXPECT_EQ(f.Width(), 411);
    EXPECT_EQ(f.Height(), 199);
}

// ---------------------------------------------------------------------------------------
// Tools page

TEST_F(MainFormTest, ListSelectionShowsExactlyOneGroup) {
    TFormMain& f = Create();
    const std::vector<TGroupBox*> groups = {f.GroupBoxOptions.get(), f.GroupBoxUpdate.get(), f.GroupBoxNetwork.get(),
                                            f.GroupBoxWindow.get(), f.GroupBoxUninstall.get(), f.GroupBoxHotKey.get(),
                                            f.GroupBoxInsertAs.get()};
    for (int index : {2, 4, 0, 5, 6, 3, 1, -1}) {
        SCOPED_TRACE(index);
        f.ListBoxTools->SetItemIndex(index);
        SendMessageW(f.PanelLeft->Handle(), WM_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(f.ListBoxTools->Handle()));
        for (int g = 0; g < 7; ++g) EXPECT_EQ(groups[static_cast<size_t>(g)]->Visible(), g == index) << g;
    }
}

TEST_F(MainFormTest, AutoRunWritesAndDeletesTheRunValueAtOnce) {
    WriteDword(kOptionsKey, "AutoRun", 0);
    TFormMain& f = Create();
    EXPECT_FALSE(ReadText(kRunKey, "Grinpad").has_value());
    UserTicks(*f.CheckBoxAutoRun, true);
    EXPECT_EQ(ReadText(kRunKey, "Grinpad"), QuotedExePath());
    // Cancel returns to the stored state, and the handler takes the value away again.
    Click(*f.ButtonCancel);
    EXPECT_FALSE(f.CheckBoxAutoRun->Checked());
    EXPECT_FALSE(ReadText(kRunKey, "Grinpad").has_value());
    // Unticking when there is no value is no error.
    UserTicks(*f.CheckBoxAutoRun, true);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Grinpad");
    UserTicks(*f.CheckBoxAutoRun, false);
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(MainFormTest, CancelRunsTheChangeHandlersBackToTheStoredState) {
    WriteDword(kOptionsKey, "AlwaysOnTop", 1);
    WriteDword(kOptionsKey, "UseProxy", 0);
    TFormMain& f = Create();
    ASSERT_TRUE(IsTopmost(f.Handle()));
    UserTicks(*f.CheckBoxAlwaysOnTop, false);
    EXPECT_FALSE(IsTopmost(f.Handle())) << "the style changes at once, without Save";
    UserTicks(*f.CheckBoxUseProxy, true);
    EXPECT_TRUE(f.EditProxyPass->Enabled());
    Click(*f.ButtonCancel);
    EXPECT_TRUE(f.CheckBoxAlwaysOnTop->Checked());
    EXPECT_TRUE(IsTopmost(f.Handle()));
    EXPECT_FALSE(f.CheckBoxUseProxy->Checked());
    EXPECT_FALSE(f.EditProxyPass->Enabled());
}

TEST_F(MainFormTest, ResetKeepsBoundsAndRestoresDefaults) {
    WriteDword(kMainFormKey, "Width", 420);
    WriteDword(kOptionsKey, "AutoRun", 0);
    WriteDword(kOptionsKey, "SnapToGrid", 0);
    TFormMain& f = Create();
    ASSERT_FALSE(ReadText(kRunKey, "Grinpad").has_value());
    f.SetLeft(250);
    Click(*f.ButtonReset);
    EXPECT_EQ(ValueType(kOptionsKey, "AutoRun"), static_cast<DWORD>(REG_NONE)) << "options deleted";
    EXPECT_EQ(ReadDword(kMainFormKey, "Width"), 420u) << "bounds kept";
    EXPECT_EQ(Checks(f), kSixOptions);
    EXPECT_EQ(ReadText(kRunKey, "Grinpad"), QuotedExePath()) << "auto-run back on writes the value again";
    EXPECT_EQ(f.Left(), 250) << "the window does not move";
}

// ---------------------------------------------------------------------------------------
// Closing, the tray and the end of a session

TEST_F(MainFormTest, CloseQuestionNoKeepsTheProgramMinimised) {
    WriteDword(kOptionsKey, "HideOnMinimize", 0);
    TFormMain& f = Create();
    f.Show();
    PumpMessages();
    boxes->SetAnswer(IDNO);
    SendMessageW(f.Handle(), WM_CLOSE, 0, 0);
    PumpMessages();
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].Caption, "Confirm");
    EXPECT_EQ(boxes->Shown()[0].Text, "Do you want to close Grinpad now?");
    EXPECT_EQ(boxes->Shown()[0].Flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    ASSERT_NE(f.Handle(), nullptr);
    EXPECT_TRUE(IsIconic(f.Handle()));
    EXPECT_TRUE(IsWindowVisible(f.Handle())) << "minimised on the taskbar";
}

TEST_F(MainFormTest, CloseQuestionYesSavesAndEnds) {
    TFormMain& f = Create();
    f.Show();
    PumpMessages();
    f.CheckBoxSnapToGrid->SetChecked(false);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Grinpad");
    boxes->SetAnswer(IDYES);
    SendMessageW(f.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(f.Handle(), nullptr) << "the window is gone";
    EXPECT_EQ(ReadDword(kOptionsKey, "SnapToGrid"), 0u) << "destroying the window saved the settings";
    EXPECT_TRUE(ReadDword(kMainFormKey, "Width").has_value());
    ASSERT_EQ(boxes->Shown().size(), 1u);
}

TEST_F(MainFormTest, MinimiseHidesToTheTrayAndATrayClickBringsItBack) {
    TFormMain& f = Create();
    f.Show();
    PumpMessages();
    f.PageControl->SetActivePage(f.TabSheetTools.get());
    SendMessageW(f.Handle(), WM_PAINT, 0, 0);
    ShowWindow(f.Handle(), SW_MINIMIZE);
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(f.Handle())) << "left the screen and the taskbar";
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetMain.get());
    EXPECT_TRUE(f.TrayIcon->Visible());

    // The icon's click arrives as its callback message.
    SendMessageW(f.Handle(), TTrayIcon::CallbackMessage, 1, WM_LBUTTONUP);
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(f.Handle()));
    EXPECT_FALSE(IsIconic(f.Handle()));
    EXPECT_EQ(f.PageControl->ActivePage(), f.TabSheetMain.get());

    // A click on a visible window does not hide it.
    SendMessageW(f.Handle(), TTrayIcon::CallbackMessage, 1, WM_LBUTTONUP);
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(f.Handle()));
}

TEST_F(MainFormTest, MinimiseWithoutHideStaysOnTheTaskbar) {
    WriteDword(kOptionsKey, "HideOnMinimize", 0);
    TFormMain& f = Create();
    f.Show();
    PumpMessages();
    ShowWindow(f.Handle(), SW_MINIMIZE);
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(f.Handle()));
    EXPECT_TRUE(IsIconic(f.Handle()));
    SendMessageW(f.Handle(), TTrayIcon::CallbackMessage, 1, WM_LBUTTONUP);
    PumpMessages();
    EXPECT_FALSE(IsIconic(f.Handle()));
}

TEST_F(MainFormTest, RestoreStateIsTheStateOfTheLastPaint) {
    TFormMain& f = Create();
    f.Show();
    PumpMessages();
    EXPECT_EQ(f.RestoreState(), TWindowState::wsNormal);
    ShowWindow(f.Handle(), SW_MAXIMIZE);
    RedrawWindow(f.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpMessages();
    EXPECT_EQ(f.RestoreState(), TWindowState::wsMaximized);
    ShowWindow(f.Handle(), SW_MINIMIZE);
    PumpMessages();
    EXPECT_EQ(f.RestoreState(), TWindowState::wsMaximized) << "a minimised window does not paint";
    SendMessageW(f.Handle(), TTrayIcon::CallbackMessage, 1, WM_LBUTTONUP);
    PumpMessages();
    EXPECT_TRUE(IsZoomed(f.Handle()));
}

TEST_F(MainFormTest, EndOfSessionSavesWithoutAQuestion) {
    TFormMain& f = Create();
    f.CheckBoxHideOnMinimize->SetChecked(false);
    f.Hide();
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Grinpad");
    const LRESULT mayEnd = SendMessageW(f.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    EXPECT_EQ(mayEnd, TRUE) << "never holds up a log-off";
    EXPECT_TRUE(boxes->Shown().empty());
    EXPECT_EQ(ReadDword(kOptionsKey, "HideOnMinimize"), 0u);
    EXPECT_NE(f.Handle(), nullptr);
}

TEST_F(MainFormTest, SessionEndThatClosesApplicationsEndsTheProgram) {
    // An installer closing the program asks as Windows' restart manager does.
    TFormMain& f = Create();
    f.Show();
    PumpMessages();
    f.CheckBoxSnapToGrid->SetChecked(false);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Grinpad");
    EXPECT_EQ(SendMessageW(f.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), TRUE);
    SendMessageW(f.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
    EXPECT_EQ(f.Handle(), nullptr) << "the window is gone";
    EXPECT_TRUE(boxes->Shown().empty()) << "no close question";
    EXPECT_EQ(ReadDword(kOptionsKey, "SnapToGrid"), 0u) << "the settings were saved";
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the program's message loop ends";
}

TEST_F(MainFormTest, LogOffOrCancelledSessionEndKeepsTheProgram) {
    TFormMain& f = Create();
    f.Show();
    PumpMessages();
    const std::pair<WPARAM, LPARAM> cases[] = {{TRUE, ENDSESSION_LOGOFF}, {TRUE, 0}, {FALSE, ENDSESSION_CLOSEAPP}};
    for (const auto& [ending, reason] : cases) {
        SendMessageW(f.Handle(), WM_ENDSESSION, ending, reason);
        EXPECT_NE(f.Handle(), nullptr) << "wParam " << ending << " lParam " << reason;
    }
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(MainFormTest, AlwaysOnTopFollowsTheCheckBox) {
    TFormMain& f = Create();
    for (bool on : {false, true, false}) {
        f.CheckBoxAlwaysOnTop->SetChecked(on);
        EXPECT_EQ(IsTopmost(f.Handle()), on);
        EXPECT_EQ(f.FormStyle(), on ? TFormStyle::fsSystemStayOnTop : TFormStyle::fsNormal);
    }
}

// ---------------------------------------------------------------------------------------
// Uninstall

class UninstallTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        uninstaller = ExecutableFolder() + L"unins000.exe";
        DeleteFileW(uninstaller.c_str());
    }
    void TearDown() override {
        MainFormTest::TearDown();
        DeleteFileW(uninstaller.c_str());
        if (!record.empty()) DeleteFileW(record.c_str());
        SetEnvironmentVariableW(L"GRINPAD_RECORD_FILE", nullptr);
    }
    std::wstring uninstaller;
    std::wstring record;
};

TEST_F(UninstallTest, AnsweringNoChangesNothing) {
    TFormMain& f = Create();
    boxes->SetAnswer(IDNO);
    Click(*f.ButtonUninstallNow);
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].Text, "Do you want to uninstall Grinpad now?");
    EXPECT_EQ(boxes->Shown()[0].Flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_NE(f.Handle(), nullptr);
    EXPECT_FALSE(f.SkipCloseConfirm());
}

TEST_F(UninstallTest, MissingUninstallerWarnsThenClosesWithoutTheQuestion) {
    TFormMain& f = Create();
    boxes->SetAnswer(IDYES);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Grinpad");
    Click(*f.ButtonUninstallNow);
    ASSERT_EQ(boxes->Shown().size(), 2u);
    EXPECT_EQ(boxes->Shown()[1].Caption, "Warning");
    EXPECT_EQ(boxes->Shown()[1].Text, "Uninstaller not found!");
    EXPECT_EQ(boxes->Shown()[1].Flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(f.Handle(), nullptr) << "closed, no close question";
    EXPECT_TRUE(ReadDword(kOptionsKey, "AutoRun").has_value()) << "settings saved on the way out";
}

TEST_F(UninstallTest, StartsTheUninstallerWithItsQuotedPathAndCloses) {
    ASSERT_TRUE(CopyFileW(WinPath(GRINPAD_RECORD_CMDLINE).c_str(), uninstaller.c_str(), FALSE));
    record = ExecutableFolder() + L"unins000-cmdline.txt";
    DeleteFileW(record.c_str());
    SetEnvironmentVariableW(L"GRINPAD_RECORD_FILE", record.c_str());
    TFormMain& f = Create();
    boxes->SetAnswer(IDYES);
    Click(*f.ButtonUninstallNow);
    EXPECT_EQ(f.Handle(), nullptr);
    ASSERT_EQ(boxes->Shown().size(), 1u) << "only the uninstall question";
    const auto recorded = AwaitStartRecord(record, 10000);
    ASSERT_TRUE(recorded) << "the uninstaller did not run";
    EXPECT_EQ(Narrow(recorded->CommandLine), Narrow(L"\"" + uninstaller + L"\""));
}

TEST_F(UninstallTest, UninstallerThatCannotStartIsReportedAndTheWindowStays) {
    // A file that is not a program: the start fails, the error is shown, nothing closes.
    {
        std::ofstream out(std::filesystem::path(uninstaller), std::ios::binary);
        out << "not a program";
    }
    TFormMain& f = Create();
    boxes->SetAnswer(IDYES);
    Click(*f.ButtonUninstallNow);
    ASSERT_EQ(boxes->Shown().size(), 2u);
    EXPECT_EQ(boxes->Shown()[1].Caption, "Grinpad");
    EXPECT_THAT(boxes->Shown()[1].Text, HasSubstr("Failed to execute \"" + Narrow(uninstaller) + "\" : "));
    EXPECT_EQ(boxes->Shown()[1].Flags & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
    EXPECT_NE(f.Handle(), nullptr) << "the window stays";
    EXPECT_TRUE(f.SkipCloseConfirm()) << "a later close asks nothing";
}

TEST_F(UninstallTest, UninstallerRunsInTheTemporaryFolder) {
    ASSERT_TRUE(CopyFileW(WinPath(GRINPAD_RECORD_CMDLINE).c_str(), uninstaller.c_str(), FALSE));
    record = ExecutableFolder() + L"unins000-cmdline.txt";
    DeleteFileW(record.c_str());
    SetEnvironmentVariableW(L"GRINPAD_RECORD_FILE", record.c_str());
    TFormMain& f = Create();
    boxes->SetAnswer(IDYES);
    Click(*f.ButtonUninstallNow);
    const auto recorded = AwaitStartRecord(record, 10000);
    ASSERT_TRUE(recorded) << "the uninstaller did not report its folder";
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    auto normal = [](std::wstring path) {
        while (!path.empty() && (path.back() == L'\\' || path.back() == L'\r')) path.pop_back();
        CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
        return path;
    };
    EXPECT_EQ(normal(recorded->CurrentDirectory), normal(temp)) << "the program's own folder is no process's current folder";
    EXPECT_NE(normal(recorded->CurrentDirectory), normal(ExecutableFolder()));
    (void)f;
}

// ---------------------------------------------------------------------------------------
// Faults at the end: saving that fails, the end of a session, the tray icon

namespace {

// Records the value names the registry is asked to write, in order; refuses the names in
// `refused`.
class TWriteRecorder {
public:
    explicit TWriteRecorder(std::vector<std::string> refused = {}) : refused_(std::move(refused)) {
        TRegistry::SetWriteGate([this](std::string_view name) -> LONG {
            written.emplace_back(name);
            return std::find(refused_.begin(), refused_.end(), name) != refused_.end() ? ERROR_ACCESS_DENIED
                                                                                       : ERROR_SUCCESS;
        });
    }
    ~TWriteRecorder() { TRegistry::SetWriteGate(nullptr); }
    std::vector<std::string> written;

private:
    std::vector<std::string> refused_;
};

// What a message box saw of the program's state when it came up.
struct TBoxMoment {
    std::string Text;
    std::string Caption;
    bool QuitPending = false;
};

}  // namespace

TEST_F(MainFormTest, FailedSaveAtTheEndIsShownAndTheProgramStillEnds) {
    TFormMain& f = Create();
    f.Show();
    PumpMessages();
    // Drain any quit message from earlier windows of this test program.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    std::vector<TBoxMoment> moments;
    SetMessageBoxHook([&](HWND, const std::string& text, const std::string& caption, UINT) {
        MSG quit;
        moments.push_back({text, caption, PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE});
        return IDOK;
    });
    {
        // The way the uninstall and update commands end the program: no close question.
        TWriteRecorder refuse({"Top"});
        DestroyWindow(f.Handle());
    }
    ASSERT_EQ(moments.size(), 1u);
    EXPECT_EQ(moments[0].Text, "Failed to set data for value \"Top\"");
    EXPECT_EQ(moments[0].Caption, "Grinpad");
    EXPECT_FALSE(moments[0].QuitPending) << "a pending quit would close the box before anyone reads it";
    EXPECT_EQ(f.Handle(), nullptr);
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the message loop is told to end";
    boxes.reset();
    boxes = std::make_unique<TMessageBoxRecorder>(IDNO);
}

TEST_F(MainFormTest, EndOfSessionNeverWaitsOnAFailedSave) {
    TFormMain& f = Create();
    {
        TWriteRecorder refuse({"Top", "UseProxy"});
        const LRESULT mayEnd = SendMessageW(f.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        EXPECT_EQ(mayEnd, TRUE) << "a failed save never holds up the log-off";
        EXPECT_EQ(refuse.written.size(), 1u) << "saving was tried";
        SendMessageW(f.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        // While the session ends, a failure on the way out is recorded, never asked about.
        DestroyWindow(f.Handle());
    }
    EXPECT_TRUE(boxes->Shown().empty());
    EXPECT_EQ(f.Handle(), nullptr);
}

TEST_F(MainFormTest, SessionThatGoesOnShowsErrorsAgain) {
    TFormMain& f = Create();
    SendMessageW(f.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    SendMessageW(f.Handle(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);  // another program held it up
    boxes->SetAnswer(IDOK);
    TWriteRecorder refuse({"Top"});
    Click(*f.ButtonSave);
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].Text, "Failed to set data for value \"Top\"");
}

TEST_F(MainFormTest, RefusedRunValueWarns) {
    TFormMain& f = Create();
    boxes->SetAnswer(IDOK);
    TWriteRecorder refuse({"Grinpad"});
    UserTicks(*f.CheckBoxAutoRun, false);
    UserTicks(*f.CheckBoxAutoRun, true);
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].Caption, "Warning");
    EXPECT_EQ(boxes->Shown()[0].Text, "Unable to set registry autorun value!");
    EXPECT_EQ(boxes->Shown()[0].Flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(f.CheckBoxAutoRun->Checked()) << "the box keeps its new state";
    EXPECT_FALSE(ReadText(kRunKey, "Grinpad").has_value());
}

TEST_F(MainFormTest, SettingsAreWrittenInTheirFixedOrder) {
    TFormMain& f = Create();
    f.CheckBoxUseProxy->SetChecked(true);
    f.EditProxyUser->SetText("user");
    f.EditProxyPass->SetText("secret");
    TWriteRecorder writes;
    Click(*f.ButtonSave);
    const std::vector<std::string> expected = {
        "Top",        "Left",      "Width",     "Height",  "UseProxy",      "ProxyHost",      "ProxyPort",  "ProxyUser",
        "ProxyPass",  "AutoRun",   "AlwaysOnTop", "StartIconized", "HideOnMinimize", "SnapToGrid", "AutoUpdate",
        "HotKey",     "UseHotKey", "InsertAs"};
    EXPECT_EQ(writes.written, expected);
}

TEST_F(MainFormTest, CheckBoxesAreLoadedAndDefaultedInTheirFixedOrder) {
    TFormMain& f = Create();
    std::vector<std::string> changed;
    for (TCheckBox* box : {f.CheckBoxAutoRun.get(), f.CheckBoxAlwaysOnTop.get(), f.CheckBoxHideOnMinimize.get(),
                           f.CheckBoxStartIconized.get(), f.CheckBoxSnapToGrid.get(), f.CheckBoxAutoUpdate.get()}) {
        auto previous = box->OnChange;
        box->OnChange = [&changed, box, previous](TObject* s) {
            changed.push_back(box->Name);
            if (previous) previous(s);
        };
    }
    // Stored all off, shown all on: loading turns each off, in the load order.
    for (const char* name : {"AutoRun", "AlwaysOnTop", "HideOnMinimize", "StartIconized", "SnapToGrid", "AutoUpdate"})
        WriteDword(kOptionsKey, name, 0);
    Click(*f.ButtonCancel);
    EXPECT_EQ(changed, (std::vector<std::string>{"CheckBoxAlwaysOnTop", "CheckBoxHideOnMinimize", "CheckBoxStartIconized",
                                                 "CheckBoxSnapToGrid", "CheckBoxAutoRun", "CheckBoxAutoUpdate"}));
    // No options key: the defaults turn each on, in the defaults order.
    changed.clear();
    Click(*f.ButtonReset);
    EXPECT_EQ(changed, (std::vector<std::string>{"CheckBoxAutoRun", "CheckBoxAlwaysOnTop", "CheckBoxHideOnMinimize",
                                                 "CheckBoxStartIconized", "CheckBoxSnapToGrid", "CheckBoxAutoUpdate"}));
}


TEST_F(MainFormTest, TrayIconLeavesWithTheWindowItWasAddedWith) {
    // Both ways a window goes: closed by the user, and destroyed with the program's objects.
    for (bool byClose : {true, false}) {
        SCOPED_TRACE(byClose ? "closed" : "destroyed");
        TShellRecorder shell;
        TFormMain& f = Create();
        ASSERT_FALSE(shell.calls.empty());
        EXPECT_EQ(shell.calls.front().Action, static_cast<DWORD>(NIM_ADD));
        ASSERT_TRUE(shell.calls.front().Result) << "the shell took the icon";
        const HWND added = shell.calls.front().Window;
        ASSERT_EQ(added, f.Handle());
        if (byClose) {
            boxes->SetAnswer(IDYES);
            f.Close();
            EXPECT_EQ(f.Handle(), nullptr);
        } else {
            Destroy();
        }
        const TShellCall& last = shell.calls.back();
        EXPECT_EQ(last.Action, static_cast<DWORD>(NIM_DELETE));
        EXPECT_EQ(last.Window, added);
        EXPECT_TRUE(last.WindowAlive) << "deleted while the window still exists";
        EXPECT_TRUE(last.Result) << "the shell removed the icon";
        EXPECT_EQ(std::count_if(shell.calls.begin(), shell.calls.end(),
                                [](const TShellCall& c) { return c.Action == NIM_DELETE; }),
                  1);
        Destroy();
    }
}

TEST_F(MainFormTest, TheTrayIconTellsTheShellOnlyWhatChanges) {
    TShellRecorder shell;
    TFormMain& f = Create();
    auto actions = [&] {
        std::vector<DWORD> out;
        for (const TShellCall& c : shell.calls) out.push_back(c.Action);
        return out;
    };
    // Added once, at creation, with the hint the caption gives it: the shell is not told of
    // the design's hint first.
    EXPECT_EQ(actions(), (std::vector<DWORD>{NIM_ADD}));
    EXPECT_EQ(f.TrayIcon->Hint(), f.Caption());
    EXPECT_EQ(shell.calls.front().Tip, Widen(f.Caption()));
    const struct {
        const char* what;
        std::function<void()> change;
        bool asksTheShell;
    } cases[] = {
        {"the same hint", [&] { f.TrayIcon->SetHint(f.Caption()); }, false},
        {"the same icon", [&] { f.TrayIcon->SetIcon(Application().SmallIcon()); }, false},
        {"a new hint", [&] { f.TrayIcon->SetHint("Grinpad elsewhere"); }, true},
        {"a new icon", [&] { f.TrayIcon->SetIcon(LoadIconW(nullptr, IDI_APPLICATION)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = shell.calls.size();
        c.change();
        ASSERT_EQ(shell.calls.size(), before + (c.asksTheShell ? 1 : 0));
        if (c.asksTheShell) {
            EXPECT_EQ(shell.calls.back().Action, static_cast<DWORD>(NIM_MODIFY));
        }
    }
    EXPECT_EQ(f.TrayIcon->Hint(), "Grinpad elsewhere");
}

TEST(StartUpErrorTest, AnErrorOutsideTheDispatcherIsShownAndEndsWithAnErrorCode) {
    TMessageBoxRecorder boxes(IDOK);
    EXPECT_EQ(RunGuarded([]() -> int { throw std::runtime_error("Resource not found"); }), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Caption, "Grinpad");
    EXPECT_EQ(boxes.Shown()[0].Text, "Resource not found");
    EXPECT_EQ(boxes.Shown()[0].Flags & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
    // A normal run passes its exit code through and shows nothing.
    EXPECT_EQ(RunGuarded([] { return 0; }), 0);
    EXPECT_EQ(RunGuarded([] { return 7; }), 7);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}
