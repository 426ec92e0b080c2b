// What the paper page and its dialogs call on from the other document pages
// and the device query: the paper lists and their refresher, the posted
// checks and the information line, and the preview; the favorites, the
// settings summary and the device query come with their own headers. Declared
// here as those pieces name them; where a piece is not in yet,
// paper_page_pending.cpp answers as a sheet without it.
#pragma once

#include <windows.h>

#include "device_query_dialog.h"
#include "favorites_store.h"
#include "settings_summary.h"
#include "sheet_state.h"

// Paper lists.
void FillPaperPage(PAGECONTEXT* pCtx, HWND hWnd);
void FillPaperSourceCombo(PAGECONTEXT* pCtx, HWND hWnd);
void FillOutputChoiceCombo(PAGECONTEXT* pCtx, HWND hWnd);

// The checks the basic and paper pages post to themselves, and the
// information line with its icon.
void CheckPaperSourceInstalled(PAGECONTEXT* pCtx, HWND hPage);
void CheckPaperSourcePaper(PAGECONTEXT* pCtx, HWND hPage);
void WarnMediaForPaper(PAGECONTEXT* pCtx, HWND hPage);
void WarnPaperTypeMismatch(PAGECONTEXT* pCtx, HWND hPage);
void ShowInfoBar(PAGECONTEXT* pCtx, HWND hDlg, UINT uStringId, INT nKind);


// The preview: its indicators and the layout picture, the zoom caption
// (nWhich 1: the scratch copy), and the area below the caption repainted.
void DrawPreviewIndicators(PAGECONTEXT* pCtx, HDC hdc, INT nWhich);
void DrawLayoutPreview(PAGECONTEXT* pCtx, HDC hdc, HWND hWnd);
void BuildZoomCaption(PAGECONTEXT* pCtx, HWND hWnd, INT nWhich);
void InvalidateBelowZoomCaption(HWND hPage, INT nId);
