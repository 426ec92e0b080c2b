// Pieces of other pages that the paper page calls and that are not in yet.
// Each answers as a sheet without that piece would. They are weak
// definitions: the piece that brings the real function replaces it at link
// time, and removes it from this file.
#include "paper_page_needs.h"

#define PENDING __attribute__((weak))

// No paper lists: the page's combos stay as they are.
PENDING void FillPaperPage(PAGECONTEXT*, HWND) {}
PENDING void FillPaperSourceCombo(PAGECONTEXT*, HWND) {}
PENDING void FillOutputChoiceCombo(PAGECONTEXT*, HWND) {}

// No posted checks and no information line.
PENDING void CheckPaperSourceInstalled(PAGECONTEXT*, HWND) {}
PENDING void CheckPaperSourcePaper(PAGECONTEXT*, HWND) {}
PENDING void WarnMediaForPaper(PAGECONTEXT*, HWND) {}
PENDING void WarnPaperTypeMismatch(PAGECONTEXT*, HWND) {}
PENDING void ShowInfoBar(PAGECONTEXT*, HWND, UINT, INT) {}

// No preview pictures.
PENDING void DrawPreviewIndicators(PAGECONTEXT*, HDC, INT) {}
PENDING void DrawLayoutPreview(PAGECONTEXT*, HDC, HWND) {}
PENDING void BuildZoomCaption(PAGECONTEXT*, HWND, INT) {}
PENDING void InvalidateBelowZoomCaption(HWND, INT) {}

