// What the whole printer-interface module shares: its own module handle,
// through which it finds its resources (bitmaps, icons, default tables).
#pragma once

#include <windows.h>

extern HMODULE g_hInterfaceModule;
