// The device transform of page points: zoom, the N-up cell origin, the turn
// of a turned cell and the side offset of front and back pages. Every point
// of the vector layer reaches the printer through TransformPagePoint.
#include "device_transform.h"

#include "command_mode.h"
#include "pdev.h"
#include "spool_stream.h"
#include "units.h"

namespace {

// The layout shift of the side being printed. With duplex printing on a
// printer whose duplex unit is fitted, back sides take the back shift; which
// sides are backs depends on the binding edge and on whether pages or sheets
// are counted (the N-up frame and N-up pages count sheets, from 0).
const POINTL& SideShift(const PDEV* pPdev) {
    BOOL bDuplexUnit = (pPdev->dm.ext.aDevSlots[SLOT_DUPLEX].wFlags & 0x1) != 0;
    if (!bDuplexUnit || pPdev->dm.dm.dmDuplex == DMDUP_SIMPLEX) return pPdev->ptlShiftFront;
    BOOL bByPage = pPdev->dm.ext.wNup == 1 && !pPdev->bDrawingFrame;
    DWORD n = bByPage ? pPdev->psCur.iPage : pPdev->psCur.iSheet;
    BOOL bOdd = (n & 1) != 0;
    BOOL bFront = bByPage ? bOdd : !bOdd;  // page 1 and sheet 0 are fronts
    if (pPdev->dm.ext.dwFeatures & DXF_BINDING) bFront = !bFront;
    return bFront ? pPdev->ptlShiftFront : pPdev->ptlShiftBack;
}

}  // namespace

BOOL IsTurnedPage(const PDEV* pPdev) {
    return pPdev->dm.ext.wNup != 1 && pPdev->wCurOrient != pPdev->dm.dm.dmOrientation;
}

BOOL IsTurnedCell(const PDEV* pPdev) { return IsTurnedPage(pPdev) && !(pPdev->dwDevState & PDEVSTATE_BANDING); }

void TransformPagePoint(PDEV* pPdev, LONG* px, LONG* py, DWORD flXform, LONG dyTurned) {
    LONG x = *px, y = *py;
    BOOL bMove = (flXform & XFORM_MOVE) != 0;
    BOOL bBanding = (pPdev->dwDevState & PDEVSTATE_BANDING) != 0;

    // Moves take page dots; the other emitters get doubled values from their callers.
    if (bMove && (pPdev->dwDevState & PDEVSTATE_DOUBLED) && !bBanding) {
        x *= 2;
        y *= 2;
    }
    LONG zoom = pPdev->wZoomPct;
    BOOL bSkipZoom = (flXform & XFORM_UNZOOMED) && pPdev->bEngineStretch;
    if (zoom != 100 && !bSkipZoom) {
        x = x * zoom / 100;
        y = y * zoom / 100;
    }
    // The cell origin is added whenever N-up is on (N-up always runs with a
    // zoom other than 100). In banding mode the band already holds the cell.
    if (pPdev->dm.ext.wNup != 1 && !(bMove && bBanding)) {
        DWORD iCell = pPdev->psCur.iCell < NUP_CELL_MAX ? pPdev->psCur.iCell : NUP_CELL_MAX - 1;
        LONG mul = pPdev->cCoordMul != 0 ? pPdev->cCoordMul : 1;
        x += (pPdev->arcCell[iCell].left + pPdev->ptlMargin.x) * mul;
        y += (pPdev->arcCell[iCell].top + pPdev->ptlMargin.y) * mul;
    }
    if (bMove && !bBanding) x += pPdev->cmd.lMoveShiftX;
    if (IsTurnedCell(pPdev)) {
        POINTL ptl = {x, y};
        RotatePointInCell(pPdev, &ptl);
        x = ptl.x;
        y = ptl.y - dyTurned;
    }
    const POINTL& shift = SideShift(pPdev);
    *px = x + shift.x;
    *py = y + shift.y;
}

void EmitDevicePoint(PDEV* pPdev, SHORT x, SHORT y) {
    LONG lx = x, ly = y;
    TransformPagePoint(pPdev, &lx, &ly, 0, 0);
    // Written as 16-bit values: the low 16 bits of the 32-bit result are the
    // same as a 16-bit computation would give.
    const BYTE ab[4] = {static_cast<BYTE>(lx >> 8), static_cast<BYTE>(lx), static_cast<BYTE>(ly >> 8),
                        static_cast<BYTE>(ly)};
    WriteSpoolData(pPdev, ab, sizeof ab);
}

void TransformDevicePoint(PDEV* pPdev, POINTL* pptl) { TransformPagePoint(pPdev, &pptl->x, &pptl->y, 0, 0); }

void TransformPenPosition(PDEV* pPdev) { TransformPagePoint(pPdev, &pPdev->cmd.ptlPen.x, &pPdev->cmd.ptlPen.y, 0, 0); }
