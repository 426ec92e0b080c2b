// Page setup between pages (paper, tray, orientation, duplex, form overlay),
// the setup of blank lead and tail sheets, the job trailer, and the rendering
// module's own reader of the form-overlay file, which lets the overlay decide
// paper, source, orientation and margins when the PDEV is built.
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
// The job trailer: a partly filled N-up sheet ended, the tail sheet, the
// return to the automatic tray and the printer reset. Returns TRUE.
BOOL WriteJobTrailer(PDEV* pPdev);
// The paper command FS 'f' for the source, a copy of the sheet paper and the
// orientation code (1 portrait, 2 landscape), in one write.
void SendPaperSelect(PDEV* pPdev, const MODELDATA* pModel, WORD wSource, const PAPERRECORD* pSheet,
                     WORD wOrientCode);
// The duplex command (one-sided, or both sides with the binding edge).
void SendDuplexMode(PDEV* pPdev);

// The MP flags of the MP-compatible mode: the high word of printer data
// DEV_MPCOMPATIBLE when its low word is 8001, bit MPFLAG_COMPATIBLE kept only
// when the Feeder2 slot is installed; 0 otherwise.
DWORD GetMpFlags(HANDLE hPrinter, const DRVDEVMODE* pdm);
#define MPCOMPATIBLE_TAG 8001
#define MPFLAG_COMPATIBLE 0x8

// ---------------------------------------------------------------------------
// Tray and paper words of the paper command
// ---------------------------------------------------------------------------
enum {
    TRAY_OTHER = 0,  // a tray without a word (MSF, ENV, ...)
    TRAY_AUTO,       // "FEEDERAUTO" (the model files' "AutoSelect")
    TRAY_FEEDER1,
    TRAY_FEEDER2,
    TRAY_FEEDER3,
    TRAY_FEEDER4,
    TRAY_FEEDER5,
    TRAY_MANUAL,
    TRAY_MP,
    TRAY_GROUPA,
    TRAY_GROUPB,
};
// The tray an *InputSlot name stands for (compared without regard to case).
DWORD GetTrayOfName(LPCWSTR pszName);
// The tray's word, in MP-compatible mode or not; none for a tray without one.
LPCSTR GetTrayWord(DWORD dwTray, BOOL fMpCompatible);
// The paper word of a paper code; none for a code without one. Codes 125-141
// have words on models of *Version 4 and later.
LPCSTR GetPaperWord(DWORD dwPaperCode, DWORD dwModelVersion);
// The tray of a source: the name of the *InputSlot row with that value, else
// the *DefaultInputSlot name.
DWORD GetTrayOfSource(const MODELDATA* pModel, WORD wSource);

// ---------------------------------------------------------------------------
// Form overlay
// ---------------------------------------------------------------------------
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
#define OVH_LINESPACING 188   // 3 bytes for the line-spacing command (ESC L)
#define OVH_SLASHVALUE 192    // 3 bytes for ESC '/'
#define OVH_TVALUE 196        // 2 bytes for ESC 'T'
#define OVH_SBFONT 202
#define OVH_S2VALUE 204       // 4 bytes
#define OVH_P2VALUE 208       // 3 bytes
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
