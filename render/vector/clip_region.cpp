// The clip of the vector layer: the clip iterator over a CLIPOBJ, the clip
// rectangle (B1/B2) with its cache, the clip path (B5) with the cache that
// recognises a repeated path, and the clip limit of the model.
#include "clip_region.h"
#include "qrix_opcodes.h"

#include "alloc_list.h"
#include "command_mode.h"
#include "device_transform.h"
#include "pdev.h"
#include "spool_stream.h"
#include "units.h"

namespace {

BOOL HasState(const PDEV* pPdev, DWORD dw) { return (pPdev->dwDevState & dw) != 0; }

// The clip of one region: the host-side fill bound and the printer's clip
// rectangle (the region, or the page when the caller clips its fills itself).
void ClipToRegion(PDEV* pPdev, RECTL rcl) {
    if (HasState(pPdev, PDEVSTATE_FILLONLY)) {
        pPdev->rclClipBounds = rcl;
        RECTL rclClip = HasState(pPdev, PDEVSTATE_CLIPTOREGION) ? rcl : pPdev->rclPageDots;
        SetClipRectangle(pPdev, &rclClip);
    } else {
        SetClipRectangle(pPdev, &rcl);
    }
}

// The region of one clip rectangle: right and bottom made exclusive for the
// printer unless a blit writer fills rectangles as GDI gives them.
DWORD RectangleRegion(PDEV* pPdev, RECTL rcl, RECTL* prclRegion) {
    if (!HasState(pPdev, PDEVSTATE_FILLRECT)) {
        rcl.right += 1;
        rcl.bottom += 1;
        ClipToRegion(pPdev, rcl);
    }
    if (prclRegion) *prclRegion = rcl;
    return CLIPREGION_PRODUCED;
}

struct PathCount {
    DWORD cPoints = 0;
    DWORD cSubpaths = 0;
};

// One pass over a path: points and sub-paths (a sub-path is counted at the
// first batch with points after PD_BEGINSUBPATH; points before any begin
// flag open one too). onPoint(iSubpath, x, y) gets the page dots of each
// point and may stop the walk by returning FALSE.
template <class OnPoint>
PathCount WalkPath(PATHOBJ* ppo, OnPoint onPoint) {
    PathCount pc;
    PATHDATA pd;
    BOOL bMore;
    BOOL bBegin = FALSE;
    PATHOBJ_vEnumStart(ppo);
    do {
        pd = PATHDATA{};
        bMore = PATHOBJ_bEnum(ppo, &pd);
        if (pd.flags & PD_BEGINSUBPATH) bBegin = TRUE;
        if (pd.count == 0 || !pd.pptfx) continue;
        if (bBegin || pc.cSubpaths == 0) {
            ++pc.cSubpaths;
            bBegin = FALSE;
        }
        for (ULONG i = 0; i < pd.count; ++i) {
            ++pc.cPoints;
            if (!onPoint(pc.cSubpaths - 1, pd.pptfx[i].x >> 4, pd.pptfx[i].y >> 4)) return pc;
        }
    } while (bMore);
    return pc;
}

BOOL IsClipPathCacheFor(const PDEV* pPdev) {
    const CLIPSTATE& c = pPdev->clip;
    return c.bClipPathCached && c.iClipPathPage == pPdev->psCur.iPage && c.iClipPathSheet == pPdev->psCur.iSheet &&
           c.iClipPathCell == pPdev->psCur.iCell && c.iClipPathBand == c.iBand && c.wClipPathZoom == pPdev->wZoomPct;
}

}  // namespace

// ---------------------------------------------------------------------------
// The clip iterator
// ---------------------------------------------------------------------------

