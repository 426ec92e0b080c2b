// The device sheet's configuration page: four printer settings as value
// combos, the buttons to the TrueType-substitution and output-paper tables and
// to the user-identification dialog, and the page's defaults.
#include "device_pages.h"
#include "feature_controls.h"
#include "job_accounting_store.h"
#include "option_conflicts.h"
#include "property_pages.h"
#include "table_editors.h"

namespace {

// Runs the configuration page over the sheet's working devmode, which its dialogs and combos
// share. A combo choice is stored, then conflicts are resolved, then the combos are refilled, so
// that the page shows the settled values. Command returns non-zero for a change, and
// ConfigurationPageProc then reports it to the sheet with PSM_CHANGED. The dialog buttons go
// through RunDeviceDialog, which sets the read-only flag in the page context before each dialog
// opens.
enum {
    IDC_SETTINGS_GROUP = 3314,
    IDC_JIS78_LABEL = 1294,
    IDC_JIS78 = 1295,
    IDC_MARGIN_LABEL = 1296,
    IDC_MARGIN = 1297,
    IDC_HEADER_LABEL = 1301,
    IDC_HEADER = 1063,
    IDC_ACCOUNT_LABEL = 3473,
    IDC_ACCOUNT = 3474,
    IDC_TTSUBST = 1064,
    IDC_OUTPAPER = 3315,
    IDC_USERIDENT = 3581,
    IDC_DEFAULTS = 1090,
};

// The pair of zeros ends the list. A label and its combo share one help id, so help is the same on
// either.
const HELPIDPAIR kHelp[] = {{IDC_ACCOUNT_LABEL, 21509},
                            {IDC_ACCOUNT, 21509},
                            {IDC_USERIDENT, 21510},
                            {IDC_HEADER_LABEL, 21511},
                            {IDC_HEADER, 21511},
                            {IDC_JIS78_LABEL, 21504},
                            {IDC_JIS78, 21504},
                            {IDC_MARGIN_LABEL, 21505},
                            {IDC_MARGIN, 21505},
                            {IDC_OUTPAPER, 21506},
                            {IDC_TTSUBST, 21507},
                            {IDC_DEFAULTS, 20505},
                            {0, 0}};

// The page's combos and the features they show.
struct FEATURECOMBO {
    INT idCombo;
    INT nFeature;
};
// Command finds the feature of a changed combo here, while FillPage names the same pairs itself; a
// new combo has to be added in both.
const FEATURECOMBO kCombos[] = {{IDC_JIS78, 455}, {IDC_MARGIN, 456}, {IDC_ACCOUNT, 774}, {IDC_HEADER, 765}};

// dwOptions bits the page's defaults restore.
constexpr DWORD kPageOptions =
    DXO_JIS78FONT | DXO_COMPATMARGIN | DXO_ACCOUNTPERUSER | DXO_HEADERLIMIT | DXO_TRAY500 | DXO_TRAY1000;

// A non-zero forced value for feature 456 greys its combo and label. Both are set on each call, so
// they come back when the value is no longer forced.
void FillPage(HWND hPage) {
    FillFeatureValueCombo(hPage, 455, IDC_JIS78);
    FillFeatureValueCombo(hPage, 456, IDC_MARGIN);
    const BOOL fMarginFree = GetForcedFeatureValue(hPage, 456) == 0;
    EnableWindow(GetDlgItem(hPage, IDC_MARGIN), fMarginFree);
    EnableWindow(GetDlgItem(hPage, IDC_MARGIN_LABEL), fMarginFree);
    FillFeatureValueCombo(hPage, 774, IDC_ACCOUNT);
    FillFeatureValueCombo(hPage, 765, IDC_HEADER);
}

// Works on dmWorking in place, so callers that change a setting call FillPage afterwards to show
// what was left.
void Resolve(HWND hPage, PAGECONTEXT* pCtx) {
    SHEETSTATE* pSheet = pCtx->pSheet;
    ResolveOptionConflicts(&pSheet->dmWorking, pCtx, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, hPage,
                           pSheet->hLanguage, pSheet->dwFlags);
}

HWND SheetWindowOf(HWND hPage, const PAGECONTEXT* pCtx) {
    return pCtx->hSheet != nullptr ? pCtx->hSheet : GetParent(hPage);
}

// A device dialog of the page: read-only when the sheet may not edit.
INT_PTR RunDeviceDialog(HWND hPage, WORD wTemplate, DLGPROC pfnProc) {
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    if (pCtx == nullptr) {
        return 0;
    }
    if (pCtx->pSheet->dwFlags & SHEET_MAYEDIT) {
        pCtx->dwFlags &= ~PAGECTX_READONLY;
    } else {
        pCtx->dwFlags |= PAGECTX_READONLY;
    }
    return DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(wTemplate), hPage, pfnProc,
                           reinterpret_cast<LPARAM>(pCtx));
}

