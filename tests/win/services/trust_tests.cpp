// The trust check of downloaded setups under Wine, on setups signed at test time: what
// WinVerifyTrust (which there tells "intact", not "trusted") accepts, the key of the
// certificate it checked against the build's pins, and the setup file held from writing
// to starting.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "PublisherPins.h"
#include "SetupFile.h"
#include "Trust.h"
#include "UpdateCheck.h"
#include "WinText.h"
#include "RecordFile.h"

using namespace grinpad;
using namespace grinpad::test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Checks signed sample files in two layers. The first part opens each served sample read-only, has
// its signature verified and compares the resulting key with the build's pins. The second part
// drives TSetupFile through its stages: created in a private folder, written, held, verified,
// started, then kept or discarded. Both fixtures depend on GRINPAD_TEST_FILES, which names the
// folder for the samples and the temporary folders. The setup tests also share a start record,
// whose path reaches the started program through the environment.
class TrustTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(TestEnv("GRINPAD_TEST_FILES").empty()) << "run through with_servers.sh"; }
};

// The handle stays open for the whole verification and shares reading only, so nobody can write to
// the sample meanwhile. A file that cannot be opened yields a default verdict instead of failing
// here.
TTrustVerdict VerifyServed(const std::string& name) {
    const std::wstring path = ServedFile(name);
    UniqueHandle file =
        AdoptFileHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    return VerifyFileSignature(file.get(), path);
}

// The key a case expects: Publisher is pins[0], Backup is pins[1], Unpinned is a computed key
// found in neither, and None is an empty pin, as for a rejected file.
enum class TKey { None, Publisher, Backup, Unpinned };

struct SignatureCase {
    const char* file;
    bool accepted;
    TKey key;
};

TEST_F(TrustTest, VerificationNamesTheKeyItChecked) {
    // The pins the build computed with openssl from the test keys; the program computes the
    // key of the certificate WinVerifyTrust checked on its own.
    const std::vector<std::string> pins = PublisherKeyPins();
    // Fatal, because pins[0] and pins[1] are indexed below.
    ASSERT_EQ(pins.size(), 2u) << "the test build pins the publisher's key and a second one";
    for (const SignatureCase& c : {SignatureCase{"setup-signed.exe", true, TKey::Publisher},
                                   SignatureCase{"setup-backup.exe", true, TKey::Backup},
                                   // Intact under Wine, but made with other keys.
                                   SignatureCase{"setup-samenames.exe", true, TKey::Unpinned},
                                   SignatureCase{"setup-other.exe", true, TKey::Unpinned},
                                   SignatureCase{"setup-unsigned.exe", false, TKey::None},
                                   SignatureCase{"setup-tampered.exe", false, TKey::None},
                                   SignatureCase{"setup-appended.exe", false, TKey::None}}) {
        SCOPED_TRACE(c.file);
        const TTrustVerdict verdict = VerifyServed(c.file);
        // Result is 0 exactly when the signature was accepted, so one comparison serves accepted
        // and rejected samples alike.
        EXPECT_EQ(verdict.Result == 0, c.accepted) << std::hex << verdict.Result;
        switch (c.key) {
            case TKey::None:
                EXPECT_EQ(verdict.KeyPin, "");
                break;
            case TKey::Publisher:
                EXPECT_EQ(verdict.KeyPin, pins[0]);
                break;
            case TKey::Backup:
                EXPECT_EQ(verdict.KeyPin, pins[1]);
                break;
            case TKey::Unpinned:
                // The length shows that a key really was computed; without it, an empty pin would
                // also pass as "not pinned".
                EXPECT_EQ(verdict.KeyPin.size(), 64u);
                EXPECT_FALSE(IsPinnedKey(verdict.KeyPin, pins));
                break;
        }
    }
    // The code has its top bit set and is -2146762496 as a signed 32-bit number, hence the cast
    // before comparing.
    EXPECT_EQ(static_cast<unsigned long>(VerifyServed("setup-unsigned.exe").Result), 0x800B0100ul);
}

// ---------------------------------------------------------------------------------------
// The setup file

