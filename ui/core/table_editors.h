// The two table editors of the configuration page: the TrueType-substitution
// table and the output-paper table, each a list of (key, value) rows edited
// with one value combo and written to printer data on OK; and what they share.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "context_help.h"
#include "sheet_state.h"

// Dialog templates of the language module.
#define IDD_TTSUBST_TABLE 2000
#define IDD_OUTPAPER_TABLE 2100

// Controls both editors have.
#define IDC_TABLE_DEFAULTS 1002
#define IDC_TABLE_CLOSE 2601

// Dialog procedures; the parameter is the page context. The result is 1 after
// OK wrote the table, else 0.
INT_PTR CALLBACK TTSubstTableDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK OutPaperTableDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// A list-view row's item data (LVIF_PARAM) through the caller's item record;
// 0 for a row that is not there.
LPARAM GetListItemParam(HWND hList, INT iRow, LVITEMW* pItem);
BOOL SetListItemParam(HWND hList, INT iRow, LPARAM lValue, LVITEMW* pItem);

// ---- what the two editors share

// The controls and texts of one editor.
typedef struct _TABLEEDITOR {
    INT idList;
    INT idLabel;  // the value combo's label
    INT idKey;    // the read-only text with the selected row's key
    INT idCombo;
    UINT idsKeyColumn;
    UINT idsValueColumn;
    LPCWSTR pszValueName;  // the printer-data value
    WORD wDefaultsId;      // RCDATA of the interface module
    const HELPIDPAIR* pHelp;
} TABLEEDITOR;

// The columns, and the read-only or editing layout (the context's
// PAGECTX_READONLY).
void InitTableEditor(HWND hDlg, const TABLEEDITOR* pEditor);
// Appends a row with item data 0; its position.
INT AddTableRow(HWND hDlg, const TABLEEDITOR* pEditor, LPCWSTR pszKey);
// The rows' values from the stored pairs: a row found by its key (exactly;
// with fFindByScan the rows' texts compared one by one), its value found in
// the combo. Pairs of another key or value are skipped; reading stops at a
// string without its terminator.
void ApplyTablePairs(HWND hDlg, const TABLEEDITOR* pEditor, const WCHAR* pPairs, DWORD cch, BOOL fFindByScan);
// The pairs of the editor's printer-data value, applied; FALSE when the value
// is missing or cannot be read (the rows keep their values).
BOOL LoadTableFromPrinterData(HWND hDlg, const TABLEEDITOR* pEditor);
// The pairs of the module's default table, applied.
BOOL LoadTableDefaults(HWND hDlg, const TABLEEDITOR* pEditor);
// Every row's second column shows its value's combo text; row 0 is selected
// and shown in the key text and the combo.
void ShowTableValues(HWND hDlg, const TABLEEDITOR* pEditor);
// The selected row (or -1) and its key text into pszKey (cchKey units).
INT GetSelectedTableRow(HWND hDlg, const TABLEEDITOR* pEditor, LPWSTR pszKey, INT cchKey);
// The focused row shown in the key text and the combo.
void ShowTableRow(HWND hDlg, const TABLEEDITOR* pEditor, INT iRow);
// The combo's choice taken by the selected row.
void TakeTableChoice(HWND hDlg, const TABLEEDITOR* pEditor);
// Rows whose value is not entry 0 as (key, value) pairs into printer data,
// REG_BINARY of exactly their length; four zero bytes when there are none.
// FALSE when nothing could be written.
BOOL WriteTable(HWND hDlg, const TABLEEDITOR* pEditor);
// The messages both editors answer alike (help, the list's selection, Cancel
// and Close); TRUE when handled.
BOOL HandleTableEditorMessage(HWND hDlg, const TABLEEDITOR* pEditor, UINT uMsg, WPARAM wParam, LPARAM lParam);

#define TABLE_TEXT_MAX 128
