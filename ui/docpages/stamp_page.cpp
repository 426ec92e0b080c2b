// The stamp-and-overlay page: the stamp list and its editor, the first-page
// choice, the page label, and the form-overlay path with its history.
#include "stamp_page.h"

#include <prsht.h>

#include <cstring>
#include <initializer_list>

#include "ansi_text.h"
#include "context_help.h"
#include "device_config.h"
#include "form_overlay.h"
#include "overlay_dialog.h"
#include "page_label_dialog.h"
#include "property_pages.h"
#include "stamp_editor.h"
#include "favorites_store.h"
#include "settings_summary.h"
#include "stamp_store.h"
#include "stamp_preview.h"

namespace {

constexpr INT kPaperList = 1008;
constexpr INT kOverlayLabel = 1541;
constexpr INT kOverlayControl = 1364;
constexpr INT kDefaults = 1002;
constexpr INT kSummary = 1003;
// Paths and folders kept as ANSI bytes in the devmode are widened into at most this many units,
// 141 characters and the NUL. The buffers themselves have kReadUnits, so a long text typed into
// the combo can still be read and measured.
constexpr INT kOverlayPathUnits = 142;
constexpr INT kReadUnits = 520;
constexpr DWORD kPageBrowseFileUnits = 129;
constexpr DWORD kPageBrowseTitleUnits = 64;
constexpr UINT kOverlayFilterString = 472;
constexpr UINT kDeleteQuestion = 837;
constexpr INT kStampPageNumber = 3;
constexpr DWORD kHistoryStrings = 10;
// Record numbers 1 to 10 cannot be deleted from the page: RefreshStampPage enables the delete
// button from 11 on.
constexpr WORD kBuiltInStamps = 10;

// Pairs of control id and help id, ended by the pair of zeros.
const HELPIDPAIR kStampPageHelp[] = {{1153, 20992}, {3001, 20993}, {1361, 20994}, {1358, 20995}, {1157, 20996},
                                     {3031, 20997}, {3017, 20998}, {1364, 20999}, {1544, 21008}, {1541, 21009},
                                     {1542, 21009}, {1540, 21010}, {2332, 21011}, {2300, 21012}, {1091, 21001},
                                     {1002, 20505}, {0, 0}};

// Returns a copy. A change to it reaches the working devmode after SetDevmodeStamp, so callers
// read, alter and write back.
STAMPRECORD WorkingStamp(const PAGECONTEXT* pCtx) {
    STAMPRECORD rec;
    GetDevmodeStamp(&pCtx->pSheet->dmWorking, &rec);
    return rec;
}

// Tells the property sheet that this page has unsaved changes. hSheet is filled at PSN_SETACTIVE;
// before that the page's parent window takes its place.
void Changed(HWND hPage, PAGECONTEXT* pCtx) {
    SendMessageW(pCtx->hSheet != nullptr ? pCtx->hSheet : GetParent(hPage), PSM_CHANGED,
                 reinterpret_cast<WPARAM>(hPage), 0);
}

void StampListNoneText(const PAGECONTEXT* pCtx, LPWSTR psz, INT cch) {
    lstrcpynW(psz, pCtx->pSheet->dwUiLanguage == 1033 ? u"(None)" : u"（なし）", cch);
}

// Without this flag the overlay controls are shown off and disabled, whatever the devmode holds.
BOOL SheetMayEdit(const PAGECONTEXT* pCtx) { return (pCtx->pSheet->dwFlags & SHEET_MAYEDIT) != 0; }

// The after-editor step: the stamp the editor saved becomes the chosen one.
void TakeEditedStamp(HWND hPage, PAGECONTEXT* pCtx) {
    // Works on the record in the working copy, not on the scratch copy. The stamp number has to be
    // set before the refresh, because FillStampList picks the selected row by it and clears the
    // choice when the store has no such stamp.
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    STAMPRECORD rec = WorkingStamp(pCtx);
    rec.dwOn = 1;
    SetDevmodeStamp(pdm, &rec);
    pdm->ext.dwStampNumber = rec.wNumber;
    pdm->ext.dwStampEditorDirty = 0;
    RefreshStampPage(pCtx, hPage);
    MarkMatchingPresetItem(pCtx, hPage);
}

INT RunEditor(HWND hPage, PAGECONTEXT* pCtx, WORD wTemplate) {
    return static_cast<INT>(DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(wTemplate), hPage,
                                            StampEditorDlgProc, reinterpret_cast<LPARAM>(pCtx)));
}

