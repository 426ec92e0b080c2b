// The feature-value engine's window forms: the page's context found through
// its window, the feature list box, the value combos (the resolution's own),
// the locked value after the consistency pass, and the language texts.
#include "feature_controls.h"

#include "feature_values.h"
#include "job_accounting_store.h"
#include "option_conflicts.h"
#include "property_pages.h"

namespace {

// Connects the dialog controls to the sheet's working devmode. The sheet is looked up from the
// window's page context, and a window without one yields 0, FALSE or no action. Reading and
// storing is left to the feature-value functions, which know nothing of windows; this layer adds
// texts and control messages. Ordinary values travel as combo positions that index the feature's
// value table, so filling and storing must use the same order. The resolution has no table values
// and travels as the entry's text instead.
constexpr char16_t kLongPaper[] = u"長尺紙";
constexpr DWORD kLongPaperDpi = 1200;

// The pointer is borrowed from the page context; callers must not free it.
SHEETSTATE* SheetOf(HWND hWnd) {
    PAGECONTEXT* pCtx = hWnd != nullptr ? PageContextOf(hWnd) : nullptr;
    return pCtx != nullptr ? pCtx->pSheet : nullptr;
}

// The tab stop of a list kind in dialog units; 0 keeps the list's own.
INT TabStopOf(INT nKind) {
    switch (nKind) {
    case FEATURE_LIST_DETAILS: return 170;
    case FEATURE_LIST_OPTIONS: return 100;
    // A stop this far right moves the value column out of the way, leaving the tray names.
    case FEATURE_LIST_TRAYS: return 999;
    default: return 0;
    }
}

// The caller's buffer must hold the longest result: 11 characters of a signed 32-bit number, "dpi"
// and the terminator, 15 units.
void FormatDpi(DWORD dwDpi, LPWSTR psz) { wsprintfW(psz, u"%ddpi", static_cast<int>(dwDpi)); }

// "name\tvalue" of a feature, appended with the feature as its item data.
void AddFeatureLine(HWND hWnd, HWND hList, SHEETSTATE* pSheet, INT nFeature) {
    // A second filter after IsFeatureShown. This one also looks at the model data and the language
    // module.
    if (!IsFeatureLineKept(&pSheet->dmWorking, &pSheet->deviceInfo, pSheet->hLanguage, pSheet->pModel, nFeature)) {
        return;
    }
    // Room for a name of 255 units, the tab, a value of 255 and the terminator.
    WCHAR szLine[2 * (FEATURE_TEXT_MAX + 1) + 2] = {};
    WCHAR szValue[FEATURE_TEXT_MAX + 1] = {};
    const INT cchName = LoadUiString(hWnd, nFeature, szLine);
    if (nFeature == FEATURE_RESOLUTION) {
        FormatResolutionText(hWnd, szValue);
    } else {
        const INT nValue = GetFeatureValueId(hWnd, nFeature);
        if (nValue != 0) {
            LoadUiString(hWnd, nValue, szValue);
        }
    }
    // The tab replaces the name's terminator, and the value is copied right behind it. Without a
    // value the line ends after the tab.
    szLine[cchName] = u'\t';
    lstrcpynW(szLine + cchName + 1, szValue, FEATURE_TEXT_MAX + 1);
    // The list box reports where the line landed, which is used instead of a running count so that
    // item data reaches the right line. Error results are negative and get no item data.
    const LRESULT at = SendMessageW(hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szLine));
    if (at >= 0) {
        SendMessageW(hList, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(nFeature));
    }
}

}  // namespace

INT GetFeatureValueId(HWND hWnd, INT nFeature) {
    SHEETSTATE* pSheet = SheetOf(hWnd);
    return pSheet != nullptr ? GetFeatureValueIdOf(&pSheet->dmWorking, &pSheet->deviceInfo, nFeature) : 0;
}

