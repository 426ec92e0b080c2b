// The source combos of the cover-sheet and paper-detail dialogs: which
// sources the printer offers (by its installed feeders, manual feed and tray
// numbering), their names, and the fillers of each combo.
#include <commctrl.h>
#include <prsht.h>

#include "context_help.h"
#include "interface_module.h"
#include "page_helpers.h"
#include "paper_type_dialogs.h"

namespace {

// Fills the drop-down lists of paper sources and holds small helpers for the dialogs that show
// them. A filler passes its control id, list kind and stored choice to FillSourceList, which walks
// kCoverList, asks IsListSourceOffered about each code and stores the accepted code as item data.
// SelectedItemData later reads that code back from the chosen entry. The lists are built from the
// sheet's scratch settings and are not refreshed by themselves, so a filler has to run again after
// the installed slots, the tray numbering or the automatic paper type change.
constexpr WORD kMediaAutoPostcard = 6;  // automatic paper type that the manual feed cannot take
constexpr UINT kTextTray1 = 301;

BOOL IsInstalled(const DRVDEVMODE* pdm, int slot) { return (pdm->ext.aDevSlots[slot].wFlags & DEVSLOT_INSTALLED) != 0; }

// The order carries meaning: FillSourceList takes the first 8, 7 or 6 entries. Seven leaves out
// SOURCE_LIST_NONE, and six leaves out SOURCE_TRAY11 as well, so a new source put at the end would
// change what the shorter lists cut off.
const DWORD kCoverList[] = {SOURCE_TRAY1,        SOURCE_TRAY3,  SOURCE_TRAY2,  SOURCE_TRAY256,
                            SOURCE_UI_LONGPAPER, SOURCE_MANUAL, SOURCE_TRAY11, SOURCE_LIST_NONE};

enum ListKind { kWithNone, kWithoutNone, kDetail };

// Fills the combo; for the body and detail sources the automatic paper type
// 6 leaves the manual feed out, and with only a manual feed to choose the
// combo holds one fixed entry and is disabled.
void FillSourceList(PAGECONTEXT* pCtx, HWND hDlg, INT nId, ListKind kind, DWORD dwWanted, BOOL fBodyRule) {
    HWND hCombo = GetDlgItem(hDlg, nId);
    if (hCombo == nullptr) {
        return;
    }
    const DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    const int count = kind == kWithNone ? 8 : (kind == kWithoutNone ? 7 : 6);
    const BOOL fNoManual = fBodyRule && pdm->ext.wAutoMediaType == kMediaAutoPostcard;
    // Stays 0 when the wanted source is not offered. The combo then shows its first entry while
    // the scratch settings keep the old source.
    LRESULT selected = 0;
    for (int i = 0; i < count; ++i) {
        const DWORD dwSource = kCoverList[i];
        if (!IsListSourceOffered(pCtx, pdm, dwSource) || (fNoManual && dwSource == SOURCE_MANUAL)) {
            continue;
        }
        WCHAR szText[33] = {};
        LoadStringW(pCtx->pSheet->hLanguage, MediaCodeToStringId(dwSource), szText, 33);
        // The returned index is kept because skipped sources make it differ from i. If only
        // SOURCE_TRAY1 was added before SOURCE_MANUAL, i is 5 but the entry lands at 1 in an
        // unsorted combo.
        const LRESULT at = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        if (at < 0) {
            continue;
        }
        SendMessageW(hCombo, CB_SETITEMDATA, at, dwSource);
        if (dwSource == dwWanted) {
            selected = at;
        }
    }
    if (fBodyRule && IsBodySourceFixed(pdm)) {
        WCHAR szText[33] = {};
        LoadStringW(pCtx->pSheet->hLanguage, kTextTray1, szText, 33);
        const LRESULT at = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        if (at >= 0) {
            SendMessageW(hCombo, CB_SETITEMDATA, at, 0);
        }
        EnableWindow(hCombo, FALSE);
    }
    SendMessageW(hCombo, CB_SETCURSEL, selected, 0);
}

}  // namespace

// A code without a case falls through to 301, the same id as kTextTray1. A new source therefore
// needs its own case, or it appears under that tray's name.
UINT MediaCodeToStringId(DWORD dwSource) {
    switch (dwSource) {
    case 2: return 303;
    case 3: return 302;
    case 4: return 307;
    case 7: return 300;
    case 11: return 1305;
    case 14: return 319;
    case 256: return 304;
    case 300: return 322;
    case 301: return 320;
    case 302: return 321;
    }
    return 301;
}

BOOL IsBodySourceFixed(const DRVDEVMODE* pdm) {
    return pdm->ext.wAutoMediaType == kMediaAutoPostcard && IsInstalled(pdm, SLOT_MANUAL) &&
           !IsInstalled(pdm, SLOT_FEEDER2);
}

