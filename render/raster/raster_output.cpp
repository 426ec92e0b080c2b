// The raster image writers: the image command with its choice of raw or
// delta-row data and its placement test, the band writer for sheets of one
// cell (with the cut at the printable width), the N-up cell writer, and the
// quarter turn of an image for a turned cell.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "alloc_list.h"
#include "clip_region.h"
#include "command_mode.h"
#include "device_transform.h"
#include "last_sent.h"
#include "mnemonic_vector.h"
#include "pdev.h"
#include "raster.h"
#include "spool_stream.h"
#include "units.h"

namespace {

// The raster operation of every image: with 1 as black, source OR
// destination, so black pixels are added and white ones leave the page.
const BYTE kImageRop = 0xEE;

// Printable width and height in the stream's grid.
void PrintableDots(const PDEV* pPdev, LONG* pPW, LONG* pPH) {
    LONG mul = (pPdev->dwDevState & PDEVSTATE_DOUBLED) ? 2 : 1;
    *pPW = static_cast<LONG>(pPdev->cxPrintDots) * mul;
    *pPH = static_cast<LONG>(pPdev->cyPrintDots) * mul;
}

// v x zoom / 100, truncated.
LONG Zoomed(LONG v, WORD wZoom) { return static_cast<LONG>(static_cast<long long>(v) * wZoom / 100); }

// Resolution, raster operation and the leaving of command mode that both
// writers do before they place an image.
void PrepareImage(PDEV* pPdev) {
    LeaveCommandMode(pPdev);
    WORD wDpi = static_cast<WORD>(pPdev->dm.dm.dmPrintQuality);
    if (wDpi != pPdev->wScaleDpi) {
        pPdev->wScaleDpi = wDpi;
        SelectVectorScale(pPdev);
    }
    SendRasterOpPair(pPdev, kImageRop, kImageRop);
}

// MoveToPoint of a point already zoomed and scaled by the caller: the zoom is
// held at 100 for the call so that it is not applied twice.
void MoveUnscaled(PDEV* pPdev, LONG x, LONG y) {
    WORD wZoom = pPdev->wZoomPct;
    pPdev->wZoomPct = 100;
    POINTL ptl = {x, y};
    MoveToPoint(pPdev, &ptl);
    pPdev->wZoomPct = wZoom;
}

// Raw image data: the inverse of cRows rows of cbRow bytes, each row cbStride
// bytes after the one before, a piece at a time.
void WriteInvertedRows(PDEV* pPdev, const BYTE* pBits, DWORD cRows, DWORD cbRow, DWORD cbStride) {
    BYTE ab[512];
    for (DWORD r = 0; r < cRows; ++r) {
        const BYTE* pRow = pBits + static_cast<SIZE_T>(r) * cbStride;
        for (DWORD k = 0; k < cbRow;) {
            const DWORD n = cbRow - k < sizeof ab ? cbRow - k : static_cast<DWORD>(sizeof ab);
            memcpy(ab, pRow + k, n);
            InvertBytes(ab, n);
            WriteSpoolData(pPdev, ab, n);
            k += n;
        }
    }
}

// The command and its data for an image of cx x cRows pixels in rows of cbRow
// bytes, each row cbStride bytes after the one before, with 1 = white as the
// band holds them (the printer is sent their inverse), to be drawn
// cxDst x cyDst at the pen. Nothing at all is written when the image lies
// outside the printable area, or when a size does not fit the command's
// 16-bit fields (a wrapped size would draw the image at a size nobody asked
// for).
void SendImage(PDEV* pPdev, DWORD cx, DWORD cRows, DWORD cbRow, const BYTE* pBits, DWORD cbStride, BYTE bCmd,
               DWORD cxDst, DWORD cyDst) {
    if (cx > 0xFFFF || cRows > 0xFFFF || cxDst > 0xFFFF || cyDst > 0xFFFF) return;
    LONG PW, PH;
    PrintableDots(pPdev, &PW, &PH);
    const LONG px = pPdev->cmd.ptlPen.x;
    const LONG py = pPdev->cmd.ptlPen.y;
    if (!(px <= PW && py <= PH && px + static_cast<LONG>(cxDst) >= 0 && py + static_cast<LONG>(cyDst) >= 0)) return;

    // Delta-row coding into a work buffer, raw rows when that is no gain or
    // the buffers cannot be had.
    const DWORD cbBits = cbRow * cRows;
    BYTE bType = RASTER_DATA_RAW;
    DWORD cbData = cbBits;
    PALLOCLIST pList = pPdev->pAllocList;
    if (cbBits > 2) {
        SIZE_T cbWork = static_cast<SIZE_T>(cbRow) + 2 * static_cast<SIZE_T>(cbBits);
        pPdev->raster.pCompressBuf = static_cast<LPBYTE>(AllocListAlloc(pList, cbWork));
        pPdev->raster.cbCompressBuf = static_cast<DWORD>(cbWork);
        pPdev->raster.pSeedRow = static_cast<LPBYTE>(AllocListAlloc(pList, cbRow));
        if (pPdev->raster.pCompressBuf != nullptr && pPdev->raster.pSeedRow != nullptr) {
            // The row above the first is white: 0 in the data sent.
            memset(pPdev->raster.pSeedRow, 0xFF, cbRow);
            LPBYTE pEnd = CompressDeltaRows(pPdev->raster.pSeedRow, pBits, cRows, cbRow, pPdev->raster.pCompressBuf,
                                            cbStride, TRUE);
            if (pEnd != nullptr) {
                bType = RASTER_DATA_DELTA;
                cbData = static_cast<DWORD>(pEnd - pPdev->raster.pCompressBuf);
            }
        }
    }

    BYTE ab[12] = {bCmd,
                   0,
                   0,
                   bType,
                   static_cast<BYTE>(cx >> 8),
                   static_cast<BYTE>(cx),
                   static_cast<BYTE>(cRows >> 8),
                   static_cast<BYTE>(cRows)};
    DWORD cbHead = 8;
    if (bCmd == QRX_IMAGE_SCALED) {
        ab[8] = static_cast<BYTE>(cxDst >> 8);
        ab[9] = static_cast<BYTE>(cxDst);
        ab[10] = static_cast<BYTE>(cyDst >> 8);
        ab[11] = static_cast<BYTE>(cyDst);
        cbHead = 12;
    }
    WriteSpoolData(pPdev, ab, cbHead);
    WriteBigEndian32(pPdev, cbData);
    if (bType == RASTER_DATA_DELTA) {
        WriteSpoolData(pPdev, pPdev->raster.pCompressBuf, cbData);
    } else {
        WriteInvertedRows(pPdev, pBits, cRows, cbRow, cbStride);
    }
    pPdev->bSheetBlank = FALSE;

    if (pPdev->raster.pCompressBuf != nullptr) AllocListFree(pList, pPdev->raster.pCompressBuf);
    if (pPdev->raster.pSeedRow != nullptr) AllocListFree(pList, pPdev->raster.pSeedRow);
    pPdev->raster.pCompressBuf = nullptr;
    pPdev->raster.cbCompressBuf = 0;
    pPdev->raster.pSeedRow = nullptr;
}

// Destination of an image by zoom and doubling. bPerPixelDoubling: the cell
// writer's form above 100 % (2 x W x Z / 100 instead of twice W x Z / 100).
void ChooseForm(const PDEV* pPdev, DWORD cx, DWORD cRows, BOOL bCellForm, BYTE* pbCmd, DWORD* pcxDst, DWORD* pcyDst) {
    const WORD Z = pPdev->wZoomPct;
    const BOOL bDoubled = (pPdev->dwDevState & PDEVSTATE_DOUBLED) != 0;
    if (Z <= 100) {
        *pbCmd = bDoubled ? QRX_IMAGE_SCALED : QRX_IMAGE;
        *pcxDst = bDoubled ? 2 * cx : cx;
        *pcyDst = bDoubled ? 2 * cRows : cRows;
        return;
    }
    *pbCmd = QRX_IMAGE_SCALED;
    if (!bDoubled) {
        *pcxDst = static_cast<DWORD>(Zoomed(static_cast<LONG>(cx), Z));
        *pcyDst = static_cast<DWORD>(Zoomed(static_cast<LONG>(cRows), Z));
    } else if (bCellForm) {
        *pcxDst = static_cast<DWORD>(Zoomed(static_cast<LONG>(2 * cx), Z));
        *pcyDst = static_cast<DWORD>(Zoomed(static_cast<LONG>(2 * cRows), Z));
    } else {
        *pcxDst = 2 * static_cast<DWORD>(Zoomed(static_cast<LONG>(cx), Z));
        *pcyDst = 2 * static_cast<DWORD>(Zoomed(static_cast<LONG>(cRows), Z));
    }
}

}  // namespace