// Loads the chosen stamp into the working copy, hands the editor a full scratch copy of it and
// then either adopts the result or just redraws the page.
void EditStamp(HWND hPage, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    LoadSelectedStamp(pCtx);
    // Cleared before the copy, so the scratch devmode starts with a clear flag too.
    pSheet->dmWorking.ext.dwStampEditorDirty = 0;
    memcpy(&pSheet->dmScratch, &pSheet->dmWorking, sizeof(DRVDEVMODE));
    if (WorkingStamp(pCtx).dwKind == STAMPKIND_BITMAP) {
        CheckStampBitmapFile(pCtx, hPage);  // told now; the editor opens anyway
    }
    // Cancel leaves the working copy as it was; the store may have changed.
    if (RunEditor(hPage, pCtx, IDD_STAMP_EDITOR_EDIT) == IDOK) {
        TakeEditedStamp(hPage, pCtx);
        Changed(hPage, pCtx);
    } else {
        RefreshStampPage(pCtx, hPage);
    }
}

// Prepares an unsaved record in the scratch copy and opens the editor on it. The working copy's
// own stamp record is not changed here, so after Cancel the earlier choice still stands.
void NewStamp(HWND hPage, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    pSheet->dmWorking.ext.dwStampEditorDirty = 0;
    // Set before the copy so that both devmodes carry it while the editor runs.
    pSheet->dmWorking.ext.dwStampEditorNew = 1;
    memcpy(&pSheet->dmScratch, &pSheet->dmWorking, sizeof(DRVDEVMODE));
    STAMPRECORD rec;
    GetDevmodeStamp(&pSheet->dmScratch, &rec);
    // Leaves name, text, path and number alone, which is why the number, name and text are set
    // separately below.
    SetNewStampValues(&rec);
    rec.wNumber = STAMPNO_NEW;
    // The whole arrays are zeroed first: lstrcpynW stops at the NUL, and the tail of a longer old
    // name would otherwise stay in the record.
    memset(rec.szName, 0, sizeof rec.szName);
    memset(rec.szText, 0, sizeof rec.szText);
    lstrcpynW(rec.szName, u"＜新規＞", STAMP_NAME_CCH);
    lstrcpynW(rec.szText, u"＜新規＞", STAMP_TEXT_CCH);
    SetDevmodeStamp(&pSheet->dmScratch, &rec);
    const INT result = RunEditor(hPage, pCtx, IDD_STAMP_EDITOR_NEW);
    if (result == IDOK) {
        TakeEditedStamp(hPage, pCtx);
    } else {
        RefreshStampPage(pCtx, hPage);
    }
    // Reset on both outcomes, and not before the page has been refreshed. Left at 1, it would be
    // copied into the scratch devmode by the next EditStamp.
    pSheet->dmWorking.ext.dwStampEditorNew = 0;
    if (result == IDOK) {
        Changed(hPage, pCtx);
    }
}

// Turns a list selection into the chosen stamp. The row's item data is the stamp number, with 0
// for the "none" row.
void ChooseStamp(HWND hPage, PAGECONTEXT* pCtx) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    const LRESULT sel = SendDlgItemMessageW(hPage, IDC_STAMP_LIST, LB_GETCURSEL, 0, 0);
    // LB_ERR is negative and means that no row is selected.
    if (sel < 0) {
        return;
    }
    const DWORD dwNumber = static_cast<DWORD>(SendDlgItemMessageW(hPage, IDC_STAMP_LIST, LB_GETITEMDATA, sel, 0));
    // Clicking the row already chosen must not reload the record or mark the sheet as changed.
    if (dwNumber == pdm->ext.dwStampNumber) {
        return;
    }
    pdm->ext.dwStampNumber = dwNumber;
    // Loads by dwStampNumber, so the new number must already be in the devmode.
    LoadSelectedStamp(pCtx);
    STAMPRECORD rec = WorkingStamp(pCtx);
    if (dwNumber == 0) {
        // The "none" row replaces the whole record with blank values, so nothing of the stamp
        // chosen before remains.
        SetEmptyStampChoice(&rec);
    } else {
        rec.dwOn = 1;
    }
    SetDevmodeStamp(pdm, &rec);
    RefreshStampPage(pCtx, hPage);
    Changed(hPage, pCtx);
}

// Asks first, then deletes the record and leaves the page on "none". It does not test for built-in
// stamps itself; it relies on RefreshStampPage, which keeps the button disabled for them.
void DeleteChosenStamp(HWND hPage, PAGECONTEXT* pCtx) {
    MessageBeep(MB_ICONEXCLAMATION);
    if (ShowPageMessageById(hPage, pCtx, nullptr, kDeleteQuestion, MB_OKCANCEL) != IDOK) {
        return;
    }
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    STAMPRECORD rec = WorkingStamp(pCtx);
    // Uses the number inside the record, so this must come before rec.wNumber is set to 0.
    DeleteStampRecord(pCtx->pSheet->hPrinter, rec.wNumber);
    pdm->ext.dwStampNumber = 0;
    rec.wNumber = 0;
    SetDevmodeStamp(pdm, &rec);
    LoadSelectedStamp(pCtx);
    // The load may have changed the record in the devmode, so it is read again before being
    // blanked.
    GetDevmodeStamp(pdm, &rec);
    SetEmptyStampChoice(&rec);
    SetDevmodeStamp(pdm, &rec);
    RefreshStampPage(pCtx, hPage);
    Changed(hPage, pCtx);
}

