// Papers of a job: the paper-name table (the driver's paper names, from the
// module's string table, and their paper codes), the form of the document
// (LookupFormSize) and the paper printed on (SelectOutputPaper).
#include <cstring>

#include "forms.h"
#include "job_settings.h"
#include "paper_table.h"
#include "pdev.h"

namespace {

struct PAPERNAMEROW {
    UINT idName;   // string resource of the module
    DWORD dwCode;  // the driver's paper code
};

// The order matters: the first row with a code gives its canonical name.
const PAPERNAMEROW kPaperNames[] = {
    {5300, 100}, {5301, 101}, {5302, 102}, {5303, 103}, {5304, 104}, {5322, 105}, {5305, 106}, {5306, 107},
    {5307, 108}, {5308, 109}, {5309, 110}, {5313, 111}, {5316, 112}, {5314, 113}, {5315, 114}, {5310, 115},
    {5311, 116}, {5312, 117}, {5317, 118}, {5318, 119}, {5319, 120}, {5321, 121}, {5320, 122}, {5324, 103},
    {5325, 104}, {5329, 123}, {5323, 124},
    // Rows of models of *Version 4 and later.
    {5330, 125}, {5331, 126}, {5332, 127}, {5333, 128}, {5334, 129}, {5335, 130}, {5336, 131}, {5337, 132},
    {5338, 133}, {5339, 134}, {5340, 135}, {5341, 136}, {5342, 137}, {5343, 138}, {5344, 139}, {5345, 140},
    {5346, 141},
};
constexpr DWORD kAllRows = sizeof(kPaperNames) / sizeof(kPaperNames[0]);
constexpr DWORD kVersion3Rows = 27;
static_assert(kAllRows == 44, "44 paper-name rows");

constexpr UINT kIdsA4 = 5301;
constexpr DWORD kNameUnits = 32;
// A printable area this far inside each edge for spooler forms.
constexpr LONG kFormMargin = 5000;

DWORD PaperRowCount(const PDEV* pPdev) {
    const MODELDATA* pModel = pPdev->pModelData;
    return pModel != nullptr && pModel->hdr.dwVersion >= 4 ? kAllRows : kVersion3Rows;
}

// The row's name; an empty string when the module has none (which, like the
// empty name of row 5323, never equals a real paper name).
void LoadPaperName(const PDEV* pPdev, UINT id, WCHAR* pszName) {
    pszName[0] = 0;
    if (LoadStringW(reinterpret_cast<HINSTANCE>(pPdev->hModule), id, pszName, kNameUnits) <= 0) pszName[0] = 0;
}

BOOL IsLandscapeTable(MODELTABLE iTable) { return iTable == MT_FORMLAND || iTable == MT_FORMLANDCOMPATIBLE; }

// Copies a model paper table entry into the record; FALSE when the table in
// use has no entry of that name. The landscape tables hold each paper as it
// is fed (width across the feed) with the landscape margins: for the turned
// page the size is exchanged, and the right and bottom edges, so that the
// record is the page the application draws on, as a spooler form's is.
BOOL CopyModelPaper(const PDEV* pPdev, PAPERRECORD* pRecord, LPCWSTR pszName) {
    const MODELFORM* pForm = FindModelForm(pPdev->pModelData, pPdev->iPaperTable, pszName);
    if (pForm == nullptr) return FALSE;
    const BOOL bTurned = IsLandscapeTable(pPdev->iPaperTable);
    lstrcpynW(pRecord->szName, ModelString(pPdev->pModelData, pForm->offName), kNameUnits);
    pRecord->sizPaper.cx = bTurned ? pForm->dwLength : pForm->dwWidth;
    pRecord->sizPaper.cy = bTurned ? pForm->dwWidth : pForm->dwLength;
    pRecord->rclPrintable.left = static_cast<LONG>(pForm->dwLeft);
    pRecord->rclPrintable.top = static_cast<LONG>(pForm->dwTop);
    pRecord->rclPrintable.right = static_cast<LONG>(bTurned ? pForm->dwBottom : pForm->dwRight);
    pRecord->rclPrintable.bottom = static_cast<LONG>(bTurned ? pForm->dwRight : pForm->dwBottom);
    return TRUE;
}

// The output paper's name, as the devmode and TBL_OutPaperTable choose it.
void ChooseOutputPaperName(PDEV* pPdev, WCHAR* pszName) {
    const DRVEXTRA& ext = pPdev->dm.ext;
    lstrcpynW(pszName, pPdev->prForm.szName, kNameUnits);
    if (ext.dwFeatures & DXF_USEROUTPAPER) {
        if (ext.wOutPaperIndex != 0) lstrcpynW(pszName, ext.szOutPaperName, kNameUnits);
        return;
    }
    if (ext.dwOptions & DXO_CONVERSIONFORM) return;

    // Pairs of UTF-16 strings (form name, output paper name) ending in an
    // empty string. The value is read only within its own size.
    DWORD dwType = 0, cbNeeded = 0;
    LPWSTR pszValue = const_cast<LPWSTR>(u"TBL_OutPaperTable");
    if (GetPrinterDataW(pPdev->hPrinter, pszValue, &dwType, nullptr, 0, &cbNeeded) != ERROR_MORE_DATA ||
        cbNeeded < sizeof(WCHAR)) {
        return;
    }
    const DWORD cch = cbNeeded / sizeof(WCHAR);
    WCHAR* pTable = static_cast<WCHAR*>(GlobalAlloc(GPTR, (cch + 2) * sizeof(WCHAR)));
    if (pTable == nullptr) return;
    DWORD cbRead = 0;
    if (GetPrinterDataW(pPdev->hPrinter, pszValue, &dwType, reinterpret_cast<LPBYTE>(pTable), cbNeeded, &cbRead) ==
        ERROR_SUCCESS) {
        const DWORD cchRead = cbRead / sizeof(WCHAR) < cch ? cbRead / sizeof(WCHAR) : cch;
        pTable[cchRead] = 0;  // two spare units end the last string and the list
        DWORD i = 0;
        while (i < cchRead && pTable[i] != 0) {
            const WCHAR* pszForm = pTable + i;
            i += lstrlenW(pszForm) + 1;
            if (i >= cchRead) break;
            const WCHAR* pszOut = pTable + i;
            i += lstrlenW(pszOut) + 1;
            if (lstrcmpW(pszForm, pPdev->prForm.szName) == 0) {
                lstrcpynW(pszName, pszOut, kNameUnits);
                break;
            }
        }
    }
    GlobalFree(pTable);
}

// Whether a spooler form may be printed on: inside the output-paper window,
// or the long paper.
BOOL IsAcceptedOutputForm(const FORM_INFO_1W* pForm) {
    const LONG cx = pForm->Size.cx, cy = pForm->Size.cy;
    if (cx == LONG_PAPER_WIDTH && cy == LONG_PAPER_LENGTH) return TRUE;
    return cx >= 70000 && cx < 297001 && cy >= 98000 && cy < 508001;
}

// The spooler's whole form list (level 1) in a zeroed global block; none when
// it cannot be read. Papers outside the window of the devmode's form lists
// (the long output papers) are among them.
PFORM_INFO_1W EnumSpoolerForms(HANDLE hPrinter, DWORD* pcForms) {
    *pcForms = 0;
    DWORD cbNeeded = 0, cForms = 0;
    if (EnumFormsW(hPrinter, 1, nullptr, 0, &cbNeeded, &cForms) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        cbNeeded == 0) {
        return nullptr;
    }
    LPBYTE pb = static_cast<LPBYTE>(GlobalAlloc(GPTR, cbNeeded));
    if (pb == nullptr) return nullptr;
    if (!EnumFormsW(hPrinter, 1, pb, cbNeeded, &cbNeeded, &cForms)) {
        GlobalFree(pb);
        return nullptr;
    }
    *pcForms = cForms;
    return reinterpret_cast<PFORM_INFO_1W>(pb);
}

}  // namespace

