// The job trailer: the end of the QRIX data and the PJL job's close.
#pragma once

#include <windows.h>

#include "devmode.h"

typedef struct _PDEV PDEV;

// The job trailer: a partly filled N-up sheet ended, the tail sheet, the
// return to the automatic tray and the printer reset. Returns TRUE.
BOOL WriteJobTrailer(PDEV* pPdev);
