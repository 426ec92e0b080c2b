// The device-query dialog (template 2700): it asks the printer over SNMP for
// its trays and options while it is shown, lays what it found into the
// working copy, and tells the user when the query failed.
#pragma once

#include <windows.h>

#include "sheet_state.h"

#define IDD_DEVICE_QUERY 2700

// The dialog's own messages: run the query, start it again, give it up.
#define WM_DEVQUERY_RESTART (WM_USER + 100)
#define WM_DEVQUERY_CANCEL (WM_USER + 101)
#define WM_DEVQUERY_RUN (WM_USER + 102)

// The messages the dialog ends with when the query is not run to its end.
#define IDS_DEVQUERY_STATUS100 817
#define IDS_DEVQUERY_STATUS200 818
#define IDS_DEVQUERY_FAILED 819

// The dialog procedure; its parameter is the page's PAGECONTEXT. The dialog
// ends with 1 after a successful query, else 0.
INT_PTR CALLBACK DeviceQueryDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// What a page's query button does: the dialog over hPage from the sheet's
// language module. 1 when the working copy now holds the device's
// configuration, 0 when the query failed, -1 when the dialog was not made.
INT_PTR RunDeviceQueryDialog(PAGECONTEXT* pCtx, HWND hPage);
