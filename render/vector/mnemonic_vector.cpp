// The mnemonic vector dialect: the coordinate set-up of each resolution and
// the path commands with their decimal parameters. Points go through the
// device transform, so a path in a turned N-up cell is turned like the
// binary commands.
#include "device_transform.h"
#include "mnemonic_vector.h"

#include <cstring>

#include "command_mode.h"
#include "pdev.h"
#include "spool_stream.h"

namespace {

// A 28.4 page point in printer dots: page dots, doubled when the job doubles,
// through the device transform.
POINTL DevicePointOfFix(PDEV* pPdev, const POINTL* pptfx) {
    const LONG mul = (pPdev->dwDevState & PDEVSTATE_DOUBLED) ? 2 : 1;
    POINTL ptl = {(pptfx->x >> 4) * mul, (pptfx->y >> 4) * mul};
    TransformDevicePoint(pPdev, &ptl);
    return ptl;
}

// Decimal text of v, no leading zeros, "-" when negative; returns its length.
int FormatDecimal(LONG v, char* psz) {
    char ach[12];
    int n = 0;
    // Through 64 bits, so that the most negative value has a magnitude.
    long long m = v;
    const bool bNeg = m < 0;
    if (bNeg) m = -m;
    do {
        ach[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    int i = 0;
    if (bNeg) psz[i++] = '-';
    while (n > 0) psz[i++] = ach[--n];
    return i;
}

}  // namespace

void SelectVectorScale(PDEV* pPdev) {
    LeaveCommandMode(pPdev);
    const char* psz = "SU1,600,0;IP0,0,608,608;";
    signed char mul = 1;
    switch (pPdev->dm.dm.dmPrintQuality) {
    case 240: psz = "SU1,240,0;IP0,0,243,243;"; break;
    case 400: psz = "SU1,400,0;IP0,0,405,405;"; break;
    case 200:
        psz = "SU1,400,0;IP0,0,405,405;";
        mul = 2;
        break;
    case 1200: psz = "SU1,1200,0;IP0,0,1215,1215;"; break;
    case 300: mul = 2; break;
    default: break;
    }
    WriteMnemonic(pPdev, psz);
    pPdev->cCoordMul = mul;
    // Cleared only by the cache reset.
    if (mul == 2) pPdev->dwDevState |= PDEVSTATE_DOUBLED;
}

void WriteMnemonic(PDEV* pPdev, const char* psz) { WriteSpoolData(pPdev, psz, static_cast<DWORD>(strlen(psz))); }

BOOL WriteDecimalList(PDEV* pPdev, const LONG* pl, DWORD c) {
    char ach[256];
    int cch = 0;
    for (DWORD i = 0; i < c; ++i) {
        char achNum[12];
        const int n = FormatDecimal(pl[i], achNum);
        if (cch + n >= 255) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return FALSE;
        }
        memcpy(ach + cch, achNum, static_cast<size_t>(n));
        cch += n;
        if (i + 1 < c) ach[cch++] = ',';
    }
    return WriteSpoolData(pPdev, ach, static_cast<DWORD>(cch));
}

void WriteNewPath(PDEV* pPdev) { WriteMnemonic(pPdev, "NP;"); }

void WriteMoveAbsolute(PDEV* pPdev, const POINTL* pptfx) {
    const POINTL ptl = DevicePointOfFix(pPdev, pptfx);
    if (pPdev->cmd.bPenValid && pPdev->cmd.ptlPen.x == ptl.x && pPdev->cmd.ptlPen.y == ptl.y) return;
    const LONG al[2] = {ptl.x, ptl.y};
    WriteMnemonic(pPdev, "MA");
    WriteDecimalList(pPdev, al, 2);
    WriteMnemonic(pPdev, ";");
    pPdev->cmd.ptlPen = ptl;
    pPdev->cmd.bPenValid = TRUE;
}

void WritePolylineRelative(PDEV* pPdev, const POINTL* pptfx) {
    const POINTL ptl = DevicePointOfFix(pPdev, pptfx);
    const LONG al[2] = {ptl.x - pPdev->cmd.ptlPen.x, ptl.y - pPdev->cmd.ptlPen.y};
    WriteDecimalList(pPdev, al, 2);
    pPdev->bSheetBlank = FALSE;
    pPdev->cmd.ptlPen = ptl;
}

void WriteBezierRelative(PDEV* pPdev, const POINTL* p1, const POINTL* p2, const POINTL* p3) {
    POINTL a = *p1, b = *p2, c = *p3;
    TransformDevicePoint(pPdev, &a);
    TransformDevicePoint(pPdev, &b);
    TransformDevicePoint(pPdev, &c);
    const POINTL& pen = pPdev->cmd.ptlPen;
    const LONG al[6] = {a.x - pen.x, a.y - pen.y, b.x - a.x, b.y - a.y, c.x - b.x, c.y - b.y};
    WriteDecimalList(pPdev, al, 6);
    pPdev->bSheetBlank = FALSE;
    pPdev->cmd.ptlPen = c;
}

void WriteStroke(PDEV* pPdev) {
    WriteMnemonic(pPdev, "ST;");
    pPdev->bSheetBlank = FALSE;
}

void WriteFill(PDEV* pPdev, FLONG flOptions) {
    WriteMnemonic(pPdev, (flOptions & FP_WINDINGMODE) ? "FL;" : "EF;");
    pPdev->bSheetBlank = FALSE;
}
