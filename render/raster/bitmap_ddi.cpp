// DrvBitBlt, DrvCopyBits, DrvStretchBlt, DrvRealizeBrush and DrvDitherColor:
// how each bitmap reaches the printer (a black-and-white source as images, any
// other halftoned by the engine first, small zooms stretched by the engine,
// and the engine's own calls in banding mode and for what the printer cannot
// do), with the tests that choose among them and the clip-rectangle fills.
#include <windows.h>
#include <winddi.h>

#include <cstring>
#include <initializer_list>

#include "bitmap_blit.h"
#include "clip_region.h"
#include "command_mode.h"
#include "device_transform.h"
#include "last_sent.h"
#include "mnemonic_vector.h"
#include "page_control.h"
#include "path_paint.h"
#include "pdev.h"
#include "realized_brush.h"

namespace {

// Turns the bitmap calls of the Windows graphics engine into printer output. Each drawing call
// finds its PDEV, prepares the stream, hands banding-mode work to the engine, and otherwise picks
// a fill, a direct black-and-white image, a halftoned image or a stretch by the engine. Halftoning
// and stretching go through EngStretchBlt, and the entries here are written to be entered again
// while it runs. Nested and outer calls talk through shared state: the clip and ROP bits of
// dwDevState, bEngineStretch with its saved clip, and two bits of the halftone state's bFlags.
// These must be set before the engine call and cleared after it, whatever the result.
BOOL HasState(const PDEV* pPdev, DWORD dw) { return (pPdev->dwDevState & dw) != 0; }

// The entry every bitmap call makes once its PDEV is known: the page opened,
// command mode left, the vector scale and the download memory made current.
void BeginBitmapCall(PDEV* pPdev) {
    BeginPageIfNeeded(pPdev);
    LeaveCommandMode(pPdev);
    const WORD wDpi = static_cast<WORD>(pPdev->dm.dm.dmPrintQuality);
    // wScaleDpi remembers the resolution last selected, so the scale goes out again only when
    // dmPrintQuality differs from it.
    if (wDpi != pPdev->wScaleDpi) {
        pPdev->wScaleDpi = wDpi;
        SelectVectorScale(pPdev);
    }
    // FillClipRectangles tests and sets the same flag, so whichever of the two runs first does the
    // reset and the other skips it.
    if (!pPdev->bDownloadReset) {
        ResetDownloadMemory(pPdev);
        pPdev->bDownloadReset = TRUE;
    }
}

PDEV* CheckedPdev(SURFOBJ* pso) {
    PDEV* pPdev = PdevFromSurface(pso);
    if (!pPdev) SetLastError(ERROR_INVALID_PARAMETER);
    return pPdev;
}

// A6 00 CC CC (source copy) unless a raster operation was chosen for this
// call already or the printer holds it.
void SelectSourceCopy(PDEV* pPdev) {
    // DrvBitBlt sets this flag around its source images, so a DrvCopyBits entered from within that
    // call keeps the mix already chosen instead of replacing it with a plain copy.
    if (HasState(pPdev, PDEVSTATE_ROPSELECTED)) return;
    SendRasterOpPair(pPdev, 0xCC, 0xCC);
}

// The image goes to the printer as it is at zoom 100 and above, and for
// sources of at most 64 x 64 at 50 to 90 %; everything else is stretched by
// the engine first.
BOOL IsDirectZoom(WORD Z, const SIZEL& sizl) {
    // At 80 % a 64 x 64 source goes direct and a 64 x 65 one does not. Zooms 91 to 99 are not
    // direct for any size.
    if (Z >= 100) return TRUE;
    return Z >= 50 && Z <= 90 && sizl.cx <= 64 && sizl.cy <= 64;
}

// The product is formed in 64 bits so that large coordinates cannot overflow before the division.
// The division drops the fraction towards zero: 15 at 50 % gives 7, and -15 gives -7.
LONG Scaled(LONG v, WORD Z) { return static_cast<LONG>(static_cast<long long>(v) * Z / 100); }

BOOL IsComplex(const CLIPOBJ* pco) { return pco && pco->iDComplexity == DC_COMPLEX; }

// The engine's stretch of a source to the zoomed destination. bAboutBounds:
// DrvStretchBlt's form, which scales a complex-clipped destination about the
// clip's top-left corner.
BOOL EngineStretch(PDEV* pPdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, const RECTL& rclDst, RECTL* prclSrc, POINTL* pptlMask, BOOL bAboutBounds) {
    const WORD Z = pPdev->wZoomPct;
    // Tells a DrvCopyBits entered during the stretch that the zoom is already applied, and keeps
    // the caller's clip where that nested call can fetch it if the engine passes none.
    pPdev->bEngineStretch = TRUE;
    pPdev->pcoEngineStretch = pco;
    RECTL rcl = rclDst;
    CLIPOBJ* pcoUse = pco;
    if (!IsComplex(pco)) {
        // Every edge is scaled about the page origin: at 50 % a span of 200 to 400 becomes 100 to
        // 200.
        rcl = RECTL{Scaled(rcl.left, Z), Scaled(rcl.top, Z), Scaled(rcl.right, Z), Scaled(rcl.bottom, Z)};
        // The clip is still in unzoomed coordinates and would cut the shrunken rectangle in the
        // wrong place, so the engine gets none. The image writer scales the saved clip's regions
        // itself when the zoom is below 100.
        pcoUse = nullptr;
    } else if (bAboutBounds) {
        const RECTL& b = pco->rclBounds;
        // The distance to the clip's corner shrinks, and the corner stays put. With bounds
        // starting at 100, a destination from 60 to 260 and zoom 50, left becomes 100 - 20 = 80
        // and right 80 + 100 = 180.
        rcl.left = b.left - Scaled(b.left - rclDst.left, Z);
        rcl.top = b.top - Scaled(b.top - rclDst.top, Z);
        rcl.right = rcl.left + Scaled(rclDst.right - rclDst.left, Z);
        rcl.bottom = rcl.top + Scaled(rclDst.bottom - rclDst.top, Z);
    } else {
        // The form for DrvBitBlt and DrvCopyBits: the top-left corner stays where it is and only
        // the width and height are scaled.
        rcl.right = rcl.left + Scaled(rclDst.right - rclDst.left, Z);
        rcl.bottom = rcl.top + Scaled(rclDst.bottom - rclDst.top, Z);
    }
    POINTL ptlOrg = {0, 0};
    // Callers must have checked pHalftone first, because its colour adjustment is the fallback
    // when none is passed.
    COLORADJUSTMENT* pcaUse = pca ? pca : &pPdev->pHalftone->ca;
    const BOOL b = EngStretchBlt(psoDst, psoSrc, psoMask, pcoUse, pxlo, pcaUse, &ptlOrg, &rcl, prclSrc, pptlMask,
                                 HALFTONE);
    // Cleared on success and failure alike. Left set, it would make the next ordinary DrvCopyBits
    // skip its own zoom and pick up a stale clip.
    pPdev->bEngineStretch = FALSE;
    pPdev->pcoEngineStretch = nullptr;
    return b;
}

// The three ROP4 groups of DrvBitBlt the printer draws itself.
enum class RopClass { Fill, Source, BrushSource, Engine };

// The low byte is the operation where the mask is set and the next byte the one where it is clear.
// 0xCCCC has equal halves and becomes Source, while 0xCCAA goes to the engine.
RopClass ClassOfRop4(ROP4 rop4) {
    // A ROP4 whose two halves differ needs the mask: only the engine has it.
    if ((rop4 & 0xFF) != ((rop4 >> 8) & 0xFF)) return RopClass::Engine;
    switch (rop4 & 0xFF) {
    // Both hex digits are 0, 5, A or F, which means the result does not depend on the source. The
    // one such code not listed, 0xAA, leaves the destination alone and is answered early in
    // DrvBitBlt.
    case 0x00: case 0x05: case 0x0A: case 0x0F: case 0x50: case 0x55: case 0x5A: case 0x5F:
    case 0xA0: case 0xA5: case 0xAF: case 0xF0: case 0xF5: case 0xFA: case 0xFF:
        return RopClass::Fill;
    // Two equal hex digits mean the result does not depend on the brush. 0x77, 0x99 and 0xDD have
    // that form too but fall through to the engine.
    case 0x11: case 0x22: case 0x33: case 0x44: case 0x66: case 0x88: case 0xBB: case 0xCC: case 0xEE:
        return RopClass::Source;
    // These need both brush and source, and DrvBitBlt draws them in two passes: the brush fill
    // first, then the source image over it.
    case 0xB8: case 0xC0: case 0xE2: case 0xFB: case 0xFC:
        return RopClass::BrushSource;
    default: return RopClass::Engine;
    }
}

// The source image of a DrvBitBlt that the printer draws: written when black
// and white, else halftoned; stretched by the engine below the direct zooms.
BOOL BlitSourceImage(PDEV* pPdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                     RECTL* prclSrc) {
    if (!IsDirectZoom(pPdev->wZoomPct, psoSrc->sizlBitmap))
        return EngineStretch(pPdev, psoTrg, psoSrc, nullptr, pco, pxlo, nullptr, *prclTrg, prclSrc, nullptr, FALSE);
    // Working copies, because the cut below moves the edges of both rectangles.
    RECTL rclDst = *prclTrg, rclSrc = *prclSrc;
    // Nothing is read outside the source bitmap.
    if (!ClipSourceToBitmap(psoSrc->sizlBitmap, &rclDst, &rclSrc)) return TRUE;
    // This test also records the colour codes that the image writer reads to decide whether to
    // invert the bits, so it has to run before WriteMonoImage.
    if (IsBlackWhiteXlate(pPdev, psoSrc, pxlo)) return WriteMonoImage(pPdev, psoSrc, pco, &rclDst, &rclSrc);
    return HalftoneToShadow(pPdev, psoTrg, psoSrc, nullptr, pco, pxlo, nullptr, &rclDst, &rclSrc, nullptr);
}

// DrvCopyBits' rectangles: the source at pptlSrc with the destination's
// size, both cut where the source ends.
void CopyRectangles(const SURFOBJ* psoSrc, const RECTL* prclDst, const POINTL* pptlSrc, RECTL* prclD, RECTL* prclS) {
    *prclD = *prclDst;
    const POINTL ptl = pptlSrc ? *pptlSrc : POINTL{0, 0};
    *prclS = RECTL{ptl.x, ptl.y, ptl.x + (prclDst->right - prclDst->left), ptl.y + (prclDst->bottom - prclDst->top)};
    // Both rectangles lose the same amount. With a source 100 wide read from x = 30 into 10 to
    // 110, the source becomes 30 to 100 and the destination 10 to 80.
    if (prclS->right > psoSrc->sizlBitmap.cx) {
        prclS->right = psoSrc->sizlBitmap.cx;
        prclD->right = prclD->left + (psoSrc->sizlBitmap.cx - ptl.x);
    }
    if (prclS->bottom > psoSrc->sizlBitmap.cy) {
        prclS->bottom = psoSrc->sizlBitmap.cy;
        prclD->bottom = prclD->top + (psoSrc->sizlBitmap.cy - ptl.y);
    }
}

BOOL EraseToWhite(SURFOBJ* psoDst, RECTL* prclDst) { return EngEraseSurface(psoDst, prclDst, 0xFFFFFFFF); }

// Chooses the rotated writers, which cover a complex clip on a turned page with several pages per
// sheet.
BOOL IsTurnedComplex(const PDEV* pPdev, const CLIPOBJ* pco) {
    return pPdev->dm.ext.wNup > 1 && IsTurnedPage(pPdev) && IsComplex(pco);
}

// StretchToDevice: a square-code symbol to the printer, scaled there.
BOOL StretchToDevice(PDEV* pPdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                     const POINTL& ptlSrc) {
    if (psoSrc->iType != STYPE_BITMAP) return EraseToWhite(psoDst, prclDst);
    if (!pPdev->pHalftone || HasState(pPdev, PDEVSTATE_ABORTED)) return FALSE;
    // The engine may come back without the clip, so the one saved by EngineStretch is used in its
    // place.
    if (!pco && pPdev->bEngineStretch) pco = pPdev->pcoEngineStretch;
    if (!IsBlackWhiteXlate(pPdev, psoSrc, pxlo)) return FALSE;
    // This takes the full bitmap size from the starting point, so it can reach past the source.
    // The stretched writer cuts it back to the bitmap and leaves the destination as given.
    RECTL rclSrc = {ptlSrc.x, ptlSrc.y, ptlSrc.x + psoSrc->sizlBitmap.cx, ptlSrc.y + psoSrc->sizlBitmap.cy};
    RECTL rclDst = *prclDst;
    if (IsComplex(pco) && pPdev->bEngineStretch) {
        const WORD Z = pPdev->wZoomPct;
        rclSrc = RECTL{Scaled(rclSrc.left, Z), Scaled(rclSrc.top, Z), Scaled(rclSrc.right, Z), Scaled(rclSrc.bottom, Z)};
        rclDst = RECTL{Scaled(rclDst.left, Z), Scaled(rclDst.top, Z), Scaled(rclDst.right, Z), Scaled(rclDst.bottom, Z)};
    }
    SelectSourceCopy(pPdev);
    if (IsTurnedComplex(pPdev, pco)) return WriteStretchedMonoImageRotated(pPdev, psoSrc, pco, &rclDst, &rclSrc);
    return WriteStretchedMonoImage(pPdev, psoSrc, pco, &rclDst, &rclSrc);
}

}  // namespace

