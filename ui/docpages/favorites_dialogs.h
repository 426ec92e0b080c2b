// The favorites dialogs the basic page opens: registering the working
// settings as a favorite (template 929) and managing the stored favorites
// (template 930: rename, comment, delete, the settings summary, export and
// import). Each dialog's parameter is the sheet's PAGECONTEXT.
#pragma once

#include <windows.h>

#include "sheet_state.h"

#define IDD_REGISTER_FAVORITE 929
#define IDD_MANAGE_FAVORITES 930
#define IDC_REGISTER_FAVORITE 1355  // the basic page's buttons that open them
#define IDC_MANAGE_FAVORITES 1356

#define FAVORITE_MSG_BAD_NAME 893  // an empty or reserved name
#define FAVORITE_MSG_CONFIRM_DELETE 894

// Set by the manage dialog after a settings file was imported; the basic
// page reads and clears it, then applies and closes the sheet.
extern DWORD ImportDoneFlag;

INT_PTR CALLBACK RegisterFavoriteDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ManageFavoritesDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// What the basic page's buttons 1355 and 1356 do: the dialog from the
// sheet's language module, owned by the page. 1 after OK (the working copy
// then holds the favorite's settings and id; the page refills its combo and
// resolves), 2 after Cancel, -1 when the dialog could not be made.
INT_PTR ShowRegisterFavoriteDialog(PAGECONTEXT* pCtx, HWND hPage);
INT_PTR ShowManageFavoritesDialog(PAGECONTEXT* pCtx, HWND hPage);

// The manage dialog's list, name, comment and settings summary shown again
// for the scratch copy's favorite.
void RefreshManageFavorites(PAGECONTEXT* pCtx, HWND hDlg);
