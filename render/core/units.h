// Units and small number helpers every emitter shares: micrometres to device
// dots at the job's resolution, and the turn of a point or a text angle into
// a turned N-up cell.
#pragma once

#include <windows.h>

typedef struct _PDEV PDEV;

// Device dots of a length in micrometres at a resolution in dpi. The length
// goes through 240-dpi units (rounded up), then to the resolution (rounded
// up; at 200 and 300 dpi through 400 and 600 dpi, then halved). Negative
// lengths (layout shifts) give the negative of their magnitude's dots.
LONG ConvertMicronsToDots(LONG lMicrons, SHORT sDpi);
// Turns a device point into the current N-up cell when the cell is turned
// against the sheet: (x, y) becomes (y + L - T, L + B - x) with the cell's
// left, top and bottom scaled by cCoordMul.
void RotatePointInCell(PDEV* pPdev, POINTL* pptl);
// The angle plus 90 (less 360 when that reaches 360) as a 16-bit big-endian
// value, for text in a turned cell.
BOOL WriteCellAngle(PDEV* pPdev, WORD wAngle);
// Exchanges two 32-bit values.
void SwapDwords(DWORD* pdw1, DWORD* pdw2);
