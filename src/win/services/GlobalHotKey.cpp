#include "GlobalHotKey.h"

#include <commctrl.h>

#include "WinText.h"

namespace grinpad {

bool TGlobalHotKey::Register(HWND window, int id, THotKeyChord chord, DWORD* error) {
    Unregister();
    if (!RegisterHotKey(window, id, chord.Modifiers | MOD_NOREPEAT, chord.Key)) {
        if (error) *error = GetLastError();
        return false;
    }
    window_ = window;
    id_ = id;
    chord_ = chord;
    return true;
}

bool TGlobalHotKey::Replace(HWND window, int id, THotKeyChord chord, DWORD* error) {
    const bool held = Registered();
    const HWND heldWindow = window_;
    const int heldId = id_;
    const THotKeyChord heldChord = chord_;
    if (Register(window, id, chord, error)) return true;
    if (held) Register(heldWindow, heldId, heldChord);
    return false;
}

void TGlobalHotKey::Unregister() {
    if (!window_) return;
    UnregisterHotKey(window_, id_);
    window_ = nullptr;
}

THotKeyChord ChordFromHotKeyControl(WORD value) {
    const unsigned flags = HIBYTE(value);
    unsigned modifiers = 0;
    if (flags & HOTKEYF_CONTROL) modifiers |= ModCtrl;
    if (flags & HOTKEYF_ALT) modifiers |= ModAlt;
    if (flags & HOTKEYF_SHIFT) modifiers |= ModShift;
    return {modifiers, LOBYTE(value)};
}

WORD HotKeyControlValue(THotKeyChord chord) {
    BYTE flags = 0;
    if (chord.Modifiers & ModCtrl) flags |= HOTKEYF_CONTROL;
    if (chord.Modifiers & ModAlt) flags |= HOTKEYF_ALT;
    if (chord.Modifiers & ModShift) flags |= HOTKEYF_SHIFT;
    if (IsExtendedKey(chord.Key)) flags |= HOTKEYF_EXT;
    return MAKEWORD(static_cast<BYTE>(chord.Key), flags);
}

WORD HotKeyControlValueOfStored(std::uint32_t stored) {
    if (stored & ~0xFFFu) return 0;
    const THotKeyChord chord = DecodeHotKey(stored);
    if (chord.Modifiers & ModWin) return 0;
    return HotKeyControlValue(chord);
}

std::string LayoutKeyName(unsigned key) {
    const bool punctuation = (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDF) || key == 0xE2;
    if (!punctuation) return {};
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    wchar_t name[64] = {};
    if (scan == 0 || GetKeyNameTextW(static_cast<LONG>(scan << 16), name, 64) <= 0) return {};
    return Narrow(name);
}

}  // namespace grinpad
