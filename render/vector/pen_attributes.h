// The pen attributes of a stroke: join, cap and miter limit (B0), line width
// (AF) and line style with its dash pattern (AC, AB), each sent only when the
// printer does not hold it already.
#pragma once

#include <windows.h>
#include <winddi.h>

typedef struct _PDEV PDEV;

// Join, cap, width and style of a stroke under the transform pxo (kept in
// cmd.xfmPen). A miter limit not above 1 is raised to 1 in *pla. TRUE.
BOOL SetPenAttributes(PDEV* pPdev, LINEATTRS* pla, XFORMOBJ* pxo);

// Most dash and gap lengths a dash pattern keeps (GDI's styles are shorter).
#define DASH_LENGTHS_MAX 30
