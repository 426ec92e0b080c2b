// The scan that cuts the banding page bitmap into raster images: white rows
// are skipped, runs of other rows are sent as images of at most one inch of
// rows. Below 100 % zoom the page is first stretched into a scaled bitmap.
#include <windows.h>
#include <winddi.h>

#include <cstdint>
#include <cstring>

#include "alloc_list.h"
#include "command_mode.h"
#include "device_transform.h"
#include "pdev.h"
#include "raster.h"

namespace {

// A white row: every byte 0xFF, the padding beyond the image width included.
// Eight bytes at a time, the rest one by one.
BOOL IsWhiteRow(const BYTE* pRow, DWORD cb) {
    DWORD i = 0;
    for (; i + 32 <= cb; i += 32) {
        uint64_t w[4];
        memcpy(w, pRow + i, 32);
        if ((w[0] & w[1] & w[2] & w[3]) != ~0ull) return FALSE;
    }
    for (; i + 8 <= cb; i += 8) {
        uint64_t w;
        memcpy(&w, pRow + i, 8);
        if (w != ~0ull) return FALSE;
    }
    for (; i < cb; ++i) {
        if (pRow[i] != 0xFF) return FALSE;
    }
    return TRUE;
}

}  // namespace

void ScanBandRows(PDEV* pPdev, LPBYTE pBits, DWORD cbStride, DWORD cRows, DWORD dwTarget) {
    if (pBits == nullptr || cbStride == 0 || cRows == 0) return;
    // One inch of rows per image at most.
    SHORT sDpi = pPdev->dm.dm.dmPrintQuality;
    DWORD R = sDpi > 0 ? static_cast<DWORD>(sDpi) : cRows;
    if (R > cRows) R = cRows;
    const DWORD cx = cbStride * 8;
    DWORD y = 0;
    while (y < cRows) {
        while (y < cRows && IsWhiteRow(pBits + static_cast<SIZE_T>(y) * cbStride, cbStride)) ++y;
        if (y == cRows) break;
        DWORD n = 0;
        while (n < R && y + n < cRows && !IsWhiteRow(pBits + static_cast<SIZE_T>(y + n) * cbStride, cbStride)) ++n;
        LPBYTE pFirst = pBits + static_cast<SIZE_T>(y) * cbStride;
        switch (dwTarget) {
        case BANDTARGET_CELL: WriteRasterImage(pPdev, cx, n, 0, static_cast<LONG>(y), pFirst, n * cbStride); break;
        case BANDTARGET_TURNED: RotateMonoBitmap(pPdev, cx, n, 0, static_cast<LONG>(y), cbStride, pFirst); break;
        default: WriteBandRaster(pPdev, cx, n, static_cast<LONG>(y), pFirst, n * cbStride); break;
        }
        y += n;
    }
}

BOOL WriteBandBitmap(PDEV* pPdev, SURFOBJ* psoBand) {
    if (psoBand == nullptr || psoBand->pvScan0 == nullptr || psoBand->lDelta <= 0) return FALSE;
    const WORD Z = pPdev->wZoomPct;
    if (Z >= 100 && pPdev->dm.ext.wNup == 1) {
        ScanBandRows(pPdev, static_cast<LPBYTE>(psoBand->pvScan0), static_cast<DWORD>(psoBand->lDelta),
                     static_cast<DWORD>(psoBand->sizlBitmap.cy), BANDTARGET_PAGE);
        return TRUE;
    }
    if (Z >= 100) {
        // An N-up page enlarged into its cell: the rows go to the cell as they
        // are and the printer scales them.
        ScanBandRows(pPdev, static_cast<LPBYTE>(psoBand->pvScan0), static_cast<DWORD>(psoBand->lDelta),
                     static_cast<DWORD>(psoBand->sizlBitmap.cy),
                     IsTurnedPage(pPdev) ? BANDTARGET_TURNED : BANDTARGET_CELL);
        return TRUE;
    }

    // The page at the zoom, as a 1-bpp bitmap of our own rows (white to start).
    SIZEL sizl = {static_cast<LONG>(static_cast<long long>(psoBand->sizlBitmap.cx) * Z / 100),
                  static_cast<LONG>(static_cast<long long>(psoBand->sizlBitmap.cy) * Z / 100)};
    if (sizl.cx <= 0 || sizl.cy <= 0) return TRUE;  // nothing of the page is left to print
    const DWORD cbRow = (static_cast<DWORD>(sizl.cx) + 7) / 8;
    const SIZE_T cbBits = static_cast<SIZE_T>(cbRow) * static_cast<SIZE_T>(sizl.cy);
    LPBYTE pBits = static_cast<LPBYTE>(AllocListAlloc(pPdev->pAllocList, cbBits));
    if (pBits == nullptr) return FALSE;
    for (SIZE_T i = 0; i < cbBits; ++i) pBits[i] = 0xFF;
    BOOL bOk = FALSE;
    HBITMAP hbm =
        EngCreateBitmap(sizl, static_cast<LONG>(cbRow), BMF_1BPP, BMF_TOPDOWN | BMF_NOZEROINIT | BMF_USERMEM, pBits);
    SURFOBJ* pso = hbm != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(hbm)) : nullptr;
    if (pso != nullptr) {
        RECTL rclDst = {0, 0, sizl.cx, sizl.cy};
        RECTL rclSrc = {0, 0, psoBand->sizlBitmap.cx, psoBand->sizlBitmap.cy};
        POINTL ptlOrg = {0, 0};
        COLORADJUSTMENT* pca = pPdev->pHalftone != nullptr ? &pPdev->pHalftone->ca : nullptr;
        if (EngStretchBlt(pso, psoBand, nullptr, nullptr, nullptr, pca, &ptlOrg, &rclDst, &rclSrc, nullptr,
                          COLORONCOLOR)) {
            DWORD dwTarget = BANDTARGET_CELL;
            if (pPdev->dm.ext.wNup == 1) {
                dwTarget = BANDTARGET_PAGE;
            } else if (IsTurnedPage(pPdev)) {
                dwTarget = BANDTARGET_TURNED;
            }
            ScanBandRows(pPdev, static_cast<LPBYTE>(pso->pvScan0), static_cast<DWORD>(pso->lDelta),
                         static_cast<DWORD>(sizl.cy), dwTarget);
            bOk = TRUE;
        }
        EngUnlockSurface(pso);
    }
    if (hbm != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    AllocListFree(pPdev->pAllocList, pBits);
    return bOk;
}
