// The settings-summary tree: made in the place of a dialog's placeholder,
// filled with the lines of the sheet's list, each line's text and flags built
// from the working and applied copies, and drawn over the tree's own painting
// with labels and values in their colours. Also the summary dialog and the
// painter of owner-drawn list and combo items.
#include "settings_summary.h"

#include <prsht.h>
#include <strsafe.h>

#include "context_help.h"
#include "interface_module.h"
#include "model_data.h"
#include "option_conflicts.h"
#include "property_pages.h"

// Each entry is a tree level and a string id, in display order, and an entry's position doubles as
// its index in ahTreeItems. A parent has to stand before its children, because the fill hangs an
// entry under the last item made one level up. The entry with level -1 ends the list and must stay
// last.
const SUMMARYENTRY g_aDeviceSummary[] = {
    {1, 430}, {2, 452}, {3, 453}, {3, 454}, {3, 455}, {3, 456}, {3, 457}, {2, 458}, {3, 459}, {3, 301},
    {3, 302}, {3, 303}, {3, 304}, {3, 305}, {3, 309}, {3, 316}, {3, 317}, {3, 354}, {2, 451}, {-1, 0},
};
const SUMMARYENTRY g_aDocumentSummary[] = {
    {1, 430}, {2, 431}, {3, 432}, {3, 433}, {3, 434},  {3, 436}, {2, 437}, {3, 438},
    {3, 439}, {3, 440}, {2, 441}, {3, 442}, {3, 443},  {3, 444}, {2, 445}, {3, 446},
    {3, 447}, {3, 448}, {3, 449}, {3, 570}, {3, 1094}, {3, 450}, {2, 451}, {-1, 0},
};
// Level 4 entries belong to the level 3 entry above them: 408 hangs under 407, and 404 and 403
// under 402. Moving a line therefore can change its parent as well as its place.
const SUMMARYENTRY g_aFullSummary[] = {
    {1, 430}, {2, 400}, {3, 779}, {3, 419}, {3, 425}, {3, 731}, {3, 421},  {3, 428},  {3, 423}, {3, 424}, {3, 407},
    {4, 408}, {3, 402}, {4, 404}, {4, 403}, {2, 417}, {3, 426}, {3, 854},  {3, 410},  {3, 412}, {2, 879}, {3, 876},
    {2, 552}, {3, 554}, {3, 448}, {2, 452}, {3, 570}, {3, 439}, {3, 429},  {4, 432},  {4, 433}, {4, 434}, {4, 438},
    {4, 442}, {4, 443}, {4, 444}, {4, 422}, {4, 840}, {4, 841}, {4, 1011}, {4, 1012}, {4, 842}, {-1, 0},
};

namespace {

// Bounds the per-level memory of FillSettingsTree; an entry of level 8 can still find its parent,
// but it is not itself remembered as one.
constexpr int kLevels = 8;
// A label is cut so that its length with the "<" fits the line's 8-bit count.
constexpr int kLabelCountMax = 254;

const HELPIDPAIR kSummaryHelp[] = {{IDC_SUMMARY_TREE, 26368}, {IDC_SUMMARY_CLOSE, 28675}, {0, 0}};

// Only a row that exists and holds 0 switches a feature off. A model without the row counts as
// having the feature.
BOOL SupportFeatureIsOff(const MODELDATA* pModel, LPCWSTR pszName) {
    const MODELWORD* pRow = FindModelWord(pModel, MT_SUPPORTFEATURE, pszName);
    return pRow != nullptr && pRow->dwValue == 0;
}

// Counts up to the -1 entry, and stops at PAGECTX_TREE_ITEMS even without one, since callers use
// the same index for ahTreeItems. A null list has 0 entries, so loops over it do nothing.
INT EntryCount(const SUMMARYENTRY* pList) {
    INT n = 0;
    while (pList != nullptr && n < PAGECTX_TREE_ITEMS && pList[n].nLevel != -1) {
        ++n;
    }
    return n;
}

// Weighted brightness with weights that add up to 100, so white gives 25500 and the limit 12750 is
// half of that. Pure green gives 17085 and is light; pure red gives 5865 and is dark.
BOOL IsDark(COLORREF cr) { return 23 * GetRValue(cr) + 67 * GetGValue(cr) + 10 * GetBValue(cr) < 12750; }

// The sheet's working copy settled with the tree's lines and hWnd's controls.
void ResolveWorkingCopy(PAGECONTEXT* pCtx, HWND hWnd) {
    // May change dmWorking, so the line texts have to be built after this call, not before it.
    SHEETSTATE* pSheet = pCtx->pSheet;
    ResolveOptionConflicts(&pSheet->dmWorking, pCtx, &pSheet->deviceInfo, pSheet->hPrinter, pSheet->pModel, hWnd,
                           pSheet->hLanguage, pSheet->dwFlags);
}

}  // namespace

