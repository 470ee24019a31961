/*
 * Checks the table of picture codes and the fixed-capacity string type that holds them. Some
 * positions are compared by name, and then every entry is checked for its form.
 */
#include "EmoticonCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace grinpad {
namespace {

// The position in the table is the picture's number, so inserting or moving a code would shift the
// ones after it. The samples include both ends, 0 and 113.
TEST(EmoticonCodesTest, KnownIndicesHoldTheirCodes) {
    EXPECT_EQ(EmoticonCodes[0].view(), "smile");
    EXPECT_EQ(EmoticonCodes[5].view(), "wink");
    EXPECT_EQ(EmoticonCodes[16].view(), "eg");
    EXPECT_EQ(EmoticonCodes[17].view(), "fingerscrossed");
    EXPECT_EQ(EmoticonCodes[17].size(), 14u);
    EXPECT_EQ(EmoticonCodes[28].view(), "hi");
    EXPECT_EQ(EmoticonCodes[49].view(), "no");
    EXPECT_EQ(EmoticonCodes[91].view(), "skype");
    EXPECT_EQ(EmoticonCodes[99].view(), "shielddeflect");
    EXPECT_EQ(EmoticonCodes[113].view(), "rainbow");
}

// The codes hold letters only, without the brackets seen in copied text such as "(smile)".
TEST(EmoticonCodesTest, EveryCodeIsShortLowerCaseAndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < EmoticonCount; ++i) {
        const auto code = EmoticonCodes[static_cast<std::size_t>(i)].view();
        SCOPED_TRACE("index " + std::to_string(i));
        EXPECT_FALSE(code.empty());
        EXPECT_LE(code.size(), EmoticonCodeCapacity);
        for (char c : code) EXPECT_TRUE(c >= 'a' && c <= 'z') << "character '" << c << "'";
        // The insertion reports false when the code is already in the set.
        EXPECT_TRUE(seen.insert(std::string(code)).second) << "duplicate " << code;
    }
    EXPECT_EQ(seen.size(), 114u);
}

// Longer text is cut without an error: 15 letters become 14.
TEST(ShortStringTest, KeepsUpToCapacityAndTruncatesTheRest) {
    EXPECT_EQ(TEmoticonCode("fingerscrossed").view(), "fingerscrossed");
    EXPECT_EQ(TEmoticonCode("fingerscrossedx").view(), "fingerscrossed");
    EXPECT_EQ(TShortString<3>("abcdef").view(), "abc");
    EXPECT_TRUE(TEmoticonCode().empty());
    EXPECT_EQ(TEmoticonCode("eg").str(), "eg");
}

}  // namespace
}  // namespace grinpad
