// The device sheet's two pages and the dialogs they open: the configuration
// page (printer settings, the table editors, user identification) and the
// installable-options page (options, trays, the device query).
#pragma once

#include <windows.h>

#include "sheet_state.h"

// Page and dialog templates of the language module.
#define IDD_CONFIGURATION_PAGE 501
#define IDD_OPTIONS_PAGE 503
#define IDD_USER_IDENT 3520

// Property-page procedures (the device sheet's slots).
INT_PTR CALLBACK ConfigurationPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK OptionsPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
// The user-identification dialog; its parameter is the page context. 1 after
// OK (the settings taken into the working copy and the sheet's snapshot).
INT_PTR CALLBACK UserIdentDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The page's modal dialogs, read-only (PAGECTX_READONLY) when the sheet may
// not edit. The output-paper editor answers its dialog's result, the others 1.
INT_PTR ShowOutPaperTableDialog(HWND hPage);
INT_PTR ShowTTSubstTableDialog(HWND hPage);
INT_PTR ShowUserIdentDialog(HWND hPage);

// The configuration page's settings back to the driver's defaults (the
// tables are left alone); 1.
INT RestoreConfigurationDefaults(HWND hPage);
