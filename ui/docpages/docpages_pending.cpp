// Weak stand-ins for operations of document-page pieces not in yet (see
// docpages_pending.h). Each answers as a sheet without that piece would.
#include "docpages_pending.h"

#include "option_conflicts.h"

#define PENDING __attribute__((weak))

// The pass without summary items: the settings are settled and the page's
// controls follow the rules and the sheet's rights.
PENDING void ResolveOptionConflicts(DRVDEVMODE* pdm, PAGECONTEXT* pCtx, DEVICEINFO* pInfo, HANDLE hPrinter,
                                    MODELDATA* pModel, HWND hDlg, HMODULE hLang, DWORD dwSheetFlags)
{
    (void)pCtx;
    ResolveOptionConflictsFor(pdm, pInfo, hPrinter, pModel, hDlg, nullptr, hLang);
    DisableBySheetRights(hDlg, nullptr, (dwSheetFlags & SHEET_MAYEDIT) != 0, (dwSheetFlags & SHEET_ADVANCED) != 0,
                         (dwSheetFlags & SHEET_MAYWRITEDATA) != 0);
}

// No feature lines: the list and the combo stay empty, nothing is locked.
PENDING void FillFeatureListBox(HWND, INT, INT, const INT*, INT) {}
PENDING void FillFeatureValueCombo(HWND, INT, INT) {}
PENDING INT GetForcedFeatureValue(HWND, INT) { return 0; }
PENDING void SetFeatureValue(HWND, HWND, INT, INT) {}
PENDING BOOL CycleFeatureValue(HWND, INT) { return FALSE; }

// No summary tree: the dialogs keep their placeholder.
PENDING HWND CreateSettingsTree(PAGECONTEXT*, HWND) { return nullptr; }
PENDING INT UpdateSettingsTree(PAGECONTEXT*) { return 1; }
PENDING INT DrawOwnerListItem(PAGECONTEXT*, DRAWITEMSTRUCT*) { return 0; }
