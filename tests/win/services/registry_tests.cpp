// The Win32 adapters for storage and processes, against the real registry, data protection
// and process creation of the test prefix: the registry accessor, protected texts, starting
// a program, text conversion and the handle owners.
//
// Registry tests work in a scratch key of their own under HKCU\Software\GrinpadTest and
// never touch the program's own key, which other test programs use.

#include "DataProtection.h"
#include "ProcessStart.h"
#include "Registry.h"
#include "ScopedHandles.h"
#include "WinText.h"
#include "RecordFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace grinpad;

namespace {

// Sixteen lowercase hex digits that name a scratch registry key or temp folder. The process id and
// tick count are mixed into the seed, so two test programs running at once get different names
// even where random_device repeats its values.
std::string RandomHex()
{
    std::random_device device;
    // The cast must come before the shift: moving a 32-bit unsigned int by 32 places is undefined.
    // The first draw fills the upper half of the seed, the second the lower half.
    std::mt19937_64 generator((static_cast<uint64_t>(device()) << 32) ^ device() ^ GetCurrentProcessId() ^
                              GetTickCount64());
    // Sixteen digits and the terminating NUL. %016llx pads with zeros, so a small number such as
    // 0x2a still gives a full-length name.
    char text[17];
    snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

// The characters alone, with no terminator: "abc" gives three bytes. A literal passed here is
// measured up to its first NUL, so data with NULs inside has to be built another way.
std::vector<uint8_t> Bytes(std::string_view text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The count is in elements, not bytes: two wchar_t give four bytes. The bytes come out in memory
// order, which on Windows is low byte first, so the DWORD 1 becomes 01 00 00 00.
template <typename T>
std::vector<uint8_t> BytesOf(const T* data, size_t count)
{
    const auto* first = reinterpret_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(first, first + count * sizeof(T));
}

// The message of the ERegistryException that `action` raises, or a note that none came.
template <typename Action>
std::string RegistryErrorOf(Action action)
{
    // An exception of another type is let through and fails the running test. Handing back the
    // message as text lets one comparison check both that the right exception came and how it is
    // worded.
    try {
        action();
    } catch (const ERegistryException& error) {
        return error.what();
    }
    // This text matches none of the messages the tests expect, so an action that quietly succeeds
    // shows up as a failed comparison.
    return "<no ERegistryException>";
}

// The last letter is written as its two UTF-8 bytes, so the value does not depend on the encoding
// the compiler assumes for the source.
constexpr const char* kJoseUtf8 = "Jos\xC3\xA9";

// ---------------------------------------------------------------------------------------------
// Registry accessor

class RegistryTest : public ::testing::Test {
protected:
    // Gives the test an empty key under a random name. A failed assertion here keeps the test body
    // from running, so tests may rely on raw_ being open.
    void SetUp() override
    {
        path_ = "Software\\GrinpadTest\\" + RandomHex();
        HKEY key = nullptr;
        // Full access is needed because the same handle later serves both SetRaw and QueryRaw.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Widen(path_).c_str(), 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        raw_.reset(key);
    }

    void TearDown() override
    {
        // A deleted key lingers until its last handle is closed, so the fixture gives up its own
        // handle before deleting the tree.
        raw_.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, Widen(path_).c_str());
        // Removes the parent only when no other scratch key is left in it.
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\GrinpadTest");
        // The results of the deletions are not looked at; trying to open the key again is what
        // tells whether the cleanup worked.
        HKEY probe = nullptr;
        EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, Widen(path_).c_str(), 0, KEY_READ, &probe));
        // Closes the probe in the case where the key could still be opened and the expectation
        // above failed.
        UniqueHKey owner(probe);
    }

    // Path of the scratch key, or of a key below it.
    std::string Path(std::string_view sub = {}) const
    {
        // The result is relative to HKEY_CURRENT_USER, the form in which both the accessor and the
        // direct calls take it. Path("Options") gives the scratch path, a backslash and Options.
        return sub.empty() ? path_ : path_ + "\\" + std::string(sub);
    }

    // Any failure to open counts as absent, not just a missing key. The probing handle is closed
    // before the result is returned.
    bool RawKeyExists(std::string_view sub) const
    {
        HKEY key = nullptr;
        const LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, Widen(Path(sub)).c_str(), 0, KEY_READ, &key);
        UniqueHKey owner(key);
        return result == ERROR_SUCCESS;
    }

    // Stores a value directly, bypassing the accessor.
    void SetRaw(const wchar_t* name, DWORD type, const std::vector<uint8_t>& data) const
    {
        // The size is in bytes and covers just what the caller passed, so a text needs its
        // terminator included in the data if it is to have one. An empty vector is stored as a
        // value of size zero. A failed assertion leaves this helper but does not end the calling
        // test.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(raw_.get(), name, 0, type, data.empty() ? nullptr : data.data(),
                                                static_cast<DWORD>(data.size())));
    }
    void SetRawDword(const wchar_t* name, DWORD value) const { SetRaw(name, REG_DWORD, BytesOf(&value, 1)); }

    // Type and bytes as the registry returns them; for a text, a stored terminator is part of the
    // data.
    struct RawValue {
        DWORD type = REG_NONE;
        std::vector<uint8_t> data;
    };
    // Reads a value directly, bypassing the accessor.
    std::optional<RawValue> QueryRaw(const wchar_t* name) const
    {
        // Asks twice: first for type and size with no buffer, then for the data. A missing value
        // and a failed query both give nullopt, while an existing value of size zero gives an
        // engaged result with empty data, so tests can tell the two apart.
        RawValue value;
        DWORD size = 0;
        if (RegQueryValueExW(raw_.get(), name, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        value.data.resize(size);
        if (RegQueryValueExW(raw_.get(), name, nullptr, &value.type, size ? value.data.data() : nullptr, &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        // The second call writes back the number of bytes it delivered, so the vector is trimmed
        // to that.
        value.data.resize(size);
        return value;
    }
    std::wstring QueryRawText(const wchar_t* name) const
    {
        const auto value = QueryRaw(name);
        if (!value || value->type != REG_SZ) {
            // A marker instead of an empty string, because an empty string is also what a valid
            // empty text gives.
            return L"<not a REG_SZ value>";
        }
        // The size is in bytes and a wide character takes two, so eight bytes give four
        // characters; an odd last byte would be dropped.
        std::wstring text(value->data.size() / sizeof(wchar_t), L'\0');
        std::copy_n(value->data.begin(), text.size() * sizeof(wchar_t), reinterpret_cast<uint8_t*>(text.data()));
        // Takes off a single terminator. Further NULs stay in the result, so a text stored with
        // two of them does not compare equal to the plain one.
        if (!text.empty() && text.back() == L'\0') {
            text.pop_back();
        }
        return text;
    }

    // Path of the scratch key below HKEY_CURRENT_USER, without a leading backslash.
    std::string path_;
    // Direct handle to the scratch key, open from SetUp to TearDown. It stays independent of the
    // accessor under test, so it can write while the accessor has the key open read-only.
    UniqueHKey raw_;
};

// Reading back through the accessor alone would miss an error made the same way in both
// directions, so the stored type and bytes are compared as well.
TEST_F(RegistryTest, IntegersRoundTripAsFourByteDwords)
{
    const int32_t cases[] = {0, 1, -1, 100, 483, -32768, INT32_MIN, INT32_MAX};
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Path(), false));
    for (const int32_t value : cases) {
        SCOPED_TRACE(value);
        registry.WriteInteger("Width", value);
        EXPECT_EQ(value, registry.ReadInteger("Width"));
        const auto raw = QueryRaw(L"Width");
        ASSERT_TRUE(raw);
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), raw->type);
        // The conversion keeps the bit pattern: -32768 becomes 0xFFFF8000 and is expected in the
        // registry as 00 80 FF FF.
        const DWORD expected = static_cast<DWORD>(value);
        EXPECT_EQ(BytesOf(&expected, 1), raw->data);
    }
}

