// Band control of banding mode: GDI draws the whole page into one band
// bitmap; DrvNextBand adds the stamp and the page label into it, sends its
// rows as raster images, frames and counts the page and ends the sheet, so
// that DrvSendPage has nothing left to do for the page but its cleanup.
#include <windows.h>
#include <winddi.h>

#include <cstring>

#include "alloc_list.h"
#include "page_control.h"
#include "pdev.h"
#include "raster.h"
#include "stamp_record.h"

namespace {

// The built-in confidential mark (stamp number 99), on the fields the
// escape's answer does not fill.
void FillConfidentialMark(STAMPRECORD* pRec) {
    const STAMPRECORD answer = *pRec;
    *pRec = STAMPRECORD{};
    pRec->wNumber = 0;
    lstrcpynW(pRec->szName, u"ﾏﾙ秘", STAMP_NAME_CCH);
    pRec->dwKind = STAMPKIND_TEXT;
    lstrcpynW(pRec->szText, u"秘", STAMP_TEXT_CCH);
    pRec->dwPosition = 4;
    pRec->wSize = 2000;
    pRec->wScale = 100;
    pRec->wAngle = 2;
    pRec->wWeight = 400;
    pRec->dwItalic = 0;
    lstrcpynW(pRec->szFaceName, u"ＭＳ Ｐ明朝", STAMP_FACE_CCH);
    pRec->dwDrawMode = 1;
    pRec->wDensity = 3044;
    pRec->dwFrame = 3066;
    pRec->dwFirstPageOnly = answer.dwFirstPageOnly;
    pRec->dwOn = answer.dwOn;
    pRec->rclPage = answer.rclPage;
    pRec->dwResolution = answer.dwResolution;
    pRec->dwPageNumber = answer.dwPageNumber;
}

// The record DrvEscape answers for the band; FALSE when none arrived or it
// is switched off (nothing is drawn then).
BOOL FetchBandRecord(SURFOBJ* pso, ULONG iEsc, STAMPRECORD* pRec) {
    *pRec = STAMPRECORD{};
    if (DrvEscape(pso, iEsc, 0, nullptr, sizeof *pRec, pRec) != 1) return FALSE;
    return pRec->dwOn != 0;
}

// The band's bits: a stamp drawn through the application's device context
// merged into the band by ANDing (0 is black, so black of both stays).
struct BandBits {
    LPBYTE pBits = nullptr;
    SIZE_T cb = 0;
};

BandBits BandOf(SURFOBJ* pso) {
    BandBits b;
    if (pso->pvBits != nullptr && pso->cjBits != 0) {
        b.pBits = static_cast<LPBYTE>(pso->pvBits);
        b.cb = pso->cjBits;
    }
    return b;
}

// Draws the record twice (drawing mode 1, then 0) or once (mode 0) and ANDs
// the band with what it held before the last drawing.
void DrawRecordIntoBand(PDEV* pPdev, SURFOBJ* pso, const STAMPRECORD* pRec, BOOL bFirstPass) {
    if (pPdev->hdcApp == nullptr) return;
    BandBits band = BandOf(pso);
    if (band.pBits == nullptr) return;
    if (bFirstPass) StampOnPage(pPdev->hdcApp, pPdev->hPrinter, pRec, 1, TRUE);
    LPBYTE pSaved = static_cast<LPBYTE>(AllocListAlloc(pPdev->pAllocList, band.cb));
    if (pSaved == nullptr) return;
    memcpy(pSaved, band.pBits, band.cb);
    StampOnPage(pPdev->hdcApp, pPdev->hPrinter, pRec, 0, TRUE);
    for (SIZE_T i = 0; i < band.cb; ++i) band.pBits[i] &= pSaved[i];
    AllocListFree(pPdev->pAllocList, pSaved);
}

void DrawBandStamp(PDEV* pPdev, SURFOBJ* pso) {
    STAMPRECORD rec;
    if (!FetchBandRecord(pso, DRVESC_GETSTAMPBAND, &rec)) return;
    if (rec.wNumber == 99) {
        FillConfidentialMark(&rec);
    } else {
        STAMPRECORD stored = rec;
        if (LoadStampRecord(pPdev->hPrinter, rec.wNumber, &stored)) {
            stored.dwFirstPageOnly = rec.dwFirstPageOnly;
            stored.dwOn = rec.dwOn;
            stored.rclPage = rec.rclPage;
            stored.dwResolution = rec.dwResolution;
            stored.dwPageNumber = rec.dwPageNumber;
            rec = stored;
        }
    }
    DrawRecordIntoBand(pPdev, pso, &rec, rec.dwDrawMode == 0);
}

void DrawBandLabel(PDEV* pPdev, SURFOBJ* pso) {
    STAMPRECORD rec;
    if (!FetchBandRecord(pso, DRVESC_GETPAGELABELBAND, &rec)) return;
    DrawRecordIntoBand(pPdev, pso, &rec, TRUE);
}

}  // namespace

BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
    if (pptl != nullptr) *pptl = POINTL{0, 0};
    if (pso != nullptr && pso->pvBits != nullptr && pso->cjBits != 0) memset(pso->pvBits, 0xFF, pso->cjBits);
    return TRUE;
}

BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
    PDEV* pPdev = PdevFromSurface(pso);
    if (pPdev == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pPdev->dwDevState & PDEVSTATE_ABORTED) return FALSE;
    pPdev->clip.iBand += 1;  // a cached clip path belongs to its band
    BeginPageIfNeeded(pPdev);
    if (pso->iType != STYPE_BITMAP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DrawBandStamp(pPdev, pso);
    DrawBandLabel(pPdev, pso);

    if (!WriteBandBitmap(pPdev, pso)) return FALSE;
    BOOL bComplete = TRUE;
    // A page in an N-up cell is framed and counted whatever its zoom: it
    // fills one cell of the sheet, not the sheet.
    if (pPdev->wZoomPct >= 100 && pPdev->dm.ext.wNup == 1) {
        if (!pPdev->bSheetBlank) pPdev->psCur.iPage += 1;
    } else {
        DrawPageFrame(pPdev);
        bComplete = CountPage(pPdev);
    }
    if (bComplete && (pPdev->dwJobState & JOBSTATE_SHEETENDOWED)) {
        EndSheet(pPdev);
        pPdev->dwJobState &= ~JOBSTATE_SHEETENDOWED;
    }
    // The page is done: DrvSendPage neither counts it nor ends its sheet again.
    pPdev->dwJobState |= JOBSTATE_PAGEBANDED;

    if (pso->pvBits != nullptr && pso->cjBits != 0) memset(pso->pvBits, 0xFF, pso->cjBits);
    if (pptl != nullptr) *pptl = POINTL{-1, -1};
    return (pPdev->dwDevState & PDEVSTATE_ABORTED) ? FALSE : TRUE;
}
