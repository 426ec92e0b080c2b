// The state of one property sheet (or one call without a sheet): the four
// devmode copies the pages edit, the printer's papers, names and device
// information; and the page context every page and page dialog receives.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "alloc_list.h"
#include "device_info.h"
#include "devmode.h"
#include "job_accounting_store.h"
#include "model_data.h"

#define SHEETSTATE_MAGIC 0x19710104u

// Sheet flags.
#define SHEET_MAYEDIT 0x1
#define SHEET_MAYWRITEDATA 0x2
#define SHEET_DEVICE 0x10
#define SHEET_DOCUMENT 0x20
#define SHEET_ADVANCED 0x40
#define SHEET_USERDEFAULT 0x100

#define SHEET_NAME_UNITS 260
#define SHEET_USER_UNITS 21
#define SHEET_FORMNAME_UNITS 64

typedef struct _PAPERSIZE {
    LONG lWidth;   // 0.1 mm
    LONG lLength;  // 0.1 mm
} PAPERSIZE;

struct _PAGECONTEXT;

typedef struct _SHEETSTATE {
    DWORD dwMagic;      // SHEETSTATE_MAGIC in a sheet; 0 without one
    DWORD dwFlags;      // SHEET_*
    PALLOCLIST pList;   // owns this record and all the sheet allocates
    HANDLE hPrinter;    // the caller's handle (none without a sheet)
    HMODULE hLanguage;  // the language module, or none
    HANDLE hComPropSheet;
    LONG_PTR(CALLBACK* pfnComPropSheet)(HANDLE, UINT, LPARAM, LPARAM);
    DWORD dwUiLanguage;  // 1041 or 1033
    DWORD cPapers;
    WORD* pwFormPositions;  // 1-based positions in the spooler's form list
    PAPERSIZE* pPaperSizes;
    WCHAR (*pszPaperNames)[SHEET_FORMNAME_UNITS];
    WCHAR szDriverPath[SHEET_NAME_UNITS];
    WCHAR szHelpFile[SHEET_NAME_UNITS];
    WCHAR szPrinterName[SHEET_NAME_UNITS];
    WCHAR szUserName[SHEET_USER_UNITS];
    DRVDEVMODE dmDefault;  // the driver's defaults
    DRVDEVMODE dmWorking;  // what the pages show and edit
    DRVDEVMODE dmScratch;  // what an open page dialog edits
    DRVDEVMODE dmApplied;  // as of the last apply; what goes back
    DEVICEINFO deviceInfo;
    MODELDATA* pModel;
    ACCOUNTSNAPSHOT accounts;     // the printer's and the user's job-accounting sets
    struct _PAGECONTEXT* pPages;  // the pages' context, once they are added
    BOOL fAccountsChanged;        // the user-identification dialog changed the snapshot
} SHEETSTATE;

// Page-context flags.
#define PAGECTX_READONLY 0x1
#define PAGECTX_SUMMARYDIALOG 0x2
#define PAGECTX_HOLDOK 0x4
#define PAGECTX_HOLDCANCEL 0x8
#define PAGECTX_MOPYING 0x80000000u
// The sheet was refused while pages holding the context were out: the last
// page's release frees the sheet.
#define PAGECTX_SHEETREFUSED 0x40000000u

#define PAGECTX_TREE_ITEMS 128
#define PAGECTX_ICONS 57
#define PAGECTX_LAYOUT_BYTES 768

// The summary tree's list: (level, string id) pairs ended by level -1.
typedef struct _SUMMARYENTRY {
    INT nLevel;
    INT nStringId;
} SUMMARYENTRY;

typedef struct _PAGECONTEXT {
    DWORD dwFlags;  // PAGECTX_*
    SHEETSTATE* pSheet;
    HANDLE hPage;  // the last page added; passed with CPSFUNC_SET_RESULT
    HWND hSheet;   // the property-sheet frame, stored at PSN_SETACTIVE
    HWND hSummaryTree;
    HIMAGELIST hSmallImages;  // 16 x 18: icons 700..773
    WNDPROC pfnTreeProc;
    HFONT hBoldFont;
    HTREEITEM ahTreeItems[PAGECTX_TREE_ITEMS];
    DWORD adwSmallImage[PAGECTX_TREE_ITEMS];  // index of icon 700 + k
    const SUMMARYENTRY* pSummary;
    HWND hExtraWindow;
    alignas(8) BYTE abLayout[PAGECTX_LAYOUT_BYTES];  // the layout dialog's state (LAYOUTSTATE)
    HIMAGELIST hLargeImages;                         // 32 x 32: icons 600..620
    HICON ahIcons[PAGECTX_ICONS];
    HWND hHelpTarget;  // the control the help menu was last opened for
    HWND hOwner;       // owner of a print-time dialog on a worker thread
    DWORD dwReserved;
    DWORD dwHelpId;  // the help id last looked up
    LONG cPages;     // pages created that hold the context
} PAGECONTEXT;

// A sheet's state for the printer and the caller's devmode (or none): the
// papers, names, device information and the four copies; none when the model
// data, the printer's or driver's information, the forms or memory are missing.
SHEETSTATE* CreateSheetState(HANDLE hPrinter, const DEVMODEW* pdmIn);
// The state of a call without a sheet: only the working and applied copies.
SHEETSTATE* CreateSheetStateNoUi(HANDLE hPrinter, const DEVMODEW* pdmIn);
// Gives back the model data and the language module and frees the state with
// everything in its list. Accepts none.
void FreeSheetState(SHEETSTATE* pSheet);

// The printer's device settings into a devmode of the sheet, with the sheet's
// job-accounting sets; and back, with the sheet's device information.
void LoadSheetDeviceSettings(SHEETSTATE* pSheet, DRVDEVMODE* pdm);
void SaveSheetDeviceSettings(SHEETSTATE* pSheet, const DRVDEVMODE* pdm);

// The devmode the pages start from again after a change of the device
// information: reset, probed and laid in, then settled (no page, no dialog).
void RefreshWorkingCopy(SHEETSTATE* pSheet);
// What an accepted sheet does with the applied copy: the form overlay, the
// constraints, the device information (with the right to write printer data),
// the printer data and the tray list.
void SettleAppliedCopy(SHEETSTATE* pSheet);

// The sheet's paper list built again from the spooler's forms, as the sheet
// state builds it (after a form was added). FALSE leaves the old list.
BOOL RebuildSheetPapers(SHEETSTATE* pSheet);

// TRUE when a form of the enumerated list belongs in the sheet's paper list.
BOOL IsSheetPaper(const FORM_INFO_1W* pForm, DWORD dwModelVersion);