TEST_F(RegistryTest, BoolsAreStoredAsOneOrZero)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Path(), false));
    // The third write shows that a stored 0 can be turned back into 1, since all three go to the
    // same value name.
    for (const bool value : {true, false, true}) {
        SCOPED_TRACE(value);
        registry.WriteBool("AlwaysOnTop", value);
        const auto raw = QueryRaw(L"AlwaysOnTop");
        ASSERT_TRUE(raw);
        EXPECT_EQ(static_cast<DWORD>(REG_DWORD), raw->type);
        const DWORD expected = value ? 1 : 0;
        EXPECT_EQ(BytesOf(&expected, 1), raw->data);
        EXPECT_EQ(value, registry.ReadBool("AlwaysOnTop"));
    }
}

TEST_F(RegistryTest, AnyNonZeroIntegerReadsAsTrue)
{
    // The values are picked to catch narrow tests for truth: 0x100 has a zero low byte, and
    // 0x80000000 is negative when taken as a signed integer, so a check of one byte or a check for
    // greater than zero would get them wrong.
    const struct {
        DWORD stored;
        bool expected;
    } cases[] = {{0, false}, {1, true}, {2, true}, {0x80000000u, true}, {0xFFFFFFFFu, true}, {0x100, true}};
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Path()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Written through the fixture's handle, as the accessor has the key open for reading. The
        // accessor must see the new value without reopening.
        SetRawDword(L"StartIconized", c.stored);
        EXPECT_EQ(c.expected, registry.ReadBool("StartIconized"));
    }
}

TEST_F(RegistryTest, TextsRoundTripByteForByte)
{
    // Just over 200000 bytes, built from numbered pieces, so a lost, repeated or misplaced stretch
    // changes the text. Each piece also holds characters of two and three UTF-8 bytes.
    std::string large;
    for (int i = 0; large.size() < 200000; ++i) {
        large += "proxy-" + std::to_string(i) + " \xC3\xA9\xE6\x97\xA5 ";
    }
    // Five byte values named below have no character assigned in Windows-1252, which makes them
    // the likeliest to be lost when UTF-8 bytes pass through an ANSI conversion and back.
    const std::string cases[] = {
        "",
        "localhost",
        "8080",
        kJoseUtf8,
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x83\x97\xE3\x83\xAD\xE3\x82\xAD\xE3\x82\xB7", // Japanese
        // Letters whose UTF-8 forms hold the bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
        "\xC3\x81 \xC3\x8D \xC3\x8F \xC3\x90 \xC3\x9D",
        "\xF0\x9F\x98\x80 emoji",
        large,
    };
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Path(), false));
    for (const std::string& text : cases) {
        // The trace is cut short so that the large case does not flood the output.
        SCOPED_TRACE(text.substr(0, 40));
        registry.WriteString("ProxyHost", text);
        EXPECT_EQ(TRegDataType::String, registry.GetDataType("ProxyHost"));
        const std::string back = registry.ReadString("ProxyHost");
        EXPECT_EQ(text.size(), back.size());
        // Compared inside EXPECT_TRUE so that a mismatch in the large text does not print both
        // strings; the size check before it gives the first hint.
        EXPECT_TRUE(text == back);
    }
}

// The program's own texts keep the 8-bit form of earlier versions: the UTF-8 bytes go through
// the ANSI functions, so the stored Unicode text is their reading in the ANSI code page.
TEST_F(RegistryTest, TextsAreStoredInTheirEightBitForm)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Path(), false));
    const std::string utf8 = std::string("user ") + kJoseUtf8;
    registry.WriteString("ProxyUser", utf8);

    // The first call has no buffer and returns the length needed. As the byte count is passed
    // explicitly, no terminator is included. With code page 1252 the ten UTF-8 bytes read as ten
    // characters, the last two standing for one accented letter, where the real text has nine.
    const int length = MultiByteToWideChar(CP_ACP, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring ansiReading(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, utf8.data(), static_cast<int>(utf8.size()), ansiReading.data(), length);
    EXPECT_EQ(ansiReading, QueryRawText(L"ProxyUser"));
    // Where the ANSI code page is itself UTF-8, the reading equals the true text, so the
    // difference can be checked only under another code page.
    if (GetACP() != CP_UTF8) {
        EXPECT_NE(L"user Jos\u00e9", QueryRawText(L"ProxyUser"));
    }
}

