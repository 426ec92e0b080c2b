// Module entry of the printer-interface module.
#include <windows.h>

QUILL_EXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD dwReason, LPVOID lpReserved) { return TRUE; }
