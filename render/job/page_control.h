// Document, page and band control: when the job header, the page-setup blocks
// and the sheet ends go into the stream, and the page, cell and sheet
// counters. The DDI entries (DrvStartDoc ...
// DrvNextBand) are in doc_control.cpp, page_control.cpp and band_control.cpp.
#pragma once

#include <windows.h>

typedef struct _PDEV PDEV;

// The page's output has been made by DrvNextBand (band drawn, page counted,
// sheet ended when owed); DrvSendPage then neither counts nor ends the sheet
// again. A job-state bit of page control only.
#define JOBSTATE_PAGEBANDED 0x1000

// The private escapes DrvNextBand asks for the band's stamp and page label.
#ifndef DRVESC_GETSTAMPBAND
#define DRVESC_GETSTAMPBAND 9001
#endif
#ifndef DRVESC_GETPAGELABELBAND
#define DRVESC_GETPAGELABELBAND 9101
#endif

// ---------------------------------------------------------------------------
// Page start and sheet end
// ---------------------------------------------------------------------------

// The job header on the job's first output and a page-setup block whenever
// the page settings changed; every drawing call, DrvSendPage and DrvNextBand
// call it first.
void BeginPageIfNeeded(PDEV* pPdev);
// The same for PASSTHROUGH data: no cover switching, no vector scale and no
// orientation kept for cover sheets.
void BeginPageForEscape(PDEV* pPdev);
// Fills psCur from the job and compares it with psLast; TRUE on a change.
BOOL ComparePageSettings(PDEV* pPdev);
// The end of a printed side: CR FF unless nothing was drawn on it. TRUE.
BOOL EndSheet(PDEV* pPdev);
// The printer's download memory reset (BC 21 00 00) on a downloading model
// not at 240 dpi; the result of the write (TRUE when nothing is owed).
BOOL ResetDownloadMemory(PDEV* pPdev);
// The side number (iSheet + 1) and the last sides of the first and second
// cover ranges.
void GetSheetPageNumbers(PDEV* pPdev, DWORD* pdwSide, DWORD* pdwFirst, DWORD* pdwSecond);
// The cover-sheet source of the current side into the job's devmode and the
// page settings being built.
void SwitchCoverSource(PDEV* pPdev);
// The page counting of a page end: TRUE when the sheet is complete.
BOOL CountPage(PDEV* pPdev);
// The N-up frame (or nothing for a frame kind that draws none) of the
// current cell, when the sheet carries ink; the frame is drawn with N-up
// held at 1 and the turned-page values exchanged.
void DrawPageFrame(PDEV* pPdev);