class SetupFileTest : public TrustTest {
protected:
    void SetUp() override {
        TrustTest::SetUp();
        // Named after the running test, so PrivateFolders() sees no folders made by other tests.
        temp = WinPath(TestEnv("GRINPAD_TEST_FILES") + "/temp-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        CreateDirectoryW(temp.c_str(), nullptr);
        record = temp + L"\\started.txt";
        // Set in this process so that a setup started from it inherits the path; TearDown removes
        // it again before the next test.
        SetEnvironmentVariableW(L"GRINPAD_RECORD_FILE", record.c_str());
    }
    void TearDown() override { SetEnvironmentVariableW(L"GRINPAD_RECORD_FILE", nullptr); }

    // The folders that TSetupFile made in the test's temporary folder.
    std::vector<std::wstring> PrivateFolders() const {
        std::vector<std::wstring> found;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((temp + L"\\Grinpad-*").c_str(), &data);
        // No match is reported as an invalid handle, which must not reach FindClose; the list is
        // then empty.
        if (find == INVALID_HANDLE_VALUE) return found;
        // FindFirstFileW has already filled in the first match, so it is stored before the next
        // one is asked for.
        do found.push_back(data.cFileName);
        while (FindNextFileW(find, &data));
        FindClose(find);
        return found;
    }

    std::wstring temp, record;
};

// True for files and folders alike; any failure to read the attributes counts as absent.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST_F(SetupFileTest, EachSetupGetsANewPrivateFolder) {
    TSetupFile first(temp, L"GrinpadSetup.exe");
    TSetupFile second(temp, L"GrinpadSetup.exe");
    EXPECT_NE(first.Folder(), second.Folder());
    for (const TSetupFile* file : {&first, &second}) {
        // Skips temp and the backslash after it, leaving the bare folder name.
        const std::wstring name = file->Folder().substr(temp.size() + 1);
        EXPECT_EQ(file->Folder().substr(0, temp.size() + 1), temp + L"\\");
        // 8 characters of "Grinpad-" plus 16 lowercase hex digits make 24.
        ASSERT_EQ(name.size(), 24u);
        EXPECT_EQ(name.substr(0, 8), L"Grinpad-");
        EXPECT_EQ(name.find_first_not_of(L"0123456789abcdef", 8), std::wstring::npos) << Narrow(name);
        EXPECT_EQ(file->Path(), file->Folder() + L"\\GrinpadSetup.exe");
        EXPECT_TRUE(Exists(file->Path()));
    }
    first.Discard();
    EXPECT_FALSE(Exists(first.Path()));
    EXPECT_FALSE(Exists(first.Folder())) << "a discarded setup leaves no folder";
    second.Keep();
    EXPECT_TRUE(Exists(second.Path())) << "a kept setup stays";
}

TEST_F(SetupFileTest, WithoutATemporaryFolderNamedTheSystemsIsUsed) {
    // Never the current folder, which may be anything (the Downloads folder, say).
    wchar_t system[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, system);
    // With a length of 0 the prefix comparison below would compare two empty strings and pass.
    ASSERT_GT(length, 0u);
    TSetupFile file(L"", L"GrinpadSetup.exe");
    // GetTempPathW returns the length without the terminator, and its path ends in a backslash, so
    // exactly this prefix must match.
    EXPECT_EQ(file.Folder().substr(0, length), std::wstring(system, length));
    EXPECT_TRUE(Exists(file.Path()));
    file.Discard();
    EXPECT_FALSE(Exists(file.Folder()));
}

TEST_F(SetupFileTest, NamesThatAreNoFileAreRefusedWithoutATrace) {
    // Covers an empty name, the two directory entries, device names with and without an extension,
    // a name beyond the 255 characters a path component may have, and a wildcard character.
    for (const std::wstring& name :
         {std::wstring(), std::wstring(L"."), std::wstring(L".."), std::wstring(L"NUL"), std::wstring(L"con.exe"),
          std::wstring(L"COM1"), std::wstring(300, L'n'), std::wstring(L"a*b.exe")}) {
        SCOPED_TRACE(Narrow(name));
        try {
            TSetupFile file(temp, name);
            ADD_FAILURE() << "created " << Narrow(file.Path());
        } catch (const EFCreateError& e) {
            // Only the start of the message is compared, since the rest of the folder name differs
            // each time.
            EXPECT_THAT(e.what(), StartsWith("Unable to create file \"" + Narrow(temp) + "\\Grinpad-"));
        }
        // No destructor runs for an object whose constructor threw, so the folder must already be
        // gone when the exception arrives.
        EXPECT_TRUE(PrivateFolders().empty()) << "its folder was left behind";
    }
}

