// DrvEscape: the standard printer escapes (QUERYESCSUPPORT, SETCOPYCOUNT,
// PASSTHROUGH, GETTECHNOLOGY) and the private DRVESC_ codes. Every buffer from
// the caller is checked against its size before a byte of it is read or
// written; a wrong size or a missing buffer answers ESCAPE_ERROR and changes
// nothing.
#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <cstring>

#include "constraints.h"
#include "escapes.h"
#include "job_settings.h"
#include "page_control.h"
#include "page_geometry.h"
#include "page_label.h"
#include "pdev.h"
#include "spool_stream.h"
#include "stamp_record.h"
#include "store_file.h"

namespace {

constexpr WORD kLabelSize = 105;  // 10.5 point
constexpr WORD kLabelAngle = STAMPANGLE_ZERO;
constexpr WORD kLabelWeight = 400;
constexpr WORD kLabelDensity = STAMPDENSITY_BLACK;
constexpr DWORD kLabelFrame = STAMPFRAME_NONE;
constexpr DWORD kStampFirstPageOffset = 740;  // in the devmode's stamp record

// DrvEscape's answer for a supported code without an action.
constexpr ULONG kNotHandled = 0;

DWORD ReadDword(const void* pv) {
    DWORD dw = 0;
    memcpy(&dw, pv, sizeof dw);
    return dw;
}

// ---------------------------------------------------------------------------
// Standard escapes
// ---------------------------------------------------------------------------

ULONG QueryEscSupport(ULONG cjIn, const void* pvIn) {
    if (pvIn == nullptr || cjIn < sizeof(DWORD)) return ESCAPE_ERROR;
    const DWORD dwCode = ReadDword(pvIn);
    if (dwCode == SETCOPYCOUNT) return ESCAPE_MAX_COPIES;
    return IsEscapeSupported(dwCode) ? 1 : 0;
}

ULONG GetTechnology(ULONG cjOut, void* pvOut) {
    if (pvOut == nullptr) return 0;
    if (cjOut < sizeof ESCAPE_TECHNOLOGY) return ESCAPE_ERROR;  // the 12 bytes would overrun it
    memcpy(pvOut, ESCAPE_TECHNOLOGY, sizeof ESCAPE_TECHNOLOGY);
    return 1;
}

ULONG SetCopyCount(PDEV* pPdev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut) {
    if (pvIn == nullptr || cjIn < sizeof(DWORD)) return ESCAPE_ERROR;
    if (pvOut != nullptr && cjOut < sizeof(DWORD)) return ESCAPE_ERROR;
    DWORD dwCopies = ReadDword(pvIn);
    if (dwCopies > ESCAPE_MAX_COPIES) dwCopies = ESCAPE_MAX_COPIES;
    if (dwCopies < 1) dwCopies = 1;
    pPdev->dm.dm.dmCopies = static_cast<SHORT>(dwCopies);
    if (pvOut != nullptr) memcpy(pvOut, &dwCopies, sizeof dwCopies);
    return 1;
}

// The application's raw bytes: after the job header (without its JOB line)
// and the page setup, one WritePrinter of their own after the buffer is
// flushed, and into the store file so that every driver-side copy has them.
ULONG PassThrough(PDEV* pPdev, ULONG cjIn, const void* pvIn) {
    if (pvIn == nullptr || cjIn < sizeof(WORD)) return ESCAPE_ERROR;
    WORD cb = 0;
    memcpy(&cb, pvIn, sizeof cb);
    if (cb > cjIn - sizeof(WORD)) return ESCAPE_ERROR;
    // Nothing is written after an abort; the caller must not take the bytes as sent.
    if (pPdev->dwDevState & PDEVSTATE_ABORTED) return ESCAPE_ERROR;
    const BYTE* pb = static_cast<const BYTE*>(pvIn) + sizeof(WORD);
    pPdev->bSheetBlank = TRUE;  // raw data do not count as drawing
    pPdev->bSkipJobMode = TRUE;
    BeginPageForEscape(pPdev);
    if (!FlushSpoolData(pPdev) || (pPdev->dwDevState & PDEVSTATE_ABORTED)) return ESCAPE_ERROR;
    if (cb == 0) return 0;
    DWORD cbWritten = 0;
    if (!WritePrinter(pPdev->hPrinter, const_cast<BYTE*>(pb), cb, &cbWritten) || cbWritten != cb) {
        // As for any spooler write of the stream: what follows would be corrupt.
        pPdev->dwDevState |= PDEVSTATE_ABORTED;
        return ESCAPE_ERROR;
    }
    WriteStoreData(pPdev, pb, cb);
    return cbWritten;
}

// ---------------------------------------------------------------------------
// Stamp and page label
// ---------------------------------------------------------------------------

BOOL IsBanding(const PDEV* pPdev) { return (pPdev->dwDevState & PDEVSTATE_BANDING) != 0; }

// Outside banding mode the band variants only switch the caller's record off.
void WriteOffWord(void* pvOut) {
    const DWORD dwOff = 0;
    memcpy(static_cast<BYTE*>(pvOut) + STAMPREC_ON, &dwOff, sizeof dwOff);
}

// The print-time fields of a record handed out: the page area, the resolution
// and the current logical page.
void FillPrintTimeFields(const PDEV* pPdev, STAMPRECORD* pRec) {
    pRec->rclPage = RECTL{0, 0, static_cast<LONG>(pPdev->cxPrintDots), static_cast<LONG>(pPdev->cyPrintDots)};
    pRec->dwResolution = static_cast<DWORD>(pPdev->dm.dm.dmPrintQuality);
    pRec->dwPageNumber = pPdev->psCur.iPage;
}

// The devmode's stamp record as a STAMPRECORD, its texts terminated.
void CopyJobStampRecord(const PDEV* pPdev, STAMPRECORD* pRec) {
    memcpy(pRec, pPdev->dm.ext.abStampRecord, sizeof *pRec);
    pRec->szName[STAMP_NAME_CCH - 1] = 0;
    pRec->szText[STAMP_TEXT_CCH - 1] = 0;
    pRec->szBitmapPath[STAMP_BITMAP_CCH - 1] = 0;
    pRec->szFaceName[STAMP_FACE_CCH - 1] = 0;
}

ULONG GetStamp(PDEV* pPdev, ULONG iEsc, ULONG cjOut, void* pvOut) {
    if (pvOut == nullptr || cjOut != sizeof(STAMPRECORD)) return ESCAPE_ERROR;
    if (iEsc == DRVESC_GETSTAMPBAND && !IsBanding(pPdev)) {
        WriteOffWord(pvOut);
        return 1;
    }
    DRVEXTRA& ext = pPdev->dm.ext;
    WORD wNumber = static_cast<WORD>(ext.dwStampNumber & 0xFFFF);
    if (ext.dwConfidentialMark && wNumber == 0) wNumber = STAMPNUMBER_CONFIDENTIAL;
    memcpy(ext.abStampRecord, &wNumber, sizeof wNumber);
    memcpy(ext.abStampRecord + kStampFirstPageOffset, &ext.dwStampFirstPageOnly, sizeof(DWORD));
    STAMPRECORD rec;
    CopyJobStampRecord(pPdev, &rec);
    FillPrintTimeFields(pPdev, &rec);
    memcpy(pvOut, &rec, sizeof rec);
    return 1;
}

ULONG GetPageLabel(PDEV* pPdev, ULONG iEsc, ULONG cjOut, void* pvOut) {
    if (pvOut == nullptr || cjOut != sizeof(STAMPRECORD)) return ESCAPE_ERROR;
    if (iEsc == DRVESC_GETPAGELABELBAND && !IsBanding(pPdev)) {
        WriteOffWord(pvOut);
        return 1;
    }
    STAMPRECORD rec;
    CopyJobStampRecord(pPdev, &rec);
    rec.dwKind = STAMPKIND_TEXT;
    memset(rec.szText, 0, sizeof rec.szText);
    GetPageLabelText(pPdev, rec.szText, STAMP_TEXT_CCH);
    rec.dwPosition = pPdev->label.dwPosition;
    rec.wSize = kLabelSize;
    rec.wAngle = kLabelAngle;
    rec.wWeight = kLabelWeight;
    rec.dwItalic = 0;
    memset(rec.szFaceName, 0, sizeof rec.szFaceName);
    lstrcpynW(rec.szFaceName, u"ＭＳ Ｐゴシック", STAMP_FACE_CCH);
    rec.dwDrawMode = 0;
    rec.wDensity = kLabelDensity;
    rec.dwFirstPageOnly = 0;
    rec.dwFrame = kLabelFrame;
    rec.dwOn = pPdev->label.bLabelOn;
    FillPrintTimeFields(pPdev, &rec);
    memcpy(pvOut, &rec, sizeof rec);
    return 1;
}

// ---------------------------------------------------------------------------
// Settings handed over at print time
// ---------------------------------------------------------------------------

ULONG SetAppDc(PDEV* pPdev, ULONG cjIn, const void* pvIn) {
    if (pvIn == nullptr || cjIn != ESCAPE_HDC_SIZE) return ESCAPE_ERROR;
    HDC hdc = nullptr;
    memcpy(&hdc, pvIn, sizeof hdc);
    pPdev->hdcApp = hdc;
    return 1;
}

// The devmode a caller hands over, copied whole first: the caller's block
// need not be aligned.
BOOL TakeDevmode(ULONG cjIn, const void* pvIn, DRVDEVMODE* pdm) {
    if (pvIn == nullptr || cjIn != DRVDEVMODE_SIZE) return FALSE;
    memcpy(pdm, pvIn, sizeof *pdm);
    return TRUE;
}

ULONG SetJobAccount(PDEV* pPdev, ULONG cjIn, const void* pvIn) {
    DRVDEVMODE dmIn;
    if (!TakeDevmode(cjIn, pvIn, &dmIn)) return ESCAPE_ERROR;
    DRVEXTRA& ext = pPdev->dm.ext;
    // The caller's texts may run to the end of their fields: cut and terminated.
    memset(ext.szPopUserId, 0, sizeof ext.szPopUserId);
    memset(ext.szPopPassword, 0, sizeof ext.szPopPassword);
    dmIn.ext.szPopUserId[sizeof dmIn.ext.szPopUserId / sizeof(WCHAR) - 1] = 0;
    dmIn.ext.szPopPassword[sizeof dmIn.ext.szPopPassword / sizeof(WCHAR) - 1] = 0;
    CopyDevmodeText(ext.szPopUserId, sizeof ext.szPopUserId / sizeof(WCHAR), dmIn.ext.szPopUserId);
    CopyDevmodeText(ext.szPopPassword, sizeof ext.szPopPassword / sizeof(WCHAR), dmIn.ext.szPopPassword);
    ResolveDevmodeConstraints(&pPdev->dm, nullptr, pPdev->hPrinter, pPdev->pModelData);
    return 1;
}

ULONG SetHostInfo(PDEV* pPdev, ULONG cjIn, const void* pvIn) {
    if (pvIn == nullptr || cjIn != HOSTINFO_SIZE) return ESCAPE_ERROR;
    // Copied as it is: the job header reads the host text within the block.
    memcpy(pPdev->abHostInfo, pvIn, HOSTINFO_SIZE);
    pPdev->dwJobState |= JOBSTATE_HOSTINFO;
    return 1;
}

void CopyFeatureBits(DWORD* pdwTo, DWORD dwFrom, DWORD dwMask) { *pdwTo = (*pdwTo & ~dwMask) | (dwFrom & dwMask); }

ULONG SetLayout(PDEV* pPdev, ULONG cjIn, const void* pvIn) {
    DRVDEVMODE dmIn;
    if (!TakeDevmode(cjIn, pvIn, &dmIn)) return ESCAPE_ERROR;
    pPdev->dwJobState |= JOBSTATE_LAYOUTSET;
    DRVDEVMODE& dm = pPdev->dm;
    const DRVEXTRA& in = dmIn.ext;
    dm.ext.wNup = in.wNup;
    memcpy(dm.ext.aLayoutMargins, in.aLayoutMargins, sizeof dm.ext.aLayoutMargins);
    dm.ext.wNupFrame = in.wNupFrame;
    dm.ext.wNupOrder = in.wNupOrder;
    dm.dm.dmDuplex = dmIn.dm.dmDuplex;
    CopyFeatureBits(&dm.ext.dwFeatures, in.dwFeatures,
                    DXF_NUPFRAME | DXF_BINDING | DXF_COLLATE | DXF_PAPERSORT | DXF_BIT10 | DXF_BIT20);
    // As a merged devmode's copies: a count below 1 is not taken, one above the limit is cut.
    if (dmIn.dm.dmCopies > 0) {
        dm.dm.dmCopies =
            dmIn.dm.dmCopies > ESCAPE_MAX_COPIES ? static_cast<SHORT>(ESCAPE_MAX_COPIES) : dmIn.dm.dmCopies;
    }
    dm.ext.dwLabelOn = in.dwLabelOn;
    dm.ext.dwLabelKind = in.dwLabelKind;
    dm.ext.dwLabelPosition = in.dwLabelPosition;
    if (in.dwLabelKind == LABELKIND_CUSTOM) {
        memset(dm.ext.szLabelText, 0, sizeof dm.ext.szLabelText);
        dmIn.ext.szLabelText[sizeof dmIn.ext.szLabelText / sizeof(WCHAR) - 1] = 0;
        CopyDevmodeText(dm.ext.szLabelText, sizeof dm.ext.szLabelText / sizeof(WCHAR), dmIn.ext.szLabelText);
    }
    memcpy(dm.ext.abStampRecord + STAMPREC_ON, in.abStampRecord + STAMPREC_ON, sizeof(DWORD));
    dm.ext.dwStampNumber = in.dwStampNumber;

    BuildPageLabelTextFrom(pPdev, PAGELABEL_FROM_LAYOUT);
    ResolveDevmodeConstraints(&dm, nullptr, pPdev->hPrinter, pPdev->pModelData);
    SelectNupZoom(pPdev);
    ComputePageGeometry(pPdev);
    ComputePrintableDots(pPdev);  // the clip origin back at 0, 0 and the printable size of the new layout
    return 1;
}

}  // namespace

