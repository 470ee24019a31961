/*
 * Pins the stored form of the program's settings: fallback window bounds, the quoted start
 * command, the option names with their orders, and the hotkey rows. A parameterised suite feeds
 * stored bounds to ResolveWindowBounds, while plain tests compare the schema's constants and
 * helpers with literal values. The literals are written out here instead of being derived from the
 * schema, so a changed name, default or order shows up as a failure. The tests share no state and
 * can run in any order.
 */
#include "SettingsSchema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace grinpad::settings {
namespace {

// The outer optional says whether there were stored bounds at all; each field inside TStoredBounds
// is optional too, so a single value can be missing. Fields run top, left, width, height.
struct BoundsCase {
    const char* name;
    std::optional<TStoredBounds> stored;
    TWindowBounds expected;
};

class ResolveBoundsTest : public testing::TestWithParam<BoundsCase> {};

TEST_P(ResolveBoundsTest, TakesStoredValuesOrTheirDefaults) {
    EXPECT_EQ(ResolveWindowBounds(GetParam().stored), GetParam().expected);
}

// The two fallbacks differ in size: no stored bounds at all gives 308 by 295, while bounds with
// nothing in them give 483 by 215, both at 100, 100. Once the outer optional is set, each field
// falls back on its own, so {10, 20, none, 400} becomes {10, 20, 483, 400}. Negative positions are
// kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveBoundsTest,
    testing::Values(BoundsCase{"KeyMissing", std::nullopt, {100, 100, 308, 295}},
                    BoundsCase{"KeyEmpty", TStoredBounds{}, {100, 100, 483, 215}},
                    BoundsCase{"AllStored", TStoredBounds{10, -20, 600, 400}, {10, -20, 600, 400}},
                    BoundsCase{"OnlyWidthMissing", TStoredBounds{10, 20, std::nullopt, 400}, {10, 20, 483, 400}},
                    BoundsCase{"OnlyHeightMissing", TStoredBounds{10, 20, 300, std::nullopt}, {10, 20, 300, 215}},
                    BoundsCase{"OnlyTopStored", TStoredBounds{-5, std::nullopt, std::nullopt, std::nullopt},
                               {-5, 100, 483, 215}}),
    [](const testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

TEST(SettingsSchemaTest, RunValueDataQuotesThePath) {
    // Without the quotes, a command line would break at the space in "Program Files".
    EXPECT_EQ(RunValueData("C:\\Program Files\\Grinpad\\Grinpad.exe"), "\"C:\\Program Files\\Grinpad\\Grinpad.exe\"");
    // The two UTF-8 bytes of the accented letter must come through unchanged.
    EXPECT_EQ(RunValueData("C:\\Users\\Zo\xC3\xAB\\Grinpad.exe"), "\"C:\\Users\\Zo\xC3\xAB\\Grinpad.exe\"");
    EXPECT_EQ(RunValueData(""), "\"\"");
}

TEST(SettingsSchemaTest, EachOptionOrderNamesEveryOptionOnce) {
    for (const auto& order : {OptionLoadOrder, OptionDefaultsOrder, OptionSaveOrder}) {
        std::set<std::string_view> names;
        for (TOption option : order) names.insert(OptionValueName(option));
        // Comparing sets ignores the order and collapses duplicates. An order has six slots, so if
        // one option stood twice, another would be missing and the set would hold five names.
        EXPECT_EQ(names, (std::set<std::string_view>{"AlwaysOnTop", "HideOnMinimize", "StartIconized", "SnapToGrid",
                                                     "AutoRun", "AutoUpdate"}));
    }
}

TEST(SettingsSchemaTest, OptionOrdersAreFixed) {
    // Setting a check box runs its change handler, so these orders are behaviour: each is
    // pinned here as the settings store defines it.
    auto names = [](const std::array<TOption, 6>& order) {
        std::vector<std::string_view> result;
        for (TOption option : order) result.push_back(OptionValueName(option));
        return result;
    };
    const struct {
        const char* what;
        std::array<TOption, 6> order;
        std::vector<std::string_view> expected;
    } cases[] = {
        {"load", OptionLoadOrder,
         {"AlwaysOnTop", "HideOnMinimize", "StartIconized", "SnapToGrid", "AutoRun", "AutoUpdate"}},
        {"defaults", OptionDefaultsOrder,
         {"AutoRun", "AlwaysOnTop", "HideOnMinimize", "StartIconized", "SnapToGrid", "AutoUpdate"}},
        {"save", OptionSaveOrder,
         {"AutoRun", "AlwaysOnTop", "StartIconized", "HideOnMinimize", "SnapToGrid", "AutoUpdate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Vectors compare position by position, which the set test above does not. Load puts
        // AutoRun fifth while the other two put it first, and save has StartIconized before
        // HideOnMinimize where defaults has them the other way round.
        EXPECT_EQ(names(c.order), c.expected);
    }
}

}  // namespace
}  // namespace grinpad::settings

namespace grinpad::settings {
namespace {

TEST(SettingsSchemaTest, HotKeyRowsAndTheirDefaults) {
    EXPECT_EQ(HotKeyValue, "HotKey");
    EXPECT_EQ(UseHotKeyValue, "UseHotKey");
    EXPECT_TRUE(UseHotKeyDefault);
    // Ctrl+Shift+F11: F11 is 0x7A; Ctrl and Shift are 2 and 4 in the modifier bits.
    EXPECT_EQ(HotKeyDefault, 0x67Au);
    // Ties the number to its decoded form: the low byte 0x7A is the key and the 6 above it is 2 +
    // 4, the modifiers. Changing one default without the other fails here.
    EXPECT_EQ(DecodeHotKey(HotKeyDefault), DefaultHotKey);
    // The hotkey's values are none of the six options' names: loading them cannot collide.
    for (TOption option : OptionLoadOrder) {
        EXPECT_NE(OptionValueName(option), HotKeyValue);
        EXPECT_NE(OptionValueName(option), UseHotKeyValue);
    }
}

}  // namespace
}  // namespace grinpad::settings
