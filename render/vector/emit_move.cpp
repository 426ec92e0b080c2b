// Moves of the printer's current position: the shortest of the three move
// commands, left out when the pen already stands at the target.
#include "command_mode.h"
#include "device_transform.h"
#include "pdev.h"
#include "qrix_opcodes.h"
#include "spool_stream.h"

namespace {

BOOL FitsByte(LONG v) { return v >= -128 && v <= 127; }
BOOL FitsShort(LONG v) { return v >= -32768 && v <= 32767; }

void MoveTo(PDEV* pPdev, const POINTL* pptl, DWORD flXform) {
    LONG x = pptl->x, y = pptl->y;
    TransformPagePoint(pPdev, &x, &y, flXform, 0);
    COMMANDSTATE* pcs = &pPdev->cmd;
    if (pcs->bPenValid && pcs->ptlPen.x == x && pcs->ptlPen.y == y) return;

    BYTE ab[8];
    DWORD cb;
    if (FitsByte(x) && FitsShort(y)) {
        // B6 x8 y16
        ab[0] = QRX_MOVE_X8;
        ab[1] = static_cast<BYTE>(x);
        ab[2] = static_cast<BYTE>(y >> 8);
        ab[3] = static_cast<BYTE>(y);
        cb = 4;
    } else if (FitsByte(y) && FitsShort(x)) {
        // B7 y8 x16
        ab[0] = QRX_MOVE_Y8;
        ab[1] = static_cast<BYTE>(y);
        ab[2] = static_cast<BYTE>(x >> 8);
        ab[3] = static_cast<BYTE>(x);
        cb = 4;
    } else {
        // B8 00 x16 y32
        ab[0] = QRX_MOVE_LONG;
        ab[1] = 0x00;
        ab[2] = static_cast<BYTE>(x >> 8);
        ab[3] = static_cast<BYTE>(x);
        ab[4] = static_cast<BYTE>(y >> 24);
        ab[5] = static_cast<BYTE>(y >> 16);
        ab[6] = static_cast<BYTE>(y >> 8);
        ab[7] = static_cast<BYTE>(y);
        cb = 8;
    }
    WriteSpoolData(pPdev, ab, cb);
    pcs->ptlPen.x = x;
    pcs->ptlPen.y = y;
    pcs->bPenValid = TRUE;
}

}  // namespace

void MoveToPoint(PDEV* pPdev, const POINTL* pptl) { MoveTo(pPdev, pptl, XFORM_MOVE); }

void MoveToPointUnzoomed(PDEV* pPdev, const POINTL* pptl) { MoveTo(pPdev, pptl, XFORM_MOVE | XFORM_UNZOOMED); }
