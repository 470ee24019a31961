#include "HotKey.h"

#include <gtest/gtest.h>

#include <string>

namespace grinpad {
namespace {

constexpr unsigned VkF11 = 0x7A, VkF12 = 0x7B, VkDelete = 0x2E, VkEscape = 0x1B, VkTab = 0x09, VkSpace = 0x20,
                   VkHome = 0x24, VkNext = 0x22, VkOem1 = 0xBA, VkShift = 0x10, VkLControl = 0xA2, VkNumpad7 = 0x67;

struct ChordCase {
    const char* what;
    THotKeyChord chord;
    THotKeyProblem problem;
    const char* text;
};

class HotKeyCheckTest : public testing::TestWithParam<ChordCase> {};

TEST_P(HotKeyCheckTest, JudgesTheChordAndNamesIt) {
    const ChordCase& c = GetParam();
    EXPECT_EQ(CheckHotKey(c.chord), c.problem);
    EXPECT_EQ(HotKeyText(c.chord), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HotKeyCheckTest,
    testing::Values(
        ChordCase{"Default", DefaultHotKey, THotKeyProblem::None, "Ctrl+Shift+F11"},
        ChordCase{"CtrlAltF11", {ModCtrl | ModAlt, VkF11}, THotKeyProblem::None, "Ctrl+Alt+F11"},
        ChordCase{"CtrlShiftLetter", {ModCtrl | ModShift, 'E'}, THotKeyProblem::None, "Ctrl+Shift+E"},
        ChordCase{"AltShiftDigit", {ModAlt | ModShift, '7'}, THotKeyProblem::None, "Alt+Shift+7"},
        ChordCase{
            "CtrlAltShiftHome", {ModCtrl | ModAlt | ModShift, VkHome}, THotKeyProblem::None, "Ctrl+Alt+Shift+Home"},
        ChordCase{"CtrlAltPageDown", {ModCtrl | ModAlt, VkNext}, THotKeyProblem::None, "Ctrl+Alt+Page Down"},
        ChordCase{"CtrlAltNumpad", {ModCtrl | ModAlt, VkNumpad7}, THotKeyProblem::None, "Ctrl+Alt+Num 7"},
        // AltGr is Ctrl+Alt: with a letter, digit, punctuation key or space it types a
        // character on some layouts (Ctrl+Alt+E is the euro sign on several).
        ChordCase{"AltGrLetter", {ModCtrl | ModAlt, 'E'}, THotKeyProblem::TypesCharacter, "Ctrl+Alt+E"},
        ChordCase{
            "AltGrShiftLetter", {ModCtrl | ModAlt | ModShift, 'A'}, THotKeyProblem::TypesCharacter, "Ctrl+Alt+Shift+A"},
        ChordCase{"AltGrDigit", {ModCtrl | ModAlt, '2'}, THotKeyProblem::TypesCharacter, "Ctrl+Alt+2"},
        ChordCase{"AltGrPunctuation", {ModCtrl | ModAlt, VkOem1}, THotKeyProblem::TypesCharacter, "Ctrl+Alt+;"},
        ChordCase{"AltGrSpace", {ModCtrl | ModAlt, VkSpace}, THotKeyProblem::TypesCharacter, "Ctrl+Alt+Space"},
        // Programs' own shortcuts have one modifier; a key alone or with Shift is typing.
        ChordCase{"CtrlOnly", {ModCtrl, 'S'}, THotKeyProblem::FewModifiers, "Ctrl+S"},
        ChordCase{"AltOnly", {ModAlt, VkF11}, THotKeyProblem::FewModifiers, "Alt+F11"},
        ChordCase{"ShiftOnly", {ModShift, VkF11}, THotKeyProblem::FewModifiers, "Shift+F11"},
        ChordCase{"KeyAlone", {0, VkF11}, THotKeyProblem::FewModifiers, "F11"},
        ChordCase{"WindowsKey", {ModWin | ModCtrl, 'E'}, THotKeyProblem::WindowsKey, "Ctrl+Win+E"},
        ChordCase{"NoKey", {ModCtrl | ModAlt, 0}, THotKeyProblem::NoKey, "Ctrl+Alt"},
        ChordCase{"ModifierAsKey", {ModCtrl | ModAlt, VkShift}, THotKeyProblem::NoKey, "Ctrl+Alt"},
        ChordCase{"SideModifierAsKey", {ModAlt | ModShift, VkLControl}, THotKeyProblem::NoKey, "Alt+Shift"},
        ChordCase{"Nothing", {}, THotKeyProblem::NoKey, ""},
        // Windows' own chords, and F12, which belongs to debuggers.
        ChordCase{"SecureAttention", {ModCtrl | ModAlt, VkDelete}, THotKeyProblem::Reserved, "Ctrl+Alt+Delete"},
        ChordCase{"TaskManager", {ModCtrl | ModShift, VkEscape}, THotKeyProblem::Reserved, "Ctrl+Shift+Esc"},
        ChordCase{"StickySwitcher", {ModCtrl | ModAlt, VkTab}, THotKeyProblem::Reserved, "Ctrl+Alt+Tab"},
        ChordCase{"SwitchBack", {ModAlt | ModShift, VkTab}, THotKeyProblem::Reserved, "Alt+Shift+Tab"},
        ChordCase{"F12", {ModCtrl | ModAlt, VkF12}, THotKeyProblem::Reserved, "Ctrl+Alt+F12"}),
    [](const testing::TestParamInfo<ChordCase>& info) { return std::string(info.param.what); });

TEST(HotKeyTest, StoredFormRoundTripsAndRefusesStrayBits) {
    for (THotKeyChord chord : {DefaultHotKey, THotKeyChord{ModCtrl | ModShift, 'E'},
                               THotKeyChord{ModCtrl | ModAlt | ModShift | ModWin, 0xFE}, THotKeyChord{}}) {
        EXPECT_EQ(DecodeHotKey(EncodeHotKey(chord)), chord) << HotKeyText(chord);
    }
    EXPECT_EQ(EncodeHotKey({ModCtrl | ModShift, 'E'}), 0x645u);
    // A number that is no chord of this form loads as no chord, which asks for a key.
    for (std::uint32_t stored : {0x1000u, 0xFFFFFFFFu, 0x80000345u}) {
        EXPECT_EQ(DecodeHotKey(stored), THotKeyChord{}) << stored;
        EXPECT_EQ(CheckHotKey(DecodeHotKey(stored)), THotKeyProblem::NoKey);
    }
}

TEST(HotKeyTest, AStoredNumberIsJudgedOnAllItsBits) {
    const struct {
        std::uint32_t stored;
        THotKeyProblem problem;
    } cases[] = {
        {0x67A, THotKeyProblem::None},       {0x0010067A, THotKeyProblem::NoKey},  // a chord of the form, with a stray
                                                                                   // bit above it
        {0x87A, THotKeyProblem::WindowsKey},                                       // Win+F11
        {0xE7A, THotKeyProblem::WindowsKey},  // Win+Ctrl+Shift+F11: the Windows key is not dropped
        {0x645, THotKeyProblem::None},       {0x245, THotKeyProblem::FewModifiers}, {0, THotKeyProblem::NoKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(CheckStoredHotKey(c.stored), c.problem);
    }
}

TEST(HotKeyTest, ExtendedKeysAreTheOnesWhoseScanCodeIsAlsoAKeypadKey) {
    for (unsigned key : {VkHome, VkNext, VkDelete, 0x25u, 0x28u, 0x2Du, 0x6Fu, 0x90u, 0x5Bu, 0xADu})
        EXPECT_TRUE(IsExtendedKey(key)) << key;
    for (unsigned key : {VkF11, VkNumpad7, unsigned{'E'}, VkSpace, VkEscape, VkTab, VkOem1, 0x6Au, 0x13u})
        EXPECT_FALSE(IsExtendedKey(key)) << key;
}

TEST(HotKeyTest, KeyNamesOfTheLayoutReplaceTheBuiltInOnes) {
    EXPECT_EQ(HotKeyText({ModCtrl | ModShift, 0xBA}, "\xC3\x9C"), "Ctrl+Shift+\xC3\x9C");  // Ü on a German layout
    EXPECT_EQ(HotKeyInUseText(DefaultHotKey), "Ctrl+Shift+F11 is in use by another program");
    EXPECT_EQ(HotKeyReadyText(DefaultHotKey), "Ctrl+Shift+F11 brings Grinpad up from any program");
}

TEST(HotKeyTest, ProblemTextsSayWhatIsWrongAndNameTheChord) {
    EXPECT_EQ(HotKeyProblemText(DefaultHotKey, THotKeyProblem::None), "");
    EXPECT_EQ(HotKeyProblemText({ModCtrl | ModAlt, 'E'}, THotKeyProblem::TypesCharacter),
              "Ctrl+Alt+E types a character on some keyboard layouts: choose a key such as F11");
    EXPECT_EQ(HotKeyProblemText({ModCtrl, 'S'}, THotKeyProblem::FewModifiers),
              "Ctrl+S is too easily taken from other programs: use two of Ctrl, Alt and Shift");
    EXPECT_EQ(HotKeyProblemText({}, THotKeyProblem::NoKey), "Press the hotkey: two of Ctrl, Alt and Shift with a key");
    EXPECT_EQ(HotKeyProblemText({ModCtrl | ModAlt, VkDelete}, THotKeyProblem::Reserved),
              "Ctrl+Alt+Delete belongs to Windows: choose another key");
}

TEST(HotKeyTest, TargetNameIsTheProgramPartOfTheCaptionShortened) {
    const struct {
        const char* caption;
        const char* name;
    } cases[] = {
        {"Untitled - Notepad", "Notepad"},
        {"notes.txt - Notepad", "Notepad"},
        {"Notepad", "Notepad"},
        {"a - b - Visual Studio Code", "Visual Studio Code"},
        {"Page title \xE2\x80\x94 Mozilla Firefox", "Mozilla Firefox"},
        {"Chat \xE2\x80\x93 Skype", "Skype"},
        {"  Skype  ", "Skype"},
        {"Trailing dash - ", "Trailing dash -"},
        {"", ""},
        // Cut at 40 characters, three of them the dots, never inside a character.
        {"A program whose name is far too long for any status bar", "A program whose name is far too long ..."},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9x",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(TargetName(c.caption), c.name);
    }
}

TEST(HotKeyTest, StatusTextsNameTheCodeAndTheTarget) {
    EXPECT_EQ(SummonStatusText(0, "Untitled - Notepad"), "Enter types (smile) into Notepad");
    EXPECT_EQ(SummonStatusText(5, ""), "Enter types (wink) into the window you came from");
    EXPECT_EQ(SummonStatusText(-1, "Untitled - Notepad"), "");
    EXPECT_EQ(SummonStatusText(114, "Untitled - Notepad"), "");
    EXPECT_EQ(TypedStatusText(5, "Untitled - Notepad"), "Typed (wink) into Notepad");
    EXPECT_EQ(SummonBehindStatusText("Untitled - Notepad"), "Grinpad is not in front: click it to type into Notepad");
    EXPECT_EQ(SummonBehindStatusText(""), "Grinpad is not in front: click it to type into the window you came from");
    EXPECT_EQ(TypeFailedStatusText(5, "Untitled - Notepad", TTypeFailure::TargetGone, true),
              "The window you came from is gone: copied (wink) to the clipboard");
    EXPECT_EQ(TypeFailedStatusText(5, "Admin - Registry Editor", TTypeFailure::TargetRefused, true),
              "Registry Editor did not take typed text: copied (wink) to the clipboard");
    EXPECT_EQ(TypeFailedStatusText(5, "Untitled - Notepad", TTypeFailure::TargetRefused, false),
              "Notepad did not take typed text: could not copy (wink) to the clipboard either");
}

}  // namespace
}  // namespace grinpad