// The choice is held twice, as a setting of the devmode and as a field of the chosen stamp's
// record, and both must agree.
void FirstPageOnly(HWND hPage, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    DRVDEVMODE* pdm = &pSheet->dmWorking;
    const DWORD dwOn = IsDlgButtonChecked(hPage, IDC_STAMP_FIRSTPAGE) == BST_CHECKED ? 1 : 0;
    // An unchanged state returns early and so avoids a needless write to the store.
    if (dwOn == pdm->ext.dwStampFirstPageOnly) {
        return;
    }
    pdm->ext.dwStampFirstPageOnly = dwOn;
    if (pdm->ext.dwStampNumber != 0) {
        STAMPRECORD rec = WorkingStamp(pCtx);
        rec.dwFirstPageOnly = dwOn;
        SetDevmodeStamp(pdm, &rec);
        // The scratch copy is brought level with the working copy before the save, which is given
        // the context as well as the record. The save happens at the click and does not wait for
        // Apply.
        memcpy(&pSheet->dmScratch, pdm, sizeof(DRVDEVMODE));
        SaveStampRecord(hPage, pCtx, rec.wNumber, &rec);
    }
    Changed(hPage, pCtx);
}

// Checked when both flags are set. OVERLAY_SWITCH may stay set while the overlay is off; the box
// then shows unchecked, and the remembered setting returns with the overlay.
void ShowOverlaySwitch(HWND hPage, const DRVDEVMODE* pdm) {
    const BOOL fOn = (pdm->ext.wOverlayFlags & OVERLAY_ON) != 0 && (pdm->ext.wOverlayFlags & OVERLAY_SWITCH) != 0;
    CheckDlgButton(hPage, IDC_OVERLAY_OPTION, fOn ? BST_CHECKED : BST_UNCHECKED);
}

// Flips OVERLAY_ON from the devmode, not from the state of the check box. Switching on also tries
// the path now in the combo; a bad path is reported, but the overlay stays on so that the path can
// be mended.
void ToggleOverlay(HWND hPage, PAGECONTEXT* pCtx) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    HWND hCombo = GetDlgItem(hPage, IDC_OVERLAY_PATH);
    if (pdm->ext.wOverlayFlags & OVERLAY_ON) {
        // The complement is computed as int, hence the cast back to WORD.
        pdm->ext.wOverlayFlags &= static_cast<WORD>(~OVERLAY_ON);
        ResolveSheetConflicts(pCtx, pdm, hPage);
        ShowOverlaySwitch(hPage, pdm);
        ClearOverlayInfo(hPage);
    } else {
        pdm->ext.wOverlayFlags |= OVERLAY_ON;
        if (ParseOverlayPath(hPage, pdm, IDC_OVERLAY_PATH)) {
            ApplyOverlaySelection(hPage, pCtx, TRUE);
        } else {
            WCHAR szText[kReadUnits] = {};
            GetWindowTextW(hCombo, szText, kReadUnits);
            // The path is kept as ANSI bytes, so the limit is counted in bytes, not characters: in
            // a Japanese code page one kana takes two. An empty text falls through both tests and
            // gives no message.
            if (AnsiByteCount(szText) > OVERLAY_PATH_CHARS) {
                pdm->ext.dwOverlayStatus = OVERLAYSTATUS_UNREADABLE;
                ReportOverlayStatus(hPage, pCtx);
            } else if (szText[0] != 0) {
                // Posted, so the message box opens after this handler has finished refreshing the
                // page. It then uses the status and combo text as they stand at that moment.
                PostMessageW(hPage, PGM_SHOWOVERLAYERROR, 0, 0);
            }
        }
        ResolveSheetConflicts(pCtx, pdm, hPage);
        ShowOverlaySwitch(hPage, pdm);
        // Puts the person on the path that needs mending. The refresh below leaves the combo
        // enabled when the overlay is on and the sheet may be edited.
        if (pdm->ext.dwOverlayStatus != OVERLAYSTATUS_OK) {
            SetFocus(hCombo);
        }
    }
    RefreshStampPage(pCtx, hPage);
    Changed(hPage, pCtx);
}

// A path taken from the combo's list or from the browse dialog.
BOOL TakeChosenOverlay(HWND hPage, PAGECONTEXT* pCtx) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    BOOL fApplied = FALSE;
    if (ParseOverlayPath(hPage, pdm, IDC_OVERLAY_PATH)) {
        // TRUE lets ApplyOverlaySelection post the error itself; when parsing fails it is not
        // called, so the other branch posts instead.
        fApplied = ApplyOverlaySelection(hPage, pCtx, TRUE);
    } else {
        PostMessageW(hPage, PGM_SHOWOVERLAYERROR, 0, 0);
    }
    return fApplied;
}

