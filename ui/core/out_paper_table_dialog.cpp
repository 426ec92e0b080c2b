// The output-paper table editor: one row per paper of the sheet, each printed
// on itself or on a paper the printer takes; the conversion papers keep the
// paper they are made for. Stored as TBL_OutPaperTable.
#include <initializer_list>

#include "conflict_messages.h"
#include "model_data.h"
#include "option_tables.h"
#include "printer_data_store.h"
#include "property_pages.h"
#include "table_editors.h"

namespace {

// Edits a table that gives each paper of the sheet an output paper. The value of a row is a combo
// position kept in its list-view item parameter: 0 prints on the paper itself, a higher number on
// the paper at that position. FillRowsAndValues has to run first, because it makes the rows and
// the combo entries these numbers refer to; defaults or the stored table then overwrite them, and
// ShowTableValues and EnableEditing bring the display up to date. The combo's contents also serve
// as the test of whether the printer takes a paper.
const HELPIDPAIR kHelp[] = {{2101, 20483},
                            {2102, 27393},
                            {2103, 27393},
                            {2104, 27393},
                            {IDOK, 28672},
                            {IDCANCEL, 28673},
                            {IDC_TABLE_DEFAULTS, 20505},
                            {0, 0}};

// Describes this table to the shared table-editor functions: control ids, strings, the value name
// it is stored under, the defaults resource and the help pairs.
const TABLEEDITOR kEditor = {2101, 2102, 2103, 2104, 419, 421, u"TBL_OutPaperTable", RCDATA_OUTPAPER_DEFAULTS, kHelp};

constexpr UINT IDS_SAME_PAPER = 468;
constexpr UINT IDS_NOT_PRINTABLE = 800;

// Papers turned a quarter, which models of version 4 and later take whatever
// their size.
const char16_t* const kTurnedPapers[] = {u"A4 横", u"B5 (JIS) 横", u"Letter 横", u"はがき 横", u"封筒 洋形 4 号 横"};

// Class 0 is a conversion paper too; a negative class means the name is none.
BOOL IsConversionName(LPCWSTR pszName) { return GetConversionPaperClass(pszName) >= 0; }

// The printer prints on the paper itself: within the model's size window, the
// long paper, or (version 4 and later) one of the turned papers.
BOOL IsPrintablePaper(const SHEETSTATE* pSheet, DWORD i) {
    const MODELHEADER* pHeader = &pSheet->pModel->hdr;
    const LONG lWidth = pSheet->pPaperSizes[i].lWidth;
    const LONG lLength = pSheet->pPaperSizes[i].lLength;
    // The model's limits are a hundred times finer than the sheet's sizes: a limit of 210000
    // becomes 2100. The division drops any remainder and both ends are inclusive. Width and length
    // are not swapped, so a paper that fits upright can fail when turned, which is why the turned
    // papers are looked up by name below.
    const BOOL fInside = lWidth >= static_cast<LONG>(pHeader->dwMinFormWidth / 100) &&
                         lWidth <= static_cast<LONG>(pHeader->dwMaxFormWidth / 100) &&
                         lLength >= static_cast<LONG>(pHeader->dwMinFormLength / 100) &&
                         lLength <= static_cast<LONG>(pHeader->dwMaxFormLength / 100);
    // The long paper has to match exactly and passes whatever the model's limits are.
    if (fInside || (lWidth == 2970 && lLength == 9000)) {
        return TRUE;
    }
    if (pHeader->dwVersion >= 4) {
        for (const char16_t* psz : kTurnedPapers) {
            if (lstrcmpW(pSheet->pszPaperNames[i], psz) == 0) {
                return TRUE;
            }
        }
    }
    return FALSE;
}

// Searches from the first entry for the whole name, ignoring case. The position found can be
// stored directly as a row's value; CB_ERR, which is -1, means the name is not offered.
INT FindInCombo(HWND hDlg, LPCWSTR pszText) {
    return static_cast<INT>(SendDlgItemMessageW(hDlg, kEditor.idCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(pszText)));
}

// The combo position of the model's default paper, or CB_ERR.
INT DefaultFormPosition(HWND hDlg, const SHEETSTATE* pSheet) {
    // Valid only once the combo is complete, since inserting the same-paper entry moves the
    // positions. CB_ERR also comes back when the default paper itself did not get into the combo.
    const MODELFORM* pForm = GetModelDefaultForm(pSheet->pModel);
    return pForm != nullptr ? FindInCombo(hDlg, ModelString(pSheet->pModel, pForm->offName)) : CB_ERR;
}

// The rows, the papers the printer takes, and the first values: a paper
// printed on itself, any other on the model's default paper.
void FillRowsAndValues(HWND hDlg, SHEETSTATE* pSheet) {
    HWND hList = GetDlgItem(hDlg, kEditor.idList);
    HWND hCombo = GetDlgItem(hDlg, kEditor.idCombo);
    // Row i has to stay paper i: the row number is used as the index into the sheet's paper arrays
    // here and in LoadDefaults.
    for (DWORD i = 0; i < pSheet->cPapers; ++i) {
        AddTableRow(hDlg, &kEditor, pSheet->pszPaperNames[i]);
    }
    LVITEMW item;
    for (DWORD i = 0; i < pSheet->cPapers; ++i) {
        // -1 marks a row as not decided yet; the last loop looks for rows that are not 0.
        SetListItemParam(hList, static_cast<INT>(i), -1, &item);
    }
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    for (DWORD i = 0; i < pSheet->cPapers; ++i) {
        LPCWSTR pszName = pSheet->pszPaperNames[i];
        // Conversion papers get a row but no combo entry, so they cannot be chosen as an output
        // paper, and their rows start on the default paper.
        if (!IsPrintablePaper(pSheet, i) || IsConversionName(pszName)) {
            continue;
        }
        const LRESULT at = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszName));
        // Both CB_ERR and CB_ERRSPACE are negative, so item data is set only on an entry that was
        // really added.
        if (at >= 0) {
            SendMessageW(hCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), pSheet->pwFormPositions[i]);
        }
        SetListItemParam(hList, static_cast<INT>(i), 0, &item);
    }
    WCHAR szSame[TABLE_TEXT_MAX] = {};
    LoadStringW(pSheet->hLanguage, IDS_SAME_PAPER, szSame, TABLE_TEXT_MAX);
    // Inserted after the papers so that it takes position 0, the value that stands for the paper
    // itself.
    SendMessageW(hCombo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(szSame));
    SendMessageW(hCombo, CB_SETITEMDATA, 0, 0);
    // Every added paper moved one place down; rows of papers the printer
    // cannot take print on the default paper.
    const INT iDefault = DefaultFormPosition(hDlg, pSheet);
    // With A4 and A5 printable, a third paper not, and A5 the model's default, the combo holds
    // same paper, A4, A5 and the rows end as 0, 0, 2. Without a default position the undecided
    // rows keep -1.
    for (DWORD i = 0; i < pSheet->cPapers && iDefault != CB_ERR; ++i) {
        if (GetListItemParam(hList, static_cast<INT>(i), &item) != 0) {
            SetListItemParam(hList, static_cast<INT>(i), iDefault, &item);
        }
    }
}