TEST_F(RegistryTest, TextStoredByEarlierVersionsReadsBackUnchanged)
{
    const std::string stored = std::string("Jos\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
    // Stores the UTF-8 bytes through the ANSI function, terminator included, without the
    // accessor's own writing code. The test thus pins down the stored format that ReadString has
    // to understand, not merely that reading and writing agree.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(raw_.get(), "ProxyUser", 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(stored.c_str()),
                                            static_cast<DWORD>(stored.size() + 1)));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Path()));
    EXPECT_EQ(stored, registry.ReadString("ProxyUser"));
}

TEST_F(RegistryTest, TextEndsAtItsFirstNulWhateverTheStoredTerminators)
{
    // The lengths are given explicitly because a wstring built from a bare literal would stop at
    // the first NUL, and the cases would lose the very terminators they are about.
    const struct {
        const char* label;
        std::wstring stored; // stored with exactly these characters, no terminator added
        std::string expected;
    } cases[] = {
        {"no terminator", std::wstring(L"abc"), "abc"},
        {"one terminator", std::wstring(L"abc\0", 4), "abc"},
        {"several trailing NULs", std::wstring(L"abc\0\0\0\0", 7), "abc"},
        {"NUL inside", std::wstring(L"abc\0def\0", 8), "abc"},
        {"empty, no terminator", std::wstring(), ""},
        {"empty, terminator only", std::wstring(L"\0", 1), ""},
        {"large, no terminator", std::wstring(100000, L'x'), std::string(100000, 'x')},
    };
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Path()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetRaw(L"Text", REG_SZ, BytesOf(c.stored.data(), c.stored.size()));
        EXPECT_EQ(c.expected, registry.ReadString("Text"));
        // The wide reader is held to the same rule on the same stored value, so the two cannot
        // differ in how they treat terminators.
        EXPECT_EQ(Widen(c.expected), registry.ReadStringW("Text"));
    }
    // An 8-bit value written without a terminator.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(raw_.get(), "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 3));
    EXPECT_EQ("xyz", registry.ReadString("Text"));
}

TEST_F(RegistryTest, BinaryDataRoundTrips)
{
    // Covers each byte value from 0 to 255, including the NUL and the values above 127 that text
    // handling would alter.
    std::vector<uint8_t> everyByte(256);
    for (size_t i = 0; i < everyByte.size(); ++i) {
        everyByte[i] = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> large(100000);
    for (size_t i = 0; i < large.size(); ++i) {
        // Seven is odd, so the pattern 3, 10, 17 and so on runs through all 256 byte values before
        // it repeats.
        large[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    // The first three cases guard the edges: an empty block must still create a value, and zero
    // bytes must not be taken for an end or trimmed away.
    const std::vector<uint8_t> cases[] = {{}, {0}, {0, 0, 0}, everyByte, large};
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Path(), false));
    for (const auto& data : cases) {
        SCOPED_TRACE(data.size());
        registry.WriteBinaryData("ProxyPass", data);
        const auto raw = QueryRaw(L"ProxyPass");
        ASSERT_TRUE(raw);
        EXPECT_EQ(static_cast<DWORD>(REG_BINARY), raw->type);
        EXPECT_EQ(data, raw->data);
        EXPECT_EQ(data, registry.ReadBinaryData("ProxyPass"));
    }
}

// Picks one of the accessor's read methods, so a table or loop can name the method to try.
enum class Reader { Integer, Bool, String, StringW, Binary };

// The results are dropped, as the callers care only about whether the call raises and with what
// message.
void Read(const TRegistry& registry, Reader reader, const std::string& name)
{
    switch (reader) {
    case Reader::Integer:
        (void)registry.ReadInteger(name);
        break;
    case Reader::Bool:
        (void)registry.ReadBool(name);
        break;
    case Reader::String:
        (void)registry.ReadString(name);
        break;
    case Reader::StringW:
        (void)registry.ReadStringW(name);
        break;
    case Reader::Binary:
        (void)registry.ReadBinaryData(name);
        break;
    }
}

TEST_F(RegistryTest, ReadingAValueOfAnotherTypeRaisesInvalidDataType)
{
    const DWORD dword = 1;
    // The eight-byte form of the same number, for the case where the stored integer is wider than
    // the accessor's.
    const uint64_t qword = 1;
    const std::wstring text = L"1";
    // The digit and its terminator take four bytes, the size of a DWORD. Read as an integer, this
    // text can therefore be refused for its type but not for its length.
    const std::vector<uint8_t> textBytes = BytesOf(text.c_str(), text.size() + 1);
    // Two strings, each with its NUL, and one more NUL to end the list: five characters, counted
    // by hand because the literal has NULs inside.
    const std::wstring multi(L"a\0b\0\0", 5);
    const struct {
        const char* label;
        DWORD type;
        std::vector<uint8_t> data;
        Reader reader;
    } cases[] = {
        {"REG_SZ read as integer", REG_SZ, textBytes, Reader::Integer},
        {"REG_SZ read as boolean", REG_SZ, textBytes, Reader::Bool},
        {"REG_SZ read as binary", REG_SZ, textBytes, Reader::Binary},
        {"REG_DWORD read as text", REG_DWORD, BytesOf(&dword, 1), Reader::String},
        {"REG_DWORD read as wide text", REG_DWORD, BytesOf(&dword, 1), Reader::StringW},
        {"REG_DWORD read as binary", REG_DWORD, BytesOf(&dword, 1), Reader::Binary},
        {"REG_BINARY read as integer", REG_BINARY, BytesOf(&dword, 1), Reader::Integer},
        {"REG_BINARY read as text", REG_BINARY, Bytes("abc"), Reader::String},
        {"REG_EXPAND_SZ read as integer", REG_EXPAND_SZ, textBytes, Reader::Integer},
        {"REG_MULTI_SZ read as text", REG_MULTI_SZ, BytesOf(multi.data(), multi.size()), Reader::String},
        {"REG_QWORD read as integer", REG_QWORD, BytesOf(&qword, 1), Reader::Integer},
        {"REG_DWORD_BIG_ENDIAN read as integer", REG_DWORD_BIG_ENDIAN, BytesOf(&dword, 1), Reader::Integer},
        {"REG_NONE read as binary", REG_NONE, Bytes("ab"), Reader::Binary},
    };
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Path()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Replaces type and data of the same value each time, so the expected message stays the
        // same and the cases do not affect one another.
        SetRaw(L"ProxyPass", c.type, c.data);
        EXPECT_EQ("Invalid registry data type: \"ProxyPass\"",
                  RegistryErrorOf([&] { Read(registry, c.reader, "ProxyPass"); }));
    }
}