void OverlayComboCommand(HWND hPage, PAGECONTEXT* pCtx, WORD wCode) {
    HWND hCombo = GetDlgItem(hPage, IDC_OVERLAY_PATH);
    if (wCode == CBN_SELCHANGE) {
        const LRESULT sel = SendMessageW(hCombo, CB_GETCURSEL, 0, 0);
        WCHAR szText[kReadUnits] = {};
        // At CBN_SELCHANGE the edit field still shows the old text, so the new one is fetched from
        // the list and put there for ParseOverlayPath to read. The length excludes the NUL, so 519
        // characters is the most that fits.
        if (sel >= 0 && SendMessageW(hCombo, CB_GETLBTEXTLEN, sel, 0) < kReadUnits) {
            SendMessageW(hCombo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(szText));
            SetWindowTextW(hCombo, szText);
        }
        TakeChosenOverlay(hPage, pCtx);
        RefreshStampPage(pCtx, hPage);
        Changed(hPage, pCtx);
    } else if (wCode == CBN_KILLFOCUS) {
        // A text that does not parse stays for the person to mend: refilled
        // from the devmode it would be replaced by the last path taken, and
        // the page left without a word.
        if (ParseOverlayPath(hPage, &pCtx->pSheet->dmWorking, IDC_OVERLAY_PATH)) {
            // FALSE keeps this quiet: a message box while the focus is moving would get in the
            // way. RefuseToLeave tries the path again when the page is left.
            ApplyOverlaySelection(hPage, pCtx, FALSE);
            RefreshStampPage(pCtx, hPage);
        }
    }
}

void BrowseOverlay(HWND hPage, PAGECONTEXT* pCtx) {
    WCHAR szFile[kPageBrowseFileUnits] = {};
    // A cancelled dialog leaves the combo and the devmode untouched.
    if (!ChooseFileByFilter(hPage, pCtx, kOverlayFilterString, szFile, kPageBrowseFileUnits, kPageBrowseTitleUnits)) {
        return;
    }
    HWND hCombo = GetDlgItem(hPage, IDC_OVERLAY_PATH);
    SetWindowTextW(hCombo, szFile);
    // A path that was not applied does not enter the history.
    if (TakeChosenOverlay(hPage, pCtx)) {
        PushComboHistory(hCombo, szFile);
    }
    RefreshStampPage(pCtx, hPage);
    Changed(hPage, pCtx);
}

// Runs the overlay dialog. Unlike EditStamp, nothing is copied into the scratch devmode here, yet
// on OK the scratch copy replaces the whole working copy, so the dialog must have filled it
// completely by then.
void OverlayDetails(HWND hPage, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    const INT_PTR result = DialogBoxParamW(pSheet->hLanguage, MAKEINTRESOURCEW(IDD_OVERLAY_FILE), hPage,
                                           OverlayFileDlgProc, reinterpret_cast<LPARAM>(pCtx));
    // OK keeps what was chosen in the dialog.
    if (result == 1) {
        memcpy(&pSheet->dmWorking, &pSheet->dmScratch, sizeof(DRVDEVMODE));
        RefreshStampPage(pCtx, hPage);
    }
    Changed(hPage, pCtx);
}

// The flag is written to the shadow copy in both branches; the two must change together.
void OverlayOption(HWND hPage, PAGECONTEXT* pCtx) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    if (IsDlgButtonChecked(hPage, IDC_OVERLAY_OPTION) == BST_CHECKED) {
        pdm->ext.wOverlayFlags |= OVERLAY_SWITCH;
        pdm->ext.aShadow.wOverlayFlags |= OVERLAY_SWITCH;
    } else {
        pdm->ext.wOverlayFlags &= static_cast<WORD>(~OVERLAY_SWITCH);
        pdm->ext.aShadow.wOverlayFlags &= static_cast<WORD>(~OVERLAY_SWITCH);
    }
    Changed(hPage, pCtx);
}

void RestoreDefaults(HWND hPage, PAGECONTEXT* pCtx) {
    // FALSE means nothing is to be redrawn and the sheet is not marked as changed.
    if (!RestorePageDefaults(pCtx, hPage, kStampPageNumber)) {
        return;
    }
    ResolveSheetConflicts(pCtx, &pCtx->pSheet->dmWorking, hPage);
    RefreshStampPage(pCtx, hPage);
    SetFocus(GetDlgItem(hPage, IDC_STAMP_LIST));
    Changed(hPage, pCtx);
}

