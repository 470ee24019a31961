#pragma once
// A system-wide hotkey (RegisterHotKey) held for a window, and given back when the holder
// goes. The chord's bits are the core's (THotKeyChord), which are Windows' own MOD_ bits.

#include <windows.h>

#include <string>

#include "HotKey.h"

namespace grinpad {

class TGlobalHotKey {
public:
    TGlobalHotKey() = default;
    ~TGlobalHotKey() { Unregister(); }
    TGlobalHotKey(const TGlobalHotKey&) = delete;
    TGlobalHotKey& operator=(const TGlobalHotKey&) = delete;

    // Registers the chord for the window under the id (held down, it fires once). Returns
    // false with the system's error code when it cannot: ERROR_HOTKEY_ALREADY_REGISTERED
    // when another program holds the chord.
    bool Register(HWND window, int id, THotKeyChord chord, DWORD* error = nullptr);
    // Registers the chord in place of the one held now, which is held on when the new one
    // cannot be had: a chord taken by another program changes nothing.
    bool Replace(HWND window, int id, THotKeyChord chord, DWORD* error = nullptr);
    void Unregister();
    bool Registered() const { return window_ != nullptr; }
    THotKeyChord Chord() const { return chord_; }

private:
    HWND window_ = nullptr;
    int id_ = 0;
    THotKeyChord chord_{};
};

// The hotkey control's value (key code in the low byte, HOTKEYF_ flags in the high byte) as
// a chord, and back. The control has no Windows key: a chord with it loses it. An extended
// key carries HOTKEYF_EXT, so that the control names Home as Home and not as the keypad's 7.
THotKeyChord ChordFromHotKeyControl(WORD value);
WORD HotKeyControlValue(THotKeyChord chord);
// What the control shows of a stored number: its chord, or nothing (0) when the number has
// what the control cannot show (the Windows key, bits outside the stored form).
WORD HotKeyControlValueOfStored(std::uint32_t stored);

// The keyboard layout's name of a punctuation key ("Ü"), or empty for every other key,
// which the core names itself.
std::string LayoutKeyName(unsigned key);

}  // namespace grinpad
