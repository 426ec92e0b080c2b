// WriteJobAttributes: the document, user and accounting lines of the job
// header, the date and time, the screens, copies and quantity, paper sort and
// the held-job settings. Every text value is made safe for its line first
// (MakePjlValue); the document and job names are sent only when they pass the
// name check, as the printer shows them.
#include <cstdio>

#include "companion_names.h"
#include "media_tables.h"
#include "pdev.h"
#include "pjl_header.h"
#include "pjl_text.h"
#include "spool_stream.h"

namespace {

const CHAR kCrLf[] = "\r\n";

constexpr INT kDocNameMaxBytes = 512;
constexpr INT kOwnerMaxBytes = 32;
constexpr INT kHoldKeyMaxBytes = 26;
constexpr INT kHoldNameMaxBytes = 50;
constexpr DWORD kHostTextOffset = 295;

template <size_t N>
constexpr DWORD Units(const WCHAR (&)[N]) {
    return static_cast<DWORD>(N);
}

// One attribute line with a value made from a devmode or PDEV text.
void WriteValueLine(PDEV* pPdev, LPCSTR pszFormat, LPCWSTR pszText, DWORD cchField, INT cbMax) {
    LPSTR pszValue = MakePjlValue(pszText, cchField, cbMax);
    SpoolPrintf(pPdev, pszFormat, pszValue != nullptr ? pszValue : "", kCrLf);
    if (pszValue != nullptr) {
        GlobalFree(pszValue);
    }
}

// A name line (DNAME, ACNA, JOBNAME): the name cut to cbMax bytes of whole
// characters, and only when it passes the name check.
void WriteNameLine(PDEV* pPdev, LPCSTR pszFormat, LPCWSTR pszName, DWORD cchField, INT cbMax) {
    WCHAR szName[MAX_PATH + 1];
    DWORD cch = 0;
    while (cch < cchField && cch < MAX_PATH && pszName[cch] != 0) {
        szName[cch] = pszName[cch];
        ++cch;
    }
    szName[cch] = 0;
    WCHAR szCut[MAX_PATH + 1];
    CopyFitAnsiBytes(szCut, MAX_PATH + 1, szName, cbMax);
    if (IsPjlNameValid(szCut)) {
        WriteValueLine(pPdev, pszFormat, szCut, 0, 0);
    }
}

// The job-client id from the companion module, loaded for this header only.
// FALSE when the module, its export or an id is missing.
BOOL GetJobClientId(PDEV* pPdev, WCHAR (&szId)[JOBCLIENTID_CCH]) {
    szId[0] = 0;
    WCHAR szPath[MAX_PATH];
    if (!BuildCompanionDllPath(pPdev->hPrinter, szPath, DLLKIND_JOBCLIENTID)) {
        return FALSE;
    }
    HMODULE hModule = LoadLibraryW(szPath);
    if (hModule == nullptr) {
        return FALSE;
    }
    BOOL fOk = FALSE;
    auto pfn = reinterpret_cast<PFN_GETJOBCLIENTIDPERUSER>(
        reinterpret_cast<void*>(GetProcAddress(hModule, JOBCLIENTID_EXPORT)));
    if (pfn != nullptr) {
        fOk = pfn(szId, JOBCLIENTID_CCH) == 0;
        szId[JOBCLIENTID_CCH - 1] = 0;  // the companion's answer is not trusted to end
    }
    FreeLibrary(hModule);
    return fOk;
}

// The @JOAU user: the job's owner or the stored user ID for accounting set on
// the printer, the user ID typed at print time otherwise. The owner comes from
// the system when the PDEV was made, never from the application's devmode, so
// that no job can be charged to another name.
void WriteAccountUser(PDEV* pPdev) {
    const DRVEXTRA& ext = pPdev->dm.ext;
    LPCSTR pszFormat = "@PJL SET JOBATTR=\"@JOAU=%s\"%s";
    if (ext.dwOptions & DXO_QKATYPE) {
        if (ext.dwOptions & DXO_JOBOWNERTYPE) {
            WriteValueLine(pPdev, pszFormat, pPdev->szJobOwner, Units(pPdev->szJobOwner), kOwnerMaxBytes);
        } else {
            WriteValueLine(pPdev, pszFormat, ext.szSetUserId, Units(ext.szSetUserId), 0);
        }
    } else {
        WriteValueLine(pPdev, pszFormat, ext.szPopUserId, Units(ext.szPopUserId), 0);
    }
}

// Copies (line 16) and whether the job is collated. dmCopies is written back
// clamped to 1..999.
void WriteCopies(PDEV* pPdev, SHORT* psClamped) {
    DEVMODEW& dm = pPdev->dm.dm;
    const DRVEXTRA& ext = pPdev->dm.ext;
    const BOOL fCollate = (dm.dmCopies >= 2 && (ext.dwFeatures & DXF_COLLATE)) || ext.dwHoldMode == 2;
    SHORT sCopies = dm.dmCopies;
    if (sCopies < 1) {
        sCopies = 1;
    } else if (sCopies > DRV_MAX_COPIES) {
        sCopies = DRV_MAX_COPIES;
    }
    dm.dmCopies = sCopies;
    *psClamped = sCopies;

    INT iCopies = sCopies;
    INT iQuantity = 1;
    if (pPdev->bStoreMode) {
        // The driver re-sends the body for each copy.
        iCopies = 1;
    } else if (fCollate) {
        iCopies = 1;
        iQuantity = sCopies;
    }
    SpoolPrintf(pPdev, "@PJL SET COPIES=%d%s", iCopies, kCrLf);
    SpoolPrintf(pPdev, "@PJL SET QTY=%d%s", iQuantity, kCrLf);
}

// USERNAME and JOBNAME of a held job.
void WriteHoldNames(PDEV* pPdev) {
    const DRVEXTRA& ext = pPdev->dm.ext;
    WriteValueLine(pPdev, "@PJL SET USERNAME=\"%s\"%s", ext.szHoldUserId, Units(ext.szHoldUserId), kHoldNameMaxBytes);
    if (ext.wHoldJobNameMode == 1) {
        WriteNameLine(pPdev, "@PJL SET JOBNAME=\"%s\"%s", pPdev->szDocName, Units(pPdev->szDocName), kHoldNameMaxBytes);
    } else {
        WriteNameLine(pPdev, "@PJL SET JOBNAME=\"%s\"%s", ext.szHoldJobName, Units(ext.szHoldJobName),
                      kHoldNameMaxBytes);
    }
}

}  // namespace

