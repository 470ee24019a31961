#pragma once
// Message boxes. Every box the program shows goes through ShowMessageBox, so that the
// in-process tests can answer them instead of a person.

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace grinpad {

// Text and caption are UTF-8; flags are the MB_* flags of MessageBoxW. Returns the
// button chosen (IDYES, IDNO, IDOK...).
int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, UINT flags);

// "Confirm" question with Yes and No, No being the default button. True for Yes.
bool AskConfirm(HWND owner, std::string_view text);
// "Warning" box with an OK button.
void ShowWarning(HWND owner, std::string_view text);

// Replaces the real MessageBoxW, for tests. An empty function restores it.
using MessageBoxHook = std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT flags)>;
void SetMessageBoxHook(MessageBoxHook hook);

// The default error handling: an exception that escapes an event handler is shown in a
// message box with its message, and the program goes on.
void ShowException(const std::exception& e);
// Where ShowException puts its box: the owner window and the caption, asked at each error.
// The application object answers (its main window and its title); unanswered, a box has
// neither.
struct TErrorBoxPlace {
    HWND Owner = nullptr;
    std::string Caption;
};
void SetErrorBoxPlace(std::function<TErrorBoxPlace()> place);
// Whether Windows is ending the session (asked, and not called off): errors are then
// recorded instead of shown. The main window's handlers of the session's end set it.
bool SessionEnding();
void SetSessionEnding(bool ending);
// Records an error that nobody may be asked about (Windows is ending the session): it goes
// to the debugger's output, never into a box.
void RecordError(const std::exception& e);

}  // namespace grinpad
