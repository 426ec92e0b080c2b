// Operations of other document-page pieces that the details page and the
// settings export call, declared as those pieces name them. Until a piece
// lands, docpages_pending.cpp holds a weak stand-in that answers as a sheet
// without that piece would; the piece's own definition replaces it at link
// time, and the piece removes its entries from both files.
#pragma once

#include <windows.h>

#include "basic_checks.h"
#include "device_info.h"
#include "devmode.h"
#include "model_data.h"
#include "sheet_state.h"

// The option-consistency pass of the pages, with the page context whose
// summary items and the dialog whose controls follow its rules.
void ResolveOptionConflicts(DRVDEVMODE* pdm, PAGECONTEXT* pCtx, DEVICEINFO* pInfo, HANDLE hPrinter,
                            MODELDATA* pModel, HWND hDlg, HMODULE hLang, DWORD dwSheetFlags);

// The feature-value engine's window forms.
void FillFeatureListBox(HWND hDlg, INT nSelect, INT nListId, const INT* pFeatures, INT nKind);
void FillFeatureValueCombo(HWND hDlg, INT nFeature, INT nComboId);
INT GetForcedFeatureValue(HWND hDlg, INT nFeature);
void SetFeatureValue(HWND hDlg, HWND hCombo, INT nFeature, INT nPosition);
BOOL CycleFeatureValue(HWND hDlg, INT nComboId);

// The settings summary tree.
HWND CreateSettingsTree(PAGECONTEXT* pCtx, HWND hDlg);
INT UpdateSettingsTree(PAGECONTEXT* pCtx);
INT DrawOwnerListItem(PAGECONTEXT* pCtx, DRAWITEMSTRUCT* pItem);