TEST_F(RegistryTest, ExpandableTextsReadAsTheyStand)
{
    // A text stored as REG_EXPAND_SZ (by hand, or by another tool) reads like REG_SZ, and
    // nothing in it is expanded.
    const std::wstring stored = L"%TEMP%\\proxy %USERNAME%";
    // The extra character is the terminator. Both readers must return the percent signs untouched;
    // had either expanded the text, the result would depend on the user and the machine.
    SetRaw(L"ProxyHost", REG_EXPAND_SZ, BytesOf(stored.c_str(), stored.size() + 1));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Path()));
    EXPECT_EQ("%TEMP%\\proxy %USERNAME%", registry.ReadString("ProxyHost"));
    EXPECT_EQ(stored, registry.ReadStringW("ProxyHost"));
}

TEST_F(RegistryTest, ReadingAMissingValueRaises)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Path()));
    // Asking about a missing value raises nothing: ValueExists answers false and GetDataType
    // answers None, while the five readers below raise.
    EXPECT_FALSE(registry.ValueExists("Top"));
    EXPECT_EQ(TRegDataType::None, registry.GetDataType("Top"));
    for (const Reader reader : {Reader::Integer, Reader::Bool, Reader::String, Reader::StringW, Reader::Binary}) {
        // An enum class has no stream output of its own, so the trace shows the number of the
        // reader, 0 for Integer up to 4 for Binary.
        SCOPED_TRACE(static_cast<int>(reader));
        EXPECT_EQ("Registry value \"Top\" does not exist", RegistryErrorOf([&] { Read(registry, reader, "Top"); }));
    }
}

TEST_F(RegistryTest, ValueTypesAreTold)
{
    const DWORD dword = 7;
    const std::wstring text = L"x";
    // The texts are passed with their terminators, hence a count of 2 for one letter. Multi-string
    // and 64-bit values both come out as Other: they exist, but have no kind of their own in
    // TRegDataType.
    const struct {
        DWORD type;
        std::vector<uint8_t> data;
        TRegDataType expected;
    } cases[] = {
        {REG_DWORD, BytesOf(&dword, 1), TRegDataType::Integer},
        {REG_SZ, BytesOf(text.c_str(), 2), TRegDataType::String},
        {REG_BINARY, Bytes("\x01\x02"), TRegDataType::Binary},
        {REG_EXPAND_SZ, BytesOf(text.c_str(), 2), TRegDataType::ExpandString},
        {REG_MULTI_SZ, BytesOf(L"x\0\0", 3), TRegDataType::Other},
        {REG_QWORD, Bytes("12345678"), TRegDataType::Other},
    };
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Path()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SetRaw(L"V", c.type, c.data);
        EXPECT_TRUE(registry.ValueExists("V"));
        EXPECT_EQ(c.expected, registry.GetDataType("V"));
    }
}

TEST_F(RegistryTest, FailedWritesRaiseFailedToSetData)
{
    const std::vector<uint8_t> blob = {1, 2, 3};
    // The name beside each writer must equal the one used inside its lambda, because the expected
    // message and the final look into the registry are both built from it.
    const struct {
        const char* name;
        std::function<void(TRegistry&)> write;
    } writers[] = {
        {"Top", [](TRegistry& r) { r.WriteInteger("Top", 5); }},
        {"UseProxy", [](TRegistry& r) { r.WriteBool("UseProxy", true); }},
        {"ProxyHost", [](TRegistry& r) { r.WriteString("ProxyHost", "host"); }},
        {"Grinpad", [](TRegistry& r) { r.WriteStringW("Grinpad", L"\"C:\\x.exe\""); }},
        {"ProxyPass", [&](TRegistry& r) { r.WriteBinaryData("ProxyPass", blob); }},
    };
    TRegistry readOnly;
    ASSERT_TRUE(readOnly.OpenKeyReadOnly(Path()));
    // Has no key open at any time. Writing through it must raise the same message as writing
    // through a read-only key, not pass silently.
    TRegistry closed;
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string expected = std::string("Failed to set data for value \"") + w.name + "\"";
        EXPECT_EQ(expected, RegistryErrorOf([&] { w.write(readOnly); })) << "key opened read-only";
        EXPECT_EQ(expected, RegistryErrorOf([&] { w.write(closed); })) << "no key open";
        // Checked directly after both attempts, to show that the failed writes left nothing
        // behind.
        EXPECT_FALSE(QueryRaw(Widen(w.name).c_str()));
    }
}

TEST_F(RegistryTest, OpeningForReadingNeverCreatesAKey)
{
    TRegistry registry;
    // The refused path is checked from outside after each attempt, since a call that returns false
    // could still have created the key on its way.
    EXPECT_FALSE(registry.OpenKeyReadOnly(Path("Options")));
    EXPECT_EQ(nullptr, registry.CurrentKey());
    EXPECT_FALSE(RawKeyExists("Options"));
    // Opening for writing with false as the second argument must not create the key either; the
    // creation asked for with true is covered by the next test.
    EXPECT_FALSE(registry.OpenKey(Path("Options"), false));
    EXPECT_FALSE(RawKeyExists("Options"));
    EXPECT_FALSE(registry.KeyExists(Path("Options")));
}

