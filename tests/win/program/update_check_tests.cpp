// The update check and the proxy detection on the real main window, against the loopback
// server: labels, the confirmation, the saved and started setup, and recovery from errors.

#include <gmock/gmock.h>

#include <atomic>
#include <memory>

#include "Application.h"
#include "UpdatePorts.h"
#include "UpdatePrefetch.h"
#include "UpdateServerFixture.h"

using namespace grinpad;
using namespace grinpad::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string Info(const std::string& version, const std::string& setupFile, const std::string& setupPath) {
    return "[CurrentVersions]\r\nGrinpad=" + version + "\r\n[DownloadURL]\r\nGrinpad=" + ServerUrl(setupPath) +
           "\r\n[SetupFile]\r\nGrinpad=" + setupFile;  // no line end after the last value
}

// Posts a click of a button, as a click the user made a moment earlier would wait in the queue.
void PostClick(const TControl& control) {
    PostMessageW(GetParent(control.Handle()), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control.Handle()));
}

// How often the server was asked for a path.
size_t Requests(const std::string& path) {
    const std::string log = ReadUnixFile(TestEnv("GRINPAD_TEST_HTTP_LOG"));
    size_t count = 0;
    for (size_t at = log.find("GET " + path + " "); at != std::string::npos; at = log.find("GET " + path + " ", at + 1))
        ++count;
    return count;
}

class UpdateCheckTest : public UpdateServerTest {
protected:
    // The window, online, with its update address on the test server.
    TFormMain& CreateOnline(const std::string& infoName, const std::string& info) {
        WriteServedFile(infoName, info);
        TFormMain& f = Create();
        UpdateUrlHead = ServerUrl("");
        UpdateUrlTail = "/files/" + infoName;
        SetConnectionHook([] { return true; });
        return f;
    }

    // What the started setup recorded: its command line, or empty when it did not run.
    // Waits up to `bound` milliseconds for the started setup's record.
    std::wstring StartedCommandLine(int bound = 10000) {
        const auto started = AwaitStartRecord(record, bound);
        return started ? started->CommandLine : std::wstring();
    }
};

TEST_F(UpdateCheckTest, OfflineSaysSo) {
    TFormMain& f = Create();
    if (IsConnected()) GTEST_SKIP() << "this network has a route: the check would leave loopback";
    Click(*f.ButtonCheckNow);
    EXPECT_EQ(f.LabelUpdate->Caption(), "Connection is offline.");
    EXPECT_TRUE(f.ButtonCheckNow->Enabled());
}

TEST_F(UpdateCheckTest, AutoUpdateChecksWhileTheWindowIsCreated) {
    if (IsConnected()) GTEST_SKIP() << "this network has a route: the check would leave loopback";
    WriteDword(kOptionsKey, "AutoUpdate", 1);
    EXPECT_EQ(Create().LabelUpdate->Caption(), "Connection is offline.");
    Destroy();
    WriteDword(kOptionsKey, "AutoUpdate", 0);
    EXPECT_EQ(Create().LabelUpdate->Caption(), "Check For Updates");
}

TEST_F(UpdateCheckTest, UpToDate) {
    TFormMain& f = CreateOnline("same.ini", Info("1.0.0.115", "x.exe", "/files/x.exe"));
    Click(*f.ButtonCheckNow);
    EXPECT_EQ(f.LabelUpdate->Caption(), "Grinpad is up to date.");
    EXPECT_TRUE(f.ButtonCheckNow->Enabled());
    EXPECT_TRUE(boxes->Shown().empty());
}

