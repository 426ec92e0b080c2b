// The option-consistency pass the pages run after every change: the form
// overlay and the constraint resolver settle the devmode, then a fixed sequence
// of rules decides which settings are free; a free setting gets back the
// user's own last choice from its chosen-value copy, a locked one keeps what
// was forced while the copy keeps the choice. Each rule enables or disables
// the page's controls and the settings-summary items of its setting.
#pragma once

#include <windows.h>

#include "device_info.h"
#include "devmode.h"
#include "model_data.h"

// The settings-summary items of a sheet, by string id; the sheet passes its
// summary tree's enabler. Without one no item is touched.
typedef void (*PFN_ENABLESUMMARYITEM)(void* pvContext, INT nStringId, BOOL fOn);
typedef struct _SUMMARYITEMS {
    PFN_ENABLESUMMARYITEM pfnEnable;
    void* pvContext;
} SUMMARYITEMS;

// Settles the devmode (see above). hDlg is the page whose controls follow the
// rules, or null; hLang the language module (its key string of the automatic
// source). The sheet's own limits come after, with DisableBySheetRights.
void ResolveOptionConflictsFor(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HANDLE hPrinter, const MODELDATA* pModel,
                               HWND hDlg, const SUMMARYITEMS* pItems, HMODULE hLang);

// Disables the controls and summary items a sheet may not offer: without the
// right to edit, in an advanced-settings sheet, without the right to write
// printer data. Nothing is enabled here.
void DisableBySheetRights(HWND hDlg, const SUMMARYITEMS* pItems, BOOL fMayEdit, BOOL fAdvanced, BOOL fMayWriteData);

// dmFormName is one of the model's papers and one of the fourteen conversion
// papers ("A4->B5" and its kin).
BOOL IsConversionForm(const DRVDEVMODE* pdm, const MODELDATA* pModel);

// ---- the pages' form

struct _PAGECONTEXT;

// Greys (fOn FALSE) or ungreys the summary tree's line of the setting with the
// string id: bit 0x10000 of the item's data. Nothing without a context, its
// summary tree or the line.
void SetSettingsTreeItemEnabled(struct _PAGECONTEXT* pCtx, INT nStringId, BOOL fOn);

// The pass as the pages run it: the rules with the page's controls (hDlg or
// null) and the context's summary tree (pCtx or null), then the sheet's own
// limits by its SHEET_ flags.
void ResolveOptionConflicts(DRVDEVMODE* pdm, struct _PAGECONTEXT* pCtx, const DEVICEINFO* pInfo, HANDLE hPrinter,
                            const MODELDATA* pModel, HWND hDlg, HMODULE hLang, DWORD dwSheetFlags);
