// The clip regions of a text call: the whole page for no clip, the bounds of
// a rectangle clip, and each rectangle of a complex clip in turn, every one
// sent as the printer's clip rectangle before the text is drawn in it.
#include "command_mode.h"
#include "pdev.h"
#include "raster_deps.h"
#include "text_clip.h"

void StartTextClip(PDEV* pPdev, CLIPOBJ* pco, TEXTCLIPITER* pIter) {
    (void)pPdev;
    pIter->pco = pco;
    pIter->bStarted = FALSE;
    pIter->bDone = FALSE;
}

namespace {

BOOL Touches(const RECTL& r, const RECTL* prclTouch) {
    return prclTouch == nullptr || (r.left < prclTouch->right && prclTouch->left < r.right &&
                                    r.top < prclTouch->bottom && prclTouch->top < r.bottom);
}

}  // namespace

BOOL NextTextClip(PDEV* pPdev, TEXTCLIPITER* pIter, const RECTL* prclTouch, RECTL* prcl) {
    if (pIter->bDone) return FALSE;
    CLIPOBJ* pco = pIter->pco;
    if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL || pco->iDComplexity == DC_RECT) {
        pIter->bDone = TRUE;
        *prcl = (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) ? pPdev->rclPageDots : pco->rclBounds;
        if (!Touches(*prcl, prclTouch)) return FALSE;
        SetClipRectangle(pPdev, prcl);
        return TRUE;
    }
    if (!pIter->bStarted) {
        CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
        pIter->bStarted = TRUE;
    }
    for (;;) {
        struct {
            ULONG c;
            RECTL arcl[1];
        } er = {};
        const BOOL bMore = CLIPOBJ_bEnum(pco, sizeof er, reinterpret_cast<ULONG*>(&er));
        if (!bMore) pIter->bDone = TRUE;
        if (er.c != 0 && er.arcl[0].left < er.arcl[0].right && er.arcl[0].top < er.arcl[0].bottom &&
            Touches(er.arcl[0], prclTouch)) {
            *prcl = er.arcl[0];
            SetClipRectangle(pPdev, prcl);
            return TRUE;
        }
        if (!bMore) return FALSE;
    }
}

// Until the path writers bring theirs: the brush, and the fill when a fill is due.
__attribute__((weak)) BOOL SelectBrushAndFillRect(SURFOBJ* pso, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD dwMix,
                                                  RECTL* prcl) {
    PDEV* pPdev = PdevFromSurface(pso);
    if (pPdev == nullptr) return FALSE;
    if (!SelectBrush(pPdev, dwMix, pbo, pptlBrush, prcl, pso)) return FALSE;
    if (dwMix == 0xB8B8 || !(pPdev->dwDevState & (PDEVSTATE_FILLRECT | PDEVSTATE_TEXTFILL))) return TRUE;
    FillRectangle(pPdev, prcl, FALSE);
    return TRUE;
}
