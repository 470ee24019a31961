// The trust check of downloaded setups under Wine, on setups signed at test time: what
// WinVerifyTrust (which there tells "intact", not "trusted") accepts, the key of the
// certificate it checked against the build's pins, and the setup file held from writing
// to starting.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <aclapi.h>

#include "AppVersion.h"
#include "ImageVersion.h"
#include "NetTestSupport.h"
#include "ProcessStart.h"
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

// The check fetches nothing and is bounded. A certificate whose issuer is missing from the
// signature names where to fetch it (Authority Information Access); Windows is told to look in
// its cache only, but Wine fetches all the same (here from a server that never answers, which
// held the check for minutes): the check, which the window waits for, then ends at its
// deadline and accepts nothing.
TEST_F(TrustTest, ACheckThatWouldWaitForTheNetworkEndsAtItsDeadline) {
    const std::uint32_t saved = TrustCheckDeadlineMs;
    TrustCheckDeadlineMs = 2000;
    const ULONGLONG start = GetTickCount64();
    const TTrustVerdict verdict = VerifyServed("setup-aia-hang.exe");
    const ULONGLONG took = GetTickCount64() - start;
    TrustCheckDeadlineMs = saved;
    EXPECT_LT(took, 2000u + 1500u) << "the check went on past its deadline";
    EXPECT_NE(verdict.Result, 0);
    EXPECT_EQ(verdict.KeyPin, "");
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
    for (const std::wstring& name :
         {std::wstring(), std::wstring(L"."), std::wstring(L".."), std::wstring(L"NUL"), std::wstring(L"con.exe"),
          std::wstring(L"COM1"), std::wstring(300, L'n'), std::wstring(L"a*b.exe"),
          // A zero byte would cut the name at the file system and the command line: the setup
          // would run as "setup.exe", without its switch and with an unbalanced quote.
          std::wstring(L"setup.exe\0 x.exe", 15), std::wstring(L"setup\t.exe"), std::wstring(L"setup\x1b.exe"),
          std::wstring(L"setup\x7f.exe"), std::wstring(L"setup\".exe"), std::wstring(L"a|b.exe")}) {
        SCOPED_TRACE(Narrow(name));
        try {
            TSetupFile file(temp, name);
            ADD_FAILURE() << "created " << Narrow(file.Path());
        } catch (const EFCreateError& e) {
            EXPECT_THAT(e.what(), StartsWith("Unable to create file \"" + Narrow(temp) + "\\Grinpad-"));
            // The message shows each control character as U+FFFD, and so shows the whole name.
            const std::string message = e.what();
            EXPECT_EQ(message.find_first_of(std::string("\0\t\x1b\x7f", 4)), std::string::npos);
            EXPECT_EQ(message.back(), '"');
        }
        EXPECT_TRUE(PrivateFolders().empty()) << "its folder was left behind";
    }
}

