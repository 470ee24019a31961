#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "Errors.h"
#include "UpdateCheck.h"
#include "VersionCompare.h"

namespace grinpad {
namespace {

// The information address goes into CheckForUpdate as an argument, while the setup address reaches
// it only through the text that Info builds.
const std::string kInfoAddress = "https://updates.grinpad.example/grinpad/version.ini";
const std::string kSetupAddress = "https://updates.grinpad.example/GrinpadSetup.exe";

// Builds the update information as served: three sections, each with a Grinpad key. The version
// goes in unchecked, so tests can pass malformed ones such as "1.0.0.x".
std::string Info(const std::string& version, const std::string& setupFile = "GrinpadSetup.exe") {
    return "[CurrentVersions]\r\nGrinpad=" + version + "\r\n[DownloadURL]\r\nGrinpad=" + kSetupAddress +
           "\r\n[SetupFile]\r\nGrinpad=" + setupFile + "\r\n";
}

// FakePorts pins this key and the backup key by default and signs with this one. kOtherPin is in
// neither place, so it stands for a foreign signer.
const std::string kPin = "3f1c5a0b9e7d2c4a6b8e0f1d3c5a7b9e2d4f6a8c0e1b3d5f7a9c2e4b6d8f0a1c";
const std::string kBackupPin = "00aa11bb22cc33dd44ee55ff66778899aabbccddeeff00112233445566778899";
const std::string kOtherPin = "ffffeeeeddddccccbbbbaaaa9999888877776666555544443333222211110000";
// Ends with a backslash, so kFolder + name is already the full path that CreateSetupFile returns.
const std::string kFolder = "C:\\Temp\\Grinpad-1a2b3c\\";
// Where the running copy was started from.
const std::string kInstallFolder = "C:\\Users\\Jo\\Downloads\\Grinpad 2";

// Records every call in order and answers from what the test set up.
class FakePorts : public TUpdatePorts {
public:
    bool connected = true;
    bool endingAfterMessages = false;           // a close was among the processed messages
    bool endingAfterAsk = false;                // a close was carried out while the question was open
    // An address that is missing here makes both Download and DownloadSetup return false.
    std::map<std::string, std::string> served;  // address -> body; others fail
    std::string current = "1.0.0.115";
    bool answerYes = false;
    bool createFails = false;
    std::vector<std::string> pins = {kPin, kBackupPin};
    TSetupSignature signature{true, kPin, "1.0.0.116"};
    bool startFails = false;
    TProxyControls controls;

