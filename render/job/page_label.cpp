// The page label's state and text: built from the job's devmode when the PDEV
// is made and again by the layout escape, and completed when the label is
// fetched (the document name and the page number are only known then).
#include <windows.h>

#include <cstdio>

#include "escapes.h"
#include "page_label.h"
#include "pdev.h"

namespace {

constexpr INT kUserNameAnsiMax = 20;  // the PDEV's label cuts the user name to 20 ANSI bytes

// Appends a text to the label within its capacity (always terminated).
void AppendText(LPWSTR pszOut, DWORD cchOut, LPCWSTR pszText) {
    DWORD i = 0;
    while (i + 1 < cchOut && pszOut[i] != 0) ++i;
    for (DWORD j = 0; i + 1 < cchOut && pszText[j] != 0; ++i, ++j) pszOut[i] = pszText[j];
    if (cchOut > 0) pszOut[i] = 0;
}

// Appends ANSI text converted with the system ANSI code page.
void AppendAnsi(LPWSTR pszOut, DWORD cchOut, LPCSTR pszText) {
    WCHAR szWide[64] = {};
    if (MultiByteToWideChar(CP_ACP, 0, pszText, -1, szWide, 63) == 0) szWide[0] = 0;
    szWide[63] = 0;
    AppendText(pszOut, cchOut, szWide);
}

void AppendUserName(PDEV* pPdev, PAGELABELSOURCE source) {
    const DRVEXTRA& ext = pPdev->dm.ext;
    WCHAR szUser[sizeof ext.szUserName / sizeof(WCHAR)] = {};
    if (source == PAGELABEL_FROM_PDEV) {
        CopyFitAnsiBytes(szUser, sizeof szUser / sizeof(WCHAR), ext.szUserName, kUserNameAnsiMax);
    } else {
        CopyDevmodeText(szUser, sizeof szUser / sizeof(WCHAR), ext.szUserName);
    }
    AppendText(pPdev->label.szText, PAGELABEL_TEXT_MAX, szUser);
}

void AppendComputerName(PDEV* pPdev) {
    const DRVEXTRA& ext = pPdev->dm.ext;
    WCHAR szComputer[sizeof ext.szComputerName / sizeof(WCHAR)] = {};
    CopyDevmodeText(szComputer, sizeof szComputer / sizeof(WCHAR), ext.szComputerName);
    AppendText(pPdev->label.szText, PAGELABEL_TEXT_MAX, szComputer);
}

BOOL IsValidClock(const SYSTEMTIME& st) {
    return st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 && st.wDay <= 31 && st.wHour < 24 && st.wMinute < 60;
}

// The label's date and time: the local time, or the model's date and time
// when the clock is not valid or earlier than the model (a clock never set).
void GetLabelTime(const PDEV* pPdev, SYSTEMTIME* pst) {
    GetLocalTime(pst);
    if (pPdev->pModelData == nullptr) return;
    const DWORD dwDay = pPdev->pModelData->hdr.dwDefaultLocalDay;    // yyyymmdd
    const DWORD dwTime = pPdev->pModelData->hdr.dwDefaultLocalTime;  // hhmm
    const DWORD dwNowDay = static_cast<DWORD>(pst->wYear) * 10000 + pst->wMonth * 100u + pst->wDay;
    const DWORD dwNowTime = pst->wHour * 100u + pst->wMinute;
    const BOOL bEarlier = dwNowDay < dwDay || (dwNowDay == dwDay && dwNowTime < dwTime);
    if (IsValidClock(*pst) && !bEarlier) return;
    *pst = SYSTEMTIME{};
    pst->wYear = static_cast<WORD>(dwDay / 10000);
    pst->wMonth = static_cast<WORD>(dwDay / 100 % 100);
    pst->wDay = static_cast<WORD>(dwDay % 100);
    pst->wHour = static_cast<WORD>(dwTime / 100);
    pst->wMinute = static_cast<WORD>(dwTime % 100);
}

void AppendDateTime(PDEV* pPdev, DWORD dwKind) {
    SYSTEMTIME st = {};
    GetLabelTime(pPdev, &st);
    CHAR szDate[32] = {};
    CHAR szTime[32] = {};
    std::snprintf(szDate, sizeof szDate, "%04d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
    std::snprintf(szTime, sizeof szTime, "%02d:%02d", st.wHour, st.wMinute);
    CHAR szText[64] = {};
    if (dwKind == LABELKIND_DATE) {
        std::snprintf(szText, sizeof szText, "%s", szDate);
    } else if (dwKind == LABELKIND_TIME) {
        std::snprintf(szText, sizeof szText, "%s", szTime);
    } else {
        std::snprintf(szText, sizeof szText, "%s/%s", szDate, szTime);
    }
    AppendAnsi(pPdev->label.szText, PAGELABEL_TEXT_MAX, szText);
}

}  // namespace

void BuildPageLabelTextFrom(PDEV* pPdev, PAGELABELSOURCE source) {
    const DRVEXTRA& ext = pPdev->dm.ext;
    PAGELABELSTATE& label = pPdev->label;
    label.bLabelOn = ext.dwLabelOn;
    label.bDocumentName = FALSE;
    label.bPageNumber = FALSE;
    label.dwPosition = ext.dwLabelPosition;
    memset(label.szText, 0, sizeof label.szText);
    switch (ext.dwLabelKind) {
    case LABELKIND_USERNAME: AppendUserName(pPdev, source); break;
    case LABELKIND_COMPUTERNAME: AppendComputerName(pPdev); break;
    case LABELKIND_USERANDCOMPUTER:
        AppendUserName(pPdev, source);
        AppendText(label.szText, PAGELABEL_TEXT_MAX, u"/");
        AppendComputerName(pPdev);
        break;
    case LABELKIND_DATE:
    case LABELKIND_TIME:
    case LABELKIND_DATETIME: AppendDateTime(pPdev, ext.dwLabelKind); break;
    case LABELKIND_DOCUMENTNAME: label.bDocumentName = TRUE; break;
    case LABELKIND_PAGENUMBER: label.bPageNumber = TRUE; break;
    case LABELKIND_CUSTOM: {
        WCHAR szCustom[sizeof ext.szLabelText / sizeof(WCHAR)] = {};
        CopyDevmodeText(szCustom, sizeof szCustom / sizeof(WCHAR), ext.szLabelText);
        AppendText(label.szText, PAGELABEL_TEXT_MAX, szCustom);
        break;
    }
    default: break;  // kinds 9 and above: no text
    }
}

void BuildPageLabelText(PDEV* pPdev) { BuildPageLabelTextFrom(pPdev, PAGELABEL_FROM_PDEV); }

void GetPageLabelText(const PDEV* pPdev, LPWSTR pszOut, DWORD cchOut) {
    if (cchOut == 0) return;
    pszOut[0] = 0;
    if (pPdev->label.bDocumentName) {
        WCHAR szDoc[MAX_PATH] = {};
        CopyDevmodeText(szDoc, MAX_PATH, pPdev->szDocName);
        AppendText(pszOut, cchOut, szDoc);
    } else if (pPdev->label.bPageNumber) {
        CHAR szPage[24] = {};
        std::snprintf(szPage, sizeof szPage, "-%d-", static_cast<int>(pPdev->psCur.iPage));
        AppendAnsi(pszOut, cchOut, szPage);
    } else {
        WCHAR szText[PAGELABEL_TEXT_MAX] = {};
        CopyDevmodeText(szText, PAGELABEL_TEXT_MAX, pPdev->label.szText);
        AppendText(pszOut, cchOut, szText);
    }
}
