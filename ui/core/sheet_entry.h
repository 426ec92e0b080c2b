// What the sheet entry points share with the module's older printer call.
#pragma once

#include <windows.h>

#include <compstui.h>

// CommonPropertySheetUIW from compstui.dll; -1 (the result left as it is)
// when the module or the function is missing.
LONG CallCommonPropertySheetUi(HWND hOwner, PFNPROPSHEETUI pfnSheet, LPARAM lHeader, DWORD* pResult);

// Writes "DAT_Permission" = 1 to the printer's data: TRUE when the handle may
// write printer data.
BOOL WritePermission(HANDLE hPrinter);