// With Auto Update on, the program fetches the update information ahead while its window is
// made (the same connection query and download, on a thread of its own). The check takes that
// answer when it is for the address and bounds it downloads, with no proxy: the server is
// asked once in all, and the check says what it says otherwise. Fetched for another address,
// the answer is left and the check asks the server itself; dropped (the check at start did not
// take it), the fetch is stopped, here before it asked anything, and the check asks itself. A
// later check always asks.
TEST_F(UpdateCheckTest, TheCheckTakesTheInformationFetchedAheadForItsOwnAddressOnly) {
    struct TCase {
        const char* name;
        std::string fetchedAhead;  // the file fetched ahead
        std::string own;           // the check's own file
        bool dropped;
        size_t checkRequests;  // requests for the check's own file after it
    };
    const TCase cases[] = {
        {"same address", "ahead-same.ini", "ahead-same.ini", false, 1},
        {"another address", "ahead-other.ini", "ahead-own.ini", false, 1},
        {"dropped", "ahead-dropped.ini", "ahead-dropped.ini", true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& own = c.own;
        WriteServedFile(c.fetchedAhead, Info("1.0.0.115", "x.exe", "/files/x.exe"));
        // A dropped fetch is still asking for the connection state when it is dropped.
        SetConnectionHook([dropped = c.dropped] {
            if (dropped) Sleep(200);
            return true;
        });
        StartUpdatePrefetch(ServerUrl("/files/" + c.fetchedAhead), UpdateCheckLimits.Information);
        if (c.dropped) {
            DropUpdatePrefetch();
            EXPECT_FALSE(TakeUpdatePrefetch());
            Sleep(300);
            EXPECT_EQ(Requests("/files/" + c.fetchedAhead), 0u) << "the dropped fetch went on";
        }
        SetConnectionHook([] { return true; });
        TFormMain& f = CreateOnline(own, Info("1.0.0.115", "x.exe", "/files/x.exe"));
        Click(*f.ButtonCheckNow);
        EXPECT_EQ(f.LabelUpdate->Caption(), "Grinpad is up to date.");
        if (c.fetchedAhead != own) {
            EXPECT_EQ(Requests("/files/" + c.fetchedAhead), 1u);
        }
        EXPECT_EQ(Requests("/files/" + own), c.checkRequests);
        EXPECT_FALSE(TakeUpdatePrefetch()) << "taken once";
        Click(*f.ButtonCheckNow);
        EXPECT_EQ(f.LabelUpdate->Caption(), "Grinpad is up to date.");
        EXPECT_EQ(Requests("/files/" + own), c.checkRequests + 1) << "a later check asks the server";
        Destroy();
    }
}

// The fetch ahead reads nothing that a check changes: a check that sets the proxy settings
// while the fetch is under way (here: while it asks for the connection state) leaves the fetch
// as it began, direct.
TEST_F(UpdateCheckTest, TheFetchAheadKeepsItsOwnSettings) {
    WriteServedFile("ahead-settings.ini", Info("1.0.0.115", "x.exe", "/files/x.exe"));
    const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConnectionHook([go] {
        WaitForSingleObject(go, 10000);
        return true;
    });
    StartUpdatePrefetch(ServerUrl("/files/ahead-settings.ini"), UpdateCheckLimits.Information);
    // As the check's SetProxy does: a proxy where nothing listens, and a time-out of 1 ms.
    HttpProxyHost = "localhost";
    HttpProxyPort = "1";
    HttpTimeoutMs = 1;
    SetEvent(go);
    const std::optional<TPrefetchedInformation> fetched = TakeUpdatePrefetch();
    HttpProxyHost.clear();
    HttpProxyPort.clear();
    SetConnectionHook([] { return true; });
    CloseHandle(go);
    ASSERT_TRUE(fetched);
    EXPECT_TRUE(fetched->Connected);
    EXPECT_TRUE(fetched->Downloaded) << "the fetch took up the check's proxy settings";
    EXPECT_EQ(Requests("/files/ahead-settings.ini"), 1u);
}

// The check at start waits for the fetch ahead no longer than the download's deadline: a fetch
// that has not ended by then (here it is held in the connection query) is a failed download,
// taken for the check's own, so the window appears. A dropped fetch has ended when the drop
// returns.
TEST_F(UpdateCheckTest, TheCheckAtStartWaitsForTheFetchAheadNoLongerThanItsDeadline) {
    struct TEvent {
        HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ~TEvent() { CloseHandle(h); }
    };
    const auto release = std::make_shared<TEvent>();
    SetConnectionHook([release] {
        WaitForSingleObject(release->h, 20000);
        return true;
    });
    const TDownloadLimits limits{64 * 1024, 1500};
    const std::string url = ServerUrl("/files/held.ini");
    StartUpdatePrefetch(url, limits);
    const ULONGLONG start = GetTickCount64();
    const std::optional<TPrefetchedInformation> fetched = TakeUpdatePrefetch();
    const ULONGLONG took = GetTickCount64() - start;
    SetEvent(release->h);
    ASSERT_TRUE(fetched);
    EXPECT_LT(took, 1500u + 500u + 1000u) << "the deadline, the stop, a margin";
    EXPECT_GE(took, 1500u);
    EXPECT_FALSE(fetched->Downloaded);
    EXPECT_TRUE(fetched->Connected);
    EXPECT_EQ(fetched->Url, url) << "it stands for the check's own download";
    EXPECT_EQ(fetched->Limits.DeadlineMs, limits.DeadlineMs);
    EXPECT_EQ(fetched->Data, std::vector<unsigned char>{0});

    // Dropped while its thread is busy for a moment: the drop waits for it.
    const auto done = std::make_shared<std::atomic<bool>>(false);
    Sleep(500);  // the thread left behind above has left the hook
    SetConnectionHook([done] {
        Sleep(200);
        done->store(true);
        return true;
    });
    StartUpdatePrefetch(url, limits);
    DropUpdatePrefetch();
    EXPECT_TRUE(done->load()) << "the dropped fetch's thread was still running";
    SetConnectionHook([] { return true; });
}

// What decides the fetch ahead: the check at start will run (Auto Update on as the settings
// load it: stored on, or not stored at all) with no proxy ticked. A value stored as another
// type stops the loading of the settings, so no check runs and nothing is fetched.
TEST_F(UpdateCheckTest, FetchedAheadOnlyWhenTheCheckAtStartWillRunWithoutAProxy) {
    struct TCase {
        int autoUpdate, useProxy;  // -1: not stored; -2: stored as text
        bool wanted;
    };
    const TCase cases[] = {{1, 0, true},   {1, -1, true},  {-1, -1, true},  {-1, 0, true}, {1, 1, false},
                           {0, 0, false},  {0, -1, false}, {-2, 0, false},  {1, -2, false}};
    auto store = [](const char* name, int value) {
        if (value >= 0) WriteDword(kOptionsKey, name, static_cast<DWORD>(value));
        if (value == -2) WriteText(kOptionsKey, name, "1");
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "AutoUpdate " << c.autoUpdate << ", UseProxy " << c.useProxy);
        ClearProgramSettings();
        store("AutoUpdate", c.autoUpdate);
        store("UseProxy", c.useProxy);
        EXPECT_EQ(PrefetchWanted(), c.wanted);
    }
    ClearProgramSettings();
    EXPECT_TRUE(PrefetchWanted()) << "no settings at all: a first start checks";
}

