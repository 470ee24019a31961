// The update check's fault table on the real main window, against the loopback server and
// proxies: a server that refuses, resets, answers slowly or never, cuts its body short,
// sends nothing, several megabytes, garbage or a version with letters; setup names with
// folders, "..", empty, naming a device, too long; a proxy that refuses or wants other
// credentials. For each row: the label and any message, what is saved or started, and that
// a check against a good server works afterwards.

#include <gmock/gmock.h>

#include <random>

#include "Application.h"
#include "Connectivity.h"
#include "MainFormFixture.h"
#include "NetTestSupport.h"
#include "UpdatePorts.h"
#include "WinText.h"

using namespace grinpad;
using namespace grinpad::test;
using ::testing::HasSubstr;

namespace {

void Click(const TControl& control) {
    SendMessageW(GetParent(control.Handle()), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                 reinterpret_cast<LPARAM>(control.Handle()));
}

std::string Info(const std::string& version, const std::string& setupFile, const std::string& setupPath) {
    return "[CurrentVersions]\r\nGrinpad=" + version + "\r\n[DownloadURL]\r\nGrinpad=" + ServerUrl(setupPath) +
           "\r\n[SetupFile]\r\nGrinpad=" + setupFile + "\r\n";
}

std::wstring TempFolder() { return Widen(TempFolderWithDelimiter(EnvironmentTempFolder())); }

}  // namespace

class UpdateFaultTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        ASSERT_FALSE(TestEnv("GRINPAD_TEST_HTTP_PORT").empty()) << "run through with_servers.sh";
        WriteDword(kOptionsKey, "AutoUpdate", 0);
        record = WinPath(TestEnv("GRINPAD_TEST_FILES") + "/started.txt");
        DeleteFileW(record.c_str());
        SetEnvironmentVariableW(L"GRINPAD_RECORD_FILE", record.c_str());
        WriteServedFile("good.ini", Info("1.0.0.115", "x.exe", "/files/x.exe"));
    }
    void TearDown() override {
        SetConnectionHook({});
        SetEnvironmentVariableW(L"GRINPAD_RECORD_FILE", nullptr);
        MainFormTest::TearDown();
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

    bool SetupStarted() {
        Sleep(300);
        return GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::wstring record;
    ScopedHttpSettings http{"", "", "", ""};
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

    struct Row {
        const char* what;
        std::string address;  // whole address
        std::string label;
        std::string message;  // empty: none
    };
    const std::string refusing = "http://127.0.0.1:1/version.ini";  // nothing listens there
    const std::vector<Row> rows = {
        {"refusing", refusing, "Download failed.", ""},
        {"resetting the connection", ServerUrl("/reset"), "Download failed.", ""},
        {"answering slowly", ServerUrl("/slow"), "Grinpad is up to date.", ""},
        {"never answering", ServerUrl("/hang"), "Download failed.", ""},
        {"a truncated body", ServerUrl("/truncated"), "Download failed.", ""},
        {"an empty body", ServerUrl("/empty"), "Grinpad is up to date.", ""},
        {"several megabytes", ServerUrl("/files/big.ini"), "New version 1.0.0.116!", ""},
        {"garbage instead of INI", ServerUrl("/files/garbage.ini"), "Grinpad is up to date.", ""},
        {"a version with letters", ServerUrl("/files/letters.ini"), "Comparing versions...",
         "\"11a\" is an invalid integer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TFormMain& f = CreateOnline("");
        UpdateUrlHead = row.address;
        HttpTimeoutMs = 3000;
        const DWORD start = GetTickCount();
        Click(*f.ButtonCheckNow);
        const DWORD took = GetTickCount() - start;
        EXPECT_LT(took, 15000u) << "the check must not hang";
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

TEST_F(UpdateFaultTest, SetupNames) {
    const std::wstring temp = TempFolder();
    struct Row {
        const char* what;
        std::string name;
        bool saved;  // saved (and, being signed, started) under its last part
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
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteServedFile("names.ini", Info("1.0.0.116", row.name, "/files/setup-signed.exe"));
        TFormMain& f = CreateOnline("/files/names.ini");
        DeleteFileW(record.c_str());
        if (!row.savedAs.empty()) DeleteFileW((temp + row.savedAs).c_str());
        boxes->SetAnswer(IDYES);
        Click(*f.ButtonCheckNow);
        if (row.saved) {
            EXPECT_EQ(ReadWholeFile(temp + row.savedAs), ReadWholeFile(ServedFile("setup-signed.exe")));
            EXPECT_TRUE(SetupStarted());
            EXPECT_TRUE(f.SkipCloseConfirm()) << "the program ends for the update";
            DeleteFileW((temp + row.savedAs).c_str());
            continue;
        }
        // Refused as a file that cannot be created; nothing runs; the program comes back.
        ASSERT_EQ(boxes->Shown().size(), 2u);
        EXPECT_THAT(boxes->Shown()[1].Text, HasSubstr("Unable to create file \""));
        EXPECT_FALSE(SetupStarted());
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
