// The form-overlay file's head (OVERLAYHEADER) and its application to the
// devmode: ApplyFormOverlay reads the head of the chosen .tq2 file and makes
// paper, output paper, orientation, source and margins match the form, or
// records in dwOverlayStatus why the overlay cannot be used.
#pragma once

#include <windows.h>

#include "devmode.h"

// Orientation letters of the overlay head (ASCII upper-case L and P).
#define OVERLAYORIENT_LANDSCAPE 0x4C
#define OVERLAYORIENT_PORTRAIT 0x50
#define OVERLAY_TAG "ZEV TX-PLATEN Form Object"
#define OVERLAYHEADER_SIZE 220  // bytes the settings library reads
#define OVERLAY_PATH_MAX 142    // bytes of an overlay path with its terminator

// The head of a form-overlay file. Texts are in the system ANSI code page,
// numbers little-endian.
typedef struct _OVERLAYHEADER {
    CHAR szFirstLine[64];    // 0: OVERLAY_TAG ended by a line feed
    BYTE abReserved64[4];    // 64
    CHAR szTitle[31];        // 68
    BYTE bReserved99;        // 99
    DWORD dwCreator;         // 100: 0 = the form-design product itself
    DWORD dwVersionHigh;     // 104: first two parts (high word, low word)
    DWORD dwVersionLow;      // 108: last two parts
    DWORD dwLanguage;        // 112: OVERLAYLANG_
    BYTE abReserved116[12];  // 116
    DWORD dwVersion2;        // 128: major in the high word, two-digit minor in the low word
    DWORD dwTrayCode;        // 132: OVERLAYTRAY_
    DWORD dwPaperCode;       // 136: OVERLAYPAPER_
    BYTE abReserved140[8];   // 140
    BYTE bOrientation;       // 148: OVERLAYORIENT_LANDSCAPE or OVERLAYORIENT_PORTRAIT
    BYTE abReserved149[3];   // 149
    DWORD dwOutPaperCode;    // 152: OVERLAYPAPER_
    BYTE abReserved156[8];   // 156
    BYTE bOutOrientation;    // 164: OVERLAYORIENT_LANDSCAPE or OVERLAYORIENT_PORTRAIT
    BYTE abReserved165[52];  // 165
    BYTE bMarginFlag;        // 217: OVERLAYMARGIN_STANDARD means standard margins
    BYTE abReserved218[2];   // 218
} OVERLAYHEADER, *POVERLAYHEADER;

static_assert(sizeof(OVERLAYHEADER) == OVERLAYHEADER_SIZE, "OVERLAYHEADER is 220 bytes");
static_assert(offsetof(OVERLAYHEADER, szTitle) == 68);
static_assert(offsetof(OVERLAYHEADER, dwCreator) == 100);
static_assert(offsetof(OVERLAYHEADER, dwVersionHigh) == 104);
static_assert(offsetof(OVERLAYHEADER, dwVersionLow) == 108);
static_assert(offsetof(OVERLAYHEADER, dwLanguage) == 112);
static_assert(offsetof(OVERLAYHEADER, dwVersion2) == 128);
static_assert(offsetof(OVERLAYHEADER, dwTrayCode) == 132);
static_assert(offsetof(OVERLAYHEADER, dwPaperCode) == 136);
static_assert(offsetof(OVERLAYHEADER, bOrientation) == 148);
static_assert(offsetof(OVERLAYHEADER, dwOutPaperCode) == 152);
static_assert(offsetof(OVERLAYHEADER, bOutOrientation) == 164);
static_assert(offsetof(OVERLAYHEADER, bMarginFlag) == 217);

#define OVERLAYLANG_QRIX 1
#define OVERLAYLANG_QRIXLEVEL2 2
#define OVERLAYLANG_306QX 0x10000

#define OVERLAYPAPER_BYSIZE 0
#define OVERLAYPAPER_POSTCARD 1
#define OVERLAYPAPER_LETTER 2
#define OVERLAYPAPER_10INCH 16
#define OVERLAYPAPER_15INCH 32  // long paper
#define OVERLAYPAPER_A5 256
#define OVERLAYPAPER_A4 512
#define OVERLAYPAPER_A3 1024
#define OVERLAYPAPER_B5 4096
#define OVERLAYPAPER_B4 8192
#define OVERLAYPAPER_2A4 0x80000200  // two A4 pages on one sheet (output only)
#define OVERLAYPAPER_2B5 0x80001000  // two B5 pages on one sheet (output only)

#define OVERLAYTRAY_AUTO 0
#define OVERLAYTRAY_1 1
#define OVERLAYTRAY_2 256
#define OVERLAYTRAY_3 0x10000
#define OVERLAYTRAY_4 16
#define OVERLAYTRAY_5 4096
#define OVERLAYTRAY_6 0x100000
#define OVERLAYTRAY_INLET1 0x1000000
#define OVERLAYTRAY_INLET2 0x10000000

#define OVERLAYMARGIN_STANDARD 0x10

// The overlay file's path: szOverlayFolder, a backslash when the folder does
// not end with one, szOverlayName and ".tq2", into cbOut bytes. Each field is
// read only within its own extent. FALSE (output empty) when a field has no
// terminator inside its extent, the path does not fit, the name holds a path
// separator, or the folder names the device namespace (\\.\ or \\?\).
BOOL BuildFormOverlayPath(LPSTR pszOut, DWORD cbOut, const DRVDEVMODE* pdm);

// Copies the first OVERLAYHEADER_SIZE bytes of the overlay file at the ANSI
// path (at most OVERLAY_PATH_MAX bytes with the terminator). FALSE when the
// path is too long, the file cannot be mapped, or it is shorter than a head.
BOOL ReadFormOverlayHeader(OVERLAYHEADER* pHeader, LPCSTR pszPath);

// Makes the devmode match the overlay's head when overlay printing is on, and
// sets dwOverlayStatus (0 when applied or off). wTrayNumbering is the
// DEVICEINFO's tray-numbering word (0 without device information). TRUE when
// the overlay was applied.
BOOL ApplyFormOverlay(DRVDEVMODE* pdm, HANDLE hPrinter, const struct _MODELDATA* pModel, WORD wTrayNumbering);

// The paper pair of a head: the form name and the output paper (empty for none);
// FALSE for a pair the driver does not support.
BOOL MapOverlayPaperPair(DWORD dwPaperCode, DWORD dwOutPaperCode, LPCWSTR* ppszForm, LPCWSTR* ppszOutPaper);