// Works in layers, each overriding the one before: the default paper for every row, 0 for papers
// the combo offers, and last whatever LoadTableDefaults brings from the defaults resource.
void LoadDefaults(HWND hDlg, SHEETSTATE* pSheet) {
    HWND hList = GetDlgItem(hDlg, kEditor.idList);
    const INT iDefault = DefaultFormPosition(hDlg, pSheet);
    const INT n = static_cast<INT>(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
    LVITEMW item;
    for (INT i = 0; i < n; ++i) {
        if (iDefault != CB_ERR) {
            SetListItemParam(hList, i, iDefault, &item);
        }
        // A name in the combo has already passed the printable and conversion tests of
        // FillRowsAndValues, so they are not repeated.
        if (FindInCombo(hDlg, pSheet->pszPaperNames[i]) != CB_ERR) {
            SetListItemParam(hList, i, 0, &item);
        }
    }
    LoadTableDefaults(hDlg, &kEditor);
}

// The conversion papers' rows cannot be changed.
void EnableEditing(HWND hDlg) {
    // Depends on the selected row, so it is called after a selection change and after each reload
    // of the table.
    WCHAR szKey[TABLE_TEXT_MAX];
    GetSelectedTableRow(hDlg, &kEditor, szKey, TABLE_TEXT_MAX);
    const BOOL fEditable = !IsConversionName(szKey);
    for (INT id : {kEditor.idLabel, kEditor.idKey, kEditor.idCombo}) {
        EnableWindow(GetDlgItem(hDlg, id), fEditable);
    }
}

// Printing a row on itself is refused when the printer does not take its paper.
void TakeChoice(HWND hDlg, SHEETSTATE* pSheet) {
    WCHAR szKey[TABLE_TEXT_MAX];
    const INT iRow = GetSelectedTableRow(hDlg, &kEditor, szKey, TABLE_TEXT_MAX);
    if (iRow < 0) {
        return;
    }
    const INT iValue = static_cast<INT>(SendDlgItemMessageW(hDlg, kEditor.idCombo, CB_GETCURSEL, 0, 0));
    // Only position 0 needs the check, since the other entries are papers the printer takes. A row
    // whose own name is missing from the combo cannot print on itself.
    if (iValue == 0 && FindInCombo(hDlg, szKey) == CB_ERR) {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowMessageById(hDlg, IDS_NOT_PRINTABLE, GetModelPrinterName(pSheet->pModel), 0, MB_OK | MB_ICONEXCLAMATION,
                        pSheet->hLanguage);
        LVITEMW item;
        // The combo has already moved when CBN_SELCHANGE arrives, so it is set back to the row's
        // stored value. CB_SETCURSEL sends no new CBN_SELCHANGE, so this does not come back here.
        SendDlgItemMessageW(hDlg, kEditor.idCombo, CB_SETCURSEL,
                            static_cast<WPARAM>(GetListItemParam(GetDlgItem(hDlg, kEditor.idList), iRow, &item)), 0);
        return;
    }
    TakeTableChoice(hDlg, &kEditor);
}

}  // namespace

