// STAMPRECORD, the 780-byte description of a stamp or page label, the reader
// that takes a stamp by number from the user's stamp store, and the routine
// that draws a record on a device context through the stamp helper qvstmpx.
#pragma once

#include <windows.h>

#include <cstddef>

#include "devmode.h"
#include "helper_module.h"

// ---------------------------------------------------------------------------
// The record. A stored format: the registry store keeps the four texts in the
// system ANSI code page, the devmode and the private escapes in UTF-16, each
// within the same byte extent (the UTF-16 capacities are one unit less than
// the arrays below).
// ---------------------------------------------------------------------------
#define STAMP_NAME_CCH 65     // 130 bytes, at most 64 characters
#define STAMP_TEXT_CCH 129    // 258 bytes, at most 128 characters
#define STAMP_BITMAP_CCH 129  // 258 bytes, at most 128 characters
#define STAMP_FACE_CCH 32     // 64 bytes, at most 31 characters

typedef struct _STAMPRECORD {
    WORD wNumber;                          // 0: 1..20 in the store; 99 the built-in confidential mark
    WCHAR szName[STAMP_NAME_CCH];          // 2
    DWORD dwKind;                          // 132: STAMPKIND_
    WCHAR szText[STAMP_TEXT_CCH];          // 136
    WCHAR szBitmapPath[STAMP_BITMAP_CCH];  // 394
    DWORD dwPosition;                      // 652: 0..8, three by three, row by row
    WORD wSize;                            // 656: 0.1 point
    WORD wScale;                           // 658: percent (bitmaps)
    WORD wAngle;                           // 660: angle code 0..4
    WORD wWeight;                          // 662: font weight
    DWORD dwItalic;                        // 664
    WCHAR szFaceName[STAMP_FACE_CCH];      // 668
    DWORD dwDrawMode;                      // 732: handed to the stamp helper by the callers
    WORD wDensity;                         // 736: STAMPDENSITY_ code 3041..3046
    WORD wReserved738;                     // 738
    DWORD dwFirstPageOnly;                 // 740
    DWORD dwFrame;                         // 744: STAMPFRAME_ code 3065..3067
    DWORD dwOn;                            // 748
    RECTL rclPage;                         // 752: page area in device units, filled at print time
    DWORD dwResolution;                    // 768: dpi, filled at print time
    DWORD dwPageNumber;                    // 772: filled at print time
    DWORD dwTurned;                        // 776: STAMPREC_TURNED
} STAMPRECORD, *PSTAMPRECORD;

static_assert(sizeof(STAMPRECORD) == STAMPRECORD_BYTES, "STAMPRECORD is 780 bytes");
static_assert(offsetof(STAMPRECORD, szName) == STAMPREC_NAME);
static_assert(offsetof(STAMPRECORD, dwTurned) == STAMPREC_TURNED);
static_assert(offsetof(STAMPRECORD, dwKind) == 132);
static_assert(offsetof(STAMPRECORD, szText) == STAMPREC_TEXT);
static_assert(offsetof(STAMPRECORD, szBitmapPath) == STAMPREC_BITMAP);
static_assert(offsetof(STAMPRECORD, dwPosition) == 652);
static_assert(offsetof(STAMPRECORD, wSize) == 656);
static_assert(offsetof(STAMPRECORD, wScale) == 658);
static_assert(offsetof(STAMPRECORD, wAngle) == 660);
static_assert(offsetof(STAMPRECORD, wWeight) == 662);
static_assert(offsetof(STAMPRECORD, dwItalic) == 664);
static_assert(offsetof(STAMPRECORD, szFaceName) == STAMPREC_FACE);
static_assert(offsetof(STAMPRECORD, dwDrawMode) == 732);
static_assert(offsetof(STAMPRECORD, wDensity) == 736);
static_assert(offsetof(STAMPRECORD, dwFirstPageOnly) == 740);
static_assert(offsetof(STAMPRECORD, dwFrame) == 744);
static_assert(offsetof(STAMPRECORD, dwOn) == STAMPREC_ON);
static_assert(offsetof(STAMPRECORD, rclPage) == 752);
static_assert(offsetof(STAMPRECORD, dwResolution) == 768);
static_assert(offsetof(STAMPRECORD, dwPageNumber) == 772);

#define STAMPKIND_TEXT 0
#define STAMPKIND_BITMAP 1

#define STAMPNUMBER_CONFIDENTIAL 99  // the built-in confidential mark at print time
#define STAMP_STORE_MAX 20           // records the store keeps at most

// Angle codes (tenths of a degree given to the helper).
#define STAMPANGLE_MINUS90 0
#define STAMPANGLE_MINUS45 1
#define STAMPANGLE_ZERO 2
#define STAMPANGLE_PLUS45 3
#define STAMPANGLE_PLUS90 4

