// DrvPaint, DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath in vector
// mode: the common entry of the drawing calls, the loop over the clip
// regions, the endings of mnemonic paths, and the hand-backs to the engine
// (whose result is passed on) for what the printer cannot take.
#include <windows.h>
#include <winddi.h>

#include "clip_region.h"
#include "color_adjust.h"
#include "command_mode.h"
#include "mnemonic_vector.h"
#include "page_control.h"
#include "path_paint.h"
#include "pdev.h"
#include "pen_attributes.h"

namespace {

// Draw lets the call go on. The other two end it at once: callers return `e == Entry::Done`, so
// Done reaches the engine as TRUE and Failed as FALSE.
enum class Entry { Draw, Done, Failed };

// What every path and paint call does first.
Entry BeginDrawing(PDEV* pPdev, MIX mix) {
    if (pPdev->dwDevState & PDEVSTATE_ABORTED) return Entry::Failed;
    pPdev->dwDevState |= PDEVSTATE_CLIPPATH;
    BeginPageIfNeeded(pPdev);
    // The page has been begun by now, so a call that changes no dots still counts as a page being
    // used. It reports success without sending a scale or a brush.
    if (mix == 0x0B0B) return Entry::Done;  // R2_NOP for both
    pPdev->dwDevState |= PDEVSTATE_CLIPPATH;
    LeaveCommandMode(pPdev);
    const WORD wDpi = static_cast<WORD>(pPdev->dm.dm.dmPrintQuality);
    // The coordinate set-up goes out only when the resolution differs from the one last set up. It
    // has to precede any drawing, because SelectVectorScale also sets the doubling state that the
    // path writers read.
    if (wDpi != pPdev->wScaleDpi) {
        pPdev->wScaleDpi = wDpi;
        SelectVectorScale(pPdev);
    }
    if (!pPdev->bDownloadReset) {
        ResetDownloadMemory(pPdev);
        pPdev->bDownloadReset = TRUE;
    }
    return Entry::Draw;
}

// The pen of a stroke from its brush: a pattern brush strokes in mid gray.
void SetStrokeColor(PDEV* pPdev, BRUSHOBJ* pbo, MIX mix) {
    // The gray stays when the brush is null as well as when iSolidColor is 0xFFFFFFFF, the value
    // of a brush that is not solid.
    BYTE rgb[3] = {0x7F, 0x7F, 0x7F};
    if (pbo && pbo->iSolidColor != 0xFFFFFFFF) AdjustBrushColor(&pPdev->color.cms, pbo->iSolidColor, rgb);
    SetPenColor(pPdev, rgb, mix);
}

// The page-dot bounds of a path, right and bottom exclusive.
RECTL PathBounds(PATHOBJ* ppo) {
    RECTFX rcfx = {};
    PATHOBJ_vGetBounds(ppo, &rcfx);
    // The shift drops the fraction and rounds down, and the 1 makes the far edges exclusive: an
    // xRight of 0x105 (16 5/16) gives 16, then 17. The result is not doubled, unlike the points of
    // the path writers.
    return RECTL{rcfx.xLeft >> 4, rcfx.yTop >> 4, (rcfx.xRight >> 4) + 1, (rcfx.yBottom >> 4) + 1};
}

// Runs before each hand-back to the engine that follows the region loop, so the bits of one region
// or of a mnemonic path do not outlive the call.
void EndDrawing(PDEV* pPdev) {
    pPdev->dwDevState |= PDEVSTATE_CLIPPATH;
    pPdev->dwDevState &= ~(PDEVSTATE_MNEMONICPATH | PDEVSTATE_FILLONLY | PDEVSTATE_CLIPTOREGION);
}

// The region loop of the path calls. draw(rclRegion) returns 1 when the
// region was drawn, 0 to fail the call, -1 to hand the path to the engine.
template <class Draw>
int ForEachRegion(PDEV* pPdev, CLIPOBJ* pco, Draw draw) {
    // dwEnum goes back into NextClipRegion on each pass, so it lives outside the loop.
    DWORD dwEnum = 1, dwResult;
    do {
        // Set anew for each region, because the path writers clear both bits once they have dealt
        // with the clip.
        pPdev->dwDevState |= PDEVSTATE_FILLONLY | PDEVSTATE_CLIPTOREGION;
        RECTL rcl = {};
        dwResult = NextClipRegion(pPdev, pco, &rcl, &dwEnum);
        if (!(dwResult & CLIPREGION_PRODUCED)) {
            pPdev->dwDevState &= ~(PDEVSTATE_FILLONLY | PDEVSTATE_CLIPTOREGION);
            // In a do-while this jumps to the condition, so a pass without a region still goes on
            // while CLIPREGION_MORE is set. If no region is ever produced the result is 1: success
            // with nothing drawn.
            continue;
        }
        const int i = draw(rcl);
        if (i != 1) return i;
        // draw tests this bit right after WritePathObject to decide on a mnemonic ending. Left
        // set, it would add an ending to the next region's binary path.
        pPdev->dwDevState &= ~PDEVSTATE_MNEMONICPATH;
    } while (dwResult & CLIPREGION_MORE);
    return 1;
}

}  // namespace