// Answers TRUE for the ids this page handles, even when the notification code is of no interest,
// and FALSE for the rest.
BOOL PageCommand(HWND hPage, PAGECONTEXT* pCtx, WORD wId, WORD wCode, WPARAM wParam, LPARAM lParam) {
    switch (wId) {
    case IDC_STAMP_LIST:
        if (wCode == LBN_SELCHANGE) {
            ChooseStamp(hPage, pCtx);
        } else if (wCode == LBN_DBLCLK && WorkingStamp(pCtx).wNumber != 0) {
            // Posted rather than called, so that the list box finishes its double-click before the
            // modal editor opens. The "none" row has record number 0 and opens nothing.
            PostMessageW(hPage, WM_COMMAND, MAKEWPARAM(IDC_STAMP_EDIT, BN_CLICKED), 0);
        }
        return TRUE;
    case IDC_STAMP_EDIT: EditStamp(hPage, pCtx); return TRUE;
    case IDC_STAMP_NEW: NewStamp(hPage, pCtx); return TRUE;
    case IDC_STAMP_DELETE: DeleteChosenStamp(hPage, pCtx); return TRUE;
    case IDC_STAMP_FIRSTPAGE: FirstPageOnly(hPage, pCtx); return TRUE;
    case IDC_PAGE_LABEL:
        DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(IDD_PAGE_LABEL), hPage, PageLabelDlgProc,
                        reinterpret_cast<LPARAM>(pCtx));
        Changed(hPage, pCtx);
        return TRUE;
    case IDC_OVERLAY_ON:
        if (wCode == BN_CLICKED) {
            ToggleOverlay(hPage, pCtx);
        }
        return TRUE;
    case IDC_OVERLAY_PATH: OverlayComboCommand(hPage, pCtx, wCode); return TRUE;
    case IDC_OVERLAY_BROWSE: BrowseOverlay(hPage, pCtx); return TRUE;
    case IDC_OVERLAY_OPTION: OverlayOption(hPage, pCtx); return TRUE;
    case IDC_OVERLAY_DETAILS: OverlayDetails(hPage, pCtx); return TRUE;
    case kDefaults: RestoreDefaults(hPage, pCtx); return TRUE;
    case kSummary: ShowSettingsSummaryDialog(pCtx, hPage); return TRUE;
    case HELP_MENU_COMMAND: return HandlePageHelp(hPage, WM_COMMAND, wParam, lParam, kStampPageHelp);
    }
    return FALSE;
}

// The list gets one row with an empty text; the paper size travels as its item data. It is rebuilt
// at each activation because another page may have changed the paper.
void RefillPaperList(HWND hPage, PAGECONTEXT* pCtx) {
    HWND hList = GetDlgItem(hPage, kPaperList);
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    const LRESULT at = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    if (at >= 0) {
        SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(at), pCtx->pSheet->dmWorking.dm.dmPaperSize);
    }
}

// Leaving the page: an overlay path that does not parse or apply keeps the
// person on it.
BOOL RefuseToLeave(HWND hPage, PAGECONTEXT* pCtx) {
    // TRUE keeps the page. It may be left when the path parses and applies, or when it does not
    // parse but the overlay is off. Otherwise the error is shown and the text selected for
    // retyping.
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    HWND hCombo = GetDlgItem(hPage, IDC_OVERLAY_PATH);
    if (ParseOverlayPath(hPage, pdm, IDC_OVERLAY_PATH)) {
        // FALSE, because the error is reported directly at the end; a posted message as well would
        // show it twice.
        if (ApplyOverlaySelection(hPage, pCtx, FALSE)) {
            WCHAR szText[kReadUnits] = {};
            GetWindowTextW(hCombo, szText, kReadUnits);
            if (AnsiByteCount(szText) <= OVERLAY_PATH_CHARS) {
                PushComboHistory(hCombo, szText);
            } else {
                pdm->ext.dwOverlayStatus = OVERLAYSTATUS_UNREADABLE;
                ReportOverlayStatus(hPage, pCtx);
            }
            SendMessageW(hCombo, CB_SETCURSEL, 0, 0);
            return FALSE;
        }
    } else if (!(pdm->ext.wOverlayFlags & OVERLAY_ON)) {
        return FALSE;
    }
    ReportOverlayFileError(hPage, pCtx);
    // 0 to -1 selects the whole text.
    SendMessageW(hCombo, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    return TRUE;
}

BOOL PageNotify(HWND hPage, PAGECONTEXT* pCtx, const NMHDR* pHdr) {
    switch (pHdr->code) {
    case PSN_SETACTIVE:
        pCtx->hSheet = pHdr->hwndFrom;
        RefillPaperList(hPage, pCtx);
        ResolveSheetConflicts(pCtx, &pCtx->pSheet->dmWorking, hPage);
        RefreshStampPage(pCtx, hPage);
        // Zero accepts the activation.
        SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
        return TRUE;
    // The sheet reads its answer from DWLP_MSGRESULT; the TRUE returned from the procedure just
    // says that the notification was handled. A nonzero result stops the page change.
    case PSN_KILLACTIVE: SetWindowLongPtrW(hPage, DWLP_MSGRESULT, RefuseToLeave(hPage, pCtx)); return TRUE;
    }
    return HandlePageNotify(hPage, pHdr);
}

void InitStampPage(HWND hPage, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    // The order matters: the device info is reset, then probed, then applied to the working
    // devmode. ApplyOverlaySelection later reads the tray numbering from it.
    ResetDeviceInfo(&pSheet->deviceInfo, pSheet->hPrinter);
    ProbeBidiStatus(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter);
    ApplyDeviceInfo(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel);
    // An owner-drawn list gets WM_DRAWITEM for its items, so it needs one row for the preview to
    // be drawn in.
    SendDlgItemMessageW(hPage, IDC_STAMP_PREVIEW, LB_ADDSTRING, 0, 0);
    if (pSheet->dmWorking.ext.wOverlayFlags & OVERLAY_ON) {
        // A bad stored path is posted as an error, so its message box waits until the page has
        // been set up.
        ApplyOverlaySelection(hPage, pCtx, TRUE);
    }
    RefreshStampPage(pCtx, hPage);
}

}  // namespace

