// The basic page's layout combos and their fillers.
#include "layout_combos.h"

#include "paper_lists.h"
#include "property_pages.h"

namespace {

// Fills the combos from tables of string ids, with this helper doing the work behind all the
// fillers below. A filler turns the working copy's field into the item data it expects, and the
// helper finds the entry by that data, not by its position. It takes the text from pTexts, or from
// pIds if that is null, and the data from pData, or else the string id. With no match the index
// stays 0, so the first entry is selected.
void FillEntries(PAGECONTEXT* pCtx, HWND hWnd, int id, const UINT* pIds, const UINT* pTexts, const LPARAM* pData,
                 size_t n, LPARAM chosen) {
    // A dialog without this combo is left alone, before any string is loaded.
    if (GetDlgItem(hWnd, id) == nullptr) {
        return;
    }
    SendDlgItemMessageW(hWnd, id, CB_RESETCONTENT, 0, 0);
    LRESULT iChosen = 0;
    for (size_t k = 0; k < n; ++k) {
        WCHAR sz[COMBO_TEXT_UNITS] = {};
        LoadPageString(pCtx, pTexts != nullptr ? pTexts[k] : pIds[k], sz, COMBO_TEXT_UNITS);
        const LRESULT i = SendDlgItemMessageW(hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sz));
        // CB_ERR and CB_ERRSPACE are negative; such an entry is skipped, since there is no index
        // to give data to.
        if (i < 0) {
            continue;
        }
        const LPARAM data = pData != nullptr ? pData[k] : static_cast<LPARAM>(pIds[k]);
        SendDlgItemMessageW(hWnd, id, CB_SETITEMDATA, static_cast<WPARAM>(i), data);
        if (data == chosen) iChosen = i;
    }
    SendDlgItemMessageW(hWnd, id, CB_SETCURSEL, static_cast<WPARAM>(iChosen), 0);
}

const DRVDEVMODE& Working(const PAGECONTEXT* pCtx) { return pCtx->pSheet->dmWorking; }

}  // namespace

void FillStringCombo(PAGECONTEXT* pCtx, HWND hWnd, int id, const UINT* pIds, size_t n, UINT idChosen) {
    FillEntries(pCtx, hWnd, id, pIds, nullptr, nullptr, n, static_cast<LPARAM>(idChosen));
}

void FillDuplexCombo(PAGECONTEXT* pCtx, HWND hWnd) {
    static const UINT kIds[] = {IDS_DUPLEX_NONE, IDS_DUPLEX_SHORT, IDS_DUPLEX_LONG};
    // dmDuplex 1 to 3 maps to ids 522 to 524, so 3 selects 524. The list shows short before long,
    // so position and id differ.
    FillStringCombo(pCtx, hWnd, IDC_DUPLEX, kIds, 3, static_cast<UINT>(Working(pCtx).dm.dmDuplex + IDS_DUPLEX_BASE));
}

void FillFixedDuplexCombo(PAGECONTEXT* pCtx, HWND hWnd) {
    static const UINT kIds[] = {IDS_DUPLEX_NONE};
    FillStringCombo(pCtx, hWnd, IDC_DUPLEX, kIds, 1, IDS_DUPLEX_NONE);
}

void FillDuplexBindingCombo(PAGECONTEXT* pCtx, HWND hWnd) {
    static const UINT kIds[] = {IDS_BINDING_LONG, IDS_BINDING_SHORT};
    FillStringCombo(pCtx, hWnd, IDC_BINDING, kIds, 2,
                    (Working(pCtx).ext.dwFeatures & DXF_BINDING) != 0 ? IDS_BINDING_SHORT : IDS_BINDING_LONG);
}

void FillFixedPagesPerSheetCombo(PAGECONTEXT* pCtx, HWND hWnd) {
    static const UINT kIds[] = {IDS_NUP_1};
    FillStringCombo(pCtx, hWnd, IDC_PAGESPERSHEET, kIds, 1, IDS_NUP_1);
}

UINT NupOrderTextId(const DRVDEVMODE* pdm, UINT idItem) {
    // Landscape moves 514 and 515 to 516 and 517. The upper bound keeps an id that is already a
    // landscape one from moving twice.
    if (pdm->ext.wNup == 2 && pdm->dm.dmOrientation == DMORIENT_LANDSCAPE && idItem < IDS_ORDER2_LANDSCAPE) {
        return idItem + (IDS_ORDER2_LANDSCAPE - IDS_ORDER2_BASE);
    }
    return idItem;
}

void FillNupOrderCombo(PAGECONTEXT* pCtx, HWND hWnd) {
    const DRVDEVMODE& dm = Working(pCtx);
    if (dm.ext.wNup == 2) {
        const UINT ids[] = {IDS_ORDER2_BASE, IDS_ORDER2_BASE + 1};
        const UINT texts[] = {NupOrderTextId(&dm, ids[0]), NupOrderTextId(&dm, ids[1])};
        // The data stays the portrait id whatever text is shown: order 1 in landscape shows string
        // 517 but is found by 515.
        const LPARAM data[] = {ids[0], ids[1]};
        FillEntries(pCtx, hWnd, IDC_NUPORDER, ids, texts, data, 2, dm.ext.wNupOrder + IDS_ORDER2_BASE);
        return;
    }
    static const UINT kIds[] = {IDS_ORDER_BASE, IDS_ORDER_BASE + 1, IDS_ORDER_BASE + 2, IDS_ORDER_BASE + 3};
    FillStringCombo(pCtx, hWnd, IDC_NUPORDER, kIds, 4, dm.ext.wNupOrder + IDS_ORDER_BASE);
}

void FillNupFrameCombo(PAGECONTEXT* pCtx, HWND hWnd) {
    static const UINT kIds[] = {IDS_FRAME_BASE, IDS_FRAME_BASE + 1, IDS_FRAME_BASE + 2, IDS_FRAME_BASE + 3,
                                IDS_FRAME_BASE + 4};
    FillStringCombo(pCtx, hWnd, IDC_NUPFRAME, kIds, 5, Working(pCtx).ext.wNupFrame + IDS_FRAME_BASE);
}

void FillHoldModeCombo(PAGECONTEXT* pCtx, HWND hWnd) {
    static const UINT kIds[] = {IDS_HOLD_NONE, IDS_HOLD_NONE + 1, IDS_HOLD_NONE + 2};
    // Here the data is the mode itself: dwHoldMode 2 selects the entry showing string 764.
    static const LPARAM kData[] = {0, 1, 2};
    FillEntries(pCtx, hWnd, IDC_HOLDMODE, kIds, nullptr, kData, 3, static_cast<LPARAM>(Working(pCtx).ext.dwHoldMode));
}
