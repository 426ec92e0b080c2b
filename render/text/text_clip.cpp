// The clip regions of a text call, through the clip iterator: each region
// the text touches is set up on the printer before the text is drawn in it,
// so nothing outside the first region is lost.
#include "clip_region.h"
#include "command_mode.h"
#include "pdev.h"
#include "text_clip.h"

namespace {

BOOL Touches(const RECTL& r, const RECTL* prclTouch) {
    return prclTouch == nullptr || (r.left < prclTouch->right && prclTouch->left < r.right &&
                                    r.top < prclTouch->bottom && prclTouch->top < r.bottom);
}

}  // namespace

void StartTextClip(PDEV* pPdev, CLIPOBJ* pco, TEXTCLIPITER* pIter) {
    (void)pPdev;
    pIter->pco = pco;
    pIter->dwEnum = 1;
    pIter->bDone = FALSE;
}

BOOL NextTextClip(PDEV* pPdev, TEXTCLIPITER* pIter, const RECTL* prclTouch, RECTL* prcl) {
    while (!pIter->bDone) {
        // N-up cells keep their own clip: rectangle fills are not cut to the region there.
        pPdev->dwDevState |= PDEVSTATE_CLIPTOREGION;
        if (pPdev->dm.ext.wNup == 1)
            pPdev->dwDevState |= PDEVSTATE_FILLONLY;
        else
            pPdev->dwDevState &= ~PDEVSTATE_FILLONLY;
        const DWORD dwResult = NextClipRegion(pPdev, pIter->pco, prcl, &pIter->dwEnum);
        if (!(dwResult & CLIPREGION_MORE)) pIter->bDone = TRUE;
        if (!(dwResult & CLIPREGION_PRODUCED)) break;
        if (Touches(*prcl, prclTouch)) return TRUE;
    }
    pIter->bDone = TRUE;
    pPdev->dwDevState &= ~(PDEVSTATE_FILLONLY | PDEVSTATE_CLIPTOREGION);
    return FALSE;
}