void SetFeatureValue(HWND hWnd, HWND hCombo, INT nFeature, INT nPosition) {
    SHEETSTATE* pSheet = SheetOf(hWnd);
    if (pSheet == nullptr) {
        return;
    }
    // Done before the position is examined, so the message result is 0 even when nothing is
    // stored.
    SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, 0);
    DRVDEVMODE* pdm = &pSheet->dmWorking;
    if (nFeature == FEATURE_RESOLUTION) {
        WCHAR szText[FEATURE_TEXT_MAX + 1] = {};
        // CB_GETLBTEXT takes no buffer size, so the length is checked first. At most 255
        // characters plus the terminator fit szText.
        const LRESULT cch = SendMessageW(hCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(nPosition), 0);
        if (nPosition >= 0 && cch != CB_ERR && cch <= FEATURE_TEXT_MAX) {
            SendMessageW(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(nPosition), reinterpret_cast<LPARAM>(szText));
            SetResolutionFromText(pdm, szText);
        }
        return;
    }
    const INT* pValues = GetFeatureValueTable(nFeature);
    if (pValues == nullptr || nPosition < 0) {
        return;
    }
    // Walks to the position so that the table is not read past its end marker. For {488, 538, -1},
    // position 1 stores 538, position 2 is caught by the check after the loop, and position 3
    // stops inside it.
    for (INT i = 0; i < nPosition; ++i) {
        if (pValues[i] == -1) {
            return;  // beyond the feature's values
        }
    }
    if (pValues[nPosition] == -1) {
        return;
    }
    // Taken before the store, because afterwards the old choice can no longer be told.
    const BOOL fPerUserBefore = (pdm->ext.dwOptions & DXO_ACCOUNTPERUSER) != 0;
    SetFeatureValueOf(pdm, &pSheet->deviceInfo, nFeature, pValues[nPosition]);
    // The account set is reloaded only on a real change. Choosing the present value again leaves
    // the account settings in the working copy alone.
    if (nFeature == FEATURE_ACCOUNTPERUSER && fPerUserBefore != ((pdm->ext.dwOptions & DXO_ACCOUNTPERUSER) != 0)) {
        RestoreAccountSettings(pdm, &pSheet->accounts);
    }
}

INT GetForcedFeatureValue(HWND hWnd, INT nFeature) {
    PAGECONTEXT* pCtx = hWnd != nullptr ? PageContextOf(hWnd) : nullptr;
    if (pCtx == nullptr) {
        return 0;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    // Must come before the lock is read, since the lock depends on devmode bits this pass may
    // settle. The call is therefore more than a query: the working copy can change.
    ResolveOptionConflicts(&pSheet->dmWorking, pCtx, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, hWnd,
                           pSheet->hLanguage, pSheet->dwFlags);
    return GetLockedFeatureValue(&pSheet->dmWorking, nFeature);
}

void FillFeatureValueCombo(HWND hWnd, INT nFeature, INT nComboId) {
    if (SheetOf(hWnd) == nullptr) {
        return;
    }
    if (nFeature == FEATURE_RESOLUTION) {
        FillResolutionCombo(hWnd);
        return;
    }
    // Entries are added in table order and SetFeatureValue takes the combo position as table
    // index, so this combo must not be a sorted one.
    HWND hCombo = GetDlgItem(hWnd, nComboId);
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    const INT* pValues = GetFeatureValueTable(nFeature);
    const INT nPresent = GetFeatureValueId(hWnd, nFeature);
    INT iSelect = 0;
    for (INT i = 0; pValues != nullptr && pValues[i] != -1; ++i) {
        WCHAR szText[FEATURE_TEXT_MAX + 1] = {};
        LoadUiString(hWnd, pValues[i], szText);
        SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        if (pValues[i] == nPresent) {
            iSelect = i;
        }
    }
    SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(iSelect), 0);
}

void FillFeatureListBox(HWND hWnd, INT nSelect, INT nListId, const INT* pFeatures, INT nKind) {
    SHEETSTATE* pSheet = SheetOf(hWnd);
    if (pSheet == nullptr || pFeatures == nullptr) {
        return;
    }
    HWND hList = GetDlgItem(hWnd, nListId);
    // Saved before the reset, which would scroll the list back to the start.
    const LRESULT top = SendMessageW(hList, LB_GETTOPINDEX, 0, 0);
    SendMessageW(hList, LB_RESETCONTENT, 0, 0);
    INT nStop = TabStopOf(nKind);
    if (nStop != 0) {
        SendMessageW(hList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&nStop));
    }
    // Features that fail a filter leave no gap, so nSelect counts the lines actually added, not
    // places in pFeatures.
    for (const INT* p = pFeatures; *p != -1; ++p) {
        if (IsFeatureShown(hWnd, *p)) {
            AddFeatureLine(hWnd, hList, pSheet, *p);
        }
    }
    SendMessageW(hList, LB_SETCURSEL, static_cast<WPARAM>(nSelect), 0);
    if (top != LB_ERR) {
        SendMessageW(hList, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    }
}

INT LoadUiString(HWND hWnd, INT nId, LPWSTR pszBuffer) {
    // Emptied first, so the caller gets a valid string on failure too. The buffer must hold
    // FEATURE_TEXT_MAX + 1 units; longer strings are cut to fit.
    pszBuffer[0] = 0;
    SHEETSTATE* pSheet = SheetOf(hWnd);
    if (pSheet == nullptr || nId <= 0) {
        return 0;
    }
    const INT n = LoadStringW(pSheet->hLanguage, static_cast<UINT>(nId), pszBuffer, FEATURE_TEXT_MAX + 1);
    return n > 0 ? n : 0;
}

