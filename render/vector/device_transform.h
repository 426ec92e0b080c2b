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

// TRUE when the current page is drawn into an N-up cell that is turned
// against the sheet (banding mode never turns).
BOOL IsTurnedCell(const PDEV* pPdev);
// TRUE when N-up is on and the page's orientation differs from the sheet's
// (the brush hatches and patterns turn then, also in banding mode).
BOOL IsTurnedPage(const PDEV* pPdev);

// Transforms a page point and writes it as x16, y16.
void EmitDevicePoint(PDEV* pPdev, SHORT x, SHORT y);

// The same transform without writing; the point is changed in place.
void TransformDevicePoint(PDEV* pPdev, POINTL* pptl);

// The same transform applied to the pen position in place (after a path
// writer stored its last page point there).
void TransformPenPosition(PDEV* pPdev);
