#include "VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace grinpad {
namespace {

struct VersionCase {
    std::uint32_t ms;
    std::uint32_t ls;
    const char* text;
};

class VersionTextTest : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionTextTest, JoinsTheFourNumbersInDecimal) {
    EXPECT_EQ(VersionText(GetParam().ms, GetParam().ls), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionTextTest,
                         testing::Values(VersionCase{0x10000, 0x73, "1.0.0.115"},
                                         VersionCase{2u << 16 | 10u, 0u << 16 | 7u, "2.10.0.7"},
                                         VersionCase{0, 0, "0.0.0.0"},
                                         VersionCase{0xFFFFFFFF, 0xFFFFFFFF, "65535.65535.65535.65535"},
                                         VersionCase{0x00010002, 0x00030004, "1.2.3.4"},
                                         VersionCase{0xFFFF0000, 0x0000FFFF, "65535.0.0.65535"}));

// A version resource as the resource compiler lays it out: header, key, padding, the fixed
// file information, and then (here) a child block that the reader must not need.
std::vector<unsigned char> VersionBlock(std::uint32_t ms, std::uint32_t ls) {
    std::vector<unsigned char> block;
    auto word = [&](std::uint32_t w) {
        block.push_back(static_cast<unsigned char>(w & 0xFF));
        block.push_back(static_cast<unsigned char>(w >> 8 & 0xFF));
    };
    auto dword = [&](std::uint32_t d) {
        word(d & 0xFFFF);
        word(d >> 16);
    };
    word(0);   // length, set below
    word(52);  // the fixed part's length
    word(0);   // binary
    for (char c : std::string("VS_VERSION_INFO")) word(static_cast<unsigned char>(c));
    word(0);
    while (block.size() % 4) block.push_back(0);
    dword(0xFEEF04BD);
    dword(0x00010000);
    dword(ms);
    dword(ls);
    dword(ms);  // product version
    dword(ls);
    for (int i = 0; i < 7; ++i) dword(0);
    for (char c : std::string("StringFileInfo-ish child")) block.push_back(static_cast<unsigned char>(c));
    block[0] = static_cast<unsigned char>(block.size() & 0xFF);
    block[1] = static_cast<unsigned char>(block.size() >> 8);
    return block;
}

TEST(FixedFileVersion, ReadsTheFileVersionOfAVersionResource) {
    const std::vector<unsigned char> block = VersionBlock(0x00010000, 0x00000073);
    const std::optional<TFileVersion> version = FixedFileVersion(block.data(), block.size());
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(VersionText(version->MS, version->LS), "1.0.0.115");
}

struct DamageCase {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> damage;
};

class FixedFileVersionDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(FixedFileVersionDamage, GivesNothing) {
    std::vector<unsigned char> block = VersionBlock(0x00020003, 0x00040005);
    GetParam().damage(block);
    EXPECT_FALSE(FixedFileVersion(block.data(), block.size()).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedFileVersionDamage,
    testing::Values(
        DamageCase{"Empty", [](auto& b) { b.clear(); }},
        DamageCase{"CutInTheKey", [](auto& b) { b.resize(20); }},
        DamageCase{"CutInTheFixedPart", [](auto& b) { b.resize(40 + 51); }},
        DamageCase{"LengthPastTheData", [](auto& b) { b.resize(100); }},
        DamageCase{"LengthShorterThanItsFixedPart", [](auto& b) { b[0] = 60; b[1] = 0; }},
        DamageCase{"NoFixedPart", [](auto& b) { b[2] = 0; }},
        DamageCase{"AnotherKey", [](auto& b) { b[6] = 'X'; }},
        DamageCase{"KeyNotEnded", [](auto& b) { b[36] = 'X'; }},
        DamageCase{"WrongSignature", [](auto& b) { b[40] ^= 1; }}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(FixedFileVersion, NoBlockAtAll) { EXPECT_FALSE(FixedFileVersion(nullptr, 100).has_value()); }

}  // namespace
}  // namespace grinpad
