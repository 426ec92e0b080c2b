// The paper-detail dialog of the paper page: sheets from another source
// inserted between the pages, whether they are printed, and the manual-feed
// paper type they allow, with the preview of the scratch copy. OK gives the
// working copy the paper-detail settings; the page settles the rest.
#include <commctrl.h>

#include "conflict_messages.h"
#include "constraints.h"
#include "finishing_dialogs.h"
#include "paper_page.h"
#include "paper_page_needs.h"
#include "paper_type_dialogs.h"
#include "property_pages.h"

namespace {

// Edits the inserted-sheet settings on the scratch devmode and shows them in a preview.
// WM_INITDIALOG copies dmWorking to dmScratch and fills the controls from it; DetailCommand then
// writes choices back to dmScratch and refreshes what depends on them. OK takes over just the
// paper-detail fields, not the whole devmode, and Cancel takes none. The preview is an owner-drawn
// list box with a single item, so refilling the list is what makes it draw again.
constexpr UINT kPrintTexts[] = {760, 761};
constexpr UINT kIconDialog = 954;
constexpr DWORD kTopicDetail = 32769;
// The order here is the order in which the entries are added to the combo.
constexpr WORD kDetailMedia[] = {0, 6, 8, 11};

const HELPIDPAIR kDetailHelp[] = {{1211, 25860}, {1214, 25859}, {1213, 25859}, {1209, 25857},
                                  {1210, 25857}, {2710, 25168}, {2711, 25168}, {1212, 20512},
                                  {3838, 20513}, {1617, 25861}, {1619, 25861}, {1092, 28672},
                                  {1091, 28673}, {1090, 20505}, {1341, 28674}, {0, 0}};

// Follows the scratch copy, so it has to run after the setting or the paper has changed. The sheet
// source opens just for a layout paper. With the insertion off, the media combo and its label are
// not touched and keep their state.
void ApplyEnabling(PAGECONTEXT* pCtx, HWND hDlg) {
    const DRVDEVMODE& scratch = pCtx->pSheet->dmScratch;
    if (scratch.ext.dwPaperDetailChosen == 1) {
        const BOOL fLayout = IsLayoutPaper(&scratch, pCtx->pSheet->pModel);
        EnableDlgItem(hDlg, IDC_DETAIL_PRINT_LABEL, TRUE);
        EnableDlgItem(hDlg, IDC_DETAIL_PRINT, TRUE);
        EnableDlgItem(hDlg, IDC_DETAIL_SHEET_LABEL, fLayout);
        EnableDlgItem(hDlg, IDC_DETAIL_SHEET_SOURCE, fLayout);
        EnableDlgItem(hDlg, IDC_DETAIL_MEDIA_LABEL, TRUE);
        EnableDlgItem(hDlg, IDC_DETAIL_MEDIA, TRUE);
    } else {
        EnableDlgItem(hDlg, IDC_DETAIL_PRINT_LABEL, FALSE);
        EnableDlgItem(hDlg, IDC_DETAIL_PRINT, FALSE);
        EnableDlgItem(hDlg, IDC_DETAIL_SHEET_LABEL, FALSE);
        EnableDlgItem(hDlg, IDC_DETAIL_SHEET_SOURCE, FALSE);
    }
}

void ResetPreview(PAGECONTEXT* pCtx, HWND hDlg) {
    HWND hList = GetDlgItem(hDlg, IDC_DETAIL_PREVIEW);
    if (hList == nullptr) {
        return;
    }
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    const LRESULT at = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u""));
    if (at >= 0) {
        // The cast to WORD comes first so that a negative dmPaperSize is not sign-extended: -1 is
        // stored as 65535.
        SendMessageW(hList, LB_SETITEMDATA, at,
                     static_cast<LPARAM>(static_cast<WORD>(pCtx->pSheet->dmScratch.dm.dmPaperSize)));
    }
}