void WriteBandRaster(PDEV* pPdev, DWORD cx, DWORD cRows, LONG y, LPBYTE pBits, DWORD cbBits) {
    if (cRows == 0 || pBits == nullptr) return;
    const DWORD cbRow = cbBits / cRows;
    PrepareImage(pPdev);
    // Taken after the resolution is selected, which may just have set the
    // doubling the pen position is measured in.
    LONG PW, PH;
    PrintableDots(pPdev, &PW, &PH);
    const WORD Z = pPdev->wZoomPct;
    const BOOL bDoubled = (pPdev->dwDevState & PDEVSTATE_DOUBLED) != 0;

    RECTL rcl = {0, y, static_cast<LONG>(cx), y + static_cast<LONG>(cRows)};
    if (Z > 100) {
        rcl = {0, Zoomed(rcl.top, Z), Zoomed(rcl.right, Z), Zoomed(rcl.bottom, Z)};
    }
    SetClipRectangle(pPdev, &rcl);
    MoveUnscaled(pPdev, 0, pPdev->cCoordMul * (Z > 100 ? Zoomed(y, Z) : y));

    // Cut at the printable width: keep the source pixels left of it.
    DWORD cxImage = cx;
    DWORD cbImageRow = cbRow;
    LONG tw = static_cast<LONG>(cx), th = static_cast<LONG>(cRows);
    if (Z > 100) {
        tw = Zoomed(tw, Z) * (bDoubled ? 2 : 1);
        th = Zoomed(th, Z) * (bDoubled ? 2 : 1);
    }
    const LONG px = pPdev->cmd.ptlPen.x;
    const LONG py = pPdev->cmd.ptlPen.y;
    if (px <= PW && py <= PH && px + tw >= 0 && py + th >= 0 && px + tw >= PW) {
        const WORD Zd = Z != 0 ? Z : 100;
        long long keep = static_cast<long long>(PW - px) * 100 / Zd;
        if (keep > static_cast<long long>(cx)) keep = cx;
        // An image cut to no pixels at all draws nothing.
        if (keep <= 0) return;
        // The rows' first bytes, read where they are.
        const DWORD cbKeep = static_cast<DWORD>((keep + 7) / 8);
        if (cbKeep < cbRow) cbImageRow = cbKeep;
        cxImage = static_cast<DWORD>(keep);
    }

    BYTE bCmd;
    DWORD cxDst, cyDst;
    ChooseForm(pPdev, cxImage, cRows, FALSE, &bCmd, &cxDst, &cyDst);
    SendImage(pPdev, cxImage, cRows, cbImageRow, pBits, cbRow, bCmd, cxDst, cyDst);
}

