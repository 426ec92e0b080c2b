// Drawing a stamp or page-label record on a device context: the rules for
// when a record is drawn, and the call into the stamp helper qvstmpx, which
// is loaded from the driver's folder for each drawing and freed after it.
#include "stamp_record.h"

INT StampOnPage(HDC hdc, HANDLE hPrinter, const STAMPRECORD* pRecord, DWORD dwDrawMode, BOOL bVariantZ) {
    if (pRecord == nullptr || pRecord->dwOn == 0) {
        return 1;
    }
    if (pRecord->dwFirstPageOnly != 0 && pRecord->dwPageNumber != 1) {
        return 1;
    }
    CallStampDll(hdc, hPrinter, pRecord, dwDrawMode, bVariantZ);
    return 1;
}

INT CallStampDll(HDC hdc, HANDLE hPrinter, const STAMPRECORD* pRecord, DWORD dwDrawMode, BOOL bVariantZ) {
    if (pRecord == nullptr) {
        return 0;
    }
    if (pRecord->dwKind != STAMPKIND_TEXT && pRecord->dwKind != STAMPKIND_BITMAP) {
        return 0;
    }
    WCHAR szPath[MAX_PATH];
    if (!BuildDriverFolderPath(hPrinter, STAMP_HELPER_NAME, szPath, MAX_PATH)) {
        return 0;
    }
    HMODULE hHelper = LoadLibraryW(szPath);
    if (hHelper == nullptr) {
        return 0;
    }
    const LONG lWidth = pRecord->rclPage.right - pRecord->rclPage.left;
    const LONG lHeight = pRecord->rclPage.bottom - pRecord->rclPage.top;
    INT iResult = 0;
    if (pRecord->dwKind == STAMPKIND_BITMAP) {
        auto pfn = reinterpret_cast<PFN_DRVSTAMPBITMAP>(
            reinterpret_cast<void*>(GetProcAddress(hHelper, bVariantZ ? "DrvStampBitmapZ" : "DrvStampBitmap")));
        if (pfn != nullptr) {
            CHAR szFile[STAMP_BITMAP_PATH_MAX + 1];
            NarrowTextFit(pRecord->szBitmapPath, STAMP_BITMAP_CCH, szFile, STAMP_BITMAP_PATH_MAX);
            iResult = pfn(hdc, szFile, pRecord->dwPosition, pRecord->wScale, dwDrawMode, 0, lWidth, lHeight,
                          pRecord->dwResolution);
        }
    } else {
        auto pfn = reinterpret_cast<PFN_DRVSTAMPSTRING>(
            reinterpret_cast<void*>(GetProcAddress(hHelper, bVariantZ ? "DrvStampStringZ" : "DrvStampString")));
        if (pfn != nullptr) {
            // The record may come from outside (an escape, a devmode): its
            // texts are read within their fields whether terminated or not.
            CHAR szText[STAMP_STRING_TEXT_MAX + 1];
            CHAR szFace[STAMP_STRING_FACE_MAX + 1];
            NarrowTextFit(pRecord->szText, STAMP_TEXT_CCH, szText, STAMP_STRING_TEXT_MAX);
            NarrowTextFit(pRecord->szFaceName, STAMP_FACE_CCH, szFace, STAMP_STRING_FACE_MAX);
            iResult = pfn(hdc, szText, pRecord->dwPosition, pRecord->wSize, StampAngleTenths(pRecord->wAngle),
                          pRecord->wWeight, pRecord->dwItalic, szFace, dwDrawMode, StampDensityColor(pRecord->wDensity),
                          StampFrameShape(pRecord->dwFrame), lWidth, lHeight, pRecord->dwResolution);
        }
    }
    FreeLibrary(hHelper);
    return iResult;
}
