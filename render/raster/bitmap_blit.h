// Bitmaps in vector mode: the tests the bitmap DDI calls choose their way
// with, the halftoning through the engine, the clip-rectangle fills, and the
// image writers that send a black-and-white 1-bit source as raster images.
#pragma once

#include <windows.h>
#include <winddi.h>

typedef struct _PDEV PDEV;

// TRUE for a 1-bit engine bitmap whose colour table holds pure black and pure
// white (one of each); the colour codes are kept in the PDEV's halftone state.
BOOL IsBlackWhiteXlate(PDEV* pPdev, SURFOBJ* psoSrc, XLATEOBJ* pxlo);

// TRUE when a 1-bit source is a small, nearly square two-tone symbol
// (1.4 mm to 60 mm printed, with a run of 7 black pixels) that must be
// scaled by the printer rather than halftoned. Reads the source's rows
// through its own row stride.
BOOL IsSquareCodeBitmap(DWORD dwOptions, LONG lDpi, SURFOBJ* psoSrc, const RECTL* prclDst);

// Cuts a source rectangle to the source bitmap, moving the destination's
// edges with it (a 1:1 copy). FALSE when nothing of it is inside.
BOOL ClipSourceToBitmap(const SIZEL& sizlSrc, RECTL* prclDst, RECTL* prclSrc);

// Each clip region of pco filled with the brush and the ROP4; the result of
// the last fill (TRUE when nothing was filled).
BOOL FillClipRectangles(PDEV* pPdev, SURFOBJ* psoDst, RECTL* prclDst, BRUSHOBJ* pbo, POINTL* pptlBrush, CLIPOBJ* pco,
                        ROP4 rop4);

// The engine's halftoning of a source onto the device surface, with the
// job's image colour adjustment; the engine hands the 1-bit result back
// through DrvCopyBits. FALSE when refused (a nested call not allowed).
BOOL HalftoneToShadow(PDEV* pPdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      POINTL* pptlHTOrg, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask);

// The image writers: a black-and-white 1-bit source, one image per clip
// region. prclDst is in page dots before the zoom. The unstretched writers
// copy 1:1 and, while PDEVSTATE_BRUSHCAPTURE is set, turn the source into
// the printer's pattern instead; the stretched ones have the printer scale
// the whole source to the destination. FALSE when the source is not 1-bit,
// output was aborted, or a turned block cannot be had.
BOOL WriteMonoImage(PDEV* pPdev, SURFOBJ* psoSrc, CLIPOBJ* pco, const RECTL* prclDst, const RECTL* prclSrc);
BOOL WriteMonoImageRotated(PDEV* pPdev, SURFOBJ* psoSrc, CLIPOBJ* pco, const RECTL* prclDst, const RECTL* prclSrc);
BOOL WriteStretchedMonoImage(PDEV* pPdev, SURFOBJ* psoSrc, CLIPOBJ* pco, const RECTL* prclDst, const RECTL* prclSrc);
BOOL WriteStretchedMonoImageRotated(PDEV* pPdev, SURFOBJ* psoSrc, CLIPOBJ* pco, const RECTL* prclDst,
                                    const RECTL* prclSrc);
