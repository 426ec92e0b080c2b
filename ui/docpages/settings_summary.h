// The settings summary: a tree of lines "label<value>" over the working copy,
// one line per setting under group headings, a value that differs from the
// applied copy in red and a line the consistency pass has locked in grey; the
// settings-summary dialog that shows it; and the painter of owner-drawn list
// and combo items the dialogs with a summary tree share.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "sheet_state.h"

// Dialog template, controls and help ids.
#define IDD_SETTINGS_SUMMARY 2600
#define IDC_SUMMARY_CLOSE 2601
#define IDC_SUMMARY_TREE 1301  // the placeholder the tree takes the place of

// Line flags in bits 16-23 of a line's item data.
#define SUMMARYLINE_GREYED 0x1           // locked by the consistency pass
#define SUMMARYLINE_CHANGED 0x4          // the value differs from the applied copy
#define SUMMARYLINE_BRACKETED 0x10       // the text ends with "<value>"
#define SUMMARYLINE_GREYED_BIT 0x10000u  // SUMMARYLINE_GREYED within the whole item data

#define SUMMARY_LABEL_MAX 259  // characters of a label
#define SUMMARY_VALUE_MAX 127  // characters of a value
#define SUMMARY_TEXT_MAX 659   // characters of a whole line as the painter reads it

// The three summary lists: (level, string id) pairs ended by level -1.
extern const SUMMARYENTRY g_aDeviceSummary[];
extern const SUMMARYENTRY g_aDocumentSummary[];
extern const SUMMARYENTRY g_aFullSummary[];

// A tree view made in the place of the dialog's placeholder control 1301,
// filled with the lines of the list the sheet and context call for; none
// (the placeholder gone) without the context's small image list.
HWND CreateSettingsTree(PAGECONTEXT* pCtx, HWND hDlg);
// Inserts the lines of the context's summary list that are shown, empty; 1.
INT FillSettingsTree(PAGECONTEXT* pCtx, HWND hTree);
// TRUE when the list entry at the position gets a line for the working copy.
BOOL IsSettingsTreeItemShown(const PAGECONTEXT* pCtx, INT iEntry);
// The value text of the setting with the string id (at most cchValue - 1
// characters) from the working copy, and whether it differs from the applied
// copy. FALSE for a heading or a label without a value.
BOOL GetSummaryValueText(const PAGECONTEXT* pCtx, INT nStringId, LPWSTR pszValue, DWORD cchValue, BOOL* pfChanged);
// Computes and writes the text and item data of one line.
void BuildSettingsTreeItem(PAGECONTEXT* pCtx, INT iEntry);
// Every shown line rebuilt from the working copy, in list order; 1.
INT UpdateSettingsTree(PAGECONTEXT* pCtx);
// The consistency pass over the working copy (with hWnd's controls), then
// UpdateSettingsTree; with fNotify the sheet is told hWnd changed.
void RefreshSettingsTree(PAGECONTEXT* pCtx, HWND hWnd, BOOL fNotify);

// The tree's subclass procedure: after the tree has painted, the lines are
// drawn again in their colours.
LRESULT CALLBACK SettingsTreeWndProc(HWND hTree, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Draws the visible lines that meet the update rectangle; their number.
INT DrawSettingsTreeItem(HDC hdc, HWND hTree, PAGECONTEXT* pCtx, const RECT* prcUpdate);

// The colour of a line's value on a background (RGB).
COLORREF GetSummaryValueColor(DWORD dwLineFlags, COLORREF crBackground);

// The settings-summary dialog (template 2600); its parameter is the context.
INT_PTR CALLBACK SettingsSummaryDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// What a page's summary button does: the dialog opened over hPage from the
// sheet's language module with PAGECTX_SUMMARYDIALOG set while it is open (so
// it shows the full list). The dialog's result (1), or -1 when it could not be
// made.
INT_PTR ShowSettingsSummaryDialog(PAGECONTEXT* pCtx, HWND hPage);

// Paints an owner-drawn list-box or combo-box item in the system colours; 1
// when it was such an item, else 0. The context is not read.
INT DrawOwnerListItem(PAGECONTEXT* pCtx, const DRAWITEMSTRUCT* pItem);
