// Form-overlay files: their settings laid into the job's devmode, their head
// read and checked, their path, and their data embedded in the stream.
#pragma once

#include <windows.h>

#include "devmode.h"

typedef struct _PDEV PDEV;

#define OVERLAY_HEADER_BYTES 256    // the head the rendering module reads
#define OVERLAY_PATH_BYTES 142      // an overlay path with its terminator
#define OVERLAY_ORIENTFROMFILE 0x4  // wOverlayFlags: the file decides the orientation

// Offsets inside the 256-byte head.
#define OVH_LANGUAGE 112
#define OVH_TRAYBITS 132
#define OVH_PAPERBITS 136
#define OVH_ORIENTATION 148
#define OVH_OUTPAPERBITS 152
#define OVH_BODYSTART 168
#define OVH_BODYEND 172
#define OVH_PRINTMODE 184
#define OVH_LINESPACING 188  // 3 bytes for the line-spacing command (ESC L)
#define OVH_SLASHVALUE 192   // 3 bytes for ESC '/'
#define OVH_TVALUE 196       // 2 bytes for ESC 'T'
#define OVH_SBFONT 202
#define OVH_S2VALUE 204  // 4 bytes
#define OVH_P2VALUE 208  // 3 bytes
#define OVH_P2SUFFIX 211
#define OVH_DBFONT 212
#define OVH_CENTRIES 216
#define OVH_MARGINFLAGS 217

// Starts the form overlay on the page: the overlay body embedded from the
// file, then the print environment the head gives. FALSE without output when
// dwOverlayStatus forbids the overlay; TRUE when the start was written.
BOOL EmbedFormOverlay(PDEV* pPdev);
// The overlay file's path into a 142-byte ANSI buffer (cleared first). 0 when
// a path was built; otherwise dwOverlayStatus says why when overlay printing
// is on (0x80000 no folder, 0x20000 no name, 0x40000 a path that cannot be
// made within the buffer).
DWORD BuildOverlayFilePath(DRVDEVMODE* pdm, LPSTR pszPath);
// TRUE when the head starts with "ZEV" and names the printer language 2.
BOOL IsOverlayHeaderValid(const BYTE* pbHeader);
// Reads the file's head: an unreadable file (or one shorter than a head) adds
// 0x40000 to dwOverlayStatus, a head that is not valid 0x100. TRUE for a
// valid head.
BOOL ReadOverlayHeader(PDEV* pPdev, LPCSTR pszPath, DRVDEVMODE* pdm);
// Lets the overlay file decide form, source, margins and orientation of the
// job's devmode; called while the PDEV is built, before the settings are
// resolved. A head that is not valid switches overlay printing off.
void ApplyOverlayFileSettings(PDEV* pPdev, HANDLE hPrinter, DRVDEVMODE* pdm, MODELDATA* pModel);
// The paper code of the head's form and output paper bits (101 for a pair
// without one).
DWORD MapOverlayPaperCode(DWORD dwFormBits, DWORD dwOutputBits);
