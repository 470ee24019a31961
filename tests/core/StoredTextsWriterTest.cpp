/*
 * Checks the generator that turns plain texts and a key into a C++ header of enciphered string
 * constants. The main test reads the declarations back out of the generated header with a regular
 * expression and deciphers each with CryptString, so writer and cipher are tested as a pair. Other
 * tests cover repeatable output, escaping of the key, rejected input and the parsing of Name=text
 * arguments. SampleTexts is the complete valid set that the header tests start from, and each
 * caller gets its own copy to alter.
 */
#include "StoredTextsWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

#include "Cipher.h"

namespace grinpad {
namespace {

// Holds each accepted name once, since a missing, repeated or unknown name is rejected. The values
// cover format strings, quotes, non-ASCII bytes and an empty text.
std::vector<TStoredText> SampleTexts() {
    return {{"AboutHeadingText", "Grinpad"},
            {"AboutVersionFormat", "Version %s"},
            {"AboutPlatformFormat", "Built for %s on %s"},
            {"AboutDateFormat", "Released %s"},
            {"AboutLabelFirst", "Grinpad"},
            {"AboutLabelSecond", "home page \xE2\x80\x94 \"quoted\""},
            {"AboutLinkTarget", "https://grinpad.example/"},
            {"UpdateUrlHead", "https://updates.grinpad.example"},
            {"UpdateUrlTail", ""}};
}

// name -> string literal contents, as declared in the header text.
std::map<std::string, std::string> Declarations(const std::string& header) {
    std::map<std::string, std::string> found;
    // The literal part stops at the first quote and then needs a semicolon, so a constant holding
    // an escaped quote is not found at all. The key used with this helper therefore has no quote
    // in it.
    const std::regex declaration(R"re(inline constexpr char (\w+)\[\] = "([^"]*)";)re");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration); it != std::sregex_iterator(); ++it) {
        found[(*it)[1]] = (*it)[2];
    }
    return found;
}

TEST(StoredTextsWriterTest, EveryCipherTextDeciphersToItsPlainText) {
    const auto texts = SampleTexts();
    const std::string header = StoredTextsHeader("Qvolebrak", texts);
    const auto declared = Declarations(header);
    // Nine texts plus CipherKey. This is an ASSERT so that a header that was not parsed ends the
    // test here and gets printed in full.
    ASSERT_EQ(declared.size(), 10u) << header;
    EXPECT_EQ(declared.at("CipherKey"), "Qvolebrak");
    for (const TStoredText& text : texts) {
        SCOPED_TRACE(text.Name);
        const std::string& cipher = declared.at(text.Name);
        // The cipher text is two characters per plain byte plus two more: "Grinpad" has 7 bytes
        // and gives 16. An empty text stays empty, without the extra two.
        EXPECT_EQ(cipher.size(), text.Plain.empty() ? 0 : 2 * text.Plain.size() + 2);
        EXPECT_EQ(CryptString(cipher, "Qvolebrak", false), text.Plain);
    }
    EXPECT_NE(header.find("namespace grinpad::stored {"), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this means "begins
    // with".
    EXPECT_EQ(header.rfind("#pragma once", 0), 0u);
}

TEST(StoredTextsWriterTest, SameSettingsGiveTheSameHeader) {
    auto texts = SampleTexts();
    const std::string first = StoredTextsHeader("Qvolebrak", texts);
    std::reverse(texts.begin(), texts.end());  // argument order does not matter
    EXPECT_EQ(StoredTextsHeader("Qvolebrak", texts), first);

    // After the reversal the first entry is UpdateUrlTail, whose text was empty, so this turns an
    // empty constant into a filled one.
    texts[0].Plain += "!";
    EXPECT_NE(StoredTextsHeader("Qvolebrak", texts), first);
    EXPECT_NE(StoredTextsHeader("Zwerlukan", SampleTexts()), first);
}

TEST(StoredTextsWriterTest, StartValueDependsOnNameAndText) {
    std::set<int> starts;
    for (std::string_view name : StoredTextNames) starts.insert(StoredTextStart(name, "Grinpad"));
    // The text is the same for every name, so more than one distinct value proves that the name
    // takes part. Not all values need to differ, as two names may share a start value.
    EXPECT_GT(starts.size(), 1u);
    EXPECT_EQ(StoredTextStart("AboutLabelFirst", "Grinpad"), StoredTextStart("AboutLabelFirst", "Grinpad"));
    // Name and text are kept apart: moving a letter across the boundary changes the value
    // for at least one of these pairs.
    EXPECT_TRUE(StoredTextStart("ab", "c") != StoredTextStart("a", "bc") ||
                StoredTextStart("abc", "d") != StoredTextStart("ab", "cd"));
}

TEST(StoredTextsWriterTest, KeyIsWrittenAsAValidLiteral) {
    const std::string header = StoredTextsHeader("a\"b\\c\n", SampleTexts());
    // The quote and the backslash get a backslash, and the newline becomes a three-digit octal
    // escape. An octal escape ends after three digits at most, so a digit following it in the key
    // could not be drawn into it. The header is searched directly because Declarations cannot read
    // a literal with an escaped quote.
    EXPECT_NE(header.find(R"(CipherKey[] = "a\"b\\c\012";)"), std::string::npos) << header;
}

struct BadTextsCase {
    const char* name;
    std::string key;
    std::vector<TStoredText> texts;
};

class StoredTextsRejectTest : public testing::TestWithParam<BadTextsCase> {};

TEST_P(StoredTextsRejectTest, Throws) {
    EXPECT_THROW((void)StoredTextsHeader(GetParam().key, GetParam().texts), std::invalid_argument);
}

// Returns the valid set less one name, so that the missing name is the only reason for the
// rejection.
std::vector<TStoredText> Without(const char* name) {
    auto texts = SampleTexts();
    std::erase_if(texts, [&](const TStoredText& t) { return t.Name == name; });
    return texts;
}

// Appends to the valid set, giving a duplicate or an unknown name depending on the entry passed
// in.
std::vector<TStoredText> With(TStoredText extra) {
    auto texts = SampleTexts();
    texts.push_back(std::move(extra));
    return texts;
}

// Each case breaks one rule and leaves the rest valid. UpdateUrlTail has an empty text in the
// valid set, so MissingText shows that leaving a name out is not the same as giving it an empty
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredTextsRejectTest,
    testing::Values(BadTextsCase{"EmptyKey", "", SampleTexts()},
                    BadTextsCase{"MissingText", "Qvolebrak", Without("UpdateUrlTail")},
                    BadTextsCase{"TextTwice", "Qvolebrak", With({"AboutHeadingText", "again"})},
                    BadTextsCase{"UnknownName", "Qvolebrak", With({"AboutFooter", "x"})}),
    [](const testing::TestParamInfo<BadTextsCase>& info) { return std::string(info.param.name); });

TEST(StoredTextsWriterTest, ArgumentsSplitAtTheFirstEquals) {
    // The value has an equals sign of its own, which must stay in the text. Nothing after the sign
    // is a valid empty text, but an argument with no sign at all is an error.
    const TStoredText text = ParseStoredTextArgument("UpdateUrlTail=/grinpad/version.ini?a=b");
    EXPECT_EQ(text.Name, "UpdateUrlTail");
    EXPECT_EQ(text.Plain, "/grinpad/version.ini?a=b");
    EXPECT_EQ(ParseStoredTextArgument("AboutDateFormat=").Plain, "");
    EXPECT_THROW((void)ParseStoredTextArgument("AboutDateFormat"), std::invalid_argument);
}

}  // namespace
}  // namespace grinpad
