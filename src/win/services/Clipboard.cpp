#include "Clipboard.h"

#include <cstring>
#include <string>

#include "ScopedHandles.h"
#include "WinText.h"

namespace grinpad {

namespace {

// A movable global block holding the bytes, ready to hand to the clipboard.
UniqueHGlobal MakeBlock(const void* bytes, size_t size) {
    UniqueHGlobal block(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!block) return nullptr;
    ScopedGlobalLock<unsigned char> lock(block.get());
    if (!lock) return nullptr;
    std::memcpy(lock.get(), bytes, size);
    return block;
}

// Another program may hold the clipboard for a moment: try a few times before giving up.
bool OpenClipboardWithRetry(HWND owner) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(20);
    }
    return false;
}

}  // namespace

bool CopyTextToClipboard(HWND owner, std::string_view text) {
    const std::wstring units = Widen(text);
    UniqueHGlobal unicode = MakeBlock(units.c_str(), (units.size() + 1) * sizeof(wchar_t));
    if (!unicode) return false;

    if (!OpenClipboardWithRetry(owner)) return false;
    bool done = EmptyClipboard() != FALSE;
    // The clipboard owns the block once it has taken it. The 8-bit forms are left to
    // Windows, which makes them from this text when a program asks.
    if (done && SetClipboardData(CF_UNICODETEXT, unicode.get()))
        unicode.release();
    else
        done = false;
    CloseClipboard();
    return done;
}

}  // namespace grinpad