// ---------------------------------------------------------------------------
// The tests and helpers
// ---------------------------------------------------------------------------

BOOL ClipSourceToBitmap(const SIZEL& sizlSrc, RECTL* prclDst, RECTL* prclSrc) {
    // Assumes a 1:1 copy, since each source pixel removed moves the destination edge by one. For a
    // source 100 wide, -5 to 105 drawn at 20 to 130 becomes 0 to 100 drawn at 25 to 125.
    if (prclSrc->left < 0) {
        prclDst->left -= prclSrc->left;
        prclSrc->left = 0;
    }
    if (prclSrc->top < 0) {
        prclDst->top -= prclSrc->top;
        prclSrc->top = 0;
    }
    if (prclSrc->right > sizlSrc.cx) {
        prclDst->right -= prclSrc->right - sizlSrc.cx;
        prclSrc->right = sizlSrc.cx;
    }
    if (prclSrc->bottom > sizlSrc.cy) {
        prclDst->bottom -= prclSrc->bottom - sizlSrc.cy;
        prclSrc->bottom = sizlSrc.cy;
    }
    // FALSE means that nothing is left to draw. Callers report that as success, not as an error.
    return prclSrc->left < prclSrc->right && prclSrc->top < prclSrc->bottom && prclDst->left < prclDst->right &&
           prclDst->top < prclDst->bottom;
}

