// What the two table editors share: the two-column list with its value combo,
// the stored (key, value) pairs read from printer data or the module's
// defaults, and the table written back on OK.
#include "table_editors.h"

#include <cstring>
#include <initializer_list>

#include "interface_module.h"
#include "printer_data_store.h"
#include "property_pages.h"

namespace {

// Fills a two-column list whose rows hold a key as text and, as item data, the index of their
// value in a combo box. A TABLEEDITOR record names the controls and the printer-data value. The
// calling dialog sets up the columns, adds rows, fills the combo, applies stored or default pairs,
// and then has the value column drawn from the item data. Applying needs rows and combo entries in
// place, because pairs that match neither are skipped. A user's choice updates item data and text
// together, and the write-back reads both. The sheet, reached through the dialog's page context,
// supplies the printer handle, the language module and the allocation list.
SHEETSTATE* SheetOf(HWND hDlg) {
    PAGECONTEXT* pCtx = PageContextOf(hDlg);
    return pCtx != nullptr ? pCtx->pSheet : nullptr;
}

// A dialog without a page context counts as editable here.
BOOL IsReadOnly(HWND hDlg) {
    PAGECONTEXT* pCtx = PageContextOf(hDlg);
    return pCtx != nullptr && (pCtx->dwFlags & PAGECTX_READONLY) != 0;
}

void GetRowText(HWND hList, INT iRow, INT iColumn, LPWSTR psz, INT cch) {
    // Emptied first, so a message that fills nothing leaves an empty string and not stack
    // contents.
    psz[0] = 0;
    LVITEMW item = {};
    item.iSubItem = iColumn;
    item.pszText = psz;
    item.cchTextMax = cch;
    SendMessageW(hList, LVM_GETITEMTEXTW, static_cast<WPARAM>(iRow), reinterpret_cast<LPARAM>(&item));
}

void SetRowText(HWND hList, INT iRow, INT iColumn, LPCWSTR psz) {
    LVITEMW item = {};
    item.iSubItem = iColumn;
    item.pszText = const_cast<LPWSTR>(psz);
    SendMessageW(hList, LVM_SETITEMTEXTW, static_cast<WPARAM>(iRow), reinterpret_cast<LPARAM>(&item));
}

INT RowCount(HWND hList) { return static_cast<INT>(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0)); }

// The row whose key is pszKey: through the list's own search, or by
// comparing the rows' texts one by one.
INT FindRow(HWND hList, LPCWSTR pszKey, BOOL fByScan) {
    // The scan compares with lstrcmpW, which tells upper case from lower; the list's search
    // follows the control's own matching.
    if (!fByScan) {
        LVFINDINFOW find = {};
        find.flags = LVFI_STRING;
        find.psz = pszKey;
        return static_cast<INT>(
            SendMessageW(hList, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    }
    WCHAR szRow[TABLE_TEXT_MAX];
    const INT n = RowCount(hList);
    for (INT i = 0; i < n; ++i) {
        // Row texts are read through a 128-unit buffer, so the scan can match keys of up to 127
        // units.
        GetRowText(hList, i, 0, szRow, TABLE_TEXT_MAX);
        if (lstrcmpW(szRow, pszKey) == 0) {
            return i;
        }
    }
    return -1;
}

// The next string of a pair list within cch units; FALSE when it has no
// terminator inside the list.
BOOL NextString(const WCHAR* p, DWORD cch, DWORD* pi, const WCHAR** ppsz) {
    // Example: for "A", 0, "B", 0 with cch 4 the first call yields "A" and moves the position to
    // 2, the second yields "B" and moves it to 4, and the third fails. An empty string is valid
    // and moves the position by one.
    const DWORD iStart = *pi;
    DWORD i = iStart;
    while (i < cch && p[i] != 0) {
        ++i;
    }
    // On failure neither the position nor the string pointer is changed, and nothing at or past
    // cch is read.
    if (i >= cch) {
        return FALSE;
    }
    *ppsz = p + iStart;
    *pi = i + 1;
    return TRUE;
}

}  // namespace

LPARAM GetListItemParam(HWND hList, INT iRow, LVITEMW* pItem) {
    memset(pItem, 0, sizeof *pItem);
    pItem->mask = LVIF_PARAM;
    pItem->iItem = iRow;
    // A failed read gives 0, the same as a row on combo entry 0, so the result alone cannot tell
    // the two apart.
    if (!SendMessageW(hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem))) {
        return 0;
    }
    return pItem->lParam;
}

