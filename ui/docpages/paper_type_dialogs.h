// The paper-type dialogs of the paper page (the chosen source's and the
// manual feed's), the cover-sheet dialog, and the family of source combos
// that the cover-sheet and paper-detail dialogs share.
#pragma once

#include <windows.h>

#include "sheet_state.h"

// Controls of the cover-sheet dialog.
#define IDC_COVER_START_ON 2908
#define IDC_COVER_START_SOURCE 2909
#define IDC_COVER_FRONT_LABEL 2906
#define IDC_COVER_FRONT_SOURCE 2907
#define IDC_COVER_BACK_LABEL 2911
#define IDC_COVER_BACK_SOURCE 2912
#define IDC_COVER_BODY_LABEL 2914
#define IDC_COVER_BODY_SOURCE 2915
#define IDC_COVER_EXTRA_SOURCE 2918
#define IDC_COVER_END_ON 2919
#define IDC_COVER_END_SOURCE 2920
#define IDC_COVER_CHOSEN 2921
// Controls of the paper-type dialogs.
#define IDC_TRAY_MEDIA_LABEL 1225
#define IDC_MEDIA_NOTE 3494
#define IDC_MEDIA_ICON 3495
#define IDC_MANUAL_MEDIA_LABEL 3463
#define IDC_MANUAL_MEDIA_ICON 3468
#define IDC_DIALOG_DEFAULTS 1002
#define IDC_DIALOG_HELP 1341
// Combos of the paper-detail dialog filled by the family.
#define IDC_DETAIL_SOURCE 2924
#define IDC_DETAIL_SHEET_SOURCE 1210

// The source that is no cover, and the list entries for the cover-sheet
// body source and for keeping the source.
#define SOURCE_LIST_NONE 300
#define SOURCE_LIST_COVERBODY 301
#define SOURCE_LIST_KEEP 302

INT_PTR CALLBACK MediaTypeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ManualMediaDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PaperTypeDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The string naming a source.
UINT MediaCodeToStringId(DWORD dwSource);
// TRUE when the sheet's printer offers the source in the source combos.
BOOL IsListSourceOffered(const PAGECONTEXT* pCtx, const DRVDEVMODE* pdm, DWORD dwSource);
// TRUE when the body and detail source combos hold only their fixed entry
// (automatic paper type 6 with the manual feed and no second feeder): they
// stay disabled, and their entry (item data 0) names no source to take.
BOOL IsBodySourceFixed(const DRVDEVMODE* pdm);

// The source-combo family: one combo of the dialog from the scratch copy,
// the offered sources in list order, the field's source selected (else the
// first entry).
void FillFrontCoverSourceCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillBackCoverSourceCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillBodySourceCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillCoverExtraSourceCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillStartSheetSourceCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillEndSheetSourceCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillDetailSourceCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillDetailSheetSourceCombo(PAGECONTEXT* pCtx, HWND hDlg);

// What the page dialogs share: the context kept as the dialog's user data,
// the sheet told of a change, the item data of a combo's selection (-1
// without one), and help through the dialog's table.
void KeepDialogContext(HWND hDlg, LPARAM lParam);
// A page dialog's context: kept as its user data at WM_INITDIALOG (where
// lParam is the context), read back for every message; none before that.
PAGECONTEXT* DialogContextOf(HWND hDlg, UINT uMsg, LPARAM lParam);
void MarkDialogChanged(PAGECONTEXT* pCtx, HWND hDlg);
LRESULT SelectedItemData(HWND hDlg, INT nId);
void ShowDialogTopic(PAGECONTEXT* pCtx, DWORD dwTopic);
// A 32 x 32 icon of the interface module on a static control of the dialog.
void PutDialogIcon(HWND hDlg, INT nId, UINT uIcon);