TEST_F(RegistryTest, OpeningForWritingCreatesMissingKeysOnRequest)
{
    TRegistry registry;
    // Neither Grinpad nor Options exists yet, so one call has to create both levels.
    ASSERT_TRUE(registry.OpenKey(Path("Grinpad\\Options"), true));
    EXPECT_TRUE(RawKeyExists("Grinpad\\Options"));
    EXPECT_TRUE(registry.KeyExists(Path("Grinpad\\Options")));
    EXPECT_TRUE(registry.KeyExists("\\" + Path("Grinpad"))); // a leading backslash is allowed
    registry.WriteInteger("Top", 12);
    registry.CloseKey();

    ASSERT_TRUE(registry.OpenKeyReadOnly(Path("Grinpad\\Options")));
    // The path comes back in the form it was given, relative to the root key and without a leading
    // backslash.
    EXPECT_EQ(Path("Grinpad\\Options"), registry.CurrentPath());
    EXPECT_EQ(12, registry.ReadInteger("Top"));
}

TEST_F(RegistryTest, AFailedOpenKeepsTheKeyThatWasOpen)
{
    SetRawDword(L"Left", 100);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(Path()));
    EXPECT_FALSE(registry.OpenKeyReadOnly(Path("Missing")));
    // The failed call must leave the earlier key open and current; otherwise this read would raise
    // instead of returning 100.
    EXPECT_EQ(100, registry.ReadInteger("Left"));
}

TEST_F(RegistryTest, KeyClosesOnCloseKeyAndWithTheAccessor)
{
    HKEY seen = nullptr;
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKeyReadOnly(Path()));
        // The bare handle value is kept so that the system itself can be asked about it later. A
        // null CurrentKey alone would not show that the handle was really closed.
        seen = registry.CurrentKey();
        ASSERT_NE(nullptr, seen);
        EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(seen, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr));
        registry.CloseKey();
        EXPECT_EQ(nullptr, registry.CurrentKey());
        EXPECT_TRUE(registry.CurrentPath().empty());
        EXPECT_NE(ERROR_SUCCESS, RegQueryInfoKeyW(seen, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr));
        // Opened once more so that the destructor has a key to close at the end of the block.
        ASSERT_TRUE(registry.OpenKeyReadOnly(Path()));
        seen = registry.CurrentKey();
    }
    // Windows may hand out a closed handle's value again, so nothing that opens a handle should
    // come between the closing and this check.
    EXPECT_NE(ERROR_SUCCESS, RegQueryInfoKeyW(seen, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegistryTest, DeleteKeyRemovesValuesAndSubkeysAndNothingBeside)
{
    {
        // The block makes sure the accessor that filled the keys has closed its handle before they
        // are deleted.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(Path("Grinpad\\Options\\Deeper"), true));
        registry.WriteString("Note", "x");
        // Called while Deeper is still open: the path counts from the root key, not from the
        // current one, and the accessor moves over to the new key.
        ASSERT_TRUE(registry.OpenKey(Path("Grinpad\\Options"), false));
        registry.WriteBool("AutoRun", true);
        registry.WriteString("ProxyHost", "proxy");
        // A sibling of the key to be deleted; it has to survive with its value.
        ASSERT_TRUE(registry.OpenKey(Path("Grinpad\\MainForm"), true));
        registry.WriteInteger("Top", 10);
    }
    TRegistry registry;
    EXPECT_TRUE(registry.DeleteKey(Path("Grinpad\\Options")));
    EXPECT_FALSE(RawKeyExists("Grinpad\\Options"));
    EXPECT_FALSE(registry.KeyExists(Path("Grinpad\\Options")));
    EXPECT_FALSE(registry.OpenKeyReadOnly(Path("Grinpad\\Options")));
    // The accessor still works after a deletion and two failed look-ups, and the neighbouring key
    // is intact.
    ASSERT_TRUE(registry.OpenKeyReadOnly(Path("Grinpad\\MainForm")));
    EXPECT_EQ(10, registry.ReadInteger("Top"));

    EXPECT_FALSE(registry.DeleteKey(Path("Grinpad\\Options"))) << "already gone";
    EXPECT_FALSE(registry.DeleteKey("")) << "the root itself is never emptied";
    EXPECT_TRUE(RawKeyExists("Grinpad\\MainForm"));
}

TEST_F(RegistryTest, DeleteValueRemovesItAndAMissingValueIsNoError)
{
    SetRawDword(L"AutoRun", 1);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Path(), false));
    EXPECT_TRUE(registry.DeleteValue("AutoRun"));
    EXPECT_FALSE(QueryRaw(L"AutoRun"));
    EXPECT_FALSE(registry.ValueExists("AutoRun"));
    // The second call finds nothing to remove and still returns true, so true means that the value
    // is gone, not that this call removed it.
    EXPECT_TRUE(registry.DeleteValue("AutoRun"));
    EXPECT_TRUE(registry.DeleteValue("NeverThere"));
}

// The Run entry is read by Windows as Unicode, so a path outside ASCII must be stored as such.
TEST_F(RegistryTest, UnicodeWriteStoresThePathAsTyped)
{
    const std::wstring paths[] = {
        L"\"C:\\Users\\Jos\u00e9\\AppData\\Local\\Programs\\Grinpad\\Grinpad.exe\"",
        L"\"C:\\Program Files\\\u65e5\u672c\\Grinpad.exe\"",
        L"\"C:\\Grinpad\\Grinpad.exe\"",
    };
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(Path("Run"), true));
    for (const std::wstring& path : paths) {
        SCOPED_TRACE(Narrow(path));
        registry.WriteStringW("Grinpad", path);

        // The value lies one level below the scratch key, where the fixture's raw_ handle and
        // QueryRaw do not reach, so the subkey gets a handle of its own for each pass.
        HKEY run = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, Widen(Path("Run")).c_str(), 0, KEY_READ, &run));
        const UniqueHKey owner(run);
        DWORD type = 0;
        DWORD size = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(run, L"Grinpad", nullptr, &type, nullptr, &size));
        // Holds the terminator too: the last path has 24 characters with its quotes, so size is 50
        // bytes and stored has 25 characters.
        std::wstring stored(size / sizeof(wchar_t), L'\0');
        ASSERT_EQ(ERROR_SUCCESS,
                  RegQueryValueExW(run, L"Grinpad", nullptr, &type, reinterpret_cast<BYTE*>(stored.data()), &size));
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
        EXPECT_EQ((path.size() + 1) * sizeof(wchar_t), size) << "stored with its terminator";
        ASSERT_FALSE(stored.empty());
        EXPECT_EQ(L'\0', stored.back());
        stored.pop_back();
        EXPECT_EQ(path, stored);
        EXPECT_EQ(path, registry.ReadStringW("Grinpad"));
    }
}

