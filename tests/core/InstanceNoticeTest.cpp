#include "InstanceNotice.h"

#include <gtest/gtest.h>

#include <utility>

using namespace grinpad;

TEST(InstanceNoticeTest, RoundTripsParameters) {
    const std::vector<std::vector<std::u16string>> cases = {
        {},
        {u""},
        {u"/x", u"with blank", u"Jos\u00e9 \u6f22\u5b57", u"\U0001F600"},
    };
    for (const auto& parameters : cases) {
        const std::vector<std::uint8_t> notice = EncodeInstanceNotice(parameters);
        const auto decoded = DecodeInstanceNotice(notice);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, parameters);
    }
}

TEST(InstanceNoticeTest, LayoutIsCountThenLengthPrefixedUtf16) {
    const std::vector<std::uint8_t> notice = EncodeInstanceNotice({u"a\u00e9", u""});
    const std::vector<std::uint8_t> expected = {2, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0xE9, 0, 0, 0, 0, 0};
    EXPECT_EQ(notice, expected);
}

TEST(InstanceNoticeTest, RejectsMalformedNotices) {
    const std::vector<std::uint8_t> good = EncodeInstanceNotice({u"ab", u"c"});
    auto with = [&](auto change) {
        std::vector<std::uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"empty", {}},
        {"short count", {1, 0}},
        {"truncated", with([](auto& b) { b.pop_back(); })},
        {"odd byte after the last text", with([](auto& b) { b.push_back(0); })},
        {"count larger than content", with([](auto& b) { b[0] = 3; })},
        {"length past the end", with([](auto& b) { b[4] = 0xFF; b[5] = 0xFF; })},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F}},
        {"count over the limit", {0x01, 0x04, 0, 0}},
        {"huge length", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"over the size limit", std::vector<std::uint8_t>(MaxNoticeBytes + 4, 0)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(DecodeInstanceNotice(bytes).has_value());
    }
}
