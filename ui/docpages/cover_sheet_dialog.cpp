// The cover-sheet dialog of the paper page: other sources for the front and
// back covers, the body, a further source, and a blank sheet before and
// after the job, under one master switch. It edits the scratch copy; OK
// gives the working copy the cover-sheet settings and the page does the rest.
#include <commctrl.h>

#include "conflict_messages.h"
#include "constraints.h"
#include "paper_type_dialogs.h"
#include "property_pages.h"

namespace {

// Runs a modal dialog on a scratch devmode. Initialisation copies the whole working copy into it,
// the control handlers write their choices there, and OK carries the cover-sheet fields back
// before closing, while Cancel closes without that step. The combos, check boxes and enabling are
// set from the scratch copy, so a handler has to store a value before it refreshes the controls.
// Many source fields have a second copy in aShadow that keeps the chosen value, and both copies
// travel back on OK.
const HELPIDPAIR kCoverHelp[] = {{2908, 25600}, {2909, 25600}, {2906, 25601}, {2907, 25601}, {2911, 25602},
                                 {2912, 25602}, {2914, 25603}, {2915, 25603}, {2919, 25604}, {2920, 25604},
                                 {2921, 25605}, {1, 28672},    {2, 28673},    {1002, 20505}, {0, 0}};

// The controls greyed together while the master switch is off. The master check box itself is not
// in the list, so the user can still turn the dialog's settings back on.
const INT kSwitchedControls[] = {IDC_COVER_FRONT_LABEL,  IDC_COVER_FRONT_SOURCE, IDC_COVER_START_ON,
                                 IDC_COVER_START_SOURCE, IDC_COVER_BACK_LABEL,   IDC_COVER_BACK_SOURCE,
                                 IDC_COVER_BODY_LABEL,   IDC_COVER_BODY_SOURCE,  IDC_COVER_EXTRA_SOURCE,
                                 IDC_COVER_END_ON,       IDC_COVER_END_SOURCE};

// With the master switch off it greys the whole list and stops. With it on, each listed control
// gets its state set explicitly, so nothing stays grey from an earlier pass. On a paper that fails
// IsLayoutPaper the front, back, body, start and end source combos are greyed, but the extra
// source and the two sheet check boxes stay usable.
void ApplyEnabling(PAGECONTEXT* pCtx, HWND hDlg) {
    const DRVDEVMODE& scratch = pCtx->pSheet->dmScratch;
    if (scratch.ext.dwCoverSheetsChosen != 1) {
        for (INT nId : kSwitchedControls) EnableDlgItem(hDlg, nId, FALSE);
        return;
    }
    const BOOL fLayout = IsLayoutPaper(&scratch, pCtx->pSheet->pModel);
    EnableDlgItem(hDlg, IDC_COVER_FRONT_SOURCE, fLayout);
    EnableDlgItem(hDlg, IDC_COVER_BACK_SOURCE, fLayout);
    EnableDlgItem(hDlg, IDC_COVER_BODY_SOURCE, fLayout && !IsBodySourceFixed(&scratch));
    EnableDlgItem(hDlg, IDC_COVER_START_ON, TRUE);
    // Two conditions must hold: with dwStartSheetOn at 1 the combo is free only on a layout paper,
    // and with it at 0 it is grey on any paper. The check-box handler in PaperTypeDlgProc repeats
    // this rule, so the two must change together.
    EnableDlgItem(hDlg, IDC_COVER_START_SOURCE, scratch.ext.dwStartSheetOn == 1 && fLayout);
    EnableDlgItem(hDlg, IDC_COVER_EXTRA_SOURCE, TRUE);
    EnableDlgItem(hDlg, IDC_COVER_END_ON, TRUE);
    EnableDlgItem(hDlg, IDC_COVER_END_SOURCE, scratch.ext.dwEndSheetOn == 1 && fLayout);
    EnableDlgItem(hDlg, IDC_COVER_FRONT_LABEL, TRUE);
    EnableDlgItem(hDlg, IDC_COVER_BACK_LABEL, TRUE);
    EnableDlgItem(hDlg, IDC_COVER_BODY_LABEL, TRUE);
}

// CheckDlgButton sets the mark without raising a click, so this can run after the fields are
// written without re-entering the WM_COMMAND handlers.
void SetChecks(PAGECONTEXT* pCtx, HWND hDlg) {
    const DRVEXTRA& ext = pCtx->pSheet->dmScratch.ext;
    CheckDlgButton(hDlg, IDC_COVER_START_ON, ext.dwStartSheetOn != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, IDC_COVER_END_ON, ext.dwEndSheetOn != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, IDC_COVER_CHOSEN, ext.dwCoverSheetsChosen != 0 ? BST_CHECKED : BST_UNCHECKED);
}

// A source combo's choice into its field (and the field's chosen-value copy).
void TakeSource(PAGECONTEXT* pCtx, HWND hDlg, INT nId) {
    DRVDEVMODE& scratch = pCtx->pSheet->dmScratch;
    DRVEXTRA& ext = scratch.ext;
    const LRESULT d = SelectedItemData(hDlg, nId);
    if (d <= 0) {
        return;  // nothing chosen, or the fixed body entry, which names no source
    }
    const DWORD dw = static_cast<DWORD>(d);
    switch (nId) {
    case IDC_COVER_FRONT_SOURCE:
        // The field and its chosen-value copy are written together, and only when the choice
        // differs from the field. Picking the source the field already holds therefore leaves the
        // shadow at whatever it had.
        if (ext.dwFrontCoverSource != dw) ext.dwFrontCoverSource = ext.aShadow.dwFrontCoverSource = dw;
        break;
    case IDC_COVER_START_SOURCE:
        if (ext.dwStartSheetSource != dw) ext.dwStartSheetSource = ext.aShadow.dwStartSheetSource = dw;
        break;
    case IDC_COVER_BACK_SOURCE:
        if (ext.dwBackCoverSource != dw) ext.dwBackCoverSource = ext.aShadow.dwBackCoverSource = dw;
        break;
    case IDC_COVER_END_SOURCE:
        if (ext.dwEndSheetSource != dw) ext.dwEndSheetSource = ext.aShadow.dwEndSheetSource = dw;
        break;
    case IDC_COVER_BODY_SOURCE:
        // The body source is also the job's ordinary paper source, so it goes into dmDefaultSource
        // as well, narrowed to the SHORT that DEVMODE uses for that member.
        scratch.dm.dmDefaultSource = static_cast<SHORT>(dw);
        ext.dwCoverBodySource = ext.aShadow.dwCoverBodySource = dw;
        break;
    case IDC_COVER_EXTRA_SOURCE: ext.dwCoverExtraSource = dw; break;
    }
}

// Works on the scratch copy, so the defaults reach the working copy only through OK. The further
// source is not reset.
void RestoreDefaults(PAGECONTEXT* pCtx, HWND hDlg) {
    DRVDEVMODE& scratch = pCtx->pSheet->dmScratch;
    DRVEXTRA& ext = scratch.ext;
    // The sources in effect change only on a layout paper, whereas the shadows below are reset on
    // any paper. For example, on another paper dwBackCoverSource keeps its value while its shadow
    // becomes SOURCE_NONE.
    if (IsLayoutPaper(&scratch, pCtx->pSheet->pModel)) {
        ext.dwFrontCoverSource = SOURCE_MANUAL;
        ext.dwBackCoverSource = SOURCE_NONE;
        ext.dwCoverBodySource = SOURCE_TRAY1;
        scratch.dm.dmDefaultSource = SOURCE_TRAY1;
        ext.dwStartSheetSource = SOURCE_MANUAL;
        ext.dwEndSheetSource = SOURCE_MANUAL;
    }
    ext.aShadow.dwFrontCoverSource = SOURCE_MANUAL;
    ext.aShadow.dwBackCoverSource = SOURCE_NONE;
    ext.aShadow.dwCoverBodySource = SOURCE_TRAY1;
    ext.aShadow.wDefaultSource = SOURCE_TRAY1;
    ext.aShadow.dwStartSheetSource = SOURCE_MANUAL;
    ext.aShadow.dwEndSheetSource = SOURCE_MANUAL;
    ext.dwCoverSheets = ext.aShadow.dwCoverSheets = 0;
    ext.dwStartSheetOn = ext.dwEndSheetOn = ext.dwCoverSheetsChosen = 0;
    // The controls are refreshed only after all the fields are set, since SetChecks and
    // ApplyEnabling read them back from the scratch copy. The master switch is 0 by now, so
    // ApplyEnabling greys everything in kSwitchedControls.
    FillFrontCoverSourceCombo(pCtx, hDlg);
    FillBackCoverSourceCombo(pCtx, hDlg);
    FillBodySourceCombo(pCtx, hDlg);
    FillStartSheetSourceCombo(pCtx, hDlg);
    FillEndSheetSourceCombo(pCtx, hDlg);
    SetChecks(pCtx, hDlg);
    ApplyEnabling(pCtx, hDlg);
}

// The cover-sheet settings of the scratch copy into the working copy; the
// rest of the working copy stays as the page has it.
void TakeCoverSettings(SHEETSTATE* pSheet) {
    // The copy goes field by field because the scratch copy is a complete devmode. A new setting
    // edited in this dialog has to be added here, or OK will drop it.
    const DRVDEVMODE& from = pSheet->dmScratch;
    DRVDEVMODE& to = pSheet->dmWorking;
    to.dm.dmDefaultSource = from.dm.dmDefaultSource;
    to.ext.aShadow.wDefaultSource = from.ext.aShadow.wDefaultSource;
    to.ext.dwFrontCoverSource = from.ext.dwFrontCoverSource;
    to.ext.dwBackCoverSource = from.ext.dwBackCoverSource;
    to.ext.dwCoverBodySource = from.ext.dwCoverBodySource;
    to.ext.dwCoverExtraSource = from.ext.dwCoverExtraSource;
    to.ext.dwStartSheetSource = from.ext.dwStartSheetSource;
    to.ext.dwEndSheetSource = from.ext.dwEndSheetSource;
    to.ext.dwStartSheetOn = from.ext.dwStartSheetOn;
    to.ext.dwEndSheetOn = from.ext.dwEndSheetOn;
    to.ext.dwCoverSheetsChosen = from.ext.dwCoverSheetsChosen;
    to.ext.dwCoverSheets = from.ext.dwCoverSheets;
    to.ext.aShadow.dwFrontCoverSource = from.ext.aShadow.dwFrontCoverSource;
    to.ext.aShadow.dwBackCoverSource = from.ext.aShadow.dwBackCoverSource;
    to.ext.aShadow.dwCoverBodySource = from.ext.aShadow.dwCoverBodySource;
    to.ext.aShadow.dwStartSheetSource = from.ext.aShadow.dwStartSheetSource;
    to.ext.aShadow.dwEndSheetSource = from.ext.aShadow.dwEndSheetSource;
    to.ext.aShadow.dwCoverSheets = from.ext.aShadow.dwCoverSheets;
}

}  // namespace

