// The update check's fault table on the real main window, against the loopback server and
// proxies: a server that refuses, resets, answers slowly or never, drips its headers, a
// chunk-size line or its TLS records a byte at a time, cuts its body short,
// sends nothing, more than the update information may hold, a body that never ends or
// trickles for ever or is announced larger than allowed, garbage, a byte-order mark or a
// version with letters; the same faults for the setup after Yes; setup names with folders,
// "..", empty, naming a device, too long, holding a zero byte or another control character; a
// proxy that refuses or wants other credentials.
// For each row: the label and any message, what is saved or started, that memory stays
// bounded, and that a check against a good server works afterwards.

#include <gmock/gmock.h>
#include <windows.h>

#include <psapi.h>

#include <random>

#include "Application.h"
#include "UpdatePorts.h"
#include "UpdateServerFixture.h"

using namespace grinpad;
using namespace grinpad::test;
using ::testing::HasSubstr;

namespace {

std::string Info(const std::string& version, const std::string& setupFile, const std::string& setupPath) {
    return "[CurrentVersions]\r\nGrinpad=" + version + "\r\n[DownloadURL]\r\nGrinpad=" + ServerUrl(setupPath) +
           "\r\n[SetupFile]\r\nGrinpad=" + setupFile + "\r\n";
}

// The working set of this process, in bytes.
std::size_t WorkingSet() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.WorkingSetSize;
}

// Short bounds, so that the rows that reach them do so quickly: 64 KiB of update information
// as the program has it, 1 MiB of setup, and a few seconds for each.
const TUpdateLimits kTestLimits{{64 * 1024, 4000}, {1 << 20, 4000}};

}  // namespace

class UpdateFaultTest : public UpdateServerTest {
protected:
    void SetUp() override {
        UpdateServerTest::SetUp();
        if (HasFatalFailure()) return;
        WriteServedFile("good.ini", Info("1.0.0.115", "x.exe", "/files/x.exe"));
        UpdateCheckLimits = kTestLimits;
    }
    void TearDown() override {
        UpdateCheckLimits = TUpdateLimits{};
        UpdateServerTest::TearDown();
    }

    // The window, online, with its update address at path on the test server.
    TFormMain& CreateOnline(const std::string& path) {
        Destroy();
        boxes.reset();
        boxes = std::make_unique<TMessageBoxRecorder>(IDNO);
        TFormMain& f = Create();
        f.Show();
        PumpMessages();
        UpdateUrlHead = ServerUrl("");
        UpdateUrlTail = path;
        SetConnectionHook([] { return true; });
        return f;
    }

    // Still usable: the next check, against good information, goes through.
    void ExpectAGoodCheckAfterwards(TFormMain& f) {
        const size_t shown = boxes->Shown().size();
        UpdateUrlHead = ServerUrl("");
        UpdateUrlTail = "/files/good.ini";
        Click(*f.ButtonCheckNow);
        EXPECT_EQ(f.LabelUpdate->Caption(), "Grinpad is up to date.");
        EXPECT_TRUE(f.ButtonCheckNow->Enabled());
        EXPECT_EQ(boxes->Shown().size(), shown);
        EXPECT_FALSE(f.SkipCloseConfirm());
    }

