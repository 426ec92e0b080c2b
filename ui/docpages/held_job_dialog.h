// The held-job dialog of the basic page (private hold and proof): the user
// ID, the key and the job name the printer keeps the job under.
#pragma once

#include <windows.h>

#include "sheet_state.h"

#define IDC_HOLD_USERID 1549
#define IDC_HOLD_KEY 1550
#define IDC_HOLD_JOBNAME 1552
#define IDC_HOLD_NAMEMODE 1553
#define IDC_HOLD_OK 1092
#define IDC_HOLD_CANCEL 1091
#define IDC_HOLD_CLEAR 1090

// The dialog procedure of both templates; the dialog parameter is the page
// context. Ends with 1 on OK (the dialog's fields copied to the working
// copy) and 0 otherwise.
INT_PTR CALLBACK HoldJobDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Combo 1553: the job-name modes, the scratch copy's selected.
void FillJobNameModeCombo(PAGECONTEXT* pCtx, HWND hDlg);

// TRUE when the user ID edit holds only characters the printer takes
// (0x20..0x7E and half-width katakana); otherwise a warning, the edit
// emptied and focused, and FALSE.
BOOL CheckHoldUserId(HWND hDlg);
