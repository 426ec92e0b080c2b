// Operations of other document-page pieces that the details page calls,
// declared as those pieces name them. Until a piece lands,
// docpages_pending.cpp holds a weak stand-in that answers as a sheet without
// that piece would; the piece's own definition replaces it at link
// time, and the piece removes its entries from both files.
#pragma once

#include <windows.h>

#include "basic_checks.h"
#include "sheet_state.h"

// The feature-value engine's window forms.
void FillFeatureListBox(HWND hDlg, INT nSelect, INT nListId, const INT* pFeatures, INT nKind);
void FillFeatureValueCombo(HWND hDlg, INT nFeature, INT nComboId);
INT GetForcedFeatureValue(HWND hDlg, INT nFeature);
void SetFeatureValue(HWND hDlg, HWND hCombo, INT nFeature, INT nPosition);
BOOL CycleFeatureValue(HWND hDlg, INT nComboId);
