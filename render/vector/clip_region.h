// The printer's clip for the vector layer: the clip iterator every drawing
// call walks its CLIPOBJ with, the clip rectangle and the clip path with their
// caches, and the nibble-packed point coding of clip paths and paths.
#pragma once

#include <windows.h>
#include <winddi.h>

typedef struct _PDEV PDEV;

// ---------------------------------------------------------------------------
// The clip iterator
// ---------------------------------------------------------------------------

// Result bits of NextClipRegion.
#define CLIPREGION_PRODUCED 0x1  // a region is in force: draw the object once for it
#define CLIPREGION_MORE 0x2      // more regions follow: call again after drawing

// Sets up the printer's clip for the next region of pco (none: the whole
// page) and gives the region's rectangle in page dots in *prclRegion (may be
// null). *pdwEnum is the caller's enumeration word, 1 before the first call.
// The caller sets PDEVSTATE_FILLONLY and PDEVSTATE_CLIPTOREGION before each
// call, draws once for every call that produced a region and stops after
// the call that reports no more:
//
//     DWORD dwEnum = 1, dwResult;
//     do {
//         pPdev->dwDevState |= PDEVSTATE_FILLONLY | PDEVSTATE_CLIPTOREGION;
//         dwResult = NextClipRegion(pPdev, pco, &rcl, &dwEnum);
//         if (!(dwResult & CLIPREGION_PRODUCED)) break;
//         ... draw ...
//     } while (dwResult & CLIPREGION_MORE);
//
// A complex region goes out as one clip path while PDEVSTATE_CLIPPATH is set
// and the printer can take it; otherwise region by region as rectangles.
DWORD NextClipRegion(PDEV* pPdev, CLIPOBJ* pco, RECTL* prclRegion, DWORD* pdwEnum);

// ---------------------------------------------------------------------------
// Clip rectangle and clip path
// ---------------------------------------------------------------------------

// The printer's clip rectangle for a page rectangle (clamped to the page; a
// rectangle wholly off the page clips to the page), B1 or B2 after a move,
// unless the printer holds it already. Forgets a cached clip path.
void SetClipRectangle(PDEV* pPdev, RECTL* prcl);
// TRUE when the printer rectangle prcl (position after its move, right and
// bottom adding width and height) is the one last sent; sets bClipChanged.
BOOL IsClipRectUnchanged(PDEV* pPdev, const RECTL* prcl);
// The clip path of a path in 28.4 page coordinates (B5 04 packed, or B5 02
// when the packing blocks cannot be had), unless the same path was the last
// one sent on this page, cell and band. FALSE when the path has no points,
// too many for the model, or memory runs short: the caller then clips by
// rectangles. A path whose points all coincide becomes a one-dot clip
// rectangle.
BOOL SetClipPath(PDEV* pPdev, PATHOBJ* ppo);
// Forgets the cached clip path and frees its points.
void ForgetClipPath(PDEV* pPdev);
// TRUE when the clip path of a complex pco fits the model's clip limit (no
// CLIPOBJ and simple clips always fit); FALSE also when the path cannot be had.
BOOL IsClipPathWithinLimit(PDEV* pPdev, CLIPOBJ* pco);

// ---------------------------------------------------------------------------
// Packed point coding
// ---------------------------------------------------------------------------

// Flags of a point record.
#define PACKREC_POINT 0x0    // a point, coded as the step from the current point
#define PACKREC_FIRST 0x1    // the first point of a sub-path, coded absolutely
#define PACKREC_HEADER 0x2   // a sub-path header (x, y) coded absolutely
#define PACKREC_HEADER2 0x4  // the same, second header of an EA sub-path
#define PACKREC_END 0x8      // the end record (0, 0)

typedef struct _PACKREC {
    SHORT x;
    SHORT y;
    BYTE bFlag;  // PACKREC_
} PACKREC;

// Most bytes one record takes in the coding (20 bits per axis).
#define PACKREC_MAX_BYTES 5

// Codes the step from ptlPrev to ptl, x then y, into the nibbles at the
// packing cursor (clip.pPackOut, clip.bPackHalf; the block is zero-filled).
// Returns the bits written: 4, 8, 12 or 20 per axis.
DWORD PackPointDelta(PDEV* pPdev, POINTL ptl, POINTL ptlPrev);
// Codes cRecords records from clip.pPackRec into clip.pPackOut. The pen ends
// at the last real point. Returns the bits written (a multiple of 4).
DWORD PackPathPoints(PDEV* pPdev, DWORD cRecords);
// The bytes of a coding of cBits bits.
inline DWORD PackedBytes(DWORD cBits) { return (cBits + 7) / 8; }