void WriteJobAttributes(PDEV* pPdev) {
    DRVEXTRA& ext = pPdev->dm.ext;

    WCHAR szClientId[JOBCLIENTID_CCH];
    const BOOL fClientId = GetJobClientId(pPdev, szClientId);

    WriteNameLine(pPdev, "@PJL COMMENT DNAME=%s%s", pPdev->szDocName, Units(pPdev->szDocName), kDocNameMaxBytes);
    if (fClientId) {
        WriteValueLine(pPdev, "@PJL SET JOBATTR=\"@JCID=%s\"%s", szClientId, JOBCLIENTID_CCH, 0);
    }
    WriteAccountUser(pPdev);
    // Passwords travel in their printer form (Base64 of the scrambled bytes).
    if (ext.dwOptions & DXO_QKATYPE) {
        WriteValueLine(pPdev, "@PJL SET JOBATTR=\"@JOEP=%s\"%s", ext.szSetPassword, Units(ext.szSetPassword), 0);
    } else {
        WriteValueLine(pPdev, "@PJL SET JOBATTR=\"@JOEP=%s\"%s", ext.szPopPassword, Units(ext.szPopPassword), 0);
    }

    LPSTR pszHost = nullptr;
    if (pPdev->dwJobState & JOBSTATE_HOSTINFO) {
        pszHost = MakePjlValueA(reinterpret_cast<LPCSTR>(pPdev->abHostInfo + kHostTextOffset),
                                HOSTINFO_SIZE - kHostTextOffset);
    }
    SpoolPrintf(pPdev, "@PJL SET JOBATTR=\"@HOAD=%s\"%s", pszHost != nullptr ? pszHost : "", kCrLf);
    if (pszHost != nullptr) {
        GlobalFree(pszHost);
    }

    SpoolPrintf(pPdev, "@PJL SET JOBATTR=\"@NLPP=%s\"%s", GetNlppValue(ext.wNup), kCrLf);
    WriteValueLine(pPdev, "@PJL SET JOBATTR=\"@LUNA=%s\"%s", pPdev->szJobOwner, Units(pPdev->szJobOwner), 0);
    WriteValueLine(pPdev, "@PJL SET JOBATTR=\"@CNAM=%s\"%s", ext.szComputerName, Units(ext.szComputerName), 0);
    WriteNameLine(pPdev, "@PJL SET JOBATTR=\"@ACNA=%s\"%s", pPdev->szDocName, Units(pPdev->szDocName),
                  kDocNameMaxBytes);

    SYSTEMTIME st;
    GetLocalTime(&st);
    CHAR szStamp[32];
    std::snprintf(szStamp, sizeof(szStamp), "%02d/%02d/%04d", st.wMonth, st.wDay, st.wYear);
    SpoolPrintf(pPdev, "@PJL COMMENT DATE=%s%s", szStamp, kCrLf);
    std::snprintf(szStamp, sizeof(szStamp), "%02d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
    SpoolPrintf(pPdev, "@PJL COMMENT TIME=%s%s", szStamp, kCrLf);

    SpoolPrintf(pPdev, "@PJL SET RENDERMODE=%s%s", "GRAYSCALE", kCrLf);
    LPCSTR pszScreen = "4";
    if (ext.dwOptions & DXO_FORCE600) {
        SpoolPrintf(pPdev, "@PJL SET JOBATTR=\"@AOTB=ON\"%s", kCrLf);
        pszScreen = "12";
    } else {
        SpoolPrintf(pPdev, "@PJL SET JOBATTR=\"@AOTB=OFF\"%s", kCrLf);
    }
    SpoolPrintf(pPdev, "@PJL SET JOBATTR=\"@TSCR=%s\"%s", pszScreen, kCrLf);
    SpoolPrintf(pPdev, "@PJL SET JOBATTR=\"@GSCR=%s\"%s", pszScreen, kCrLf);
    SpoolPrintf(pPdev, "@PJL SET JOBATTR=\"@ISCR=%s\"%s", pszScreen, kCrLf);

    SHORT sCopies = 1;
    WriteCopies(pPdev, &sCopies);

    const BOOL fPaperSort =
        (ext.dwFeatures & DXF_PAPERSORT) &&
        IsA4SheetCode(pPdev->prSheet.dwPaperCode, pPdev->pModelData != nullptr ? pPdev->pModelData->hdr.dwVersion : 0);
    SpoolPrintf(pPdev, "@PJL SET PAPERSORT=%s%s", fPaperSort ? "ON" : "OFF", kCrLf);

    if (ext.dwHoldMode == 1) {
        SpoolPrintf(pPdev, "@PJL SET HOLD=%s%s", "STORE", kCrLf);
        SpoolPrintf(pPdev, "@PJL SET HOLDTYPE=%s%s", "PRIVATE", kCrLf);
        WriteValueLine(pPdev, "@PJL SET HOLDENCRYPTKEY=\"%s\"%s", ext.abHoldKey, Units(ext.abHoldKey),
                       kHoldKeyMaxBytes);
        WriteHoldNames(pPdev);
    } else if (ext.dwHoldMode == 2 && sCopies != 1) {
        SpoolPrintf(pPdev, "@PJL SET HOLD=%s%s", "PROOF", kCrLf);
        WriteHoldNames(pPdev);
    }
}