TEST_F(SetupFileTest, TheHeldSetupCannotBeChangedBetweenTheCheckAndTheStart) {
    const std::string original = ReadWholeFile(ServedFile("setup-signed.exe"));
    const std::string foreign = ReadWholeFile(ServedFile("setup-other.exe"));
    WriteServedFile("planted.exe", foreign);
    const std::wstring planted = ServedFile("planted.exe");

    TSetupFile file(temp, L"GrinpadSetup.exe");
    const std::wstring path = file.Path();
    // While it is written, only readers may open it.
    EXPECT_FALSE(
        AdoptFileHandle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr)));
    ASSERT_TRUE(file.Write(reinterpret_cast<const unsigned char*>(original.data()), original.size()));
    file.Hold();
    ASSERT_TRUE(file.Held());
    const TTrustVerdict verdict = file.Verify();
    EXPECT_EQ(verdict.Result, 0);
    EXPECT_TRUE(IsPinnedKey(verdict.KeyPin, PublisherKeyPins()));
    EXPECT_EQ(file.Version(), GRINPAD_NEXT_VERSION);

    // Verified: now somebody tries to put another program in its place.
    struct Attempt {
        const char* what;
        bool (*run)(const std::wstring& path, const std::wstring& planted);
    };
    const Attempt attempts[] = {
        {"open it for writing",
         [](const std::wstring& p, const std::wstring&) {
             return static_cast<bool>(AdoptFileHandle(
                 CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr)));
         }},
        {"open it to delete it",
         [](const std::wstring& p, const std::wstring&) {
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
        EXPECT_EQ(ReadWholeFile(path), original);
    }

    // What starts is what was verified, in its own folder.
    DWORD error = 0;
    ASSERT_TRUE(file.Start(L"\"" + path + L"\" /silent", &error)) << error;
    const auto started = AwaitStartRecord(record, 10000);
    ASSERT_TRUE(started) << "the setup did not start";
    EXPECT_EQ(started->Module, path);
    EXPECT_EQ(started->CurrentDirectory, file.Folder()) << "it ran in another folder";
    EXPECT_EQ(ReadWholeFile(path), original);
    // Once it has started, the file is let go.
    EXPECT_FALSE(file.Held());
    EXPECT_TRUE(AdoptFileHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
}

// The setup's folder lets the user alone in: its list grants nothing to anybody else (no
// Everyone, no Users), unlike a folder made with the temporary folder's defaults. (Wine keeps
// no list of its own for files: it turns the one given into the folder's Unix permissions and
// reads them back as entries for the file's owner, which it names SYSTEM when running as
// root, and this user.)
TEST_F(SetupFileTest, TheFolderIsTheUsersAlone) {
    HANDLE rawToken = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken));
    const UniqueHandle token(rawToken);
    std::vector<DWORD> user(256);
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token.get(), TokenUser, user.data(), 1024, &size));
    const PSID me = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    std::vector<DWORD> systemSid(SECURITY_MAX_SID_SIZE / sizeof(DWORD) + 1);
    DWORD systemSize = SECURITY_MAX_SID_SIZE;
    ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid.data(), &systemSize));
    // Who the folder's list lets in, and whether it lets in anybody else.
    const auto others = [&](const std::wstring& path) {
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                  nullptr, &descriptor) != ERROR_SUCCESS)
            return -1;
        int count = dacl ? 0 : 1;  // no list at all lets everybody in
        for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
            ACE_HEADER* header = nullptr;
            if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            PSID sid = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(header)->SidStart;
            if (!EqualSid(sid, me) && !EqualSid(sid, systemSid.data())) ++count;
        }
        LocalFree(descriptor);
        return count;
    };
    TSetupFile file(temp, L"GrinpadSetup.exe");
    EXPECT_EQ(others(file.Folder()), 0) << "the setup's folder lets others in";
    // As a folder made with the defaults does, which is what the check above tells apart.
    const std::wstring plain = temp + L"\\plain";
    ASSERT_TRUE(CreateDirectoryW(plain.c_str(), nullptr));
    EXPECT_GT(others(plain), 0);
    RemoveDirectoryW(plain.c_str());
    file.Discard();
}

// The setup's version is read from the held file's bytes: the same as Windows' own version
// query tells for programs, DLLs and files that are none, also when cut short anywhere.
TEST_F(SetupFileTest, TheVersionReadFromTheBytesIsWindowsOwn) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::vector<std::wstring> files = {ServedFile("setup-signed.exe"), ServedFile("setup-older.exe"),
                                       ServedFile("setup-newer.exe"), ServedFile("setup-unsigned.exe"),
                                       ExecutablePath(), std::wstring(system) + L"\\kernel32.dll",
                                       std::wstring(system) + L"\\winhttp.dll", std::wstring(system) + L"\\notepad.exe"};
    WriteServedFile("not-a-program.txt", "MZ but nothing more");
    files.push_back(ServedFile("not-a-program.txt"));
    for (const std::wstring& path : files) {
        SCOPED_TRACE(Narrow(path));
        const std::string bytes = ReadWholeFile(path);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(ImageFileVersion(bytes).value_or(""), GetAppVersion(path));
    }
    // Cut short at every 97th byte: never a read past the end, and a version only where the
    // whole of it was there.
    const std::string setup = ReadWholeFile(ServedFile("setup-signed.exe"));
    int versions = 0;
    for (std::size_t size = 0; size < setup.size(); size += 97) {
        const std::optional<std::string> version = ImageFileVersion(std::string_view(setup).substr(0, size));
        if (version) {
            EXPECT_EQ(*version, GRINPAD_NEXT_VERSION) << "cut at " << size;
            ++versions;
        }
    }
    EXPECT_LT(versions, static_cast<int>(setup.size() / 97)) << "a version from a file cut short at its start";
}

