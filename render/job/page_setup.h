// Page setup between pages (paper, tray, orientation, duplex, form overlay)
// and the setup of blank lead and tail sheets. The trailer, the trays' and
// papers' words and the overlay file have their own headers (job_trailer.h,
// media_tables.h, overlay_embed.h).
#pragma once

#include <windows.h>

#include "devmode.h"

typedef struct _PDEV PDEV;
typedef struct _PAPERRECORD PAPERRECORD;

// ---------------------------------------------------------------------------
// Page setup and trailer
// ---------------------------------------------------------------------------

// The page-setup block; called when the page settings changed (psCur against
// psLast). Returns TRUE.
BOOL WritePageSetup(PDEV* pPdev);
// Page setup for a blank lead or tail sheet from the given source. Returns TRUE.
BOOL WriteCoverPageSetup(PDEV* pPdev, WORD wSource);
// The paper command FS 'f' for the source, a copy of the sheet paper and the
// orientation code (1 portrait, 2 landscape), in one write.
void SendPaperSelect(PDEV* pPdev, const MODELDATA* pModel, WORD wSource, const PAPERRECORD* pSheet, WORD wOrientCode);
// The duplex command (one-sided, or both sides with the binding edge).
void SendDuplexMode(PDEV* pPdev);

// The MP flags of the MP-compatible mode: the high word of printer data
// DEV_MPCOMPATIBLE when its low word is 8001, bit MPFLAG_COMPATIBLE kept only
// when the Feeder2 slot is installed; 0 otherwise.
DWORD GetMpFlags(HANDLE hPrinter, const DRVDEVMODE* pdm);
#define MPCOMPATIBLE_TAG 8001
#define MPFLAG_COMPATIBLE 0x8

// ---------------------------------------------------------------------------
// Trays
// ---------------------------------------------------------------------------
// The tray of a source: the name of the *InputSlot row with that value, else
// the *DefaultInputSlot name.
DWORD GetTrayOfSource(const MODELDATA* pModel, WORD wSource);
