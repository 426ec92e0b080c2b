// The paper controls the basic page, the paper page and their dialogs share:
// the list fillers, the refresher that fills every one of them a window has
// from the working copy, and the helpers that name papers and sources.
#pragma once

#include <windows.h>

#include "sheet_state.h"

// Control ids of the shared paper controls.
#define IDC_PAPERSIZE 1204
#define IDC_OUTPUTSIZE 1208
#define IDC_USEPAPERSIZE 1210
#define IDC_MANUALZOOM 1213
#define IDC_ZOOMLABEL 1177
#define IDC_ZOOM 1214
#define IDC_ZOOMUNIT 2702
#define IDC_PAPERSOURCE 1223
#define IDC_OUTPUTCHOICE 1234
#define IDC_PAGESPERSHEET 1114
#define IDC_PORTRAIT 1217
#define IDC_LANDSCAPE 1219
#define IDC_ORIENTPICTURE 1218
#define IDC_ROTATE180 2900
#define IDC_DUPLEX 1127
#define IDC_BINDINGLABEL 1135
#define IDC_BINDING 1134
#define IDC_NUPORDERLABEL 1121
#define IDC_NUPORDER 1120
#define IDC_NUPFRAMELABEL 1116
#define IDC_NUPFRAME 1117
#define IDC_FAVORITES 1013
#define IDC_HOLDMODE 1699
#define IDC_DEVICEQUERY 3831
#define IDC_DEVICEDATA 1242
#define IDC_HOLDSETTINGS 3833
#define IDC_ZOOMCAPTION 3838
#define IDC_COLLATE 1141
#define IDC_PAPERSORT 1144
#define IDC_PREVIEW 1008

// String of the output-size entry that prints on the paper itself.
#define IDS_OUTPUT_ON_PAPER 468
#define PAPER_TEXT_UNITS 80

// The five list fillers: each resets its combo, fills it from the working
// copy and selects the entry of the current value.
void FillPaperSizeCombo(PAGECONTEXT* pCtx, HWND hWnd);
void FillOutputSizeCombo(PAGECONTEXT* pCtx, HWND hWnd);
void FillPaperSourceCombo(PAGECONTEXT* pCtx, HWND hWnd);
void FillOutputChoiceCombo(PAGECONTEXT* pCtx, HWND hWnd);
void FillPagesPerSheetCombo(PAGECONTEXT* pCtx, HWND hWnd);

// Refills every shared paper control the window has from the working copy
// (a control it lacks is skipped), shows and hides the dependent ones and
// enables the buttons; the working copy's sources of missing trays are put
// back to the fallback on the way.
void FillPaperPage(PAGECONTEXT* pCtx, HWND hWnd);

// The name of the sheet's paper at the form position (1-based), else the
// model's default paper; pszName holds SHEET_FORMNAME_UNITS units.
void GetPaperNameById(PAGECONTEXT* pCtx, HWND hWnd, WORD wPosition, LPWSTR pszName);
// The model keyword of the working copy's source into pszKeyword (at most
// SHEET_FORMNAME_UNITS units; left as it was when no slot has that source);
// the form overlay's tray code while overlay printing is on, else 0.
DWORD GetSourceKeyword(PAGECONTEXT* pCtx, HWND hWnd, LPWSTR pszKeyword);
// TRUE when the layout pictures can show the devmode's paper: a listed paper,
// or one not wider than long.
BOOL IsLayoutPaperUi(const DRVDEVMODE* pdm, const MODELDATA* pModel);
// TRUE when the output paper (or the paper) is listed or at least 127 mm long.
BOOL IsOutputPaperListed(PAGECONTEXT* pCtx, HWND hWnd);

// The fourteen conversion papers ("A4->B5" and its kin) and the papers of
// models of version 4 and later printed across ("A4 横" and the like).
BOOL IsConversionPaperName(LPCWSTR pszName);
BOOL IsRotatedPaperName(LPCWSTR pszName);
// The effective paper: the output paper when one is chosen, else the form.
LPCWSTR EffectivePaperName(const DRVDEVMODE* pdm);
void EffectivePaperSize(const DRVDEVMODE* pdm, LONG* plWidth, LONG* plLength);

// Texts of the paper types (tray and automatic sources; manual feed).
UINT TrayMediaStringId(INT nType);
UINT ManualMediaStringId(INT nType);
// Sources 1, 2, 3, 11 and 256 are trays.
BOOL IsTraySource(INT nSource);
// A held job needs the finisher or the hard disk.
BOOL IsHoldOptionInstalled(const DRVDEVMODE* pdm);

// The option-consistency pass over the working copy for a page or dialog
// window, with the sheet's own limits after it.
void ResolvePageConflicts(PAGECONTEXT* pCtx, HWND hWnd);

// The entry of the combo with exactly this text, or -1.
LRESULT FindComboEntryText(HWND hWnd, int id, LPCWSTR pszText);

// A string of the sheet's language module (empty when it has none).
void LoadPageString(const PAGECONTEXT* pCtx, UINT id, LPWSTR pszOut, int cchOut);
// The model's *PrinterName, the caption of the pages' messages.
LPCWSTR PrinterNameCaption(const PAGECONTEXT* pCtx);
// MessageBeep, then the language module's text id as a warning box under the
// caption (the printer-name caption when pszCaption is none).
INT ShowPageWarning(PAGECONTEXT* pCtx, HWND hWnd, UINT id, LPCWSTR pszCaption);
// The fixed caption "警告".
extern const WCHAR g_szWarningCaption[];
