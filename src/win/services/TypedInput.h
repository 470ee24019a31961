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

// Whether the window's program runs at a higher integrity level than this one (a program
// run as administrator): Windows then drops input sent from here without a word.
bool RefusesInputFromHere(HWND window);

// Sends the text as typed characters to whatever has the keyboard focus. True when every
// event was taken.
bool SendTypedText(std::wstring_view text);

// Every call to SendInput goes through this function; tests put their own in its place
// (one that refuses, as SendInput does when another program's input is blocked). An empty
// function restores SendInput.
using TSendInput = std::function<UINT(UINT count, INPUT* inputs, int size)>;
void SetSendInput(TSendInput sendInput);

}  // namespace grinpad
