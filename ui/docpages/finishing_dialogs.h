// The finishing dialogs of the paper page: offset stacking, the staple and
// punch positions, and the paper detail (sheets from another source inserted
// between the pages).
#pragma once

#include <windows.h>

#include "sheet_state.h"

// Offset stacking.
#define IDC_OFFSET_MODE 3318
#define IDC_OFFSET_PAGE_LABEL 3319
#define IDC_OFFSET_PAGE_COUNT 3320
#define IDC_OFFSET_COPY_LABEL 3321
#define IDC_OFFSET_COPY_COUNT 3322
// Binding positions: the corner of one staple and the edge of two staples
// or of the punch holes.
#define IDC_STAPLE_POS_FIRST 982
#define IDC_STAPLE_POS_LAST 986
#define IDC_EDGE_FIRST 988
#define IDC_EDGE_LAST 991
// Paper detail.
#define IDC_DETAIL_SHEET_LABEL 1209
#define IDC_DETAIL_CHOSEN 1211
#define IDC_DETAIL_PREVIEW 1212
#define IDC_DETAIL_PRINT 1213
#define IDC_DETAIL_PRINT_LABEL 1214
#define IDC_DETAIL_MEDIA_LABEL 2710
#define IDC_DETAIL_MEDIA 2711
#define IDC_DETAIL_PRINT_OFF 2927
#define IDC_DETAIL_PRINT_ON 2928
#define IDC_DETAIL_ICON 1618
#define IDC_DETAIL_OK 1092
#define IDC_DETAIL_CANCEL 1091
#define IDC_DETAIL_DEFAULTS 1090

INT_PTR CALLBACK OffsetStackDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK BindingDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PaperDetailDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The binding dialog's template for the staple and punch modes.
WORD BindingTemplateFor(WORD wStapleMode, WORD wPunchMode);
// The picture of the corner-staple-and-punch template for a position and an
// edge; 0 for a pair that has none.
UINT CornerPunchPictureFor(WORD wPosition, WORD wEdge);

void FillOffsetStackCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillDetailMediaCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillDetailPrintCombo(PAGECONTEXT* pCtx, HWND hDlg);

// Draws a bitmap of the interface module at (x, y), its magenta pixels left
// out. FALSE when the module has no such bitmap.
BOOL DrawMaskedBitmap(HDC hdc, UINT uBitmap, int x, int y);
