// Operations of other document pieces that the favorites dialogs call. Until
// each piece is in, a weak stand-in (favorites_pending.cpp) answers as a
// driver without it would; the piece's own definition replaces it at link
// time, and the stand-in is then removed.
#pragma once

#include <windows.h>

#include "sheet_state.h"

// The settings summary: a tree made in the place of the dialog's control
// 1301, filled from the working copy; an owner-drawn list item's background.
HWND CreateSettingsTree(PAGECONTEXT* pCtx, HWND hDlg);
INT UpdateSettingsTree(PAGECONTEXT* pCtx);
INT DrawOwnerListItem(PAGECONTEXT* pCtx, const DRAWITEMSTRUCT* pItem);

// The paper lists of a dialog refreshed from the sheet.
void FillPaperPage(PAGECONTEXT* pCtx, HWND hWnd);

// Settings export and import.
BOOL ImportSettingsFile(PAGECONTEXT* pCtx, HWND hOwner);
INT_PTR CALLBACK ExportSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