BOOL SetListItemParam(HWND hList, INT iRow, LPARAM lValue, LVITEMW* pItem) {
    // The record is cleared first because callers pass it uninitialized; the mask then limits the
    // change to the item data and leaves the row's text alone.
    memset(pItem, 0, sizeof *pItem);
    pItem->mask = LVIF_PARAM;
    pItem->iItem = iRow;
    pItem->lParam = lValue;
    return SendMessageW(hList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)) != 0;
}

void InitTableEditor(HWND hDlg, const TABLEEDITOR* pEditor) {
    SHEETSTATE* pSheet = SheetOf(hDlg);
    HWND hList = GetDlgItem(hDlg, pEditor->idList);
    RECT rc = {};
    GetClientRect(hList, &rc);
    const UINT aidsTitles[2] = {pEditor->idsKeyColumn, pEditor->idsValueColumn};
    for (INT i = 0; i < 2; ++i) {
        WCHAR szTitle[TABLE_TEXT_MAX] = {};
        LoadStringW(pSheet != nullptr ? pSheet->hLanguage : nullptr, aidsTitles[i], szTitle, TABLE_TEXT_MAX);
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = LVCFMT_LEFT;
        // The two columns share the client width less 4 pixels: a list 304 wide gets two columns
        // of 150.
        column.cx = (rc.right - rc.left - 4) / 2;
        column.pszText = szTitle;
        SendMessageW(hList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    if (IsReadOnly(hDlg)) {
        // The list takes the room of the editing controls, which go with the
        // buttons; only Close stays.
        RECT rcList = {}, rcCombo = {};
        GetWindowRect(hList, &rcList);
        GetWindowRect(GetDlgItem(hDlg, pEditor->idCombo), &rcCombo);
        // GetWindowRect gives screen coordinates. Each RECT is mapped as two points into the
        // dialog's client coordinates, so the sizes below are in one system.
        MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rcList), 2);
        MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rcCombo), 2);
        // The list keeps its top left corner and grows to 10 pixels below the combo's bottom edge:
        // with the list's top at 20 and the combo's bottom at 200 its height becomes 190.
        SetWindowPos(hList, nullptr, 0, 0, rcList.right - rcList.left, rcCombo.bottom + 10 - rcList.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const INT aidHidden[] = {pEditor->idLabel, pEditor->idKey,    pEditor->idCombo, IDOK,
                                 IDCANCEL,         IDC_TABLE_DEFAULTS};
        for (INT id : aidHidden) {
            ShowWindow(GetDlgItem(hDlg, id), SW_HIDE);
        }
    } else {
        ShowWindow(GetDlgItem(hDlg, IDC_TABLE_CLOSE), SW_HIDE);
    }
}

