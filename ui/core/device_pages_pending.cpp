// Weak stand-ins for the pieces the device pages call that are not in yet
// (see device_pages_pending.h).
#include "device_pages_pending.h"

#include "option_conflicts.h"

#define PENDING __attribute__((weak))

// The pass without summary items.
PENDING void ResolveOptionConflicts(DRVDEVMODE* pdm, PAGECONTEXT* pCtx, const DEVICEINFO* pInfo, HANDLE hPrinter,
                                    const MODELDATA* pModel, HWND hDlg, HMODULE hLang, DWORD dwSheetFlags)
{
    (void)pCtx;
    ResolveOptionConflictsFor(pdm, pInfo, hPrinter, pModel, hDlg, nullptr, hLang);
    if (pdm != nullptr && pModel != nullptr) {
        DisableBySheetRights(hDlg, nullptr, (dwSheetFlags & SHEET_MAYEDIT) != 0, (dwSheetFlags & SHEET_ADVANCED) != 0,
                             (dwSheetFlags & SHEET_MAYWRITEDATA) != 0);
    }
}

// No device query: the dialog ends at once as a query that found nothing.
PENDING INT_PTR CALLBACK DeviceQueryDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    if (uMsg == WM_INITDIALOG) {
        EndDialog(hDlg, 0);
        return TRUE;
    }
    return FALSE;
}