    // Compared entry by entry in the table test, so an extra, missing or reordered call fails it.
    // ProgramEnding, ProxyControls, CurrentVersion, InstallFolder and PublisherPins add no entry,
    // so the code under test may call them at other points without breaking the table.
    std::vector<std::string> log;
    std::string label = "Check For Updates";
    bool enabled = true;
    bool programVisible = true;
    bool ending = false;
    // "unset" differs from the empty strings of a direct connection, so a test can tell a proxy
    // that was never set from one that was cleared.
    TProxySettings proxy{"unset", "unset", "unset", "unset"};
    std::vector<std::string> asked, messages;
    // Holds an entry for an address once a download of it was tried, even a failed one. A count of
    // zero therefore proves that the address was not requested.
    std::map<std::string, TDownloadLimits> limitsUsed;  // address -> limits
    // The setup file: its path while it exists, its bytes, whether it is held.
    std::string setupPath, setupBytes;
    // While true, the file can no longer be written. VerifySetup and StartSetup insist on it, so
    // the bytes that were checked are the bytes that get started.
    bool held = false;
    std::string startedCommandLine;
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
    void ProcessMessages() override {
        log.push_back("ProcessMessages");
        // The close takes effect here and not from the start, so the check has already disabled
        // the button and set its label when it finds the program ending. Once set, the flag stays
        // set.
        ending = ending || endingAfterMessages;
    }
    bool ProgramEnding() override { return ending; }
    TProxyControls ProxyControls() override { return controls; }
    void SetProxy(const TProxySettings& s) override {
        log.push_back("SetProxy");
        proxy = s;
    }
    bool Download(const std::string& url, const TDownloadLimits& limits, std::vector<unsigned char>& data) override {
        log.push_back("Download " + url);
        limitsUsed[url] = limits;
        data.clear();
        // An unserved address still leaves one zero byte in the data. Success has to be read from
        // the return value, because the buffer is not empty even on failure.
        const auto it = served.find(url);
        if (it != served.end()) data.assign(it->second.begin(), it->second.end());
        // Mimics the zero byte that the real download adds after the body. CheckForUpdate must not
        // let it become part of the last value.
        data.push_back(0);
        return it != served.end();
    }
    std::string CurrentVersion() override { return current; }
    std::string InstallFolder() override { return kInstallFolder; }
    bool AskUpdate(const std::string& text) override {
        log.push_back("Ask");
        asked.push_back(text);
        // Lets a Yes arrive together with a close of the window; the check has to look at
        // ProgramEnding again after the answer.
        ending = ending || endingAfterAsk;
        return answerYes;
    }
    void ShowMessage(const std::string& text) override {
        log.push_back("Message");
        messages.push_back(text);
    }
    void HideProgram() override {
        log.push_back("Hide");
        programVisible = false;
    }
    void RestoreProgram() override {
        log.push_back("Restore");
        programVisible = true;
    }
    std::vector<std::string> PublisherPins() override { return pins; }
    std::string CreateSetupFile(const std::string& name) override {
        // The call is logged before it can throw, and setupPath is set only on success. After a
        // failed creation the log shows "Create" but there is no file.
        log.push_back("Create " + name);
        if (createFails) throw std::runtime_error("Unable to create file \"" + kFolder + name + "\"");
        setupPath = kFolder + name;
        return setupPath;
    }
    bool DownloadSetup(const std::string& url, const TDownloadLimits& limits) override {
        log.push_back("DownloadSetup " + url);
        // The file must exist and must not be held yet. A logic_error here means that
        // CheckForUpdate broke the order; its text matches no expected error, so the test fails.
        if (setupPath.empty() || held) throw std::logic_error("no file to write");
        limitsUsed[url] = limits;
        // On failure the created file stays in place, and it is up to the caller to discard it.
        const auto it = served.find(url);
        if (it == served.end()) return false;
        setupBytes = it->second;
        return true;
    }
    void HoldSetup() override {
        log.push_back("Hold");
        // Holding comes after creating, and thus between the download and the verification.
        if (setupPath.empty()) throw std::logic_error("no file to hold");
        held = true;
    }
    TSetupSignature VerifySetup() override {
        log.push_back("Verify");
        // Verifying before holding would leave a gap in which the file could be exchanged after it
        // passed.
        if (!held) throw std::logic_error("verified a file that could still change");
        return signature;
    }
    void StartSetup(const std::string& commandLine) override {
        log.push_back("Start");
        if (!held) throw std::logic_error("started a file that could still change");
        // Throws while the file is still held and before a command line is recorded. The caller
        // must then discard the setup, or the held check of the table test fails.
        if (startFails) throw std::runtime_error("Failed to execute " + commandLine + " : 2");
        startedCommandLine = commandLine;
        // A successful start lets go of the file, so neither Keep nor Discard has to follow.
        held = false;
    }
    void KeepSetup() override {
        log.push_back("Keep");
        // Lets go of the file but leaves setupPath and setupBytes, unlike DiscardSetup, because
        // the user is told where the setup was saved.
        held = false;
    }
    void DiscardSetup() override {
        // Works without a file too: the check also calls it after a failed creation.
        log.push_back("Discard");
        held = false;
        setupPath.clear();
        setupBytes.clear();
    }
    void EndProgram() override {
        log.push_back("End");
        // Only records the request. CheckForUpdate carries on afterwards, which is why "Enable"
        // still follows "End" in the expected logs.
        ended = true;
    }
};

using Log = std::vector<std::string>;

// The empty port must stay empty: the default of 8080 belongs to the unticked case alone.
TEST(ProxySettingsForCheckTest, TickedTakesTheEditsAsTheyAre) {
    const TProxySettings s = ProxySettingsForCheck({true, "proxy", "", "user", "pass"});
    EXPECT_EQ(s.Host, "proxy");
    EXPECT_EQ(s.Port, "");
    EXPECT_EQ(s.User, "user");
    EXPECT_EQ(s.Pass, "pass");
}

// The edits are filled in on purpose, to show that nothing in them, not even the port 3128, leaks
// into a direct connection.
TEST(ProxySettingsForCheckTest, UntickedIsDirectWithPort8080) {
    const TProxySettings s = ProxySettingsForCheck({false, "proxy", "3128", "user", "pass"});
    EXPECT_EQ(s.Host, "");
    EXPECT_EQ(s.Port, "8080");
    EXPECT_EQ(s.User, "");
    EXPECT_EQ(s.Pass, "");
}

TEST(UpdateTextsTest, AreTheProgramsOwn) {
    // The texts are compared letter by letter, including the two spaces in "New  version" and the
    // bare carriage returns of the question.
    EXPECT_EQ(NewVersionLabel("1.0.0.116"), "New version 1.0.0.116!");
    EXPECT_EQ(UpdateQuestion("1.0.0.116"),
              "New  version 1.0.0.116 is available online.\r\rDo you want to update Grinpad now?");
    // An empty folder drops the /D= part altogether instead of leaving it without a value.
    EXPECT_EQ(SetupCommandLine("C:\\Temp\\a b.exe", ""), "\"C:\\Temp\\a b.exe\" /silent");
    // The folder of the copy that asked comes last, unquoted, as the setup reads it.
    EXPECT_EQ(SetupCommandLine("C:\\Temp\\a b.exe", "D:\\My Tools\\Grinpad"),
              "\"C:\\Temp\\a b.exe\" /silent /D=D:\\My Tools\\Grinpad");
}

// The delimiter is added only where it is missing, and an empty folder stays empty rather than
// becoming the root. The name is what follows the last backslash, slash or colon, so "C:evil.exe"
// loses its drive as well. A path that ends in a delimiter gives an empty name.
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

// One row of the failure table each: what the label shows, what follows, and what the
// user is told.
struct FlowCase {
    const char* name;
    // A plain function pointer: lambdas without captures convert to it, and Yes can be given
    // directly as a row's arrangement.
    void (*arrange)(FakePorts&);
    std::string label;
    Log log;
    std::string error;    // message of the error that leaves the check, or empty
    std::string message;  // the one message box after Yes, or empty
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

// Used by the table test only. The plain TEST cases under the same name do not use this fixture
// and carry no parameter.
class UpdateFlowTest : public testing::TestWithParam<FlowCase> {};

// Runs one row. An error that leaves CheckForUpdate is caught and compared as text, so the state
// checks below also run for the failing rows and prove that the cleanup happened on the way out.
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
    // An empty message in the row means that no box at all may appear, not a box with empty text.
    EXPECT_EQ(ports.messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    // Whatever happened, the button and the program are usable again, unless the program
    // ends for a started setup (or was ending anyway).
    EXPECT_TRUE(ports.enabled);
    // The program may stay hidden only when it ends. The next check ties that end to a setup that
    // was really started.
    EXPECT_TRUE(ports.programVisible || ports.ended);
    EXPECT_EQ(ports.ended, !ports.startedCommandLine.empty());
    EXPECT_FALSE(ports.held) << "the setup file is let go in every case";
}

// The steps shared by all rows that are online and not closed early. The proxy is set before the
// download, since the download has to go through it.
const Log kCheckStart = {"IsConnected",     "Disable",  "Label Checking online...",
                         "ProcessMessages", "SetProxy", "Download " + kInfoAddress};

// Takes the head by value, so the shared log constants stay unchanged while rows are built from
// them.
Log Then(Log head, const Log& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

const std::string kPath = kFolder + "GrinpadSetup.exe";
// The label changes before the question opens, so it still shows the new version when the answer
// is No.
const Log kNewer = {"Label Comparing versions...", "Label New version 1.0.0.116!", "Ask"};
// After Yes, up to the trust check.
const Log kYesSaved = Then(Then(kCheckStart, kNewer),
                           {"Hide", "Create GrinpadSetup.exe", "DownloadSetup " + kSetupAddress, "Hold", "Verify"});
// The file is dropped first, and the window is back before the message box opens. The button is
// enabled last.
const Log kRefused = {"Discard", "Restore", "Message", "Enable"};

// Newer online, answered Yes, the setup served.
void Yes(FakePorts& p) {
    p.served[kInfoAddress] = Info("1.0.0.116");
    // The content is arbitrary, because FakePorts answers VerifySetup from its signature field and
    // does not look at the bytes.
    p.served[kSetupAddress] = "MZ setup";
    p.answerYes = true;
}

// The rows follow the check from its earliest exit to its latest: offline, no usable information,
// nothing newer, No, closed, and then the outcomes after Yes. Each refusal row starts from Yes and
// changes one thing, so that change alone explains the result. The lambda at the end makes the row
// name part of the test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateFlowTest,
    testing::Values(
        FlowCase{"Offline",
                 [](FakePorts& p) { p.connected = false; },
                 "Connection is offline.",
                 {"IsConnected", "Label Connection is offline."},
                 "",
                 ""},
        FlowCase{"InformationNotFetched", [](FakePorts&) {}, "Download failed.",
                 Then(kCheckStart, {"Label Download failed.", "Enable"}), "", ""},
        FlowCase{"NoVersionOnline", [](FakePorts& p) { p.served[kInfoAddress] = "[Other]\nx=1\n"; },
                 "Grinpad is up to date.",
                 Then(kCheckStart, {"Label Comparing versions...", "Label Grinpad is up to date.", "Enable"}), "", ""},
        FlowCase{"VersionWithoutDot", [](FakePorts& p) { p.served[kInfoAddress] = Info("2"); },
                 "Grinpad is up to date.",
                 Then(kCheckStart, {"Label Comparing versions...", "Label Grinpad is up to date.", "Enable"}), "", ""},
        FlowCase{"SameVersion", [](FakePorts& p) { p.served[kInfoAddress] = Info("1.0.0.115"); },
                 "Grinpad is up to date.",
                 Then(kCheckStart, {"Label Comparing versions...", "Label Grinpad is up to date.", "Enable"}), "", ""},
        FlowCase{"ByteOrderMarkBeforeTheInformation",
                 [](FakePorts& p) { p.served[kInfoAddress] = "\xEF\xBB\xBF" + Info("1.0.0.116"); },
                 "New version 1.0.0.116!", Then(Then(kCheckStart, kNewer), {"Enable"}), "", ""},
        FlowCase{"NewerAnswerNo", [](FakePorts& p) { p.served[kInfoAddress] = Info("1.0.0.116"); },
                 "New version 1.0.0.116!", Then(Then(kCheckStart, kNewer), {"Enable"}), "", ""},
        // The messages processed after "Checking online..." closed the window: nothing more.
        FlowCase{"ClosedWhileCheckingOnline",
                 [](FakePorts& p) {
                     // Everything else is set for a successful update, so only the close can stop
                     // the check before SetProxy.
                     Yes(p);
                     p.endingAfterMessages = true;
                 },
                 "Checking online...",
                 {"IsConnected", "Disable", "Label Checking online...", "ProcessMessages", "Enable"},
                 "",
                 ""},
        // Yes, but the window was closed while the question was open: no update.
        FlowCase{"ClosedDuringTheQuestion",
                 [](FakePorts& p) {
                     // The answer is still Yes here, yet the log must end without "Hide" or
                     // "Create".
                     Yes(p);
                     p.endingAfterAsk = true;
                 },
                 "New version 1.0.0.116!", Then(Then(kCheckStart, kNewer), {"Enable"}), "", ""},
        FlowCase{"YesStarted", Yes, "New version 1.0.0.116!", Then(kYesSaved, {"Start", "End", "Enable"}), "", ""},
        FlowCase{"YesBackupKey",
                 [](FakePorts& p) {
                     // Any pinned key will do, not only the first in the list.
                     Yes(p);
                     p.signature.KeyPin = kBackupPin;
                 },
                 "New version 1.0.0.116!", Then(kYesSaved, {"Start", "End", "Enable"}), "", ""},
        FlowCase{"YesPinInCapitals",
                 [](FakePorts& p) {
                     Yes(p);
                     // Hex digits in the other case are the same key, so the setup must still
                     // start.
                     for (char& c : p.signature.KeyPin) c = static_cast<char>(std::toupper(c));
                 },
                 "New version 1.0.0.116!", Then(kYesSaved, {"Start", "End", "Enable"}), "", ""},
        FlowCase{"YesSetupNotFetched",
                 [](FakePorts& p) {
                     Yes(p);
                     // The information is still served, so the check fails only at the second
                     // download. Nothing is held or verified, and the created file is discarded.
                     p.served.erase(kSetupAddress);
                 },
                 "New version 1.0.0.116!",
                 Then(Then(Then(kCheckStart, kNewer),
                           {"Hide", "Create GrinpadSetup.exe", "DownloadSetup " + kSetupAddress}),
                      kRefused),
                 "", std::string(SetupNotDownloadedText)},
        FlowCase{"YesSignatureRefused",
                 [](FakePorts& p) {
                     Yes(p);
                     // The version still matches, so the refusal comes from the signature; the
                     // user is told about the publisher, not about the version.
                     p.signature = {false, "", "1.0.0.116"};
                 },
                 "New version 1.0.0.116!", Then(kYesSaved, kRefused), "", std::string(SetupNotFromPublisherText)},
        // An intact signature made with a key that is not pinned: same names or not, it is
        // somebody else's.
        FlowCase{"YesOtherKey",
                 [](FakePorts& p) {
                     Yes(p);
                     // The signature itself is accepted, which is not enough: the key has to be
                     // among the pins as well.
                     p.signature.KeyPin = kOtherPin;
                 },
                 "New version 1.0.0.116!", Then(kYesSaved, kRefused), "", std::string(SetupNotFromPublisherText)},
        FlowCase{"YesAcceptedButNoKeyRead",
                 [](FakePorts& p) {
                     Yes(p);
                     // An accepted signature with an empty key counts as not pinned.
                     p.signature.KeyPin.clear();
                 },
                 "New version 1.0.0.116!", Then(kYesSaved, kRefused), "", std::string(SetupNotFromPublisherText)},
        FlowCase{"YesOlderSetup",
                 [](FakePorts& p) {
                     Yes(p);
                     // Correctly signed but older than the running 1.0.0.115. Without the version
                     // check, a genuine old setup could be passed off as the update.
                     p.signature.Version = "1.0.0.114";
                 },
                 "New version 1.0.0.116!", Then(kYesSaved, kRefused), "", SetupWrongVersionText("1.0.0.116")},
        FlowCase{"YesRunningVersionsSetup",
                 [](FakePorts& p) {
                     Yes(p);
                     p.signature.Version = "1.0.0.115";
                 },
                 "New version 1.0.0.116!", Then(kYesSaved, kRefused), "", SetupWrongVersionText("1.0.0.116")},
        FlowCase{"YesOtherNewerSetup",
                 [](FakePorts& p) {
                     Yes(p);
                     // Newer than both the running and the announced version and still refused:
                     // the setup must be the announced version, not merely a newer one.
                     p.signature.Version = "1.0.0.117";
                 },
                 "New version 1.0.0.116!", Then(kYesSaved, kRefused), "", SetupWrongVersionText("1.0.0.116")},
        FlowCase{"YesSetupWithoutVersion",
                 [](FakePorts& p) {
                     Yes(p);
                     // A setup whose version cannot be read gets the same refusal as one with the
                     // wrong version.
                     p.signature.Version.clear();
                 },
                 "New version 1.0.0.116!", Then(kYesSaved, kRefused), "", SetupWrongVersionText("1.0.0.116")},
        // A build without a pin saves the setup, says where, and starts nothing.
        FlowCase{"YesBuildWithoutPin",
                 [](FakePorts& p) {
                     Yes(p);
                     // With no pin there is nothing to compare the signer with, so Hold, Verify
                     // and Start are absent from the log, and "Keep" takes the place of "Discard".
                     p.pins.clear();
                 },
                 "New version 1.0.0.116!",
                 Then(Then(kCheckStart, kNewer), {"Hide", "Create GrinpadSetup.exe", "DownloadSetup " + kSetupAddress,
                                                  "Keep", "Restore", "Message", "Enable"}),
                 "", SetupKeptText(kPath)},
        FlowCase{"MalformedVersionTwoParts", [](FakePorts& p) { p.served[kInfoAddress] = Info("1.1"); },
                 "Comparing versions...", Then(kCheckStart, {"Label Comparing versions...", "Enable"}),
                 "List index (6) out of bounds", ""},
        FlowCase{"MalformedVersionNotInteger", [](FakePorts& p) { p.served[kInfoAddress] = Info("1.0.0.x"); },
                 "Comparing versions...", Then(kCheckStart, {"Label Comparing versions...", "Enable"}),
                 "\"x\" is an invalid integer", ""},
        FlowCase{"SetupNotCreatable",
                 [](FakePorts& p) {
                     Yes(p);
                     // The error leaves the check, so no message box is expected from it. The
                     // window and the button must be restored all the same.
                     p.createFails = true;
                 },
                 "New version 1.0.0.116!",
                 Then(Then(kCheckStart, kNewer), {"Hide", "Create GrinpadSetup.exe", "Discard", "Restore", "Enable"}),
                 "Unable to create file \"" + kPath + "\"", ""},
        FlowCase{"SetupNotStartable",
                 [](FakePorts& p) {
                     Yes(p);
                     // The setup passed its checks, but the program must not end when the start
                     // fails. The file is discarded before the error goes on to the caller.
                     p.startFails = true;
                 },
                 "New version 1.0.0.116!", Then(kYesSaved, {"Start", "Discard", "Restore", "Enable"}),
                 "Failed to execute \"" + kPath + "\" /silent /D=" + kInstallFolder + " : 2", ""}),
    [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

// The default answer is No, so the file must not be created and the program must go on.
TEST(UpdateFlowTest, AskTheConfirmationWithTheOnlineVersion) {
    FakePorts ports;
    ports.served[kInfoAddress] = Info("1.0.0.116");
    CheckForUpdate(ports, kInfoAddress);
    ASSERT_EQ(ports.asked.size(), 1u);
    EXPECT_EQ(ports.asked[0], "New  version 1.0.0.116 is available online.\r\rDo you want to update Grinpad now?");
    EXPECT_TRUE(ports.setupPath.empty());
    EXPECT_FALSE(ports.ended);
    // A second check after No asks again.
    CheckForUpdate(ports, kInfoAddress);
    // The count goes from 1 to 2: a No is not remembered between checks.
    EXPECT_EQ(ports.asked.size(), 2u);
}

TEST(UpdateFlowTest, SavesExactlyTheDownloadedBytesAndStartsSilently) {
    FakePorts ports;
    // The explicit length is needed because the bytes contain a zero at index 2, where a
    // constructor that takes a C string would stop. A download that treated the body as text would
    // lose the rest in the same way.
    const std::string setup("MZ\0\x01signed setup\0", 16);
    Yes(ports);
    ports.served[kSetupAddress] = setup;
    CheckForUpdate(ports, kInfoAddress);
    EXPECT_EQ(ports.setupBytes, setup);
    EXPECT_EQ(ports.startedCommandLine, "\"" + kPath + "\" /silent /D=" + kInstallFolder);
    EXPECT_TRUE(ports.ended);
}

TEST(UpdateFlowTest, EachDownloadHasItsOwnLimits) {
    FakePorts ports;
    Yes(ports);
    // Four different numbers, so that mixing up the two downloads, or size and time, shows in the
    // checks below.
    const TUpdateLimits limits{{100, 2000}, {5000, 9000}};
    CheckForUpdate(ports, kInfoAddress, limits);
    ASSERT_EQ(ports.limitsUsed.size(), 2u);
    EXPECT_EQ(ports.limitsUsed[kInfoAddress].MaxBytes, 100u);
    EXPECT_EQ(ports.limitsUsed[kInfoAddress].DeadlineMs, 2000u);
    EXPECT_EQ(ports.limitsUsed[kSetupAddress].MaxBytes, 5000u);
    EXPECT_EQ(ports.limitsUsed[kSetupAddress].DeadlineMs, 9000u);

    // Without limits given: 64 KiB of update information, 256 MiB of setup, each within
    // minutes.
    const TUpdateLimits standard;
    EXPECT_EQ(standard.Information.MaxBytes, 64u * 1024);
    EXPECT_EQ(standard.Setup.MaxBytes, 256u * 1024 * 1024);
    // The deadlines are compared rather than fixed to values: the much larger setup must be given
    // more time than the information.
    EXPECT_GT(standard.Information.DeadlineMs, 0u);
    EXPECT_GT(standard.Setup.DeadlineMs, standard.Information.DeadlineMs);
}

// The name comes from the downloaded information and must not choose the folder. Backslashes, a
// drive path, a slash and a bare drive prefix all have to end as evil.exe inside the temporary
// folder.
TEST(UpdateFlowTest, SetupNameIsReducedToItsFileName) {
    for (const std::string& setupFile : {std::string("..\\..\\Startup\\evil.exe"), std::string("D:\\x\\evil.exe"),
                                         std::string("sub/evil.exe"), std::string("C:evil.exe")}) {
        // A new object for each name, because the log, the path and the started command line would
        // otherwise carry over from the previous round.
        FakePorts ports;
        Yes(ports);
        ports.served[kInfoAddress] = Info("1.0.0.116", setupFile);
        CheckForUpdate(ports, kInfoAddress);
        EXPECT_EQ(ports.startedCommandLine, "\"" + kFolder + "evil.exe\" /silent /D=" + kInstallFolder) << setupFile;
    }
}

TEST(UpdateFlowTest, LastValueWithoutLineEndGetsNoZeroByte) {
    // The zero byte the download adds after the body is no part of the last value.
    FakePorts ports;
    Yes(ports);
    ports.served[kInfoAddress] = "[CurrentVersions]\nGrinpad=1.0.0.116\n[DownloadURL]\nGrinpad=" + kSetupAddress +
                                 "\n[SetupFile]\nGrinpad=GrinpadSetup.exe";
    CheckForUpdate(ports, kInfoAddress);
    // A zero byte kept in the name would make the command line longer than the expected one, since
    // std::string compares embedded zeros too.
    EXPECT_EQ(ports.startedCommandLine, "\"" + kPath + "\" /silent /D=" + kInstallFolder);
}

TEST(UpdateFlowTest, VersionAsLastValueWithoutLineEnd) {
    FakePorts ports;
    // There is no setup address or file name here. The default answer No means that the check
    // never needs them, and the label alone shows how the version was read.
    ports.served[kInfoAddress] = "[CurrentVersions]\nGrinpad=1.0.0.116";
    CheckForUpdate(ports, kInfoAddress);
    EXPECT_EQ(ports.label, "New version 1.0.0.116!");
}

TEST(UpdateFlowTest, ProxyIsSetFromTheControlsBeforeTheDownload) {
    // Nothing is served, so each check stops after the failed download; the proxy has been set by
    // then.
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
    // An offline check ends before SetProxy, so the marker from FakePorts must still be there.
    EXPECT_EQ(ports.proxy.Host, "unset");
}

TEST(UpdateTextsTest, MessagesAfterYes) {
    EXPECT_EQ(SetupNotDownloadedText, "The update could not be downloaded.");
    EXPECT_EQ(SetupNotFromPublisherText,
              "The downloaded setup is not signed by Grinpad's publisher, so it was not started.");
    EXPECT_EQ(SetupWrongVersionText("1.0.0.116"),
              "The downloaded setup is not the version announced online (1.0.0.116), so it was not started.");
    // The online version is passed first and the running one second; swapping them would still
    // give a plausible sentence.
    EXPECT_EQ(NotNewerByFieldsText("1.0.11.0", "1.1.0.0"),
              "The version announced online (1.0.11.0) is not newer than this copy of Grinpad (1.1.0.0), so the "
              "update was not installed.");
    EXPECT_EQ(SetupKeptText("C:\\Temp\\G-1\\s.exe"),
              "This copy of Grinpad was built without its publisher's key, so it does not start updates itself. "
              "The setup was saved as \"C:\\Temp\\G-1\\s.exe\".");
}

// Version pairs on which the weights of the question and the fields of the guard disagree.
// The question follows the weights; what may be downloaded and started follows the fields,
// so that no announcement brings back an older release. The setup always carries the
// announced version.
struct VersionPairCase {
    // When asked is true and started is false, the user says Yes but the update is refused. When
    // both are false, the question never appears.
    const char* name;
    std::string online, current;
    bool asked;    // the question, by the weights
    bool started;  // the setup, by the fields
};

void PrintTo(const VersionPairCase& c, std::ostream* os) { *os << c.name; }

class VersionPairTest : public testing::TestWithParam<VersionPairCase> {};

// The weight is first * 1000000 + second * 100000 + third * 10000 + fourth, so a large field can
// outweigh the one before it. The check asks by that weight, and after Yes compares the fields
// before it downloads the setup.
TEST_P(VersionPairTest, TheQuestionWeighsTheStartComparesFields) {
    const VersionPairCase& c = GetParam();
    // The two rules do disagree on each pair.
    ASSERT_NE(IsNewerVersion(c.online, c.current), IsNewerByFields(c.online, c.current));
    FakePorts ports;
    Yes(ports);
    ports.current = c.current;
    ports.served[kInfoAddress] = Info(c.online);
    // The setup matches its announcement, so a refusal can only come from the field comparison and
    // not from the version check on the file.
    ports.signature.Version = c.online;
    CheckForUpdate(ports, kInfoAddress);
    EXPECT_EQ(ports.asked.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(!ports.startedCommandLine.empty(), c.started);
    EXPECT_EQ(ports.ended, c.started);
    if (c.asked && !c.started) {
        // Refused before anything was downloaded or saved; the program never left the screen.
        EXPECT_EQ(ports.messages, std::vector<std::string>{NotNewerByFieldsText(c.online, c.current)});
        EXPECT_TRUE(ports.setupPath.empty());
        // limitsUsed would have an entry even for a failed attempt, so this shows that the setup
        // was not requested at all.
        EXPECT_EQ(ports.limitsUsed.count(kSetupAddress), 0u);
        EXPECT_EQ(std::count(ports.log.begin(), ports.log.end(), "Hide"), 0);
        EXPECT_EQ(ports.label, NewVersionLabel(c.online));
    }
    if (!c.asked) {
        EXPECT_EQ(ports.label, "Grinpad is up to date.");
    }
    EXPECT_TRUE(ports.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Disagreeing, VersionPairTest,
    testing::Values(
        // Weighed newer, older field by field: asked, refused.
        VersionPairCase{"ThirdFieldSpillsIntoSecond", "1.0.11.0", "1.1.0.0", true, false},
        VersionPairCase{"FourthFieldSpillsIntoThird", "1.0.0.20000", "1.0.1.0", true, false},
        VersionPairCase{"SecondFieldSpillsIntoFirst", "1.12.0.0", "2.1.0.0", true, false},
        VersionPairCase{"RunningVersionsWeightWrapsAround", "1.0.0.116", "4295.0.0.0", true, false},
        // A field no version resource can hold: weighed newer, but no version at all.
        VersionPairCase{"FieldBeyondSixteenBits", "1.0.0.65536", "1.0.0.115", true, false},
        // Newer field by field, not by the weights: the question's rule stands, nothing is asked.
        VersionPairCase{"SecondFieldOverThird", "1.1.0.0", "1.0.11.0", false, false},
        VersionPairCase{"EqualWeights", "2.0.0.0", "1.10.0.0", false, false},
        VersionPairCase{"OnlineWeightWrapsAround", "4295.0.0.0", "1.0.0.115", false, false}),
    [](const testing::TestParamInfo<VersionPairCase>& info) { return std::string(info.param.name); });

TEST(UpdateFlowTest, TheSetupsVersionIsComparedFieldByField) {
    // The same four fields written with a leading zero are the announced version.
    FakePorts ports;
    Yes(ports);
    ports.served[kInfoAddress] = Info("1.0.0.0116");
    ports.signature.Version = "1.0.0.116";
    CheckForUpdate(ports, kInfoAddress);
    EXPECT_FALSE(ports.startedCommandLine.empty());
}

struct PinCase {
    std::string key;
    std::vector<std::string> pins;
    bool pinned;
};

// Case may differ on either side, but the whole text has to match: the first 32 characters of a
// key do not match the full pin, nor the other way round, and neither does a key with "00" added.
// An empty key is refused even when the list holds an empty pin, and an empty list pins nothing.
TEST(IsPinnedKeyTest, MatchesWholePinsInEitherCase) {
    // The same digits as kPin in capitals, tried once as the key and once as the pin.
    const std::string upper = "3F1C5A0B9E7D2C4A6B8E0F1D3C5A7B9E2D4F6A8C0E1B3D5F7A9C2E4B6D8F0A1C";
    for (const PinCase& c :
         {PinCase{kPin, {kPin}, true}, PinCase{kBackupPin, {kPin, kBackupPin}, true}, PinCase{upper, {kPin}, true},
          PinCase{kPin, {upper}, true}, PinCase{kOtherPin, {kPin, kBackupPin}, false}, PinCase{kPin, {}, false},
          PinCase{"", {kPin, ""}, false}, PinCase{kPin.substr(0, 32), {kPin}, false},
          PinCase{kPin, {kPin.substr(0, 32)}, false}, PinCase{kPin + "00", {kPin}, false}}) {
        EXPECT_EQ(IsPinnedKey(c.key, c.pins), c.pinned) << c.key << " in " << c.pins.size() << " pins";
    }
}

}  // namespace
}  // namespace grinpad