BOOL CycleFeatureValue(HWND hWnd, INT nComboId) {
    HWND hCombo = GetDlgItem(hWnd, nComboId);
    const LRESULT n = SendMessageW(hCombo, CB_GETCOUNT, 0, 0);
    if (n <= 0) {
        return FALSE;
    }
    // With three entries, 2 becomes 3 and wraps to 0. With no selection, CB_GETCURSEL gives -1,
    // which becomes the first entry.
    LRESULT i = SendMessageW(hCombo, CB_GETCURSEL, 0, 0) + 1;
    if (i < 0 || i >= n) {
        i = 0;
    }
    SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    // Selecting by message raises no CBN_SELCHANGE, so the window would miss the change. Being
    // posted, the notice is handled after this function has returned.
    PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(nComboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(hCombo));
    return TRUE;
}

void FillResolutionCombo(HWND hWnd) {
    SHEETSTATE* pSheet = SheetOf(hWnd);
    if (pSheet == nullptr) {
        return;
    }
    const DRVDEVMODE* pdm = &pSheet->dmWorking;
    // The output paper decides when one is named; otherwise the form name does.
    const WCHAR* pszPaper = pdm->ext.szOutPaperName[0] != 0 ? pdm->ext.szOutPaperName : pdm->dm.dmFormName;
    const BOOL fLongPaper = lstrcmpW(pszPaper, kLongPaper) == 0;
    HWND hCombo = GetDlgItem(hWnd, IDC_RESOLUTION_COMBO);
    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    LRESULT iSelect = -1;
    const DWORD n = ModelTableCount(pSheet->pModel, MT_RESOLUTION);
    for (DWORD i = 0; i < n; ++i) {
        const MODELRESOLUTION* pRow = GetModelResolution(pSheet->pModel, i);
        // Skipped rows make combo positions differ from model rows, so the selection below uses
        // the position CB_ADDSTRING returned.
        if (pRow == nullptr || (fLongPaper && pRow->dwDpi == kLongPaperDpi)) {
            continue;
        }
        WCHAR szText[32];
        FormatDpi(pRow->dwDpi, szText);
        const LRESULT at = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(szText));
        // A negative print quality is one of Windows' symbolic levels rather than a dpi value, and
        // matches no ordinary row.
        if (static_cast<LONG>(pRow->dwDpi) == pdm->dm.dmPrintQuality) {
            iSelect = at;
        }
    }
    // Nothing is selected when the present resolution was not added, for example 1200 dpi with the
    // long paper.
    if (iSelect >= 0) {
        SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(iSelect), 0);
        SendMessageW(hCombo, CB_SETTOPINDEX, static_cast<WPARAM>(iSelect), 0);
    }
}

void FormatResolutionText(HWND hWnd, LPWSTR pszBuffer) {
    pszBuffer[0] = 0;
    SHEETSTATE* pSheet = SheetOf(hWnd);
    if (pSheet == nullptr) {
        return;
    }
    const DWORD n = ModelTableCount(pSheet->pModel, MT_RESOLUTION);
    // Searches all resolution rows without the long-paper rule, so 1200 dpi still gets its text
    // even where the combo leaves it out.
    for (DWORD i = 0; i < n; ++i) {
        const MODELRESOLUTION* pRow = GetModelResolution(pSheet->pModel, i);
        if (pRow != nullptr && static_cast<LONG>(pRow->dwDpi) == pSheet->dmWorking.dm.dmPrintQuality) {
            FormatDpi(pRow->dwDpi, pszBuffer);
            return;
        }
    }
}

BOOL IsInputSlotInModel(HWND hWnd, INT nStringId) {
    SHEETSTATE* pSheet = SheetOf(hWnd);
    WCHAR szName[FEATURE_TEXT_MAX + 1];
    if (pSheet == nullptr || LoadUiString(hWnd, nStringId, szName) == 0) {
        return FALSE;
    }
    // The match is by the name in the sheet's language, so that text must equal the model's own
    // word for the slot.
    return FindModelWord(pSheet->pModel, MT_INPUTSLOT, szName) != nullptr;
}

DWORD GetOverlayTrayWord(const PAGECONTEXT* pCtx) {
    return pCtx != nullptr ? GetOverlayTrayWordOf(&pCtx->pSheet->dmWorking) : 0;
}

BOOL IsFeatureShown(HWND hWnd, INT nFeature) {
    PAGECONTEXT* pCtx = hWnd != nullptr ? PageContextOf(hWnd) : nullptr;
    if (pCtx == nullptr) {
        return FALSE;
    }
    // The tray word is fetched anew on each call, so with the overlay on, every feature asked
    // about goes through the overlay header again.
    return IsFeatureShownFor(&pCtx->pSheet->dmWorking, &pCtx->pSheet->deviceInfo, GetOverlayTrayWord(pCtx), nFeature);
}