void WriteRasterImage(PDEV* pPdev, DWORD cx, DWORD cRows, LONG xOffset, LONG yOffset, LPBYTE pBits, DWORD cbBits) {
    if (cRows == 0 || pBits == nullptr) return;
    const DWORD cbRow = cbBits / cRows;
    PrepareImage(pPdev);
    const WORD Z = pPdev->wZoomPct;
    const WORD wNup = pPdev->dm.ext.wNup;
    const BOOL bTurned = IsTurnedPage(pPdev);
    DWORD iCell = pPdev->psCur.iCell < NUP_CELL_MAX ? pPdev->psCur.iCell : 0;
    const RECTL& cell = pPdev->arcCell[iCell];
    const LONG m1 = bTurned ? pPdev->ptlMargin.y : pPdev->ptlMargin.x;
    const LONG m2 = bTurned ? pPdev->ptlMargin.x : pPdev->ptlMargin.y;

    // The cell's clip: its origin and the printable size of the form, zoomed.
    const SHORT sDpi = pPdev->dm.dm.dmPrintQuality;
    const RECTL& pa = pPdev->prForm.rclPrintable;
    LONG w = ConvertMicronsToDots(Zoomed(pa.right - pa.left, Z), sDpi);
    LONG h = ConvertMicronsToDots(Zoomed(pa.bottom - pa.top, Z), sDpi);
    if (bTurned) {
        LONG t = w;
        w = h;
        h = t;
    }
    // The cell's own place on the sheet is not zoomed (w and h already are):
    // a zoomed origin would move an enlarged page out of its cell and off
    // the sheet.
    RECTL rcl = {cell.left + m1, cell.top + m2, cell.left + m1 + w, cell.top + m2 + h};
    {
        // The clip is measured on the sheet's printable area during the call.
        const RECTL rclFormSaved = pPdev->prForm.rclPrintable;
        RECTL rclSheet = pPdev->prSheet.rclPrintable;
        BOOL bExchange = bTurned ? (wNup == 4 || wNup == 9 || wNup == 16) : (wNup == 2 || wNup == 6 || wNup == 8);
        if (bExchange) rclSheet = {rclSheet.top, rclSheet.left, rclSheet.bottom, rclSheet.right};
        pPdev->prForm.rclPrintable = rclSheet;
        WORD wZoom = pPdev->wZoomPct;
        pPdev->wZoomPct = 100;
        SetClipRectangle(pPdev, &rcl);
        pPdev->wZoomPct = wZoom;
        pPdev->prForm.rclPrintable = rclFormSaved;
    }

    // Above 100 % the printer enlarges the image, so its place within the
    // cell (and its height) are zoomed too; the cell's origin is not.
    const LONG mul = pPdev->cCoordMul;
    const WORD Zin = Z > 100 ? Z : 100;
    LONG x = mul * (cell.left + m1);
    LONG y = mul * (cell.top + m2);
    if (!bTurned) {
        y += Zoomed(mul * yOffset, Zin);
    } else {
        // The image ends at the cell's lower edge: the clip just set.
        y += (pPdev->clip.rclClipSent.bottom - pPdev->clip.rclClipSent.top) -
             Zoomed(mul * static_cast<LONG>(cRows), Zin);
        x += Zoomed(mul * xOffset, Zin);
    }
    MoveUnscaled(pPdev, x, y);

    BYTE bCmd;
    DWORD cxDst, cyDst;
    ChooseForm(pPdev, cx, cRows, TRUE, &bCmd, &cxDst, &cyDst);
    SendImage(pPdev, cx, cRows, cbRow, pBits, cbRow, bCmd, cxDst, cyDst);
}

