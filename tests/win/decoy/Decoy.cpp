// A DLL that lies beside the test program and nowhere else: a DLL loaded from system32 only
// must not be it.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
