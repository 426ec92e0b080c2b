// Stand-in for the vector-scale set-up the raster writers call, until the
// pen-attribute emitters bring theirs. A weak definition: the real function
// replaces it at link time.
#include <windows.h>

#include "command_mode.h"
#include "pdev.h"
#include "raster_deps.h"
#include "spool_stream.h"

#define PENDING __attribute__((weak))

PENDING void SelectVectorScale(PDEV* pPdev) {
    LeaveCommandMode(pPdev);
    const char* psz = "SU1,600,0;IP0,0,608,608;";
    signed char mul = 1;
    switch (pPdev->dm.dm.dmPrintQuality) {
        case 240: psz = "SU1,240,0;IP0,0,243,243;"; break;
        case 400: psz = "SU1,400,0;IP0,0,405,405;"; break;
        case 200: psz = "SU1,400,0;IP0,0,405,405;"; mul = 2; break;
        case 1200: psz = "SU1,1200,0;IP0,0,1215,1215;"; break;
        case 300: mul = 2; break;
        default: break;
    }
    WriteSpoolData(pPdev, psz, static_cast<DWORD>(lstrlenA(psz)));
    pPdev->cCoordMul = mul;
    if (mul == 2) pPdev->dwDevState |= PDEVSTATE_DOUBLED;
}
