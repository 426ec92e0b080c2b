// The small checks the basic and paper pages run after each activation or
// paper change (source installed, cover-sheet source, two paper-type
// warnings), the job-user-name check of the details page, and the
// information line with its icon.
#pragma once

#include <windows.h>

#include "sheet_state.h"

void CheckPaperSourceInstalled(PAGECONTEXT* pCtx, HWND hPage);
void CheckPaperSourcePaper(PAGECONTEXT* pCtx, HWND hPage);
void WarnMediaForPaper(PAGECONTEXT* pCtx, HWND hPage);
void WarnPaperTypeMismatch(PAGECONTEXT* pCtx, HWND hPage);

// Clears the job-user-name bit, with a warning, when the name holds a
// character the job header cannot carry ('"', '~' or a double-byte one).
void CheckAsciiOnlyField(HWND hWnd, PAGECONTEXT* pCtx);

// The information line: static 1000 gets the string (or nothing for id 0),
// icon 1006 the icon of the kind (1 information, 3, 4, 5, else the note).
void ShowInfoBar(PAGECONTEXT* pCtx, HWND hDlg, UINT id, INT nKind);