// Decides whether the source can skip halftoning: a bitmap in one of the two accepted formats,
// with a colour table whose examined entries use only 0x00 and 0xFF per channel. On success it
// also updates abColorCodes, which the image writers depend on.
BOOL IsBlackWhiteXlate(PDEV* pPdev, SURFOBJ* psoSrc, XLATEOBJ* pxlo) {
    PHALFTONESTATE pht = pPdev->pHalftone;
    if (!pht || !psoSrc || psoSrc->iType != STYPE_BITMAP) return FALSE;
    if (psoSrc->iBitmapFormat != pht->bSrcFormat1 && psoSrc->iBitmapFormat != pht->bSrcFormat2) return FALSE;
    if (!pxlo || !(pxlo->flXlate & XO_TABLE) || !pxlo->pulXlate || pxlo->cEntries > pht->cMaxColors) return FALSE;
    BYTE abCodes[8];
    memset(abCodes, 0, sizeof abCodes);
    // Only the first eight entries are examined, as abCodes has room for eight. Unused places stay
    // 0.
    const ULONG n = pxlo->cEntries < 8 ? pxlo->cEntries : 8;
    for (ULONG i = 0; i < n; i++) {
        const ULONG c = pxlo->pulXlate[i];
        const BYTE r = static_cast<BYTE>(c), g = static_cast<BYTE>(c >> 8), b = static_cast<BYTE>(c >> 16);
        for (BYTE v : {r, g, b})
            if (v != 0x00 && v != 0xFF) return FALSE;
        // Red is the low byte and becomes bit 2, green bit 1 and blue bit 0, so black gives 0,
        // white 7 and pure red 4.
        abCodes[i] = static_cast<BYTE>(4 * (r == 0xFF) + 2 * (g == 0xFF) + (b == 0xFF));
    }
    // A 1-bit source must have exactly one black and one white entry, in either order. The order
    // stays in abColorCodes, where a 0 in the first place makes the writer invert the bits.
    if (psoSrc->iBitmapFormat == BMF_1BPP) {
        if (n != 2) return FALSE;
        if (!((abCodes[0] == 0 && abCodes[1] == 7) || (abCodes[0] == 7 && abCodes[1] == 0))) return FALSE;
    }
    if (memcmp(pht->abColorCodes, abCodes, sizeof abCodes) != 0) memcpy(pht->abColorCodes, abCodes, sizeof abCodes);
    return TRUE;
}