// The paper-detail settings of the scratch copy into the working copy.
void TakeDetailSettings(SHEETSTATE* pSheet) {
    const DRVDEVMODE& from = pSheet->dmScratch;
    DRVDEVMODE& to = pSheet->dmWorking;
    // Each chosen-value copy in aShadow goes along with its plain field, so the two agree in the
    // working copy. Whatever else changed in the scratch copy, for instance through
    // ResolvePaperCopy, stays behind.
    to.dm.dmDefaultSource = from.dm.dmDefaultSource;
    to.ext.aShadow.wDefaultSource = from.ext.aShadow.wDefaultSource;
    to.ext.dwPaperDetailChosen = from.ext.dwPaperDetailChosen;
    to.ext.dwDetailBodySource = from.ext.dwDetailBodySource;
    to.ext.dwDetailSheetSource = from.ext.dwDetailSheetSource;
    to.ext.aShadow.dwDetailSheetSource = from.ext.aShadow.dwDetailSheetSource;
    to.ext.dwDetailSheetPrint = from.ext.dwDetailSheetPrint;
    to.ext.wManualMediaType = from.ext.wManualMediaType;
    to.ext.aShadow.wManualMediaType = from.ext.aShadow.wManualMediaType;
}

// Gets the control id without the notification code, so a combo's focus or drop-down notices
// arrive here just like a new selection. The source and media cases therefore compare with the
// stored value before they mark a change.
INT_PTR DetailCommand(PAGECONTEXT* pCtx, HWND hDlg, WORD wId) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    DRVDEVMODE& scratch = pSheet->dmScratch;
    DRVEXTRA& ext = scratch.ext;
    switch (wId) {
    case IDC_DETAIL_CHOSEN:
        ext.dwPaperDetailChosen = IsDlgButtonChecked(hDlg, wId) == BST_CHECKED ? 1 : 0;
        ApplyEnabling(pCtx, hDlg);
        ResetPreview(pCtx, hDlg);
        return TRUE;
    case IDC_DETAIL_SOURCE: {
        const LRESULT d = SelectedItemData(hDlg, wId);
        // Zero and negative results are passed over. Both sides are compared as WORD because
        // dmDefaultSource is signed: a source of 40000 is stored as -25536 and would otherwise
        // never compare equal.
        if (d > 0 && static_cast<WORD>(d) != static_cast<WORD>(scratch.dm.dmDefaultSource)) {
            scratch.dm.dmDefaultSource = static_cast<SHORT>(d);
            // The source's own chosen-value copy follows, or the next
            // settling would give the old source back.
            ext.aShadow.wDefaultSource = static_cast<WORD>(d);
            ext.dwDetailBodySource = static_cast<DWORD>(d);
            MarkDialogChanged(pCtx, hDlg);
        }
        return TRUE;
    }
    case IDC_DETAIL_SHEET_SOURCE: {
        const LRESULT d = SelectedItemData(hDlg, wId);
        // Unlike the body source above, 0 is accepted here; just a negative result counts as no
        // selection.
        if (d >= 0 && static_cast<DWORD>(d) != ext.dwDetailSheetSource) {
            ext.dwDetailSheetSource = ext.aShadow.dwDetailSheetSource = static_cast<DWORD>(d);
            MarkDialogChanged(pCtx, hDlg);
        }
        return TRUE;
    }
    case IDC_DETAIL_PRINT: {
        const LRESULT d = SelectedItemData(hDlg, wId);
        if (d >= 0) {
            ext.dwDetailSheetPrint = static_cast<DWORD>(d);
            ResetPreview(pCtx, hDlg);
            MarkDialogChanged(pCtx, hDlg);
        }
        return TRUE;
    }
    case IDC_DETAIL_PRINT_OFF:
    case IDC_DETAIL_PRINT_ON:
        // The two buttons write the same field as the print combo, with the same values 0 and 1.
        ext.dwDetailSheetPrint = wId == IDC_DETAIL_PRINT_ON ? 1 : 0;
        MarkDialogChanged(pCtx, hDlg);
        return TRUE;
    case IDC_DETAIL_MEDIA: {
        const LRESULT d = SelectedItemData(hDlg, wId);
        if (d >= 0 && static_cast<WORD>(d) != ext.wManualMediaType) {
            ext.wManualMediaType = ext.aShadow.wManualMediaType = static_cast<WORD>(d);
            // Resolving gets the scratch copy itself and may alter it, so the media combo and the
            // enabling are redone afterwards, from the settled values.
            ResolvePaperCopy(pCtx, &scratch, hDlg);
            FillDetailMediaCombo(pCtx, hDlg);
            ApplyEnabling(pCtx, hDlg);
            MarkDialogChanged(pCtx, hDlg);
        }
        return TRUE;
    }
    case IDC_DETAIL_DEFAULTS:
        // Resets the scratch copy alone, so Cancel still undoes it. The body source keeps its
        // value, and the sheet source goes to tray 1 just for a layout paper. The fields are set
        // before the refills below, which read them.
        ext.dwPaperDetailChosen = 0;
        ext.dwDetailSheetPrint = 0;
        if (IsLayoutPaper(&scratch, pSheet->pModel)) {
            ext.dwDetailSheetSource = SOURCE_TRAY1;
        }
        ext.wManualMediaType = ext.aShadow.wManualMediaType = 0;
        // Setting the check mark from code sends no click, which is why dwPaperDetailChosen was
        // cleared by hand above.
        CheckDlgButton(hDlg, IDC_DETAIL_CHOSEN, BST_UNCHECKED);
        FillDetailPrintCombo(pCtx, hDlg);
        FillDetailSheetSourceCombo(pCtx, hDlg);
        FillDetailMediaCombo(pCtx, hDlg);
        ApplyEnabling(pCtx, hDlg);
        ResetPreview(pCtx, hDlg);
        BuildZoomCaption(pCtx, hDlg, 1);
        return TRUE;
    case IDC_DETAIL_OK:
    // Enter arrives as IDOK and Escape as IDCANCEL, so the standard ids share the cases of the
    // dialog's own buttons. The dialog's result is 1 for settings taken and 0 for none.
    case IDOK:
        TakeDetailSettings(pSheet);
        EndDialog(hDlg, 1);
        return TRUE;
    case IDC_DETAIL_CANCEL:
    case IDCANCEL: EndDialog(hDlg, 0); return TRUE;
    case IDC_DIALOG_HELP: ShowDialogTopic(pCtx, kTopicDetail); return TRUE;
    case HELP_MENU_COMMAND: return HandlePageHelp(hDlg, WM_COMMAND, wId, 0, kDetailHelp);
    }
    return FALSE;
}

}  // namespace

void FillDetailMediaCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    HWND hCombo = GetDlgItem(hDlg, IDC_DETAIL_MEDIA);
    if (hCombo == nullptr) {
        return;
    }
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    // Index 0 is the fallback: a stored type outside the table, such as 5, shows the first entry
    // while the field keeps its 5. Type 8, third in the table, gives index 2 when all strings are
    // added in order.
    LRESULT selected = 0;
    for (WORD w : kDetailMedia) {
        WCHAR szText[33] = {};
        LoadStringW(pCtx->pSheet->hLanguage, ManualMediaStringId(w), szText, 33);
        const LRESULT at = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        if (at < 0) {
            continue;
        }
        SendMessageW(hCombo, CB_SETITEMDATA, at, w);
        if (w == pCtx->pSheet->dmScratch.ext.wManualMediaType) {
            selected = at;
        }
    }
    SendMessageW(hCombo, CB_SETCURSEL, selected, 0);
}

void FillDetailPrintCombo(PAGECONTEXT* pCtx, HWND hDlg) {
    HWND hCombo = GetDlgItem(hDlg, IDC_DETAIL_PRINT);
    if (hCombo == nullptr) {
        return;
    }
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    for (DWORD i = 0; i < 2; ++i) {
        WCHAR szText[80] = {};
        LoadStringW(pCtx->pSheet->hLanguage, kPrintTexts[i], szText, 80);
        const LRESULT at = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        if (at >= 0) SendMessageW(hCombo, CB_SETITEMDATA, at, i);
    }
    // The selection goes by position, so the combo must keep the order of adding. Any nonzero
    // value shows as entry 1.
    SendMessageW(hCombo, CB_SETCURSEL, pCtx->pSheet->dmScratch.ext.dwDetailSheetPrint != 0 ? 1 : 0, 0);
}