INT_PTR CALLBACK OutPaperTableDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    PAGECONTEXT* pCtx = PageContextOf(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        // Asked again because the lookup at the top ran before DWLP_USER was set.
        pCtx = PageContextOf(hDlg);
        if (pCtx == nullptr) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        SHEETSTATE* pSheet = pCtx->pSheet;
        InitTableEditor(hDlg, &kEditor);
        FillRowsAndValues(hDlg, pSheet);
        // Both conditions are needed to show the defaults; a read-only page without the conversion
        // option still shows the stored table.
        if ((pCtx->dwFlags & PAGECTX_READONLY) && (pSheet->dmWorking.ext.dwOptions & DXO_CONVERSIONFORM)) {
            LoadDefaults(hDlg, pSheet);
        } else {
            LoadTableFromPrinterData(hDlg, &kEditor);
        }
        ShowTableValues(hDlg, &kEditor);
        EnableEditing(hDlg);
        return TRUE;
    }
    case WM_NOTIFY: {
        if (pCtx == nullptr) {
            return FALSE;
        }
        // The shared handler goes first, so EnableEditing decides the final state of the controls
        // for the new row.
        HandleTableEditorMessage(hDlg, &kEditor, uMsg, wParam, lParam);
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (pHdr != nullptr && static_cast<INT>(pHdr->idFrom) == kEditor.idList && pHdr->code == LVN_ITEMCHANGED) {
            EnableEditing(hDlg);
        }
        return FALSE;
    }
    case WM_COMMAND:
        if (pCtx == nullptr) {
            return FALSE;
        }
        switch (LOWORD(wParam)) {
        // The dialog closes either way; the result, 1 or 0, tells the caller whether the table was
        // written.
        case IDOK: EndDialog(hDlg, WriteTable(hDlg, &kEditor) ? 1 : 0); return TRUE;
        case IDC_TABLE_DEFAULTS:
            LoadDefaults(hDlg, pCtx->pSheet);
            ShowTableValues(hDlg, &kEditor);
            EnableEditing(hDlg);
            return TRUE;
        // The literal is the combo's id as given in kEditor, so the two have to be changed
        // together.
        case 2104:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                TakeChoice(hDlg, pCtx->pSheet);
            }
            return TRUE;
        }
        break;
    }
    if (pCtx == nullptr) {
        return FALSE;
    }
    // Takes what is not handled above, IDCANCEL among it. WM_NOTIFY has returned by then, so it is
    // not passed on twice.
    return HandleTableEditorMessage(hDlg, &kEditor, uMsg, wParam, lParam);
}
