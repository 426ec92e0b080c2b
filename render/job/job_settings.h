// Job settings, paper and page geometry: the job's devmode built from the
// application's, the form and the paper printed on, the zoom, the N-up cells,
// the layout shifts, the printable size and the TrueType substitution table.
// DrvEnablePDEV builds them once; DrvStartDoc, DrvResetPDEV and the layout
// escape repeat the zoom and geometry steps.
#pragma once

#include <windows.h>

#include "pdev.h"

// The PDEV's job state from the application's devmode (InitPdevState first).
// FALSE when memory runs out.
BOOL InitPdevFromDevmode(PDEV* pPdev, const DEVMODEW* pdmApp, LPCWSTR pwszDeviceName);

// Fills the record for a form name: from the paper-name table and the model
// paper table in use, else the spooler's forms, else A4 of the model table.
void LookupFormSize(PDEV* pPdev, PAPERRECORD* pRecord, LPCWSTR pszName);
// Fills the record of the paper printed on (prSheet).
void SelectOutputPaper(PDEV* pPdev, PAPERRECORD* pRecord);
// The driver's paper code of a name in the paper-name table; 0 when it is not
// there. The canonical name of that code (the first row with it) goes to
// pszCanonical (32 units) when given.
DWORD FindPaperCode(PDEV* pPdev, LPCWSTR pszName, LPWSTR pszCanonical);
// The canonical name of a paper code into pszName (32 units); FALSE when no
// row has the code.
BOOL GetPaperCodeName(PDEV* pPdev, DWORD dwCode, LPWSTR pszName);

// The N-up zoom that fits the form's printable area into a cell of the
// sheet, 10..400 percent.
WORD ComputeScalePercent(PDEV* pPdev, const PAPERRECORD* pForm, const PAPERRECORD* pSheet);
// The N-up cells, rclMargin and ptlMargin (2-up has its own cell orders).
void LayoutNupCells(PDEV* pPdev);
void LayoutTwoUpCells(PDEV* pPdev);
// wZoomPct, and the cells when N-up is on.
void SelectNupZoom(PDEV* pPdev);
// The layout shifts of front and back pages.
void ComputePageGeometry(PDEV* pPdev);
// rclClipBounds and rclPageDots from prForm, cxPrintDots and cyPrintDots from
// prSheet (exchanged for the turned grids 2, 6 and 8).
void ComputePrintableDots(PDEV* pPdev);

// Columns by rows of an N-up page count, the longer side first (1 by 1 for
// counts without a grid).
void GetNupGrid(DWORD cNup, DWORD* pcLong, DWORD* pcShort);
// TRUE for the page counts whose cells are turned against the sheet (2, 6, 8).
BOOL IsTurnedNupCount(DWORD cNup);

// Printable width and height of a paper record in micrometres.
inline LONG PrintableWidth(const PAPERRECORD* pr) { return pr->rclPrintable.right - pr->rclPrintable.left; }
inline LONG PrintableHeight(const PAPERRECORD* pr) { return pr->rclPrintable.bottom - pr->rclPrintable.top; }
// The job's resolution in dpi.
inline SHORT JobDpi(const PDEV* pPdev) { return pPdev->dm.dm.dmPrintQuality; }