TEST_F(UpdateCheckTest, AnErrorPageIsAFailedDownload) {
    TFormMain& f = CreateOnline("unused.ini", "");
    UpdateUrlTail = "/notfound";  // its page names version 9.9.9.9
    Click(*f.ButtonCheckNow);
    EXPECT_EQ(f.LabelUpdate->Caption(), "Download failed.");
    EXPECT_TRUE(f.ButtonCheckNow->Enabled());
    EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(UpdateCheckTest, NewerAnsweredNo) {
    TFormMain& f = CreateOnline("newer.ini", Info("1.0.0.116", "setup-signed.exe", "/files/setup-signed.exe"));
    boxes->SetAnswer(IDNO);
    Click(*f.ButtonCheckNow);
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].Caption, "Confirm");
    EXPECT_EQ(boxes->Shown()[0].Text,
              "New  version 1.0.0.116 is available online.\r\rDo you want to update Grinpad now?");
    EXPECT_EQ(boxes->Shown()[0].Flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(f.LabelUpdate->Caption(), "New version 1.0.0.116!");
    EXPECT_TRUE(f.ButtonCheckNow->Enabled());
    EXPECT_FALSE(f.SkipCloseConfirm());
    EXPECT_TRUE(PrivateFolders().empty()) << "nothing saved";
    EXPECT_TRUE(f.TrayIcon->Visible());
}

