// Helpers the pages and their dialogs share: the small image list's icon
// cell, the summary tree's item of a setting, an icon on a static control.
#pragma once

#include <windows.h>

#include "sheet_state.h"

// A new 16 x 18 icon: the 16 x 16 picture one row down, the top and bottom
// rows transparent, the hotspot moved by (1, 1). The caller owns both icons.
HICON MakeImageListIcon(HICON hIcon);

// The summary tree's item of the setting with the string id, or none when the
// summary list does not hold it.
HTREEITEM FindSettingsTreeItem(const PAGECONTEXT* pCtx, INT nStringId);

// Puts the icon on the dialog's static control; STM_SETICON's answer.
LRESULT SetDlgItemIcon(HWND hDlg, INT nId, HICON hIcon);
