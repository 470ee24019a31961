// The DLLs that no start needs are loaded at the first call of one of their functions, and
// only from system32.

#include <gtest/gtest.h>
#include <windows.h>

#include <delayimp.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Connectivity.h"
#include "DataProtection.h"
#include "Trust.h"

using namespace grinpad;

namespace {

std::filesystem::path ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

std::filesystem::path SystemFolder() {
    wchar_t path[MAX_PATH] = {};
    GetSystemDirectoryW(path, MAX_PATH);
    return path;
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
    return _wcsicmp(a.lexically_normal().c_str(), b.lexically_normal().c_str()) == 0;
}

std::wstring ThisProgram() { return ModulePath(nullptr).wstring(); }

}  // namespace

// Runs first (the tests run in the order written): nothing has called into these DLLs yet.
TEST(DllLoadingTest, EachIsLoadedAtTheFirstCallOfOneOfItsFunctions) {
    struct TCase {
        const wchar_t* dll;
        std::function<void()> firstCall;
    };
    // In this order: CRYPT32 may bring BCRYPT with it, WinINet and WINTRUST bring CRYPT32.
    const std::vector<TCase> cases = {
        {L"bcrypt.dll", [] { PublicKeyPin({0x30, 0x00}); }},
        {L"crypt32.dll", [] { ProtectText("text"); }},
        {L"wininet.dll", [] { IsConnected(); }},
        {L"wintrust.dll",
         [] {
             HANDLE file = CreateFileW(ThisProgram().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
             ASSERT_NE(file, INVALID_HANDLE_VALUE);
             VerifyFileSignature(file, ThisProgram());
             CloseHandle(file);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::filesystem::path(c.dll).string());
        EXPECT_EQ(GetModuleHandleW(c.dll), nullptr) << "loaded with the program";
        c.firstCall();
        HMODULE loaded = GetModuleHandleW(c.dll);
        ASSERT_NE(loaded, nullptr) << "not loaded by the first call";
        EXPECT_TRUE(SameFolder(ModulePath(loaded).parent_path(), SystemFolder())) << ModulePath(loaded).string();
    }
}

TEST(DllLoadingTest, TheLoaderHookTakesSystem32AndNothingBesideTheProgram) {
    // The decoy lies beside this program: the ordinary search finds it there.
    HMODULE decoy = LoadLibraryW(L"grinpad_decoy.dll");
    ASSERT_NE(decoy, nullptr) << "the decoy DLL must be beside the test program";
    FreeLibrary(decoy);

    struct TCase {
        const char* dll;
        bool fromSystem32;
    };
    const TCase cases[] = {
        {"winhttp.dll", true}, {"oleacc.dll", true}, {"oleaut32.dll", true}, {"grinpad_decoy.dll", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.dll);
        DelayLoadInfo info{};
        info.cb = sizeof(info);
        info.szDll = c.dll;
        auto* module = reinterpret_cast<HMODULE>(__pfnDliNotifyHook2(dliNotePreLoadLibrary, &info));
        if (!c.fromSystem32) {
            EXPECT_EQ(module, nullptr);
            continue;
        }
        ASSERT_NE(module, nullptr);
        EXPECT_TRUE(SameFolder(ModulePath(module).parent_path(), SystemFolder())) << ModulePath(module).string();
    }
    // Other notifications are left to the helper.
    DelayLoadInfo info{};
    info.cb = sizeof(info);
    info.szDll = "winhttp.dll";
    EXPECT_EQ(__pfnDliNotifyHook2(dliNotePreGetProcAddress, &info), nullptr);
}
