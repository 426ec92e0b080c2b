// The page-label dialog on the sheet's scratch copy; OK takes it back.
#include "page_label_dialog.h"

#include <prsht.h>

#include <cstring>
#include <initializer_list>

#include "ansi_text.h"
#include "context_help.h"
#include "property_pages.h"
#include "favorites_store.h"

namespace {

// Edits the page-label settings on the scratch devmode. Opening the dialog copies dmWorking over
// dmScratch, the command handlers write control changes straight into dmScratch, and OK copies the
// whole devmode back while Cancel just closes. The fill helpers read dmScratch, so it has to be up
// to date before they run. WM_INITDIALOG keeps the page context in the dialog's DWLP_USER slot for
// the messages that follow.
constexpr INT kFocusPositionCommand = 3068;
// 64 single-byte characters and the terminator take 65 units, so a full text fits. szLabelText
// must hold at least 66 units, since TakeLabelText copies into it with this bound.
constexpr INT kLabelTextUnits = 66;
constexpr DWORD kLabelHelpTopic = 32771;

// Disabled together when MayEditLabel says no. OK, Cancel and 1341 are not listed and stay usable;
// 1002 is, because it rewrites the label settings.
const INT kLockedControls[] = {1159, 1162, 1619, 1620, 1621, 1622, 1161, 1603,
                               1604, 1605, 1609, 1610, 1611, 1165, 1164, 1002};

const HELPIDPAIR kPageLabelHelp[] = {
    {1163, 27648}, {1162, 27648}, {1159, 27649}, {1619, 27650}, {1620, 27650}, {1621, 27650}, {1622, 27650},
    {1161, 27650}, {1603, 27650}, {1604, 27650}, {1605, 27650}, {1609, 27650}, {1610, 27650}, {1611, 27650},
    {1165, 27651}, {1164, 27651}, {1, 28672},    {2, 28673},    {1002, 20505}, {1341, 28674}, {0, 0}};

// Either the option bit in the scratch copy or both sheet flags together allow editing. One flag
// alone is not enough, hence the comparison with dwBoth instead of a test for nonzero.
BOOL MayEditLabel(const PAGECONTEXT* pCtx) {
    const SHEETSTATE* pSheet = pCtx->pSheet;
    const DWORD dwBoth = SHEET_MAYEDIT | SHEET_MAYWRITEDATA;
    return (pSheet->dmScratch.ext.dwOptions & DXO_HEADERLIMIT) != 0 || (pSheet->dwFlags & dwBoth) == dwBoth;
}

// Positions 0 to 2 and 6 to 8 have a button: 7 gives 1609 + 1 = 1610. Anything else, such as 4, is
// shown as 1603, but the stored position stays 4 until a button writes a new one.
INT RadioOfPosition(DWORD dwPosition) {
    if (dwPosition <= 2) {
        return IDC_LABEL_TOP_LEFT + static_cast<INT>(dwPosition);
    }
    if (dwPosition >= 6 && dwPosition <= 8) {
        return IDC_LABEL_BOTTOM_LEFT + static_cast<INT>(dwPosition - 6);
    }
    return IDC_LABEL_TOP_LEFT;
}

void ShowPosition(HWND hDlg, DWORD dwPosition) {
    const INT nRadio = RadioOfPosition(dwPosition);
    // CheckDlgButton does not clear the other buttons of a group, so each of the six is set
    // explicitly.
    for (INT id : {1603, 1604, 1605, 1609, 1610, 1611}) {
        CheckDlgButton(hDlg, id, id == nRadio ? BST_CHECKED : BST_UNCHECKED);
    }
}

void EnableLabelText(HWND hDlg, BOOL fOn) {
    EnableWindow(GetDlgItem(hDlg, IDC_LABEL_TEXT), fOn);
    EnableWindow(GetDlgItem(hDlg, IDC_LABEL_TEXT_LABEL), fOn);
}

void Changed(HWND hDlg, PAGECONTEXT* pCtx) {
    // PSM_CHANGED wants the window of a property page. This dialog is not one, so its parent is
    // named instead.
    SendMessageW(pCtx->hSheet, PSM_CHANGED, reinterpret_cast<WPARAM>(GetParent(hDlg)), 0);
}

void FillLabelDialog(HWND hDlg, PAGECONTEXT* pCtx) {
    const DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    CheckDlgButton(hDlg, IDC_LABEL_ON, pdm->ext.dwLabelOn ? BST_CHECKED : BST_UNCHECKED);
    // The edit control counts characters, not bytes: 40 double-byte characters pass this limit but
    // make 80 ANSI bytes. TakeLabelText does the byte check.
    SendDlgItemMessageW(hDlg, IDC_LABEL_TEXT, EM_LIMITTEXT, PAGELABEL_TEXT_BYTES, 0);
    WCHAR szText[kLabelTextUnits] = {};
    lstrcpynW(szText, pdm->ext.szLabelText, kLabelTextUnits);
    SetDlgItemTextW(hDlg, IDC_LABEL_TEXT, szText);
    FillPageLabelContentList(pCtx, hDlg);
    ShowPosition(hDlg, pdm->ext.dwLabelPosition);
}

void InitLabelDialog(HWND hDlg, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    // Must come first, as both the fill and MayEditLabel read the scratch copy. It also drops
    // whatever an earlier, cancelled dialog left there.
    memcpy(&pSheet->dmScratch, &pSheet->dmWorking, sizeof(DRVDEVMODE));
    FillLabelDialog(hDlg, pCtx);
    if (MayEditLabel(pCtx)) {
        EnableLabelText(hDlg, pSheet->dmScratch.ext.dwLabelKind == PAGELABEL_KIND_TEXT);
    } else {
        for (INT id : kLockedControls) {
            EnableWindow(GetDlgItem(hDlg, id), FALSE);
        }
    }
}

// A typed label text: over 64 ANSI bytes it is refused and the stored one
// comes back.
void TakeLabelText(HWND hDlg, PAGECONTEXT* pCtx) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    WCHAR szTaken[kLabelTextUnits] = {};
    if (!TakeAnsiLimitedText(hDlg, IDC_LABEL_TEXT, PAGELABEL_TEXT_BYTES, szTaken, kLabelTextUnits)) {
        MessageBeep(MB_ICONEXCLAMATION);
        WCHAR szStored[kLabelTextUnits] = {};
        lstrcpynW(szStored, pdm->ext.szLabelText, kLabelTextUnits);
        // A single-line edit box answers this with another EN_CHANGE, so TakeLabelText is entered
        // again. A stored text within the limit then compares equal below and the nesting ends.
        SetDlgItemTextW(hDlg, IDC_LABEL_TEXT, szStored);
        return;
    }
    if (lstrcmpW(szTaken, pdm->ext.szLabelText) != 0) {
        // Clears the tail of a longer old text: after "Draft copy" becomes "Draft", no " copy"
        // stays behind the terminator.
        memset(pdm->ext.szLabelText, 0, sizeof pdm->ext.szLabelText);
        lstrcpynW(pdm->ext.szLabelText, szTaken, kLabelTextUnits);
        Changed(hDlg, pCtx);
    }
}

