// The DLLs that no start needs are loaded at the first call of one of their functions, and
// only from system32.

#include <gtest/gtest.h>
#include <windows.h>

#include <delayimp.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Connectivity.h"
#include "DataProtection.h"
#include "Picture.h"
#include "ResourceIds.h"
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

namespace {

std::span<const unsigned char> ResourceData(int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(RT_GRINPAD_DATA));
    if (!info) return {};
    return {static_cast<const unsigned char*>(LockResource(LoadResource(module, info))), SizeofResource(module, info)};
}

// The picture as the system's imaging component decodes it, premultiplied as TPicture keeps it.
std::vector<DWORD> DecodedBySystem(std::span<const unsigned char> data, UINT& width, UINT& height) {
    using Microsoft::WRL::ComPtr;
    std::vector<DWORD> pixels;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->GetSize(&width, &height)))
        return pixels;
    pixels.resize(static_cast<size_t>(width) * height);
    if (FAILED(converter->CopyPixels(nullptr, width * 4, width * 4 * height, reinterpret_cast<BYTE*>(pixels.data()))))
        pixels.clear();
    return pixels;
}

}  // namespace

// The program's own pictures (the board's two strips and the About picture) are read by the
// core's PNG reader, with no imaging component loaded, to the pixels the system's codecs
// give (premultiplication may round a channel one step the other way).
TEST(DllLoadingTest, TheProgramsPicturesNeedNoImagingComponent) {
    const int ids[] = {IDR_EMOTICONS, IDR_EMOTICONS_LARGE, IDR_ABOUT_PICTURE};
    std::vector<TPicture> pictures(std::size(ids));
    for (size_t k = 0; k < std::size(ids); ++k) {
        ASSERT_FALSE(ResourceData(ids[k]).empty());
        pictures[k].LoadFromData(ResourceData(ids[k]));
    }
    EXPECT_EQ(GetModuleHandleW(L"windowscodecs.dll"), nullptr) << "the imaging component was loaded";

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (size_t k = 0; k < std::size(ids); ++k) {
        SCOPED_TRACE(ids[k]);
        UINT width = 0, height = 0;
        const std::vector<DWORD> expected = DecodedBySystem(ResourceData(ids[k]), width, height);
        ASSERT_EQ(static_cast<UINT>(pictures[k].Width()), width);
        ASSERT_EQ(static_cast<UINT>(pictures[k].Height()), height);
        ASSERT_EQ(expected.size(), static_cast<size_t>(width) * height);
        const DWORD* pixels = pictures[k].Pixels();
        size_t differing = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8) {
                const int ours = static_cast<int>(pixels[i] >> shift & 0xFF), theirs = static_cast<int>(expected[i] >> shift & 0xFF);
                if (std::abs(ours - theirs) > 1) ++differing;
            }
        EXPECT_EQ(differing, 0u);
    }
    CoUninitialize();
}
