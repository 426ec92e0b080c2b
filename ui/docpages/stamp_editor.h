// The stamp editor: one stamp record of the sheet's scratch copy edited (a
// text stamp or a bitmap stamp, its place, frame, angle, grey and scale),
// saved into the user's stamp store, restored to its built-in values or
// deleted, with its preview beside it.
#pragma once

#include <windows.h>

#include "sheet_state.h"
#include "stamp_record.h"

#define IDD_STAMP_EDITOR_EDIT 525
#define IDD_STAMP_EDITOR_NEW 526

#define STAMPNO_NEW 21       // a record not stored yet
#define STAMP_NAME_BYTES 64  // ANSI bytes of a name or a text
#define STAMP_PATH_CHARS 128
#define STAMP_SIZE_MIN 7  // points
#define STAMP_SIZE_MAX 600

// The values a new stamp starts with (text kind, centre, 72 points, 100 %,
// no angle, bold, grey 3044, no frame, "ＭＳ ゴシック"); name, text, path and
// number stay as they are.
void SetNewStampValues(STAMPRECORD* pRecord);

// Tests the scratch record's bitmap file: a file that does not open, is not
// a bitmap or whose headers or pixels do not fit the file is reported with
// its path in a message box owned by hWnd; a short read answers FALSE
// without a message.
BOOL CheckStampBitmapFile(PAGECONTEXT* pCtx, HWND hWnd);

void FillStampNameCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillStampSizeCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillStampDensityCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillStampScaleCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillStampAngleCombo(PAGECONTEXT* pCtx, HWND hDlg);
void FillStampFontCombo(PAGECONTEXT* pCtx, HWND hDlg);
void SelectStampFontInCombo(PAGECONTEXT* pCtx, HWND hDlg);

// Ends with IDOK after a successful save, IDCANCEL otherwise.
INT_PTR CALLBACK StampEditorDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
