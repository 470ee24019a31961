#pragma once
// Keys pressed on the real window through the program's own message loop, and the clipboard
// read and written as another program does it: what the keyboard and hotkey tests share.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "Application.h"

namespace grinpad::test {

// Runs what is waiting in the queue through the program's own message loop step, so
// dialog keys and shortcuts take the same way as in the running program.
inline void PumpThroughLoop(int milliseconds = 30) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;
            Application().ProcessMessage(msg);
        }
        Sleep(5);
    } while (GetTickCount() < end);
}

// Holds Ctrl and Shift as the keyboard state says, for the keys sent meanwhile.
class TModifiers {
public:
    TModifiers(bool ctrl, bool shift) {
        GetKeyboardState(saved_);
        BYTE state[256];
        std::copy(std::begin(saved_), std::end(saved_), std::begin(state));
        state[VK_CONTROL] = state[VK_LCONTROL] = ctrl ? 0x80 : 0;
        state[VK_SHIFT] = state[VK_LSHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(state);
    }
    ~TModifiers() { SetKeyboardState(saved_); }
    TModifiers(const TModifiers&) = delete;
    TModifiers& operator=(const TModifiers&) = delete;

private:
    BYTE saved_[256] = {};
};

// A key pressed and released on the window that has the focus, through the message loop.
inline void PressKey(WORD key, bool ctrl = false, bool shift = false) {
    TModifiers modifiers(ctrl, shift);
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr) << "no window has the focus";
    const UINT down = key == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
    const UINT up = key == VK_F10 ? WM_SYSKEYUP : WM_KEYUP;
    PostMessageW(focus, down, key, static_cast<LPARAM>(1 | (scan << 16)));
    PostMessageW(focus, up, key, static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
    PumpThroughLoop();
}

inline std::wstring TextOf(HWND hwnd) {
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    return text;
}

// The clipboard's text in one format, read the way another program reads it.
template <typename Char>
std::optional<std::basic_string<Char>> ClipboardText(UINT format) {
    if (!OpenClipboard(nullptr)) return std::nullopt;
    std::optional<std::basic_string<Char>> text;
    if (HANDLE data = GetClipboardData(format)) {
        if (const auto* chars = static_cast<const Char*>(GlobalLock(data))) {
            text = std::basic_string<Char>(chars);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}
inline std::optional<std::wstring> ClipboardUnicode() { return ClipboardText<wchar_t>(CF_UNICODETEXT); }
inline std::optional<std::string> ClipboardAnsi() { return ClipboardText<char>(CF_TEXT); }

inline void PutOnClipboard(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto* units = static_cast<wchar_t*>(GlobalLock(block));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, units);
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

}  // namespace grinpad::test
