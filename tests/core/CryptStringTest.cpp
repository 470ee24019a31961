/*
 * Checks a string cipher whose output is upper-case hex: one pair for the start value, then one
 * pair for each text byte. Each byte is mixed with the cipher value before it and with a key byte
 * taken in rotation, so a change early on runs through the rest. CryptStringWithStart takes the
 * start from the caller, which lets results be written out by hand. CryptString enciphers with a
 * start of its own when the last argument is true, and deciphers when it is false. The tables fix
 * exact results, errors and odd lengths, and the later tests make round trips over many starts,
 * keys and texts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>

#include "Errors.h"
#include "Cipher.h"

namespace grinpad {
namespace {

using namespace std::string_literals;

TEST(DefaultCipherKeyTest, IsTheBuildSetting) {
    EXPECT_EQ(DefaultCipherKey(), GRINPAD_DEFAULT_CIPHER_KEY);
    // The empty-key test below compares the first two letters of this key, so it must stay longer
    // than one letter.
    EXPECT_EQ(DefaultCipherKey().size(), 9u);
}

// Enciphering with a known start value; each expectation is worked out by hand:
// v = ((b + prev) mod 255) xor key byte, prev := v.
struct EncipherCase {
    // Becomes the end of the test's name, so it must be unique within the table and hold only
    // letters, digits or underscores.
    const char* name;
    std::string plain;
    std::string key;
    // Stands in for the previous cipher value at the first byte, and is written out as the first
    // hex pair.
    std::uint8_t start;
    std::string cipher;
};

class EncipherTest : public testing::TestWithParam<EncipherCase> {};

// Deciphering is given no start value: it has to take it from the first pair of the cipher text.
TEST_P(EncipherTest, GivesTheCipherTextAndBack) {
    const EncipherCase& c = GetParam();
    EXPECT_EQ(CryptStringWithStart(c.plain, c.key, c.start), c.cipher);
    EXPECT_EQ(CryptString(c.cipher, c.key, false), c.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncipherTest,
    testing::Values(
        // 'A' 0x41 + 0x10 = 0x51, xor 'B' 0x42 = 0x13
        EncipherCase{"OneByte", "A", "B", 0x10, "1013"},
        // start 10 is written with a leading zero: 0x41 + 0x0A = 0x4B, xor 0x42 = 0x09
        EncipherCase{"ZeroPadded", "A", "B", 0x0A, "0A09"},
        // 0xF0 + 0x0F = 255 -> 0, xor 'A' = 0x41
        EncipherCase{"SumOf255IsZero", "\xF0", "A", 0x0F, "0F41"},
        // 0xEF + 0x0F = 254 stays, xor 0x41 = 0xBF
        EncipherCase{"SumOf254Stays", "\xEF", "A", 0x0F, "0FBF"},
        // 0x61 + 0 = 0x61 ^ 'x' = 0x19; 0x61 + 0x19 = 0x7A ^ 'y' = 0x03; 0x61 + 3 = 0x64 ^ 'x' = 0x1C;
        // 0x61 + 0x1C = 0x7D ^ 'y' = 0x04
        EncipherCase{"KeyCycles", "aaaa", "xy", 0x00, "0019031C04"},
        // third byte uses 'z': 0x64 ^ 0x7A = 0x1E; fourth 0x61 + 0x1E = 0x7F ^ 'x' = 0x07
        EncipherCase{"KeyOfThreeRestartsAtOne", "aaaa", "xyz", 0x00, "0019031E07"},
        EncipherCase{"KeyLongerThanText", "aaa", "xyzwvu", 0x00, "0019031E"},
        // one-byte key: 0x19; 0x61 + 0x19 = 0x7A ^ 'x' = 0x02; 0x61 + 2 = 0x63 ^ 'x' = 0x1B
        EncipherCase{"OneByteKey", "aaa", "x", 0x00, "0019021B"},
        // two bytes of a UTF-8 character, each by itself: 0xC3 + 0xFF = 450 mod 255 = 195 = 0xC3
        // ^ 'k' 0x6B = 0xA8; 0xA9 + 0xA8 = 337 mod 255 = 82 = 0x52 ^ 0x6B = 0x39
        EncipherCase{"Utf8Bytes", "\xC3\xA9", "k", 0xFF, "FFA839"},
        EncipherCase{"EmptyText", "", "key", 0x42, ""},
        EncipherCase{"EmptyTextEmptyKey", "", "", 0x42, ""}),
    [](const testing::TestParamInfo<EncipherCase>& info) { return std::string(info.param.name); });

// The largest sum two bytes can make is twice 255. Taking 255 off only once would leave 255 and
// end in BE instead of 41.
TEST(CryptStringTest, Sum510IsReducedToZero) {
    // 0xFF + 0xFF = 510 -> 0, xor 'A' = 0x41; deciphers as 0 because the previous value is 255.
    EXPECT_EQ(CryptStringWithStart("\xFF", "A", 0xFF), "FF41");
    // The s suffix keeps the NUL as a string of length one; the bare literal would be compared as
    // an empty text.
    EXPECT_EQ(CryptString("FF41", "A", false), "\0"s);
}

// 0 and 255 are equal modulo 255, so both encipher alike. From start 0x10 either one gives 0x10
// xor 0x41 = 0x51. On the way back the 0x10 equals the previous value, and that case is read as
// 255.
TEST(CryptStringTest, BytesZeroAnd255AreNotToldApart) {
    for (char b : {'\0', '\xFF'}) {
        // Going through unsigned char shows the second byte as 255 even where char is signed.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(b)));
        const std::string plain(1, b);
        EXPECT_EQ(CryptString(CryptStringWithStart(plain, "A", 0x10), "A", false), "\xFF");
        // After a cipher value of 255 both come back as 0.
        EXPECT_EQ(CryptString(CryptStringWithStart(plain, "A", 0xFF), "A", false), "\0"s);
    }
    // Inside a text: a NUL after "x" comes back as 255.
    const std::string plain = "x\0y"s;
    // From 0x20 the x enciphers to 0xF3. The NUL adds nothing, so 0xF3 xor 'e' 0x65 gives 0x96;
    // undoing the xor yields 0xF3 again, equal to the previous value, hence 255. The y that
    // follows is not harmed.
    EXPECT_EQ(CryptString(CryptStringWithStart(plain, "key", 0x20), "key", false), "x\xFFy");
}

// No start pair is written for an empty text, so the result is empty rather than two digits long.
// The way back accepts the empty string too, while a start pair with nothing after it is an error.
TEST(CryptStringTest, EmptyTextNeedsNoStartValue) {
    for (const char* key : {"", "A", "Qvolebrak"}) {
        EXPECT_EQ(CryptString("", key, true), "");
        EXPECT_EQ(CryptString("", key, false), "");
    }
}

// An empty key must act as a key of one letter, not as the whole default key. Text stored with an
// empty key can be read only as long as this and the first letter of the default key stay as they
// are.
TEST(CryptStringTest, EmptyKeyUsesOnlyTheFirstLetterOfTheDefaultKey) {
    const std::string first(1, DefaultCipherKey()[0]);
    const std::string full(DefaultCipherKey());
    const std::string plain = "proxy password";
    // The lowest, a middle and the highest start value.
    for (int start : {0x00, 0x37, 0xFF}) {
        const auto s = static_cast<std::uint8_t>(start);
        const std::string withEmpty = CryptStringWithStart(plain, "", s);
        EXPECT_EQ(withEmpty, CryptStringWithStart(plain, first, s));
        EXPECT_EQ(CryptString(withEmpty, "", false), plain);
        EXPECT_EQ(CryptString(withEmpty, first, false), plain);

        const std::string withFull = CryptStringWithStart(plain, full, s);
        // Four digits are the start pair and the first text byte, where both keys still supply the
        // same letter.
        EXPECT_EQ(withFull.substr(0, 4), withEmpty.substr(0, 4)) << "first byte uses the same letter";
        // The previous value is the same in both texts here, so the pairs differ exactly because
        // the first two letters of the default key differ.
        EXPECT_NE(withFull.substr(4, 2), withEmpty.substr(4, 2)) << "second byte uses the second letter";
        EXPECT_EQ(CryptString(withFull, full, false), plain);
        EXPECT_NE(CryptString(withFull, "", false), plain);
    }
}

struct DecipherCase {
    const char* name;
    // Includes the start pair, so the text proper begins at the third digit.
    std::string cipher;
    std::string key;
    std::string plain;
};

class DecipherTest : public testing::TestWithParam<DecipherCase> {};

// Covers input that enciphering never writes, such as lower-case digits and odd lengths, which
// must still be read.
TEST_P(DecipherTest, ReadsTheCipherText) {
    EXPECT_EQ(CryptString(GetParam().cipher, GetParam().key, false), GetParam().plain);
}

// Once a whole pair follows the start, a digit left over at the end is dropped unread, so even the
// Z of the nine-digit case raises no error. With three digits there is no whole pair, and the
// single digit is taken as the value of the first byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecipherTest,
    testing::Values(
        DecipherCase{"LowerCaseDigits", "0019031c04", "xy", "aaaa"},
        DecipherCase{"MixedCaseDigits", "0a09", "B", "A"},
        // 3 digits: one byte from "A" alone: 0x0A ^ 0x42 = 0x48, 0x48 - 0x10 = 0x38 '8'
        DecipherCase{"ThreeDigitsReadTheThirdAlone", "10A", "B", "8"},
        DecipherCase{"FiveDigitsIgnoreTheLast", "1013F", "B", "A"},
        DecipherCase{"SevenDigitsIgnoreTheLast", "0019031", "xy", "aa"},
        DecipherCase{"NineDigitsIgnoreTheLast", "0019031CZ", "xy", "aaa"},
        // t equal to prev gives 255: 0x51 ^ 0x41 = 0x10 = start
        DecipherCase{"EqualGives255", "1051", "A", "\xFF"}),
    [](const testing::TestParamInfo<DecipherCase>& info) { return std::string(info.param.name); });

struct BadCipherCase {
    const char* name;
    std::string cipher;
    // Compared in full, quotes included, so the wording of the error is fixed as well as its type.
    std::string message;
};

class BadCipherTest : public testing::TestWithParam<BadCipherCase> {};

// The text of the error matters here, so it is caught by hand.
TEST_P(BadCipherTest, FailsWithTheConversionError) {
    try {
        (void)CryptString(GetParam().cipher, "key", false);
        // Reached only when nothing was thrown; without it a cipher text wrongly accepted would
        // pass unnoticed.
        ADD_FAILURE() << "no error for \"" << GetParam().cipher << "\"";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// The message quotes the piece that could not be read. With "1" or "10" the start value is read
// but nothing is left for the first byte, so the quoted piece is empty. A sign or a blank inside a
// pair is refused, although common number parsers would accept "-5" and " 1".
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCipherTest,
    testing::Values(BadCipherCase{"OneDigit", "1", "\"\" is an invalid integer"},
                    BadCipherCase{"TwoDigits", "10", "\"\" is an invalid integer"},
                    BadCipherCase{"BadPair", "10G1", "\"G1\" is an invalid integer"},
                    BadCipherCase{"BadStart", "ZZ13", "\"ZZ\" is an invalid integer"},
                    BadCipherCase{"BadOneDigitStart", "Z", "\"Z\" is an invalid integer"},
                    BadCipherCase{"BadLaterPair", "101344-5", "\"-5\" is an invalid integer"},
                    BadCipherCase{"Blank", "10 1", "\" 1\" is an invalid integer"},
                    BadCipherCase{"BadThirdDigitAlone", "10x", "\"x\" is an invalid integer"}),
    [](const testing::TestParamInfo<BadCipherCase>& info) { return std::string(info.param.name); });

// Callers may catch the standard base class without knowing the converter's own type.
TEST(CryptStringTest, ConversionErrorIsARuntimeError) {
    EXPECT_THROW((void)CryptString("10G1", "", false), std::runtime_error);
}

TEST(CryptStringTest, RandomStartsDifferAndAllDecipher) {
    const std::string plain = "https://updates.grinpad.example";
    std::set<std::string> starts;
    for (int i = 0; i < 64; ++i) {
        const std::string cipher = CryptString(plain, "Qvolebrak", true);
        // Two digits for the start and two for each byte: 31 bytes give 64 digits. The substr
        // calls below rely on this length.
        ASSERT_EQ(cipher.size(), 2 * plain.size() + 2);
        EXPECT_EQ(cipher.find_first_not_of("0123456789ABCDEF"), std::string::npos) << cipher;
        // Reads the start back from the first pair; enciphering again with it must give the same
        // text, which ties the random way to the fixed one.
        const auto start = static_cast<std::uint8_t>(std::stoi(cipher.substr(0, 2), nullptr, 16));
        EXPECT_EQ(cipher, CryptStringWithStart(plain, "Qvolebrak", start));
        EXPECT_EQ(CryptString(cipher, "Qvolebrak", false), plain);
        starts.insert(cipher.substr(0, 2));
    }
    // Starts may repeat among 64 draws, so the test asks only that they are not all the same.
    EXPECT_GT(starts.size(), 1u);
}

// Runs through all 256 start values. The start pair alone already keeps the cipher texts apart.
TEST(CryptStringTest, DifferentStartsGiveDifferentCipherTexts) {
    const std::string plain = "same";
    std::set<std::string> ciphers;
    for (int s = 0; s < 256; ++s) {
        const std::string cipher = CryptStringWithStart(plain, "key", static_cast<std::uint8_t>(s));
        ciphers.insert(cipher);
        EXPECT_EQ(CryptString(cipher, "key", false), plain);
    }
    EXPECT_EQ(ciphers.size(), 256u);
}

// Builds valid UTF-8 of the given number of characters, each one to four bytes long. It never
// draws code 0, since a NUL would come back as 255. For example, 0xE9 takes the two-byte branch
// and becomes C3 A9.
std::string RandomUtf8(std::mt19937& rng, std::size_t characters) {
    std::uniform_int_distribution<int> kind(0, 3);
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) {
        char32_t cp = 0;
        // The byte length is drawn first, because a single draw over all code points would give
        // mostly four-byte characters.
        switch (kind(rng)) {
            case 0: cp = std::uniform_int_distribution<char32_t>(1, 0x7F)(rng); break;
            case 1: cp = std::uniform_int_distribution<char32_t>(0x80, 0x7FF)(rng); break;
            case 2:
                // Draws again on a surrogate, which is not a character and has no valid UTF-8
                // form.
                do cp = std::uniform_int_distribution<char32_t>(0x800, 0xFFFF)(rng);
                while (cp >= 0xD800 && cp <= 0xDFFF);
                break;
            default: cp = std::uniform_int_distribution<char32_t>(0x10000, 0x10FFFF)(rng); break;
        }
        if (cp < 0x80) {
            text += static_cast<char>(cp);
        } else if (cp < 0x800) {
            text += static_cast<char>(0xC0 | (cp >> 6));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            text += static_cast<char>(0xE0 | (cp >> 12));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (cp >> 18));
            text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return text;
}

TEST(CryptStringTest, Utf8TextsWithoutNulComeBackUnchanged) {
    // The fixed seed repeats the same texts and keys on each run, but CryptString still picks its
    // own start values.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    for (int round = 0; round < 2000; ++round) {
        const std::string plain = RandomUtf8(rng, length(rng));
        // Keys have 0 to 11 characters, so many are shorter than the text and wrap round.
        const std::string key = RandomUtf8(rng, length(rng) % 12);  // includes the empty key
        const std::string cipher = CryptString(plain, key, true);
        ASSERT_EQ(cipher.size(), plain.empty() ? 0 : 2 * plain.size() + 2);
        ASSERT_EQ(CryptString(cipher, key, false), plain) << "round " << round;
    }
}

// Leaves out 0 and 255, the two values that cannot be told apart, and tries the others with every
// start.
TEST(CryptStringTest, EveryByteFrom1To254ComesBack) {
    std::string plain;
    for (int b = 1; b <= 254; ++b) plain += static_cast<char>(b);
    for (int s = 0; s < 256; ++s) {
        // The last key holds the bytes 1 and 255, so key bytes outside ASCII are tried as well.
        for (const char* key : {"", "K", "Qvolebrak", "\x01\xFF"}) {
            const auto cipher = CryptStringWithStart(plain, key, static_cast<std::uint8_t>(s));
            ASSERT_EQ(CryptString(cipher, key, false), plain) << "start " << s << " key " << key;
        }
    }
}

}  // namespace
}  // namespace grinpad