void ChooseKind(HWND hDlg, PAGECONTEXT* pCtx) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    const LRESULT sel = SendDlgItemMessageW(hDlg, IDC_LABEL_KINDS, LB_GETCURSEL, 0, 0);
    if (sel < 0) {
        return;
    }
    // The kind is read from the item data, not the index. If one string could not be added, the
    // later entries move up but still carry their own kind.
    const DWORD dwKind = static_cast<DWORD>(SendDlgItemMessageW(hDlg, IDC_LABEL_KINDS, LB_GETITEMDATA, sel, 0));
    if (dwKind == pdm->ext.dwLabelKind) {
        return;
    }
    pdm->ext.dwLabelKind = dwKind;
    FillPageLabelContentList(pCtx, hDlg);
    WCHAR szText[kLabelTextUnits] = {};
    lstrcpynW(szText, pdm->ext.szLabelText, kLabelTextUnits);
    SetDlgItemTextW(hDlg, IDC_LABEL_TEXT, szText);
    // Without this test, choosing the text kind would reopen a box that InitLabelDialog had
    // locked.
    if (MayEditLabel(pCtx)) {
        EnableLabelText(hDlg, dwKind == PAGELABEL_KIND_TEXT);
    }
    MarkMatchingPresetItem(pCtx, hDlg);
    Changed(hDlg, pCtx);
}

void RestoreLabelDefaults(HWND hDlg, PAGECONTEXT* pCtx) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    pdm->ext.dwLabelKind = 0;
    pdm->ext.dwLabelOn = 0;
    pdm->ext.dwLabelPosition = 0;
    memset(pdm->ext.szLabelText, 0, sizeof pdm->ext.szLabelText);
    FillLabelDialog(hDlg, pCtx);
    // FillLabelDialog leaves the enabling alone, so the text box is closed here to match kind 0,
    // which has no text of its own.
    EnableLabelText(hDlg, FALSE);
    ShowPosition(hDlg, 0);
}

