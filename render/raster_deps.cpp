// Stand-ins for the clip rectangle and the vector-scale set-up the raster
// writers call, until the clip and pen-attribute emitters bring theirs. They
// are weak definitions: the real functions replace them at link time.
#include <windows.h>

#include "command_mode.h"
#include "device_transform.h"
#include "pdev.h"
#include "raster_deps.h"
#include "spool_stream.h"
#include "units.h"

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

PENDING void SetClipRectangle(PDEV* pPdev, RECTL* prcl) {
    RECTL r = *prcl;
    const BOOL bBanding = (pPdev->dwDevState & PDEVSTATE_BANDING) != 0;
    const BOOL bDoubled = (pPdev->dwDevState & PDEVSTATE_DOUBLED) != 0;
    const BOOL bTurned = IsTurnedCell(pPdev);
    const WORD Z = pPdev->wZoomPct;
    LONG h, w;
    POINTL pos;
    if (!pPdev->bDrawingFrame) {
        pPdev->clip.bClipPathCached = FALSE;
        const RECTL& pa = pPdev->prForm.rclPrintable;
        const SHORT sDpi = pPdev->dm.dm.dmPrintQuality;
        LONG W, H;
        if (pPdev->dm.ext.wNup == 1 && bBanding) {
            W = ConvertMicronsToDots((pa.right - pa.left) * Z / 100, sDpi);
            H = ConvertMicronsToDots((pa.bottom - pa.top) * Z / 100, sDpi);
        } else {
            W = ConvertMicronsToDots(pa.right - pa.left, sDpi) + 1;
            H = ConvertMicronsToDots(pa.bottom - pa.top, sDpi) + 1;
        }
        if (r.left <= W && r.top <= H && r.right >= 0 && r.bottom >= 0) {
            if (r.left < 0) r.left = 0;
            if (r.top < 0) r.top = 0;
            if (r.right > W) r.right = W;
            if (r.bottom > H) r.bottom = H;
        } else {
            r = {0, 0, W, H};
        }
    }
    if (bTurned) {
        h = r.right - r.left;
        w = r.bottom - r.top;
        pos = {r.right, r.top};
    } else {
        h = r.bottom - r.top;
        w = r.right - r.left;
        pos = {r.left, r.top};
    }
    if (Z != 100) {
        h = h * Z / 100;
        w = w * Z / 100;
    }
    if (bDoubled) {
        h *= 2;
        w *= 2;
    }
    if (bBanding && bDoubled) pos = {pos.x * 2, pos.y * 2};
    LONG tx = pos.x, ty = pos.y;
    TransformPagePoint(pPdev, &tx, &ty, XFORM_MOVE, 0);
    const RECTL& sent = pPdev->clip.rclClipSent;
    if (sent.left == tx && sent.top == ty && sent.right == tx + w && sent.bottom == ty + h) {
        pPdev->clip.bClipChanged = FALSE;
        return;
    }
    pPdev->clip.bClipChanged = TRUE;
    LONG he = h, we = w;
    if (Z != 100) {
        he += bDoubled ? 2 : 1;
        we += bDoubled ? 2 : 1;
    }
    MoveToPoint(pPdev, &pos);
    if (he > 255) {
        BYTE ab[] = {0xB2, 0, static_cast<BYTE>(he >> 8), static_cast<BYTE>(he), static_cast<BYTE>(we >> 8),
                     static_cast<BYTE>(we), 0, 0};
        WriteSpoolData(pPdev, ab, sizeof ab);
    } else {
        BYTE ab[] = {0xB1, static_cast<BYTE>(he), static_cast<BYTE>(we >> 8), static_cast<BYTE>(we)};
        WriteSpoolData(pPdev, ab, sizeof ab);
    }
    const POINTL& pen = pPdev->cmd.ptlPen;
    pPdev->clip.rclClipSent = {pen.x, pen.y, pen.x + w, pen.y + h};
}
