// The basic page, the first page of the document sheet: paper and output
// size, orientation, copies, duplex, pages per sheet, zoom, favorites and the
// held-job mode, with the owner-drawn preview.
#pragma once

#include <windows.h>

#include "sheet_state.h"

// Private messages the basic and paper pages post to themselves after each
// activation. 1128 and 1134 share their numbers with PSM_CHANGED and
// PSM_APPLY: the page receives these, the sheet window the sheet's.
#define PGM_CHECKSOURCEINSTALLED 1128
#define PGM_CHECKSOURCEPAPER 1129
#define PGM_CHECKMEDIA 1134
#define PGM_CHECKPAPERTYPE 1135
#define PGM_CHECKHOLD 1136
#define PGM_CHECKHOLDCOPIES 1137

// Dialog templates of the held-job settings: private hold and proof.
#define IDD_HOLD_PRIVATE 533
#define IDD_HOLD_PROOF 3340

INT_PTR CALLBACK BasicPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
