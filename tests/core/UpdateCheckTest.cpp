#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Errors.h"
#include "UpdateCheck.h"
#include "VersionCompare.h"

namespace grinpad {
namespace {

const std::string kInfoAddress = "https://updates.grinpad.example/grinpad/version.ini";
const std::string kSetupAddress = "https://updates.grinpad.example/GrinpadSetup.exe";

std::string Info(const std::string& version, const std::string& setupFile = "GrinpadSetup.exe") {
    return "[CurrentVersions]\r\nGrinpad=" + version + "\r\n[DownloadURL]\r\nGrinpad=" + kSetupAddress +
           "\r\n[SetupFile]\r\nGrinpad=" + setupFile + "\r\n";
}

// Records every call in order and answers from what the test set up.
class FakePorts : public TUpdatePorts {
public:
    bool connected = true;
    std::map<std::string, std::string> served;  // address -> body; others fail
    std::string current = "1.0.0.115";
    bool answerYes = false;
    std::string temp = "C:\\Temp";
    bool saveFails = false;
    bool verified = true;
    bool startFails = false;
    TProxyControls controls;

    std::vector<std::string> log;
    std::string label = "Check For Updates";
    bool enabled = true;
    bool programVisible = true;
    TProxySettings proxy{"unset", "unset", "unset", "unset"};
    std::vector<std::string> asked;
    std::map<std::string, std::string> files;
    std::string started, startedCommandLine;
    bool ended = false;

