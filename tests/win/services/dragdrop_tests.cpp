// The OLE back end of the drag source under Wine: the real data object and drop source
// as a drop target and the system's drag loop see them.

#include <windows.h>

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DragDropWin32.h"
#include "NativeDnD.h"
#include "RecordingDropTarget.h"

using Microsoft::WRL::ComPtr;
using namespace grinpad;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using Bytes = std::vector<unsigned char>;

class OleEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        FSession.emplace();
        ASSERT_TRUE(SUCCEEDED(FSession->InitializeResult())) << std::hex << FSession->InitializeResult();
    }
    void TearDown() override { FSession.reset(); }

private:
    std::optional<OleSession> FSession;
};

[[maybe_unused]] ::testing::Environment* const g_oleEnvironment =
    ::testing::AddGlobalTestEnvironment(new OleEnvironment);

// Holds an interface pointer whose reference the caller already owns. (mingw-w64's
// ComPtr::Attach would add one more.)
template <class T>
ComPtr<T> Adopt(T* pointer) {
    ComPtr<T> result;
    *result.GetAddressOf() = pointer;
    return result;
}

FORMATETC Request(CLIPFORMAT format, DWORD tymed = TYMED_HGLOBAL, DWORD aspect = DVASPECT_CONTENT, LONG lindex = -1) {
    return FORMATETC{format, nullptr, aspect, lindex, tymed};
}

// A medium that gives back whatever GetData put into it.
struct TMedium {
    STGMEDIUM Value{};
    TMedium() = default;
    TMedium(const TMedium&) = delete;
    TMedium& operator=(const TMedium&) = delete;
    ~TMedium() {
        if (Value.tymed != TYMED_NULL) ReleaseStgMedium(&Value);
    }
};

Bytes BlockBytes(HGLOBAL block) {
    const SIZE_T size = GlobalSize(block);
    const auto* data = static_cast<const unsigned char*>(GlobalLock(block));
    if (!data) return {};
    Bytes bytes(data, data + size);
    GlobalUnlock(block);
    return bytes;
}

Bytes Utf16Bytes(const std::wstring& units) {
    Bytes bytes(units.size() * 2);
    std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

std::vector<FORMATETC> EnumerateGet(IDataObject& data) {
    ComPtr<IEnumFORMATETC> formats;
    std::vector<FORMATETC> result;
    if (FAILED(data.EnumFormatEtc(DATADIR_GET, &formats)) || !formats) return result;
    FORMATETC format{};
    ULONG fetched = 0;
    while (formats->Next(1, &format, &fetched) == S_OK && fetched == 1) result.push_back(format);
    return result;
}

std::vector<CLIPFORMAT> FormatsOf(const std::vector<FORMATETC>& list) {
    std::vector<CLIPFORMAT> result;
    for (const FORMATETC& f : list) result.push_back(f.cfFormat);
    return result;
}

// A medium filled with a pattern, to tell whether a failing call wrote into it.
STGMEDIUM PoisonedMedium() {
    STGMEDIUM medium;
    std::memset(&medium, 0xA5, sizeof medium);
    return medium;
}

bool SameBytes(const STGMEDIUM& a, const STGMEDIUM& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Global-memory routines that record what the data object does with its blocks.
struct TMemoryLog {
    struct Allocation {
        UINT Flags;
        SIZE_T Bytes;
        HGLOBAL Block;
    };
    std::vector<Allocation> Allocations;
    std::vector<HGLOBAL> Frees;
    bool FailAlloc = false;
    bool FailLock = false;
};
TMemoryLog* g_memoryLog = nullptr;

HGLOBAL WINAPI RecordingAlloc(UINT flags, SIZE_T bytes) {
    HGLOBAL block = g_memoryLog->FailAlloc ? nullptr : GlobalAlloc(flags, bytes);
    g_memoryLog->Allocations.push_back({flags, bytes, block});
    return block;
}
LPVOID WINAPI RecordingLock(HGLOBAL block) { return g_memoryLog->FailLock ? nullptr : GlobalLock(block); }
HGLOBAL WINAPI RecordingFree(HGLOBAL block) {
    g_memoryLog->Frees.push_back(block);
    return GlobalFree(block);
}

// A drag source with counting data events; the events are assigned per test.
class DataObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_memoryLog = &FMemory;
        FPrevious = SetGlobalMemoryRoutines({&RecordingAlloc, &RecordingLock, &RecordingFree});
    }
    void TearDown() override {
        SetGlobalMemoryRoutines(FPrevious);
        g_memoryLog = nullptr;
    }

    void OfferText(std::string text) {
        FText = std::move(text);
        FSource.OnDragGetStringData = [this](TObject*, std::string& data) {
            ++FTextRequests;
            data = FText;
        };
    }
    void OfferFiles(TStringList files) {
        FFiles = std::move(files);
        FSource.OnDragGetFileList = [this](TObject*, TStringList& list) {
            ++FFileRequests;
            list.insert(list.end(), FFiles.begin(), FFiles.end());
        };
    }

    TNativeDragSource FSource;
    std::string FText;
    TStringList FFiles;
    int FTextRequests = 0;
    int FFileRequests = 0;
    TMemoryLog FMemory;
    TGlobalMemoryRoutines FPrevious;
};

// ---- offered formats ---------------------------------------------------------------

