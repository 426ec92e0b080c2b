// The owner-drawn preview of the basic page, the paper page and the
// paper-detail dialog: the column of indicators, the sheet with its page
// layout, duplex turn and finishing marks, each a bitmap of this module drawn
// at a fixed place; and the zoom caption under it.
#pragma once

#include <windows.h>

#include "sheet_state.h"

// One picture of the preview: a bitmap id and where its top left goes.
typedef struct _PREVIEWITEM {
    WORD wBitmap;
    INT x;
    INT y;
} PREVIEWITEM;

#define PREVIEW_ITEMS_MAX 5
#define PREVIEW_INDICATORS_MAX 3
#define PREVIEW_BACKGROUND RGB(0x99, 0x99, 0x99)

// The indicators of a devmode (bScratch: the paper-detail dialog's scratch
// copy, which shows its chosen value): up to three, top to bottom.
INT PlanPreviewIndicators(const DRVDEVMODE* pdm, BOOL bScratch, PREVIEWITEM* pItems);
// The sheet pictures of a devmode in drawing order: frame, page image, duplex
// turn, staple and punch holes.
INT PlanLayoutPreview(const DRVDEVMODE* pdm, const MODELDATA* pModel, PREVIEWITEM* pItems);

// which = 1 reads the scratch copy, otherwise the working copy.
void DrawPreviewIndicators(PAGECONTEXT* pCtx, HDC hdc, INT nWhich);
// Always the working copy.
void DrawLayoutPreview(PAGECONTEXT* pCtx, HDC hdc, HWND hWnd);
// The module's bitmap copied whole with its top left at (x, y).
void DrawBitmapAt(WORD wBitmap, HDC hdc, INT x, INT y);

// The text of the zoom caption (control 3838) from the working copy
// (which = 1: the scratch copy).
void BuildZoomCaption(PAGECONTEXT* pCtx, HWND hWnd, INT nWhich);
// The area below the zoom caption to the bottom of the page repainted, when
// the page has control nId.
void InvalidateBelowZoomCaption(HWND hPage, INT nId);
// The preview list's single item again (its item data the paper), repainted.
void ResetPreviewList(PAGECONTEXT* pCtx, HWND hWnd);