// Makes the record for "none". The clearing comes first because SetNewStampValues leaves name,
// text, path and number alone: the number thus stays 0, and the three strings become a single
// blank.
void SetEmptyStampChoice(STAMPRECORD* pRecord) {
    memset(pRecord, 0, sizeof *pRecord);
    SetNewStampValues(pRecord);
    lstrcpynW(pRecord->szName, u" ", STAMP_NAME_CCH);
    lstrcpynW(pRecord->szText, u" ", STAMP_TEXT_CCH);
    lstrcpynW(pRecord->szBitmapPath, u" ", STAMP_BITMAP_CCH);
}

// Rebuilds the list from the store and selects the row of the chosen stamp. The choice is checked
// against the store first, since the stamp may be gone by now.
void FillStampList(PAGECONTEXT* pCtx, HWND hPage) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    EnsureStampStore(pSheet->hPrinter);
    const WORD wChosen = static_cast<WORD>(pSheet->dmWorking.ext.dwStampNumber);
    if (!StampExists(pSheet->hPrinter, wChosen)) {
        // Both the working and the applied copy are cleared, so that neither keeps pointing at a
        // stamp the store no longer has.
        for (DRVDEVMODE* pdm : {&pSheet->dmWorking, &pSheet->dmApplied}) {
            pdm->ext.dwStampNumber = 0;
            STAMPRECORD rec;
            GetDevmodeStamp(pdm, &rec);
            rec.dwOn = 0;
            SetDevmodeStamp(pdm, &rec);
        }
    }
    HWND hList = GetDlgItem(hPage, IDC_STAMP_LIST);
    // Read before the reset, which loses the scroll position.
    const LRESULT top = SendMessageW(hList, LB_GETTOPINDEX, 0, 0);
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    WCHAR szNone[STAMP_NAME_CCH] = {};
    StampListNoneText(pCtx, szNone, STAMP_NAME_CCH);
    SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szNone));
    SendMessageW(hList, LB_SETITEMDATA, 0, 0);
    const DWORD dwChosen = pSheet->dmWorking.ext.dwStampNumber;
    WCHAR aszNames[STAMP_STORE_MAX][STAMP_NAME_CCH] = {};
    WORD awNumbers[STAMP_STORE_MAX] = {};
    const INT cNames = ReadStampNames(pSheet->hPrinter, aszNames, awNumbers, STAMP_STORE_MAX);
    LRESULT selected = 0;
    for (INT k = 0; k < cNames; ++k) {
        // The returned row is kept instead of assuming k + 1, because a sorted list box may insert
        // the name elsewhere.
        const LRESULT at = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(aszNames[k]));
        if (at >= 0) {
            SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(k + 1));
            if (static_cast<DWORD>(k + 1) == dwChosen) {
                selected = at;
            }
        }
    }
    SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    // The old scroll position returns when a stamp is selected; with "none" selected the list goes
    // back to the top.
    SendMessageW(hList, LB_SETTOPINDEX, selected != 0 && top > 0 ? static_cast<WPARAM>(top) : 0, 0);
}

