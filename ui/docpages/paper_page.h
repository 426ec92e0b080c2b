// The paper page of the document sheet: paper source, output choice,
// collating and paper sort, staple and punch modes, and the buttons that open
// the paper-type, cover-sheet, paper-detail, offset-stacking and binding
// dialogs. Also the fillers of the paper-type and finishing combos its
// dialogs share.
#pragma once

#include <windows.h>

#include "paper_lists.h"  // the paper-type names and IsTraySource
#include "sheet_state.h"

// Controls of the page.
#define IDC_PAPER_SOURCE 1223
#define IDC_OUTPUT_CHOICE 1234
#define IDC_OUTPUT_CHOICE_TEXT 1235
#define IDC_COLLATE 1141
#define IDC_PAPER_SORT 1144
#define IDC_STAPLE_MODE 1170
#define IDC_PUNCH_MODE 1173
#define IDC_BINDING_BUTTON 979
#define IDC_OFFSET_BUTTON 3315
#define IDC_SOURCE_MEDIA_BUTTON 3839
#define IDC_MANUAL_MEDIA_BUTTON 1006
#define IDC_COVER_BUTTON 2901
#define IDC_DETAIL_BUTTON 2902
#define IDC_DEFAULTS_BUTTON 1002
#define IDC_SUMMARY_BUTTON 1149
#define IDC_SUMMARY_BUTTON2 1003
#define IDC_DEVICE_QUERY_BUTTON 3831
#define IDC_PREVIEW_LIST 1008
#define IDC_ZOOM_CAPTION 3838
#define IDC_TRAY_MEDIA_COMBO 1226
#define IDC_MANUAL_MEDIA_COMBO 3464

// The paper page's private messages: the checks it posts to itself.
#define WM_PAPER_CHECK_INSTALLED 1128
#define WM_PAPER_CHECK_PAPER 1129
#define WM_PAPER_WARN_MEDIA 1134
#define WM_PAPER_WARN_MISMATCH 1135

// Templates of the dialogs the page opens.
#define IDD_SOURCE_MEDIA 3490
#define IDD_MANUAL_MEDIA 3460
#define IDD_COVER_SHEETS 2903
#define IDD_PAPER_DETAIL 509
#define IDD_OFFSET_STACK 3316
#define IDD_BINDING_CORNER 995
#define IDD_BINDING_CORNER_PUNCH 996
#define IDD_BINDING_EDGE 980

INT_PTR CALLBACK PaperPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The combos of the paper-type dialogs, filled from the scratch copy.
void FillTrayMediaCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillManualMediaCombo(PAGECONTEXT* pCtx, HWND hDlg);
// The staple and punch combos of the page (item data: the string id).
void FillStapleModeCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillPunchModeCombo(PAGECONTEXT* pCtx, HWND hDlg);
void ShowOutputChoiceText(PAGECONTEXT* pCtx, HWND hPage);
// The page's refill from the working copy.
void RefreshPaperPage(PAGECONTEXT* pCtx, HWND hPage);

// The option-consistency pass on a copy of the sheet, with the given window's
// controls and the open summary tree following its rules, then the sheet's
// own limits.
void ResolvePaperCopy(PAGECONTEXT* pCtx, DRVDEVMODE* pdm, HWND hDlg);
// The model's printer name, the caption of the page's messages.
LPCWSTR PaperMessageCaption(const PAGECONTEXT* pCtx);
// The page's warning: MessageBeep, then the language module's text under the
// printer name.
void ShowPaperWarning(PAGECONTEXT* pCtx, HWND hwnd, UINT idText, BOOL fBeep);