BOOL LabelCommand(HWND hDlg, PAGECONTEXT* pCtx, WORD wId, WORD wCode, WPARAM wParam, LPARAM lParam) {
    DRVDEVMODE* pdm = &pCtx->pSheet->dmScratch;
    switch (wId) {
    case IDC_LABEL_ON:
        if (wCode == BN_CLICKED) {
            pdm->ext.dwLabelOn = IsDlgButtonChecked(hDlg, IDC_LABEL_ON) == BST_CHECKED ? 1 : 0;
            MarkMatchingPresetItem(pCtx, hDlg);
            Changed(hDlg, pCtx);
        }
        return TRUE;
    case IDC_LABEL_KINDS:
        if (wCode == LBN_SELCHANGE) {
            ChooseKind(hDlg, pCtx);
        }
        return TRUE;
    case IDC_LABEL_TEXT:
        if (wCode == EN_CHANGE || wCode == EN_KILLFOCUS) {
            TakeLabelText(hDlg, pCtx);
        }
        return TRUE;
    case 1603:
    case 1604:
    case 1605: pdm->ext.dwLabelPosition = static_cast<DWORD>(wId - IDC_LABEL_TOP_LEFT); return TRUE;
    case 1609:
    case 1610:
    // 1611 gives 1611 - 1609 + 6 = 8, the reverse of RadioOfPosition.
    case 1611: pdm->ext.dwLabelPosition = static_cast<DWORD>(wId - IDC_LABEL_BOTTOM_LEFT + 6); return TRUE;
    case kFocusPositionCommand: {
        HWND hRadio = GetDlgItem(hDlg, RadioOfPosition(pdm->ext.dwLabelPosition));
        SetFocus(hRadio);
        // The click comes back as a WM_COMMAND of the button, so the cases above store the
        // position. A stored 4 thereby becomes 0, because its button is 1603.
        SendMessageW(hRadio, BM_CLICK, 0, 0);
        return TRUE;
    }
    case 1002: RestoreLabelDefaults(hDlg, pCtx); return TRUE;
    case HELP_MENU_COMMAND: return HandlePageHelp(hDlg, WM_COMMAND, wParam, lParam, kPageLabelHelp);
    case 1341: ShowHelpTopic(hDlg, pCtx->pSheet->szHelpFile, HELP_COMMAND_CONTEXT, kLabelHelpTopic); return TRUE;
    case IDOK:
        memcpy(&pCtx->pSheet->dmWorking, pdm, sizeof(DRVDEVMODE));
        EndDialog(hDlg, IDOK);
        return TRUE;
    case IDCANCEL: EndDialog(hDlg, IDCANCEL); return TRUE;
    }
    return FALSE;
}

}  // namespace

UINT GetPageLabelContentStringId(DWORD dwKind) { return dwKind >= 1 && dwKind <= 8 ? 590 + dwKind : 590; }

void FillPageLabelContentList(PAGECONTEXT* pCtx, HWND hDlg) {
    HWND hList = GetDlgItem(hDlg, IDC_LABEL_KINDS);
    const DWORD dwKind = pCtx->pSheet->dmScratch.ext.dwLabelKind;
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    LRESULT selected = -1;
    for (DWORD kind = 0; kind < PAGELABEL_KINDS; ++kind) {
        WCHAR szText[33] = {};
        LoadStringW(pCtx->pSheet->hLanguage, GetPageLabelContentStringId(kind), szText, 33);
        const LRESULT at = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        if (at >= 0) {
            SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(at), kind);
            if (kind == dwKind) {
                selected = at;
            }
        }
    }
    // When no entry carries the stored kind, selected is still -1, which clears the list's
    // selection.
    SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

INT_PTR CALLBACK PageLabelDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    PAGECONTEXT* pCtx = PageContextOf(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        // The lookup at the top ran before the slot was filled, so the context is taken from
        // lParam. The slot is set before the fill because setting the text can send commands back
        // into this procedure.
        pCtx = reinterpret_cast<PAGECONTEXT*>(lParam);
        if (pCtx != nullptr) {
            InitLabelDialog(hDlg, pCtx);
        }
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kPageLabelHelp);
    case WM_COMMAND:
        if (pCtx != nullptr) {
            return LabelCommand(hDlg, pCtx, LOWORD(wParam), HIWORD(wParam), wParam, lParam);
        }
        break;
    }
    return FALSE;
}
