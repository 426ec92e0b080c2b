// Module entry of the rendering module.
#include <windows.h>

QUILL_EXPORT BOOL WINAPI DllEntryPoint(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved) { return TRUE; }
