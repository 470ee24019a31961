#pragma once
// Small owners for Win32 handles: each closes, frees or unlocks what it holds when it goes
// out of scope, so no early return or exception can leak a handle.

#include <windows.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace grinpad {

// Registry key (RegCloseKey). The predefined root keys are never owned.
struct RegKeyCloser {
    void operator()(HKEY key) const noexcept
    {
        if (key) {
            RegCloseKey(key);
        }
    }
};
using UniqueHKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegKeyCloser>;

// Kernel object handle (CloseHandle). Empty means null; use AdoptFileHandle for handles
// whose failure value is INVALID_HANDLE_VALUE.
struct HandleCloser {
    void operator()(HANDLE handle) const noexcept
    {
        if (handle && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Takes a handle from CreateFileW and its kin: INVALID_HANDLE_VALUE becomes an empty owner.
inline UniqueHandle AdoptFileHandle(HANDLE handle) noexcept
{
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Memory the system allocated with LocalAlloc for the caller (LocalFree).
struct LocalFreer {
    void operator()(void* memory) const noexcept
    {
        if (memory) {
            LocalFree(static_cast<HLOCAL>(memory));
        }
    }
};
template <typename T = void>
using UniqueLocal = std::unique_ptr<T, LocalFreer>;

// A global memory block that is still ours (GlobalFree). Release it when ownership passes to
// the system, for example to a clipboard or a drop target.
struct GlobalFreer {
    void operator()(HGLOBAL memory) const noexcept
    {
        if (memory) {
            GlobalFree(memory);
        }
    }
};
using UniqueHGlobal = std::unique_ptr<void, GlobalFreer>;

// Keeps a global memory block locked for its lifetime (GlobalLock / GlobalUnlock).
template <typename T = void>
class ScopedGlobalLock {
public:
    explicit ScopedGlobalLock(HGLOBAL memory) noexcept
        : memory_(memory), data_(memory ? static_cast<T*>(GlobalLock(memory)) : nullptr)
    {
    }
    ~ScopedGlobalLock()
    {
        if (data_) {
            GlobalUnlock(memory_);
        }
    }
    ScopedGlobalLock(const ScopedGlobalLock&) = delete;
    ScopedGlobalLock& operator=(const ScopedGlobalLock&) = delete;

    T* get() const noexcept { return data_; }
    explicit operator bool() const noexcept { return data_ != nullptr; }
    // Size of the whole block in bytes (0 when the lock failed).
    SIZE_T size() const noexcept { return data_ ? GlobalSize(memory_) : 0; }

private:
    HGLOBAL memory_;
    T* data_;
};

// GDI object: pen, brush, font, bitmap, region, palette (DeleteObject).
struct GdiObjectDeleter {
    void operator()(void* object) const noexcept
    {
        if (object) {
            DeleteObject(static_cast<HGDIOBJ>(object));
        }
    }
};
template <typename H>
using UniqueGdiObject = std::unique_ptr<std::remove_pointer_t<H>, GdiObjectDeleter>;
using UniqueHBitmap = UniqueGdiObject<HBITMAP>;
using UniqueHBrush = UniqueGdiObject<HBRUSH>;
using UniqueHFont = UniqueGdiObject<HFONT>;
using UniqueHPen = UniqueGdiObject<HPEN>;
using UniqueHRgn = UniqueGdiObject<HRGN>;

// Memory device context from CreateCompatibleDC (DeleteDC).
struct DcDeleter {
    void operator()(HDC dc) const noexcept
    {
        if (dc) {
            DeleteDC(dc);
        }
    }
};
using UniqueMemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

// Selects a GDI object into a device context and selects the previous one back on scope exit.
class ScopedSelectObject {
public:
    ScopedSelectObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~ScopedSelectObject()
    {
        if (previous_ && previous_ != HGDI_ERROR) {
            SelectObject(dc_, previous_);
        }
    }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Icon from CreateIconIndirect, LoadImage without LR_SHARED and the like (DestroyIcon).
struct IconDestroyer {
    void operator()(HICON icon) const noexcept
    {
        if (icon) {
            DestroyIcon(icon);
        }
    }
};
using UniqueHIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

} // namespace grinpad
