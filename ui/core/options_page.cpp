// The device sheet's installable-options page: the options list with the
// value combo of its selected line, the trays the printer has, and the query
// that reads them from the printer.
#include "device_config.h"
#include "device_pages.h"
#include "device_query_dialog.h"
#include "feature_controls.h"
#include "feature_values.h"
#include "option_conflicts.h"
#include "property_pages.h"
#include "system_helpers.h"

namespace {

// Shows the device's options in a list box and the selected line's value in a combo next to it. A
// choice in the combo goes to SetFeatureValue, then through the conflict pass on the sheet's
// working devmode, and the lists are filled again from the settled result before the sheet is told
// of the change. The controls are a view of the SHEETSTATE reached through the page context. A
// line is known by the feature id in its item data, which ties list, label, combo and edit rules
// together.
enum {
    IDC_PICTURE = 1016,
    IDC_OPTIONS_LABEL = 1050,
    IDC_OPTIONS = 1046,
    IDC_VALUE_GROUP = 3740,
    IDC_VALUE_LABEL = 3741,
    IDC_VALUE = 3742,
    IDC_TRAYS_GROUP = 1738,
    IDC_TRAYS_LABEL = 1740,
    IDC_TRAYS = 1739,
    IDC_QUERY = 1749,
};

// Passed to HandlePageHelp without a count, so the {0, 0} pair has to stay last. A label shares
// the help id of the control it names.
const HELPIDPAIR kHelp[] = {{IDC_OPTIONS_LABEL, 21760}, {IDC_OPTIONS, 21760}, {IDC_VALUE_GROUP, 21761},
                            {IDC_VALUE_LABEL, 21761},   {IDC_VALUE, 21761},   {IDC_TRAYS_LABEL, 21762},
                            {IDC_TRAYS, 21762},         {IDC_QUERY, 21763},   {0, 0}};

// Disabled once at WM_INITDIALOG when the sheet lacks SHEET_MAYEDIT.
const INT kEditControls[] = {IDC_OPTIONS_LABEL, IDC_OPTIONS,     IDC_VALUE_GROUP, IDC_VALUE_LABEL,
                             IDC_VALUE,         IDC_TRAYS_LABEL, IDC_TRAYS,       IDC_QUERY};

BOOL MayEdit(const PAGECONTEXT* pCtx) { return (pCtx->pSheet->dwFlags & SHEET_MAYEDIT) != 0; }

// Reads the working devmode, so the answer follows settings that are not applied yet.
BOOL IsInstalled(const SHEETSTATE* pSheet, DWORD iSlot) {
    return (pSheet->dmWorking.ext.aDevSlots[iSlot].wFlags & DEVSLOT_INSTALLED) != 0;
}

// Trays 3 and 4 can be set only while the tray before them is installed.
BOOL IsLineEditable(const SHEETSTATE* pSheet, INT nFeature) {
    // Shifted numbering moves the slot that is asked one further: feature 1303 needs SLOT_FEEDER2
    // with plain numbering but SLOT_FEEDER3 with shifted numbering.
    const BOOL fShifted = (pSheet->deviceInfo.wTrayNumbering & TRAYNUM_SHIFTED) != 0;
    switch (nFeature) {
    case 1303: return IsInstalled(pSheet, fShifted ? SLOT_FEEDER3 : SLOT_FEEDER2);
    case 1304: return IsInstalled(pSheet, fShifted ? SLOT_FEEDER4 : SLOT_FEEDER3);
    default: return TRUE;
    }
}

// The feature of the options list's selected line, 0 when none is.
INT SelectedFeature(HWND hPage) {
    HWND hList = GetDlgItem(hPage, IDC_OPTIONS);
    const LRESULT i = SendMessageW(hList, LB_GETCURSEL, 0, 0);
    return i == LB_ERR ? 0 : static_cast<INT>(SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

// Rebuilds label, combo and enabling from the list's selected line, so it has to run after the
// selection moves and after the options list is refilled.
void ShowValuePart(HWND hPage, PAGECONTEXT* pCtx) {
    const INT nFeature = SelectedFeature(hPage);
    // The 8 spare characters are for the suffix: " (&E):" takes 6 and its null 1, and lstrcpynW
    // stops at 8 including the null. The length LoadUiString returns puts the suffix right behind
    // the text.
    WCHAR szLabel[FEATURE_TEXT_MAX + 8] = {};
    const INT cch = LoadUiString(hPage, nFeature, szLabel);
    lstrcpynW(szLabel + cch, u" (&E):", 8);
    SetDlgItemTextW(hPage, IDC_VALUE_LABEL, szLabel);
    FillFeatureValueCombo(hPage, nFeature, IDC_VALUE);
    // Feature 0, no selected line, is tested on its own because IsLineEditable answers TRUE for it
    // by its default case.
    const BOOL fOn = nFeature != 0 && MayEdit(pCtx) && IsLineEditable(pCtx->pSheet, nFeature);
    EnableWindow(GetDlgItem(hPage, IDC_VALUE), fOn);
    EnableWindow(GetDlgItem(hPage, IDC_VALUE_LABEL), fOn);
}

// The query is offered for a printer of this computer on a Standard TCP/IP
// port, to a user who may change its settings.
void EnableQuery(HWND hPage, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    // The name is tested before the spooler is asked, so a printer named like \\server\printer
    // costs no GetPrinterInfo call. The second character is read only when the first is a
    // backslash, so an empty name is no problem.
    BOOL fOn = MayEdit(pCtx) && !(pSheet->szPrinterName[0] == u'\\' && pSheet->szPrinterName[1] == u'\\');
    if (fOn) {
        PPRINTER_INFO_2W pInfo = reinterpret_cast<PPRINTER_INFO_2W>(GetPrinterInfo(pSheet->hPrinter, 2));
        // pPortName is read out of the returned block, so the port test has to be finished before
        // the block is freed.
        fOn = pInfo != nullptr && pInfo->pPortName != nullptr && IsStandardTcpIpPort(pInfo->pPortName);
        if (pInfo != nullptr) {
            GlobalFree(pInfo);
        }
    }
    EnableWindow(GetDlgItem(hPage, IDC_QUERY), fOn);
}

// The lists again; the options list keeps the feature it had selected.
void FillPage(HWND hPage, PAGECONTEXT* pCtx) {
    FillFeatureListBox(hPage, 0, IDC_TRAYS, g_aTrayFeatures, FEATURE_LIST_TRAYS);
    // Has to be read before the options list is filled again. At the first fill the list is still
    // empty, so this gives 0 and the loop below is skipped.
    const INT nSelected = SelectedFeature(hPage);
    FillFeatureListBox(hPage, 0, IDC_OPTIONS, g_aOptionsFeatures, FEATURE_LIST_OPTIONS);
    HWND hList = GetDlgItem(hPage, IDC_OPTIONS);
    const LRESULT n = SendMessageW(hList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n && nSelected != 0; ++i) {
        // Compares feature ids, not line numbers, so the selection follows the feature if its line
        // has moved. If the feature is gone, the selection stays as the fill left it.
        if (SendMessageW(hList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == nSelected) {
            SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            break;
        }
    }
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the value part is refreshed by hand.
    ShowValuePart(hPage, pCtx);
    EnableQuery(hPage, pCtx);
}

// The page's own picture, left of the options and above the trays, drawn again.
void InvalidatePicture(HWND hPage) {
    RECT rcOptions = {}, rcTrays = {};
    GetWindowRect(GetDlgItem(hPage, IDC_OPTIONS_LABEL), &rcOptions);
    GetWindowRect(GetDlgItem(hPage, IDC_TRAYS_GROUP), &rcTrays);
    // GetWindowRect gives screen coordinates while InvalidateRect wants the page's own; each
    // rectangle is converted as its two corner points.
    MapWindowPoints(nullptr, hPage, reinterpret_cast<POINT*>(&rcOptions), 2);
    MapWindowPoints(nullptr, hPage, reinterpret_cast<POINT*>(&rcTrays), 2);
    RECT rc = {0, 0, rcOptions.left - 1, rcTrays.top - 1};
    InvalidateRect(hPage, &rc, TRUE);
}

// Settles dmWorking in place, so values already shown in the lists can be out of date afterwards.
void Resolve(HWND hPage, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    ResolveOptionConflicts(&pSheet->dmWorking, pCtx, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, hPage,
                           pSheet->hLanguage, pSheet->dwFlags);
}

// PSM_CHANGED marks the page as changed, which enables the sheet's Apply button. Without a stored
// sheet handle the page's parent is used, which for a property page is the sheet.
void Changed(HWND hPage, PAGECONTEXT* pCtx) {
    SendMessageW(pCtx->hSheet != nullptr ? pCtx->hSheet : GetParent(hPage), PSM_CHANGED,
                 reinterpret_cast<WPARAM>(hPage), 0);
}

// The order matters: the new value is stored, the pass may then change it or others, and the lists
// and combo are filled from what is left. Filling before Resolve would show values the rules have
// just overridden.
void ValueChosen(HWND hPage, PAGECONTEXT* pCtx) {
    HWND hList = GetDlgItem(hPage, IDC_OPTIONS);
    const LRESULT iLine = SendMessageW(hList, LB_GETCURSEL, 0, 0);
    HWND hCombo = GetDlgItem(hPage, IDC_VALUE);
    SetFeatureValue(hPage, hCombo, SelectedFeature(hPage), static_cast<INT>(SendMessageW(hCombo, CB_GETCURSEL, 0, 0)));
    Resolve(hPage, pCtx);
    FillFeatureListBox(hPage, iLine == LB_ERR ? 0 : static_cast<INT>(iLine), IDC_OPTIONS, g_aOptionsFeatures,
                       FEATURE_LIST_OPTIONS);
    FillFeatureListBox(hPage, 0, IDC_TRAYS, g_aTrayFeatures, FEATURE_LIST_TRAYS);
    ShowValuePart(hPage, pCtx);
    InvalidatePicture(hPage);
    Changed(hPage, pCtx);
}

// The page is redrawn and refilled whatever the dialog returns, but a result of 0 or less does not
// mark the sheet as changed.
void RunDeviceQuery(HWND hPage, PAGECONTEXT* pCtx) {
    const INT_PTR result = RunDeviceQueryDialog(pCtx, hPage);
    InvalidatePicture(hPage);
    FillPage(hPage, pCtx);
    if (result > 0) {
        Changed(hPage, pCtx);
    }
}

// The page's own ids count as handled even for notification codes that are ignored here; an
// unknown id gives FALSE.
BOOL Command(HWND hPage, PAGECONTEXT* pCtx, WORD id, WORD code, LPARAM lParam) {
    switch (id) {
    case HELP_MENU_COMMAND: return HandlePageHelp(hPage, WM_COMMAND, MAKEWPARAM(id, code), lParam, kHelp);
    case IDC_OPTIONS:
        if (code == LBN_SELCHANGE) {
            ShowValuePart(hPage, pCtx);
        } else if (code == LBN_DBLCLK) {
            // A double-click reaches the list even while the combo is disabled, so the conditions
            // that enable the combo are tested again. The combo already holds this line's values,
            // because ShowValuePart ran when the line was selected.
            if (MayEdit(pCtx) && IsLineEditable(pCtx->pSheet, SelectedFeature(hPage))) {
                CycleFeatureValue(hPage, IDC_VALUE);
            }
            InvalidatePicture(hPage);
        }
        return TRUE;
    case IDC_VALUE:
        if (code == CBN_SELCHANGE) {
            ValueChosen(hPage, pCtx);
        }
        return TRUE;
    case IDC_QUERY:
        if (code == BN_CLICKED) {
            RunDeviceQuery(hPage, pCtx);
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

INT_PTR CALLBACK OptionsPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        HandlePageInit(hPage, lParam);
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        if (pCtx == nullptr) {
            return TRUE;
        }
        FillPage(hPage, pCtx);
        SHEETSTATE* pSheet = pCtx->pSheet;
        // The device info is reset, probed and then applied to the working devmode, in this order.
        // The lists filled above do not show the result yet; PSN_SETACTIVE, which the sheet sends
        // when the page comes up, fills them again.
        ResetDeviceInfo(&pSheet->deviceInfo, pSheet->hPrinter);
        ProbeBidiStatus(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter);
        ApplyDeviceInfo(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel);
        if (!MayEdit(pCtx)) {
            // ShowValuePart and EnableQuery test MayEdit themselves, so later refills do not bring
            // their controls back.
            for (INT id : kEditControls) {
                EnableWindow(GetDlgItem(hPage, id), FALSE);
            }
        }
        return TRUE;
    }
    case WM_NOTIFY: {
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (pCtx == nullptr || pHdr == nullptr) {
            return FALSE;
        }
        HandlePageNotify(hPage, pHdr);
        if (pHdr->code == PSN_SETACTIVE) {
            FillPage(hPage, pCtx);
            Resolve(hPage, pCtx);
        }
        // FALSE leaves the default answer, which for PSN_SETACTIVE accepts the activation.
        return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hPage, uMsg, wParam, lParam, kHelp);
    case WM_COMMAND: {
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        return pCtx != nullptr && Command(hPage, pCtx, LOWORD(wParam), HIWORD(wParam), lParam);
    }
    }
    return FALSE;
}