TEST_F(SetupFileTest, TheHeldSetupCannotBeChangedBetweenTheCheckAndTheStart) {
    const std::string original = ReadWholeFile(ServedFile("setup-signed.exe"));
    const std::string foreign = ReadWholeFile(ServedFile("setup-other.exe"));
    // A copy, because a replacement that succeeded would move the file away; the shared sample
    // stays untouched.
    WriteServedFile("planted.exe", foreign);
    const std::wstring planted = ServedFile("planted.exe");

    TSetupFile file(temp, L"GrinpadSetup.exe");
    const std::wstring path = file.Path();
    // While it is written, only readers may open it.
    EXPECT_FALSE(
        AdoptFileHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr)));
    ASSERT_TRUE(file.Write(reinterpret_cast<const unsigned char*>(original.data()), original.size()));
    // Ends the writing and must come before Verify() and Start(), which throw on a file that is
    // not held.
    file.Hold();
    ASSERT_TRUE(file.Held());
    const TTrustVerdict verdict = file.Verify();
    EXPECT_EQ(verdict.Result, 0);
    EXPECT_TRUE(IsPinnedKey(verdict.KeyPin, PublisherKeyPins()));
    EXPECT_EQ(file.Version(), GRINPAD_NEXT_VERSION);

    // Verified: now somebody tries to put another program in its place.
    struct Attempt {
        const char* what;
        // Returns true if the attempt succeeded, so every row must give false. The lambdas capture
        // nothing and therefore convert to this plain function pointer.
        bool (*run)(const std::wstring& path, const std::wstring& planted);
    };
    const Attempt attempts[] = {
        {"open it for writing",
         [](const std::wstring& p, const std::wstring&) {
             // Shares everything itself, so a refusal can only come from how the setup is being
             // held.
             return static_cast<bool>(AdoptFileHandle(
                 CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr)));
         }},
        {"open it to delete it",
         [](const std::wstring& p, const std::wstring&) {
             // Deleting and renaming need DELETE access, which is refused while an open handle
             // does not share it.
             return static_cast<bool>(
                 AdoptFileHandle(CreateFileW(p.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, 0, nullptr)));
         }},
        {"overwrite it",
         [](const std::wstring& p, const std::wstring& o) { return CopyFileW(o.c_str(), p.c_str(), FALSE) != FALSE; }},
        {"replace it",
         [](const std::wstring& p, const std::wstring& o) {
             return MoveFileExW(o.c_str(), p.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
         }},
        {"rename it away", [](const std::wstring& p,
                              const std::wstring&) { return MoveFileW(p.c_str(), (p + L".old").c_str()) != FALSE; }},
        {"delete it", [](const std::wstring& p, const std::wstring&) { return DeleteFileW(p.c_str()) != FALSE; }},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.what);
        EXPECT_FALSE(attempt.run(path, planted));
        // Compared after each attempt, since a call that reports failure could still have damaged
        // the content.
        EXPECT_EQ(ReadWholeFile(path), original);
    }

    // What starts is what was verified.
    DWORD error = 0;
    ASSERT_TRUE(file.Start(L"\"" + path + L"\" /silent", &error)) << error;
    const auto started = AwaitStartRecord(record, 10000);
    ASSERT_TRUE(started) << "the setup did not start";
    // The started program reports its own path, which shows that the verified file ran and not a
    // copy elsewhere.
    EXPECT_EQ(started->Module, path);
    EXPECT_EQ(ReadWholeFile(path), original);
    // Once it has started, the file is let go.
    EXPECT_FALSE(file.Held());
    // Sharing nothing, this open would fail while another handle was still reading or writing the
    // file.
    EXPECT_TRUE(AdoptFileHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
}

TEST_F(SetupFileTest, OnlyAHeldFileIsVerifiedOrStarted) {
    TSetupFile file(temp, L"GrinpadSetup.exe");
    DWORD error = 0;
    // Verifying or starting too early is a programming error and throws, whereas a late Write()
    // merely returns false.
    EXPECT_THROW(file.Verify(), std::logic_error);
    EXPECT_THROW(file.Start(L"\"" + file.Path() + L"\" /silent", &error), std::logic_error);
    file.Hold();
    EXPECT_FALSE(file.Write(reinterpret_cast<const unsigned char*>("MZ"), 2)) << "writing ended with the hold";
    file.Discard();
}

}  // namespace