// ---------------------------------------------------------------------------------------------
// Data protection

TEST(DataProtection, ProtectedTextsRoundTrip)
{
    // The fourth case gives its length of 8 because of the NUL inside; protection must work on the
    // whole string, not on a C string that ends after "with".
    const std::string cases[] = {"", "secret", "p\xC3\xA4ssw\xC3\xB6rd \xE6\x97\xA5\xE6\x9C\xAC",
                                 std::string("with\0nul", 8), std::string(5000, 'k')};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        const std::vector<uint8_t> blob = ProtectText(text);
        // Holds for the empty text as well, since the protected form carries data of its own
        // besides the text. An empty block can therefore not stand for an empty text.
        EXPECT_FALSE(blob.empty());
        const std::optional<std::string> back = UnprotectText(blob);
        ASSERT_TRUE(back);
        EXPECT_TRUE(text == *back);
    }
}

TEST(DataProtection, ProtectedFormDoesNotHoldThePlainText)
{
    const std::string secret = "Tr0ub4dor&3-correct-horse";
    const std::vector<uint8_t> blob = ProtectText(secret);
    const std::string blobText(blob.begin(), blob.end());
    EXPECT_EQ(std::string::npos, blobText.find(secret));
    // Looks for a part as well, in case the secret were stored in pieces.
    EXPECT_EQ(std::string::npos, blobText.find("correct-horse"));
    // Nor as UTF-16.
    const std::wstring wide = Widen(secret);
    // The raw bytes of the UTF-16 form, low byte first, so that the same byte search can be used
    // for it.
    const std::string wideBytes(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    EXPECT_EQ(std::string::npos, blobText.find(wideBytes));
}

TEST(DataProtection, DamagedOrForeignBlocksDoNotOpen)
{
    const std::vector<uint8_t> good = ProtectText("proxy-password");
    // Shows that the undamaged block opens; without this the refusals below could have some other
    // cause than the damage.
    ASSERT_TRUE(UnprotectText(good));
    ASSERT_GT(good.size(), 16u);

    // Works on a copy, so the cases stay independent. XOR with a non-zero value is certain to
    // change the byte, whatever it was.
    auto flipped = [&](size_t at) {
        std::vector<uint8_t> copy = good;
        copy[at] ^= 0x5A;
        return copy;
    };
    const struct {
        const char* label;
        std::vector<uint8_t> blob;
    } cases[] = {
        // The enciphered text and the signature over it sit at the end of the block; not every
        // implementation checks every header field, so the header is only probed at its start.
        {"last byte (signature) changed", flipped(good.size() - 1)},
        {"byte of the enciphered text changed", flipped(good.size() - 30)},
        {"first byte (version) changed", flipped(0)},
        {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(good.size() / 2))},
        {"last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"empty", {}},
        {"not a protected block", Bytes("this is not a protected block, just text")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A refusal must come as an empty result; an exception would fail the test, and an empty
        // string would be confused with a protected empty text.
        EXPECT_EQ(std::nullopt, UnprotectText(c.blob));
    }
}

// ---------------------------------------------------------------------------------------------
// Starting processes

TEST(ProcessStart, QuotedArgumentsParseBackUnchanged)
{
    // Backslashes are doubled only in front of a quote. A folder ending in one would otherwise
    // escape the closing quote, so it ends in two before that quote; the share path stays as it
    // is. A quote inside gains a backslash, so backslash and quote together become three
    // backslashes and a quote. An empty argument needs its pair of quotes or it would vanish.
    const struct {
        std::wstring arg;
        std::wstring quoted;
    } cases[] = {
        {L"C:\\Grinpad\\unins000.exe", L"\"C:\\Grinpad\\unins000.exe\""},
        {L"C:\\dir with space\\x.exe", L"\"C:\\dir with space\\x.exe\""},
        {L"C:\\Users\\Jos\u00e9\\\u65e5\u672c\\setup.exe", L"\"C:\\Users\\Jos\u00e9\\\u65e5\u672c\\setup.exe\""},
        {L"C:\\folder\\", L"\"C:\\folder\\\\\""},
        {L"a\"b", L"\"a\\\"b\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"\\\\server\\share", L"\"\\\\server\\share\""},
        {L"", L"\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.arg));
        const std::wstring quoted = QuoteCommandLineArg(c.arg);
        EXPECT_EQ(c.quoted, quoted);
        // The system's own parser reads the argument back.
        int count = 0;
        // The parser treats the first item of a command line by simpler rules, so the argument
        // under test goes second. The word after it shows that the quoting ends where it should.
        const std::wstring line = L"prog.exe " + quoted + L" next";
        // The array and its strings are one block to be freed with LocalFree, so the strings may
        // be used only while argv lives.
        const UniqueLocal<LPWSTR> argv(CommandLineToArgvW(line.c_str(), &count));
        ASSERT_TRUE(argv);
        ASSERT_EQ(3, count);
        EXPECT_EQ(c.arg, argv.get()[1]);
        EXPECT_STREQ(L"next", argv.get()[2]);
    }
}

TEST(ProcessStart, ErrorMessageNamesTheCommandLineAndCode)
{
    // The command line appears exactly as given, quotes and arguments included, but in UTF-8,
    // while the code is printed in decimal.
    const struct {
        std::wstring commandLine;
        DWORD code;
        std::string expected;
    } cases[] = {
        {L"\"C:\\Grinpad\\unins000.exe\"", 2, "Failed to execute \"C:\\Grinpad\\unins000.exe\" : 2"},
        {L"\"C:\\Users\\Jos\u00e9\\setup.exe\" /silent", 193,
         "Failed to execute \"C:\\Users\\Jos\xC3\xA9\\setup.exe\" /silent : 193"},
        {L"x", 5, "Failed to execute x : 5"},
    };
    for (const auto& c : cases) {
        const EProcessError error(c.commandLine, c.code);
        EXPECT_EQ(c.expected, error.what());
        EXPECT_EQ(c.code, error.ErrorCode());
    }
}

TEST(ProcessStart, AMissingProgramFailsWithItsErrorCode)
{
    // Both the folder and the file are missing, and which of the two Windows reports first can
    // differ, so either code is accepted below.
    const std::wstring missing = ExecutableFolder() + L"no such folder\\no such program.exe";
    DWORD error = 0;
    EXPECT_FALSE(StartProcess(missing, QuoteCommandLineArg(missing), &error));
    EXPECT_THAT(error, ::testing::AnyOf(static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
                                        static_cast<DWORD>(ERROR_PATH_NOT_FOUND)));
    EXPECT_FALSE(StartProcess(missing, QuoteCommandLineArg(missing), nullptr)) << "the code is optional";
}

// Copies of the recording helper placed at chosen paths; each start leaves a record of its
// module path, command line and current directory.
class ProcessStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The helper has to lie beside the test program; without it the tests of this fixture stop
        // here.
        helper_ = ExecutableFolder() + L"record_cmdline.exe";
        ASSERT_TRUE(FileExists(helper_)) << Narrow(helper_);
        wchar_t temp[MAX_PATH + 1];
        // The returned length leaves out the terminator, and the path ends in a backslash, so the
        // folder name can be appended directly.
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        ASSERT_GT(length, 0u);
        root_ = std::wstring(temp, length) + L"grinpad-start-" + Widen(RandomHex());
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    }

    void TearDown() override { DeleteTree(root_); }

    // Empties a folder from the inside out, because RemoveDirectoryW refuses one that still has
    // entries. Failures are passed over: a file that cannot be deleted simply stays, together with
    // the folders above it.
    static void DeleteTree(const std::wstring& folder)
    {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                // Without this the recursion would enter the same folder again and climb into its
                // parent. In a do-while loop, continue goes on to the condition, so the search
                // still advances.
                if (name == L"." || name == L"..") {
                    continue;
                }
                const std::wstring full = folder + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    DeleteTree(full);
                } else {
                    DeleteFileW(full.c_str());
                }
            } while (FindNextFileW(search, &found));
            // The search handle must be closed before the folder is removed, as an open search
            // keeps the folder in use.
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }

    // Places a copy of the helper at root\relative, creating the folders on the way.
    std::wstring PlaceHelper(const std::wstring& relative)
    {
        const std::wstring target = root_ + L"\\" + relative;
        for (size_t at = root_.size() + 1; (at = target.find(L'\\', at)) != std::wstring::npos; ++at) {
            CreateDirectoryW(target.substr(0, at).c_str(), nullptr);
        }
        EXPECT_TRUE(CopyFileW(helper_.c_str(), target.c_str(), FALSE)) << Narrow(target);
        return target;
    }

    // Names a fresh record file for the next start (the child inherits the environment).
    std::wstring ExpectRecord()
    {
        // A new number for each start, so a record left by an earlier program cannot be taken for
        // the one awaited.
        recordFile_ = root_ + L"\\record-" + std::to_wstring(++records_) + L".txt";
        // Set in the test's own environment, so it has to happen before the program is started;
        // AwaitRecord then waits for the same file.
        EXPECT_TRUE(SetEnvironmentVariableW(L"GRINPAD_RECORD_FILE", recordFile_.c_str()));
        return recordFile_;
    }

    // Waits for the helper's record; StartProcess itself does not wait for the process.
    std::optional<test::TStartRecord> AwaitRecord() const { return test::AwaitStartRecord(recordFile_, 30000); }

    static bool SamePath(const std::wstring& a, const std::wstring& b)
    {
        // Compares without regard to case, as Windows file names do, but does not resolve
        // anything: a short name or a trailing backslash makes two paths differ.
        return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
    }

    static std::wstring CurrentDirectory()
    {
        wchar_t buffer[MAX_PATH * 4];
        // The call returns the length without the terminator and fills the buffer before the
        // string is built from it.
        return std::wstring(buffer, GetCurrentDirectoryW(MAX_PATH * 4, buffer));
    }

    static std::wstring WithoutTrailingBackslash(std::wstring path)
    {
        while (path.size() > 3 && path.back() == L'\\') {
            path.pop_back();
        }
        return path;
    }

    std::wstring helper_;
    std::wstring root_;
    // The file named by the latest ExpectRecord; AwaitRecord looks at this one alone.
    std::wstring recordFile_;
    int records_ = 0;
};