DWORD NextClipRegion(PDEV* pPdev, CLIPOBJ* pco, RECTL* prclRegion, DWORD* pdwEnum) {
    const BYTE iComplexity = pco ? pco->iDComplexity : DC_TRIVIAL;
    if (iComplexity == DC_TRIVIAL || iComplexity == DC_RECT) {
        ForgetClipPath(pPdev);
        pPdev->dwDevState &= ~PDEVSTATE_CLIPPATH;
        if (iComplexity == DC_TRIVIAL) {
            const RECTL& pa = pPdev->prForm.rclPrintable;
            const SHORT sDpi = pPdev->dm.dm.dmPrintQuality;
            RECTL rcl = {0, 0, ConvertMicronsToDots(pa.right - pa.left, sDpi) + 1,
                         ConvertMicronsToDots(pa.bottom - pa.top, sDpi) + 1};
            if (!HasState(pPdev, PDEVSTATE_FILLRECT)) ClipToRegion(pPdev, rcl);
            if (prclRegion) *prclRegion = rcl;
            return CLIPREGION_PRODUCED;
        }
        return RectangleRegion(pPdev, pco->rclBounds, prclRegion);
    }
    if (iComplexity != DC_COMPLEX) return 0;

    // Rectangle fills in a turned cell clip by rectangles.
    if (IsTurnedPage(pPdev) && HasState(pPdev, PDEVSTATE_FILLRECT)) {
        pPdev->dwDevState &= ~PDEVSTATE_CLIPPATH;
        ForgetClipPath(pPdev);
    }
    if (HasState(pPdev, PDEVSTATE_CLIPPATH)) {
        PATHOBJ* ppo = CLIPOBJ_ppoGetPath(pco);
        if (ppo && SetClipPath(pPdev, ppo)) {
            pPdev->dwDevState &= ~PDEVSTATE_FILLONLY;
            RECTFX rcfx = {};
            PATHOBJ_vGetBounds(ppo, &rcfx);
            EngDeletePath(ppo);
            const RECTL rcl = {rcfx.xLeft >> 4, rcfx.yTop >> 4, (rcfx.xRight >> 4) + 1, (rcfx.yBottom >> 4) + 1};
            // The region's rectangle, for what is clipped on the host (strokes
            // beyond 16 bits); fills are bounded by the clip path itself.
            pPdev->rclClipBounds = rcl;
            if (prclRegion) *prclRegion = rcl;
            return CLIPREGION_PRODUCED;
        }
        // No path, or one the printer cannot take: the rectangles instead.
        pPdev->dwDevState &= ~PDEVSTATE_CLIPPATH;
        ForgetClipPath(pPdev);
        if (ppo) EngDeletePath(ppo);
    }

    if (*pdwEnum == 1) {
        CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
        *pdwEnum = 0;
    }
    ENUMRECTS er = {};
    const BOOL bMore = CLIPOBJ_bEnum(pco, sizeof er, reinterpret_cast<ULONG*>(&er));
    DWORD dwResult = bMore ? CLIPREGION_MORE : 0;
    if (er.c == 0) return dwResult;
    return dwResult | RectangleRegion(pPdev, er.arcl[0], prclRegion);
}

// ---------------------------------------------------------------------------
// Clip rectangle
// ---------------------------------------------------------------------------

BOOL IsClipRectUnchanged(PDEV* pPdev, const RECTL* prcl) {
    const RECTL& sent = pPdev->clip.rclClipSent;
    const BOOL bSame =
        sent.left == prcl->left && sent.top == prcl->top && sent.right == prcl->right && sent.bottom == prcl->bottom;
    pPdev->clip.bClipChanged = !bSame;
    return bSame;
}

void SetClipRectangle(PDEV* pPdev, RECTL* prcl) {
    RECTL r = *prcl;
    const BOOL bBanding = HasState(pPdev, PDEVSTATE_BANDING);
    const BOOL bDoubled = HasState(pPdev, PDEVSTATE_DOUBLED);
    const BOOL bTurned = IsTurnedCell(pPdev);
    // In banding mode the band holds the zoomed page already: the clip is
    // measured and moved to unzoomed, without changing the job's zoom.
    const WORD wJobZoom = pPdev->wZoomPct;
    if (!pPdev->bDrawingFrame) {
        ForgetClipPath(pPdev);
        const RECTL& pa = pPdev->prForm.rclPrintable;
        const SHORT sDpi = pPdev->dm.dm.dmPrintQuality;
        LONG W, H;
        if (pPdev->dm.ext.wNup == 1 && bBanding) {
            W = ConvertMicronsToDots((pa.right - pa.left) * static_cast<LONG>(wJobZoom) / 100, sDpi);
            H = ConvertMicronsToDots((pa.bottom - pa.top) * static_cast<LONG>(wJobZoom) / 100, sDpi);
        } else {
            W = ConvertMicronsToDots(pa.right - pa.left, sDpi) + 1;
            H = ConvertMicronsToDots(pa.bottom - pa.top, sDpi) + 1;
        }
        if (r.left <= W && r.top <= H && r.right >= 0 && r.bottom >= 0) {
            if (r.left < 0) r.left = 0;
            if (r.top < 0) r.top = 0;
            if (r.right > W) r.right = W;
            if (r.bottom > H) r.bottom = H;
        } else {
            r = {0, 0, W, H};
        }
    }
    const LONG Z = bBanding && !pPdev->bDrawingFrame ? 100 : wJobZoom;
    LONG h, w;
    POINTL pos;
    if (bTurned) {
        h = r.right - r.left;
        w = r.bottom - r.top;
        pos = {r.right, r.top};
    } else {
        h = r.bottom - r.top;
        w = r.right - r.left;
        pos = {r.left, r.top};
    }
    if (Z != 100) {
        h = h * Z / 100;
        w = w * Z / 100;
    }
    if (bDoubled) {
        h *= 2;
        w *= 2;
    }
    // The move does not double in banding mode.
    if (bBanding && bDoubled) pos = {pos.x * 2, pos.y * 2};

    pPdev->wZoomPct = static_cast<WORD>(Z);
    LONG tx = pos.x, ty = pos.y;
    TransformPagePoint(pPdev, &tx, &ty, XFORM_MOVE, 0);
    const RECTL rclWanted = {tx, ty, tx + w, ty + h};
    if (IsClipRectUnchanged(pPdev, &rclWanted)) {
        pPdev->wZoomPct = wJobZoom;
        return;
    }
    MoveToPoint(pPdev, &pos);
    pPdev->wZoomPct = wJobZoom;

    // A zoomed clip takes one more dot (two when doubled) so that rounding
    // cuts nothing of what it holds.
    LONG he = h, we = w;
    if (Z != 100) {
        he += bDoubled ? 2 : 1;
        we += bDoubled ? 2 : 1;
    }
    if (he > 255) {
        const BYTE ab[] = {QRX_CLIP_RECT_LONG,
                           0,
                           static_cast<BYTE>(he >> 8),
                           static_cast<BYTE>(he),
                           static_cast<BYTE>(we >> 8),
                           static_cast<BYTE>(we),
                           0,
                           0};
        WriteSpoolData(pPdev, ab, sizeof ab);
    } else {
        const BYTE ab[] = {QRX_CLIP_RECT, static_cast<BYTE>(he), static_cast<BYTE>(we >> 8), static_cast<BYTE>(we)};
        WriteSpoolData(pPdev, ab, sizeof ab);
    }
    const POINTL& pen = pPdev->cmd.ptlPen;
    pPdev->clip.rclClipSent = {pen.x, pen.y, pen.x + w, pen.y + h};
}