// Replaces the placeholder with a subclassed tree whose items have no text yet. The caller has to
// store the returned handle in pCtx->hSummaryTree before UpdateSettingsTree, because
// BuildSettingsTreeItem does nothing without it. Null comes back when the context, the
// placeholder, the tree window or the small image list is missing.
HWND CreateSettingsTree(PAGECONTEXT* pCtx, HWND hDlg) {
    if (pCtx == nullptr || pCtx->pSheet == nullptr) {
        return nullptr;
    }
    InitCommonControls();
    HWND hPlaceholder = GetDlgItem(hDlg, IDC_SUMMARY_TREE);
    if (hPlaceholder == nullptr) {
        return nullptr;
    }
    // GetWindowRect gives screen coordinates, while a child window is placed in its parent's
    // client coordinates. The two corners are converted together as two points.
    RECT rc = {};
    GetWindowRect(hPlaceholder, &rc);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
    ShowWindow(hPlaceholder, SW_HIDE);

    // The order of the tests matters. A device sheet takes the device list even inside the summary
    // dialog; a document or advanced sheet takes the document list on its page, but the full list
    // while PAGECTX_SUMMARYDIALOG is set. The choice is kept in the context, so the fill, the
    // visibility test and the updates index the same list.
    const DWORD dwSheet = pCtx->pSheet->dwFlags;
    if (dwSheet & SHEET_DEVICE) {
        pCtx->pSummary = g_aDeviceSummary;
    } else if ((dwSheet & (SHEET_DOCUMENT | SHEET_ADVANCED)) && !(pCtx->dwFlags & PAGECTX_SUMMARYDIALOG)) {
        pCtx->pSummary = g_aDocumentSummary;
    } else {
        pCtx->pSummary = g_aFullSummary;
    }

    HWND hTree =
        CreateWindowExW(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, WC_TREEVIEWW, u"",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_GROUP | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                            TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS,
                        rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, hDlg,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SUMMARY_TREE)), g_hInterfaceModule, nullptr);
    // Puts the tree right behind the placeholder in the Z order, which is also the dialog's tab
    // order. This needs the placeholder alive, so it comes before DestroyWindow.
    if (hTree != nullptr) {
        SetWindowPos(hTree, hPlaceholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    DestroyWindow(hPlaceholder);
    if (hTree == nullptr) {
        return nullptr;
    }
    // The context goes in before the window procedure is exchanged, since SettingsTreeWndProc
    // finds its context and the tree's own procedure through this slot.
    SetWindowLongPtrW(hTree, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCtx));
    pCtx->pfnTreeProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hTree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SettingsTreeWndProc)));
    if (pCtx->hSmallImages == nullptr) {
        DestroyWindow(hTree);
        return nullptr;
    }
    FillSettingsTree(pCtx, hTree);
    return hTree;
}

