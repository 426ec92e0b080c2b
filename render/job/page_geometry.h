// Page geometry of a job: the N-up zoom and cells, the layout shifts of front
// and back pages, and the printable size in dots.
#pragma once

#include <windows.h>

#include "pdev.h"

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