struct OfferCase {
    const char* Name;
    bool FileEvent;
    bool TextEvent;
    std::vector<CLIPFORMAT> Expected;
};
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.Name; }

class OfferedFormats : public DataObjectTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(OfferedFormats, EnumeratesGetFormatsInOfferOrderOnGlobalMemory) {
    if (GetParam().FileEvent) OfferFiles({});
    if (GetParam().TextEvent) OfferText("(smile)");
    ComPtr<IDataObject> data = CreateDataObject(FSource);

    IEnumFORMATETC* raw = reinterpret_cast<IEnumFORMATETC*>(0x1);  // must be overwritten
    const HRESULT hr = data->EnumFormatEtc(DATADIR_GET, &raw);
    if (GetParam().Expected.empty()) {
        EXPECT_EQ(hr, E_NOTIMPL);
        EXPECT_EQ(raw, nullptr);
        return;
    }
    ASSERT_EQ(hr, S_OK);
    ASSERT_NE(raw, nullptr);
    Adopt(raw);

    const std::vector<FORMATETC> list = EnumerateGet(*data.Get());
    EXPECT_EQ(FormatsOf(list), GetParam().Expected);
    for (const FORMATETC& f : list) {
        EXPECT_EQ(f.ptd, nullptr);
        EXPECT_EQ(f.dwAspect, static_cast<DWORD>(DVASPECT_CONTENT));
        EXPECT_EQ(f.lindex, -1);
        EXPECT_EQ(f.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    }
    EXPECT_EQ(FTextRequests, 0) << "offering must not render anything";
    EXPECT_EQ(FFileRequests, 0);
}

INSTANTIATE_TEST_SUITE_P(Events, OfferedFormats,
                         ::testing::Values(OfferCase{"TextOnly", false, true, {CF_UNICODETEXT, CF_TEXT}},
                                           OfferCase{"FilesAndText", true, true, {CF_HDROP, CF_UNICODETEXT, CF_TEXT}},
                                           OfferCase{"FilesOnly", true, false, {CF_HDROP}},
                                           OfferCase{"Nothing", false, false, {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DataObjectTest, EnumFormatEtcForSettingIsNotImplementedAndYieldsNoEnumerator) {
    OfferText("(smile)");
    OfferFiles({"C:\\a.txt"});
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    IEnumFORMATETC* formats = reinterpret_cast<IEnumFORMATETC*>(0x1);
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &formats), E_NOTIMPL);
    EXPECT_EQ(formats, nullptr);
}

TEST_F(DataObjectTest, FormatsAreFixedWhenTheDataObjectIsCreated) {
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    OfferText("(smile)");  // too late for this data object
    FORMATETC text = Request(CF_UNICODETEXT);
    EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
    TMedium medium;
    EXPECT_EQ(data->GetData(&text, &medium.Value), DV_E_FORMATETC);
    EXPECT_EQ(FTextRequests, 0);
    EXPECT_TRUE(EnumerateGet(*data.Get()).empty());
}

// ---- text rendering ------------------------------------------------------------------

TEST_F(DataObjectTest, UnicodeTextIsTheCodeUnitsAndOneZeroUnitInAnUnlockedGlobalBlock) {
    OfferText("(smile)");
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    FORMATETC request = Request(CF_UNICODETEXT);
    TMedium medium;
    ASSERT_EQ(data->GetData(&request, &medium.Value), S_OK);

    EXPECT_EQ(medium.Value.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(medium.Value.pUnkForRelease, nullptr);
    ASSERT_NE(medium.Value.hGlobal, nullptr);
    EXPECT_EQ(GlobalFlags(medium.Value.hGlobal) & GMEM_LOCKCOUNT, 0u) << "block handed out locked";
    ASSERT_EQ(GlobalSize(medium.Value.hGlobal), 16u);
    EXPECT_THAT(BlockBytes(medium.Value.hGlobal),
                ElementsAre('(', 0, 's', 0, 'm', 0, 'i', 0, 'l', 0, 'e', 0, ')', 0, 0, 0));

    ASSERT_EQ(FMemory.Allocations.size(), 1u);
    EXPECT_EQ(FMemory.Allocations[0].Flags, 0x2042u);
    EXPECT_EQ(FMemory.Allocations[0].Bytes, 16u);
    EXPECT_EQ(FMemory.Allocations[0].Block, medium.Value.hGlobal);
    EXPECT_TRUE(FMemory.Frees.empty());
}

TEST_F(DataObjectTest, AnsiTextIsTheBytesAndOneZeroByte) {
    OfferText("(smile)");
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    FORMATETC request = Request(CF_TEXT);
    TMedium medium;
    ASSERT_EQ(data->GetData(&request, &medium.Value), S_OK);

    EXPECT_EQ(medium.Value.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(medium.Value.pUnkForRelease, nullptr);
    EXPECT_EQ(GlobalFlags(medium.Value.hGlobal) & GMEM_LOCKCOUNT, 0u);
    ASSERT_EQ(GlobalSize(medium.Value.hGlobal), 8u);
    EXPECT_THAT(BlockBytes(medium.Value.hGlobal), ElementsAre('(', 's', 'm', 'i', 'l', 'e', ')', 0));
    ASSERT_EQ(FMemory.Allocations.size(), 1u);
    EXPECT_EQ(FMemory.Allocations[0].Flags, 0x2042u);
    EXPECT_EQ(FMemory.Allocations[0].Bytes, 8u);
}

TEST_F(DataObjectTest, EightBitTextComesFromItsOwnEventWhenOneIsAssigned) {
    // The emoji as Unicode text, and "(wink)" for programs that read only 8-bit text.
    OfferText("\xF0\x9F\x98\x89");
    int eightBitRequests = 0;
    FSource.OnDragGetEightBitStringData = [&](TObject*, std::string& data) {
        ++eightBitRequests;
        data = "(wink)";
    };
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    EXPECT_EQ(FormatsOf(EnumerateGet(*data.Get())), (std::vector<CLIPFORMAT>{CF_UNICODETEXT, CF_TEXT}));

    FORMATETC unicode = Request(CF_UNICODETEXT);
    TMedium wide;
    ASSERT_EQ(data->GetData(&unicode, &wide.Value), S_OK);
    EXPECT_THAT(BlockBytes(wide.Value.hGlobal), ElementsAre(0x3D, 0xD8, 0x09, 0xDE, 0, 0)) << "U+1F609 as a surrogate pair";
    FORMATETC ansi = Request(CF_TEXT);
    TMedium narrow;
    ASSERT_EQ(data->GetData(&ansi, &narrow.Value), S_OK);
    EXPECT_THAT(BlockBytes(narrow.Value.hGlobal), ElementsAre('(', 'w', 'i', 'n', 'k', ')', 0));
    EXPECT_EQ(FTextRequests, 1);
    EXPECT_EQ(eightBitRequests, 1);

    // Empty 8-bit text refuses that format alone.
    FSource.OnDragGetEightBitStringData = [](TObject*, std::string&) {};
    TMedium none;
    EXPECT_EQ(data->GetData(&ansi, &none.Value), DV_E_FORMATETC);
    TMedium again;
    EXPECT_EQ(data->GetData(&unicode, &again.Value), S_OK);
}

struct TextCase {
    const char* Name;
    std::string Utf8;
    std::wstring Utf16;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.Name; }

class TextEncodings : public DataObjectTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextEncodings, UnicodeBlockIsUtf16AndAnsiBlockIsUtf8) {
    OfferText(GetParam().Utf8);
    ComPtr<IDataObject> data = CreateDataObject(FSource);

    FORMATETC unicode = Request(CF_UNICODETEXT);
    TMedium wide;
    ASSERT_EQ(data->GetData(&unicode, &wide.Value), S_OK);
    Bytes expectedWide = Utf16Bytes(GetParam().Utf16);
    expectedWide.push_back(0);
    expectedWide.push_back(0);
    EXPECT_EQ(GlobalSize(wide.Value.hGlobal), expectedWide.size());
    EXPECT_EQ(BlockBytes(wide.Value.hGlobal), expectedWide);

    FORMATETC ansi = Request(CF_TEXT);
    TMedium narrow;
    ASSERT_EQ(data->GetData(&ansi, &narrow.Value), S_OK);
    Bytes expectedNarrow(GetParam().Utf8.begin(), GetParam().Utf8.end());
    expectedNarrow.push_back(0);
    EXPECT_EQ(GlobalSize(narrow.Value.hGlobal), expectedNarrow.size());
    EXPECT_EQ(BlockBytes(narrow.Value.hGlobal), expectedNarrow);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextEncodings,
                         ::testing::Values(TextCase{"Ascii", "(wink)", L"(wink)"},
                                           // "(José)": six characters, seven UTF-8 bytes.
                                           TextCase{"LatinAccent", "(Jos\xC3\xA9)", L"(Jos\u00E9)"},
                                           // A character outside the basic plane: two UTF-16 units, four UTF-8 bytes.
                                           TextCase{"Supplementary", "(\xF0\x9F\x98\x80)", L"(\xD83D\xDE00)"},
                                           TextCase{"OneCharacter", "x", L"x"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DataObjectTest, EmptyTextRefusesBothTextFormatsAndAllocatesNothing) {
    OfferText("");
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    for (CLIPFORMAT format : {CF_UNICODETEXT, CF_TEXT}) {
        SCOPED_TRACE(format);
        FORMATETC request = Request(format);
        STGMEDIUM medium = PoisonedMedium();
        const STGMEDIUM before = medium;
        EXPECT_EQ(data->GetData(&request, &medium), DV_E_FORMATETC);
        EXPECT_TRUE(SameBytes(medium, before));
        EXPECT_EQ(data->QueryGetData(&request), S_OK) << "the format is still offered";
    }
    EXPECT_EQ(FTextRequests, 2);
    EXPECT_TRUE(FMemory.Allocations.empty());
}

TEST_F(DataObjectTest, EveryTextRequestAsksTheOwnerAnew) {
    int serial = 0;
    FSource.OnDragGetStringData = [&](TObject*, std::string& text) { text = "(t" + std::to_string(++serial) + ")"; };
    ComPtr<IDataObject> data = CreateDataObject(FSource);

    FORMATETC unicode = Request(CF_UNICODETEXT);
    FORMATETC ansi = Request(CF_TEXT);
    TMedium first, second, third;
    ASSERT_EQ(data->GetData(&unicode, &first.Value), S_OK);
    ASSERT_EQ(data->GetData(&unicode, &second.Value), S_OK);
    ASSERT_EQ(data->GetData(&ansi, &third.Value), S_OK);
    EXPECT_EQ(serial, 3);
    EXPECT_EQ(BlockBytes(first.Value.hGlobal), Utf16Bytes(std::wstring(L"(t1)") + L'\0'));
    EXPECT_EQ(BlockBytes(second.Value.hGlobal), Utf16Bytes(std::wstring(L"(t2)") + L'\0'));
    EXPECT_THAT(BlockBytes(third.Value.hGlobal), ElementsAre('(', 't', '3', ')', 0));
    EXPECT_NE(first.Value.hGlobal, second.Value.hGlobal) << "each request gets a block of its own";

    // Asking whether a format is there renders nothing.
    EXPECT_EQ(data->QueryGetData(&unicode), S_OK);
    EXPECT_EQ(serial, 3);
}

// ---- format matching -----------------------------------------------------------------

struct MatchCase {
    const char* Name;
    CLIPFORMAT Format;
    DWORD Tymed;
    DWORD Aspect;
    LONG Lindex;
    HRESULT Expected;
};
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.Name; }

class FormatMatching : public DataObjectTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(FormatMatching, GetDataAndQueryGetDataAgree) {
    OfferText("(smile)");
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    const MatchCase& c = GetParam();
    FORMATETC request = Request(c.Format, c.Tymed, c.Aspect, c.Lindex);

    EXPECT_EQ(data->QueryGetData(&request), c.Expected);

    STGMEDIUM medium = PoisonedMedium();
    const STGMEDIUM before = medium;
    const HRESULT hr = data->GetData(&request, &medium);
    EXPECT_EQ(hr, c.Expected);
    if (hr == S_OK) {
        EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
        EXPECT_EQ(medium.pUnkForRelease, nullptr);
        EXPECT_GT(GlobalSize(medium.hGlobal), 0u);
        ReleaseStgMedium(&medium);
    } else {
        EXPECT_TRUE(SameBytes(medium, before)) << "a refused request must leave the medium alone";
        EXPECT_EQ(FTextRequests, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FormatMatching,
    ::testing::Values(MatchCase{"TextOnStreamOnly", CF_TEXT, TYMED_ISTREAM, DVASPECT_CONTENT, -1, DV_E_FORMATETC},
                      MatchCase{"TextOnGlobalOrStream", CF_TEXT, TYMED_HGLOBAL | TYMED_ISTREAM, DVASPECT_CONTENT, -1,
                                S_OK},
                      MatchCase{"UnicodeOnAnyMedium", CF_UNICODETEXT, 0xFFFFFFFF, DVASPECT_CONTENT, -1, S_OK},
                      MatchCase{"UnicodeOnFileOnly", CF_UNICODETEXT, TYMED_FILE, DVASPECT_CONTENT, -1, DV_E_FORMATETC},
                      MatchCase{"UnicodeOnNoMedium", CF_UNICODETEXT, TYMED_NULL, DVASPECT_CONTENT, -1, DV_E_FORMATETC},
                      MatchCase{"OtherAspect", CF_TEXT, TYMED_HGLOBAL, DVASPECT_THUMBNAIL, -1, S_OK},
                      MatchCase{"OtherIndex", CF_UNICODETEXT, TYMED_HGLOBAL, DVASPECT_CONTENT, 0, S_OK},
                      MatchCase{"FileListNotOffered", CF_HDROP, TYMED_HGLOBAL, DVASPECT_CONTENT, -1, DV_E_FORMATETC},
                      MatchCase{"OemText", CF_OEMTEXT, TYMED_HGLOBAL, DVASPECT_CONTENT, -1, DV_E_FORMATETC},
                      MatchCase{"Bitmap", CF_BITMAP, TYMED_GDI | TYMED_HGLOBAL, DVASPECT_CONTENT, -1, DV_E_FORMATETC},
                      MatchCase{"Locale", CF_LOCALE, TYMED_HGLOBAL, DVASPECT_CONTENT, -1, DV_E_FORMATETC}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DataObjectTest, RegisteredFormatIsNotOffered) {
    OfferText("(smile)");
    OfferFiles({"C:\\a.txt"});
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    const auto format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Grinpad Test Format"));
    ASSERT_NE(format, 0);
    FORMATETC request = Request(format);
    EXPECT_EQ(data->QueryGetData(&request), DV_E_FORMATETC);
    STGMEDIUM medium = PoisonedMedium();
    const STGMEDIUM before = medium;
    EXPECT_EQ(data->GetData(&request, &medium), DV_E_FORMATETC);
    EXPECT_TRUE(SameBytes(medium, before));
}

// ---- file lists ----------------------------------------------------------------------

Bytes FileDropHeader() {
    Bytes header(20, 0);
    header[0] = 20;                                  // pFiles
    for (int i = 16; i < 20; ++i) header[i] = 0xFF;  // fWide: all bits set
    return header;
}

TEST_F(DataObjectTest, FileListBlockIsTheHeaderThenEachNameAndAFinalZero) {
    OfferFiles({"C:\\pictures\\one.png", "C:\\Caf\xC3\xA9\\two.png"});
    OfferText("(smile)");
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    FORMATETC request = Request(CF_HDROP);
    TMedium medium;
    ASSERT_EQ(data->GetData(&request, &medium.Value), S_OK);
    EXPECT_EQ(medium.Value.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(medium.Value.pUnkForRelease, nullptr);

    Bytes expected = FileDropHeader();
    const Bytes names =
        Utf16Bytes(std::wstring(L"C:\\pictures\\one.png") + L'\0' + L"C:\\Caf\u00E9\\two.png" + L'\0' + L'\0');
    expected.insert(expected.end(), names.begin(), names.end());
    EXPECT_EQ(GlobalSize(medium.Value.hGlobal), expected.size());
    EXPECT_EQ(BlockBytes(medium.Value.hGlobal), expected);
    ASSERT_EQ(FMemory.Allocations.size(), 1u);
    EXPECT_EQ(FMemory.Allocations[0].Flags, 0x2042u);

    // The shell reads the same block back.
    auto drop = static_cast<HDROP>(medium.Value.hGlobal);
    ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    wchar_t name[MAX_PATH];
    ASSERT_GT(DragQueryFileW(drop, 0, name, MAX_PATH), 0u);
    EXPECT_STREQ(name, L"C:\\pictures\\one.png");
    ASSERT_GT(DragQueryFileW(drop, 1, name, MAX_PATH), 0u);
    EXPECT_STREQ(name, L"C:\\Caf\u00E9\\two.png");
}

TEST_F(DataObjectTest, EmptyFileListIsTheHeaderAndOneZeroUnit) {
    OfferFiles({});
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    FORMATETC request = Request(CF_HDROP);
    TMedium medium;
    ASSERT_EQ(data->GetData(&request, &medium.Value), S_OK);
    Bytes expected = FileDropHeader();
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(GlobalSize(medium.Value.hGlobal), 22u);
    EXPECT_EQ(BlockBytes(medium.Value.hGlobal), expected);
}

TEST_F(DataObjectTest, FileListIsAskedForOncePerDataObject) {
    OfferFiles({"C:\\a.txt"});
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    FORMATETC request = Request(CF_HDROP);
    EXPECT_EQ(data->QueryGetData(&request), S_OK);
    EXPECT_EQ(FFileRequests, 0) << "the list is made on the first request, not before";

    TMedium first, second;
    ASSERT_EQ(data->GetData(&request, &first.Value), S_OK);
    FFiles = {"C:\\changed.txt"};  // the kept list is reused, not asked for again
    ASSERT_EQ(data->GetData(&request, &second.Value), S_OK);
    EXPECT_EQ(FFileRequests, 1);
    EXPECT_NE(first.Value.hGlobal, second.Value.hGlobal);
    EXPECT_EQ(BlockBytes(first.Value.hGlobal), BlockBytes(second.Value.hGlobal));

    // A new data object (a new drag) asks again.
    ComPtr<IDataObject> next = CreateDataObject(FSource);
    TMedium third;
    ASSERT_EQ(next->GetData(&request, &third.Value), S_OK);
    EXPECT_EQ(FFileRequests, 2);
    wchar_t name[MAX_PATH];
    ASSERT_GT(DragQueryFileW(static_cast<HDROP>(third.Value.hGlobal), 0, name, MAX_PATH), 0u);
    EXPECT_STREQ(name, L"C:\\changed.txt");
}

// ---- memory failures -----------------------------------------------------------------

struct FailureCase {
    const char* Name;
    bool FailAlloc;
    bool FailLock;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

class MemoryFailure : public DataObjectTest,
                      public ::testing::WithParamInterface<std::tuple<CLIPFORMAT, FailureCase>> {};

TEST_P(MemoryFailure, ReportsOutOfMemoryAndLeavesNoBlockBehind) {
    OfferFiles({"C:\\a.txt"});
    OfferText("(smile)");
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    const auto [format, failure] = GetParam();
    FMemory.FailAlloc = failure.FailAlloc;
    FMemory.FailLock = failure.FailLock;

    FORMATETC request = Request(format);
    STGMEDIUM medium = PoisonedMedium();
    const STGMEDIUM before = medium;
    EXPECT_EQ(data->GetData(&request, &medium), E_OUTOFMEMORY);
    EXPECT_TRUE(SameBytes(medium, before));

    ASSERT_EQ(FMemory.Allocations.size(), 1u);
    const HGLOBAL block = FMemory.Allocations[0].Block;
    if (failure.FailAlloc) {
        EXPECT_EQ(block, nullptr);
        EXPECT_TRUE(FMemory.Frees.empty());
    } else {
        ASSERT_NE(block, nullptr);
        EXPECT_THAT(FMemory.Frees, ElementsAre(block)) << "the unlockable block must be freed";
    }

    // The next request, with memory back, succeeds.
    FMemory.FailAlloc = FMemory.FailLock = false;
    TMedium medium2;
    EXPECT_EQ(data->GetData(&request, &medium2.Value), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Formats, MemoryFailure,
                         ::testing::Combine(::testing::Values(CF_UNICODETEXT, CF_TEXT, CF_HDROP),
                                            ::testing::Values(FailureCase{"AllocFails", true, false},
                                                              FailureCase{"LockFails", false, true})),
                         [](const auto& info) {
                             const CLIPFORMAT f = std::get<0>(info.param);
                             return std::string(f == CF_HDROP  ? "HDrop"
                                                : f == CF_TEXT ? "Text"
                                                               : "UnicodeText") +
                                    std::get<1>(info.param).Name;
                         });

TEST_F(DataObjectTest, ExceptionFromTheTextEventStaysInsideGetData) {
    FSource.OnDragGetStringData = [](TObject*, std::string&) { throw std::runtime_error("no text today"); };
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    FORMATETC request = Request(CF_UNICODETEXT);
    STGMEDIUM medium = PoisonedMedium();
    const STGMEDIUM before = medium;
    EXPECT_EQ(data->GetData(&request, &medium), E_UNEXPECTED);
    EXPECT_TRUE(SameBytes(medium, before));
    EXPECT_TRUE(FMemory.Allocations.empty());
}

// ---- the methods that do nothing -----------------------------------------------------

TEST_F(DataObjectTest, UnsupportedMethodsChangeNothingAndClaimNothing) {
    OfferText("(smile)");
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    FORMATETC request = Request(CF_UNICODETEXT);

    // GetDataHere: the caller's block keeps its contents.
    TMedium here;
    here.Value.tymed = TYMED_HGLOBAL;
    here.Value.hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 32);
    ASSERT_NE(here.Value.hGlobal, nullptr);
    const STGMEDIUM hereBefore = here.Value;
    EXPECT_EQ(data->GetDataHere(&request, &here.Value), E_NOTIMPL);
    EXPECT_TRUE(SameBytes(here.Value, hereBefore));
    EXPECT_EQ(BlockBytes(here.Value.hGlobal), Bytes(32, 0));

    // GetCanonicalFormatEtc writes nothing into the out structure.
    FORMATETC canonical;
    std::memset(&canonical, 0x5A, sizeof canonical);
    FORMATETC canonicalBefore = canonical;
    EXPECT_EQ(data->GetCanonicalFormatEtc(&request, &canonical), E_NOTIMPL);
    EXPECT_EQ(std::memcmp(&canonical, &canonicalBefore, sizeof canonical), 0);

    // SetData takes nothing: the medium stays the caller's and the offer is unchanged.
    TMedium offered;
    offered.Value.tymed = TYMED_HGLOBAL;
    offered.Value.hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
    ASSERT_NE(offered.Value.hGlobal, nullptr);
    FORMATETC locale = Request(CF_LOCALE);
    EXPECT_EQ(data->SetData(&locale, &offered.Value, TRUE), E_NOTIMPL);
    EXPECT_EQ(GlobalSize(offered.Value.hGlobal), 4u) << "the block must still be valid";
    EXPECT_EQ(data->QueryGetData(&locale), DV_E_FORMATETC);
    EXPECT_EQ(FormatsOf(EnumerateGet(*data.Get())), (std::vector<CLIPFORMAT>{CF_UNICODETEXT, CF_TEXT}));

    EXPECT_EQ(FTextRequests, 0);
    EXPECT_TRUE(FMemory.Allocations.empty());
}

TEST_F(DataObjectTest, AdviseSinksAreNotSupported) {
    OfferText("(smile)");
    ComPtr<IDataObject> data = CreateDataObject(FSource);
    FORMATETC request = Request(CF_UNICODETEXT);
    DWORD connection = 0xDEADBEEF;
    EXPECT_EQ(data->DAdvise(&request, ADVF_NODATA, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(data->DUnadvise(1), OLE_E_ADVISENOTSUPPORTED);
    IEnumSTATDATA* advises = reinterpret_cast<IEnumSTATDATA*>(0x1);
    EXPECT_EQ(data->EnumDAdvise(&advises), OLE_E_ADVISENOTSUPPORTED);
    EXPECT_EQ(advises, nullptr);
}

// ---- COM identity and lifetime -------------------------------------------------------

struct InterfaceCase {
    const char* Name;
    const IID* Iid;
    bool ForDataObject;
    bool ForDropSource;
};
void PrintTo(const InterfaceCase& c, std::ostream* os) { *os << c.Name; }

class Interfaces : public DataObjectTest, public ::testing::WithParamInterface<InterfaceCase> {};

TEST_P(Interfaces, QueryInterfaceAnswersIUnknownAndTheOneInterface) {
    OfferText("(smile)");
    ComPtr<IUnknown> dataObject, dropSource;
    ASSERT_EQ(CreateDataObject(FSource).As(&dataObject), S_OK);
    ASSERT_EQ(CreateDropSource(FSource).As(&dropSource), S_OK);
    const InterfaceCase& c = GetParam();

    for (auto [object, expected] :
         {std::pair{dataObject.Get(), c.ForDataObject}, std::pair{dropSource.Get(), c.ForDropSource}}) {
        void* answer = reinterpret_cast<void*>(0x1);
        const HRESULT hr = object->QueryInterface(*c.Iid, &answer);
        if (expected) {
            EXPECT_EQ(hr, S_OK);
            ASSERT_NE(answer, nullptr);
            // The interface pointer leads back to the same object.
            const ComPtr<IUnknown> unknown = Adopt(static_cast<IUnknown*>(answer));
            ComPtr<IUnknown> identity;
            EXPECT_EQ(unknown.As(&identity), S_OK);
            EXPECT_EQ(identity.Get(), object);
        } else {
            EXPECT_EQ(hr, E_NOINTERFACE);
            EXPECT_EQ(answer, nullptr);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Iids, Interfaces,
                         ::testing::Values(InterfaceCase{"IUnknown", &IID_IUnknown, true, true},
                                           InterfaceCase{"IDataObject", &IID_IDataObject, true, false},
                                           InterfaceCase{"IDropSource", &IID_IDropSource, false, true},
                                           InterfaceCase{"IDropTarget", &IID_IDropTarget, false, false},
                                           InterfaceCase{"IEnumFORMATETC", &IID_IEnumFORMATETC, false, false},
                                           InterfaceCase{"IMarshal", &IID_IMarshal, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DataObjectTest, ReferenceCountsAndFreeingAtZero) {
    const long before = LiveDragDropObjects();
    for (const bool isDataObject : {true, false}) {
        SCOPED_TRACE(isDataObject ? "data object" : "drop source");
        IUnknown* object = isDataObject ? static_cast<IUnknown*>(CreateDataObject(FSource).Detach())
                                        : static_cast<IUnknown*>(CreateDropSource(FSource).Detach());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(LiveDragDropObjects(), before + 1);
        EXPECT_EQ(object->AddRef(), 2u);
        EXPECT_EQ(object->AddRef(), 3u);
        void* again = nullptr;
        ASSERT_EQ(object->QueryInterface(IID_IUnknown, &again), S_OK);  // one more
        EXPECT_EQ(object->Release(), 3u);
        EXPECT_EQ(object->Release(), 2u);
        EXPECT_EQ(object->Release(), 1u);
        EXPECT_EQ(LiveDragDropObjects(), before + 1) << "freed while still referenced";
        EXPECT_EQ(object->Release(), 0u);
        EXPECT_EQ(LiveDragDropObjects(), before) << "not freed at zero";
    }
}

TEST_F(DataObjectTest, FileListOutlivesNothingButTheDataObject) {
    // A drop target may keep the data object after the drag and ask it again later.
    OfferFiles({"C:\\kept.txt"});
    const long before = LiveDragDropObjects();
    ComPtr<IDataObject> kept;
    {
        ComPtr<IDataObject> data = CreateDataObject(FSource);
        FORMATETC request = Request(CF_HDROP);
        TMedium medium;
        ASSERT_EQ(data->GetData(&request, &medium.Value), S_OK);
        kept = data;
    }
    EXPECT_EQ(LiveDragDropObjects(), before + 1);
    FORMATETC request = Request(CF_HDROP);
    TMedium medium;
    ASSERT_EQ(kept->GetData(&request, &medium.Value), S_OK);
    EXPECT_EQ(FFileRequests, 1);
    kept.Reset();
    EXPECT_EQ(LiveDragDropObjects(), before);
}

// ---- drop source ---------------------------------------------------------------------

struct ContinueCase {
    const char* Name;
    BOOL Escape;
    DWORD Keys;
    HRESULT Expected;
};
void PrintTo(const ContinueCase& c, std::ostream* os) { *os << c.Name; }

class QueryContinueDrag : public DataObjectTest, public ::testing::WithParamInterface<ContinueCase> {};

TEST_P(QueryContinueDrag, EscapeCancelsReleasingTheLeftButtonDrops) {
    ComPtr<IDropSource> source = CreateDropSource(FSource);
    EXPECT_EQ(source->QueryContinueDrag(GetParam().Escape, GetParam().Keys), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    States, QueryContinueDrag,
    ::testing::Values(ContinueCase{"EscapeWithLeftHeld", TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
                      ContinueCase{"EscapeWithNothingHeld", TRUE, 0, DRAGDROP_S_CANCEL},
                      ContinueCase{"EscapeWithEverythingHeld", TRUE,
                                   MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL, DRAGDROP_S_CANCEL},
                      ContinueCase{"LeftHeld", FALSE, MK_LBUTTON, S_OK},
                      ContinueCase{"LeftAndRight", FALSE, MK_LBUTTON | MK_RBUTTON, S_OK},
                      ContinueCase{"LeftAndMiddle", FALSE, MK_LBUTTON | MK_MBUTTON, S_OK},
                      ContinueCase{"LeftAndShift", FALSE, MK_LBUTTON | MK_SHIFT, S_OK},
                      ContinueCase{"LeftAndControl", FALSE, MK_LBUTTON | MK_CONTROL, S_OK},
                      ContinueCase{"LeftAndAlt", FALSE, MK_LBUTTON | MK_ALT, S_OK},
                      ContinueCase{"NothingHeld", FALSE, 0, DRAGDROP_S_DROP},
                      ContinueCase{"RightOnly", FALSE, MK_RBUTTON, DRAGDROP_S_DROP},
                      ContinueCase{"MiddleOnly", FALSE, MK_MBUTTON, DRAGDROP_S_DROP},
                      ContinueCase{"ShiftAndControlOnly", FALSE, MK_SHIFT | MK_CONTROL, DRAGDROP_S_DROP}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DataObjectTest, GiveFeedbackLeavesTheCursorsToTheSystem) {
    ComPtr<IDropSource> source = CreateDropSource(FSource);
    for (DWORD effect : {DWORD(DROPEFFECT_NONE), DWORD(DROPEFFECT_COPY), DWORD(DROPEFFECT_MOVE), DWORD(DROPEFFECT_LINK),
                         DWORD(DROPEFFECT_SCROLL | DROPEFFECT_COPY)})
        EXPECT_EQ(source->GiveFeedback(effect), DRAGDROP_S_USEDEFAULTCURSORS) << effect;
}

// ---- whole drags through the system's drag loop --------------------------------------
// With no mouse button held, the system's loop drops at once where the pointer is: on
// nothing, or on a window of ours that is registered as a drop target.

class WholeDrag : public DataObjectTest {
protected:
    void SetUp() override {
        DataObjectTest::SetUp();
        FSource.OnDragEnd = [this](TObject*) {
            ++FEnds;
            FLiveAtEnd = LiveDragDropObjects();
        };
        FLiveBefore = LiveDragDropObjects();
    }
    void TearDown() override {
        if (FWindow) {
            RevokeDragDrop(FWindow);
            DestroyWindow(FWindow);
        }
        DataObjectTest::TearDown();
    }

    // A top-most window registered as a drop target, with the pointer in its middle.
    void PlaceTargetUnderPointer() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"GrinpadDragDropTestTarget";
        RegisterClassExW(&wc);
        FWindow = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"target", WS_POPUP | WS_VISIBLE, 200, 200, 300, 200,
                                  nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(FWindow, nullptr);
        // RegisterDragDrop keeps its own reference; ours goes at the end of this scope.
        const ComPtr<IDropTarget> target =
            Adopt<IDropTarget>(new TRecordingDropTarget([this](const std::string& line) { FLines.push_back(line); }));
        ASSERT_EQ(RegisterDragDrop(FWindow, target.Get()), S_OK);
        PumpMessages();
        ASSERT_TRUE(SetCursorPos(350, 300));
        PumpMessages();
        ASSERT_EQ(WindowFromPoint(POINT{350, 300}), FWindow);
    }

    static void PumpMessages() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }

    HWND FWindow = nullptr;
    std::vector<std::string> FLines;
    int FEnds = 0;
    long FLiveBefore = 0;
    long FLiveAtEnd = -1;
};

TEST_F(WholeDrag, DragOntoNothingEndsAndCallsDragEndOnce) {
    OfferText("(smile)");
    ASSERT_TRUE(SetCursorPos(5, 700));
    ExecuteDragDrop(FSource);
    EXPECT_EQ(FEnds, 1);
    EXPECT_FALSE(FSource.Dragging());
    EXPECT_EQ(FLiveAtEnd, FLiveBefore + 2) << "both objects are alive until after DoDragEnd";
    EXPECT_EQ(LiveDragDropObjects(), FLiveBefore) << "both objects are released after the drag";
}

TEST_F(WholeDrag, DropOntoATargetDeliversTheUnicodeText) {
    OfferText("(smile)");
    PlaceTargetUnderPointer();
    ExecuteDragDrop(FSource);
    EXPECT_THAT(FLines, ElementsAre("ENTER CF_UNICODETEXT CF_TEXT ALLOWED COPY", "DROP", "TEXT (smile)"));
    EXPECT_EQ(FEnds, 1);
    EXPECT_EQ(FTextRequests, 1);
    EXPECT_EQ(LiveDragDropObjects(), FLiveBefore);
}

TEST_F(WholeDrag, FileListAndTextAreOfferedToTheTarget) {
    OfferFiles({"C:\\a.txt"});
    OfferText("(Jos\xC3\xA9)");
    PlaceTargetUnderPointer();
    ExecuteDragDrop(FSource);
    EXPECT_THAT(FLines, ElementsAre("ENTER CF_HDROP CF_UNICODETEXT CF_TEXT ALLOWED COPY", "DROP", "TEXT (Jos\xC3\xA9)"));
    EXPECT_EQ(FEnds, 1);
}

TEST_F(WholeDrag, EmptyTextGivesTheTargetNothing) {
    OfferText("");
    PlaceTargetUnderPointer();
    ExecuteDragDrop(FSource);
    ASSERT_EQ(FLines.size(), 3u);
    EXPECT_EQ(FLines[1], "DROP");
    EXPECT_EQ(FLines[2], "NOTEXT 0x80040064");  // DV_E_FORMATETC
    EXPECT_EQ(FEnds, 1);
}

TEST_F(WholeDrag, ExceptionFromTheTextEventIsThrownAfterTheDragHasEnded) {
    FSource.OnDragGetStringData = [](TObject*, std::string&) { throw std::runtime_error("no text today"); };
    PlaceTargetUnderPointer();
    try {
        ExecuteDragDrop(FSource);
        ADD_FAILURE() << "the exception was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no text today");
    }
    EXPECT_EQ(FEnds, 1) << "the drag end comes before the exception";
    EXPECT_THAT(FLines, ElementsAre("ENTER CF_UNICODETEXT CF_TEXT ALLOWED COPY", "DROP", "NOTEXT 0x8000FFFF"));
    EXPECT_EQ(LiveDragDropObjects(), FLiveBefore);
}

TEST_F(WholeDrag, ExceptionFromTheDragEndStillReleasesBothObjects) {
    OfferText("(smile)");
    FSource.OnDragEnd = [this](TObject*) {
        ++FEnds;
        throw std::runtime_error("end failed");
    };
    ASSERT_TRUE(SetCursorPos(5, 700));
    EXPECT_THROW(ExecuteDragDrop(FSource), std::runtime_error);
    EXPECT_EQ(FEnds, 1);
    EXPECT_EQ(LiveDragDropObjects(), FLiveBefore);
}

}  // namespace