// Inserts the entries that are shown, with empty texts; BuildSettingsTreeItem supplies text, flags
// and label length later. Which items exist is decided here from the working copy of this moment,
// and a later update adds or removes none.
INT FillSettingsTree(PAGECONTEXT* pCtx, HWND hTree) {
    if (pCtx == nullptr || hTree == nullptr) {
        return 1;
    }
    HTREEITEM hRoot = TreeView_GetRoot(hTree);
    // Slots of entries this fill leaves out must not name items of an earlier tree.
    for (HTREEITEM& h : pCtx->ahTreeItems) {
        h = nullptr;
    }
    const DRVDEVMODE& dm = pCtx->pSheet->dmWorking;
    const MODELDATA* pModel = pCtx->pSheet->pModel;
    HTREEITEM ahLast[kLevels] = {};
    BOOL fShow = TRUE;
    const INT n = EntryCount(pCtx->pSummary);
    for (INT p = 0; p < n; ++p) {
        const INT nLevel = pCtx->pSummary[p].nLevel;
        const INT id = pCtx->pSummary[p].nStringId;
        switch (id) {
        // These lines are left out unless the duplex slot is marked installed in the working copy.
        case 406:
        case 407:
        case 408:
            if (!(dm.ext.aDevSlots[SLOT_DUPLEX].wFlags & DEVSLOT_INSTALLED)) {
                fShow = FALSE;
            }
            break;
        case 438:
            if (SupportFeatureIsOff(pModel, u"SET")) {
                fShow = FALSE;
            }
            break;
        case 439:
            if (SupportFeatureIsOff(pModel, u"TONERSAVE")) {
                fShow = FALSE;
            }
            break;
        default: fShow = TRUE; break;
        }
        // A skipped entry keeps its null slot in ahTreeItems, which is how BuildSettingsTreeItem
        // knows there is no item to write to.
        if (!fShow || !IsSettingsTreeItemShown(pCtx, p)) {
            continue;
        }
        // ahLast[k] holds the last item inserted at level k + 1, so the parent of a level n entry
        // is ahLast[n - 2]. In the full list, 430 sets ahLast[0], 400 goes under it and sets
        // ahLast[1], and 779 at level 3 goes under 400.
        HTREEITEM hParent = TVI_ROOT;
        if (nLevel >= 2 && nLevel <= kLevels) {
            hParent = ahLast[nLevel - 2];
        } else if (nLevel != 1) {
            hParent = ahLast[kLevels - 2];
        }
        TVINSERTSTRUCTW ins = {};
        ins.hParent = hParent != nullptr ? hParent : TVI_ROOT;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_STATE | TVIF_TEXT | TVIF_PARAM;
        // Items start out expanded, so a branch is open as soon as its children arrive.
        ins.item.state = TVIS_EXPANDED;
        ins.item.stateMask = TVIS_EXPANDED;
        ins.item.pszText = const_cast<LPWSTR>(u"");
        // Only the low 16 bits, the string id, are set here; the flags and the label length above
        // them stay 0 until the line is built.
        ins.item.lParam = static_cast<LPARAM>(id & 0xFFFF);
        HTREEITEM hItem = TreeView_InsertItem(hTree, &ins);
        pCtx->ahTreeItems[p] = hItem;
        if (nLevel >= 1 && nLevel <= kLevels - 1) {
            ahLast[nLevel - 1] = hItem;
        }
    }
    SendMessageW(hTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hRoot));
    return 1;
}

// Answers from the current working copy, not from whether the item was inserted. Both the fill and
// the update ask it, so an entry hidden after the fill keeps its item but is no longer rewritten.
BOOL IsSettingsTreeItemShown(const PAGECONTEXT* pCtx, INT iEntry) {
    if (pCtx == nullptr || pCtx->pSummary == nullptr || iEntry < 0 || iEntry >= EntryCount(pCtx->pSummary)) {
        return FALSE;
    }
    const DRVDEVMODE& dm = pCtx->pSheet->dmWorking;
    const BOOL fDeviceInfo = (dm.ext.dwOptions & DXO_DEVICEINFO) != 0;
    // A slot's line needs DEVSLOT_PRESENT set and bit 0x2 clear, and DXO_DEVICEINFO hides it
    // whatever the slot says.
    auto slotShown = [&](DWORD iSlot) {
        const WORD w = dm.ext.aDevSlots[iSlot].wFlags;
        return !fDeviceInfo && (w & DEVSLOT_PRESENT) && !(w & 0x2);
    };
    switch (pCtx->pSummary[iEntry].nStringId) {
    case 301: return slotShown(SLOT_FEEDER1);
    case 302: return slotShown(SLOT_FEEDER2);
    case 303: return slotShown(SLOT_FEEDER3);
    case 304: return slotShown(SLOT_FEEDER4);
    case 305: return slotShown(SLOT_FEEDER5);
    case 309: return slotShown(SLOT_DUPLEX);
    case 316: return slotShown(SLOT_LCS);
    case 354: return slotShown(SLOT_MANUAL);
    case 451:
    case 458:
    case 459: return !fDeviceInfo;
    default: return TRUE;
    }
}

