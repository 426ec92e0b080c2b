// The details page: the details features (list, value combo, description),
// the blank-page and toner-save checks, the page defaults, and the button of
// the version dialog. Every change goes into the working copy, is settled by
// the option-consistency pass and marks the sheet changed.
#include "details_page.h"

#include <commctrl.h>
#include <prsht.h>

#include <initializer_list>

#include "basic_checks.h"
#include "conflict_messages.h"
#include "context_help.h"
#include "device_config.h"
#include "favorites_store.h"
#include "feature_controls.h"
#include "feature_values.h"
#include "option_conflicts.h"
#include "page_helpers.h"
#include "property_pages.h"
#include "version_dialog.h"

namespace {

// The list position handled last; -1 after the page is shown again, so a
// selection of any line then refreshes the value part.
INT g_nDetailsPosition = -1;

// Pairs of control id and help topic, closed by a zero pair because the table is handed over
// without a length. Several controls may share a topic: the value combo 3303, its label 3304 and
// the user-name edit 1031 all lead to 21252.
const HELPIDPAIR kDetailsHelp[] = {
    {3290, 21248}, {1044, 21249}, {3298, 21250}, {3299, 21251}, {3301, 21252},
    {3304, 21252}, {3303, 21252}, {1031, 21252}, {3308, 21252}, {3310, 21251},
    {3300, 21251}, {3313, 21253}, {3312, 21254}, {1090, 20505}, {0, 0},
};

// Features whose description line is shown: (feature, text).
struct DESCRIPTION {
    INT nFeature;
    UINT idText;
};
const DESCRIPTION kDescriptions[] = {
    {433, 710}, {434, 711}, {840, 895}, {841, 743}, {842, 746}, {1011, 896}, {1012, 897},
};
// The page context's icon 778 (the first of its system-size icons).
constexpr int kDescriptionIcon = 0;

// Tells the property sheet, the page's parent window, that this page has unsaved changes, which
// enables its Apply button.
void SendChanged(HWND hPage) { SendMessageW(GetParent(hPage), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0); }

// The pass receives the whole working copy, so it may alter options other than the one just
// edited. Callers that display such options have to refresh their controls after it, not before.
void Resolve(HWND hPage, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    ResolveOptionConflicts(&pSheet->dmWorking, pCtx, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, hPage,
                           pSheet->hLanguage, pSheet->dwFlags);
}

// The feature of a list line (its item data); 0 for none.
INT FeatureAt(HWND hPage, INT nPosition) {
    // SelectedPosition gives -1 when no line is selected, and that ends here as feature 0, the
    // value the callers test for "nothing to edit".
    if (nPosition < 0) {
        return 0;
    }
    const LRESULT data = SendDlgItemMessageW(hPage, IDC_DETAILS_FEATURES, LB_GETITEMDATA, nPosition, 0);
    return data == LB_ERR ? 0 : static_cast<INT>(data);
}

INT SelectedPosition(HWND hPage) {
    const LRESULT pos = SendDlgItemMessageW(hPage, IDC_DETAILS_FEATURES, LB_GETCURSEL, 0, 0);
    return pos == LB_ERR ? -1 : static_cast<INT>(pos);
}

// Looks the feature up in kDescriptions; 433, for example, shows string 710 with the icon. A
// feature without an entry, and 0 for no feature, gets an empty text and no icon.
void ShowDescription(HWND hPage, PAGECONTEXT* pCtx, INT nFeature) {
    HWND hIcon = GetDlgItem(hPage, IDC_DETAILS_DESCICON);
    for (const DESCRIPTION& d : kDescriptions) {
        if (d.nFeature == nFeature) {
            WCHAR szText[256] = {};
            LoadStringW(pCtx->pSheet->hLanguage, d.idText, szText, 256);
            SetDlgItemTextW(hPage, IDC_DETAILS_DESCRIPTION, szText);
            SetDlgItemIcon(hPage, IDC_DETAILS_DESCICON, pCtx->ahIcons[kDescriptionIcon]);
            ShowWindow(hIcon, SW_SHOW);
            return;
        }
    }
    SetDlgItemTextW(hPage, IDC_DETAILS_DESCRIPTION, u"");
    ShowWindow(hIcon, SW_HIDE);
    // ShowValuePart enables the icon along with the other value controls before it calls this
    // function, so the icon has to be disabled again here when there is nothing to describe.
    EnableWindow(hIcon, FALSE);
}

// The value part of a list line: label, value combo and description, enabled
// only while the feature is free.
void ShowValuePart(HWND hPage, PAGECONTEXT* pCtx, INT nPosition) {
    const INT nFeature = FeatureAt(hPage, nPosition);
    // A forced value other than 0 means the feature is not open to choice. Its combo is still
    // filled below, so the value part is shown but cannot be operated.
    const BOOL fFree = nFeature != 0 && GetForcedFeatureValue(hPage, nFeature) == 0;
    for (INT id : {IDC_DETAILS_VALUE, IDC_DETAILS_DESCRIPTION, IDC_DETAILS_VALUELABEL, IDC_DETAILS_DESCICON}) {
        EnableWindow(GetDlgItem(hPage, id), fFree);
    }
    WCHAR szLabel[160] = {};
    if (nFeature != 0) {
        // The feature number is also the string id of its name. A limit of 140 gives at most 139
        // characters, and the six-character suffix plus its terminator ends at 146, within the 160
        // of the buffer. The suffix makes X the label's access key.
        const int cch = LoadStringW(pCtx->pSheet->hLanguage, static_cast<UINT>(nFeature), szLabel, 140);
        lstrcpynW(szLabel + cch, u" (&X):", 8);
        FillFeatureValueCombo(hPage, nFeature, IDC_DETAILS_VALUE);
    } else {
        SendDlgItemMessageW(hPage, IDC_DETAILS_VALUE, CB_RESETCONTENT, 0, 0);
    }
    SetDlgItemTextW(hPage, IDC_DETAILS_VALUELABEL, szLabel);
    ShowDescription(hPage, pCtx, nFeature);
}

// Brings all the page's controls in line with the working copy. It runs at initialisation, on each
// activation and after the defaults are restored.
void RefillPage(HWND hPage, PAGECONTEXT* pCtx) {
    DRVDEVMODE& dm = pCtx->pSheet->dmWorking;
    CheckAsciiOnlyField(hPage, pCtx);
    // The box is the inverse of the flag: with DXF_PRINTBLANKPAGES set it is unchecked, with the
    // flag clear it is checked. OnToggle applies the same inversion when storing.
    CheckDlgButton(hPage, IDC_DETAILS_BLANKPAGES,
                   (dm.ext.dwFeatures & DXF_PRINTBLANKPAGES) ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(hPage, IDC_DETAILS_TONERSAVE, (dm.ext.dwFeatures & DXF_TONERSAVE) ? BST_CHECKED : BST_UNCHECKED);
    // The selection is read before the list is filled again, so that the same line can be passed
    // on; with no selection the first line is used. ShowValuePart must follow the fill because it
    // reads the feature from the line's item data.
    INT nPosition = SelectedPosition(hPage);
    if (nPosition < 0) {
        nPosition = 0;
    }
    FillFeatureListBox(hPage, nPosition, IDC_DETAILS_FEATURES, g_aDetailsFeatures, 0);
    ShowValuePart(hPage, pCtx, nPosition);
    // The hidden user-name edit holds the stored name, so that leaving the
    // page keeps it.
    WCHAR szAlt[DETAILS_ALTUSER_CHARS + 1] = {};
    lstrcpynW(szAlt, dm.ext.szAltJobUserName, DETAILS_ALTUSER_CHARS + 1);
    SendDlgItemMessageW(hPage, IDC_DETAILS_ALTUSERNAME, EM_LIMITTEXT, DETAILS_ALTUSER_CHARS, 0);
    SetDlgItemTextW(hPage, IDC_DETAILS_ALTUSERNAME, szAlt);
    // A clear modify flag marks the text as the page's own. CheckAltJobUserName depends on this to
    // tell it from typed text.
    SendDlgItemMessageW(hPage, IDC_DETAILS_ALTUSERNAME, EM_SETMODIFY, FALSE, 0);
    for (INT id : {IDC_DETAILS_ALTUSERNAME, IDC_DETAILS_ALTSOURCE}) {
        HWND hItem = GetDlgItem(hPage, id);
        ShowWindow(hItem, SW_HIDE);
        EnableWindow(hItem, FALSE);
    }
}

// Leaving the page: a user name typed into the edit is checked and stored.
// TRUE keeps the page.
BOOL CheckAltJobUserName(HWND hPage, PAGECONTEXT* pCtx) {
    DRVDEVMODE& dm = pCtx->pSheet->dmWorking;
    // With the alternative name switched off, the edit is ignored and the page may be left.
    if ((dm.ext.dwFeatures & DXF_ALTJOBUSERNAME) == 0) {
        return FALSE;
    }
    // Only a name a person typed is checked and stored; an edit left as the
    // page filled it keeps the stored name as it is.
    HWND hEdit = GetDlgItem(hPage, IDC_DETAILS_ALTUSERNAME);
    if (SendMessageW(hEdit, EM_GETMODIFY, 0, 0) == 0) {
        return FALSE;
    }
    WCHAR szText[DETAILS_ALTUSER_CHARS + 1] = {};
    GetWindowTextW(hEdit, szText, DETAILS_ALTUSER_CHARS + 1);
    // An empty text passes this check, so clearing the edit stores an empty name.
    if (!IsAltJobUserNameText(szText)) {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowMessageById(hPage, IDS_DETAILS_BADUSERNAME, GetModelPrinterName(pCtx->pSheet->pModel), 0,
                        MB_OK | MB_ICONEXCLAMATION, pCtx->pSheet->hLanguage);
        // Posted rather than done at once, because the sheet is still processing the page change.
        // The focus moves after the sheet has received the TRUE below and kept the page.
        PostMessageW(hPage, PGM_FOCUSUSERNAME, 0, 0);
        return TRUE;
    }
    // The whole field is cleared first so that no tail of a longer name stays behind the
    // terminator. Writing "AB" over "LONGNAME" would otherwise leave "GNAME" in the devmode.
    memset(dm.ext.szAltJobUserName, 0, sizeof dm.ext.szAltJobUserName);
    lstrcpynW(dm.ext.szAltJobUserName, szText, DETAILS_ALTUSER_CHARS + 1);
    // The name is stored now, so the next attempt to leave does not check it again unless the user
    // types.
    SendMessageW(hEdit, EM_SETMODIFY, FALSE, 0);
    return FALSE;
}

BOOL OnNotify(HWND hPage, const NMHDR* pHdr) {
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    if (pCtx == nullptr || pHdr == nullptr) {
        return FALSE;
    }
    switch (pHdr->code) {
    case PSN_SETACTIVE:
        g_nDetailsPosition = -1;
        pCtx->hSheet = pHdr->hwndFrom;
        RefillPage(hPage, pCtx);
        SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
        return TRUE;
    // The sheet reads its answer from DWLP_MSGRESULT: TRUE after a rejected name keeps this page
    // active, FALSE lets it go. The TRUE returned here only says that the result is to be used.
    case PSN_KILLACTIVE: SetWindowLongPtrW(hPage, DWLP_MSGRESULT, CheckAltJobUserName(hPage, pCtx)); return TRUE;
    }
    return HandlePageNotify(hPage, pHdr);
}

void OnToggle(HWND hPage, PAGECONTEXT* pCtx, INT nId) {
    DRVDEVMODE& dm = pCtx->pSheet->dmWorking;
    const BOOL fChecked = IsDlgButtonChecked(hPage, nId) == BST_CHECKED;
    if (nId == IDC_DETAILS_BLANKPAGES) {
        dm.ext.dwFeatures =
            fChecked ? (dm.ext.dwFeatures & ~DXF_PRINTBLANKPAGES) : (dm.ext.dwFeatures | DXF_PRINTBLANKPAGES);
        SendChanged(hPage);
        return;
    }
    // The comparison with 0 reduces the masked bit to 0 or 1. Without it, a bit other than the
    // lowest would never equal fChecked, and the early return for an unchanged state would fail.
    const BOOL fWasOn = (dm.ext.dwFeatures & DXF_TONERSAVE) != 0;
    if (fChecked == fWasOn) {
        return;
    }
    if (fChecked) {
        // Toner save is kept in the flags in effect and in the chosen-value copy, and both
        // branches change the two together.
        dm.ext.dwFeatures |= DXF_TONERSAVE;
        dm.ext.aShadow.dwFeatures |= DXF_TONERSAVE;
    } else {
        dm.ext.dwFeatures &= ~DXF_TONERSAVE;
        dm.ext.aShadow.dwFeatures &= ~DXF_TONERSAVE;
    }
    SendChanged(hPage);
}

BOOL OnCommand(HWND hPage, WPARAM wParam, LPARAM lParam) {
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    if (pCtx == nullptr) {
        return FALSE;
    }
    const INT nId = LOWORD(wParam);
    const UINT uCode = HIWORD(wParam);
    switch (nId) {
    case HELP_MENU_COMMAND: return HandlePageHelp(hPage, WM_COMMAND, wParam, lParam, kDetailsHelp);
    case IDC_DETAILS_FEATURES:
        if (uCode == LBN_SELCHANGE) {
            const INT nPosition = SelectedPosition(hPage);
            if (nPosition != g_nDetailsPosition) {
                g_nDetailsPosition = nPosition;
                ShowValuePart(hPage, pCtx, nPosition);
                Resolve(hPage, pCtx);
                SendChanged(hPage);
            }
        } else if (uCode == LBN_DBLCLK) {
            const INT nFeature = FeatureAt(hPage, SelectedPosition(hPage));
            // A double click moves the feature on to another value, but not when its value is
            // forced, matching the disabled combo in ShowValuePart.
            if (nFeature != 0 && GetForcedFeatureValue(hPage, nFeature) == 0) {
                CycleFeatureValue(hPage, IDC_DETAILS_VALUE);
            }
        }
        return TRUE;
    case IDC_DETAILS_VALUE:
        if (uCode == CBN_SELCHANGE) {
            const INT nPosition = SelectedPosition(hPage);
            const INT nFeature = FeatureAt(hPage, nPosition);
            // The value passed on is the entry's index in the combo, not item data, so the order
            // in which the combo is filled has to agree with what SetFeatureValue expects. CB_ERR
            // means no entry is selected.
            const LRESULT value = SendDlgItemMessageW(hPage, IDC_DETAILS_VALUE, CB_GETCURSEL, 0, 0);
            if (nFeature != 0 && value != CB_ERR) {
                SetFeatureValue(hPage, reinterpret_cast<HWND>(lParam), nFeature, static_cast<INT>(value));
                // Settled first, displayed afterwards: the value or the pass may have changed the
                // toner-save bit or other features, so the check box and the list are refreshed
                // from the result.
                Resolve(hPage, pCtx);
                CheckDlgButton(hPage, IDC_DETAILS_TONERSAVE,
                               (pCtx->pSheet->dmWorking.ext.dwFeatures & DXF_TONERSAVE) ? BST_CHECKED : BST_UNCHECKED);
                FillFeatureListBox(hPage, nPosition, IDC_DETAILS_FEATURES, g_aDetailsFeatures, 0);
                SendChanged(hPage);
            }
        }
        return TRUE;
    case IDC_DETAILS_BLANKPAGES:
    case IDC_DETAILS_TONERSAVE:
        if (uCode == BN_CLICKED) {
            OnToggle(hPage, pCtx, nId);
        }
        return TRUE;
    case IDC_DETAILS_DEFAULTS:
        // A result of 0 from RestorePageDefaults leaves the page alone. Otherwise the options are
        // settled before RefillPage, so the controls show the values that remain.
        if (uCode == BN_CLICKED && RestorePageDefaults(pCtx, hPage, 4) != 0) {
            Resolve(hPage, pCtx);
            RefillPage(hPage, pCtx);
            SetFocus(GetDlgItem(hPage, IDC_DETAILS_BLANKPAGES));
            SendChanged(hPage);
        }
        return TRUE;
    case IDC_DETAILS_VERSION:
        // The dialog is modal and gets the page context through its init parameter. Only a result
        // of 1 marks the sheet as changed.
        if (uCode == BN_CLICKED && DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(IDD_VERSION), hPage,
                                                   VersionDlgProc, reinterpret_cast<LPARAM>(pCtx)) == 1) {
            SendChanged(hPage);
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// Stops at the first character outside the ranges. A"B fails at the quotation mark U+0022, which
// lies in the gap between the first ranges, and a tilde U+007E fails just above the third.
BOOL IsAltJobUserNameText(LPCWSTR pszText) {
    for (; *pszText != 0; ++pszText) {
        const WCHAR ch = *pszText;
        const BOOL fAllowed = ch == 0x20 || ch == 0x21 || (ch >= 0x23 && ch <= 0x7D) || (ch >= 0xFF61 && ch <= 0xFF9F);
        if (!fAllowed) {
            return FALSE;
        }
    }
    return TRUE;
}

INT_PTR CALLBACK DetailsPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        // The page parameter arrives only with this message, so HandlePageInit has to run before
        // the context is looked up.
        HandlePageInit(hPage, lParam);
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        if (pCtx == nullptr) {
            return TRUE;
        }
        EnableWindow(GetDlgItem(hPage, IDC_DETAILS_RESERVED), FALSE);
        RefillPage(hPage, pCtx);
        SHEETSTATE* pSheet = pCtx->pSheet;
        // The device information is reset, then probed, then applied to the working copy, in that
        // order. The controls were filled before this; the refill on PSN_SETACTIVE picks up
        // anything these calls changed.
        ResetDeviceInfo(&pSheet->deviceInfo, pSheet->hPrinter);
        ProbeBidiStatus(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter);
        ApplyDeviceInfo(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel);
        return TRUE;
    }
    case WM_NOTIFY: return OnNotify(hPage, reinterpret_cast<const NMHDR*>(lParam));
    case PGM_FOCUSUSERNAME: {
        HWND hEdit = GetDlgItem(hPage, IDC_DETAILS_ALTUSERNAME);
        SetFocus(hEdit);
        // The range 0 to -1 selects the whole text, so typing replaces the rejected name.
        SendMessageW(hEdit, EM_SETSEL, 0, -1);
        return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hPage, uMsg, wParam, lParam, kDetailsHelp);
    case WM_COMMAND: return OnCommand(hPage, wParam, lParam);
    }
    return FALSE;
}