TEST_F(UpdateCheckTest, YesSavesTheExactSetupStartsItSilentlyAndEnds) {
    TFormMain& f =
        CreateOnline("yes.ini", Info("1.0.0.116", "..\\folder\\setup-signed.exe", "/files/setup-signed.exe"));
    f.Show();
    boxes->SetAnswer(IDYES);
    Click(*f.ButtonCheckNow);
    ASSERT_EQ(boxes->Shown().size(), 1u) << "only the confirmation";
    // Saved under its own name in a new folder of its own in TEMP, byte-exact, and started.
    const std::vector<std::wstring> folders = PrivateFolders();
    ASSERT_EQ(folders.size(), 1u);
    const std::wstring path = folders[0] + L"\\setup-signed.exe";
    EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(ServedFile("setup-signed.exe"))) << "byte-exact";
    // The setup is told this copy's folder, last and unquoted, so that it updates this copy.
    std::wstring folder = ExecutableFolder();
    folder.pop_back();
    EXPECT_EQ(StartedCommandLine(), L"\"" + path + L"\" /silent /D=" + folder);
    EXPECT_TRUE(f.SkipCloseConfirm());
    EXPECT_TRUE(Application().Terminated());
    EXPECT_FALSE(IsWindowVisible(f.Handle()));
    EXPECT_FALSE(f.TrayIcon->Visible());
    EXPECT_EQ(f.LabelUpdate->Caption(), "New version 1.0.0.116!");
}

TEST_F(UpdateCheckTest, SetupsThatAreNotThePublishersOrNotTheVersionAreRefused) {
    // Each is deleted with its folder; the user is told why; the program goes on.
    struct Row {
        const char* name;
        std::string message;
        bool started;
    };
    const std::string notPublisher(SetupNotFromPublisherText);
    const std::string wrongVersion = SetupWrongVersionText(GRINPAD_NEXT_VERSION);
    for (const Row& row :
         {Row{"setup-backup.exe", "", true}, Row{"setup-samenames.exe", notPublisher, false},
          Row{"setup-other.exe", notPublisher, false}, Row{"setup-unsigned.exe", notPublisher, false},
          Row{"setup-tampered.exe", notPublisher, false}, Row{"setup-appended.exe", notPublisher, false},
          Row{"setup-older.exe", wrongVersion, false}, Row{"setup-newer.exe", wrongVersion, false}}) {
        SCOPED_TRACE(row.name);
        TFormMain& f =
            CreateOnline("untrusted.ini", Info(GRINPAD_NEXT_VERSION, row.name, std::string("/files/") + row.name));
        f.Show();
        DeleteFileW(record.c_str());
        boxes->SetAnswer(IDYES);
        Click(*f.ButtonCheckNow);
        if (row.started) {
            EXPECT_NE(StartedCommandLine(), L"");
            EXPECT_TRUE(f.SkipCloseConfirm());
            EXPECT_EQ(PrivateFolders().size(), 1u) << "the started setup stays";
        } else {
            ASSERT_EQ(boxes->Shown().size(), 2u);
            EXPECT_EQ(boxes->Shown()[1].Caption, "Warning");
            EXPECT_EQ(boxes->Shown()[1].Text, row.message);
            EXPECT_TRUE(PrivateFolders().empty()) << "the refused setup is left on disk";
            EXPECT_EQ(StartedCommandLine(1000), L"") << "started although refused";
            EXPECT_FALSE(f.SkipCloseConfirm()) << "the program goes on";
            EXPECT_TRUE(IsWindowVisible(f.Handle())) << "the window is back";
            EXPECT_TRUE(f.TrayIcon->Visible()) << "the tray icon is back";
            EXPECT_TRUE(f.ButtonCheckNow->Enabled());
        }
        RemovePrivateFolders();
        Destroy();
        boxes.reset();  // the recorder unhooks itself: the next one comes after
        boxes = std::make_unique<TMessageBoxRecorder>(IDNO);
    }
}

TEST_F(UpdateCheckTest, YesWithASetupThatCannotBeFetchedSaysSoAndGoesOn) {
    TFormMain& f = CreateOnline("nosetup.ini", Info("1.0.0.116", "missing.exe", "/files/missing.exe"));
    f.Show();
    boxes->SetAnswer(IDYES);
    Click(*f.ButtonCheckNow);
    ASSERT_EQ(boxes->Shown().size(), 2u);
    EXPECT_EQ(boxes->Shown()[1].Text, "The update could not be downloaded.");
    EXPECT_TRUE(PrivateFolders().empty()) << "nothing left on disk";
    EXPECT_FALSE(f.SkipCloseConfirm());
    EXPECT_TRUE(IsWindowVisible(f.Handle()));
    EXPECT_TRUE(f.TrayIcon->Visible());
    EXPECT_TRUE(f.ButtonCheckNow->Enabled());
    EXPECT_EQ(f.LabelUpdate->Caption(), "New version 1.0.0.116!");
}