    bool IsConnected() override {
        log.push_back("IsConnected");
        return connected;
    }
    void SetCheckEnabled(bool e) override {
        log.push_back(e ? "Enable" : "Disable");
        enabled = e;
    }
    void SetLabel(const std::string& text) override {
        log.push_back("Label " + text);
        label = text;
    }
    void ProcessMessages() override { log.push_back("ProcessMessages"); }
    TProxyControls ProxyControls() override { return controls; }
    void SetProxy(const TProxySettings& s) override {
        log.push_back("SetProxy");
        proxy = s;
    }
    bool Download(const std::string& url, std::vector<unsigned char>& data) override {
        log.push_back("Download " + url);
        data.clear();
        const auto it = served.find(url);
        if (it != served.end()) data.assign(it->second.begin(), it->second.end());
        data.push_back(0);
        return it != served.end();
    }
    std::string CurrentVersion() override { return current; }
    bool AskUpdate(const std::string& text) override {
        log.push_back("Ask");
        asked.push_back(text);
        return answerYes;
    }
    void HideProgram() override {
        log.push_back("Hide");
        programVisible = false;
    }
    void RestoreProgram() override {
        log.push_back("Restore");
        programVisible = true;
    }
    std::string TempFolder() override { return temp; }
    void SaveFile(const std::string& path, const unsigned char* data, std::size_t size) override {
        log.push_back("Save " + path);
        if (saveFails) throw std::runtime_error("Unable to create file \"" + path + "\"");
        files[path] = std::string(reinterpret_cast<const char*>(data), size);
    }
    bool VerifySetup(const std::string& path) override {
        log.push_back("Verify " + path);
        return verified;
    }
    void StartSetup(const std::string& path, const std::string& commandLine) override {
        log.push_back("Start " + path);
        if (startFails) throw std::runtime_error("Failed to execute " + commandLine + " : 2");
        started = path;
        startedCommandLine = commandLine;
    }
    void EndProgram() override {
        log.push_back("End");
        ended = true;
    }
};

using Log = std::vector<std::string>;

TEST(ProxySettingsForCheckTest, TickedTakesTheEditsAsTheyAre) {
    const TProxySettings s = ProxySettingsForCheck({true, "proxy", "", "user", "pass"});
    EXPECT_EQ(s.Host, "proxy");
    EXPECT_EQ(s.Port, "");
    EXPECT_EQ(s.User, "user");
    EXPECT_EQ(s.Pass, "pass");
}

TEST(ProxySettingsForCheckTest, UntickedIsDirectWithPort8080) {
    const TProxySettings s = ProxySettingsForCheck({false, "proxy", "3128", "user", "pass"});
    EXPECT_EQ(s.Host, "");
    EXPECT_EQ(s.Port, "8080");
    EXPECT_EQ(s.User, "");
    EXPECT_EQ(s.Pass, "");
}

TEST(UpdateTextsTest, AreTheProgramsOwn) {
    EXPECT_EQ(NewVersionLabel("1.0.0.116"), "New version 1.0.0.116!");
    EXPECT_EQ(UpdateQuestion("1.0.0.116"),
              "New  version 1.0.0.116 is available online.\r\rDo you want to update Grinpad now?");
    EXPECT_EQ(SetupCommandLine("C:\\Temp\\a b.exe"), "\"C:\\Temp\\a b.exe\" /silent");
}

TEST(SetupPathTest, TempFolderAndFileNamePart) {
    EXPECT_EQ(TempFolderWithDelimiter("C:\\Temp"), "C:\\Temp\\");
    EXPECT_EQ(TempFolderWithDelimiter("C:\\Temp\\"), "C:\\Temp\\");
    EXPECT_EQ(TempFolderWithDelimiter(""), "");
    EXPECT_EQ(FileNamePart("GrinpadSetup.exe"), "GrinpadSetup.exe");
    EXPECT_EQ(FileNamePart("..\\..\\Windows\\evil.exe"), "evil.exe");
    EXPECT_EQ(FileNamePart("C:evil.exe"), "evil.exe");
    EXPECT_EQ(FileNamePart("/tmp/x/setup.exe"), "setup.exe");
    EXPECT_EQ(FileNamePart("folder\\"), "");
    EXPECT_EQ(FileNamePart(""), "");
}

// One row of the failure table each: what the label shows and what follows.
struct FlowCase {
    const char* name;
    void (*arrange)(FakePorts&);
    std::string label;
    Log log;
    std::string error;  // message of the error that leaves the check, or empty
};

class UpdateFlowTest : public testing::TestWithParam<FlowCase> {};

TEST_P(UpdateFlowTest, FollowsTheTable) {
    const FlowCase& c = GetParam();
    FakePorts ports;
    c.arrange(ports);
    std::string error;
    try {
        CheckForUpdate(ports, kInfoAddress);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(ports.label, c.label);
    EXPECT_EQ(ports.log, c.log);
    // Whatever happened, the button and the program are usable again.
    EXPECT_TRUE(ports.enabled);
    EXPECT_TRUE(ports.programVisible || ports.ended);
}

const Log kCheckStart = {"IsConnected",     "Disable",  "Label Checking online...",
                         "ProcessMessages", "SetProxy", "Download " + kInfoAddress};

Log Then(Log head, const Log& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

const std::string kPath = "C:\\Temp\\GrinpadSetup.exe";
const Log kNewer = {"Label Comparing versions...", "Label New version 1.0.0.116!", "Ask"};

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateFlowTest,
    testing::Values(
        FlowCase{"Offline",
                 [](FakePorts& p) { p.connected = false; },
                 "Connection is offline.",
                 {"IsConnected", "Label Connection is offline."},
                 ""},
        FlowCase{"InformationNotFetched", [](FakePorts&) {}, "Download failed.",
                 Then(kCheckStart, {"Label Download failed.", "Enable"}), ""},
        FlowCase{"NoVersionOnline", [](FakePorts& p) { p.served[kInfoAddress] = "[Other]\nx=1\n"; },
                 "Grinpad is up to date.",
                 Then(kCheckStart, {"Label Comparing versions...", "Label Grinpad is up to date.", "Enable"}), ""},
        FlowCase{"VersionWithoutDot", [](FakePorts& p) { p.served[kInfoAddress] = Info("2"); },
                 "Grinpad is up to date.",
                 Then(kCheckStart, {"Label Comparing versions...", "Label Grinpad is up to date.", "Enable"}), ""},
        FlowCase{"SameVersion", [](FakePorts& p) { p.served[kInfoAddress] = Info("1.0.0.115"); },
                 "Grinpad is up to date.",
                 Then(kCheckStart, {"Label Comparing versions...", "Label Grinpad is up to date.", "Enable"}), ""},
        FlowCase{"NewerAnswerNo", [](FakePorts& p) { p.served[kInfoAddress] = Info("1.0.0.116"); },
                 "New version 1.0.0.116!", Then(Then(kCheckStart, kNewer), {"Enable"}), ""},
        FlowCase{"YesSetupNotFetched",
                 [](FakePorts& p) {
                     p.served[kInfoAddress] = Info("1.0.0.116");
                     p.answerYes = true;
                 },
                 "New version 1.0.0.116!",
                 Then(Then(kCheckStart, kNewer), {"Hide", "Download " + kSetupAddress, "End", "Enable"}), ""},
        FlowCase{"YesSignatureFails",
                 [](FakePorts& p) {
                     p.served[kInfoAddress] = Info("1.0.0.116");
                     p.served[kSetupAddress] = "MZ setup";
                     p.answerYes = true;
                     p.verified = false;
                 },
                 "New version 1.0.0.116!",
                 Then(Then(kCheckStart, kNewer),
                      {"Hide", "Download " + kSetupAddress, "Save " + kPath, "Verify " + kPath, "End", "Enable"}),
                 ""},
        FlowCase{"YesStarted",
                 [](FakePorts& p) {
                     p.served[kInfoAddress] = Info("1.0.0.116");
                     p.served[kSetupAddress] = "MZ setup";
                     p.answerYes = true;
                 },
                 "New version 1.0.0.116!",
                 Then(Then(kCheckStart, kNewer), {"Hide", "Download " + kSetupAddress, "Save " + kPath,
                                                  "Verify " + kPath, "Start " + kPath, "End", "Enable"}),
                 ""},
        FlowCase{"MalformedVersionTwoParts", [](FakePorts& p) { p.served[kInfoAddress] = Info("1.1"); },
                 "Comparing versions...", Then(kCheckStart, {"Label Comparing versions...", "Enable"}),
                 "List index (6) out of bounds"},
        FlowCase{"MalformedVersionNotInteger", [](FakePorts& p) { p.served[kInfoAddress] = Info("1.0.0.x"); },
                 "Comparing versions...", Then(kCheckStart, {"Label Comparing versions...", "Enable"}),
                 "\"x\" is an invalid integer"},
        FlowCase{"SetupNotWritable",
                 [](FakePorts& p) {
                     p.served[kInfoAddress] = Info("1.0.0.116");
                     p.served[kSetupAddress] = "MZ setup";
                     p.answerYes = true;
                     p.saveFails = true;
                 },
                 "New version 1.0.0.116!",
                 Then(Then(kCheckStart, kNewer),
                      {"Hide", "Download " + kSetupAddress, "Save " + kPath, "Restore", "Enable"}),
                 "Unable to create file \"" + kPath + "\""},
        FlowCase{"SetupNotStartable",
                 [](FakePorts& p) {
                     p.served[kInfoAddress] = Info("1.0.0.116");
                     p.served[kSetupAddress] = "MZ setup";
                     p.answerYes = true;
                     p.startFails = true;
                 },
                 "New version 1.0.0.116!",
                 Then(Then(kCheckStart, kNewer), {"Hide", "Download " + kSetupAddress, "Save " + kPath,
                                                  "Verify " + kPath, "Start " + kPath, "Restore", "Enable"}),
                 "Failed to execute \"" + kPath + "\" /silent : 2"}),
    [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

TEST(UpdateFlowTest, AskTheConfirmationWithTheOnlineVersion) {
    FakePorts ports;
    ports.served[kInfoAddress] = Info("1.0.0.116");
    CheckForUpdate(ports, kInfoAddress);
    ASSERT_EQ(ports.asked.size(), 1u);
    EXPECT_EQ(ports.asked[0], "New  version 1.0.0.116 is available online.\r\rDo you want to update Grinpad now?");
    EXPECT_TRUE(ports.files.empty());
    EXPECT_FALSE(ports.ended);
    // A second check after No asks again.
    CheckForUpdate(ports, kInfoAddress);
    EXPECT_EQ(ports.asked.size(), 2u);
}

TEST(UpdateFlowTest, SavesExactlyTheDownloadedBytesAndStartsSilently) {
    FakePorts ports;
    const std::string setup("MZ\0\x01signed setup\0", 16);
    ports.served[kInfoAddress] = Info("1.0.0.116");
    ports.served[kSetupAddress] = setup;
    ports.answerYes = true;
    CheckForUpdate(ports, kInfoAddress);
    ASSERT_EQ(ports.files.count(kPath), 1u);
    EXPECT_EQ(ports.files[kPath], setup);
    EXPECT_EQ(ports.started, kPath);
    EXPECT_EQ(ports.startedCommandLine, "\"" + kPath + "\" /silent");
    EXPECT_TRUE(ports.ended);
}

TEST(UpdateFlowTest, SetupNameIsReducedToItsFileNameInTheTempFolder) {
    struct Case {
        std::string temp, setupFile, path;
    };
    for (const Case& c : {Case{"C:\\Temp", "..\\..\\Startup\\evil.exe", "C:\\Temp\\evil.exe"},
                          Case{"C:\\Temp\\", "D:\\x\\GrinpadSetup.exe", "C:\\Temp\\GrinpadSetup.exe"},
                          Case{"", "sub/GrinpadSetup.exe", "GrinpadSetup.exe"}}) {
        FakePorts ports;
        ports.temp = c.temp;
        ports.served[kInfoAddress] = Info("1.0.0.116", c.setupFile);
        ports.served[kSetupAddress] = "MZ";
        ports.answerYes = true;
        CheckForUpdate(ports, kInfoAddress);
        EXPECT_EQ(ports.started, c.path) << c.setupFile;
    }
}

TEST(UpdateFlowTest, LastValueWithoutLineEndGetsNoZeroByte) {
    FakePorts ports;
    ports.served[kInfoAddress] = "[CurrentVersions]\nGrinpad=1.0.0.116\n[DownloadURL]\nGrinpad=" + kSetupAddress +
                                 "\n[SetupFile]\nGrinpad=GrinpadSetup.exe";
    ports.served[kSetupAddress] = "MZ";
    ports.answerYes = true;
    CheckForUpdate(ports, kInfoAddress);
    EXPECT_EQ(ports.started, kPath);
    EXPECT_EQ(ports.started.find('\0'), std::string::npos);
}

TEST(UpdateFlowTest, VersionAsLastValueWithoutLineEnd) {
    FakePorts ports;
    ports.served[kInfoAddress] = "[CurrentVersions]\nGrinpad=1.0.0.116";
    CheckForUpdate(ports, kInfoAddress);
    EXPECT_EQ(ports.label, "New version 1.0.0.116!");
}

TEST(UpdateFlowTest, ProxyIsSetFromTheControlsBeforeTheDownload) {
    for (bool ticked : {true, false}) {
        FakePorts ports;
        ports.controls = {ticked, "proxy.test", "", "user", "pw"};
        CheckForUpdate(ports, kInfoAddress);
        EXPECT_EQ(ports.proxy.Host, ticked ? "proxy.test" : "");
        EXPECT_EQ(ports.proxy.Port, ticked ? "" : "8080");
        EXPECT_EQ(ports.proxy.User, ticked ? "user" : "");
        EXPECT_EQ(ports.proxy.Pass, ticked ? "pw" : "");
    }
}

TEST(UpdateFlowTest, OfflineLeavesTheProxyUntouched) {
    FakePorts ports;
    ports.connected = false;
    CheckForUpdate(ports, kInfoAddress);
    EXPECT_EQ(ports.proxy.Host, "unset");
}

}  // namespace
}  // namespace grinpad