BOOL SelectBrushAndFillRect(PDEV* pPdev, SURFOBJ* pso, BRUSHOBJ* pbo, POINTL* pptlBrush, DWORD dwMix, RECTL* prcl) {
    if (!SelectBrush(pPdev, dwMix, pbo, pptlBrush, prcl, pso)) return FALSE;
    const DWORD dwState = pPdev->dwDevState;
    // With neither bit set only the brush is selected, and the fill comes from what the caller
    // sends next.
    if (dwMix == 0xB8B8 || !(dwState & (PDEVSTATE_FILLRECT | PDEVSTATE_TEXTFILL))) return TRUE;
    // The cut is made on a copy. DrvFillPath passes the same rectangle for every region: 0..100
    // cut to 40..60 for one region must start from 0..100 again for the next.
    RECTL rcl = *prcl;
    if ((dwState & PDEVSTATE_FILLONLY) && !(dwState & PDEVSTATE_CLIPPATH)) {
        const RECTL& bd = pPdev->rclClipBounds;
        if (bd.left > rcl.right || bd.top > rcl.bottom || bd.right < rcl.left || bd.bottom < rcl.top) return TRUE;
        rcl = RECTL{rcl.left > bd.left ? rcl.left : bd.left, rcl.top > bd.top ? rcl.top : bd.top,
                    rcl.right < bd.right ? rcl.right : bd.right, rcl.bottom < bd.bottom ? rcl.bottom : bd.bottom};
    }
    FillRectangle(pPdev, &rcl, FALSE);
    return TRUE;
}

BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    PDEV* pPdev = PdevFromSurface(pso);
    if (!pPdev) return FALSE;
    const Entry e = BeginDrawing(pPdev, mix);
    if (e != Entry::Draw) return e == Entry::Done;
    // The printer clips to the page; each rectangle is filled by itself.
    SetClipRectangle(pPdev, &pPdev->rclPageDots);
    // Without a complex clip one rectangle is enough: the clip's bounds, or the whole page when
    // there is no clip object.
    if (!pco || pco->iDComplexity == DC_TRIVIAL) {
        RECTL rcl = pco ? pco->rclBounds : pPdev->rclPageDots;
        if (!SelectBrushAndFillRect(pPdev, pso, pbo, pptlBrushOrg, mix, &rcl)) return FALSE;
        FillRectangle(pPdev, &rcl, FALSE);
        return TRUE;
    }
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    BOOL bMore;
    do {
        // ENUMRECTS has room for one rectangle, so each call yields at most arcl[0]. A batch may
        // be empty while more follow, hence the continue to the loop condition.
        ENUMRECTS er = {};
        bMore = CLIPOBJ_bEnum(pco, sizeof er, reinterpret_cast<ULONG*>(&er));
        if (er.c == 0) continue;
        if (!SelectBrushAndFillRect(pPdev, pso, pbo, pptlBrushOrg, mix, &er.arcl[0])) return FALSE;
        FillRectangle(pPdev, &er.arcl[0], FALSE);
    } while (bMore);
    return TRUE;
}

BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    PDEV* pPdev = PdevFromSurface(pso);
    if (!pPdev || !ppo) return FALSE;
    const Entry e = BeginDrawing(pPdev, mix);
    if (e != Entry::Draw) return e == Entry::Done;
    // Set once, before the region loop. WritePathObject may turn it into 4 for a path with closed
    // figures, and later regions then start from 4.
    pPdev->path.iPathMode = 1;
    pPdev->dwDevState &= ~PDEVSTATE_MNEMONICPATH;
    if (!SetPenAttributes(pPdev, plineattrs, pxo)) return FALSE;
    SetStrokeColor(pPdev, pbo, mix);
    const int i = ForEachRegion(pPdev, pco, [&](const RECTL&) {
        if (!WritePathObject(pPdev, ppo, pco, 0)) return -1;
        if (pPdev->dwDevState & PDEVSTATE_MNEMONICPATH) {
            // Only the mnemonic path still waits for its stroke here, so the width can be raised
            // from 2 to 3 just before ST. A binary path has been sent complete.
            if (pPdev->cmd.LastSent.wLastLineWidth == 2) SetLineWidth(pPdev, 3);
            WriteStroke(pPdev);
        }
        return 1;
    });
    EndDrawing(pPdev);
    // The engine gets the original arguments, and only after EndDrawing has cleared the region and
    // mnemonic bits.
    if (i < 0) return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    return i == 1;
}

BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                          FLONG flOptions) {
    PDEV* pPdev = PdevFromSurface(pso);
    if (!pPdev || !ppo) return FALSE;
    const Entry e = BeginDrawing(pPdev, mix);
    if (e != Entry::Draw) return e == Entry::Done;
    pPdev->path.bFillStroke = FALSE;
    pPdev->path.iPathMode = 2;
    pPdev->dwDevState &= ~PDEVSTATE_MNEMONICPATH;
    // Checked before a brush or any point is sent, so the engine takes over a path of which
    // nothing has been written.
    if (!IsClipPathWithinLimit(pPdev, pco)) {
        EndDrawing(pPdev);
        return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    }
    RECTL rclBrush = PathBounds(ppo);
    const int i = ForEachRegion(pPdev, pco, [&](const RECTL&) {
        // A brush failure gives 0 and fails the call; a path the writers refuse gives -1 and goes
        // to the engine.
        if (!SelectBrushAndFillRect(pPdev, pso, pbo, pptlBrushOrg, mix, &rclBrush)) return 0;
        if (!WritePathObject(pPdev, ppo, pco, flOptions)) return -1;
        if (pPdev->dwDevState & PDEVSTATE_MNEMONICPATH) WriteFill(pPdev, flOptions);
        return 1;
    });
    EndDrawing(pPdev);
    if (i < 0) return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    return i == 1;
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions) {
    PDEV* pPdev = PdevFromSurface(pso);
    if (!pPdev || !ppo) return FALSE;
    const Entry e = BeginDrawing(pPdev, mixFill);
    if (e != Entry::Draw) return e == Entry::Done;
    pPdev->path.bFillStroke = TRUE;
    pPdev->path.iPathMode = 3;
    pPdev->dwDevState &= ~PDEVSTATE_MNEMONICPATH;
    // Either refusal returns FALSE here without calling the engine. The pen attributes are not
    // touched when the clip path is over its limit.
    if (!IsClipPathWithinLimit(pPdev, pco) || !SetPenAttributes(pPdev, plineattrs, pxo)) {
        EndDrawing(pPdev);
        return FALSE;
    }
    // The outline uses the fill's mix too; this call has no mix of its own for the stroke.
    SetStrokeColor(pPdev, pboStroke, mixFill);
    RECTL rclBrush = PathBounds(ppo);
    const int i = ForEachRegion(pPdev, pco, [&](const RECTL&) {
        if (!SelectBrushAndFillRect(pPdev, pso, pboFill, pptlBrushOrg, mixFill, &rclBrush)) return 0;
        if (!WritePathObject(pPdev, ppo, pco, flOptions)) return -1;
        if (pPdev->dwDevState & PDEVSTATE_MNEMONICPATH) {
            // The fill goes first so that the outline lies on top of it. The forms with 1 are used
            // only here, where ST must still find the same path.
            WriteMnemonic(pPdev, (flOptions & FP_WINDINGMODE) ? "FL1;" : "EF1;");
            WriteStroke(pPdev);
        }
        return 1;
    });
    EndDrawing(pPdev);
    if (i < 0)
        return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                    flOptions);
    return i == 1;
}
