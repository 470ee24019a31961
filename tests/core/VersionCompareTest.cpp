#include <gtest/gtest.h>

#include <string>

#include "Errors.h"
#include "VersionCompare.h"

namespace grinpad {
namespace {

struct VersionCase {
    const char* name;
    std::string online;
    std::string current;
    bool newer;
};

class IsNewerVersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(IsNewerVersionTest, ComparesWeights) {
    EXPECT_EQ(IsNewerVersion(GetParam().online, GetParam().current), GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsNewerVersionTest,
    testing::Values(VersionCase{"NextBuild", "1.0.0.116", "1.0.0.115", true},
                    VersionCase{"Equal", "1.0.0.115", "1.0.0.115", false},
                    VersionCase{"Older", "1.0.0.114", "1.0.0.115", false},
                    VersionCase{"ReleaseOverBuild", "1.0.1.0", "1.0.0.9999", true},
                    VersionCase{"MajorStep", "2.0.0.0", "1.9.9.9999", true},
                    // The weights overlap: 1.10.0.0 weighs as much as 2.0.0.0, and build 10000 as release 1.
                    VersionCase{"SecondFieldOverlaps", "1.10.0.0", "2.0.0.0", false},
                    VersionCase{"SecondFieldOverlapsBack", "2.0.0.0", "1.10.0.0", false},
                    VersionCase{"FourthFieldOverlaps", "1.0.0.10000", "1.0.1.0", false},
                    VersionCase{"FourthFieldAboveOverlap", "1.0.0.10001", "1.0.1.0", true},
                    VersionCase{"EmptyOnline", "", "1.0.0.115", false},
                    VersionCase{"OnlineWithoutDot", "2", "1.0.0.115", false},
                    VersionCase{"CurrentWithoutDot", "2.0.0.0", "", false},
                    // Unsigned comparison of 32-bit sums: 4295 * 1000000 wraps to 32704 (below 1.0.0.115's
                    // 1000115), and a negative part is a large unsigned number.
                    VersionCase{"WrapsAround", "4295.0.0.0", "1.0.0.115", false},
                    VersionCase{"NegativeIsLargeUnsigned", "-1.0.0.0", "1.0.0.115", true},
                    // Five parts shift the current version's items by one: B is 1.0.0.0.
                    VersionCase{"FivePartsShift", "1.0.0.115.1", "0.0.0", true}),
    [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

struct VersionErrorCase {
    const char* name;
    std::string online;
    std::string current;
    bool listError;
    std::string message;
};

class IsNewerVersionErrorTest : public testing::TestWithParam<VersionErrorCase> {};

TEST_P(IsNewerVersionErrorTest, RaisesThePlatformsError) {
    const VersionErrorCase& c = GetParam();
    try {
        IsNewerVersion(c.online, c.current);
        ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
        EXPECT_TRUE(c.listError);
        EXPECT_EQ(std::string(e.what()), c.message);
    } catch (const EConvertError& e) {
        EXPECT_FALSE(c.listError);
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsNewerVersionErrorTest,
    testing::Values(VersionErrorCase{"TwoPartsOnline", "1.1", "1.0.0.115", true, "List index (6) out of bounds"},
                    VersionErrorCase{"ThreePartsBoth", "1.0.0", "1.0.0", true, "List index (6) out of bounds"},
                    VersionErrorCase{"NotAnInteger", "1.0.0.x", "1.0.0.115", false, "\"x\" is an invalid integer"},
                    VersionErrorCase{"EmptyPart", "1..0.1", "1.0.0.115", false, "\"\" is an invalid integer"},
                    VersionErrorCase{"BadCurrent", "1.0.0.1", "1.0.0.11a", false, "\"11a\" is an invalid integer"},
                    // A conversion error met before the missing item wins.
                    VersionErrorCase{"ConvertBeforeIndex", "1.x", "1.0", false, "\"x\" is an invalid integer"},
                    VersionErrorCase{"TooBig", "1.0.0.4294967296", "1.0.0.1", false,
                                     "\"4294967296\" is an invalid integer"}),
    [](const testing::TestParamInfo<VersionErrorCase>& info) { return std::string(info.param.name); });

TEST(VersionFieldsTest, FourSixteenBitDecimalFieldsOnly) {
    EXPECT_EQ(VersionFields("1.0.0.115"), (TVersionFields{1, 0, 0, 115}));
    EXPECT_EQ(VersionFields("65535.0.0065535.0"), (TVersionFields{65535, 0, 65535, 0}));
    for (const char* text : {"", "1", "1.0.0", "1.0.0.1.5", "1..0.1", "1.0.0.", ".1.0.0", "1.0.0.65536",
                             "1.0.0.99999999999", "1.0.0.-1", "1.0.0.+1", "1.0.0. 1", "1.0.0.1a", "1.0.0.x"}) {
        EXPECT_FALSE(VersionFields(text).has_value()) << text;
    }
}

struct FieldsCase {
    std::string newer, older;
    bool isNewer, same;
};

TEST(VersionFieldsTest, ComparesFieldByFieldWithNoSpill) {
    for (const FieldsCase& c : {FieldsCase{"1.0.0.116", "1.0.0.115", true, false},
                                FieldsCase{"1.0.0.115", "1.0.0.115", false, true},
                                FieldsCase{"1.0.0.0115", "1.0.0.115", false, true},
                                FieldsCase{"1.1.0.0", "1.0.11.0", true, false},
                                FieldsCase{"1.0.11.0", "1.1.0.0", false, false},
                                FieldsCase{"1.0.1.0", "1.0.0.20000", true, false},
                                FieldsCase{"2.0.0.0", "1.65535.65535.65535", true, false},
                                FieldsCase{"1.0.0.116", "", false, false},
                                FieldsCase{"", "", false, false},
                                FieldsCase{"1.0.0.116", "1.0.0.11a", false, false}}) {
        EXPECT_EQ(IsNewerByFields(c.newer, c.older), c.isNewer) << c.newer << " over " << c.older;
        EXPECT_EQ(IsSameVersionByFields(c.newer, c.older), c.same) << c.newer << " as " << c.older;
    }
}

}  // namespace
}  // namespace grinpad
