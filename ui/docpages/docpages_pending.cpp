// Weak stand-ins for operations of document-page pieces not in yet (see
// docpages_pending.h). Each answers as a sheet without that piece would.
#include "docpages_pending.h"

#define PENDING __attribute__((weak))

// No feature lines: the list and the combo stay empty, nothing is locked.
PENDING void FillFeatureListBox(HWND, INT, INT, const INT*, INT) {}
PENDING void FillFeatureValueCombo(HWND, INT, INT) {}
PENDING INT GetForcedFeatureValue(HWND, INT) { return 0; }
PENDING void SetFeatureValue(HWND, HWND, INT, INT) {}
PENDING BOOL CycleFeatureValue(HWND, INT) { return FALSE; }
