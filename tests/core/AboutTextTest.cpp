#include "AboutText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Errors.h"
#include "ScrollingText.h"

namespace grinpad {
namespace {

using testing::ElementsAre;

struct FormatCase {
    std::string tmpl;
    std::vector<std::string_view> args;
    std::string result;
};

class FormatTextTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTextTest, FillsTheTemplate) { EXPECT_EQ(FormatText(GetParam().tmpl, GetParam().args), GetParam().result); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTextTest,
    testing::Values(FormatCase{"Version %s", {"1.0.0.115"}, "Version 1.0.0.115"},
                    FormatCase{"Built for %s on %s", {"x86_64", "Win64"}, "Built for x86_64 on Win64"},
                    FormatCase{"%s", {""}, ""}, FormatCase{"no placeholder", {"unused"}, "no placeholder"},
                    FormatCase{"100%% %S", {"sure"}, "100% sure"},
                    FormatCase{"%1:s before %0:s", {"a", "b"}, "b before a"},
                    FormatCase{"%1:s then %s", {"a", "b", "c"}, "b then c"},
                    FormatCase{"[%5s][%-5s][%.2s][%2s]", {"ab", "cd", "efg", "long"}, "[   ab][cd   ][ef][long]"},
                    FormatCase{"%s%%s", {"x"}, "x%s"}));

TEST(FormatTextErrors, UnknownSpecifiersAndMissingArgumentsAreConvertErrors) {
    for (const char* tmpl : {"%d", "%", "abc %", "%5", "%-x", "%.s", "%1:"}) {
        EXPECT_THROW(FormatText(tmpl, {"a", "b"}), EConvertError) << tmpl;
    }
    try {
        FormatText("%s and %s", {"one"});
        FAIL() << "no error for a missing argument";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "No argument for format '%s and %s'");
    }
    EXPECT_THROW(FormatText("%2:s", {"a", "b"}), EConvertError);
}

class CreditsTest : public testing::Test {
protected:
    TAboutTexts texts{"Grinpad", "Version %s", "Released %s", "Built for %s on %s",
                      "Grinpad", "home page", "http://grinpad.example/"};
};

TEST_F(CreditsTest, JoinsTheTwentyThreePiecesWithCarriageReturns) {
    EXPECT_EQ(AboutCreditsText(texts, "1.0.0.115"),
              "#Grinpad\r\r\rVersion 1.0.0.115\rReleased 2017/10/01\rBuilt for x86_64 on Win64\r\r\r"
              "#Grinpad home page\r\rhttp://grinpad.example/\r\r\r");
    EXPECT_EQ(AboutLabelCaption(texts), "Grinpad home page");
}

TEST_F(CreditsTest, SplitIntoThirteenLinesOfTheirKinds) {
    const std::vector<std::string> lines = SplitLines(AboutCreditsText(texts, "2.3.4.5"));
    EXPECT_THAT(lines, ElementsAre("#Grinpad", "", "", "Version 2.3.4.5", "Released 2017/10/01",
                                   "Built for x86_64 on Win64", "", "", "#Grinpad home page", "",
                                   "http://grinpad.example/", "", ""));
    std::vector<TLineKind> kinds;
    for (const std::string& line : lines) kinds.push_back(LineLook(line, false).Kind);
    using enum TLineKind;
    EXPECT_THAT(kinds, ElementsAre(lkBold, lkEmpty, lkEmpty, lkPlain, lkPlain, lkPlain, lkEmpty, lkEmpty, lkBold,
                                   lkEmpty, lkLink, lkEmpty, lkEmpty));
    EXPECT_EQ(LineLook(lines[8], false).Text, AboutLabelCaption(texts)) << "the bold line is the label caption";
}

TEST_F(CreditsTest, AnAddressOfAnotherSchemeIsAPlainLine) {
    texts.LinkTarget = "https://grinpad.example/";
    const std::vector<std::string> lines = SplitLines(AboutCreditsText(texts, "1.0.0.115"));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[10], "https://grinpad.example/");
    EXPECT_EQ(LineLook(lines[10], false).Kind, TLineKind::lkPlain);
}

TEST_F(CreditsTest, ATemplateWithTooFewPlaceholdersForItsArgumentsStillBuilds) {
    // Arguments a template does not use are left out, as the platform's formatting does.
    texts.PlatformFormat = "Built for %s";
    const std::vector<std::string> lines = SplitLines(AboutCreditsText(texts, "1.0.0.115"));
    EXPECT_EQ(lines[5], "Built for x86_64");
    texts.VersionFormat = "Version %s (%s)";
    EXPECT_THROW(AboutCreditsText(texts, "1.0.0.115"), EConvertError);
}

}  // namespace
}  // namespace grinpad