// ---------------------------------------------------------------------------
// Clip path
// ---------------------------------------------------------------------------

void ForgetClipPath(PDEV* pPdev) {
    CLIPSTATE& c = pPdev->clip;
    c.bClipPathCached = FALSE;
    c.cClipPathPoints = 0;
    if (c.pClipPathPoints) {
        AllocListFree(pPdev->pAllocList, c.pClipPathPoints);
        c.pClipPathPoints = nullptr;
    }
}

BOOL SetClipPath(PDEV* pPdev, PATHOBJ* ppo) {
    CLIPSTATE& c = pPdev->clip;
    const LONG Z = pPdev->wZoomPct;
    const DWORD cMax = pPdev->limits.cMaxClipPoints;

    // Points, sub-paths, and whether all points fall on one dot once zoomed.
    BOOL bOneDot = TRUE;
    POINTL ptlFirst = {};
    POINTL ptlFirstZoomed = {};
    DWORD cSeen = 0;
    const PathCount pc = WalkPath(ppo, [&](DWORD, LONG x, LONG y) {
        const POINTL z = {x * Z / 100, y * Z / 100};
        if (cSeen++ == 0) {
            ptlFirst = {x, y};
            ptlFirstZoomed = z;
        } else if (z.x != ptlFirstZoomed.x || z.y != ptlFirstZoomed.y) {
            bOneDot = FALSE;
        }
        return bOneDot || cSeen <= cMax;
    });
    const DWORD n = pc.cPoints, s = pc.cSubpaths;
    if (n == 0) return FALSE;
    if (bOneDot) {
        // The zoom is applied once, by the device transform of the clip rectangle.
        RECTL rcl = {ptlFirst.x, ptlFirst.y, ptlFirst.x + 1, ptlFirst.y + 1};
        SetClipRectangle(pPdev, &rcl);
        return TRUE;
    }
    // The stricter of the two limits: points, sub-paths and the end record.
    if (n > cMax || n + s + 1 > cMax) return FALSE;

    WORD* pCounts = static_cast<WORD*>(AllocListAlloc(pPdev->pAllocList, s * sizeof(WORD)));
    if (!pCounts) return FALSE;
    const SHORT* pCached = static_cast<const SHORT*>(c.pClipPathPoints);
    BOOL bSame = IsClipPathCacheFor(pPdev) && pCached && n == c.cClipPathPoints;
    DWORD i = 0;
    WalkPath(ppo, [&](DWORD iSub, LONG x, LONG y) {
        if (iSub < s) ++pCounts[iSub];
        if (bSame && (pCached[2 * i] != static_cast<SHORT>(x) || pCached[2 * i + 1] != static_cast<SHORT>(y)))
            bSame = FALSE;
        ++i;
        return TRUE;
    });
    if (bSame) {
        AllocListFree(pPdev->pAllocList, pCounts);
        return TRUE;
    }

    ForgetClipPath(pPdev);
    SHORT* pPoints = static_cast<SHORT*>(AllocListAlloc(pPdev->pAllocList, static_cast<SIZE_T>(n) * 2 * sizeof(SHORT)));
    if (!pPoints) {
        AllocListFree(pPdev->pAllocList, pCounts);
        return FALSE;
    }
    i = 0;
    WalkPath(ppo, [&](DWORD, LONG x, LONG y) {
        if (i < n) {
            pPoints[2 * i] = static_cast<SHORT>(x);
            pPoints[2 * i + 1] = static_cast<SHORT>(y);
        }
        ++i;
        return TRUE;
    });
    c.pClipPathPoints = pPoints;
    c.cClipPathPoints = static_cast<WORD>(n);
    c.bClipPathCached = TRUE;
    c.iClipPathPage = pPdev->psCur.iPage;
    c.iClipPathSheet = pPdev->psCur.iSheet;
    c.iClipPathCell = pPdev->psCur.iCell;
    c.iClipPathBand = c.iBand;
    c.wClipPathZoom = pPdev->wZoomPct;

    const LONG mul = HasState(pPdev, PDEVSTATE_DOUBLED) ? 2 : 1;
    const DWORD N = n + s + 1;
    LPBYTE pOut = static_cast<LPBYTE>(AllocListAlloc(pPdev->pAllocList, static_cast<SIZE_T>(N) * PACKREC_MAX_BYTES));
    PACKREC* pRec = static_cast<PACKREC*>(AllocListAlloc(pPdev->pAllocList, static_cast<SIZE_T>(N) * sizeof(PACKREC)));
    if (pOut && pRec) {
        DWORD r = 0, k = 0;
        for (DWORD iSub = 0; iSub < s; ++iSub) {
            pRec[r++] = PACKREC{0, static_cast<SHORT>(pCounts[iSub]), PACKREC_HEADER};
            for (WORD j = 0; j < pCounts[iSub]; ++j, ++k) {
                POINTL ptl = {pPoints[2 * k] * mul, pPoints[2 * k + 1] * mul};
                TransformDevicePoint(pPdev, &ptl);
                pRec[r++] = PACKREC{static_cast<SHORT>(ptl.x), static_cast<SHORT>(ptl.y),
                                    static_cast<BYTE>(j == 0 ? PACKREC_FIRST : PACKREC_POINT)};
            }
        }
        pRec[r++] = PACKREC{0, 0, PACKREC_END};
        c.pPackRec = pRec;
        c.pPackOut = pOut;
        const DWORD cb = PackedBytes(PackPathPoints(pPdev, r));
        c.pPackRec = nullptr;
        c.pPackOut = nullptr;
        const BYTE ab[] = {QRX_CLIP_PATH, 0x04};
        WriteSpoolData(pPdev, ab, sizeof ab);
        WriteBigEndian16(pPdev, static_cast<WORD>(N));
        WriteBigEndian32(pPdev, cb);
        WriteSpoolData(pPdev, pOut, cb);
    } else {
        const BYTE ab[] = {QRX_CLIP_PATH, 0x02};
        WriteSpoolData(pPdev, ab, sizeof ab);
        WriteBigEndian16(pPdev, static_cast<WORD>(N));
        DWORD k = 0;
        POINTL ptlLast = {};
        for (DWORD iSub = 0; iSub < s; ++iSub) {
            WriteBigEndian16(pPdev, 0);
            WriteBigEndian16(pPdev, pCounts[iSub]);
            for (WORD j = 0; j < pCounts[iSub]; ++j, ++k) {
                ptlLast = {pPoints[2 * k] * mul, pPoints[2 * k + 1] * mul};
                EmitDevicePoint(pPdev, static_cast<SHORT>(ptlLast.x), static_cast<SHORT>(ptlLast.y));
            }
        }
        WriteBigEndian32(pPdev, 0);
        TransformDevicePoint(pPdev, &ptlLast);
        pPdev->cmd.ptlPen = ptlLast;
        pPdev->cmd.bPenValid = TRUE;
    }
    if (pOut) AllocListFree(pPdev->pAllocList, pOut);
    if (pRec) AllocListFree(pPdev->pAllocList, pRec);
    AllocListFree(pPdev->pAllocList, pCounts);
    c.rclClipSent = RECTL{};
    return TRUE;
}

BOOL IsClipPathWithinLimit(PDEV* pPdev, CLIPOBJ* pco) {
    if (!pco || pco->iDComplexity != DC_COMPLEX) return TRUE;
    PATHOBJ* ppo = CLIPOBJ_ppoGetPath(pco);
    if (!ppo) return FALSE;
    const DWORD cMax = pPdev->limits.cMaxClipPoints;
    DWORD cSeen = 0;
    const PathCount pc = WalkPath(ppo, [&](DWORD, LONG, LONG) { return ++cSeen <= cMax; });
    EngDeletePath(ppo);
    return pc.cPoints + pc.cSubpaths + 1 <= cMax;
}
