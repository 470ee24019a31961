#include "VersionInfo.h"

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
}  // namespace grinpad