INT_PTR CALLBACK PaperTypeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    PAGECONTEXT* pCtx = DialogContextOf(hDlg, uMsg, lParam);
    if (pCtx == nullptr) {
        return FALSE;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    switch (uMsg) {
    case WM_INITDIALOG:
        // This has to come before the combos and checks are filled: it makes the dialog start from
        // the page's current settings and discards whatever an earlier use of the scratch copy
        // left behind.
        memcpy(&pSheet->dmScratch, &pSheet->dmWorking, sizeof(DRVDEVMODE));
        FillFrontCoverSourceCombo(pCtx, hDlg);
        FillBackCoverSourceCombo(pCtx, hDlg);
        FillBodySourceCombo(pCtx, hDlg);
        FillCoverExtraSourceCombo(pCtx, hDlg);
        FillStartSheetSourceCombo(pCtx, hDlg);
        FillEndSheetSourceCombo(pCtx, hDlg);
        SetChecks(pCtx, hDlg);
        ApplyEnabling(pCtx, hDlg);
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kCoverHelp);
    case WM_COMMAND: break;
    default: return FALSE;
    }
    const WORD wId = LOWORD(wParam);
    DRVEXTRA& ext = pSheet->dmScratch.ext;
    switch (wId) {
    case IDC_COVER_FRONT_SOURCE:
    case IDC_COVER_START_SOURCE:
    case IDC_COVER_BACK_SOURCE:
    case IDC_COVER_END_SOURCE:
    case IDC_COVER_BODY_SOURCE:
    case IDC_COVER_EXTRA_SOURCE:
        TakeSource(pCtx, hDlg, wId);
        MarkDialogChanged(pCtx, hDlg);
        // For a message answered with TRUE, the dialog manager returns the value stored in
        // DWLP_MSGRESULT, here 0.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
        return TRUE;
    case IDC_COVER_START_ON:
    case IDC_COVER_END_ON: {
        const BOOL fStart = wId == IDC_COVER_START_ON;
        // The reference lets one piece of code serve both check boxes. Ticking the start box sets
        // dwStartSheetOn to 1 and frees only the start source, provided the paper is a layout
        // paper; the end sheet's field and combo are not touched.
        DWORD& dwOn = fStart ? ext.dwStartSheetOn : ext.dwEndSheetOn;
        dwOn = IsDlgButtonChecked(hDlg, wId) == BST_CHECKED ? 1 : 0;
        EnableDlgItem(hDlg, fStart ? IDC_COVER_START_SOURCE : IDC_COVER_END_SOURCE,
                      dwOn == 1 && IsLayoutPaper(&pSheet->dmScratch, pSheet->pModel));
        return TRUE;
    }
    case IDC_COVER_CHOSEN:
        ext.dwCoverSheetsChosen = IsDlgButtonChecked(hDlg, wId) == BST_CHECKED ? 1 : 0;
        ApplyEnabling(pCtx, hDlg);
        return TRUE;
    case IDC_DIALOG_DEFAULTS: RestoreDefaults(pCtx, hDlg); return TRUE;
    case IDOK:
        // The settings are taken over before the dialog ends, so they are in the working copy when
        // the caller sees the result: 1 for OK, 0 for Cancel.
        TakeCoverSettings(pSheet);
        EndDialog(hDlg, 1);
        return TRUE;
    case IDCANCEL: EndDialog(hDlg, 0); return TRUE;
    case HELP_MENU_COMMAND: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kCoverHelp);
    }
    return FALSE;
}
