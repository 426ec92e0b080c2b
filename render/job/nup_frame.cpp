// The frame of an N-up cell: the outline of the scaled page inside its cell
// in one of three line kinds, or corner marks on the cell. Drawn at page end
// (or after the band) with N-up held at 1 and zoom 100, in grey, clipped to
// the cell.
#include <windows.h>

#include "clip_region.h"
#include "command_mode.h"
#include "device_transform.h"
#include "job_settings.h"
#include "last_sent.h"
#include "mnemonic_vector.h"
#include "nup_frame.h"
#include "page_control.h"
#include "pdev.h"
#include "qrix_opcodes.h"
#include "spool_stream.h"

namespace {

const BYTE kFrameGray = 0x10;   // AD 00 10 4F: the black pen, printed grey
const BYTE kFrameBrush = 0x00;  // A5 01 00 00: the frame's solid brush

// AC s a b unless the printer holds the style s.
void SendLineStyle(PDEV* pPdev, BYTE s, BYTE a, BYTE b) {
    if (pPdev->cmd.LastSent.bLastLineStyle == s) return;
    const BYTE ab[4] = {QRX_LINE_STYLE, s, a, b};
    WriteSpoolData(pPdev, ab, sizeof ab);
    pPdev->cmd.LastSent.bLastLineStyle = s;
}

// The width of the third line kind by resolution.
WORD DottedFrameWidth(SHORT sDpi) {
    switch (sDpi) {
    case 240: return 1;
    case 200:
    case 400: return 2;
    case 1200: return 6;
    default: return 3;
    }
}

// The arm of a corner mark: a tenth of an inch.
LONG CornerArm(SHORT sDpi) {
    switch (sDpi) {
    case 240: return 24;
    case 400: return 40;
    case 300: return 30;
    case 200: return 20;
    case 1200: return 120;
    default: return 60;
    }
}

// One corner mark: a move to its start and a polyline of two points.
void DrawCorner(PDEV* pPdev, POINTL p0, POINTL p1, POINTL p2) {
    MoveToPoint(pPdev, &p0);
    const BYTE ab[4] = {QRX_POLYLINE, 0x00, 0x00, 0x02};
    WriteSpoolData(pPdev, ab, sizeof ab);
    const LONG mul = (pPdev->dwDevState & PDEVSTATE_DOUBLED) ? 2 : 1;
    EmitDevicePoint(pPdev, static_cast<SHORT>(p1.x * mul), static_cast<SHORT>(p1.y * mul));
    EmitDevicePoint(pPdev, static_cast<SHORT>(p2.x * mul), static_cast<SHORT>(p2.y * mul));
    pPdev->cmd.ptlPen = POINTL{p2.x * mul, p2.y * mul};
    TransformPenPosition(pPdev);
    pPdev->cmd.bPenValid = TRUE;
}

}  // namespace

void DrawNupFrame(PDEV* pPdev) {
    const WORD wZoom = pPdev->wZoomPct;
    pPdev->wZoomPct = 100;
    const SHORT sDpi = JobDpi(pPdev);
    if (pPdev->wScaleDpi != static_cast<WORD>(sDpi)) {
        SelectVectorScale(pPdev);
        pPdev->wScaleDpi = static_cast<WORD>(sDpi);
    }
    const DWORD iCell = pPdev->psCur.iCell < NUP_CELL_MAX ? pPdev->psCur.iCell : NUP_CELL_MAX - 1;
    RECTL rclCell = pPdev->arcCell[iCell];
    RECTL rclClip = rclCell;
    SetClipRectangle(pPdev, &rclClip);

    const WORD wKind = pPdev->dm.ext.wNupFrame;
    if (wKind >= 1 && wKind <= 3) {
        SelectMixRop(pPdev, 0xF0F0);
        SendPenGray(pPdev, kFrameGray);
        SendSolidBrushGray(pPdev, kFrameBrush);
        if (wKind == 1) {
            SetLineWidth(pPdev, 1);
            SendLineStyle(pPdev, 0x00, 0x00, 0x00);
        } else if (wKind == 2) {
            SetLineWidth(pPdev, 1);
            SendLineStyle(pPdev, 0x01, 0x06, 0x00);
        } else {
            SetLineWidth(pPdev, DottedFrameWidth(sDpi));
            SendLineStyle(pPdev, 0x02, 0x02, 0x00);
        }
        const RECTL rclPage = {rclCell.left + pPdev->ptlMargin.x, rclCell.top + pPdev->ptlMargin.y,
                               rclCell.right - pPdev->ptlMargin.x, rclCell.bottom - pPdev->ptlMargin.y};
        FillRectangle(pPdev, &rclPage, TRUE);
    } else if (wKind == 4) {
        SetLineWidth(pPdev, 1);
        SelectMixRop(pPdev, 0xF0F0);
        SendPenGray(pPdev, kFrameGray);
        SendLineStyle(pPdev, 0x00, 0x00, 0x00);
        const LONG w = CornerArm(sDpi);
        const DWORD dwBanding = pPdev->dwDevState & PDEVSTATE_BANDING;
        pPdev->dwDevState &= ~PDEVSTATE_BANDING;
        const LONG l = rclCell.left, t = rclCell.top, r = rclCell.right, b = rclCell.bottom;
        DrawCorner(pPdev, POINTL{l, t + w}, POINTL{l, t}, POINTL{l + w, t});
        DrawCorner(pPdev, POINTL{r - w - 1, t}, POINTL{r - 1, t}, POINTL{r - 1, t + w});
        DrawCorner(pPdev, POINTL{r - 1, b - w - 1}, POINTL{r - 1, b - 1}, POINTL{r - w - 1, b - 1});
        DrawCorner(pPdev, POINTL{l + w, b - 1}, POINTL{l, b - 1}, POINTL{l, b - w - 1});
        pPdev->dwDevState |= dwBanding;
    }
    pPdev->wZoomPct = wZoom;
}