TEST_F(ProcessStartTest, TheProgramGetsTheQuotedPathAsItsWholeCommandLine)
{
    const std::wstring places[] = {
        L"plain\\unins000.exe",
        L"dir with space\\x.exe",
        L"Jos\u00e9\\\u65e5\u672c folder\\record cmdline.exe",
    };
    for (const std::wstring& place : places) {
        SCOPED_TRACE(Narrow(place));
        const std::wstring path = PlaceHelper(place);
        ExpectRecord();
        // Preset to a value that is neither success nor a likely error, so the check for 0 shows
        // that StartProcess sets the code on success too.
        DWORD error = 12345;
        ASSERT_TRUE(StartProcess(path, QuoteCommandLineArg(path), &error));
        EXPECT_EQ(0u, error);
        const auto record = AwaitRecord();
        ASSERT_TRUE(record) << "the program left no record";
        EXPECT_TRUE(SamePath(path, record->Module)) << Narrow(record->Module);
        // Compared exactly, not by path rules: the program must see its own quoted path and
        // nothing more.
        EXPECT_EQ(L"\"" + path + L"\"", record->CommandLine);
        EXPECT_TRUE(SamePath(WithoutTrailingBackslash(CurrentDirectory()),
                             WithoutTrailingBackslash(record->CurrentDirectory)))
            << "the caller's current directory is kept";
    }
}

