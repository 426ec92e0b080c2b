// The clip regions a text call is drawn in, one after the other: each step
// sends the region's clip to the printer and gives its rectangle.
#pragma once

#include <windows.h>
#include <winddi.h>

typedef struct _PDEV PDEV;

typedef struct _TEXTCLIPITER {
    CLIPOBJ* pco;
    DWORD dwEnum;  // the clip iterator's enumeration word
    BOOL bDone;
} TEXTCLIPITER;

void StartTextClip(PDEV* pPdev, CLIPOBJ* pco, TEXTCLIPITER* pIter);
// The next region that meets *prclTouch (any region when it is null): its
// clip sent and its rectangle (page dots) in *prcl; FALSE when no region is left.
BOOL NextTextClip(PDEV* pPdev, TEXTCLIPITER* pIter, const RECTL* prclTouch, RECTL* prcl);
