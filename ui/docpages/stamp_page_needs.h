// What the stamp page and its dialogs use from the other document pages: the
// stamp store and the favorites come with their own headers; the settings
// summary is declared here as that piece names it.
#pragma once

#include <windows.h>

#include "favorites_store.h"
#include "stamp_store.h"

// The settings-summary dialog (template 2600).
INT_PTR CALLBACK SettingsSummaryDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