TEST_F(ProcessStartTest, APathWithBlanksIsNeverTakenForAShorterProgram)
{
    // root\dir.exe is what a system search for "root\dir with space\x.exe" without quotes finds.
    const std::wstring decoy = PlaceHelper(L"dir.exe");
    const std::wstring target = PlaceHelper(L"dir with space\\x.exe");

    // The hazard is real here: handed the bare text alone, the system runs the shorter program.
    ExpectRecord();
    // CreateProcessW may write into the command line it is given, so it gets a copy that can be
    // changed. With no program named, it tries the text up to each blank in turn and so reaches
    // dir.exe before the intended file.
    std::wstring bare = target;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, bare.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    // CreateProcessW hands over two handles, and both must be closed even if a later assertion
    // ends the test.
    const UniqueHandle process(info.hProcess);
    const UniqueHandle thread(info.hThread);
    const auto control = AwaitRecord();
    ASSERT_TRUE(control);
    EXPECT_TRUE(SamePath(decoy, control->Module)) << Narrow(control->Module);

    // The second command line has no quotes and is the same text that misled the system above.
    // StartProcess must still run the target, so the path given as its first argument decides, and
    // the command line is passed on unchanged.
    for (const std::wstring& commandLine : {QuoteCommandLineArg(target), target}) {
        SCOPED_TRACE(Narrow(commandLine));
        ExpectRecord();
        DWORD error = 0;
        ASSERT_TRUE(StartProcess(target, commandLine, &error)) << error;
        const auto record = AwaitRecord();
        ASSERT_TRUE(record);
        EXPECT_TRUE(SamePath(target, record->Module)) << Narrow(record->Module);
        EXPECT_EQ(commandLine, record->CommandLine);
    }
}

TEST_F(ProcessStartTest, TheProgramCanStartInAFolderOfTheCallersChoice)
{
    const std::wstring path = PlaceHelper(L"app\\unins000.exe");
    const std::wstring folder = root_ + L"\\elsewhere";
    // Neither the program's own folder nor the caller's current one, so only the folder argument
    // can explain the recorded directory.
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ExpectRecord();
    ASSERT_TRUE(StartProcess(path, QuoteCommandLineArg(path), nullptr, folder));
    const auto record = AwaitRecord();
    ASSERT_TRUE(record);
    EXPECT_TRUE(SamePath(folder, WithoutTrailingBackslash(record->CurrentDirectory)))
        << Narrow(record->CurrentDirectory);
}

// ---------------------------------------------------------------------------------------------
// Text conversion, own path, handle owners

TEST(WinText, Utf8AndUtf16ConvertBothWays)
{
    // The fifth case works out as follows: U+1F600 less 0x10000 is 0xF600; its upper ten bits,
    // 0x3D, give D83D and its lower ten, 0x200, give DE00. The last case shows that a NUL inside
    // the text does not end the conversion.
    const struct {
        std::string utf8;
        std::wstring utf16;
    } cases[] = {
        {"", L""},
        {"Grinpad", L"Grinpad"},
        {kJoseUtf8, L"Jos\u00e9"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", L"\u65e5\u672c"},
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"}, // outside the basic plane: a surrogate pair
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(c.utf16, Widen(c.utf8));
        EXPECT_EQ(c.utf8, Narrow(c.utf16));
    }
    // The literal is split because b is a hex digit and would be read as part of the escape. 0xFF
    // cannot occur in UTF-8, so it turns into the replacement character and the letters around it
    // are kept.
    EXPECT_EQ(L"a\uFFFDb", Widen("a\xFF" "b")) << "malformed UTF-8";
}

TEST(WinText, ExecutablePathAndFolderNameTheRunningProgram)
{
    const std::wstring path = ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(FileExists(path));
    const std::wstring name = L"registry_tests.exe";
    // Guards the subtraction below, which would otherwise point before the start of the path.
    ASSERT_GT(path.size(), name.size());
    EXPECT_EQ(CSTR_EQUAL, CompareStringOrdinal(path.c_str() + path.size() - name.size(), -1, name.c_str(), -1, TRUE))
        << Narrow(path);

    const std::wstring folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(L'\\', folder.back());
    EXPECT_EQ(path.substr(0, folder.size()), folder);
    // Searching from behind the folder part finds no further backslash, so what remains is the
    // bare file name.
    EXPECT_EQ(std::wstring::npos, path.find(L'\\', folder.size())) << "the folder is the file's own";

    EXPECT_FALSE(FileExists(folder)) << "a folder is not a file";
    EXPECT_FALSE(FileExists(folder.substr(0, folder.size() - 1)));
    // A plain name in an existing folder; the test relies on no such file lying beside the test
    // program.
    EXPECT_FALSE(FileExists(folder + L"unins000.exe"));
    EXPECT_FALSE(FileExists(L""));
}

TEST(ScopedHandles, GlobalLockIsReleasedWithTheGuard)
{
    // Movable memory is needed here, since Windows keeps a lock count only for that kind.
    const UniqueHGlobal memory(GlobalAlloc(GMEM_MOVEABLE, 64));
    ASSERT_TRUE(memory);
    {
        const ScopedGlobalLock<char> lock(memory.get());
        ASSERT_TRUE(lock);
        // The system may round a block up, so the size can be larger than the 64 bytes asked for.
        EXPECT_GE(lock.size(), 64u);
        lock.get()[0] = 'x';
        // GlobalFlags keeps the lock count in its low bits; one lock is expected inside the block
        // and none once the guard is gone.
        EXPECT_EQ(1u, GlobalFlags(memory.get()) & GMEM_LOCKCOUNT);
    }
    EXPECT_EQ(0u, GlobalFlags(memory.get()) & GMEM_LOCKCOUNT);
}

TEST(ScopedHandles, HandleOwnersCloseWhatTheyHold)
{
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    // Kept so that the system can be asked about the handle after its owner let go of it. The
    // check follows the reset directly, before the value could be given out again.
    const HANDLE seen = event.get();
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(seen, &flags));
    event.reset();
    EXPECT_FALSE(GetHandleInformation(seen, &flags));

    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null. AdoptFileHandle turns
    // that into an empty owner, so callers can test the result like any other.
    EXPECT_FALSE(AdoptFileHandle(INVALID_HANDLE_VALUE));
    const UniqueHandle file = AdoptFileHandle(
        CreateFileW(ExecutablePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(file);
}

} // namespace