INT_PTR CALLBACK PaperDetailDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    PAGECONTEXT* pCtx = DialogContextOf(hDlg, uMsg, lParam);
    // With no context there is no sheet state to work on, so the message is left to the default
    // handling.
    if (pCtx == nullptr) {
        return FALSE;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    switch (uMsg) {
    case WM_INITDIALOG:
        // Comes before all the fills, which read the scratch copy, and discards edits left by a
        // cancelled dialog.
        memcpy(&pSheet->dmScratch, &pSheet->dmWorking, sizeof(DRVDEVMODE));
        FillDetailSourceCombo(pCtx, hDlg);
        FillDetailSheetSourceCombo(pCtx, hDlg);
        CheckDlgButton(hDlg, IDC_DETAIL_CHOSEN,
                       pSheet->dmScratch.ext.dwPaperDetailChosen != 0 ? BST_CHECKED : BST_UNCHECKED);
        CheckRadioButton(hDlg, IDC_DETAIL_PRINT_OFF, IDC_DETAIL_PRINT_ON,
                         pSheet->dmScratch.ext.dwDetailSheetPrint != 0 ? IDC_DETAIL_PRINT_ON : IDC_DETAIL_PRINT_OFF);
        ApplyEnabling(pCtx, hDlg);
        FillDetailPrintCombo(pCtx, hDlg);
        FillDetailMediaCombo(pCtx, hDlg);
        PutDialogIcon(hDlg, IDC_DETAIL_ICON, kIconDialog);
        ResetPreview(pCtx, hDlg);
        BuildZoomCaption(pCtx, hDlg, 1);
        return TRUE;
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* pItem = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (pItem == nullptr || pItem->CtlID != IDC_DETAIL_PREVIEW) {
            return FALSE;
        }
        RECT rc = {};
        GetClientRect(GetDlgItem(hDlg, IDC_DETAIL_PREVIEW), &rc);
        // One more than the client area each way, so the single item covers the box completely:
        // 120 by 160 gives an item of 121 by 161.
        pItem->itemWidth = static_cast<UINT>(rc.right + 1);
        pItem->itemHeight = static_cast<UINT>(rc.bottom + 1);
        return TRUE;
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* pItem = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Requests that carry just a selection or focus change are turned away, so clicking the
        // preview does not repaint it.
        if (pItem == nullptr || pItem->CtlID != IDC_DETAIL_PREVIEW || !(pItem->itemAction & ODA_DRAWENTIRE)) {
            return FALSE;
        }
        RECT rc = {};
        GetClientRect(pItem->hwndItem, &rc);
        HBRUSH hBrush = CreateSolidBrush(RGB(0xCC, 0xCC, 0xFF));
        // The background covers the whole client area and has to go first, or it would paint over
        // the indicators and the layout drawn below.
        FillRect(pItem->hDC, &rc, hBrush);
        // A new brush is made for each drawing, so it is freed here; otherwise every repaint would
        // leak a GDI handle.
        DeleteObject(hBrush);
        DrawPreviewIndicators(pCtx, pItem->hDC, 1);
        DrawLayoutPreview(pCtx, pItem->hDC, hDlg);
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kDetailHelp);
    case WM_COMMAND: return DetailCommand(pCtx, hDlg, LOWORD(wParam));
    }
    return FALSE;
}
