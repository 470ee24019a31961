#pragma once
// The fixture of the update check's tests on the real main window against the loopback
// servers that with_servers.sh starts: no check at start, the setup stand-in's record file
// named, the setups' private folders in the temporary folder cleared before and after, and
// the proxy settings put back.

#include <string>
#include <vector>

#include "Connectivity.h"
#include "MainFormFixture.h"
#include "NetTestSupport.h"
#include "RecordFile.h"
#include "SetupFile.h"
#include "WinText.h"

namespace grinpad::test {

class UpdateServerTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        ASSERT_FALSE(TestEnv("GRINPAD_TEST_HTTP_PORT").empty()) << "run through with_servers.sh";
        // No check at start: the window's own address is not the test server's.
        WriteDword(kOptionsKey, "AutoUpdate", 0);
        record = WinPath(TestEnv("GRINPAD_TEST_FILES") + "/started.txt");
        DeleteFileW(record.c_str());
        SetEnvironmentVariableW(L"GRINPAD_RECORD_FILE", record.c_str());
        RemovePrivateFolders();
    }
    void TearDown() override {
        SetConnectionHook({});
        SetEnvironmentVariableW(L"GRINPAD_RECORD_FILE", nullptr);
        RemovePrivateFolders();
        MainFormTest::TearDown();
    }

    static std::wstring TempFolder() { return Widen(TempFolderWithDelimiter(EnvironmentTempFolder())); }

    // The setups' private folders in the temporary folder.
    static std::vector<std::wstring> PrivateFolders() {
        std::vector<std::wstring> found;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((TempFolder() + L"Grinpad-*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return found;
        do found.push_back(TempFolder() + data.cFileName);
        while (FindNextFileW(find, &data));
        FindClose(find);
        return found;
    }

    static void RemovePrivateFolders() {
        for (const std::wstring& folder : PrivateFolders()) {
            WIN32_FIND_DATAW data;
            HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
            if (find != INVALID_HANDLE_VALUE) {
                do DeleteFileW((folder + L"\\" + data.cFileName).c_str());
                while (FindNextFileW(find, &data));
                FindClose(find);
            }
            RemoveDirectoryW(folder.c_str());
        }
    }

    // Where the setup stand-in records its start.
    std::wstring record;
    ScopedHttpSettings http{"", "", "", ""};
};

}  // namespace grinpad::test
