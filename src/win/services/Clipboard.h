#pragma once
// The clipboard: the program puts text there only on the user's explicit copy command.

#include <windows.h>

#include <string_view>

namespace grinpad {

// Replaces the clipboard's content with the UTF-8 text as CF_UNICODETEXT. Programs that
// ask for 8-bit text (CF_TEXT, CF_OEMTEXT) get Windows' own conversion of it, in the code
// page of the keyboard language the text was copied under, as with any Unicode program's
// copy. `owner` becomes the clipboard's owner. Returns false when the clipboard could not
// be opened or filled; the clipboard is then left as another program holds it.
bool CopyTextToClipboard(HWND owner, std::string_view text);

}  // namespace grinpad
