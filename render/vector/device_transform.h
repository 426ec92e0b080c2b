// The device transform shared by the point, move and rectangle emitters:
// page dots of the logical page to printer coordinates (zoom, N-up cell,
// turned cell, front and back side offsets).
#pragma once

#include <windows.h>

typedef struct _PDEV PDEV;

// Variants of the transform.
#define XFORM_MOVE 0x1      // a move: doubling and the image writers' offset, cell origin not in banding mode
#define XFORM_UNZOOMED 0x2  // no zoom multiplication while an engine stretch runs

// Transforms (x, y) in place. dyTurned is subtracted from y after the turn of
// a turned cell (a rectangle's printer position is its top, not its turned
// corner); 0 for points.
void TransformPagePoint(PDEV* pPdev, LONG* px, LONG* py, DWORD flXform, LONG dyTurned);
