// The printer's command mode and the graphics-state emitters that every
// drawing piece sends its state through: command mode in and out, the device
// transform and moves, raster operations, gray levels, brushes, patterns,
// pen colour and width, rectangles, and the cache of what was last sent.
#pragma once

#include <windows.h>
#include <winddi.h>

typedef struct _PDEV PDEV;
typedef struct _REALIZEDBRUSH REALIZEDBRUSH;

// ---------------------------------------------------------------------------
// Command mode
// ---------------------------------------------------------------------------

// FS R when a sub-mode is owed, then FS Z unless command mode is on; entering
// command mode forgets the clip rectangle last sent. Page control (sheet end,
// page setup, trailer, page start) calls it before its own commands.
void EnterCommandMode(PDEV* pPdev);
// FS R when a sub-mode is owed, then FS Y when command mode is on. Every
// drawing call and image writer calls it before its first command.
void LeaveCommandMode(PDEV* pPdev);

// ---------------------------------------------------------------------------
// Device transform and moves (page dots in, printer coordinates out)
// ---------------------------------------------------------------------------

// Move command to the transformed point unless the pen already stands there;
// the shortest of B6, B7 and B8 00 is chosen.
void MoveToPoint(PDEV* pPdev, const POINTL* pptl);
// MoveToPoint without the zoom multiplication while an engine stretch runs
// (the image writers position engine-scaled images with it).
void MoveToPointUnzoomed(PDEV* pPdev, const POINTL* pptl);

// ---------------------------------------------------------------------------
// Raster operations
// ---------------------------------------------------------------------------

// The printer code of a Windows ROP3: the bit-reversed complement.
BYTE PrinterRopCode(BYTE bRop3);
// The printer code of a ROP2 mix value (R2_BLACK 1 .. R2_WHITE 16); 0xAA
// (leave the destination) for values outside that range.
BYTE PrinterRop2Code(DWORD dwRop2);

// ---------------------------------------------------------------------------
// State emitters
// ---------------------------------------------------------------------------

// A6 00 c c from the ROP4's high byte, unless the printer holds it.
void SelectMixRop(PDEV* pPdev, DWORD dwRop4);
// Brush and raster operation for a fill: dwMix is the caller's mix, or a ROP4
// while PDEVSTATE_FILLRECT is set. prclTrg is the target in page dots and
// psoTrg the target surface (both used only for colour pattern brushes).
// FALSE when the realized brush cannot be had or a colour pattern cannot be
// drawn.
BOOL SelectBrush(PDEV* pPdev, DWORD dwMix, BRUSHOBJ* pbo, POINTL* pptlBrush, RECTL* prclTrg, SURFOBJ* psoTrg);
// The A0/A4 commands for the 8 x 8 pattern of a 1-bpp realized brush,
// unless the printer holds that pattern.
void SetPattern8x8(PDEV* pPdev, const REALIZEDBRUSH* prb);
// Pen gray and raster operation for strokes; a mix the pen cannot take
// leaves both as they were.
void SetPenColor(PDEV* pPdev, const BYTE* pRgb, DWORD dwMix);
// AF 00 w16: the line width in page dots, limited by resolution and zoomed.
void SetLineWidth(PDEV* pPdev, WORD wWidth);
// Filled (and, with bOutline, outlined) rectangle of a page rectangle; the
// pen position becomes the rectangle's printer position.
void FillRectangle(PDEV* pPdev, const RECTL* prcl, BOOL bOutline);