TEST_F(UpdateCheckTest, ACloseAnsweredYesWhileCheckingEndsTheCheck) {
    TFormMain& f = CreateOnline("closed.ini", Info("1.0.0.116", "setup-signed.exe", "/files/setup-signed.exe"));
    f.Show();
    PumpMessages();
    const size_t asked = Requests("/files/closed.ini");
    boxes->SetAnswer(IDYES);
    // The user closed the window just before the check began; the close waits in the queue.
    PostMessageW(f.Handle(), WM_CLOSE, 0, 0);
    Click(*f.ButtonCheckNow);
    ASSERT_EQ(boxes->Shown().size(), 1u) << "no question after the window was closed";
    EXPECT_EQ(boxes->Shown()[0].Text, "Do you want to close Grinpad now?");
    EXPECT_FALSE(IsWindow(f.Handle()));
    EXPECT_EQ(Requests("/files/closed.ini"), asked) << "the check went on without its window";
    EXPECT_TRUE(PrivateFolders().empty());
    EXPECT_EQ(StartedCommandLine(1000), L"");
    // The quit message the close posted is for the message loop, which is not running here.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST_F(UpdateCheckTest, AClickDuringACheckStartsNoSecondCheck) {
    TFormMain& f = CreateOnline("twice.ini", Info("1.0.0.116", "setup-signed.exe", "/files/setup-signed.exe"));
    f.Show();
    PumpMessages();
    const size_t asked = Requests("/files/twice.ini");
    boxes->SetAnswer(IDNO);
    // A second click reaches the window while the first check processes its messages.
    PostClick(*f.ButtonCheckNow);
    Click(*f.ButtonCheckNow);
    EXPECT_EQ(Requests("/files/twice.ini"), asked + 1) << "a second check ran inside the first";
    EXPECT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(f.LabelUpdate->Caption(), "New version 1.0.0.116!");
    EXPECT_TRUE(f.ButtonCheckNow->Enabled());
    // Once the first check is over, a click checks again.
    Click(*f.ButtonCheckNow);
    EXPECT_EQ(Requests("/files/twice.ini"), asked + 2);
}

TEST_F(UpdateCheckTest, MalformedVersionIsReportedAndTheButtonComesBack) {
    TFormMain& f = CreateOnline("malformed.ini", Info("1.1", "x.exe", "/files/x.exe"));
    Click(*f.ButtonCheckNow);
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].Text, "List index (6) out of bounds");
    EXPECT_EQ(f.LabelUpdate->Caption(), "Comparing versions...");
    EXPECT_TRUE(f.ButtonCheckNow->Enabled());
}

TEST_F(UpdateCheckTest, UnwritableSetupPathIsReportedAndTheProgramComesBack) {
    // An empty setup name leaves the bare temporary folder as the path.
    TFormMain& f = CreateOnline("noname.ini", Info("1.0.0.116", "", "/files/setup-signed.exe"));
    f.Show();
    boxes->SetAnswer(IDYES);
    Click(*f.ButtonCheckNow);
    ASSERT_EQ(boxes->Shown().size(), 2u);
    EXPECT_THAT(boxes->Shown()[1].Text,
                ::testing::StartsWith("Unable to create file \"" + Narrow(TempFolder()) + "Grinpad-"));
    EXPECT_TRUE(PrivateFolders().empty());
    EXPECT_TRUE(f.ButtonCheckNow->Enabled());
    EXPECT_TRUE(IsWindowVisible(f.Handle())) << "the window is back";
    EXPECT_TRUE(f.TrayIcon->Visible()) << "the tray icon is back";
    EXPECT_FALSE(f.SkipCloseConfirm()) << "the program goes on";
}