// Brings the controls in line with the working copy. FillStampList must run first, because it may
// reset dwStampNumber, which decides the buttons below.
void RefreshStampPage(PAGECONTEXT* pCtx, HWND hPage) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    FillStampList(pCtx, hPage);
    const DRVDEVMODE* pdm = &pSheet->dmWorking;
    const BOOL fChosen = pdm->ext.dwStampNumber != 0;
    EnableWindow(GetDlgItem(hPage, IDC_STAMP_EDIT), fChosen);
    EnableWindow(GetDlgItem(hPage, IDC_STAMP_FIRSTPAGE), fChosen);
    CheckDlgButton(hPage, IDC_STAMP_FIRSTPAGE, fChosen && pdm->ext.dwStampFirstPageOnly ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(hPage, IDC_STAMP_DELETE), fChosen && WorkingStamp(pCtx).wNumber > kBuiltInStamps);

    // The overlay shows as on when the flag is set and the sheet may be edited; the flag itself is
    // not changed here.
    const BOOL fOverlay = (pdm->ext.wOverlayFlags & OVERLAY_ON) != 0 && SheetMayEdit(pCtx);
    ShowOverlaySwitch(hPage, pdm);
    CheckDlgButton(hPage, IDC_OVERLAY_ON, fOverlay ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(hPage, IDC_OVERLAY_ON), SheetMayEdit(pCtx));
    for (INT id : {IDC_OVERLAY_PATH, kOverlayLabel, IDC_OVERLAY_BROWSE, kOverlayControl, IDC_OVERLAY_OPTION,
                   IDC_OVERLAY_DETAILS}) {
        EnableWindow(GetDlgItem(hPage, id), fOverlay);
    }
    FillFormHistory(hPage, pCtx);
    ResetStampPreview(hPage);
}

// Refills the combo from the paths kept in printer data, then shows the devmode's current path and
// puts it in the history. The reset also empties the edit field, so text not yet taken into the
// devmode is lost.
void FillFormHistory(HWND hPage, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    DRVDEVMODE* pdm = &pSheet->dmWorking;
    HWND hCombo = GetDlgItem(hPage, IDC_OVERLAY_PATH);
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    CHAR szAnsi[OVERLAY_PATH_MAX] = {};
    WCHAR szPath[kReadUnits] = {};
    if (BuildFormOverlayPath(szAnsi, sizeof szAnsi, pdm)) {
        MultiByteToWideChar(CP_ACP, 0, szAnsi, -1, szPath, kOverlayPathUnits);
        // A path too long for the limit makes the conversion fail without a sure NUL, so the end
        // is forced.
        szPath[kOverlayPathUnits - 1] = 0;
    }
    // The history kept in printer data: NUL-ended paths.
    DWORD dwType = 0, cb = 0;
    // This call asks for the size. It normally fails with ERROR_MORE_DATA but sets cb, so only a
    // failure with cb still 0 means there is no value to read.
    if (GetPrinterDataW(pSheet->hPrinter, const_cast<LPWSTR>(u"DAT_FormHistory"), &dwType, nullptr, 0, &cb) !=
            ERROR_SUCCESS &&
        cb == 0) {
        return;
    }
    if (cb > 0) {
        // GPTR zeroes the block, and the two extra characters keep lstrlenW inside it even if the
        // stored data lacks its last NUL.
        WCHAR* pData = static_cast<WCHAR*>(GlobalAlloc(GPTR, cb + 2 * sizeof(WCHAR)));
        if (pData == nullptr || GetPrinterDataW(pSheet->hPrinter, const_cast<LPWSTR>(u"DAT_FormHistory"), &dwType,
                                                reinterpret_cast<LPBYTE>(pData), cb, &cb) != ERROR_SUCCESS) {
            if (pData != nullptr) {
                GlobalFree(pData);
            }
            return;
        }
        const DWORD cch = cb / sizeof(WCHAR);
        DWORD at = 0;
        // Walks from string to string: with "A", NUL, "BC", NUL the offset goes 0, 2, 5 and stops
        // at cch. Empty strings are skipped but still count towards the ten.
        for (DWORD n = 0; n < kHistoryStrings && at < cch; ++n) {
            const WCHAR* psz = pData + at;
            const INT len = lstrlenW(psz);
            // The current path is left out here because it is pushed separately below; otherwise
            // it could appear twice.
            if (len > 0 && lstrcmpW(psz, szPath) != 0) {
                SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(psz));
            }
            at += static_cast<DWORD>(len) + 1;
        }
        GlobalFree(pData);
    }
    SendMessageW(hCombo, CB_SETCURSEL, 0, 0);
    WIN32_FIND_DATAW found = {};
    // When the file exists, its name is taken as the file system spells it. The find data holds no
    // folder, so that is put back in front from the devmode.
    HANDLE hFind = szPath[0] != 0 ? FindFirstFileW(szPath, &found) : INVALID_HANDLE_VALUE;
    if (hFind != INVALID_HANDLE_VALUE) {
        FindClose(hFind);
        WCHAR szFolder[kReadUnits] = {};
        MultiByteToWideChar(CP_ACP, 0, pdm->ext.szOverlayFolder, -1, szFolder, kOverlayPathUnits);
        szFolder[kOverlayPathUnits - 1] = 0;
        const INT len = lstrlenW(szFolder);
        wsprintfW(szPath, len > 0 && szFolder[len - 1] == u'\\' ? u"%s%s" : u"%s\\%s", szFolder, found.cFileName);
    }
    if (pdm->ext.szOverlayFolder[0] == 0 && pdm->ext.szOverlayName[0] == 0) {
        SetWindowTextW(hCombo, u"");
        return;
    }
    SetWindowTextW(hCombo, szPath);
    if (AnsiByteCount(szPath) <= OVERLAY_PATH_CHARS) {
        PushComboHistory(hCombo, szPath);
    } else {
        pdm->ext.dwOverlayStatus = OVERLAYSTATUS_UNREADABLE;
        ReportOverlayStatus(hPage, pCtx);
        SetFocus(hCombo);
    }
    SendMessageW(hCombo, CB_SETCURSEL, 0, 0);
}

