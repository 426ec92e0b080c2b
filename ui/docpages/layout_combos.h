// The basic page's layout combos (duplex and its binding side, pages per
// sheet with their order and frame, the held-job mode): their string ids and
// fillers. Each filler resets its combo, adds the entries with their texts
// and item data, and selects the working copy's entry (else the first).
#pragma once

#include <windows.h>

#include "sheet_state.h"

#define IDS_DUPLEX_BASE 521
#define IDS_DUPLEX_NONE 522   // dmDuplex 1
#define IDS_DUPLEX_LONG 523   // dmDuplex 2
#define IDS_DUPLEX_SHORT 524  // dmDuplex 3
#define IDS_BINDING_LONG 525
#define IDS_BINDING_SHORT 526
#define IDS_NUP_BASE 600
#define IDS_NUP_1 601
#define IDS_NUP_2 602
#define IDS_NUP_4 604
#define IDS_NUP_6 606
#define IDS_NUP_8 608
#define IDS_NUP_9 609
#define IDS_NUP_16 616
#define IDS_FRAME_BASE 505
#define IDS_ORDER2_BASE 514
#define IDS_ORDER2_LANDSCAPE 516
#define IDS_ORDER_BASE 518
#define IDS_HOLD_NONE 762
#define COMBO_TEXT_UNITS 33

// Fills combo id with the strings ids[0..n) (item data = the string id) and
// selects the entry whose id is idChosen, else the first.
void FillStringCombo(PAGECONTEXT* pCtx, HWND hWnd, int id, const UINT* pIds, size_t n, UINT idChosen);

void FillDuplexCombo(PAGECONTEXT* pCtx, HWND hWnd);
void FillFixedDuplexCombo(PAGECONTEXT* pCtx, HWND hWnd);
void FillDuplexBindingCombo(PAGECONTEXT* pCtx, HWND hWnd);
void FillFixedPagesPerSheetCombo(PAGECONTEXT* pCtx, HWND hWnd);
void FillNupOrderCombo(PAGECONTEXT* pCtx, HWND hWnd);
void FillNupFrameCombo(PAGECONTEXT* pCtx, HWND hWnd);
void FillHoldModeCombo(PAGECONTEXT* pCtx, HWND hWnd);

// The text an order entry shows: two pages per sheet name their order by the
// orientation (left and right, or top and bottom).
UINT NupOrderTextId(const DRVDEVMODE* pdm, UINT idItem);
