// The escapes of the rendering module: the standard printer escapes GDI passes
// through ExtEscape and the private DRVESC_ codes through which the
// printer-interface module and DrvNextBand exchange stamps, page labels,
// credentials, the layout and the application's device context.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "page_label.h"

typedef struct _PDEV PDEV;

// ---------------------------------------------------------------------------
// Private escape codes and the sizes they take
// ---------------------------------------------------------------------------
#define DRVESC_GETSTAMP 9000  // out: a STAMPRECORD, in every mode
#ifndef DRVESC_GETSTAMPBAND
#define DRVESC_GETSTAMPBAND 9001  // out: a STAMPRECORD in banding mode
#endif
#define DRVESC_SETAPPDC 9006      // in: the application's device context
#define DRVESC_GETPAGELABEL 9100  // out: the page label as a STAMPRECORD
#ifndef DRVESC_GETPAGELABELBAND
#define DRVESC_GETPAGELABELBAND 9101  // out: the same in banding mode
#endif
#define DRVESC_SETJOBACCOUNT 9200  // in: a whole DRVDEVMODE (print-time credentials)
#define DRVESC_SETHOSTINFO 9998    // in: the 328-byte host block
#define DRVESC_SETLAYOUT 9999      // in: a whole DRVDEVMODE (layout, copies, label, stamp)

#define ESCAPE_ERROR 0xFFFFFFFFu         // a wrong size or a missing buffer
#define ESCAPE_MAX_COPIES 999            // SETCOPYCOUNT's highest count
#define ESCAPE_TECHNOLOGY "QRIX Level2"  // GETTECHNOLOGY's answer, sent with its zero
#define ESCAPE_HDC_SIZE 8                // DRVESC_SETAPPDC's input

// TRUE for the codes QUERYESCSUPPORT reports: 8, 17, 19, 20, 9000-9006,
// 9100-9102, 9200, 9998 and 9999 (9002-9005 and 9102 have no action and
// DrvEscape answers 0 for them).
BOOL IsEscapeSupported(ULONG iEsc);
