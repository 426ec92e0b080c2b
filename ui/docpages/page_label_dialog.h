// The page-label dialog: whether a label is printed on every page, what it
// holds (user, computer, date and time, document name, page number or a text
// of the user's) and where it goes.
#pragma once

#include <windows.h>

#include "sheet_state.h"

#define IDD_PAGE_LABEL 536
#define IDC_LABEL_ON 1159
#define IDC_LABEL_KINDS 1162
#define IDC_LABEL_TEXT 1164
#define IDC_LABEL_TEXT_LABEL 1165
#define IDC_LABEL_TOP_LEFT 1603     // 1603..1605: positions 0..2
#define IDC_LABEL_BOTTOM_LEFT 1609  // 1609..1611: positions 6..8

#define PAGELABEL_KINDS 9
#define PAGELABEL_KIND_TEXT 8
#define PAGELABEL_TEXT_BYTES 64  // ANSI bytes of the label's own text

// The language module's string of a content kind: 591..598 for 1..8, 590 else.
UINT GetPageLabelContentStringId(DWORD dwKind);

// Fills list 1162 with the nine kinds (item data = kind) and selects the
// scratch copy's kind.
void FillPageLabelContentList(PAGECONTEXT* pCtx, HWND hDlg);

INT_PTR CALLBACK PageLabelDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
