// Job settings: the job's devmode built from the application's, with the
// form, the paper printed on, the geometry and the TrueType substitution
// table that follow from it (paper_table.h, page_geometry.h). DrvEnablePDEV
// builds them once; DrvStartDoc, DrvResetPDEV and the layout escape repeat
// the zoom and geometry steps.
#pragma once

#include <windows.h>

#include "pdev.h"

// The PDEV's job state from the application's devmode (InitPdevState first).
// FALSE when memory runs out.
BOOL InitPdevFromDevmode(PDEV* pPdev, const DEVMODEW* pdmApp, LPCWSTR pwszDeviceName);

// Printable width and height of a paper record in micrometres.
inline LONG PrintableWidth(const PAPERRECORD* pr) { return pr->rclPrintable.right - pr->rclPrintable.left; }
inline LONG PrintableHeight(const PAPERRECORD* pr) { return pr->rclPrintable.bottom - pr->rclPrintable.top; }
// The job's resolution in dpi.
inline SHORT JobDpi(const PDEV* pPdev) { return pPdev->dm.dm.dmPrintQuality; }
