// Filled (and outlined) rectangles: the short form for heights up to 255
// dots, the long form above; the pen ends at the rectangle's position.
#include "command_mode.h"
#include "device_transform.h"
#include "pdev.h"
#include "qrix_opcodes.h"
#include "spool_stream.h"

namespace {

// A printer size as the 16-bit operand: at least 1, at most 0xFFFF.
LONG SizeOperand(LONG v) { return v < 1 ? 1 : (v > 0xFFFF ? 0xFFFF : v); }

}  // namespace

void FillRectangle(PDEV* pPdev, const RECTL* prcl, BOOL bOutline) {
    // A rectangle given with its edges exchanged is the same rectangle.
    LONG left = prcl->left < prcl->right ? prcl->left : prcl->right;
    LONG right = prcl->left < prcl->right ? prcl->right : prcl->left;
    LONG top = prcl->top < prcl->bottom ? prcl->top : prcl->bottom;
    LONG bottom = prcl->top < prcl->bottom ? prcl->bottom : prcl->top;

    LONG h, w;
    LONG zoom = pPdev->wZoomPct;
    if (pPdev->bDrawingFrame) {
        h = bottom - top;
        w = right - left;
    } else {
        // Edges zoomed one by one, as the printer places them.
        h = bottom * zoom / 100 - top * zoom / 100;
        w = right * zoom / 100 - left * zoom / 100;
    }
    BOOL bDoubled = (pPdev->dwDevState & PDEVSTATE_DOUBLED) != 0;
    if (bDoubled) {
        h *= 2;
        w *= 2;
    }
    h = SizeOperand(h);
    w = SizeOperand(w);
    BOOL bTurned = IsTurnedCell(pPdev);
    if (bTurned) {
        LONG t = h;
        h = w;
        w = t;
    }

    BYTE ab[16];
    DWORD cb = 0;
    BOOL bLong = h >= 256;
    if (bLong) {
        ab[cb++] = bOutline ? QRX_FILL_OUTLINE_RECT_LONG : QRX_FILL_RECT_LONG;
        ab[cb++] = 0x00;
        ab[cb++] = static_cast<BYTE>(h >> 8);
        ab[cb++] = static_cast<BYTE>(h);
    } else {
        ab[cb++] = bOutline ? QRX_FILL_OUTLINE_RECT : QRX_FILL_RECT;
        ab[cb++] = static_cast<BYTE>(h);
    }
    ab[cb++] = static_cast<BYTE>(w >> 8);
    ab[cb++] = static_cast<BYTE>(w);
    pPdev->bSheetBlank = FALSE;

    // The position: the page's top-left corner; in a turned cell that corner
    // turns to the bottom-left, so the printer's top lies h above it.
    LONG x = bDoubled ? left * 2 : left;
    LONG y = bDoubled ? top * 2 : top;
    TransformPagePoint(pPdev, &x, &y, 0, bTurned ? h : 0);
    ab[cb++] = static_cast<BYTE>(x >> 8);
    ab[cb++] = static_cast<BYTE>(x);
    ab[cb++] = static_cast<BYTE>(y >> 8);
    ab[cb++] = static_cast<BYTE>(y);
    if (bLong) {
        ab[cb++] = 0x00;
        ab[cb++] = 0x00;
    }
    WriteSpoolData(pPdev, ab, cb);
    pPdev->cmd.ptlPen.x = x;
    pPdev->cmd.ptlPen.y = y;
    pPdev->cmd.bPenValid = TRUE;
}
