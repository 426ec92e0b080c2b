// Paths and paint in vector mode: the brush-and-fill helper every fill goes
// through, and the path writers behind DrvStrokePath, DrvFillPath and
// DrvStrokeAndFillPath (polylines, polygons, curve paths, rectangles, the
// mnemonic fallback and the host-side clip of strokes beyond 16 bits).
#pragma once

#include <windows.h>
#include <winddi.h>

typedef struct _PDEV PDEV;

// SelectBrush for a fill (dwMix is a mix, or a ROP4 while PDEVSTATE_FILLRECT
// is set); FALSE when it fails. While PDEVSTATE_FILLRECT or
// PDEVSTATE_TEXTFILL is set (and the value is not the ROP4 0xB8B8), it also
// fills prcl (page dots, right and bottom exclusive), first cut to
// rclClipBounds when PDEVSTATE_FILLONLY is set and no clip path is in force.
BOOL SelectBrushAndFillRect(PDEV* pPdev, SURFOBJ* pso, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD dwMix, RECTL* prcl);

// Writes the path for the clip region in force, by path.iPathMode (1 stroke,
// 2 fill, 3 fill and stroke; a stroke with closed figures becomes 4). FALSE
// tells the DDI function to hand the path to the engine.
BOOL WritePathObject(PDEV* pPdev, PATHOBJ* ppo, CLIPOBJ* pco, FLONG flOptions);

// Clips the segment a-b to the bounds (inclusive) in place, at the edges the
// end points lie beyond; FALSE when nothing of it is inside.
BOOL ClipLineToRect(POINTL* pa, POINTL* pb, const RECTL* prclBounds);