DWORD FindPaperCode(PDEV* pPdev, LPCWSTR pszName, LPWSTR pszCanonical) {
    if (pszName == nullptr || pszName[0] == 0) return 0;
    const DWORD cRows = PaperRowCount(pPdev);
    WCHAR szRow[kNameUnits];
    for (DWORD i = 0; i < cRows; ++i) {
        LoadPaperName(pPdev, kPaperNames[i].idName, szRow);
        if (szRow[0] == 0 || lstrcmpW(szRow, pszName) != 0) continue;
        const DWORD dwCode = kPaperNames[i].dwCode;
        if (pszCanonical != nullptr && !GetPaperCodeName(pPdev, dwCode, pszCanonical)) {
            lstrcpynW(pszCanonical, szRow, kNameUnits);
        }
        return dwCode;
    }
    return 0;
}

BOOL GetPaperCodeName(PDEV* pPdev, DWORD dwCode, LPWSTR pszName) {
    const DWORD cRows = PaperRowCount(pPdev);
    for (DWORD i = 0; i < cRows; ++i) {
        if (kPaperNames[i].dwCode == dwCode) {
            LoadPaperName(pPdev, kPaperNames[i].idName, pszName);
            return TRUE;
        }
    }
    pszName[0] = 0;
    return FALSE;
}