INT AddTableRow(HWND hDlg, const TABLEEDITOR* pEditor, LPCWSTR pszKey) {
    HWND hList = GetDlgItem(hDlg, pEditor->idList);
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // The row count is the first free index, so the row goes to the end.
    item.iItem = RowCount(hList);
    item.pszText = const_cast<LPWSTR>(pszKey);
    // Item data 0 means combo entry 0, which WriteTable leaves out, so a row that gets no stored
    // value is not written.
    item.lParam = 0;
    return static_cast<INT>(SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void ApplyTablePairs(HWND hDlg, const TABLEEDITOR* pEditor, const WCHAR* pPairs, DWORD cch, BOOL fFindByScan) {
    HWND hList = GetDlgItem(hDlg, pEditor->idList);
    HWND hCombo = GetDlgItem(hDlg, pEditor->idCombo);
    DWORD i = 0;
    const WCHAR* pszKey = nullptr;
    const WCHAR* pszValue = nullptr;
    // The key must be read before the value, as both calls move the same position; && keeps that
    // order and ends the loop when a key has no value after it.
    while (NextString(pPairs, cch, &i, &pszKey) && NextString(pPairs, cch, &i, &pszValue)) {
        // The value has already been consumed here, so skipping keeps the following pairs aligned.
        // The four zero bytes of an empty table are two units, read as one pair of empty strings
        // and dropped here.
        if (pszKey[0] == 0) {
            continue;
        }
        const INT iRow = FindRow(hList, pszKey, fFindByScan);
        const INT iValue = static_cast<INT>(
            SendMessageW(hCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(pszValue)));
        if (iRow < 0 || iValue == CB_ERR) {
            continue;
        }
        LVITEMW item;
        // The row keeps the combo index, not the text, and its second column stays as it was until
        // ShowTableValues runs. When a key occurs twice, the later pair wins.
        SetListItemParam(hList, iRow, iValue, &item);
    }
}

BOOL LoadTableFromPrinterData(HWND hDlg, const TABLEEDITOR* pEditor) {
    SHEETSTATE* pSheet = SheetOf(hDlg);
    if (pSheet == nullptr) {
        return FALSE;
    }
    LPWSTR pszName = const_cast<LPWSTR>(pEditor->pszValueName);
    DWORD dwType = 0, cbNeeded = 0;
    // A call without a buffer asks for the size, so ERROR_MORE_DATA is the usual answer here and
    // not a failure. A value shorter than one UTF-16 unit is treated as missing.
    const DWORD dwSize = GetPrinterDataW(pSheet->hPrinter, pszName, &dwType, nullptr, 0, &cbNeeded);
    if ((dwSize != ERROR_MORE_DATA && dwSize != ERROR_SUCCESS) || cbNeeded < sizeof(WCHAR)) {
        return FALSE;
    }
    // The buffer comes from the sheet's allocation list and has to go back to the same list, as it
    // does below on success and on failure alike.
    BYTE* pb = static_cast<BYTE*>(AllocListAlloc(pSheet->pList, cbNeeded));
    if (pb == nullptr) {
        return FALSE;
    }
    DWORD cbRead = 0;
    const BOOL fRead = GetPrinterDataW(pSheet->hPrinter, pszName, &dwType, pb, cbNeeded, &cbRead) == ERROR_SUCCESS;
    if (fRead) {
        // The value may change between the two calls, so the length used is the smaller of the two
        // reported. An odd byte at the end is dropped by the division: 7 bytes give 3 units.
        const DWORD cb = cbRead < cbNeeded ? cbRead : cbNeeded;
        ApplyTablePairs(hDlg, pEditor, reinterpret_cast<const WCHAR*>(pb), cb / sizeof(WCHAR), FALSE);
    }
    AllocListFree(pSheet->pList, pb);
    return fRead;
}

BOOL LoadTableDefaults(HWND hDlg, const TABLEEDITOR* pEditor) {
    DWORD cb = 0;
    LPBYTE pb = LoadDefaultTable(g_hInterfaceModule, pEditor->wDefaultsId, &cb);
    if (pb == nullptr) {
        return FALSE;
    }
    // Rows not named in the defaults keep their item data, so a caller that wants a full reset
    // must set the rows to 0 first.
    ApplyTablePairs(hDlg, pEditor, reinterpret_cast<const WCHAR*>(pb), cb / sizeof(WCHAR), TRUE);
    GlobalFree(pb);
    return TRUE;
}

void ShowTableRow(HWND hDlg, const TABLEEDITOR* pEditor, INT iRow) {
    HWND hList = GetDlgItem(hDlg, pEditor->idList);
    WCHAR szKey[TABLE_TEXT_MAX];
    GetRowText(hList, iRow, 0, szKey, TABLE_TEXT_MAX);
    SetDlgItemTextW(hDlg, pEditor->idKey, szKey);
    LVITEMW item;
    // The item data goes straight in as the combo's selection index.
    SendDlgItemMessageW(hDlg, pEditor->idCombo, CB_SETCURSEL, static_cast<WPARAM>(GetListItemParam(hList, iRow, &item)),
                        0);
}

void ShowTableValues(HWND hDlg, const TABLEEDITOR* pEditor) {
    HWND hList = GetDlgItem(hDlg, pEditor->idList);
    HWND hCombo = GetDlgItem(hDlg, pEditor->idCombo);
    const INT n = RowCount(hList);
    for (INT i = 0; i < n; ++i) {
        LVITEMW item;
        const LPARAM lValue = GetListItemParam(hList, i, &item);
        WCHAR szValue[TABLE_TEXT_MAX] = {};
        const LRESULT cch = SendMessageW(hCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(lValue), 0);
        // CB_GETLBTEXT takes no buffer size, so the length is checked first; 127 units plus the
        // terminator just fit. A row whose index has no combo entry gets an empty text, and
        // WriteTable then skips it.
        if (lValue >= 0 && cch != CB_ERR && cch < TABLE_TEXT_MAX) {
            SendMessageW(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(lValue), reinterpret_cast<LPARAM>(szValue));
        }
        SetRowText(hList, i, 1, szValue);
    }
    // An empty list has no row to select, and the key text and combo are left alone.
    if (n > 0) {
        LVITEMW item = {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(hList, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
        SendMessageW(hList, LVM_ENSUREVISIBLE, 0, FALSE);
        // Called directly because the list sends no state change when row 0 is already selected
        // and focused, and the combo would then keep an old value.
        ShowTableRow(hDlg, pEditor, 0);
    }
}

INT GetSelectedTableRow(HWND hDlg, const TABLEEDITOR* pEditor, LPWSTR pszKey, INT cchKey) {
    HWND hList = GetDlgItem(hDlg, pEditor->idList);
    // The search starts before the first row and gives the first selected one.
    const INT iRow = static_cast<INT>(SendMessageW(hList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (pszKey != nullptr) {
        pszKey[0] = 0;
        if (iRow >= 0) {
            GetRowText(hList, iRow, 0, pszKey, cchKey);
        }
    }
    return iRow;
}

void TakeTableChoice(HWND hDlg, const TABLEEDITOR* pEditor) {
    HWND hList = GetDlgItem(hDlg, pEditor->idList);
    HWND hCombo = GetDlgItem(hDlg, pEditor->idCombo);
    const INT iRow = GetSelectedTableRow(hDlg, pEditor, nullptr, 0);
    const INT iValue = static_cast<INT>(SendMessageW(hCombo, CB_GETCURSEL, 0, 0));
    // Without a selected row or a combo choice there is nothing to assign.
    if (iRow < 0 || iValue == CB_ERR) {
        return;
    }
    WCHAR szValue[TABLE_TEXT_MAX] = {};
    const LRESULT cch = SendMessageW(hCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(iValue), 0);
    // An entry too long for the buffer shows as empty text, since CB_GETLBTEXT cannot be told to
    // cut it.
    if (cch != CB_ERR && cch < TABLE_TEXT_MAX) {
        SendMessageW(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(iValue), reinterpret_cast<LPARAM>(szValue));
    }
    SetRowText(hList, iRow, 1, szValue);
    LVITEMW item;
    // Text and item data must change together: WriteTable decides by the item data whether a row
    // is kept and then saves the text of the second column.
    SetListItemParam(hList, iRow, iValue, &item);
    item = {};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageW(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(iRow), reinterpret_cast<LPARAM>(&item));
}

BOOL WriteTable(HWND hDlg, const TABLEEDITOR* pEditor) {
    SHEETSTATE* pSheet = SheetOf(hDlg);
    if (pSheet == nullptr) {
        return FALSE;
    }
    HWND hList = GetDlgItem(hDlg, pEditor->idList);
    const INT n = RowCount(hList);
    // Two passes over the kept rows: their length, then their text.
    DWORD cch = 0;
    WCHAR* pTable = nullptr;
    // Both passes must skip the same rows, or the copy would not match the length measured.
    // Example: a kept row "Mono" with "Font1" takes 5 + 6 = 11 units, which is 22 bytes.
    for (INT pass = 0; pass < 2; ++pass) {
        DWORD at = 0;
        for (INT i = 0; i < n; ++i) {
            LVITEMW item;
            if (GetListItemParam(hList, i, &item) <= 0) {
                continue;  // entry 0, or a row that never got a value
            }
            WCHAR szKey[TABLE_TEXT_MAX], szValue[TABLE_TEXT_MAX];
            GetRowText(hList, i, 0, szKey, TABLE_TEXT_MAX);
            GetRowText(hList, i, 1, szValue, TABLE_TEXT_MAX);
            if (szKey[0] == 0 || szValue[0] == 0) {
                continue;
            }
            // The key goes before the value, the order in which ApplyTablePairs reads them, and
            // each is copied with its terminator.
            for (const WCHAR* psz : {static_cast<const WCHAR*>(szKey), static_cast<const WCHAR*>(szValue)}) {
                const DWORD cchText = static_cast<DWORD>(lstrlenW(psz)) + 1;
                if (pTable != nullptr) {
                    memcpy(pTable + at, psz, cchText * sizeof(WCHAR));
                }
                at += cchText;
            }
        }
        if (pass == 0) {
            cch = at;
            // With no row to keep, the loop ends before allocating; pTable stays null and selects
            // the four zero bytes below. Writing those replaces an earlier table, which would
            // otherwise come back the next time the dialog opens.
            if (cch == 0) {
                break;
            }
            pTable = static_cast<WCHAR*>(AllocListAlloc(pSheet->pList, cch * sizeof(WCHAR)));
            if (pTable == nullptr) {
                return FALSE;
            }
        }
    }
    BYTE abEmpty[4] = {};
    LPBYTE pb = pTable != nullptr ? reinterpret_cast<LPBYTE>(pTable) : abEmpty;
    const DWORD cb = pTable != nullptr ? cch * static_cast<DWORD>(sizeof(WCHAR)) : sizeof abEmpty;
    const DWORD dwResult =
        SetPrinterDataW(pSheet->hPrinter, const_cast<LPWSTR>(pEditor->pszValueName), REG_BINARY, pb, cb);
    if (pTable != nullptr) {
        // Freed after SetPrinterDataW has returned, because pb points into this block until then.
        AllocListFree(pSheet->pList, pTable);
    }
    return dwResult == ERROR_SUCCESS;
}

BOOL HandleTableEditorMessage(HWND hDlg, const TABLEEDITOR* pEditor, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_HELP:
    case WM_CONTEXTMENU: HandlePageHelp(hDlg, uMsg, wParam, lParam, pEditor->pHelp); return TRUE;
    case WM_NOTIFY: {
        const NMLISTVIEW* pNm = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // The header fields are tested first. NMLISTVIEW's own fields are valid just for list
        // notifications such as LVN_ITEMCHANGED, so the order of these conditions matters. Testing
        // the new state for focus ignores the change sent for the row that loses it.
        if (pNm != nullptr && static_cast<INT>(pNm->hdr.idFrom) == pEditor->idList &&
            pNm->hdr.code == LVN_ITEMCHANGED && (pNm->uChanged & LVIF_STATE) && (pNm->uNewState & LVIS_FOCUSED)) {
            ShowTableRow(hDlg, pEditor, pNm->iItem);
        }
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case HELP_MENU_COMMAND: HandlePageHelp(hDlg, uMsg, wParam, lParam, pEditor->pHelp); return TRUE;
        case IDCANCEL:
        // Result 0 tells the caller that nothing was written. Esc also arrives as IDCANCEL, so it
        // closes the read-only layout where the Cancel button is hidden.
        case IDC_TABLE_CLOSE: EndDialog(hDlg, 0); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
