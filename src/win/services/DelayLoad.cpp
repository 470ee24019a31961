// The DLLs that the program loads when first used (see cmake/DelayLoad.cmake) come from
// system32, whatever search path the process has: the delay-load helper asks this hook
// before it loads one. A program that users run from their Downloads folder must never
// pick up a DLL of the same name lying beside it.

#include <windows.h>

#include <delayimp.h>

namespace {

FARPROC WINAPI LoadFromSystem32(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
    return reinterpret_cast<FARPROC>(LoadLibraryExA(info->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

}  // namespace

// The helper's notification hook. Every program linking the Windows layer keeps it (the
// layer's link options name it), so it replaces the run time's empty one.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = LoadFromSystem32;
}
