// Entries of the DDI table, and operations the PDEV's construction calls,
// whose pieces are not in yet. Each answers as a driver without that feature
// would. They are weak definitions: the piece that brings the real function
// replaces it at link time, and removes it from this file.
#include <windows.h>
#include <winddi.h>

#include "command_mode.h"
#include "job_hooks.h"
#include "pdev.h"

#define PENDING __attribute__((weak))

// ---------------------------------------------------------------------------
// Bitmaps and brushes
// ---------------------------------------------------------------------------

// The engine draws the blit itself.
PENDING BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                                ROP4 rop4) {
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}
// The engine copies the bits itself.
PENDING BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                  RECTL* prclDest, POINTL* pptlSrc) {
    return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}
// The engine stretches the bits itself.
PENDING BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                    XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                    RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}
// No realized brushes of the driver's own.
PENDING BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                      XLATEOBJ* pxlo, ULONG iHatch) {
    return FALSE;
}
// The engine halftones colours.
PENDING ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) { return DCR_HALFTONE; }

// ---------------------------------------------------------------------------
// Operations the PDEV's construction calls
// ---------------------------------------------------------------------------

// No cover sheets: the source stays as it is.
PENDING void SwitchCoverSource(PDEV* pPdev) {}