// The command's work; non-zero when the sheet has changed.
INT_PTR Command(HWND hPage, PAGECONTEXT* pCtx, WORD id, WORD code, LPARAM lParam) {
    switch (id) {
    case HELP_MENU_COMMAND: HandlePageHelp(hPage, WM_COMMAND, MAKEWPARAM(id, code), lParam, kHelp); return 0;
    case IDC_TTSUBST: return ShowTTSubstTableDialog(hPage);
    case IDC_OUTPAPER: return ShowOutPaperTableDialog(hPage);
    case IDC_USERIDENT: return ShowUserIdentDialog(hPage);
    case IDC_DEFAULTS: return RestoreConfigurationDefaults(hPage);
    }
    if (code != CBN_SELCHANGE) {
        return 0;
    }
    for (const FEATURECOMBO& c : kCombos) {
        if (c.idCombo == id) {
            HWND hCombo = GetDlgItem(hPage, id);
            // The value handed on is the zero-based position in the list, so it depends on the
            // order in which the combo was filled.
            SetFeatureValue(hPage, hCombo, c.nFeature, static_cast<INT>(SendMessageW(hCombo, CB_GETCURSEL, 0, 0)));
            Resolve(hPage, pCtx);
            FillPage(hPage);
            return 1;
        }
    }
    return 0;
}

}  // namespace

// Folds -1, a dialog that failed to open, into 0, so that Command does not report a change.
INT_PTR ShowOutPaperTableDialog(HWND hPage) {
    const INT_PTR result = RunDeviceDialog(hPage, IDD_OUTPAPER_TABLE, OutPaperTableDlgProc);
    return result > 0 ? result : 0;
}

INT_PTR ShowTTSubstTableDialog(HWND hPage) {
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    if (pCtx == nullptr) {
        return 0;
    }
    // Cleared before the dialog opens and not put back here, so the page reports a change whatever
    // the dialog returns.
    pCtx->pSheet->dmWorking.ext.dwOptions &= ~DXO_TTSUBSTDEFAULT;
    RunDeviceDialog(hPage, IDD_TTSUBST_TABLE, TTSubstTableDlgProc);
    return 1;
}

// The dialog's result is dropped, so the sheet is told of a change however the dialog was closed.
INT_PTR ShowUserIdentDialog(HWND hPage) {
    RunDeviceDialog(hPage, IDD_USER_IDENT, UserIdentDlgProc);
    return 1;
}

INT RestoreConfigurationDefaults(HWND hPage) {
    PAGECONTEXT* pCtx = PageContextOf(hPage);
    if (pCtx == nullptr) {
        return 0;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    DRVEXTRA& ext = pSheet->dmWorking.ext;
    const DRVEXTRA& def = pSheet->dmDefault.ext;
    // Taken before the options are overwritten, since the comparison below needs the old choice.
    const BOOL fPerUserBefore = (ext.dwOptions & DXO_ACCOUNTPERUSER) != 0;
    // Only the page's own bits are replaced; options that belong to other pages keep their working
    // values.
    ext.dwOptions = (ext.dwOptions & ~kPageOptions) | (def.dwOptions & kPageOptions);
    // The shadow copy takes just the margin bit, and takes it from the main default options, not
    // from the default's shadow.
    ext.aShadow.dwOptions = (ext.aShadow.dwOptions & ~DXO_COMPATMARGIN) | (def.dwOptions & DXO_COMPATMARGIN);
    // The job-accounting set shown follows the per-user choice, as when it is chosen.
    if (fPerUserBefore != ((ext.dwOptions & DXO_ACCOUNTPERUSER) != 0)) {
        // Runs after the new option bits are in place. If per-user accounting was on and the
        // default is off, the test compares 1 with 0 and the settings are restored; with an
        // unchanged choice they are left alone.
        RestoreAccountSettings(&pSheet->dmWorking, &pSheet->accounts);
    }
    Resolve(hPage, pCtx);
    FillPage(hPage);
    SetFocus(GetDlgItem(hPage, IDC_ACCOUNT));
    return 1;
}

INT_PTR CALLBACK ConfigurationPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        // Has to come first: lParam carries the page's data, and the context is looked up only
        // after this call has had it.
        HandlePageInit(hPage, lParam);
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        if (pCtx == nullptr) {
            return TRUE;
        }
        FillPage(hPage);
        if (!(pCtx->pSheet->dwFlags & SHEET_MAYEDIT)) {
            EnableWindow(GetDlgItem(hPage, IDC_SETTINGS_GROUP), FALSE);
        }
        return TRUE;
    }
    case WM_NOTIFY: {
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        const NMHDR* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        if (pCtx == nullptr || pHdr == nullptr) {
            return FALSE;
        }
        const BOOL fHandled = HandlePageNotify(hPage, pHdr);
        if (pHdr->code == PSN_SETACTIVE) {
            // The working devmode belongs to the whole sheet and may have changed while another
            // page was in front, so the combos are refilled on each activation.
            FillPage(hPage);
            Resolve(hPage, pCtx);
        }
        if (fHandled) {
            SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
        }
        return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hPage, uMsg, wParam, lParam, kHelp);
    case WM_COMMAND: {
        PAGECONTEXT* pCtx = PageContextOf(hPage);
        if (pCtx == nullptr) {
            return FALSE;
        }
        SetWindowLongPtrW(hPage, DWLP_MSGRESULT, 0);
        // A result of 0, as from help or an unknown control, leaves the sheet's Apply button as it
        // was.
        if (Command(hPage, pCtx, LOWORD(wParam), HIWORD(wParam), lParam) != 0) {
            SendMessageW(SheetWindowOf(hPage, pCtx), PSM_CHANGED, reinterpret_cast<WPARAM>(hPage), 0);
        }
        return TRUE;
    }
    }
    return FALSE;
}
