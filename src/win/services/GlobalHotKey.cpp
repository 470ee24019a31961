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
    return MAKEWORD(static_cast<BYTE>(chord.Key), flags);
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