// The setup runs only when the image the system loaded for it is the held file.
TEST_F(SetupFileTest, AProcessRunsOnlyFromTheHeldFile) {
    const std::wstring held = ServedFile("setup-signed.exe");
    const std::wstring other = ServedFile("setup-newer.exe");
    const UniqueHandle hold =
        AdoptFileHandle(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(hold);
    struct Row {
        const char* what;
        std::wstring exe;
        TStartResult result;
    };
    for (const Row& row : {Row{"another file", other, TStartResult::OtherImage},
                           Row{"the held file", held, TStartResult::Started}}) {
        SCOPED_TRACE(row.what);
        DeleteFileW(record.c_str());
        DWORD error = 0;
        EXPECT_EQ(StartHeldProcess(row.exe, QuoteCommandLineArg(row.exe), temp, hold.get(), &error), row.result)
            << error;
        const auto started = AwaitStartRecord(record, row.result == TStartResult::Started ? 10000 : 1500);
        EXPECT_EQ(started.has_value(), row.result == TStartResult::Started) << "what ran is not what was held";
        if (started) {
            EXPECT_EQ(started->CurrentDirectory, temp);
        }
    }
}

// Folders that earlier updates left in the temporary folder go at the next start when nothing
// in them is in use; anything that is not such a folder stays.
TEST_F(SetupFileTest, FoldersOfEarlierUpdatesGoWhenNoLongerInUse) {
    TSetupFile kept(temp, L"GrinpadSetup.exe");
    kept.Keep();
    struct Row {
        std::wstring name;
        bool held;
        bool goes;
    };
    const std::vector<Row> rows = {{L"Grinpad-0123456789abcdef", false, true},
                                   {L"Grinpad-fedcba9876543210", true, false},
                                   {L"Grinpad-notours", false, false},
                                   {L"Grinpad-0123456789abcdeg", false, false},
                                   {L"Grinpad-0123456789abcdef0", false, false}};
    std::vector<UniqueHandle> holds;
    for (const Row& row : rows) {
        const std::wstring folder = temp + L"\\" + row.name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        const std::wstring setup = folder + L"\\GrinpadSetup.exe";
        ASSERT_TRUE(CopyFileW(ServedFile("setup-signed.exe").c_str(), setup.c_str(), FALSE));
        // As a setup that still runs holds its own file.
        if (row.held)
            holds.push_back(AdoptFileHandle(
                CreateFileW(setup.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)));
    }
    const std::wstring notAFolder = temp + L"\\Grinpad-aaaaaaaaaaaaaaaa";
    WriteServedFile("temp-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                        "/Grinpad-aaaaaaaaaaaaaaaa",
                    "a file of that name");
    EXPECT_EQ(RemoveEarlierSetupFolders(temp), 2);
    EXPECT_FALSE(Exists(kept.Folder())) << "the folder of an earlier update stayed";
    for (const Row& row : rows) {
        SCOPED_TRACE(Narrow(row.name));
        EXPECT_EQ(Exists(temp + L"\\" + row.name), !row.goes);
    }
    EXPECT_TRUE(Exists(notAFolder));
    holds.clear();
    EXPECT_EQ(RemoveEarlierSetupFolders(temp), 1) << "once it is no longer in use";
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
