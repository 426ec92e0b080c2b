// What the driver tells GDI about the device: GDIINFO and DEVINFO.
#pragma once

#include <windows.h>
#include <winddi.h>

typedef struct _PDEV PDEV;

// GDIINFO (at most cjCaps bytes copied to pCaps); sets up the halftone state.
// *pulPatternSize receives the halftone pattern size chosen.
void FillGdiInfo(PDEV* pPdev, ULONG cjCaps, ULONG* pCaps, ULONG* pulPatternSize);

// DEVINFO (at most cjDevInfo bytes copied), with the palette; FALSE when the
// palette cannot be made.
BOOL FillDevInfo(PDEV* pPdev, ULONG cjDevInfo, DEVINFO* pDevInfo, ULONG ulPatternSize);
