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
// Compared with a block of white a piece at a time, by the C library's
// comparison, which goes as wide as the machine allows.
BOOL IsWhiteRow(const BYTE* pRow, DWORD cb) {
    static const struct White {
        BYTE ab[4096];
        White() { memset(ab, 0xFF, sizeof ab); }
    } kWhite;
    for (DWORD i = 0; i < cb;) {
        const DWORD n = cb - i < sizeof kWhite.ab ? cb - i : static_cast<DWORD>(sizeof kWhite.ab);
        if (memcmp(pRow + i, kWhite.ab, n) != 0) return FALSE;
        i += n;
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
