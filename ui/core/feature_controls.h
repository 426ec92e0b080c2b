// The feature-value engine as the pages use it: each call takes the page or
// dialog window whose DWLP_USER is the page context and works on the sheet's
// working copy; the list box of features, the value combo of one feature,
// the locked value and the texts from the language module.
#pragma once

#include <windows.h>

#include "sheet_state.h"

// List kinds of FillFeatureListBox, by their tab stop: 0 the details page,
// 1 the installable options, 3 the tray names only.
#define FEATURE_LIST_DETAILS 0
#define FEATURE_LIST_OPTIONS 1
#define FEATURE_LIST_TRAYS 3

// The resolution's own combo.
#define IDC_RESOLUTION_COMBO 3303

// The value string id of the feature; 0 for an unknown feature or without a context.
INT GetFeatureValueId(HWND hWnd, INT nFeature);
// Stores the value at the combo position (the resolution: the combo entry's
// text) into the working copy; the per-user job-accounting choice then loads
// the set it selects. DWLP_MSGRESULT is set to 0.
void SetFeatureValue(HWND hWnd, HWND hCombo, INT nFeature, INT nPosition);
// Settles the working copy with the window's controls, then the value the
// feature is locked to, 0 when it is free.
INT GetForcedFeatureValue(HWND hWnd, INT nFeature);
// The feature's value texts into the combo, the present one selected (the
// first when none is).
void FillFeatureValueCombo(HWND hWnd, INT nFeature, INT nComboId);
// One line per shown feature ("name\tvalue", item data the feature), the
// tab stop of the list kind, the given position selected and the top line kept.
void FillFeatureListBox(HWND hWnd, INT nSelect, INT nListId, const INT* pFeatures, INT nKind);
// The string from the sheet's language module into pszBuffer (256 units);
// its length, 0 when there is none.
INT LoadUiString(HWND hWnd, INT nId, LPWSTR pszBuffer);
// The combo's next entry (after the last the first), announced to the window
// with a posted CBN_SELCHANGE. FALSE when the combo is empty.
BOOL CycleFeatureValue(HWND hWnd, INT nComboId);
// The model's resolutions as "%ddpi" into combo IDC_RESOLUTION_COMBO (1200 dpi
// not for the long paper), the present one selected and on top.
void FillResolutionCombo(HWND hWnd);
// "%ddpi" of the present resolution into pszBuffer (32 units); empty when the
// model has no such row.
void FormatResolutionText(HWND hWnd, LPWSTR pszBuffer);
// TRUE when the language string of the id names one of the model's input slots.
BOOL IsInputSlotInModel(HWND hWnd, INT nStringId);
// The form overlay's tray word, 0 when the overlay is off.
DWORD GetOverlayTrayWord(const PAGECONTEXT* pCtx);
// TRUE when the feature is shown (see IsFeatureShownFor).
BOOL IsFeatureShown(HWND hWnd, INT nFeature);

#define FEATURE_TEXT_MAX 255
