// The form-overlay file: a typed or chosen path parsed into the devmode's
// overlay folder and name, the overlay messages, and the form-overlay file
// dialog that shows the chosen file's head field by field.
#pragma once

#include <windows.h>

#include "devmode.h"
#include "sheet_state.h"

// Posted by the stamp page and the overlay dialog to themselves: show the
// overlay message of the current status.
#define PGM_SHOWOVERLAYERROR (WM_USER + 103)

#define IDD_OVERLAY_FILE 2300
#define IDC_OVERLAY_DIALOG_ON 2302
#define IDC_OVERLAY_DIALOG_PATH 2303
#define IDC_OVERLAY_DIALOG_BROWSE 2304
#define IDC_OVERLAY_OPTION 2332
#define IDC_OVERLAY_FIRST_DETAIL 2309
#define IDC_OVERLAY_LAST_DETAIL 2329

// Paths longer than this (characters as an ANSI caller counts them) are refused.
#define OVERLAY_PATH_CHARS 140
#define OVERLAY_FOLDER_MAX 127  // bytes of the folder
#define OVERLAY_NAME_MAX 8      // bytes of the base name

// Reads the path typed into the window's combo into the devmode's overlay
// folder and name. FALSE, with dwOverlayStatus saying why, for an empty text
// (status 0 while the overlay is off), a text over 140 characters, no folder
// or a folder of 128 bytes or more, another extension than .tq2 in one of its
// four spellings, or a base name over 8 bytes. The status of a path taken is
// left for ApplyFormOverlay.
BOOL ParseOverlayPath(HWND hWnd, DRVDEVMODE* pdm, INT nComboId);

// Empties the eleven detail fields 2309, 2311 ... 2329 of the window.
void ClearOverlayInfo(HWND hWnd);

// Reads the head of the devmode's overlay file and shows it in the detail
// fields; empties them when it cannot be read.
void ShowOverlayHeader(HWND hWnd, const DRVDEVMODE* pdm);

// The overlay's message string for a status: 807, 806, 808, or 0 for none.
UINT OverlayStatusMessageId(DWORD dwStatus);

// The sheet's resolver pass on a devmode for a page or dialog of the sheet.
void ResolveSheetConflicts(PAGECONTEXT* pCtx, DRVDEVMODE* pdm, HWND hDlg);

// Puts the text on top of a combo's list: an equal entry, or else entry 9,
// deleted first, so the list keeps at most ten; entry 0 selected.
void PushComboHistory(HWND hCombo, LPCWSTR pszText);

// An open-file dialog for the overlay or the stamp bitmap: the filter from the
// language module's string (its last character separates the parts), the
// current folder, the file and title buffers of the given sizes, and a file
// and its folder that must exist. TRUE with the chosen path in pszFile.
BOOL ChooseFileByFilter(HWND hOwner, PAGECONTEXT* pCtx, UINT idFilter, LPWSTR pszFile, DWORD cchFile, DWORD cchTitle);

// The message box of a page: MB_ICONWARNING and the rest of uStyle, the
// model's printer name as caption.
INT ShowPageMessage(HWND hWnd, PAGECONTEXT* pCtx, LPCWSTR pszText, UINT uStyle);
// The language module's string idText, the same way; pszBefore (or none)
// goes directly in front of it.
INT ShowPageMessageById(HWND hWnd, PAGECONTEXT* pCtx, LPCWSTR pszBefore, UINT idText, UINT uStyle);

INT_PTR CALLBACK OverlayFileDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
