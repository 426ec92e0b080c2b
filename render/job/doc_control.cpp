// Document control: DrvStartDoc prepares the job without writing (download
// bookkeeping, zoom and geometry, the document name, colour adjustment, the
// store file of driver-side copies); DrvEndDoc ends it (trailer, the stored
// body once more per further copy, end of job) and readies the PDEV for a
// following document.
#include <windows.h>
#include <winddi.h>

#include <cstring>

#include "color_adjust.h"
#include "command_mode.h"
#include "glyph_download.h"
#include "job_settings.h"
#include "job_trailer.h"
#include "last_sent.h"
#include "page_control.h"
#include "page_geometry.h"
#include "page_setup.h"
#include "pdev.h"
#include "pjl_header.h"
#include "spool_stream.h"
#include "store_file.h"
#include "text_output.h"

namespace {

// Both the model flag and the resolution decide: a job at 240 dpi never downloads glyphs, even on
// a model with the flag set.
BOOL IsDownloadingJob(const PDEV* pPdev) {
    return pPdev->pModelData != nullptr && (pPdev->pModelData->hdr.dwFlags & 0x1) && JobDpi(pPdev) != 240;
}

// Runs at both ends of a document, from DrvStartDoc and ResetDocumentState; a job that doesn't
// download keeps these fields untouched.
void ResetGlyphBookkeeping(PDEV* pPdev) {
    if (IsDownloadingJob(pPdev)) {
        pPdev->glyphs.wNextGlyphCode = 0;
        memset(pPdev->glyphs.apGlyphBucket, 0, sizeof pPdev->glyphs.apGlyphBucket);
        // One font's cost is charged up front, so the budget starts below the full printer memory.
        pPdev->glyphs.cbGlyphMemFree = static_cast<LONG>(pPdev->limits.cbPrinterMemory) - DOWNLOAD_FONT_COST;
    }
}

// The document name, cut after the last character whose ANSI form still
// fits in 64 bytes in all.
void KeepDocName(PDEV* pPdev, LPCWSTR pwszDocName) {
    memset(pPdev->szDocName, 0, sizeof pPdev->szDocName);
    if (pwszDocName == nullptr) return;
    int cbAll = 0;
    DWORD i = 0;
    for (; pwszDocName[i] != 0 && i + 1 < MAX_PATH; ++i) {
        CHAR ab[8];
        int cb = WideCharToMultiByte(CP_ACP, 0, &pwszDocName[i], 1, ab, sizeof ab, nullptr, nullptr);
        // A character that fails to convert still counts as one byte, so the total keeps growing.
        if (cb <= 0) cb = 1;
        // With 63 bytes used, a two-byte character would make 65, so the name ends at 63 rather
        // than keeping half a character.
        if (cbAll + cb > 64) break;
        cbAll += cb;
        pPdev->szDocName[i] = pwszDocName[i];
    }
    pPdev->szDocName[i] = 0;
}

// The PDEV's document state back to its start for a following document.
void ResetDocumentState(PDEV* pPdev) {
    ResetPrinterStateCache(pPdev);
    ResetTextTransform(pPdev);
    if (pPdev->pPageGlyphs != nullptr) {
        AllocListFree(pPdev->pAllocList, pPdev->pPageGlyphs);
        pPdev->pPageGlyphs = nullptr;
    }
    pPdev->bPageGlyphs = FALSE;
    pPdev->text.wCodeWidth = 0;
    // PDEVSTATE_ABORTED is not in this mask: an abort outlives the reset, and DrvEndDoc's return
    // value still reports it.
    pPdev->dwDevState &=
        ~(PDEVSTATE_BRUSHCAPTURE | PDEVSTATE_FILLRECT | PDEVSTATE_BIT800 | PDEVSTATE_DOUBLED | PDEVSTATE_TEXTFILL);
    pPdev->dwDevState |= PDEVSTATE_CLIPPATH;
    pPdev->bSkipJobMode = FALSE;
    ComputePrintableDots(pPdev);
    pPdev->text.iTextAngle = 0;
    pPdev->text.ptlCellOffset = POINTL{};
    pPdev->text.ptlRunOrigin = POINTL{};
    // The cache goes first, because the bookkeeping reset below zeroes the bucket pointers.
    if (IsDownloadingJob(pPdev)) FreeGlyphCache(pPdev);
    ResetGlyphBookkeeping(pPdev);
    pPdev->psCur.iCell = 0;
    pPdev->ptlMargin = POINTL{};
    pPdev->bDrawingFrame = FALSE;
    // Assigned whole, not masked: the layout, host info and banded page bits drop out too, so the
    // next DrvStartDoc selects the N-up zoom again.
    pPdev->dwJobState = JOBSTATE_HEADEROWED;
    InitPageSettings(&pPdev->psLast);
    InitPageSettings(&pPdev->psCur);
    pPdev->bSheetBlank = !(pPdev->dm.ext.dwFeatures & DXF_PRINTBLANKPAGES);
}

}  // namespace

BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    PDEV* pPdev = PdevFromSurface(pso);
    if (pPdev == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pPdev->dwDevState & PDEVSTATE_ABORTED) return FALSE;
    ResetGlyphBookkeeping(pPdev);
    pPdev->glyphs.wDownloadFontId = DOWNLOAD_FONT_FIRST;
    pPdev->bDownloadReset = FALSE;
    // When the layout escape has already run, it chose the zoom itself and set JOBSTATE_LAYOUTSET,
    // so the zoom is not selected twice.
    if ((pPdev->dwJobState & JOBSTATE_HEADEROWED) && !(pPdev->dwJobState & JOBSTATE_LAYOUTSET)) {
        SelectNupZoom(pPdev);
    }
    ComputePageGeometry(pPdev);
    KeepDocName(pPdev, pwszDocName);
    if (InitColorAdjust(&pPdev->color.cms, &pPdev->color.cs) != 0) return FALSE;
    const DRVDEVMODE& dm = pPdev->dm;
    // The driver repeats the body itself only for two or more collated copies without an installed
    // SLOT_HDD device.
    pPdev->bStoreMode = dm.dm.dmCopies >= 2 && (dm.ext.dwFeatures & DXF_COLLATE) &&
                        !(dm.ext.aDevSlots[SLOT_HDD].wFlags & DEVSLOT_INSTALLED);
    // Null and INVALID_HANDLE_VALUE both mean no file yet; a file already open is kept.
    if (pPdev->bStoreMode && (pPdev->hStoreFile == nullptr || pPdev->hStoreFile == INVALID_HANDLE_VALUE)) {
        pPdev->hStoreFile = nullptr;
        if (!CreateStoreFile(pPdev)) {
            pPdev->bStoreMode = FALSE;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl) {
    PDEV* pPdev = PdevFromSurface(pso);
    if (pPdev == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pPdev->dwDevState & PDEVSTATE_ABORTED) {
        // Nothing more is written, but the temporary file does not outlive the job.
        if (pPdev->bStoreMode) DeleteStoreFile(pPdev);
        pPdev->bStoreMode = FALSE;
        return FALSE;
    }
    if (pPdev->dwJobState & JOBSTATE_TRAILEROWED) {
        WriteJobTrailer(pPdev);
        pPdev->dwJobState &= ~JOBSTATE_TRAILEROWED;
    }
    // The buffer, trailer included, must be out before the stored body is repeated, or the first
    // copy's tail would follow the second copy.
    FlushSpoolData(pPdev);
    if (pPdev->bStoreMode) {
        const SHORT sCopies = pPdev->dm.dm.dmCopies;
        // Tested again because the writes above can abort the job. The count is read afresh too,
        // since an escape may have lowered it to 1 after store mode was chosen. For 3 copies the
        // body is resent twice.
        if (!(pPdev->dwDevState & PDEVSTATE_ABORTED) && sCopies >= 2) {
            ResendStoreFile(pPdev, static_cast<DWORD>(sCopies - 1));
        }
        DeleteStoreFile(pPdev);
        pPdev->bStoreMode = FALSE;
    }
    pPdev->bPjlText = TRUE;
    // Written after the repeats, so one end of job closes all the copies. The doubled percent sign
    // prints as one.
    SpoolPrintf(pPdev, "\x1b%%-12345X");
    SpoolPrintf(pPdev, "@PJL EOJ%s\r\n", "");
    FlushSpoolData(pPdev);
    pPdev->bPjlText = FALSE;
    ResetDocumentState(pPdev);
    return (pPdev->dwDevState & PDEVSTATE_ABORTED) ? FALSE : TRUE;
}