void RotateMonoBitmap(PDEV* pPdev, DWORD cx, DWORD cRows, LONG x, LONG y, DWORD cbStride, const BYTE* pBits) {
    static const BYTE kMask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    if (cRows == 0 || pBits == nullptr) return;
    const DWORD cTurnedRows = (cx + 7) / 8 * 8;
    const DWORD cbTurnedRow = (cRows + 7) / 8;
    const SIZE_T cbTurned = static_cast<SIZE_T>(cbTurnedRow) * cTurnedRows;
    LPBYTE pTurned = static_cast<LPBYTE>(AllocListAlloc(pPdev->pAllocList, cbTurned));
    if (pTurned == nullptr) return;
    // Only the pixels the source rows have are read.
    const DWORD cCols = cbStride * 8 < cTurnedRows ? cbStride * 8 : cTurnedRows;
    for (DWORD r = 0; r < cRows; ++r) {
        const BYTE* pRow = pBits + static_cast<SIZE_T>(r) * cbStride;
        const BYTE bBit = kMask[r % 8];
        for (DWORD c = 0; c < cCols; ++c) {
            if (pRow[c / 8] & kMask[c % 8]) {
                pTurned[static_cast<SIZE_T>(cTurnedRows - 1 - c) * cbTurnedRow + r / 8] |= bBit;
            }
        }
    }
    WriteRasterImage(pPdev, cRows, cTurnedRows, y, x, pTurned, static_cast<DWORD>(cbTurned));
    AllocListFree(pPdev->pAllocList, pTurned);
}