TEST_F(UpdateCheckTest, WrongProxyPasswordIsAFailedDownloadAndStaysSecret) {
    TFormMain& f = CreateOnline("proxied.ini", Info("1.0.0.115", "x.exe", "/files/x.exe"));
    f.CheckBoxUseProxy->SetChecked(true);
    f.EditProxyHost->SetText("localhost");
    f.EditProxyPort->SetText(TestEnv("GRINPAD_TEST_PROXY_PORT"));
    f.EditProxyUser->SetText(TestEnv("GRINPAD_TEST_PROXY_USER"));
    f.EditProxyPass->SetText("Wrong-Secret-0815");
    Click(*f.ButtonCheckNow);
    EXPECT_EQ(f.LabelUpdate->Caption(), "Download failed.");
    EXPECT_TRUE(boxes->Shown().empty());

    // With the right password the same check goes through the proxy.
    f.EditProxyPass->SetText(TestEnv("GRINPAD_TEST_PROXY_PASS"));
    Click(*f.ButtonCheckNow);
    EXPECT_EQ(f.LabelUpdate->Caption(), "Grinpad is up to date.");
    EXPECT_THAT(ReadUnixFile(TestEnv("GRINPAD_TEST_TINYPROXY_LOG")), Not(HasSubstr("Wrong-Secret-0815")));
}

TEST_F(UpdateCheckTest, UntickedProxyGoesDirect) {
    TFormMain& f = CreateOnline("direct.ini", Info("1.0.0.115", "x.exe", "/files/x.exe"));
    f.CheckBoxUseProxy->SetChecked(false);
    f.EditProxyHost->SetText("localhost");
    f.EditProxyPort->SetText("1");  // nothing listens there
    Click(*f.ButtonCheckNow);
    EXPECT_EQ(f.LabelUpdate->Caption(), "Grinpad is up to date.");
    EXPECT_EQ(HttpProxyHost, "");
    EXPECT_EQ(HttpProxyPort, "8080");
}

TEST_F(UpdateCheckTest, AServerThatNeverAnswersEndsInDownloadFailed) {
    TFormMain& f = CreateOnline("unused.ini", "");
    UpdateUrlTail = "/hang";
    HttpTimeoutMs = 1500;
    Click(*f.ButtonCheckNow);
    EXPECT_EQ(f.LabelUpdate->Caption(), "Download failed.");
    EXPECT_TRUE(f.ButtonCheckNow->Enabled());
}

// ---------------------------------------------------------------------------------------
// Detect IE Proxy

class DetectIEProxyTest : public MainFormTest {
protected:
    static constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    void SetUp() override {
        MainFormTest::SetUp();
        savedEnable_ = ReadDword(kKey, "ProxyEnable");
        savedServer_ = ReadText(kKey, "ProxyServer");
    }
    void TearDown() override {
        MainFormTest::TearDown();
        WriteDword(kKey, "ProxyEnable", savedEnable_.value_or(0));
        WriteText(kKey, "ProxyServer", savedServer_ ? Narrow(*savedServer_) : "");
    }
    std::optional<DWORD> savedEnable_;
    std::optional<std::wstring> savedServer_;
};

struct DetectCase {
    bool enabled;
    std::string server;
    std::string host;
    std::string port;
};

TEST_F(DetectIEProxyTest, FillsHostAndPortOnly) {
    TFormMain& f = Create();
    f.CheckBoxUseProxy->SetChecked(true);
    for (const DetectCase& c :
         {DetectCase{true, "proxyhost:3128", "proxyhost", "3128"}, DetectCase{true, "b:", "b", ""},
          DetectCase{true, "proxyhost", "", ""}, DetectCase{false, "proxyhost:3128", "", ""}}) {
        SCOPED_TRACE(c.server + (c.enabled ? " on" : " off"));
        WriteDword(kKey, "ProxyEnable", c.enabled ? 1 : 0);
        WriteText(kKey, "ProxyServer", c.server);
        f.EditProxyHost->SetText("old host");
        f.EditProxyPort->SetText("1");
        f.EditProxyUser->SetText("user");
        f.EditProxyPass->SetText("pass");
        Click(*f.ButtonDetectIEProxy);
        EXPECT_EQ(f.EditProxyHost->Text(), c.host);
        EXPECT_EQ(f.EditProxyPort->Text(), c.port);
        EXPECT_EQ(f.EditProxyUser->Text(), "user");
        EXPECT_EQ(f.EditProxyPass->Text(), "pass");
        EXPECT_TRUE(f.CheckBoxUseProxy->Checked());
    }
    EXPECT_TRUE(boxes->Shown().empty());
}

}  // namespace