// Density codes: 3041 is white, each step 51 grey levels darker, 3046 black.
#define STAMPDENSITY_FIRST 3041
#define STAMPDENSITY_BLACK 3046

#define STAMPFRAME_NONE 3065
#define STAMPFRAME_CIRCLE 3066
#define STAMPFRAME_RECT 3067

// Frame shapes given to the helper.
#define STAMPSHAPE_NONE 0
#define STAMPSHAPE_CIRCLE 1
#define STAMPSHAPE_RECT 2

// The store: HKEY_CURRENT_USER, this key, a backslash and the printer's name
// (without a leading double backslash); the records one after another.
#define STAMP_STORE_KEY u"Software\\ZEV\\STAMP"
#define STAMP_STORE_VALUE u"STAMP_Info"

// ---------------------------------------------------------------------------
// The stamp helper qvstmpx (beside the rendering module, loaded for each
// drawing). The functions ending in Z take the same arguments; the band
// drawing of the rendering module uses them. Texts are in the system ANSI
// code page; the page area is given as its width and height.
// ---------------------------------------------------------------------------
#define STAMP_HELPER_NAME u"qvstmpx.dll"

typedef INT(WINAPI* PFN_DRVSTAMPSTRING)(HDC hdc, LPCSTR pszText, DWORD dwPosition, INT iSize, INT iAngle, INT iWeight,
                                        DWORD dwItalic, LPCSTR pszFace, DWORD dwDrawMode, COLORREF crColor, INT iFrame,
                                        LONG lPageWidth, LONG lPageHeight, DWORD dwResolution);
typedef INT(WINAPI* PFN_DRVSTAMPBITMAP)(HDC hdc, LPCSTR pszPath, DWORD dwPosition, INT iScale, DWORD dwDrawMode,
                                        INT iReserved, LONG lPageWidth, LONG lPageHeight, DWORD dwResolution);

#define STAMP_STRING_TEXT_MAX 255  // ANSI bytes of the text given to the helper
#define STAMP_STRING_FACE_MAX 63   // ANSI bytes of the face
#define STAMP_BITMAP_PATH_MAX 255  // ANSI bytes of the bitmap path

// The codes of the record as the helper takes them.
INT StampAngleTenths(WORD wAngleCode);      // 0..4 -> -900, -450, 0, 450, 900; other codes 0
BYTE StampDensityGrey(WORD wDensity);       // 3041 -> 255 ... 3045 -> 51, any other 0
COLORREF StampDensityColor(WORD wDensity);  // the grey level in red, green and blue
INT StampFrameShape(DWORD dwFrame);         // 3066 -> 1, 3067 -> 2, any other 0

// ---------------------------------------------------------------------------
// Reading the store
// ---------------------------------------------------------------------------

// The store's key below HKEY_CURRENT_USER for the printer, into cchOut units:
// STAMP_STORE_KEY, a backslash and the printer's name without a leading "\\".
// FALSE when the printer information cannot be read or the path does not fit.
BOOL BuildStampStoreKey(HANDLE hPrinter, LPWSTR pszOut, DWORD cchOut);

// The store's whole value (GlobalFree) and its size in *pcb; its type and
// whether it came from the printer-data copy when asked. The printer data
// stands in only when the user's key opens and holds no value; null when the
// printer's name cannot be had, the key does not open, the value cannot be
// read or memory runs out. An empty value is present: a block, *pcb 0.
LPBYTE ReadStampStoreValue(HANDLE hPrinter, LPDWORD pcb, LPDWORD pdwType, BOOL* pbFromPrinterData);

// Copies the first stored record with the number into *pRecord, its texts
// converted to UTF-16. The printer-data value STAMP_Info stands in only when
// the user's key holds no STAMP_Info value at all; when the key cannot be
// opened or the value cannot be read, nothing is read. *pRecord is untouched
// and FALSE is returned when no record is found.
BOOL LoadStampRecord(HANDLE hPrinter, WORD wNumber, STAMPRECORD* pRecord);

// Converts the four texts of a record read from the store from the system
// ANSI code page to UTF-16 in place, each cut to its UTF-16 capacity and
// terminated. A text with no terminator inside its extent (the store always
// writes one) becomes empty.
void ConvertStampRecordText(STAMPRECORD* pRecord);

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

// Draws the record with CallStampDll when its on word is set and it is for
// every page or the page number is 1. Always returns 1.
INT StampOnPage(HDC hdc, HANDLE hPrinter, const STAMPRECORD* pRecord, DWORD dwDrawMode, BOOL bVariantZ);

// Loads the stamp helper from the driver's folder, draws the record with the
// string or bitmap function (the Z ones when bVariantZ is set), frees the
// helper and returns its result; 0 when the helper or its function is missing.
INT CallStampDll(HDC hdc, HANDLE hPrinter, const STAMPRECORD* pRecord, DWORD dwDrawMode, BOOL bVariantZ);
