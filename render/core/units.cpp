// Micrometres to dots and the turned-cell helpers.
#include "units.h"

#include <cstdint>

#include "pdev.h"
#include "spool_stream.h"

namespace {

// a * b / c rounded up for non-negative operands (a remainder adds 1).
int64_t MulDivUp(int64_t a, int64_t b, int64_t c) {
    int64_t p = a * b;
    return p / c + (p % c != 0 ? 1 : 0);
}

// The dots of a non-negative length.
int64_t MicronsToDotsMagnitude(int64_t v, int64_t dpi) {
    int64_t u = MulDivUp(v, 240, 25400);  // 240-dpi units, the printer's grid
    switch (dpi) {
    case 240: return u;
    case 200: return MulDivUp(u, 400, 240) / 2;
    case 300: return MulDivUp(u, 600, 240) / 2;
    default: return dpi > 0 ? MulDivUp(u, dpi, 240) : 0;
    }
}

}  // namespace

LONG ConvertMicronsToDots(LONG lMicrons, SHORT sDpi) {
    // Rounded by magnitude, so a shift to the left is the mirror of the same
    // shift to the right, and 1 micrometre is never 0 dots on either side.
    int64_t v = lMicrons;
    int64_t dots = v < 0 ? -MicronsToDotsMagnitude(-v, sDpi) : MicronsToDotsMagnitude(v, sDpi);
    return static_cast<LONG>(dots);
}

void RotatePointInCell(PDEV* pPdev, POINTL* pptl) {
    DWORD iCell = pPdev->psCur.iCell < NUP_CELL_MAX ? pPdev->psCur.iCell : NUP_CELL_MAX - 1;
    const RECTL& rcl = pPdev->arcCell[iCell];
    LONG mul = pPdev->cCoordMul != 0 ? pPdev->cCoordMul : 1;
    LONG l = rcl.left * mul, t = rcl.top * mul, b = rcl.bottom * mul;
    LONG x = pptl->x, y = pptl->y;
    pptl->x = y + l - t;
    pptl->y = l + b - x;
}

BOOL WriteCellAngle(PDEV* pPdev, WORD wAngle) {
    DWORD a = static_cast<DWORD>(wAngle) + 90;
    if (a >= 360) a -= 360;
    return WriteBigEndian16(pPdev, static_cast<WORD>(a));
}

void SwapDwords(DWORD* pdw1, DWORD* pdw2) {
    DWORD t = *pdw1;
    *pdw1 = *pdw2;
    *pdw2 = t;
}