BOOL IsEscapeSupported(ULONG iEsc) {
    switch (iEsc) {
    case QUERYESCSUPPORT:
    case SETCOPYCOUNT:
    case PASSTHROUGH:
    case GETTECHNOLOGY:
    case DRVESC_SETJOBACCOUNT:
    case DRVESC_SETHOSTINFO:
    case DRVESC_SETLAYOUT: return TRUE;
    default:
        return (iEsc >= DRVESC_GETSTAMP && iEsc <= DRVESC_SETAPPDC) ||
               (iEsc >= DRVESC_GETPAGELABEL && iEsc <= DRVESC_GETPAGELABEL + 2);
    }
}

ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    if (!IsEscapeSupported(iEsc)) return 0;
    // The two questions about the driver need no device.
    if (iEsc == QUERYESCSUPPORT) return QueryEscSupport(cjIn, pvIn);
    if (iEsc == GETTECHNOLOGY) return GetTechnology(cjOut, pvOut);

    PDEV* pPdev = PdevFromSurface(pso);  // sets ERROR_INVALID_PARAMETER when it fails
    if (pPdev == nullptr) return 0;
    switch (iEsc) {
    case SETCOPYCOUNT: return SetCopyCount(pPdev, cjIn, pvIn, cjOut, pvOut);
    case PASSTHROUGH: return PassThrough(pPdev, cjIn, pvIn);
    case DRVESC_GETSTAMP:
    case DRVESC_GETSTAMPBAND: return GetStamp(pPdev, iEsc, cjOut, pvOut);
    case DRVESC_GETPAGELABEL:
    case DRVESC_GETPAGELABELBAND: return GetPageLabel(pPdev, iEsc, cjOut, pvOut);
    case DRVESC_SETAPPDC: return SetAppDc(pPdev, cjIn, pvIn);
    case DRVESC_SETJOBACCOUNT: return SetJobAccount(pPdev, cjIn, pvIn);
    case DRVESC_SETHOSTINFO: return SetHostInfo(pPdev, cjIn, pvIn);
    case DRVESC_SETLAYOUT: return SetLayout(pPdev, cjIn, pvIn);
    default: return kNotHandled;  // 9002-9005 and 9102
    }
}