// Guesses from size, shape and pixels whether the bitmap is a square symbol that the printer
// should scale. The checks run from cheap to costly, and the pixels are read last.
BOOL IsSquareCodeBitmap(DWORD dwOptions, LONG lDpi, SURFOBJ* psoSrc, const RECTL* prclDst) {
    if (!(dwOptions & DXO_SQUARECODE) || !psoSrc || psoSrc->iBitmapFormat != BMF_1BPP || lDpi <= 0) return FALSE;
    // Size in tenths of a millimetre, from 25.4 mm to the inch: 100 dots at 600 dpi give 42, or
    // 4.2 mm. The accepted span is 1.4 to 60 mm, and a mirrored destination fails because its size
    // is negative.
    const long long w10 = static_cast<long long>(prclDst->right - prclDst->left) * 254 / lDpi;
    const long long h10 = static_cast<long long>(prclDst->bottom - prclDst->top) * 254 / lDpi;
    if (w10 < 14 || w10 > 600 || h10 < 14 || h10 > 600) return FALSE;
    const LONG cx = psoSrc->sizlBitmap.cx, cy = psoSrc->sizlBitmap.cy;
    if (cx <= 0 || cy <= 0 || !psoSrc->pvScan0) return FALSE;
    // Integer division makes the band uneven: 90 x 100 gives 9 and 119 x 100 gives 11, both
    // accepted, while 89 x 100 and 120 x 100 are refused.
    const long long ratio = 10LL * cx / cy;
    if (ratio < 9 || ratio > 11) return FALSE;

    // The first byte, row by row, with a black pixel; the bits past the image
    // width in a row's last byte count as white.
    const LONG cbRow = (cx + 7) / 8;
    // For a width of 21, three bytes hold a row, 5 bits of the last are used and the mask is 0x07,
    // which forces the 3 padding bits to white.
    const BYTE bLastMask = static_cast<BYTE>((cx % 8) ? (0xFF >> (cx % 8)) : 0x00);
    auto RowOf = [&](LONG y) {
        return static_cast<const BYTE*>(psoSrc->pvScan0) + static_cast<long long>(y) * psoSrc->lDelta;
    };
    auto ByteAt = [&](const BYTE* pRow, LONG i) {
        BYTE b = pRow[i];
        if (i == cbRow - 1) b |= bLastMask;
        return b;
    };
    LONG yHit = 0, iHit = 0;
    BOOL bFound = FALSE;
    for (LONG y = 0; y < cy && !bFound; y++) {
        const BYTE* pRow = RowOf(y);
        for (LONG i = 0; i < cbRow; i++)
            if (ByteAt(pRow, i) != 0xFF) {
                yHit = y;
                iHit = i;
                bFound = TRUE;
                break;
            }
    }
    // If no black pixel was found this is still row 0, which is all white, so the run below stays
    // at 0 and the answer is FALSE.
    const BYTE* pRow = RowOf(yHit);
    int cRun = 0;
    for (LONG i = iHit; i < cbRow; i++) {
        const BYTE b = ByteAt(pRow, i);
        // Bits go from left to right and the run carries over byte borders: 0xE0 followed by 0x3F
        // holds 5 + 2 = 7 clear bits and is accepted. A set bit starts the count again.
        for (int bit = 7; bit >= 0; bit--) {
            if (b & (1 << bit)) {
                cRun = 0;
            } else if (++cRun >= 7) {
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL FillClipRectangles(PDEV* pPdev, SURFOBJ* psoDst, RECTL* prclDst, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        CLIPOBJ* pco, ROP4 rop4) {
    if (!pPdev->bDownloadReset) {
        ResetDownloadMemory(pPdev);
        pPdev->bDownloadReset = TRUE;
    }
    BOOL bResult = TRUE;
    DWORD dwEnum = 1, dwResult;
    do {
        RECTL rcl = {};
        dwResult = NextClipRegion(pPdev, pco, &rcl, &dwEnum);
        // In a do-while loop, continue goes to the condition, so a step that produced no region
        // still moves on while more remain.
        if (!(dwResult & CLIPREGION_PRODUCED)) continue;
        pPdev->dwDevState |= PDEVSTATE_FILLRECT;
        bResult = SelectBrushAndFillRect(pPdev, psoDst, pbo, pptlBrush, rop4, prclDst);
        pPdev->dwDevState &= ~PDEVSTATE_FILLRECT;
    } while (dwResult & CLIPREGION_MORE);
    // Set again after the loop because the source pass of a brush-and-source operation may follow,
    // and the image writer reads this bit to choose between the whole image and the region's part.
    pPdev->dwDevState |= PDEVSTATE_CLIPPATH;
    return bResult;
}

// Runs the source through the engine's halftoning with the user's colour settings. Bit 0x01 of
// bFlags marks a halftone in progress, and bit 0x02 is a caller's permission to start another
// inside it.
BOOL HalftoneToShadow(PDEV* pPdev, SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, POINTL* pptlHTOrg, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask) {
    const COLORSETTINGS& cs = pPdev->color.cs;
    const COLORTRIPLE& ct = cs.dwMode == 1 ? cs.ctImage : cs.ctAll;
    COLORADJUSTMENT ca = {};
    ca.caSize = sizeof ca;
    // 10000 is the neutral gamma, so only contrast, brightness and saturation change the picture.
    ca.caRedGamma = ca.caGreenGamma = ca.caBlueGamma = 10000;
    ca.caReferenceWhite = 10000;
    // The sign is turned round: a setting of 20 reaches the engine as -20.
    ca.caContrast = static_cast<SHORT>(-ct.sContrast);
    ca.caBrightness = ct.sBrightness;
    ca.caColorfulness = ct.sSaturation;
    PHALFTONESTATE pht = pPdev->pHalftone;
    if (!pht) return FALSE;
    // Stops unplanned recursion. DrvStretchBlt and DrvCopyBits set 0x02 when they find 0x01 set,
    // and a nested call without it is refused before any state changes.
    if ((pht->bFlags & 0x01) && !(pht->bFlags & 0x02)) return FALSE;
    pht->bFlags |= 0x01;
    RECTL rclDst = *prclDst, rclSrc = *prclSrc;
    // With this option a 24 x 24 source is mapped to itself at the origin, so the pattern is
    // halftoned pixel for pixel without scaling.
    if ((pPdev->dm.ext.dwOptions & DXO_PATTERN24) && psoSrc->sizlBitmap.cx == 24 && psoSrc->sizlBitmap.cy == 24)
        rclDst = rclSrc = RECTL{0, 0, 24, 24};
    POINTL ptlOrg = pptlHTOrg ? *pptlHTOrg : POINTL{0, 0};
    const BOOL b =
        EngStretchBlt(psoDst, psoSrc, psoMask, pco, pxlo, &ca, &ptlOrg, &rclDst, &rclSrc, pptlMask, HALFTONE);
    pht->bFlags &= static_cast<BYTE>(~0x01);
    return b;
}

// ---------------------------------------------------------------------------
// The DDI calls
// ---------------------------------------------------------------------------

BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4) {
    PDEV* pPdev = CheckedPdev(psoTrg);
    if (!pPdev || !prclTrg) return FALSE;
    if (HasState(pPdev, PDEVSTATE_ABORTED)) return FALSE;
    rop4 &= 0xFFFF;
    // Answered before BeginBitmapCall, so a call that draws nothing does not open a page.
    if (rop4 == 0xAAAA) return TRUE;  // the destination stays as it is
    BeginBitmapCall(pPdev);

    const POINTL ptlSrc = pptlSrc ? *pptlSrc : POINTL{0, 0};
    RECTL rclSrc = {ptlSrc.x, ptlSrc.y, ptlSrc.x + (prclTrg->right - prclTrg->left),
                    ptlSrc.y + (prclTrg->bottom - prclTrg->top)};
    if (HasState(pPdev, PDEVSTATE_BANDING)) {
        // A plain copy goes through the stretch call at equal size because that route halftones.
        // Other operations go to EngBitBlt, which applies rop4 itself.
        if (rop4 == 0xCCCC && psoSrc) {
            POINTL ptlOrg = {0, 0};
            return EngStretchBlt(psoTrg, psoSrc, nullptr, pco, pxlo, &pPdev->pHalftone->ca, &ptlOrg, prclTrg, &rclSrc,
                                 nullptr, HALFTONE);
        }
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    }

    if (!pPdev->pHalftone) return FALSE;
    pPdev->dwDevState |= PDEVSTATE_CLIPPATH | PDEVSTATE_ROPSELECTED;
    RopClass rc = ClassOfRop4(rop4);
    // Without a source bitmap the image paths have nothing to read, so the engine takes the call.
    if (!psoSrc && (rc == RopClass::Source || rc == RopClass::BrushSource)) rc = RopClass::Engine;
    BOOL bResult = TRUE;
    switch (rc) {
    case RopClass::Fill:
        // The fill selects its own raster operation from rop4, so the flag saying one is already
        // chosen must be down.
        pPdev->dwDevState &= ~PDEVSTATE_ROPSELECTED;
        pPdev->dwDevState |= PDEVSTATE_FILLONLY;
        bResult = FillClipRectangles(pPdev, psoTrg, prclTrg, pbo, pptlBrush, pco, rop4);
        pPdev->dwDevState &= ~PDEVSTATE_FILLONLY;
        break;
    case RopClass::Source:
        SelectMixRop(pPdev, rop4);
        bResult = BlitSourceImage(pPdev, psoTrg, psoSrc, pco, pxlo, prclTrg, &rclSrc);
        break;
    case RopClass::BrushSource:
        pPdev->dwDevState &= ~PDEVSTATE_ROPSELECTED;
        // The fill must come first because the source image is combined with what it left on the
        // page. If it fails, the image is not sent.
        if (!FillClipRectangles(pPdev, psoTrg, prclTrg, pbo, pptlBrush, pco, rop4)) {
            bResult = FALSE;
            break;
        }
        pPdev->dwDevState |= PDEVSTATE_ROPSELECTED;
        bResult = BlitSourceImage(pPdev, psoTrg, psoSrc, pco, pxlo, prclTrg, &rclSrc);
        break;
    case RopClass::Engine:
        // The engine is given rop4 to carry out, so the printer is set to plain copy and does not
        // apply the operation a second time.
        SelectMixRop(pPdev, 0xCCCC);
        bResult = EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
        break;
    }
    pPdev->dwDevState &= ~PDEVSTATE_CLIPPATH;
    return bResult;
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask,
                            ULONG iMode) {
    (void)iMode;  // every stretch is halftoned
    PDEV* pPdev = CheckedPdev(psoDst);
    if (!pPdev || !psoSrc || !prclDst || !prclSrc) return FALSE;
    if (HasState(pPdev, PDEVSTATE_ABORTED)) return FALSE;
    BeginBitmapCall(pPdev);
    if (HasState(pPdev, PDEVSTATE_BANDING)) {
        COLORADJUSTMENT* pcaUse = pca ? pca : &pPdev->pHalftone->ca;
        return EngStretchBlt(psoDst, psoSrc, psoMask, pco, pxlo, pcaUse, pptlHTOrg, prclDst, prclSrc, pptlMask,
                             HALFTONE);
    }
    PHALFTONESTATE pht = pPdev->pHalftone;
    if (!pht) return FALSE;
    SendRasterOpPair(pPdev, 0xCC, 0xCC);
    // A halftone already in progress means this call came from inside it, so the next
    // HalftoneToShadow is given leave to nest.
    if (pht->bFlags & 0x01) pht->bFlags |= 0x02;
    pPdev->dwDevState |= PDEVSTATE_CLIPPATH;
    BOOL bResult;
    // The zoom is tested first, so a square symbol at a zoom that is not direct goes to the engine
    // like other sources.
    if (!IsDirectZoom(pPdev->wZoomPct, psoSrc->sizlBitmap)) {
        bResult = EngineStretch(pPdev, psoDst, psoSrc, psoMask, pco, pxlo, pca, *prclDst, prclSrc, pptlMask, TRUE);
    } else if (IsSquareCodeBitmap(pPdev->dm.ext.dwOptions, pPdev->dm.dm.dmPrintQuality, psoSrc, prclDst)) {
        // The source rectangle may be mirrored, with left greater than right, so the smaller value
        // is taken on each axis: 40 to 10 starts at 10.
        const POINTL ptl = {prclSrc->left < prclSrc->right ? prclSrc->left : prclSrc->right,
                            prclSrc->top < prclSrc->bottom ? prclSrc->top : prclSrc->bottom};
        bResult = StretchToDevice(pPdev, psoDst, psoSrc, pco, pxlo, prclDst, ptl);
    } else {
        bResult = HalftoneToShadow(pPdev, psoDst, psoSrc, nullptr, pco, pxlo, pptlHTOrg, prclDst, prclSrc, nullptr);
    }
    pht->bFlags &= static_cast<BYTE>(~0x02);
    pPdev->dwDevState &= ~PDEVSTATE_CLIPPATH;
    return bResult;
}

BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                          POINTL* pptlSrc) {
    if (!psoSrc || !prclDst) return FALSE;
    // A device surface is not read: the destination becomes white.
    if (psoSrc->iType != STYPE_BITMAP) return EraseToWhite(psoDst, prclDst);
    PDEV* pPdev = CheckedPdev(psoDst);
    if (!pPdev) return FALSE;
    BeginBitmapCall(pPdev);

    RECTL rclDst, rclSrc;
    CopyRectangles(psoSrc, prclDst, pptlSrc, &rclDst, &rclSrc);
    if (HasState(pPdev, PDEVSTATE_BANDING)) {
        // A colour source bound for a bitmap takes the halftoning route. DrvStretchBlt sees the
        // banding state too and passes the work straight to EngStretchBlt.
        if (psoDst->iType == STYPE_BITMAP && !IsBlackWhiteXlate(pPdev, psoSrc, pxlo)) {
            POINTL ptlOrg = {0, 0};
            return DrvStretchBlt(psoDst, psoSrc, nullptr, pco, pxlo, nullptr, &ptlOrg, &rclDst, &rclSrc, nullptr,
                                 HALFTONE);
        }
        return EngCopyBits(psoDst, psoSrc, pco, pxlo, prclDst, pptlSrc);
    }

    PHALFTONESTATE pht = pPdev->pHalftone;
    if (!pht || HasState(pPdev, PDEVSTATE_ABORTED)) return FALSE;
    pPdev->dwDevState |= PDEVSTATE_CLIPPATH;
    const BOOL bInStretch = pPdev->bEngineStretch;
    if (!pco && bInStretch) pco = pPdev->pcoEngineStretch;
    BOOL bResult;
    // Inside EngineStretch the bitmap already has its final size. Without the bInStretch test it
    // would be shrunk again, and the two calls could keep entering each other.
    if (!bInStretch && !IsDirectZoom(pPdev->wZoomPct, psoSrc->sizlBitmap)) {
        bResult = EngineStretch(pPdev, psoDst, psoSrc, nullptr, pco, pxlo, nullptr, rclDst, &rclSrc, nullptr, FALSE);
        pPdev->dwDevState &= ~PDEVSTATE_CLIPPATH;
        return bResult;
    }
    const POINTL ptl = pptlSrc ? *pptlSrc : POINTL{0, 0};
    const BOOL bInside = prclDst->left >= 0 && prclDst->top >= 0 && prclDst->right <= psoDst->sizlBitmap.cx &&
                         prclDst->bottom <= psoDst->sizlBitmap.cy;
    const BOOL bWhole = prclDst->right - prclDst->left == psoSrc->sizlBitmap.cx &&
                        prclDst->bottom - prclDst->top == psoSrc->sizlBitmap.cy;
    // The direct write needs the whole bitmap, unshifted and wholly on the surface. The colour
    // test comes last, so abColorCodes changes only when the geometry fits; other copies are
    // halftoned.
    if (ptl.x == 0 && ptl.y == 0 && bInside && bWhole && IsBlackWhiteXlate(pPdev, psoSrc, pxlo)) {
        SelectSourceCopy(pPdev);
        RECTL rclD = *prclDst;
        RECTL rclS = {0, 0, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy};
        bResult = IsTurnedComplex(pPdev, pco) ? WriteMonoImageRotated(pPdev, psoSrc, pco, &rclD, &rclS)
                                              : WriteMonoImage(pPdev, psoSrc, pco, &rclD, &rclS);
        pPdev->dwDevState &= ~PDEVSTATE_CLIPPATH;
        return bResult;
    }
    if (pht->bFlags & 0x01) pht->bFlags |= 0x02;
    bResult = HalftoneToShadow(pPdev, psoDst, psoSrc, nullptr, bInStretch ? nullptr : pco, pxlo, nullptr, &rclDst,
                               &rclSrc, nullptr);
    pht->bFlags &= static_cast<BYTE>(~0x02);
    pPdev->dwDevState &= ~PDEVSTATE_CLIPPATH;
    return bResult;
}

BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                              XLATEOBJ* pxlo, ULONG iHatch) {
    (void)psoMask;
    if (!CheckedPdev(psoTarget) || !pbo) return FALSE;
    // A stock hatch is kept by its index alone, and pattern rows are stored only for iHatch values
    // from HS_DDI_MAX up.
    const BOOL bPattern = iHatch >= HS_DDI_MAX && psoPattern != nullptr;
    ULONG cbPattern = 0;
    if (bPattern) {
        const LONG cx = psoPattern->sizlBitmap.cx, cy = psoPattern->sizlBitmap.cy;
        // The limits keep the size arithmetic within 32 bits: 4096 rows of 4096 pixels at 4 bytes
        // each come to 67,108,864 bytes.
        if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 || !psoPattern->pvScan0) return FALSE;
        cbPattern = RealizedBrushStride(static_cast<ULONG>(cx), psoPattern->iBitmapFormat) * static_cast<ULONG>(cy);
    }
    const ULONG cColors = (pxlo && (pxlo->flXlate & XO_TABLE) && pxlo->pulXlate) ? pxlo->cEntries : 0;
    if (cColors > 0x10000) return FALSE;
    // One block holds the header, then the pattern rows, then the colour table. offColors is the
    // table's distance from the start of the block, and it is stored so that readers can find it.
    const ULONG offColors = cbPattern + RBRUSH_HEAD_SIZE;
    REALIZEDBRUSH* prb =
        static_cast<REALIZEDBRUSH*>(BRUSHOBJ_pvAllocRbrush(pbo, offColors + 4 * cColors));
    if (!prb) return FALSE;
    // Cleared first, so fields not set for a hatch, and row bytes beyond what is copied, read as
    // zero.
    memset(prb, 0, offColors + 4 * cColors);
    prb->cColors = cColors;
    prb->offColors = offColors;
    prb->iHatch = iHatch;
    if (bPattern) {
        prb->sizlPattern = psoPattern->sizlBitmap;
        prb->iFormat = psoPattern->iBitmapFormat;
        prb->flPattern = psoPattern->fjBitmap;
        // The rows as the surface holds them in memory: the first row in
        // memory first, so BMF_TOPDOWN tells the reader the order.
        const ULONG cbRow = RealizedBrushStride(static_cast<ULONG>(psoPattern->sizlBitmap.cx), prb->iFormat);
        const LONG cy = psoPattern->sizlBitmap.cy;
        const BOOL bTopDown = psoPattern->lDelta > 0;
        prb->flPattern = bTopDown ? (prb->flPattern | BMF_TOPDOWN) : (prb->flPattern & ~static_cast<ULONG>(BMF_TOPDOWN));
        const LONG lAbs = psoPattern->lDelta > 0 ? psoPattern->lDelta : -psoPattern->lDelta;
        // The smaller of the two strides, so the copy neither runs past a source row nor spills
        // into the next stored one.
        const ULONG cbCopy = static_cast<ULONG>(lAbs) < cbRow ? static_cast<ULONG>(lAbs) : cbRow;
        const BYTE* pFirst = static_cast<const BYTE*>(psoPattern->pvScan0);
        // For a bottom-up surface pvScan0 points at the top row, which is last in memory. With 8
        // rows and lDelta -4 the start moves by 7 * -4 = -28 bytes.
        if (!bTopDown) pFirst += static_cast<long long>(cy - 1) * psoPattern->lDelta;  // lowest address
        for (LONG y = 0; y < cy; y++)
            memcpy(prb->abPattern + static_cast<size_t>(y) * cbRow, pFirst + static_cast<size_t>(y) * lAbs, cbCopy);
    }
    // The colours are copied as translated 4-byte values, so the brush no longer needs pxlo once
    // it is realized.
    if (cColors)
        memcpy(reinterpret_cast<BYTE*>(prb) + offColors, pxlo->pulXlate, 4 * static_cast<size_t>(cColors));
    return TRUE;
}

ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
    (void)dhpdev;
    (void)iMode;
    (void)rgb;
    (void)pul;
    // Nothing is written through pul, so the caller gets no dither pattern from here.
    return DCR_HALFTONE;  // the engine halftones every colour it has not got
}
