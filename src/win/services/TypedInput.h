#pragma once
// Typing text into another program's window as the keyboard would: brought to the front,
// then the text as Unicode key events (KEYEVENTF_UNICODE), so that it arrives as typed text
// in any program and under any keyboard layout. Nothing goes through the clipboard.

#include <windows.h>

#include <functional>
#include <string_view>

namespace grinpad {

// Brings the window's top-level window to the front and waits (at most timeoutMs, handling
// only messages sent to this thread) until its thread has taken the activation and the
// keyboard focus. False when it did not come to the front.
bool BringToFront(HWND window, DWORD timeoutMs = 1000);

// Whether Windows would drop input sent from here to the window's program without a word:
// it runs at a higher integrity level than this one (a program run as administrator), or
// its level cannot be read (a program of another account, whose process or token this one
// may not open), which is taken as refusing.
bool RefusesInputFromHere(HWND window);

// Whether Ctrl, Alt, Shift or a Windows key is held down on the keyboard now (as the
// keyboard has it, not as this thread last saw it: the keys may have gone down while another
// program had the keyboard). Text typed meanwhile would reach a program as shortcuts.
bool ModifierKeysHeld();

// Sends the text as typed characters to whatever has the keyboard focus. True when every
// event was taken.
bool SendTypedText(std::wstring_view text);

// Lets go of the modifier keys (ModCtrl, ModShift, ModAlt of HotKey.h) in the eyes of the
// program in front, when they are up on the keyboard. A hotkey's modifiers go down while the
// program has the keyboard, but their release reaches the program the hotkey brought up, so
// the first program still sees them held and would read typed characters as Ctrl+( or
// Alt+w. An Alt released this way opens no menu: a key that means nothing goes first.
void SendModifierRelease(unsigned modifiers);

// Every call to SendInput goes through this function; tests put their own in its place
// (one that refuses, as SendInput does when another program's input is blocked). An empty
// function restores SendInput.
using TSendInput = std::function<UINT(UINT count, INPUT* inputs, int size)>;
void SetSendInput(TSendInput sendInput);

}  // namespace grinpad
