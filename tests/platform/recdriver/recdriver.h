// The recording test driver's control exports, which tests reach through
// GetProcAddress on the loaded module: its configuration and the log of the
// DDI calls it received (one line per call).
#pragma once

#include "windows.h"

struct RECDRIVERCONFIG {
    BOOL banding;    // make a banding surface (1 bpp, marked) instead of a device surface
    LONG pageWidth;  // pixels
    LONG pageHeight;
    LONG bandHeight;  // rows per band in banding mode
    LONG dpi;
    DWORD failCalls;   // RECFAIL_ bits: calls that answer FALSE (to see GDI hand them to the engine)
    BOOL deviceFonts;  // report one device font
};

#define RECFAIL_STROKEPATH 0x1
#define RECFAIL_TEXTOUT 0x2
#define RECFAIL_BITBLT 0x4
#define RECFAIL_ENDDOC 0x8  // DrvEndDoc of a document that is not aborted

typedef void (*RECDRIVERCONFIGUREFN)(const RECDRIVERCONFIG*);  // "RecDriverConfigure"
typedef const char* (*RECDRIVERLOGFN)();                       // "RecDriverLog"
typedef void (*RECDRIVERCLEARFN)();                            // "RecDriverClear"

// The private escape the driver echoes: it copies the input to the output and
// answers the input size.
#define RECESC_ECHO 9999
// Gives the driver a device context to draw on inside each band (8 bytes).
#define RECESC_SETAPPDC 9006
