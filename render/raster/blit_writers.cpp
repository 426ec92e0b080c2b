// The image writers of the bitmap calls: a black-and-white 1-bit source sent
// as raster images, one per clip region (cut to the region and the printable
// page, turned for a turned cell, delta-row coded where it pays), the
// printer-scaled form for square-code symbols, and the brush capture that
// turns a halftoned colour pattern into the printer's 24 x 24 or 8 x 8 pattern.
#include <windows.h>
#include <winddi.h>

#include <cstring>

#include "alloc_list.h"
#include "bitmap_blit.h"
#include "clip_region.h"
#include "command_mode.h"
#include "device_transform.h"
#include "last_sent.h"
#include "pdev.h"
#include "qrix_opcodes.h"
#include "raster.h"
#include "spool_stream.h"
#include "units.h"

namespace {

// How a family member differs from the plain 1:1 writer.
enum : DWORD {
    WRITER_STRETCHED = 0x1,  // the whole source, scaled by the printer to the destination
    WRITER_ROTATED = 0x2,    // the turned-cell form under a complex clip: no page cut, never coded
};

BOOL HasState(const PDEV* pPdev, DWORD dw) { return (pPdev->dwDevState & dw) != 0; }

LONG Scaled(LONG v, WORD Z) { return static_cast<LONG>(static_cast<long long>(v) * Z / 100); }

// The source's row y (row 0 the top of the picture, whatever the order in memory).
const BYTE* SourceRow(const SURFOBJ* pso, LONG y) {
    return static_cast<const BYTE*>(pso->pvScan0) + static_cast<long long>(y) * pso->lDelta;
}

// Bytes of the source's pixels in one row (the padding is not read).
DWORD SourceRowBytes(const SURFOBJ* pso) { return static_cast<DWORD>((pso->sizlBitmap.cx + 7) / 8); }

// The printer sets black bits. When colour-table entry 0 is black, a 0 pixel
// is black and every byte goes inverted.
BOOL InvertsSource(const PDEV* pPdev) { return pPdev->pHalftone->abColorCodes[0] == 0; }

// cb bytes of image row y from bit column iCol, in the printer's sense, with
// the bits past cx pixels of the image white.
void ReadImageRow(const PDEV* pPdev, const SURFOBJ* pso, LONG y, DWORD iCol, DWORD cb, DWORD cx, LPBYTE pOut) {
    ExtractBitLine(pOut, SourceRow(pso, y), iCol, cb, SourceRowBytes(pso));
    if (InvertsSource(pPdev)) InvertBytes(pOut, cb);
    if (cx % 8 && cb == (cx + 7) / 8) pOut[cb - 1] &= static_cast<BYTE>(0xFF00 >> (cx % 8));
}

// ---------------------------------------------------------------------------
// Brush capture
// ---------------------------------------------------------------------------

BOOL CaptureBrushPattern(PDEV* pPdev, SURFOBJ* psoSrc) {
    BYTE ab[72];
    memset(ab, 0xFF, sizeof ab);
    const LONG cx = psoSrc->sizlBitmap.cx, cy = psoSrc->sizlBitmap.cy;
    if (cx > 0 && cy > 0 && psoSrc->pvScan0) {
        const int aiPick[3][3] = {{0, 0, 0}, {0, 1, 0}, {0, 1, 2}};
        const int* pick = aiPick[cx <= 8 ? 0 : (cx <= 16 ? 1 : 2)];
        for (int r = 0; r < 24; r++) {
            const BYTE* pRow = SourceRow(psoSrc, r % cy);
            for (int k = 0; k < 3; k++) {
                BYTE b = pRow[pick[k]];
                ab[3 * r + k] = InvertsSource(pPdev) ? static_cast<BYTE>(~b) : b;
            }
        }
    }
    if (pPdev->dm.ext.wNup > 1 && IsTurnedPage(pPdev)) {
        // A quarter turn as the turned cells' images take it: column c of
        // row r becomes row 23 - c, column r.
        BYTE abTurned[72] = {0};
        for (int r = 0; r < 24; r++)
            for (int c = 0; c < 24; c++)
                if (ab[3 * r + c / 8] & (0x80 >> (c % 8)))
                    abTurned[3 * (23 - c) + r / 8] |= static_cast<BYTE>(0x80 >> (r % 8));
        memcpy(ab, abTurned, sizeof ab);
    }
    LASTSENT* pls = &pPdev->cmd.LastSent;
    if (pls->wLastBrushKind == BRUSHKIND_PATTERN24 && memcmp(ab, pls->abLastPattern24, sizeof ab) != 0)
        pls->wLastBrushKind = 0xFFFF;
    if (!(pPdev->dm.ext.dwOptions & DXO_PATTERN8X8)) {
        if (pls->wLastBrushKind != BRUSHKIND_PATTERN24) {
            const BYTE abHead[4] = {QRX_DEFINE_PATTERN, 0x03, 0x01, 0x01};
            WriteSpoolData(pPdev, abHead, sizeof abHead);
            WriteSpoolData(pPdev, ab, sizeof ab);
            memcpy(pls->abLastPattern24, ab, sizeof ab);
        }
        const BYTE abSelect[4] = {QRX_SELECT_PATTERN, 0x00, 0x01, 0x01};
        WriteSpoolData(pPdev, abSelect, sizeof abSelect);
        pls->wLastBrushKind = BRUSHKIND_PATTERN24;
    } else {
        BYTE abRows[8];
        for (int r = 0; r < 8; r++) abRows[r] = ab[3 * r];
        // Defined and selected every time, as the capture asks for.
        pls->wLastBrushKind = 0xFFFF;
        SendPattern8x8(pPdev, abRows);
    }
    // Pattern copy: the pattern's set bits black, its clear bits white.
    if (pls->abLastRop[0] != 0xF0 || pls->wLastBrushFg != 16) {
        const BYTE abFg[4] = {QRX_PATTERN_SET_GRAY, 0xF0, 0x00, 0x10};
        WriteSpoolData(pPdev, abFg, sizeof abFg);
        pls->abLastRop[0] = 0xF0;
        pls->wLastBrushFg = 16;
    }
    if (pls->abLastRop[1] != 0xF0 || pls->wLastBrushBg != 79) {
        const BYTE abBg[4] = {QRX_PATTERN_CLEAR_GRAY, 0xF0, 0x00, 0x4F};
        WriteSpoolData(pPdev, abBg, sizeof abBg);
        pls->abLastRop[1] = 0xF0;
        pls->wLastBrushBg = 79;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// One image
// ---------------------------------------------------------------------------

// The image command's head: opcode, data type, source size and, for F4, the
// destination size; then the data length.
void WriteImageHead(PDEV* pPdev, BYTE bCmd, BYTE bType, DWORD cx, DWORD cy, DWORD cxDst, DWORD cyDst, DWORD cbData) {
    BYTE ab[12] = {bCmd,
                   0,
                   0,
                   bType,
                   static_cast<BYTE>(cx >> 8),
                   static_cast<BYTE>(cx),
                   static_cast<BYTE>(cy >> 8),
                   static_cast<BYTE>(cy),
                   static_cast<BYTE>(cxDst >> 8),
                   static_cast<BYTE>(cxDst),
                   static_cast<BYTE>(cyDst >> 8),
                   static_cast<BYTE>(cyDst)};
    WriteSpoolData(pPdev, ab, bCmd == QRX_IMAGE_SCALED ? 12 : 8);
    WriteBigEndian32(pPdev, cbData);
}

// The placement test: the pen inside the printable area (doubled when
// doubled) and the image not wholly before it.
BOOL IsPlaceable(const PDEV* pPdev, DWORD cxDst, DWORD cyDst) {
    const LONG mul = HasState(pPdev, PDEVSTATE_DOUBLED) ? 2 : 1;
    const LONG px = pPdev->cmd.ptlPen.x, py = pPdev->cmd.ptlPen.y;
    return px <= static_cast<LONG>(pPdev->cxPrintDots) * mul && py <= static_cast<LONG>(pPdev->cyPrintDots) * mul &&
           px + static_cast<LONG>(cxDst) >= 0 && py + static_cast<LONG>(cyDst) >= 0;
}

// A block of the source: cx pixels by cRows rows from (iCol, iRow).
struct BLOCK {
    DWORD iCol;
    LONG iRow;
    DWORD cx;
    DWORD cRows;
};

// Sends the block as one image drawn cxDst x cyDst (F4) or at its own size
// (F2). bTurned: turn it a quarter for a turned cell first. FALSE only when
// the turned block cannot be had.
BOOL SendBlock(PDEV* pPdev, SURFOBJ* psoSrc, const BLOCK& blk, BYTE bCmd, DWORD cxDst, DWORD cyDst, BOOL bTurned,
               BOOL bMayCode) {
    PALLOCLIST pList = pPdev->pAllocList;
    const DWORD cbRow = (blk.cx + 7) / 8;
    const SIZE_T cbBlock = static_cast<SIZE_T>(cbRow) * blk.cRows;
    LPBYTE pBlock = static_cast<LPBYTE>(AllocListAlloc(pList, cbBlock));
    DWORD cxImage = blk.cx, cRowsImage = blk.cRows, cbImageRow = cbRow;
    if (pBlock) {
        for (DWORD r = 0; r < blk.cRows; r++)
            ReadImageRow(pPdev, psoSrc, blk.iRow + static_cast<LONG>(r), blk.iCol, cbRow, blk.cx,
                         pBlock + static_cast<SIZE_T>(r) * cbRow);
    }
    if (bTurned) {
        if (!pBlock) return FALSE;
        // Column c of row r becomes row cx - 1 - c, column r.
        const DWORD cbTurnedRow = (blk.cRows + 7) / 8;
        LPBYTE pTurned = static_cast<LPBYTE>(AllocListAlloc(pList, static_cast<SIZE_T>(cbTurnedRow) * blk.cx));
        if (!pTurned) {
            AllocListFree(pList, pBlock);
            return FALSE;
        }
        memset(pTurned, 0, static_cast<SIZE_T>(cbTurnedRow) * blk.cx);
        for (DWORD r = 0; r < blk.cRows; r++) {
            const BYTE* pRow = pBlock + static_cast<SIZE_T>(r) * cbRow;
            for (DWORD c = 0; c < blk.cx; c++)
                if (pRow[c / 8] & (0x80 >> (c % 8)))
                    pTurned[static_cast<SIZE_T>(blk.cx - 1 - c) * cbTurnedRow + r / 8] |=
                        static_cast<BYTE>(0x80 >> (r % 8));
        }
        AllocListFree(pList, pBlock);
        pBlock = pTurned;
        cxImage = blk.cRows;
        cRowsImage = blk.cx;
        cbImageRow = cbTurnedRow;
    }
    if (cxImage > 0xFFFF || cRowsImage > 0xFFFF || cxDst > 0xFFFF || cyDst > 0xFFFF ||
        !IsPlaceable(pPdev, cxDst, cyDst)) {
        if (pBlock) AllocListFree(pList, pBlock);
        return TRUE;  // the region stays unpainted
    }
    const SIZE_T cbImage = static_cast<SIZE_T>(cbImageRow) * cRowsImage;

    // Delta-row coded when it is worth trying and gains.
    if (pBlock && bMayCode && cbImageRow > 2 && cRowsImage > 3 && (bTurned || blk.iCol % 8 == 0)) {
        LPBYTE pWork = static_cast<LPBYTE>(AllocListAlloc(pList, cbImageRow + 2 * cbImage));
        LPBYTE pSeed = static_cast<LPBYTE>(AllocListAlloc(pList, cbImageRow));
        LPBYTE pEnd = nullptr;
        if (pWork && pSeed) {
            memset(pSeed, 0, cbImageRow);
            pEnd = CompressDeltaRows(pSeed, pBlock, cRowsImage, cbImageRow, pWork, cbImageRow, FALSE);
        }
        if (pEnd) {
            const DWORD cbData = static_cast<DWORD>(pEnd - pWork);
            WriteImageHead(pPdev, bCmd, RASTER_DATA_DELTA, cxImage, cRowsImage, cxDst, cyDst, cbData);
            WriteSpoolData(pPdev, pWork, cbData);
        }
        if (pWork) AllocListFree(pList, pWork);
        if (pSeed) AllocListFree(pList, pSeed);
        if (pEnd) {
            AllocListFree(pList, pBlock);
            pPdev->bSheetBlank = FALSE;
            return TRUE;
        }
    }

    // Raw rows.
    WriteImageHead(pPdev, bCmd, RASTER_DATA_RAW, cxImage, cRowsImage, cxDst, cyDst, static_cast<DWORD>(cbImage));
    if (pBlock) {
        WriteSpoolData(pPdev, pBlock, static_cast<DWORD>(cbImage));
        AllocListFree(pList, pBlock);
    } else {
        // No room for the block: row by row, a piece at a time.
        BYTE abPiece[256];
        for (DWORD r = 0; r < blk.cRows; r++) {
            for (DWORD i = 0; i < cbRow; i += sizeof abPiece) {
                const DWORD cb = cbRow - i < sizeof abPiece ? cbRow - i : static_cast<DWORD>(sizeof abPiece);
                const DWORD cxPiece = blk.cx - 8 * i < 8 * cb ? blk.cx - 8 * i : 8 * cb;
                ReadImageRow(pPdev, psoSrc, blk.iRow + static_cast<LONG>(r), blk.iCol + 8 * i, cb, cxPiece, abPiece);
                WriteSpoolData(pPdev, abPiece, cb);
            }
        }
    }
    pPdev->bSheetBlank = FALSE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// The family
// ---------------------------------------------------------------------------

BOOL WriteImageFamily(PDEV* pPdev, SURFOBJ* psoSrc, CLIPOBJ* pco, const RECTL* prclDst, const RECTL* prclSrc,
                      DWORD fl) {
    if (!pPdev->pHalftone || !psoSrc || !prclDst || !prclSrc) return FALSE;
    const BOOL bStretched = (fl & WRITER_STRETCHED) != 0;
    if (!bStretched && HasState(pPdev, PDEVSTATE_BRUSHCAPTURE) && psoSrc->iBitmapFormat == BMF_1BPP)
        return CaptureBrushPattern(pPdev, psoSrc);
    if (psoSrc->iBitmapFormat != BMF_1BPP || !psoSrc->pvScan0) return FALSE;

    // Nothing is read outside the source bitmap.
    RECTL rclDst = *prclDst, rclSrc = *prclSrc;
    if (bStretched) {
        const RECTL rclWhole = {0, 0, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy};
        rclSrc = RECTL{rclSrc.left > 0 ? rclSrc.left : 0, rclSrc.top > 0 ? rclSrc.top : 0,
                       rclSrc.right < rclWhole.right ? rclSrc.right : rclWhole.right,
                       rclSrc.bottom < rclWhole.bottom ? rclSrc.bottom : rclWhole.bottom};
        if (rclSrc.left >= rclSrc.right || rclSrc.top >= rclSrc.bottom) return TRUE;
    } else if (!ClipSourceToBitmap(psoSrc->sizlBitmap, &rclDst, &rclSrc)) {
        return TRUE;
    }

    const WORD Z = pPdev->wZoomPct;
    const BOOL bDoubled = HasState(pPdev, PDEVSTATE_DOUBLED);
    const LONG lMul = bDoubled ? 2 : 1;
    const BOOL bOneCell = pPdev->dm.ext.wNup <= 1;
    const BOOL bTurned = pPdev->dm.ext.wNup > 1 && IsTurnedPage(pPdev);
    const BOOL bCut = bOneCell && !(fl & WRITER_ROTATED);
    const BYTE iComplexity = pco ? pco->iDComplexity : DC_TRIVIAL;

    // The printable area of the sheet in the stream's dots.
    const SHORT sDpi = pPdev->dm.dm.dmPrintQuality;
    const RECTL& pa = pPdev->prSheet.rclPrintable;
    const LONG PW = ConvertMicronsToDots(pa.right - pa.left, sDpi) * lMul;
    const LONG PH = ConvertMicronsToDots(pa.bottom - pa.top, sDpi) * lMul;

    DWORD dwEnum = 1, dwResult;
    do {
        if (HasState(pPdev, PDEVSTATE_ABORTED)) return FALSE;
        pPdev->dwDevState &= ~PDEVSTATE_ROPSELECTED;
        pPdev->dwDevState |= PDEVSTATE_FILLRECT;
        RECTL rclRegion = {};
        dwResult = NextClipRegion(pPdev, pco, &rclRegion, &dwEnum);
        pPdev->dwDevState &= ~PDEVSTATE_FILLRECT;
        if (!(dwResult & CLIPREGION_PRODUCED)) continue;
        const BOOL bClipPath = HasState(pPdev, PDEVSTATE_CLIPPATH);
        if (pPdev->bEngineStretch && Z < 100)
            rclRegion = RECTL{Scaled(rclRegion.left, Z), Scaled(rclRegion.top, Z), Scaled(rclRegion.right, Z),
                              Scaled(rclRegion.bottom, Z)};

        // The part of the destination this region shows.
        RECTL rcl = rclDst;
        if (pco && iComplexity != DC_TRIVIAL) {
            rcl = RECTL{rclDst.left > rclRegion.left ? rclDst.left : rclRegion.left,
                        rclDst.top > rclRegion.top ? rclDst.top : rclRegion.top,
                        rclDst.right < rclRegion.right ? rclDst.right : rclRegion.right,
                        rclDst.bottom < rclRegion.bottom ? rclDst.bottom : rclRegion.bottom};
        }
        if (!bClipPath || bStretched) SetClipRectangle(pPdev, &pPdev->rclPageDots);
        if (!bStretched && (rcl.right <= rcl.left || rcl.bottom <= rcl.top)) continue;

        // The move to the image's top-left corner.
        const BOOL bWhole = bStretched || bClipPath;
        POINTL ptl = bWhole ? POINTL{rclDst.left, rclDst.top} : POINTL{rcl.left, rcl.top};
        if (bTurned) {
            LONG w = bWhole ? rclDst.right - rclDst.left : rcl.right - rcl.left;
            if (Z > 100 || (Z < 100 && !pPdev->bEngineStretch)) w = Scaled(w, Z);
            pPdev->cmd.lMoveShiftX = w * (pPdev->cCoordMul != 0 ? pPdev->cCoordMul : 1);
        }
        MoveToPointUnzoomed(pPdev, &ptl);
        pPdev->cmd.lMoveShiftX = 0;

        BLOCK blk;
        if (bWhole) {
            blk = BLOCK{static_cast<DWORD>(rclSrc.left), rclSrc.top, static_cast<DWORD>(rclSrc.right - rclSrc.left),
                        static_cast<DWORD>(rclSrc.bottom - rclSrc.top)};
        } else {
            blk = BLOCK{static_cast<DWORD>(rclSrc.left + (rcl.left - rclDst.left)), rclSrc.top + (rcl.top - rclDst.top),
                        static_cast<DWORD>(rcl.right - rcl.left), static_cast<DWORD>(rcl.bottom - rcl.top)};
        }

        // The cut at the printable page, on a sheet of one cell (the
        // printer-scaled symbol is never cut: it is placed whole or not).
        if (bCut && !bWhole) {
            const LONG px = pPdev->cmd.ptlPen.x, py = pPdev->cmd.ptlPen.y;
            if (px > PW || py > PH) continue;
            const LONG zx = Z > 100 ? Z : 100;
            const LONG w = static_cast<LONG>(static_cast<long long>(blk.cx) * zx / 100) * lMul;
            const LONG h = static_cast<LONG>(static_cast<long long>(blk.cRows) * zx / 100) * lMul;
            if (px + w > PW) {
                const LONG lExcess = static_cast<LONG>(static_cast<long long>(px + w - PW) * 100 / zx / lMul);
                blk.cx = lExcess >= static_cast<LONG>(blk.cx) ? 0 : blk.cx - static_cast<DWORD>(lExcess);
                rcl.right -= lExcess;
            }
            if (py + h > PH) {
                const LONG lExcess = static_cast<LONG>(static_cast<long long>(py + h - PH) * 100 / zx / lMul);
                blk.cRows = lExcess >= static_cast<LONG>(blk.cRows) ? 0 : blk.cRows - static_cast<DWORD>(lExcess);
                rcl.bottom -= lExcess;
            }
            if (blk.cx == 0 || blk.cRows == 0) continue;
        }

        // The destination size and the command.
        const RECTL& rclSized = bWhole ? rclDst : rcl;
        BYTE bCmd = QRX_IMAGE_SCALED;
        LONG cxDst, cyDst;
        const LONG W = static_cast<LONG>(bTurned ? blk.cRows : blk.cx);
        const LONG H = static_cast<LONG>(bTurned ? blk.cx : blk.cRows);
        if (bStretched) {
            LONG dx = rclDst.right - rclDst.left, dy = rclDst.bottom - rclDst.top;
            if (bTurned) {
                const LONG t = dx;
                dx = dy;
                dy = t;
            }
            cxDst = Scaled(dx, Z);
            cyDst = Scaled(dy, Z);
        } else if (Z == 100 || pPdev->bEngineStretch) {
            bCmd = bDoubled ? QRX_IMAGE_SCALED : QRX_IMAGE;
            cxDst = W;
            cyDst = H;
        } else if (Z < 100 && !bTurned) {
            // Sized from the part drawn, so that neighbouring regions meet.
            cxDst = Scaled(rclSized.left + static_cast<LONG>(blk.cx), Z) - Scaled(rclSized.left, Z);
            cyDst = Scaled(rclSized.top + static_cast<LONG>(blk.cRows), Z) - Scaled(rclSized.top, Z);
        } else {
            cxDst = Scaled(W, Z);
            cyDst = Scaled(H, Z);
        }
        if (cxDst < 1) cxDst = 1;
        if (cyDst < 1) cyDst = 1;
        cxDst *= lMul;
        cyDst *= lMul;

        const BOOL bMayCode = !((fl & WRITER_ROTATED) && bTurned);
        if (!SendBlock(pPdev, psoSrc, blk, bCmd, static_cast<DWORD>(cxDst), static_cast<DWORD>(cyDst), bTurned,
                       bMayCode))
            return FALSE;
    } while (dwResult & CLIPREGION_MORE);
    return TRUE;
}

}  // namespace

BOOL WriteMonoImage(PDEV* pPdev, SURFOBJ* psoSrc, CLIPOBJ* pco, const RECTL* prclDst, const RECTL* prclSrc) {
    return WriteImageFamily(pPdev, psoSrc, pco, prclDst, prclSrc, 0);
}

BOOL WriteMonoImageRotated(PDEV* pPdev, SURFOBJ* psoSrc, CLIPOBJ* pco, const RECTL* prclDst, const RECTL* prclSrc) {
    return WriteImageFamily(pPdev, psoSrc, pco, prclDst, prclSrc, WRITER_ROTATED);
}

BOOL WriteStretchedMonoImage(PDEV* pPdev, SURFOBJ* psoSrc, CLIPOBJ* pco, const RECTL* prclDst, const RECTL* prclSrc) {
    return WriteImageFamily(pPdev, psoSrc, pco, prclDst, prclSrc, WRITER_STRETCHED);
}

BOOL WriteStretchedMonoImageRotated(PDEV* pPdev, SURFOBJ* psoSrc, CLIPOBJ* pco, const RECTL* prclDst,
                                    const RECTL* prclSrc) {
    return WriteImageFamily(pPdev, psoSrc, pco, prclDst, prclSrc, WRITER_STRETCHED | WRITER_ROTATED);
}
