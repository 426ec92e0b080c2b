// The printer-state cache (LastSent) and the small state commands that go
// through it: each sends its command only when the printer does not already
// hold the wanted state, and records what it sent. Page control (the N-up
// frame) and the drawing pieces use these besides the emitters themselves.
#pragma once

#include <windows.h>

typedef struct _PDEV PDEV;

// Values of the LastSent members that stand for "not known".
#define LASTSENT_UNKNOWN_ROP 0x68  // both bytes of abLastRop after a reset
#define LASTSENT_UNKNOWN_WORD 0xFFFF
#define LASTSENT_UNKNOWN_BYTE 0xFF
#define LASTSENT_CHARATTR_RESET 0x0F00

// wLastBrushKind values.
#define BRUSHKIND_SOLID 1
#define BRUSHKIND_PATTERN8 0x100   // pattern 1 defined as 8 x 8
#define BRUSHKIND_PATTERN24 0x101  // pattern 1 defined as 24 x 24

// The second byte of the pen-gray command.
#define PEN_BACK_GRAY 0x4F

// A6 00 f b unless abLastRop holds (f, b); recorded.
void SendRasterOpPair(PDEV* pPdev, BYTE bFore, BYTE bBack);
// A5 01 g 00 (g an operand: level + 16) unless the brush cache holds the
// solid brush g; recorded as (g, 0, solid).
void SendSolidBrushGray(PDEV* pPdev, BYTE bGray);
// AD 00 g 4F unless the pen cache holds it; recorded.
void SendPenGray(PDEV* pPdev, BYTE bGray);

// A mix with the same ROP2 (R2_BLACK..R2_WHITE) in both bytes: 0x0101..0x1010.
BOOL IsSymmetricMix(DWORD dwMix);
// A mix whose background is R2_NOP: 0x0B01..0x0B10.
BOOL IsTransparentMix(DWORD dwMix);

// The r byte of the 8 x 8 pattern definition for the job's resolution.
BYTE PatternResolutionCode(const PDEV* pPdev);
// Defines pattern 1 from eight rows (a set bit black) and selects it,
// A0 r 01 00 rows A4 00 01 00, unless the printer holds that 8 x 8 pattern;
// recorded in abLastPattern and wLastBrushKind.
void SendPattern8x8(PDEV* pPdev, const BYTE* pabRows);

// Every cached state to "not known", the clip-path cache forgotten, the model
// limits reloaded. Called when the job settings are read, with every
// page-setup block and at the end of the document.
void ResetPrinterStateCache(PDEV* pPdev);
