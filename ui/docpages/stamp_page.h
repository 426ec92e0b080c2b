// The stamp-and-overlay page of the document sheet: the stamp printed on the
// pages (chosen from the user's stamp store, made or changed in the stamp
// editor), the page label, and the form-overlay file sent with the job.
#pragma once

#include <windows.h>

#include "sheet_state.h"
#include "stamp_record.h"

#define IDD_STAMP_PAGE 524
#define IDC_STAMP_LIST 1361
#define IDC_STAMP_EDIT 1157
#define IDC_STAMP_NEW 1358
#define IDC_STAMP_DELETE 3031
#define IDC_STAMP_FIRSTPAGE 3017
#define IDC_PAGE_LABEL 1091
#define IDC_OVERLAY_ON 1544
#define IDC_OVERLAY_PATH 1542
#define IDC_OVERLAY_BROWSE 1540
#define IDC_OVERLAY_DETAILS 2300

// Puts the empty choice into a stamp record: number 0, a one-space name,
// text and path, and the new-stamp values.
void SetEmptyStampChoice(STAMPRECORD* pRecord);

void RefreshStampPage(PAGECONTEXT* pCtx, HWND hPage);
void FillStampList(PAGECONTEXT* pCtx, HWND hPage);
void FillFormHistory(HWND hPage, PAGECONTEXT* pCtx);
BOOL ApplyOverlaySelection(HWND hPage, PAGECONTEXT* pCtx, BOOL fPost);
void ReportOverlayFileError(HWND hPage, PAGECONTEXT* pCtx);
void ReportOverlayStatus(HWND hPage, PAGECONTEXT* pCtx);

INT_PTR CALLBACK StampPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
