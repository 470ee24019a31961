#include "HotKey.h"

#include "BoardGeometry.h"
#include "BoardKeyboard.h"
#include "EmoticonEmoji.h"

namespace grinpad {

namespace {

// Virtual-key codes the rules name.
constexpr unsigned VkBack = 0x08, VkTab = 0x09, VkReturn = 0x0D, VkShift = 0x10, VkControl = 0x11, VkMenu = 0x12,
                   VkPause = 0x13, VkCapital = 0x14, VkEscape = 0x1B, VkSpace = 0x20, VkPrior = 0x21, VkNext = 0x22,
                   VkEnd = 0x23, VkHome = 0x24, VkLeft = 0x25, VkUp = 0x26, VkRight = 0x27, VkDown = 0x28,
                   VkSnapshot = 0x2C, VkInsert = 0x2D, VkDelete = 0x2E, VkLWin = 0x5B, VkRWin = 0x5C, VkApps = 0x5D,
                   VkNumpad0 = 0x60, VkMultiply = 0x6A, VkAdd = 0x6B, VkSubtract = 0x6D, VkDecimal = 0x6E,
                   VkDivide = 0x6F, VkF1 = 0x70, VkF12 = 0x7B, VkF24 = 0x87, VkNumLock = 0x90, VkScroll = 0x91,
                   VkLShift = 0xA0, VkRMenu = 0xA5;

bool IsModifierKey(unsigned key) {
    return key == VkShift || key == VkControl || key == VkMenu || key == VkLWin || key == VkRWin ||
           (key >= VkLShift && key <= VkRMenu);
}

bool IsLetterOrDigit(unsigned key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }

// The punctuation keys (VK_OEM_*), whose characters depend on the keyboard layout.
bool IsPunctuationKey(unsigned key) {
    return (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDF) || key == 0xE2;
}

// Keys that type a character, on some layout, when AltGr (Ctrl+Alt) is held with them.
bool TypesCharacterWithAltGr(unsigned key) { return IsLetterOrDigit(key) || IsPunctuationKey(key) || key == VkSpace; }

int CountBits(unsigned v) {
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

bool IsReserved(THotKeyChord chord) {
    // F12 belongs to the debugger whatever the modifiers (RegisterHotKey's own rule).
    if (chord.Key == VkF12) return true;
    const unsigned m = chord.Modifiers;
    if (m == (ModCtrl | ModAlt) && chord.Key == VkDelete) return true;    // secure attention
    if (m == (ModCtrl | ModShift) && chord.Key == VkEscape) return true;  // Task Manager
    if (m == (ModCtrl | ModAlt) && chord.Key == VkTab) return true;       // task switcher that stays open
    if (m == (ModAlt | ModShift) && (chord.Key == VkTab || chord.Key == VkEscape)) return true;  // window switching
    return false;
}

std::string KeyName(unsigned key) {
    if (IsLetterOrDigit(key)) return std::string(1, static_cast<char>(key));
    if (key >= VkF1 && key <= VkF24) return "F" + std::to_string(key - VkF1 + 1);
    if (key >= VkNumpad0 && key <= VkNumpad0 + 9) return "Num " + std::to_string(key - VkNumpad0);
    switch (key) {
        case VkBack:
            return "Backspace";
        case VkTab:
            return "Tab";
        case VkReturn:
            return "Enter";
        case VkPause:
            return "Pause";
        case VkCapital:
            return "Caps Lock";
        case VkEscape:
            return "Esc";
        case VkSpace:
            return "Space";
        case VkPrior:
            return "Page Up";
        case VkNext:
            return "Page Down";
        case VkEnd:
            return "End";
        case VkHome:
            return "Home";
        case VkLeft:
            return "Left";
        case VkUp:
            return "Up";
        case VkRight:
            return "Right";
        case VkDown:
            return "Down";
        case VkSnapshot:
            return "Print Screen";
        case VkInsert:
            return "Insert";
        case VkDelete:
            return "Delete";
        case VkApps:
            return "Menu";
        case VkMultiply:
            return "Num *";
        case VkAdd:
            return "Num +";
        case VkSubtract:
            return "Num -";
        case VkDecimal:
            return "Num .";
        case VkDivide:
            return "Num /";
        case VkNumLock:
            return "Num Lock";
        case VkScroll:
            return "Scroll Lock";
        // Punctuation as on a US layout; the shell gives the layout's own names where it can.
        case 0xBA:
            return ";";
        case 0xBB:
            return "=";
        case 0xBC:
            return ",";
        case 0xBD:
            return "-";
        case 0xBE:
            return ".";
        case 0xBF:
            return "/";
        case 0xC0:
            return "`";
        case 0xDB:
            return "[";
        case 0xDC:
            return "\\";
        case 0xDD:
            return "]";
        case 0xDE:
            return "'";
        case 0xDF:
            return "OEM 8";
        case 0xE2:
            return "<";
        default:
            break;
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string code = "Key 0x";
    code += hex[(key >> 4) & 0xF];
    code += hex[key & 0xF];
    return code;
}

}  // namespace

THotKeyProblem CheckHotKey(THotKeyChord chord) {
    if (chord.Key == 0 || chord.Key > 0xFE || IsModifierKey(chord.Key)) return THotKeyProblem::NoKey;
    if (chord.Modifiers & ModWin) return THotKeyProblem::WindowsKey;
    if (chord.Modifiers & ~(ModCtrl | ModAlt | ModShift)) return THotKeyProblem::NoKey;
    if (!(chord.Modifiers & (ModCtrl | ModAlt)) || CountBits(chord.Modifiers) < 2) return THotKeyProblem::FewModifiers;
    if (IsReserved(chord)) return THotKeyProblem::Reserved;
    if ((chord.Modifiers & ModCtrl) && (chord.Modifiers & ModAlt) && TypesCharacterWithAltGr(chord.Key))
        return THotKeyProblem::TypesCharacter;
    return THotKeyProblem::None;
}

THotKeyProblem CheckStoredHotKey(std::uint32_t stored) {
    // A number with bits outside the form decodes as no chord.
    return CheckHotKey(DecodeHotKey(stored));
}

bool IsExtendedKey(unsigned key) {
    switch (key) {
        case 0x03:  // Break (Ctrl+Pause)
        case VkPrior:
        case VkNext:
        case VkEnd:
        case VkHome:
        case VkLeft:
        case VkUp:
        case VkRight:
        case VkDown:
        case VkSnapshot:
        case VkInsert:
        case VkDelete:
        case VkLWin:
        case VkRWin:
        case VkApps:
        case VkDivide:
        case VkNumLock:
        case 0xA3:  // right Ctrl
        case VkRMenu:
            return true;
        default:
            // The browser, volume, media and launch keys.
            return key >= 0xA6 && key <= 0xB7;
    }
}

std::string HotKeyText(THotKeyChord chord, std::string_view keyName) {
    std::string text;
    if (chord.Modifiers & ModCtrl) text += "Ctrl+";
    if (chord.Modifiers & ModAlt) text += "Alt+";
    if (chord.Modifiers & ModShift) text += "Shift+";
    if (chord.Modifiers & ModWin) text += "Win+";
    if (chord.Key == 0 || IsModifierKey(chord.Key)) {
        if (!text.empty()) text.pop_back();
        return text;
    }
    text += keyName.empty() ? KeyName(chord.Key) : std::string(keyName);
    return text;
}

std::string HotKeyProblemText(THotKeyChord chord, THotKeyProblem problem, std::string_view keyName) {
    const std::string name = HotKeyText(chord, keyName);
    switch (problem) {
        case THotKeyProblem::None:
            return {};
        case THotKeyProblem::NoKey:
            return "Press the hotkey: two of Ctrl, Alt and Shift with a key";
        case THotKeyProblem::WindowsKey:
            return name + " belongs to Windows: use Ctrl, Alt and Shift";
        case THotKeyProblem::FewModifiers:
            return name + " is too easily taken from other programs: use two of Ctrl, Alt and Shift";
        case THotKeyProblem::TypesCharacter:
            return name + " types a character on some keyboard layouts: choose a key such as F11";
        case THotKeyProblem::Reserved:
            return name + " belongs to Windows: choose another key";
    }
    return {};
}

std::string HotKeyInUseText(THotKeyChord chord, std::string_view keyName) {
    return HotKeyText(chord, keyName) + " is in use by another program";
}

std::string HotKeyReadyText(THotKeyChord chord, std::string_view keyName) {
    return HotKeyText(chord, keyName) + " brings Grinpad up from any program";
}

std::string HotKeyOffText() { return "The hotkey is off"; }

namespace {

// Cuts UTF-8 text to at most `limit` characters, never inside a character.
std::string CutCharacters(std::string_view text, std::size_t limit, bool& cut) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        if (characters == limit) {
            cut = true;
            return std::string(text.substr(0, i));
        }
        ++characters;
    }
    cut = false;
    return std::string(text);
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string IntoTarget(std::string_view caption) {
    const std::string name = TargetName(caption);
    return name.empty() ? std::string("the window you came from") : name;
}

}  // namespace

std::string TargetName(std::string_view caption) {
    std::string_view name = Trimmed(caption);
    // "Document - Program": the program's name is the last part.
    for (std::string_view separator : {" - ", " \xE2\x80\x93 ", " \xE2\x80\x94 "}) {  // hyphen, en dash, em dash
        const std::size_t at = name.rfind(separator);
        if (at != std::string_view::npos && !Trimmed(name.substr(at + separator.size())).empty())
            name = Trimmed(name.substr(at + separator.size()));
    }
    bool cut = false;
    std::string shortened = CutCharacters(name, MaxTargetNameLength, cut);
    if (cut) {
        bool again = false;
        shortened = CutCharacters(shortened, MaxTargetNameLength - 3, again) + "...";
    }
    return shortened;
}

std::string SummonStatusText(int index, std::string_view targetCaption, TInsertAs as) {
    if (!IsEmoticonIndex(index)) return {};
    return "Enter types " + HandedOverName(index, as) + " into " + IntoTarget(targetCaption);
}

std::string SummonBehindStatusText(std::string_view targetCaption) {
    return "Grinpad is not in front: click it to type into " + IntoTarget(targetCaption);
}

std::string TypedStatusText(int index, std::string_view targetCaption, TInsertAs as) {
    if (!IsEmoticonIndex(index)) return {};
    return "Typed " + HandedOverName(index, as) + " into " + IntoTarget(targetCaption);
}

std::string TypeFailedStatusText(int index, std::string_view targetCaption, TTypeFailure failure, bool copied,
                                 TInsertAs as) {
    if (!IsEmoticonIndex(index)) return {};
    const std::string why = failure == TTypeFailure::TargetGone
                                ? std::string("The window you came from is gone")
                                : IntoTarget(targetCaption) + " did not take typed text";
    return why + (copied ? ": copied " + HandedOverName(index, as) + " to the clipboard"
                         : ": could not copy " + HandedOverName(index, as) + " to the clipboard either");
}

}  // namespace grinpad