void LookupFormSize(PDEV* pPdev, PAPERRECORD* pRecord, LPCWSTR pszName) {
    WCHAR szName[kNameUnits] = {};
    if (pszName != nullptr) lstrcpynW(szName, pszName, kNameUnits);  // pszName may be the record's own name
    pRecord->dwPaperCode = PAPER_OTHER;

    WCHAR szCanonical[kNameUnits] = {};
    const DWORD dwCode = FindPaperCode(pPdev, szName, szCanonical);
    if (dwCode != 0) {
        pRecord->dwPaperCode = dwCode;
        if (CopyModelPaper(pPdev, pRecord, szCanonical)) return;
    }

    DWORD cForms = 0;
    PFORM_INFO_1W pForms = EnumSpoolerForms(pPdev->hPrinter, &cForms);
    if (pForms != nullptr) {
        const DWORD iForm = FindFormByName(pForms, cForms, szName);
        if (iForm != static_cast<DWORD>(-1)) {
            LONG cx = pForms[iForm].Size.cx, cy = pForms[iForm].Size.cy;
            if (pPdev->dm.dm.dmOrientation == DMORIENT_LANDSCAPE) {
                const LONG t = cx;
                cx = cy;
                cy = t;
            }
            lstrcpynW(pRecord->szName, szName, kNameUnits);
            pRecord->sizPaper.cx = static_cast<DWORD>(cx);
            pRecord->sizPaper.cy = static_cast<DWORD>(cy);
            pRecord->rclPrintable = RECTL{kFormMargin, kFormMargin, cx - kFormMargin, cy - kFormMargin};
            GlobalFree(pForms);
            return;
        }
        GlobalFree(pForms);
    }

    // A name nobody knows prints on A4 of the model table; the code stays.
    WCHAR szA4[kNameUnits];
    LoadPaperName(pPdev, kIdsA4, szA4);
    if (!CopyModelPaper(pPdev, pRecord, szA4)) lstrcpynW(pRecord->szName, szName, kNameUnits);
}

void SelectOutputPaper(PDEV* pPdev, PAPERRECORD* pRecord) {
    WCHAR szName[kNameUnits] = {};
    ChooseOutputPaperName(pPdev, szName);
    WCHAR szA4[kNameUnits];
    LoadPaperName(pPdev, kIdsA4, szA4);

    DWORD cForms = 0;
    PFORM_INFO_1W pForms = EnumSpoolerForms(pPdev->hPrinter, &cForms);
    if (pForms == nullptr) {
        LookupFormSize(pPdev, pRecord, szA4);
        return;
    }
    if (FindPaperCode(pPdev, szName, nullptr) != 0) {
        LookupFormSize(pPdev, pRecord, szName);
    } else {
        const DWORD iForm = FindFormByName(pForms, cForms, szName);
        if (iForm != static_cast<DWORD>(-1)) {
            LookupFormSize(pPdev, pRecord, IsAcceptedOutputForm(&pForms[iForm]) ? szName : szA4);
        } else {
            LookupFormSize(pPdev, pRecord, szName);
        }
    }
    GlobalFree(pForms);
}