// Feeders count as a stack, so a higher tray needs the ones below it. With feeders 2 and 3 but not
// 4, normal numbering offers SOURCE_TRAY1, SOURCE_TRAY3 and SOURCE_TRAY2. Shifted numbering moves
// each requirement up by one feeder and offers just the first two of these.
BOOL IsListSourceOffered(const PAGECONTEXT* pCtx, const DRVDEVMODE* pdm, DWORD dwSource) {
    const BOOL fShifted = (pCtx->pSheet->deviceInfo.wTrayNumbering & TRAYNUM_SHIFTED) != 0;
    const BOOL f2 = IsInstalled(pdm, SLOT_FEEDER2), f3 = IsInstalled(pdm, SLOT_FEEDER3);
    const BOOL f4 = IsInstalled(pdm, SLOT_FEEDER4), f5 = IsInstalled(pdm, SLOT_FEEDER5);
    const BOOL fManual = IsInstalled(pdm, SLOT_MANUAL);
    switch (dwSource) {
    case SOURCE_TRAY1: return fShifted ? f2 : TRUE;
    case SOURCE_TRAY3: return fShifted ? (f2 && f3) : f2;
    case SOURCE_TRAY2: return fShifted ? (f2 && f3 && f4) : (f2 && f3);
    case SOURCE_TRAY256: return fShifted ? FALSE : (f2 && f3 && f4);
    // Without shifted numbering this is the exact opposite of SOURCE_MANUAL, so one of the two is
    // offered and not both.
    case SOURCE_UI_LONGPAPER: return fShifted ? TRUE : !fManual;
    case SOURCE_MANUAL: return fManual;
    case SOURCE_TRAY11: return fShifted ? TRUE : f5;
    case SOURCE_LIST_NONE: return TRUE;
    }
    return FALSE;
}

void FillFrontCoverSourceCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    FillSourceList(pCtx, hDlg, IDC_COVER_FRONT_SOURCE, kWithNone, pCtx->pSheet->dmScratch.ext.dwFrontCoverSource,
                   FALSE);
}

void FillBackCoverSourceCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    FillSourceList(pCtx, hDlg, IDC_COVER_BACK_SOURCE, kWithNone, pCtx->pSheet->dmScratch.ext.dwBackCoverSource, FALSE);
}

void FillBodySourceCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    // The cast to WORD matters because dmDefaultSource is a signed short. A value of 0x8000 or
    // more would otherwise be sign-extended to 0xFFFF8000 and match no list code.
    FillSourceList(pCtx, hDlg, IDC_COVER_BODY_SOURCE, kWithoutNone,
                   static_cast<WORD>(pCtx->pSheet->dmScratch.dm.dmDefaultSource), TRUE);
}

void FillCoverExtraSourceCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    FillSourceList(pCtx, hDlg, IDC_COVER_EXTRA_SOURCE, kWithNone, pCtx->pSheet->dmScratch.ext.dwCoverExtraSource,
                   FALSE);
}

void FillStartSheetSourceCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    const DRVEXTRA& ext = pCtx->pSheet->dmScratch.ext;
    FillSourceList(pCtx, hDlg, IDC_COVER_START_SOURCE, kWithoutNone, ext.dwStartSheetSource, FALSE);
    // The combo opens only for a flag of exactly 1. Whoever changes dwStartSheetOn has to call
    // this again or enable the control itself.
    EnableWindow(GetDlgItem(hDlg, IDC_COVER_START_SOURCE), ext.dwStartSheetOn == 1);
}

void FillEndSheetSourceCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    const DRVEXTRA& ext = pCtx->pSheet->dmScratch.ext;
    FillSourceList(pCtx, hDlg, IDC_COVER_END_SOURCE, kWithoutNone, ext.dwEndSheetSource, FALSE);
    EnableWindow(GetDlgItem(hDlg, IDC_COVER_END_SOURCE), ext.dwEndSheetOn == 1);
}

void FillDetailSourceCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    FillSourceList(pCtx, hDlg, IDC_DETAIL_SOURCE, kDetail,
                   static_cast<WORD>(pCtx->pSheet->dmScratch.dm.dmDefaultSource), TRUE);
}

void FillDetailSheetSourceCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    FillSourceList(pCtx, hDlg, IDC_DETAIL_SHEET_SOURCE, kDetail, pCtx->pSheet->dmScratch.ext.dwDetailSheetSource,
                   FALSE);
}

void KeepDialogContext(HWND hDlg, LPARAM lParam) { SetWindowLongPtrW(hDlg, DWLP_USER, lParam); }

// WM_INITDIALOG stores the pointer before it is read back. Messages that arrive earlier find
// DWLP_USER still zero and get null, so callers must allow for that.
PAGECONTEXT* DialogContextOf(HWND hDlg, UINT uMsg, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        KeepDialogContext(hDlg, lParam);
    }
    return reinterpret_cast<PAGECONTEXT*>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

void MarkDialogChanged(PAGECONTEXT* pCtx, HWND hDlg) {
    SendMessageW(pCtx->hSheet, PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
}

// Gives -1 when nothing is selected; otherwise the source code that FillSourceList attached.
LRESULT SelectedItemData(HWND hDlg, INT nId) {
    const LRESULT i = SendDlgItemMessageW(hDlg, nId, CB_GETCURSEL, 0, 0);
    return i == CB_ERR ? -1 : SendDlgItemMessageW(hDlg, nId, CB_GETITEMDATA, i, 0);
}

void ShowDialogTopic(PAGECONTEXT* pCtx, DWORD dwTopic) {
    ShowHelpTopic(GetDesktopWindow(), pCtx->pSheet->szHelpFile, HELP_COMMAND_CONTEXT, dwTopic);
}

void PutDialogIcon(HWND hDlg, INT nId, UINT uIcon) {
    HICON hIcon = static_cast<HICON>(LoadImageW(g_hInterfaceModule, MAKEINTRESOURCEW(uIcon), IMAGE_ICON, 32, 32, 0));
    if (hIcon != nullptr) {
        SetDlgItemIcon(hDlg, nId, hIcon);
    }
}
