// What the stamp page and its dialogs use from the stamp store, the
// favorites and the settings summary, as those pieces name it.
#pragma once

#include <windows.h>

#include "devmode.h"
#include "sheet_state.h"
#include "stamp_record.h"

// The user's stamp store of the printer.
BOOL WriteDefaultStamps(HANDLE hPrinter, DWORD dwWhich);
BOOL GetStampName(HANDLE hPrinter, WORD wNumber, LPWSTR pszName);
BOOL StampExists(HANDLE hPrinter, WORD wNumber);
WORD FindStampNumber(HANDLE hPrinter, WORD wNumber);
BOOL DeleteStampRecord(HANDLE hPrinter, WORD wNumber);
BOOL SaveStampRecord(HWND hDlg, PAGECONTEXT* pCtx, WORD wNumber, const STAMPRECORD* pRecord);
BOOL LoadSelectedStamp(PAGECONTEXT* pCtx);
BOOL LoadEditedStamp(PAGECONTEXT* pCtx);

// The favorites: a page's settings back to the defaults, and the overlay mark
// of the favorites list that no longer matches.
INT RestorePageDefaults(PAGECONTEXT* pCtx, HWND hPage, INT nPage);
void MarkMatchingPresetItem(PAGECONTEXT* pCtx, HWND hDlg);

// The settings-summary dialog (template 2600).
INT_PTR CALLBACK SettingsSummaryDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