// Writes one line as label<value>, or the label alone when there is no value, and packs what the
// painter needs into the item's lParam: string id in bits 0 to 15, line flags in 16 to 23, label
// length in 24 to 31.
void BuildSettingsTreeItem(PAGECONTEXT* pCtx, INT iEntry) {
    if (pCtx == nullptr || pCtx->hSummaryTree == nullptr || iEntry < 0 || iEntry >= EntryCount(pCtx->pSummary) ||
        pCtx->ahTreeItems[iEntry] == nullptr) {
        return;
    }
    SHEETSTATE* pSheet = pCtx->pSheet;
    HWND hTree = pCtx->hSummaryTree;
    const INT id = pCtx->pSummary[iEntry].nStringId;
    TVITEMW item = {};
    item.mask = TVIF_HANDLE | TVIF_PARAM;
    item.hItem = pCtx->ahTreeItems[iEntry];
    DWORD dwFlags = 0;
    if (SendMessageW(hTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        // Only the greyed flag is carried over from the old lParam. The changed and bracketed
        // flags are worked out anew, so they cannot linger from an earlier value.
        dwFlags = (static_cast<DWORD>(item.lParam) >> 16) & SUMMARYLINE_GREYED;
    }

    // Room for the longest label and value, the two brackets and the terminator.
    WCHAR szText[SUMMARY_LABEL_MAX + SUMMARY_VALUE_MAX + 4] = {};
    // The first line carries the printer's own name instead of a text of the language module.
    if (id == 430) {
        lstrcpynW(szText, pSheet->szPrinterName, SUMMARY_LABEL_MAX + 1);
    } else if (pSheet->hLanguage != nullptr) {
        LoadStringW(pSheet->hLanguage, static_cast<UINT>(id), szText, SUMMARY_LABEL_MAX + 1);
    }
    // Without the cut, a label of 255 characters would count 256 with its bracket, and shifting
    // that left by 24 would leave a length of 0.
    if (lstrlenW(szText) > kLabelCountMax) {
        szText[kLabelCountMax] = 0;
    }
    DWORD cLabel = static_cast<DWORD>(lstrlenW(szText));

    WCHAR szValue[SUMMARY_VALUE_MAX + 1] = {};
    BOOL fChanged = FALSE;
    GetSummaryValueText(pCtx, id, szValue, SUMMARY_VALUE_MAX + 1, &fChanged);
    if (fChanged) {
        dwFlags |= SUMMARYLINE_CHANGED;
    }
    const BOOL fEmptyBrackets = id == 447 && (pSheet->dmWorking.ext.dwFeatures & DXF_ALTJOBUSERNAME);
    if (szValue[0] != 0 || fEmptyBrackets) {
        StringCchCatW(szText, sizeof szText / sizeof szText[0], u"<");
        StringCchCatW(szText, sizeof szText / sizeof szText[0], szValue);
        StringCchCatW(szText, sizeof szText / sizeof szText[0], u">");
        // The opening bracket counts as part of the label and is drawn in its colour. The closing
        // one is not counted; the bracketed flag tells the painter to split it off.
        cLabel += 1;
        dwFlags |= SUMMARYLINE_BRACKETED;
    }
    item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM;
    item.pszText = szText;
    // The line flags must stay within 8 bits, or they would run into the length above them. A
    // label of 8 characters with a value is stored with length 9.
    item.lParam = static_cast<LPARAM>((static_cast<DWORD>(id) & 0xFFFF) | (dwFlags << 16) | (cLabel << 24));
    SendMessageW(hTree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// Rewrites the texts of existing items in place, so the selection and the expanded branches
// survive.
INT UpdateSettingsTree(PAGECONTEXT* pCtx) {
    if (pCtx == nullptr) {
        return 1;
    }
    const INT n = EntryCount(pCtx->pSummary);
    for (INT p = 0; p < n; ++p) {
        if (IsSettingsTreeItemShown(pCtx, p)) {
            BuildSettingsTreeItem(pCtx, p);
        }
    }
    return 1;
}

void RefreshSettingsTree(PAGECONTEXT* pCtx, HWND hWnd, BOOL fNotify) {
    if (pCtx == nullptr || pCtx->pSheet == nullptr) {
        return;
    }
    // Conflicts are settled first, so the lines show the values that remain. The property sheet
    // hears of the change last, with hWnd as the changed page.
    ResolveWorkingCopy(pCtx, hWnd);
    UpdateSettingsTree(pCtx);
    if (fNotify) {
        SendMessageW(pCtx->hSheet, PSM_CHANGED, reinterpret_cast<WPARAM>(hWnd), 0);
    }
}

// Lets the tree paint itself, then draws coloured text over the result. Other messages go straight
// to the tree's own procedure, and until both the context and that procedure are stored,
// DefWindowProcW answers.
LRESULT CALLBACK SettingsTreeWndProc(HWND hTree, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    PAGECONTEXT* pCtx = reinterpret_cast<PAGECONTEXT*>(GetWindowLongPtrW(hTree, GWLP_USERDATA));
    if (pCtx == nullptr || pCtx->pfnTreeProc == nullptr) {
        return DefWindowProcW(hTree, uMsg, wParam, lParam);
    }
    if (uMsg != WM_PAINT) {
        return CallWindowProcW(pCtx->pfnTreeProc, hTree, uMsg, wParam, lParam);
    }
    // Has to be read before the tree paints, because its painting validates the update region and
    // the rectangle would then come back empty.
    RECT rcUpdate = {};
    GetUpdateRect(hTree, &rcUpdate, FALSE);
    const LRESULT lr = CallWindowProcW(pCtx->pfnTreeProc, hTree, uMsg, wParam, lParam);
    // GetDC instead of BeginPaint: the region is already validated, so a paint DC would be clipped
    // to nothing. The clip below limits the second drawing to the area the tree has just
    // repainted.
    HDC hdc = GetDC(hTree);
    if (hdc != nullptr) {
        IntersectClipRect(hdc, rcUpdate.left, rcUpdate.top, rcUpdate.right, rcUpdate.bottom);
        DrawSettingsTreeItem(hdc, hTree, pCtx, &rcUpdate);
        ReleaseDC(hTree, hdc);
    }
    return lr;
}

// Chooses by the brightness of the background the value is drawn on, so it stays readable on a
// selected line too. A highlight of RGB(0, 120, 215) scores 10190 and is dark, so a plain value is
// cyan and a changed one magenta; on white they are blue and red.
COLORREF GetSummaryValueColor(DWORD dwLineFlags, COLORREF crBackground) {
    const BOOL fGreyed = (dwLineFlags & SUMMARYLINE_GREYED) != 0;
    const BOOL fChanged = (dwLineFlags & SUMMARYLINE_CHANGED) != 0;
    if (IsDark(crBackground)) {
        if (fGreyed) {
            return fChanged ? RGB(255, 255, 0) : RGB(192, 192, 192);
        }
        return fChanged ? RGB(255, 0, 255) : RGB(0, 255, 255);
    }
    if (fGreyed) {
        return fChanged ? RGB(128, 0, 0) : RGB(0, 0, 128);
    }
    return fChanged ? RGB(255, 0, 0) : RGB(0, 0, 255);
}

// Redraws the text of the visible items that touch the update rectangle and returns how many were
// drawn. Label, value and closing bracket are separate pieces, so each can have its own colour.
INT DrawSettingsTreeItem(HDC hdc, HWND hTree, PAGECONTEXT* pCtx, const RECT* prcUpdate) {
    if (hdc == nullptr || hTree == nullptr || pCtx == nullptr || prcUpdate == nullptr) {
        return 0;
    }
    HFONT hFont = reinterpret_cast<HFONT>(SendMessageW(hTree, WM_GETFONT, 0, 0));
    // Made once from the tree's font and kept in the context for later paints. If it cannot be
    // made, bold items use the normal font.
    if (pCtx->hBoldFont == nullptr && hFont != nullptr) {
        LOGFONTW lf = {};
        if (GetObjectW(hFont, sizeof lf, &lf) != 0) {
            lf.lfWeight = FW_BOLD;
            pCtx->hBoldFont = CreateFontIndirectW(&lf);
        }
    }
    HFONT hBold = pCtx->hBoldFont != nullptr ? pCtx->hBoldFont : hFont;
    HGDIOBJ hOldFont = hFont != nullptr ? SelectObject(hdc, hFont) : nullptr;
    const COLORREF crOldText = SetTextColor(hdc, RGB(0, 0, 0));
    const COLORREF crOldBack = SetBkColor(hdc, RGB(255, 255, 255));
    const int iOldMode = SetBkMode(hdc, TRANSPARENT);
    // With TA_UPDATECP, TextOutW ignores its coordinates and continues from the current position.
    // That is why the pieces below pass 0, 0 and still follow each other after one MoveToEx.
    const UINT uOldAlign = SetTextAlign(hdc, TA_UPDATECP);

    // While a drop target is highlighted, that item is drawn as the marked one and the selected
    // item looks normal.
    const UINT uHot =
        TreeView_GetNextItem(hTree, nullptr, TVGN_DROPHILITE) != nullptr ? TVIS_DROPHILITED : TVIS_SELECTED;
    const BOOL fFocus = GetFocus() == hTree;
    BOOL fOffsets = FALSE;
    int dx = 0;
    int dy = 0;
    INT cDrawn = 0;
    for (HTREEITEM h = TreeView_GetNextItem(hTree, nullptr, TVGN_FIRSTVISIBLE); h != nullptr;
         h = TreeView_GetNextItem(hTree, h, TVGN_NEXTVISIBLE)) {
        // TVM_GETITEMRECT expects the item handle in the rectangle's own memory and overwrites it
        // with the result. TRUE asks for the text's rectangle, not the whole row.
        RECT rc = {};
        *reinterpret_cast<HTREEITEM*>(&rc) = h;
        if (!SendMessageW(hTree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc))) {
            continue;
        }
        RECT rcMeet = {};
        if (!IntersectRect(&rcMeet, &rc, prcUpdate)) {
            continue;
        }
        WCHAR szText[SUMMARY_TEXT_MAX + 1] = {};
        TVITEMW item = {};
        item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_STATE | TVIF_PARAM;
        item.hItem = h;
        item.stateMask = 0xFFFFFFFF;
        item.pszText = szText;
        item.cchTextMax = SUMMARY_TEXT_MAX + 1;
        if (!SendMessageW(hTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
            continue;
        }
        SelectObject(hdc, (item.state & TVIS_BOLD) ? hBold : hFont);
        const int cch = lstrlenW(szText);
        // The margin around the text is measured on the first item drawn and reused for the rest.
        // A rectangle 106 wide around a text 100 wide gives dx = 3.
        if (!fOffsets) {
            SIZE size = {};
            GetTextExtentPoint32W(hdc, szText, cch, &size);
            dx = ((rc.right - rc.left) - size.cx) / 2;
            dy = ((rc.bottom - rc.top) - size.cy) / 2;
            fOffsets = TRUE;
        }
        const DWORD dwData = static_cast<DWORD>(item.lParam);
        const DWORD dwLine = (dwData >> 16) & 0xFF;
        const BOOL fGreyed = (dwLine & SUMMARYLINE_GREYED) != 0;
        int iBack = COLOR_WINDOW;
        int iLabel = fGreyed ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT;
        // A marked item takes the highlight colours only while the tree has the focus; otherwise
        // it takes the button colours, which keeps the selection visible but quieter.
        if (item.state & uHot) {
            if (fFocus) {
                iBack = COLOR_HIGHLIGHT;
                iLabel = fGreyed ? COLOR_BTNFACE : COLOR_HIGHLIGHTTEXT;
            } else {
                iBack = COLOR_BTNFACE;
                iLabel = fGreyed ? COLOR_BTNSHADOW : COLOR_BTNTEXT;
            }
        }
        const COLORREF crBack = GetSysColor(iBack);
        const COLORREF crLabel = GetSysColor(iLabel);
        const COLORREF crValue = GetSummaryValueColor(dwLine, crBack);
        // The stored length is limited to the text actually read, so neither piece reaches past
        // its end.
        const int cLabel = static_cast<int>(dwData >> 24) < cch ? static_cast<int>(dwData >> 24) : cch;

        MoveToEx(hdc, rc.left + dx, rc.top + dy, nullptr);
        SetTextColor(hdc, crLabel);
        TextOutW(hdc, 0, 0, szText, cLabel);
        if (cch > cLabel) {
            const BOOL fBracket = (dwLine & SUMMARYLINE_BRACKETED) != 0;
            // For "Copies<2>" cch is 9 and cLabel is 7, so cValue is 9 - 7 - 1 = 1: "Copies<" is
            // drawn as the label, "2" as the value, and ">" in the label colour again.
            const int cValue = cch - cLabel - (fBracket ? 1 : 0);
            if (crValue == crBack) {
                SetBkMode(hdc, OPAQUE);
                SetBkColor(hdc, crBack);
                SetTextColor(hdc, CLR_INVALID);
            } else {
                SetTextColor(hdc, crValue);
            }
            TextOutW(hdc, 0, 0, szText + cLabel, cValue);
            SetBkMode(hdc, TRANSPARENT);
            if (fBracket) {
                SetTextColor(hdc, crLabel);
                TextOutW(hdc, 0, 0, szText + cch - 1, 1);
            }
        }
        ++cDrawn;
    }

    SetTextAlign(hdc, uOldAlign);
    SetBkMode(hdc, iOldMode);
    SetBkColor(hdc, crOldBack);
    SetTextColor(hdc, crOldText);
    if (hOldFont != nullptr) {
        SelectObject(hdc, hOldFont);
    }
    return cDrawn;
}

INT_PTR CALLBACK SettingsSummaryDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    PAGECONTEXT* pCtx = PageContextOf(hDlg);
    switch (uMsg) {
    case WM_INITDIALOG: {
        pCtx = reinterpret_cast<PAGECONTEXT*>(lParam);
        SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
        if (pCtx == nullptr || pCtx->pSheet == nullptr) {
            return FALSE;
        }
        // The handle is stored before the update, which needs it. With no tree the conflicts are
        // still settled and the update writes nothing.
        pCtx->hSummaryTree = CreateSettingsTree(pCtx, hDlg);
        ResolveWorkingCopy(pCtx, hDlg);
        UpdateSettingsTree(pCtx);
        if (pCtx->hSummaryTree != nullptr) {
            (void)TreeView_SelectItem(pCtx->hSummaryTree, TreeView_GetRoot(pCtx->hSummaryTree));
        }
        // FALSE keeps the dialog manager from setting the keyboard focus itself.
        return FALSE;
    }
    case WM_COMMAND:
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
        switch (LOWORD(wParam)) {
        case IDCANCEL:
        case IDC_SUMMARY_CLOSE:
            // The tree is destroyed while the dialog and its context still exist, and the cleared
            // handle leaves WM_DESTROY nothing to do.
            if (pCtx != nullptr && pCtx->hSummaryTree != nullptr) {
                DestroyWindow(pCtx->hSummaryTree);
                pCtx->hSummaryTree = nullptr;
            }
            EndDialog(hDlg, 1);
            return TRUE;
        case HELP_MENU_COMMAND: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kSummaryHelp);
        }
        return FALSE;
    case WM_DRAWITEM: return DrawOwnerListItem(pCtx, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP:
    case WM_CONTEXTMENU: return HandlePageHelp(hDlg, uMsg, wParam, lParam, kSummaryHelp);
    case WM_DESTROY:
        // Closed some other way: the tree goes with the dialog.
        if (pCtx != nullptr && pCtx->hSummaryTree != nullptr && GetParent(pCtx->hSummaryTree) == hDlg) {
            // A dialog gets WM_DESTROY before its children are destroyed, so GetParent still works
            // here. Only the handle is dropped; the system destroys the tree itself, and a tree
            // belonging to another window is left alone.
            pCtx->hSummaryTree = nullptr;
        }
        return FALSE;
    }
    return FALSE;
}

INT_PTR ShowSettingsSummaryDialog(PAGECONTEXT* pCtx, HWND hPage) {
    if (pCtx == nullptr || pCtx->pSheet == nullptr) {
        return -1;
    }
    // CreateSettingsTree reads this flag during WM_INITDIALOG, so it must be set before the dialog
    // starts. The call is modal, so the flag is cleared only after the dialog has closed and later
    // trees on the pages get their usual list.
    pCtx->dwFlags |= PAGECTX_SUMMARYDIALOG;
    const INT_PTR r = DialogBoxParamW(pCtx->pSheet->hLanguage, MAKEINTRESOURCEW(IDD_SETTINGS_SUMMARY), hPage,
                                      SettingsSummaryDlgProc, reinterpret_cast<LPARAM>(pCtx));
    pCtx->dwFlags &= ~PAGECTX_SUMMARYDIALOG;
    return r;
}

INT DrawOwnerListItem(PAGECONTEXT* pCtx, const DRAWITEMSTRUCT* pItem) {
    (void)pCtx;
    // An itemID of -1 means the control has no item to draw, as with an empty list that receives
    // the focus. 0 tells the caller the message was not handled.
    if (pItem == nullptr || (pItem->CtlType != ODT_LISTBOX && pItem->CtlType != ODT_COMBOBOX) ||
        pItem->itemID == static_cast<UINT>(-1)) {
        return 0;
    }
    constexpr int kItemTextMax = 159;
    const BOOL fList = pItem->CtlType == ODT_LISTBOX;
    // An error comes back negative and leaves the text empty, as does a failed allocation below;
    // the item's background is painted all the same.
    const LRESULT cch = SendMessageW(pItem->hwndItem, fList ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, pItem->itemID, 0);
    WCHAR szText[kItemTextMax + 1] = {};
    if (cch > 0) {
        // The controls copy the whole text: a longer one is read whole, then cut.
        LPWSTR pszAll = static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<size_t>(cch) + 1) * sizeof(WCHAR)));
        if (pszAll != nullptr) {
            SendMessageW(pItem->hwndItem, fList ? LB_GETTEXT : CB_GETLBTEXT, pItem->itemID,
                         reinterpret_cast<LPARAM>(pszAll));
            lstrcpynW(szText, pszAll, kItemTextMax + 1);
            GlobalFree(pszAll);
        }
    }
    HDC hdc = pItem->hDC;
    RECT rc = pItem->rcItem;
    if (pItem->itemAction == ODA_DRAWENTIRE || pItem->itemAction == ODA_SELECT) {
        int iBack = COLOR_WINDOW;
        int iText = COLOR_WINDOWTEXT;
        // A disabled list box still shows which item is selected, in shadow colours. A disabled
        // combo box item looks the same whether selected or not.
        if (pItem->itemState & ODS_DISABLED) {
            if (fList && (pItem->itemState & ODS_SELECTED)) {
                iBack = COLOR_BTNSHADOW;
                iText = COLOR_BTNFACE;
            } else {
                iBack = COLOR_BTNFACE;
                iText = COLOR_GRAYTEXT;
            }
        } else if (pItem->itemState & ODS_SELECTED) {
            iBack = COLOR_HIGHLIGHT;
            iText = COLOR_HIGHLIGHTTEXT;
        }
        HBRUSH hBrush = CreateSolidBrush(GetSysColor(iBack));
        if (hBrush != nullptr) {
            FillRect(hdc, &rc, hBrush);
            DeleteObject(hBrush);
        }
        const int iOldMode = SetBkMode(hdc, TRANSPARENT);
        const COLORREF crOld = SetTextColor(hdc, GetSysColor(iText));
        // Sets the alignment outright, so the coordinates given to TextOutW count even if the DC
        // arrived with another mode.
        const UINT uOldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP);
        const int n = lstrlenW(szText);
        SIZE size = {};
        // An empty text is measured as one space, so the height is still that of a line. For an
        // item from 20 to 36 and a height of 13, the text starts at (56 - 13) / 2 = 21.
        GetTextExtentPoint32W(hdc, szText[0] != 0 ? szText : u" ", n > 0 ? n : 1, &size);
        TextOutW(hdc, rc.left + 3, (rc.top + rc.bottom - size.cy) / 2, szText, n);
        SetTextAlign(hdc, uOldAlign);
        SetTextColor(hdc, crOld);
        SetBkMode(hdc, iOldMode);
    } else if (pItem->itemAction == ODA_FOCUS) {
        // DrawFocusRect inverts pixels, so the same call draws the frame when the focus arrives
        // and removes it when the focus leaves.
        DrawFocusRect(hdc, &rc);
    }
    return 1;
}