// Applies the path already parsed into the devmode and answers whether its status is OK. With
// fPost the error message is posted; without it the caller has to report. An empty path answers
// FALSE without a message in both cases.
BOOL ApplyOverlaySelection(HWND hPage, PAGECONTEXT* pCtx, BOOL fPost) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    DRVDEVMODE* pdm = &pSheet->dmWorking;
    if (pdm->ext.szOverlayFolder[0] == 0 && pdm->ext.szOverlayName[0] == 0) {
        return FALSE;
    }
    ApplyFormOverlay(pdm, pSheet->hPrinter, pSheet->pModel, pSheet->deviceInfo.wTrayNumbering);
    if (pdm->ext.dwOverlayStatus == OVERLAYSTATUS_OK) {
        return TRUE;
    }
    // For a paper mismatch the overlay details stay on display; for the other errors they are
    // cleared.
    if (pdm->ext.dwOverlayStatus != OVERLAYSTATUS_BADPAPER) {
        ClearOverlayInfo(hPage);
    }
    if (fPost) {
        PostMessageW(hPage, PGM_SHOWOVERLAYERROR, 0, 0);
    }
    return FALSE;
}

// Shows the message for the current overlay status with the path from the combo, then returns the
// focus to it. A status without a message id does nothing.
void ReportOverlayFileError(HWND hPage, PAGECONTEXT* pCtx) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmWorking;
    HWND hCombo = GetDlgItem(hPage, IDC_OVERLAY_PATH);
    WCHAR szText[kReadUnits] = {};
    GetWindowTextW(hCombo, szText, kReadUnits);
    if (AnsiByteCount(szText) > OVERLAY_PATH_CHARS) {
        // An over-long path is left out of the message, and its status replaces whatever was set
        // before.
        szText[0] = 0;
        pdm->ext.dwOverlayStatus = OVERLAYSTATUS_UNREADABLE;
    }
    const UINT id = OverlayStatusMessageId(pdm->ext.dwOverlayStatus);
    if (id == 0) {
        return;
    }
    ShowPageMessageById(hPage, pCtx, szText, id, MB_OK);
    SetFocus(hCombo);
}

// Shows the status message without a path and does not move the focus; callers do that where they
// need it.
void ReportOverlayStatus(HWND hPage, PAGECONTEXT* pCtx) {
    const UINT id = OverlayStatusMessageId(pCtx->pSheet->dmWorking.ext.dwOverlayStatus);
    if (id != 0) {
        ShowPageMessageById(hPage, pCtx, nullptr, id, MB_OK);
    }
}

INT_PTR CALLBACK StampPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Null until HandlePageInit has run, so it is fetched again in WM_INITDIALOG and tested in the
    // cases that use it.
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    switch (uMsg) {
    case WM_INITDIALOG:
        HandlePageInit(hPage, lParam);
        pCtx = PageContextOf(hPage);
        if (pCtx != nullptr) {
            InitStampPage(hPage, pCtx);
        }
        return TRUE;
    // Windows may send this while the dialog is being created, before WM_INITDIALOG, so it must
    // work without the context.
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pMeasure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (pMeasure->CtlID == IDC_STAMP_PREVIEW) {
            MeasureStampPreview(hPage, pMeasure);
        }
        return TRUE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pDraw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (pCtx != nullptr && pDraw->CtlID == IDC_STAMP_PREVIEW) {
            // Draws from the working copy, so a change shows once RefreshStampPage resets the
            // preview.
            DrawStampPreview(pDraw->hDC, &pDraw->rcItem, &pCtx->pSheet->dmWorking);
        }
        return TRUE;
    }
    case PGM_SHOWOVERLAYERROR:
        if (pCtx != nullptr) {
            ReportOverlayFileError(hPage, pCtx);
        }
        return TRUE;
    case WM_NOTIFY:
        if (pCtx != nullptr) {
            return PageNotify(hPage, pCtx, reinterpret_cast<const NMHDR*>(lParam));
        }
        break;
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hPage, uMsg, wParam, lParam, kStampPageHelp);
    case WM_COMMAND:
        if (pCtx != nullptr) {
            return PageCommand(hPage, pCtx, LOWORD(wParam), HIWORD(wParam), wParam, lParam);
        }
        break;
    }
    return FALSE;
}
