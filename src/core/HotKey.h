#pragma once
// The summon hotkey: a chord of modifiers and one key, the form it is stored in, whether it
// can serve as a hotkey that is taken from every program, and the texts that name it.
// Key codes and modifier bits are Windows' own values (virtual-key codes, and the MOD_
// bits that RegisterHotKey takes).

#include <cstdint>
#include <string>
#include <string_view>

#include "InsertAs.h"

namespace grinpad {

// Modifier bits of a chord.
inline constexpr unsigned ModAlt = 0x1;
inline constexpr unsigned ModCtrl = 0x2;
inline constexpr unsigned ModShift = 0x4;
inline constexpr unsigned ModWin = 0x8;

struct THotKeyChord {
    unsigned Modifiers = 0;  // ModAlt, ModCtrl, ModShift, ModWin
    unsigned Key = 0;        // a virtual-key code; 0 for none
    friend bool operator==(const THotKeyChord&, const THotKeyChord&) = default;
};

// Ctrl+Shift+F11: a function key types no character on any keyboard layout, and without Alt
// AltGr (Ctrl+Alt) plays no part; Windows gives the chord no meaning, and unlike Ctrl+Alt with
// a function key it reaches programs under X too (X servers switch consoles on those).
inline constexpr THotKeyChord DefaultHotKey{ModCtrl | ModShift, 0x7A};

// The stored form: the key code in bits 0 to 7 and the modifier bits in bits 8 to 11.
constexpr std::uint32_t EncodeHotKey(THotKeyChord chord) {
    return (chord.Key & 0xFFu) | ((chord.Modifiers & 0xFu) << 8);
}
// A stored number with bits outside that form gives the empty chord, which asks for a key.
constexpr THotKeyChord DecodeHotKey(std::uint32_t stored) {
    if (stored & ~0xFFFu) return {};
    return {(stored >> 8) & 0xFu, stored & 0xFFu};
}

// Why a chord cannot be the hotkey.
enum class THotKeyProblem {
    None,
    NoKey,           // no key, or only modifiers
    WindowsKey,      // chords with the Windows key belong to Windows
    FewModifiers,    // no Ctrl or Alt, or only one modifier: programs' own shortcuts look so
    TypesCharacter,  // Ctrl+Alt with a key that AltGr turns into a character on some layouts
    Reserved,        // a chord of Windows itself, or F12, which belongs to debuggers
};

THotKeyProblem CheckHotKey(THotKeyChord chord);
// The same rule for a stored number, on all its bits: bits outside the stored form make it no
// chord (NoKey), and the Windows key counts as it does in a chord.
THotKeyProblem CheckStoredHotKey(std::uint32_t stored);

// Keys whose scan code comes with the extended prefix (Home, the arrows, Insert, Delete, the
// keypad's divide key...): without it the same scan code names a keypad key (Home is the
// keypad's 7), so a key name looked up from the scan code needs to know.
bool IsExtendedKey(unsigned key);

// "Ctrl+Alt+F11". `keyName` names the key instead of the built-in name when not empty (the
// keyboard layout's own name of a punctuation key).
std::string HotKeyText(THotKeyChord chord, std::string_view keyName = {});

// Texts of the Tools page and the status bar.
std::string HotKeyProblemText(THotKeyChord chord, THotKeyProblem problem, std::string_view keyName = {});
std::string HotKeyInUseText(THotKeyChord chord, std::string_view keyName = {});
std::string HotKeyReadyText(THotKeyChord chord, std::string_view keyName = {});
std::string HotKeyOffText();

// The name of the program a window caption belongs to, short enough for the status bar:
// the part after the last " - " (as in "Untitled - Notepad"), at most MaxTargetNameLength
// characters, with "..." where it is cut.
inline constexpr std::size_t MaxTargetNameLength = 40;
std::string TargetName(std::string_view caption);

// While Grinpad is summoned: "Enter types (smile) into Notepad" ("Enter types the (smile)
// emoji into Notepad" when the emoji is handed over).
std::string SummonStatusText(int index, std::string_view targetCaption, TInsertAs as = TInsertAs::Code);
// The summon showed Grinpad, but Windows kept the keyboard with another window (it refused the
// switch to the front): "Grinpad is not in front: click it to type into Notepad".
std::string SummonBehindStatusText(std::string_view targetCaption);
// After Enter: the code (or the emoji) reached the target as typed text.
std::string TypedStatusText(int index, std::string_view targetCaption, TInsertAs as = TInsertAs::Code);

// How typing into the target ended when it did not: the code went to the clipboard instead
// (or could not go there either).
enum class TTypeFailure {
    TargetGone,     // the window is closed, or there was none
    TargetRefused,  // it refuses input from this program, or did not come back to the front
};
std::string TypeFailedStatusText(int index, std::string_view targetCaption, TTypeFailure failure, bool copied,
                                 TInsertAs as = TInsertAs::Code);

}  // namespace grinpad
