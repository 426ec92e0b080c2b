// The paper-type dialogs of the paper page: the paper type of the chosen
// source (tray or automatic) and of the manual feed. Each edits the scratch
// copy, resolving it after every change so its list follows the
// constraints; OK gives the working copy the paper type it edited.
#include "paper_type_dialogs.h"

#include <commctrl.h>

#include "conflict_messages.h"
#include "paper_page.h"
#include "paper_page_needs.h"
#include "property_pages.h"

namespace {

constexpr UINT kIconDialog = 954;
// Each pair is a caption and the text of the IDC_MEDIA_NOTE control; only the dialog for the
// chosen source uses them.
constexpr UINT kTitleNumbered = 941, kNoteNumbered = 943;
constexpr UINT kTitleTray = 946, kNoteTray = 947;
constexpr DWORD kTopicSourceMedia = 32775, kTopicManualMedia = 32776;

// Each entry pairs a control id with a help topic, so a label and its combo (1225 and 1226) can
// share one; {0, 0} ends the table.
const HELPIDPAIR kSourceMediaHelp[] = {{1225, 25344}, {1226, 25344}, {3493, 25345}, {3495, 25345}, {1, 28672},
                                       {2, 28673},    {1002, 20505}, {1341, 28674}, {0, 0}};
const HELPIDPAIR kManualMediaHelp[] = {{3463, 25168}, {3464, 25168}, {3466, 25169}, {3494, 25169}, {1, 28672},
                                       {2, 28673},    {1002, 20505}, {1341, 28674}, {0, 0}};

void SetTextFromString(PAGECONTEXT* pCtx, HWND hWnd, UINT uId) {
    // The buffer starts empty, so a string that cannot be loaded blanks the window's text.
    WCHAR szText[257] = {};
    LoadStringW(pCtx->pSheet->hLanguage, uId, szText, 257);
    SetWindowTextW(hWnd, szText);
}

// What both dialogs do alike; fManual tells them apart.
INT_PTR MediaDialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL fManual) {
    const HELPIDPAIR* pHelp = fManual ? kManualMediaHelp : kSourceMediaHelp;
    const INT nCombo = fManual ? IDC_MANUAL_MEDIA_COMBO : IDC_TRAY_MEDIA_COMBO;
    // Messages that arrive before WM_INITDIALOG find no context and get FALSE, which leaves them
    // to the dialog manager.
    PAGECONTEXT* pCtx = DialogContextOf(hDlg, uMsg, lParam);
    if (pCtx == nullptr) {
        return FALSE;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    DRVDEVMODE& scratch = pSheet->dmScratch;
    // Read from the working copy, so resolving the scratch copy cannot change which field this
    // dialog edits.
    const BOOL fTray = IsTraySource(static_cast<WORD>(pSheet->dmWorking.dm.dmDefaultSource));
    auto fill = [&]() {
        if (fManual) {
            FillManualMediaCombo(pCtx, hDlg);
        } else {
            FillTrayMediaCombo(pCtx, hDlg);
        }
    };

    switch (uMsg) {
    case WM_INITDIALOG:
        // All editing happens in this copy, so Cancel has no paper type to put back.
        memcpy(&scratch, &pSheet->dmWorking, sizeof scratch);
        fill();
        ResolvePaperCopy(pCtx, &scratch, hDlg);
        PutDialogIcon(hDlg, fManual ? IDC_MANUAL_MEDIA_ICON : IDC_MEDIA_ICON, kIconDialog);
        // The tray test below comes second and overwrites both texts: a tray source on a printer
        // with TRAYNUM_SHIFTED ends with the tray caption and note.
        if (!fManual && (pSheet->deviceInfo.wTrayNumbering & TRAYNUM_SHIFTED)) {
            SetTextFromString(pCtx, hDlg, kTitleNumbered);
            SetTextFromString(pCtx, GetDlgItem(hDlg, IDC_MEDIA_NOTE), kNoteNumbered);
        }
        if (!fManual && fTray) {
            SetTextFromString(pCtx, hDlg, kTitleTray);
            SetTextFromString(pCtx, GetDlgItem(hDlg, IDC_MEDIA_NOTE), kNoteTray);
        }
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hDlg, uMsg, wParam, lParam, pHelp);
    case WM_COMMAND: break;
    default: return FALSE;
    }

    const WORD wId = LOWORD(wParam), wCode = HIWORD(wParam);
    if (wId == nCombo) {
        if (wCode == CBN_SELCHANGE) {
            const LRESULT d = SelectedItemData(hDlg, nCombo);
            // The edited field and its counterpart in aShadow are chosen by the same test and must
            // be written together, here, in the defaults and on OK.
            WORD* pwField = fManual ? &scratch.ext.wManualMediaType
                                    : (fTray ? &scratch.ext.wTrayMediaType : &scratch.ext.wAutoMediaType);
            WORD* pwCopy = fManual
                               ? &scratch.ext.aShadow.wManualMediaType
                               : (fTray ? &scratch.ext.aShadow.wTrayMediaType : &scratch.ext.aShadow.wAutoMediaType);
            // No selection gives -1 and is ignored, as is picking the current type again: with 3
            // in the field, item data 3 does nothing, while 5 goes into both fields and starts the
            // refill.
            if (d >= 0 && static_cast<WORD>(d) != *pwField) {
                *pwField = *pwCopy = static_cast<WORD>(d);
                // Resolving comes before the refill because it may alter the scratch copy the
                // combo is filled from.
                ResolvePaperCopy(pCtx, &scratch, hDlg);
                FillPaperPage(pCtx, hDlg);
                fill();
                ShowInfoBar(pCtx, hDlg, 0, 0);
                MarkDialogChanged(pCtx, hDlg);
            }
        } else if (wCode == CBN_SETFOCUS) {
            ShowInfoBar(pCtx, hDlg, 0, 0);
        }
        return TRUE;
    }
    switch (wId) {
    case IDC_DIALOG_DEFAULTS:
        if (fManual) {
            scratch.ext.wManualMediaType = scratch.ext.aShadow.wManualMediaType = 0;
        } else {
            // Both types are reset, whichever one the combo shows, because OK hands both back.
            scratch.ext.wTrayMediaType = scratch.ext.aShadow.wTrayMediaType = 0;
            scratch.ext.wAutoMediaType = scratch.ext.aShadow.wAutoMediaType = 1;
        }
        fill();
        // The label and combo become usable again whatever state earlier resolving left them in.
        EnableDlgItem(hDlg, fManual ? IDC_MANUAL_MEDIA_LABEL : IDC_TRAY_MEDIA_LABEL, TRUE);
        EnableDlgItem(hDlg, nCombo, TRUE);
        return TRUE;
    case IDOK: {
        // Only the paper types this dialog edits go back: the working copy
        // may have been settled by the page's own checks meanwhile.
        DRVEXTRA& work = pSheet->dmWorking.ext;
        if (fManual) {
            work.wManualMediaType = scratch.ext.wManualMediaType;
            work.aShadow.wManualMediaType = scratch.ext.aShadow.wManualMediaType;
        } else {
            // The tray and automatic types both go back, so a change that resolving made to the
            // one not on show is kept too.
            work.wTrayMediaType = scratch.ext.wTrayMediaType;
            work.aShadow.wTrayMediaType = scratch.ext.aShadow.wTrayMediaType;
            work.wAutoMediaType = scratch.ext.wAutoMediaType;
            work.aShadow.wAutoMediaType = scratch.ext.aShadow.wAutoMediaType;
        }
        // The page is refilled from the working copy, so this has to follow the assignments above.
        FillPaperPage(pCtx, hDlg);
        RefreshPaperPage(pCtx, hDlg);
        EndDialog(hDlg, 1);
        return TRUE;
    }
    case IDCANCEL: EndDialog(hDlg, 0); return TRUE;
    case IDC_DIALOG_HELP: ShowDialogTopic(pCtx, fManual ? kTopicManualMedia : kTopicSourceMedia); return TRUE;
    case HELP_MENU_COMMAND: return HandlePageHelp(hDlg, uMsg, wParam, lParam, pHelp);
    }
    return FALSE;
}

}  // namespace

INT_PTR CALLBACK MediaTypeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return MediaDialogProc(hDlg, uMsg, wParam, lParam, FALSE);
}

INT_PTR CALLBACK ManualMediaDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return MediaDialogProc(hDlg, uMsg, wParam, lParam, TRUE);
}
