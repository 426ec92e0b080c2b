// The frame of an N-up cell: outlines or corner marks drawn at the page's end.
#pragma once

#include <windows.h>

typedef struct _PDEV PDEV;

// The frame of the current N-up cell by wNupFrame (1-3 rectangles, 4 corner
// marks), at zoom 100.
void DrawNupFrame(PDEV* pPdev);
