// The TrueType-substitution table editor: one row per fixed-pitch TrueType
// face of the dialog's device context, each printed in its own face or in one
// of the printer's fonts; stored as TBL_TTSubstTable.
#include <cstring>

#include "printer_data_store.h"
#include "property_pages.h"
#include "table_editors.h"

namespace {

// Runs the font substitution dialog on top of the shared table editor code. Opening it enumerates
// the fonts into rows, loads the combo's texts, applies the stored pairs and then shows the
// values. That order is needed because a pair takes effect just when its row and its combo entry
// exist. Choices stay in the list's item data until OK writes them, so Cancel drops them.
const HELPIDPAIR kHelp[] = {{2001, 27136},
                            {2002, 27137},
                            {2003, 27137},
                            {2004, 27137},
                            {IDOK, 28672},
                            {IDCANCEL, 28673},
                            {IDC_TABLE_DEFAULTS, 20505},
                            {0, 0}};

const TABLEEDITOR kEditor = {2001, 2002, 2003, 2004, 536, 537, u"TBL_TTSubstTable", RCDATA_TTSUBST_DEFAULTS, kHelp};

// The combo's entries in order; entry 0 prints the TrueType face itself.
const UINT kValueIds[] = {462, 463, 465, 464, 466, 467};

// Handed through the enumeration's LPARAM to both callbacks; it lives on FillRows' stack, which
// works because EnumFontsW returns after the last callback.
struct FONTROWS {
    HWND hDlg;
    HDC hdc;
};

int CALLBACK AddFaceRow(const LOGFONTW* plf, const TEXTMETRICW* ptm, DWORD dwType, LPARAM lParam) {
    (void)ptm;
    (void)dwType;
    const FONTROWS* pRows = reinterpret_cast<const FONTROWS*>(lParam);
    // For TrueType fonts GDI passes an ENUMLOGFONTW, whose full name tells apart styles that share
    // one face name. AddFamilyRows lets just TrueType families through to this callback.
    const ENUMLOGFONTW* pelf = reinterpret_cast<const ENUMLOGFONTW*>(plf);
    WCHAR szName[LF_FULLFACESIZE + 1] = {};
    // Copies at most 63 units and a terminator.
    lstrcpynW(szName, pelf->elfFullName, LF_FULLFACESIZE);
    if (szName[0] == 0) {
        return 1;
    }
    LVFINDINFOW find = {};
    find.flags = LVFI_STRING;
    find.psz = szName;
    // A name already in the list is not added twice, since a pair is applied to a single row found
    // by its key.
    if (SendDlgItemMessageW(pRows->hDlg, kEditor.idList, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(&find)) < 0) {
        AddTableRow(pRows->hDlg, &kEditor, szName);
    }
    // A nonzero result continues the enumeration, also after a skipped name; 0 would end it.
    return 1;
}

int CALLBACK AddFamilyRows(const LOGFONTW* plf, const TEXTMETRICW* ptm, DWORD dwType, LPARAM lParam) {
    (void)ptm;
    if ((dwType & TRUETYPE_FONTTYPE) && (plf->lfPitchAndFamily & FIXED_PITCH)) {
        const FONTROWS* pRows = reinterpret_cast<const FONTROWS*>(lParam);
        // The outer enumeration gives one entry per family; this inner one, limited to the face
        // name, goes through that family's styles.
        EnumFontsW(pRows->hdc, plf->lfFaceName, AddFaceRow, lParam);
    }
    return 1;
}

void FillRows(HWND hDlg) {
    HDC hdc = GetDC(hDlg);
    if (hdc == nullptr) {
        return;
    }
    FONTROWS rows = {hDlg, hdc};
    EnumFontsW(hdc, nullptr, AddFamilyRows, reinterpret_cast<LPARAM>(&rows));
    ReleaseDC(hDlg, hdc);
}

void FillValues(HWND hDlg) {
    PAGECONTEXT* pCtx = PageContextOf(hDlg);
    HWND hCombo = GetDlgItem(hDlg, kEditor.idCombo);
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    for (UINT id : kValueIds) {
        WCHAR szText[TABLE_TEXT_MAX] = {};
        LoadStringW(pCtx->pSheet->hLanguage, id, szText, TABLE_TEXT_MAX);
        const LRESULT i = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        // CB_ADDSTRING reports errors as negative values, and such a text gets no item data. Rows
        // refer to entries by index, not by this string id.
        if (i >= 0) {
            SendMessageW(hCombo, CB_SETITEMDATA, static_cast<WPARAM>(i), id);
        }
    }
}

// Every row back on entry 0, then the module's defaults.
void LoadDefaults(HWND hDlg) {
    // The defaults change just the rows they name, so without this reset the other rows would keep
    // the user's choices. The caller must run ShowTableValues afterwards to refresh the second
    // column.
    HWND hList = GetDlgItem(hDlg, kEditor.idList);
    const INT n = static_cast<INT>(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
    for (INT i = 0; i < n; ++i) {
        LVITEMW item;
        SetListItemParam(hList, i, 0, &item);
    }
    LoadTableDefaults(hDlg, &kEditor);
}

}  // namespace

INT_PTR CALLBACK TTSubstTableDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        if (PageContextOf(hDlg) == nullptr) {
            // Without a page context there is no sheet to work on, and FillValues would follow a
            // null pointer.
            EndDialog(hDlg, 0);
            return TRUE;
        }
        InitTableEditor(hDlg, &kEditor);
        FillRows(hDlg);
        FillValues(hDlg);
        LoadTableFromPrinterData(hDlg, &kEditor);
        ShowTableValues(hDlg, &kEditor);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // The dialog closes whether or not the write succeeds; the result carries the difference.
        case IDOK: EndDialog(hDlg, WriteTable(hDlg, &kEditor) ? 1 : 0); return TRUE;
        case IDC_TABLE_DEFAULTS:
            LoadDefaults(hDlg);
            ShowTableValues(hDlg, &kEditor);
            return TRUE;
        case 2004:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                TakeTableChoice(hDlg, &kEditor);
            }
            return TRUE;
        }
        break;
    }
    // Messages that arrive before WM_INITDIALOG find no context yet. Cancel, Close and help
    // commands also come through here, after the switch has let them pass.
    if (PageContextOf(hDlg) == nullptr) {
        return FALSE;
    }
    return HandleTableEditorMessage(hDlg, &kEditor, uMsg, wParam, lParam);
}