    // Whether the setup stand-in recorded its start within `bound` milliseconds: it writes
    // its record at once when it starts.
    bool SetupStarted(int bound) {
        for (int waited = 0; waited < bound; waited += 50) {
            if (GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
            Sleep(50);
        }
        return GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
};

TEST_F(UpdateFaultTest, ServerFaults) {
    // Several megabytes of comment before the version; garbage bytes; nothing at all.
    std::string big(6 * 1024 * 1024, ';');
    for (size_t i = 80; i < big.size(); i += 81) big[i] = '\n';
    big += "\r\n[CurrentVersions]\r\nGrinpad=1.0.0.116\r\n";
    WriteServedFile("big.ini", big);
    std::string garbage(64 * 1024, '\0');
    std::mt19937 random(13);
    for (char& c : garbage) c = static_cast<char>(random());
    WriteServedFile("garbage.ini", garbage);
    WriteServedFile("letters.ini", Info("1.0.0.11a", "x.exe", "/files/x.exe"));
    WriteServedFile("marked.ini", "\xEF\xBB\xBF" + Info("1.0.0.116", "x.exe", "/files/x.exe"));

    struct Row {
        const char* what;
        std::string address;  // whole address
        std::string label;
        std::string message;  // empty: none
    };
    const std::string refusing = "http://127.0.0.1:1/version.ini";  // nothing listens there
    const std::string dripping = "https://localhost:" + TestEnv("GRINPAD_TEST_DRIP_TLS_PORT");
    const std::vector<Row> rows = {
        {"refusing", refusing, "Download failed.", ""},
        {"resetting the connection", ServerUrl("/reset"), "Download failed.", ""},
        {"answering slowly", ServerUrl("/slow"), "Grinpad is up to date.", ""},
        {"never answering", ServerUrl("/hang"), "Download failed.", ""},
        // Each byte in time for the network operation waiting for it, for 45 seconds and more.
        {"dripping its headers", ServerUrl("/drip-headers"), "Download failed.", ""},
        {"dripping a chunk-size line", ServerUrl("/drip-chunk"), "Download failed.", ""},
        {"dripping its TLS records", dripping + "/drip-tls", "Download failed.", ""},
        {"a truncated body", ServerUrl("/truncated"), "Download failed.", ""},
        {"an empty body", ServerUrl("/empty"), "Grinpad is up to date.", ""},
        {"several megabytes", ServerUrl("/files/big.ini"), "Download failed.", ""},
        {"a body that never ends", ServerUrl("/endless"), "Download failed.", ""},
        {"a body that trickles for ever", ServerUrl("/trickle"), "Download failed.", ""},
        {"a body announced larger than allowed", ServerUrl("/huge"), "Download failed.", ""},
        {"a byte-order mark before the information", ServerUrl("/files/marked.ini"), "New version 1.0.0.116!", ""},
        {"garbage instead of INI", ServerUrl("/files/garbage.ini"), "Grinpad is up to date.", ""},
        {"a version with letters", ServerUrl("/files/letters.ini"), "Comparing versions...",
         "\"11a\" is an invalid integer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TFormMain& f = CreateOnline("");
        UpdateUrlHead = row.address;
        HttpTimeoutMs = 3000;
        const std::size_t memory = WorkingSet();
        const DWORD start = GetTickCount();
        Click(*f.ButtonCheckNow);
        const DWORD took = GetTickCount() - start;
        EXPECT_LT(took, 15000u) << "the check must not hang";
        EXPECT_LT(WorkingSet(), memory + (16u << 20)) << "memory grew by " << (WorkingSet() - memory);
        EXPECT_EQ(f.LabelUpdate->Caption(), row.label);
        EXPECT_TRUE(f.ButtonCheckNow->Enabled());
        if (row.message.empty()) {
            // Only the confirmation for a newer version, answered No.
            const bool newer = row.label.rfind("New version", 0) == 0;
            EXPECT_EQ(boxes->Shown().size(), newer ? 1u : 0u);
        } else {
            ASSERT_EQ(boxes->Shown().size(), 1u);
            EXPECT_EQ(boxes->Shown()[0].Text, row.message);
        }
        EXPECT_TRUE(IsWindowVisible(f.Handle()));
        ExpectAGoodCheckAfterwards(f);
    }
}

TEST_F(UpdateFaultTest, SetupDownloadFaults) {
    // After Yes the setup cannot be had: the user is told, nothing is left on disk, the
    // program comes back and goes on.
    WriteServedFile("two-megabytes.exe", std::string(2 << 20, 'x'));
    struct Row {
        const char* what;
        std::string address;
    };
    const std::vector<Row> rows = {
        {"refusing", "http://127.0.0.1:1/setup.exe"},
        {"not found", ServerUrl("/files/missing.exe")},
        {"cut short", ServerUrl("/truncated")},
        {"a body that never ends", ServerUrl("/endless")},
        {"a body that trickles for ever", ServerUrl("/trickle")},
        {"a body announced larger than allowed", ServerUrl("/huge")},
        {"a body larger than allowed", ServerUrl("/files/two-megabytes.exe")},
        {"TLS records dripped", "https://localhost:" + TestEnv("GRINPAD_TEST_DRIP_TLS_PORT") + "/drip-tls"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteServedFile("setup-faults.ini", "[CurrentVersions]\r\nGrinpad=1.0.0.116\r\n[DownloadURL]\r\nGrinpad=" +
                                                row.address + "\r\n[SetupFile]\r\nGrinpad=GrinpadSetup.exe\r\n");
        TFormMain& f = CreateOnline("/files/setup-faults.ini");
        HttpTimeoutMs = 3000;
        boxes->SetAnswer(IDYES);
        const std::size_t memory = WorkingSet();
        const DWORD start = GetTickCount();
        Click(*f.ButtonCheckNow);
        EXPECT_LT(GetTickCount() - start, 15000u) << "the update must not hang";
        EXPECT_LT(WorkingSet(), memory + (16u << 20)) << "memory grew by " << (WorkingSet() - memory);
        ASSERT_EQ(boxes->Shown().size(), 2u);
        EXPECT_EQ(boxes->Shown()[1].Text, "The update could not be downloaded.");
        EXPECT_TRUE(PrivateFolders().empty()) << "the partial setup was left on disk";
        EXPECT_TRUE(IsWindowVisible(f.Handle()));
        EXPECT_TRUE(f.TrayIcon->Visible());
        EXPECT_EQ(f.LabelUpdate->Caption(), "New version 1.0.0.116!");
        boxes->SetAnswer(IDNO);
        ExpectAGoodCheckAfterwards(f);
    }
}

TEST_F(UpdateFaultTest, SetupNames) {
    struct Row {
        const char* what;
        std::string name;
        bool saved;  // saved (and, being the publisher's, started) under its last part
        std::wstring savedAs;
    };
    const std::string tooLong(300, 'n');
    const std::vector<Row> rows = {
        {"with folders", "..\\..\\Windows\\setup-signed.exe", true, L"setup-signed.exe"},
        {"with forward slashes and a drive", "C:/other/setup-signed.exe", true, L"setup-signed.exe"},
        {"only ..", "..", false, L""},
        {"folders ending in ..", "sub\\..", false, L""},
        {"empty", "", false, L""},
        {"CON", "CON", false, L""},
        {"NUL", "NUL", false, L""},
        {"nul.exe", "nul.exe", false, L""},
        {"too long", tooLong + ".exe", false, L""},
        // A zero byte would cut the name at the file system and the command line: the setup
        // would have run as "setup-signed.exe", without "/silent" and with an unbalanced quote.
        {"a zero byte inside", std::string("setup-signed.exe\0 x.exe", 23), false, L""},
        {"a tab inside", "setup\tsigned.exe", false, L""},
        {"a quote inside", "setup-signed.exe\" x", false, L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteServedFile("names.ini", Info("1.0.0.116", row.name, "/files/setup-signed.exe"));
        TFormMain& f = CreateOnline("/files/names.ini");
        DeleteFileW(record.c_str());
        RemovePrivateFolders();
        boxes->SetAnswer(IDYES);
        Click(*f.ButtonCheckNow);
        if (row.saved) {
            const std::vector<std::wstring> folders = PrivateFolders();
            ASSERT_EQ(folders.size(), 1u);
            EXPECT_EQ(ReadWholeFile(folders[0] + L"\\" + row.savedAs), ReadWholeFile(ServedFile("setup-signed.exe")));
            EXPECT_TRUE(SetupStarted(10000));
            EXPECT_TRUE(f.SkipCloseConfirm()) << "the program ends for the update";
            continue;
        }
        // Refused as a file that cannot be created; nothing runs; the program comes back.
        ASSERT_EQ(boxes->Shown().size(), 2u);
        EXPECT_THAT(boxes->Shown()[1].Text, HasSubstr("Unable to create file \""));
        EXPECT_TRUE(PrivateFolders().empty());
        EXPECT_FALSE(SetupStarted(1000));
        EXPECT_TRUE(IsWindowVisible(f.Handle()));
        EXPECT_TRUE(f.TrayIcon->Visible());
        EXPECT_EQ(f.LabelUpdate->Caption(), "New version 1.0.0.116!");
        boxes->SetAnswer(IDNO);
        ExpectAGoodCheckAfterwards(f);
    }
}

TEST_F(UpdateFaultTest, ProxyFaults) {
    struct Row {
        const char* what;
        std::string port, user, pass;
    };
    const std::vector<Row> rows = {
        {"refusing", "1", "", ""},
        {"other credentials wanted", TestEnv("GRINPAD_TEST_PROXY_PORT"), "someone-else", "other-pass"},
        {"credentials wanted, none given", TestEnv("GRINPAD_TEST_PROXY_PORT"), "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TFormMain& f = CreateOnline("/files/good.ini");
        f.CheckBoxUseProxy->SetChecked(true);
        f.EditProxyHost->SetText("localhost");
        f.EditProxyPort->SetText(row.port);
        f.EditProxyUser->SetText(row.user);
        f.EditProxyPass->SetText(row.pass);
        HttpTimeoutMs = 3000;
        Click(*f.ButtonCheckNow);
        EXPECT_EQ(f.LabelUpdate->Caption(), "Download failed.");
        EXPECT_TRUE(f.ButtonCheckNow->Enabled());
        EXPECT_TRUE(boxes->Shown().empty());
        // With the proxy off the same window checks directly.
        f.CheckBoxUseProxy->SetChecked(false);
        ExpectAGoodCheckAfterwards(f);
    }
}
