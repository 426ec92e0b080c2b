// The checks the basic and paper pages post to themselves, the job-user-name
// check and the information line.
#include "basic_checks.h"

#include "page_helpers.h"
#include "paper_lists.h"
#include "property_pages.h"

namespace {

// Tests the sheet's working settings for combinations the user should know about, and drives the
// line that shows a message with its icon. Most checks only warn; CheckPaperSourcePaper rewrites
// the paper source and CheckAsciiOnlyField clears a feature bit, both in dmWorking. The unlisted
// output choice is what lets the two paper-type warnings speak.
constexpr UINT IDS_SOURCE_NOT_INSTALLED = 822;
constexpr UINT IDS_JOB_USER_NAME_CHARS = 824;
constexpr UINT IDS_OUTPUT_MEDIA = 856;
constexpr UINT IDS_OUTPUT_PAPER = 858;
constexpr int IDC_INFO_TEXT = 1000;
constexpr int IDC_INFO_ICON = 1006;
constexpr WORD kOutputChoiceUnlisted = 5;
constexpr WORD kMediaType6 = 6;

// The feeders a form overlay can name, with their slots and tray codes.
const struct {
    const char16_t* pszKeyword;
    DWORD iSlot;
    DWORD dwTrayCode;
} kFeeders[] = {
    {u"FEEDER1", SLOT_FEEDER1, 1},  {u"FEEDER2", SLOT_FEEDER2, 256},  {u"FEEDER3", SLOT_FEEDER3, 0x10000},
    {u"FEEDER4", SLOT_FEEDER4, 16}, {u"FEEDER5", SLOT_FEEDER5, 4096},
};

BOOL IsAutoSource(INT nSource) { return nSource == 7 || nSource == 281 || nSource == 282; }

}  // namespace

void CheckPaperSourceInstalled(PAGECONTEXT* pCtx, HWND hPage) {
    WCHAR szKeyword[SHEET_FORMNAME_UNITS] = {};
    const DWORD dwOverlay = GetSourceKeyword(pCtx, hPage, szKeyword);
    const DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    for (const auto& f : kFeeders) {
        if (lstrcmpiW(szKeyword, f.pszKeyword) == 0) {
            // The warning needs the keyword and the overlay's tray code to name the same feeder; a
            // keyword match ends the search either way.
            if (!IsSlotInstalled(pdm, f.iSlot) && dwOverlay == f.dwTrayCode) {
                ShowPageWarning(pCtx, hPage, IDS_SOURCE_NOT_INSTALLED, nullptr);
            }
            return;
        }
    }
}

void CheckPaperSourcePaper(PAGECONTEXT* pCtx, HWND hPage) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    if (pdm->ext.dwCoverSheets != 1) {
        return;
    }
    ResolvePageConflicts(pCtx, hPage);
    // Read only after the conflicts are settled, so a body source changed by the settling is the
    // one taken. The shadow gets the same value, or the two would disagree about the source.
    pdm->dm.dmDefaultSource = static_cast<short>(pdm->ext.dwCoverBodySource);
    pdm->ext.aShadow.wDefaultSource = static_cast<WORD>(pdm->ext.dwCoverBodySource);
}

void WarnMediaForPaper(PAGECONTEXT* pCtx, HWND hPage) {
    const DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    if (pdm->ext.wOutputChoice != kOutputChoiceUnlisted) {
        return;
    }
    const INT nSource = pdm->dm.dmDefaultSource;
    // The source decides which media type counts: an automatic source is judged by wAutoMediaType,
    // a tray by wTrayMediaType.
    if ((IsAutoSource(nSource) && pdm->ext.wAutoMediaType == kMediaType6) ||
        (IsTraySource(nSource) && pdm->ext.wTrayMediaType == kMediaType6)) {
        ShowPageWarning(pCtx, hPage, IDS_OUTPUT_MEDIA, nullptr);
    }
}

void WarnPaperTypeMismatch(PAGECONTEXT* pCtx, HWND hPage) {
    if (pCtx->pSheet->dmWorking.ext.wOutputChoice == kOutputChoiceUnlisted && !IsOutputPaperListed(pCtx, hPage)) {
        ShowPageWarning(pCtx, hPage, IDS_OUTPUT_PAPER, nullptr);
    }
}

void CheckAsciiOnlyField(HWND hWnd, PAGECONTEXT* pCtx) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    if ((pdm->ext.dwFeatures & DXF_JOBUSERNAME) == 0) {
        return;
    }
    constexpr int kUnits = 17;
    CHAR szName[2 * kUnits + 1] = {};
    WideCharToMultiByte(CP_ACP, 0, pdm->ext.szJobUserName, -1, szName, 2 * kUnits, nullptr, nullptr);
    szName[2 * kUnits] = 0;
    for (int i = 0; i < kUnits && szName[i] != 0; ++i) {
        const BYTE b = static_cast<BYTE>(szName[i]);
        // Besides the two ASCII characters, these ranges are the lead bytes of Shift-JIS, so
        // single bytes such as half-width katakana, 0xA1 to 0xDF, pass. The first hit ends the
        // scan, giving one warning.
        if (b == 0x22 || b == 0x7E || (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
            pdm->ext.dwFeatures &= ~static_cast<DWORD>(DXF_JOBUSERNAME);
            ShowPageWarning(pCtx, hWnd, IDS_JOB_USER_NAME_CHARS, nullptr);
            return;
        }
    }
}

void ShowInfoBar(PAGECONTEXT* pCtx, HWND hDlg, UINT id, INT nKind) {
    WCHAR szText[256] = {};
    if (id != 0) {
        LoadPageString(pCtx, id, szText, 256);
    }
    SetDlgItemTextW(hDlg, IDC_INFO_TEXT, szText);
    HWND hIcon = GetDlgItem(hDlg, IDC_INFO_ICON);
    if (hIcon == nullptr) {
        return;
    }
    if (id == 0) {
        ShowWindow(hIcon, SW_HIDE);
        EnableWindow(hIcon, FALSE);
        return;
    }
    // Stays for kinds without a case, 2 among them.
    WORD wIcon = 774;
    switch (nKind) {
    case 1: wIcon = 778; break;
    case 3: wIcon = 775; break;
    case 4: wIcon = 776; break;
    case 5: wIcon = 777; break;
    }
    ShowWindow(hIcon, SW_SHOW);
    EnableWindow(hIcon, TRUE);
    SetDlgItemIcon(hDlg, IDC_INFO_ICON, PageIconById(pCtx, wIcon));
}
