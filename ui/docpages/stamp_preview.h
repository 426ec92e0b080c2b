// The stamp preview: a stamp record drawn on a miniature page as the stamp
// editor and the stamp-and-overlay page show it, the integer square root of
// its circle frame, and the checked reading of a stamp's bitmap file.
#pragma once

#include <windows.h>

#include "devmode.h"
#include "stamp_record.h"

// The owner-drawn preview list of the editor and the page.
#define IDC_STAMP_PREVIEW 3001

// The square root of n rounded down (1 for 0 and 1), worked in 64 bits.
INT IntegerSquareRoot(ULONGLONG n);

// What a bitmap file's bytes are as a stamp.
#define STAMPBMP_OK 0
#define STAMPBMP_NOTBITMAP 1  // does not begin with "BM"
#define STAMPBMP_DAMAGED 2    // headers, dimensions or pixels do not fit the file
#define STAMPBMP_NOFILE 3     // does not open
#define STAMPBMP_SHORT 4      // reads short

// Stamp bitmaps are at most this many pixels wide and high.
#define STAMPBMP_MAX_SIDE 32767

// A bitmap file checked for drawing: its header (a plain BITMAPINFOHEADER
// with the colour table behind it) and its rows, both inside the file.
typedef struct _STAMPBITMAP {
    BITMAPINFO* pInfo;  // global heap; StampBitmapFree gives it back
    const BYTE* pBits;  // inside pFile
    BYTE* pFile;        // global heap: the whole file
    DWORD cbFile;
    LONG lWidth;
    LONG lHeight;  // rows, without the sign of the direction
} STAMPBITMAP;

// Checks a bitmap file's bytes: "BM", the file and info headers inside the
// file, a BITMAPINFOHEADER or a later one, one plane, an uncompressed format
// of 1, 4, 8, 16, 24 or 32 bits, sides from 1 to STAMPBMP_MAX_SIDE, the colour
// table between the header and the pixels, and every row inside the file.
// On STAMPBMP_OK and with pView, pView gets the header copy (to be freed) and
// the rows; pFile and cbFile stay the caller's.
INT CheckStampBitmapBytes(const BYTE* pFile, DWORD cbFile, STAMPBITMAP* pView);

// Reads the file whole and checks it. STAMPBMP_OK: *pBitmap holds it.
INT ReadStampBitmapFile(LPCWSTR pszPath, STAMPBITMAP* pBitmap);
void StampBitmapFree(STAMPBITMAP* pBitmap);

// The record's grey by density code (3046 black ... 3041 white).
COLORREF StampPreviewColor(WORD wDensity);

// Draws the devmode's stamp record into the item rectangle as a page of the
// devmode's orientation with the stamp on it.
void DrawStampPreview(HDC hdc, const RECT* prcItem, const DRVDEVMODE* pdm);

// WM_MEASUREITEM of the preview list: one item as large as the control and
// a pixel, the control grown by 6 pixels both ways.
void MeasureStampPreview(HWND hDlg, MEASUREITEMSTRUCT* pMeasure);

// Puts the preview list's one item in again and repaints it.
void ResetStampPreview(HWND hDlg);

// The devmode's stamp record, copied out of and back into its bytes.
void GetDevmodeStamp(const DRVDEVMODE* pdm, STAMPRECORD* pRecord);
void SetDevmodeStamp(DRVDEVMODE* pdm, const STAMPRECORD* pRecord);
