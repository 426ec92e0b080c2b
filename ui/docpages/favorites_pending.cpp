// Weak stand-ins for what the favorites dialogs use from pieces that are not
// in yet (see favorites_pending.h). Each answers as a sheet without the piece.
#include "favorites_pending.h"

#define PENDING __attribute__((weak))

// No settings summary: the placeholder control stays empty.
PENDING HWND CreateSettingsTree(PAGECONTEXT* pCtx, HWND hDlg)
{
    (void)pCtx;
    return GetDlgItem(hDlg, 1301);
}

PENDING INT UpdateSettingsTree(PAGECONTEXT* pCtx)
{
    (void)pCtx;
    return 1;
}

// Nothing painted: the caller paints the item itself.
PENDING INT DrawOwnerListItem(PAGECONTEXT* pCtx, const DRAWITEMSTRUCT* pItem)
{
    (void)pCtx;
    (void)pItem;
    return 0;
}

PENDING void FillPaperPage(PAGECONTEXT* pCtx, HWND hWnd)
{
    (void)pCtx;
    (void)hWnd;
}

// No import: nothing was imported.
PENDING BOOL ImportSettingsFile(PAGECONTEXT* pCtx, HWND hOwner)
{
    (void)pCtx;
    (void)hOwner;
    return FALSE;
}

PENDING INT_PTR CALLBACK ExportSettingsDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (uMsg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(hDlg, 0);
        return TRUE;
    }
    return uMsg == WM_INITDIALOG;
}
