// Block transfers: ROP4 blits with source, pattern, destination and mask on
// 1- to 32-bpp bitmaps (EngBitBlt, EngCopyBits, EngEraseSurface, EngPaint),
// and the canvases through which the engine draws on a device surface: a
// scratch bitmap of the affected rectangle, halftoned to one bit and handed to
// the driver's DrvCopyBits.
#include <algorithm>
#include <cstring>

#include "gdi/engine/engine_internal.h"

namespace eng {

namespace {

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

RECTL Normalized(const RECTL& r) {
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

ULONG PixelMask(ULONG iFormat) {
    int b = FormatBits(iFormat);
    return b >= 32 ? 0xFFFFFFFFu : ((1u << b) - 1);
}

bool RopUsesSrc(BYTE r) { return ((r >> 2) & 0x33) != (r & 0x33); }
bool RopUsesPat(BYTE r) { return ((r >> 4) & 0x0F) != (r & 0x0F); }
bool RopUsesDst(BYTE r) { return ((r >> 1) & 0x55) != (r & 0x55); }

// Re-entry guard: a hand-back to DrvCopyBits whose driver gives the same
// surface straight back to the engine must not loop.
thread_local int t_handBackDepth = 0;

}  // namespace

// ---------------------------------------------------------------- canvases

bool OpenCanvas(SURFOBJ* pso, const RECTL& area, Canvas* cv) {
    *cv = Canvas{};
    if (!pso) return false;
    RECTL whole{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    RECTL r = Intersect(Normalized(area), whole);
    if (Empty(r)) return false;
    cv->dev = pso;
    cv->rect = r;
    if (HasBits(pso)) {
        cv->bmp = pso;
        return true;
    }
    // A device surface: draw into a scratch bitmap of its format (24 bpp when
    // it names none), white to start with.
    ULONG fmt = FormatBits(pso->iBitmapFormat) ? pso->iBitmapFormat : BMF_24BPP;
    EngSurface* s = NewScratchBitmap(r.right - r.left, r.bottom - r.top, fmt, false);
    if (!s) return false;
    s->so.hdev = pso->hdev;  // the device's palette
    s->so.dhpdev = pso->dhpdev;
    const EngPalette* pal = SurfacePalette(pso);
    ULONG white = ColorToIndex(pal, RGB(255, 255, 255));
    for (LONG y = 0; y < s->so.sizlBitmap.cy; ++y)
        for (LONG x = 0; x < s->so.sizlBitmap.cx; ++x) PutPixel(&s->so, x, y, white);
    cv->scratch = s;
    cv->bmp = &s->so;
    cv->ox = r.left;
    cv->oy = r.top;
    return true;
}

bool HandMonoToDriver(SURFOBJ* dev, SURFOBJ* mono, const RECTL& rect, CLIPOBJ* pco) {
    EngDevice* d = DeviceOfSurface(dev);
    auto copyBits = DrvFn<PFN_DrvCopyBits>(d, INDEX_DrvCopyBits);
    if (!copyBits || t_handBackDepth > 4) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    EngXlate* xlate = NewMonoXlate(dev);
    RECTL dst = rect;
    POINTL src{0, 0};
    ++t_handBackDepth;
    BOOL ok = copyBits(dev, mono, pco, &xlate->xo, &dst, &src);
    --t_handBackDepth;
    FreeXlate(xlate);
    return ok != FALSE;
}

bool CloseCanvas(Canvas* cv, CLIPOBJ* pco, const COLORADJUSTMENT* pca, const POINTL* htOrg) {
    if (!cv->scratch) return true;
    bool ok = false;
    if (EngSurface* mono = DitherCanvas(*cv, pca, htOrg)) {
        ok = HandMonoToDriver(cv->dev, &mono->so, cv->rect, pco);
        FreeScratch(mono);
    }
    FreeScratch(cv->scratch);
    cv->scratch = nullptr;
    cv->bmp = nullptr;
    return ok;
}

// ---------------------------------------------------------------- blits

// The mask bit at a target pixel: the mask surface's bit, or for a ROP4 that
// needs a mask and has none, the brush's pattern (non-zero pixels are 1).
static bool MaskBit(const BltArgs& a, LONG dx, LONG dy, LONG devX, LONG devY) {
    if (a.mask && HasBits(a.mask)) {
        LONG mx = a.ptMask.x + dx, my = a.ptMask.y + dy;
        if (mx < 0 || my < 0 || mx >= a.mask->sizlBitmap.cx || my >= a.mask->sizlBitmap.cy) return true;
        return (GetPixel(a.mask, mx, my) & 1) != 0;
    }
    if (a.pbo && a.pbo->iSolidColor == 0xFFFFFFFF) {
        if (EngBrush* b = BrushOf(a.pbo)) {
            if (!b->bits.empty() && b->iFormat == BMF_1BPP) {
                LONG px = (devX - a.brushOrg.x) % b->size.cx, py = (devY - a.brushOrg.y) % b->size.cy;
                if (px < 0) px += b->size.cx;
                if (py < 0) py += b->size.cy;
                return (b->bits[(size_t)py * b->stride + (px >> 3)] >> (7 - (px & 7))) & 1;
            }
        }
    }
    return true;
}

// A ROP3 without a mask onto a 1-bpp canvas by rows: the source's pixels
// translated through a table of every index (sources of up to 8 bits a
// pixel) or a cache of recent colours, packed eight to a byte, and the ROP
// worked on whole bytes, which gives each bit what the per-pixel ROP gives
// it. Only for a solid brush or none; false leaves the blit to the caller.
static bool BltRowsMono(Canvas& cv, const std::vector<RECTL>& clips, const BltArgs& a, SURFOBJ* src, POINTL ptSrc,
                        bool useSrc, bool usePat) {
    SURFOBJ* t = cv.bmp;
    const BYTE rop = (BYTE)(a.rop4 & 0xFF);
    if (usePat && (!a.pbo || a.pbo->iSolidColor == 0xFFFFFFFF)) return false;
    const BYTE pat = usePat && (a.pbo->iSolidColor & 1) ? 0xFF : 0x00;
    const ULONG fmt = useSrc ? src->iBitmapFormat : 0;
    const int sbits = useSrc ? FormatBits(fmt) : 0;
    if (useSrc && sbits == 0) return false;
    // The translated bit of each source index, for indexed sources.
    BYTE bitOf[256] = {};
    if (useSrc && sbits <= 8)
        for (ULONG i = 0; i < (1u << sbits); ++i) bitOf[i] = (BYTE)(Translate(a.xlo, i) & 1);
    struct Entry {
        ULONG key = 0;
        BYTE bit = 0;
        bool used = false;
    };
    std::vector<Entry> cache(useSrc && sbits > 8 ? 4096 : 0);
    auto bitFor = [&](ULONG v) -> BYTE {
        Entry& e = cache[(size_t)((v * 2654435761u) >> 20) & 4095];
        if (!e.used || e.key != v) {
            e.key = v;
            e.bit = (BYTE)(Translate(a.xlo, v) & 1);
            e.used = true;
        }
        return e.bit;
    };
    std::vector<BYTE> packed;
    for (const RECTL& c0 : clips) {
        RECTL c = Intersect(Intersect(c0, Normalized(a.trg)), cv.rect);
        if (Empty(c)) continue;
        const RECTL trg = Normalized(a.trg);
        if (useSrc) {
            RECTL srcArea{trg.left - ptSrc.x, trg.top - ptSrc.y, trg.left - ptSrc.x + src->sizlBitmap.cx,
                          trg.top - ptSrc.y + src->sizlBitmap.cy};
            c = Intersect(c, srcArea);
            if (Empty(c)) continue;
        }
        // Bits of the canvas row from bx0 (rounded down to a byte) to bx1.
        const LONG bx0 = c.left - cv.ox, bx1 = c.right - cv.ox;
        const LONG firstByte = bx0 >> 3, lastByte = (bx1 - 1) >> 3;
        packed.assign((size_t)(lastByte - firstByte + 1), 0);
        for (LONG y = c.top; y < c.bottom; ++y) {
            BYTE* out = Row(t, y - cv.oy);
            if (useSrc) {
                std::fill(packed.begin(), packed.end(), (BYTE)0);
                const LONG sy = ptSrc.y + (y - trg.top);
                const BYTE* r = Row(src, sy);
                LONG sx = ptSrc.x + (c.left - trg.left);
                for (LONG bx = bx0; bx < bx1; ++bx, ++sx) {
                    const ULONG v = RowPixel(fmt, r, sx);
                    const BYTE bit = sbits <= 8 ? bitOf[v] : bitFor(v);
                    if (bit) packed[(size_t)((bx >> 3) - firstByte)] |= (BYTE)(0x80 >> (bx & 7));
                }
            }
            for (LONG k = firstByte; k <= lastByte; ++k) {
                BYTE keep = 0;  // bits outside [bx0, bx1) stay
                if (k == firstByte) keep |= (BYTE) ~(0xFF >> (bx0 & 7));
                if (k == lastByte && (bx1 & 7)) keep |= (BYTE)(0xFF >> (bx1 & 7));
                const BYTE d = out[k];
                const BYTE r = (BYTE)Rop3(rop, pat, useSrc ? packed[(size_t)(k - firstByte)] : 0, d);
                out[k] = (BYTE)((d & keep) | (r & ~keep));
            }
        }
    }
    return true;
}

bool BltToCanvas(Canvas& cv, const std::vector<RECTL>& clips, const BltArgs& a) {
    SURFOBJ* t = cv.bmp;
    BYTE fg = (BYTE)(a.rop4 & 0xFF), bg = (BYTE)((a.rop4 >> 8) & 0xFF);
    bool useMask = fg != bg;
    bool useSrc = RopUsesSrc(fg) || RopUsesSrc(bg);
    bool usePat = RopUsesPat(fg) || RopUsesPat(bg);
    bool useDst = RopUsesDst(fg) || RopUsesDst(bg);
    if (useSrc && (!a.src || !HasBits(a.src))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    ULONG pm = PixelMask(t->iBitmapFormat);
    RECTL trg = Normalized(a.trg);

    // A source that overlaps the target is read from a copy.
    SURFOBJ* src = a.src;
    POINTL ptSrc = a.ptSrc;
    EngSurface* copy = nullptr;
    if (useSrc && src == cv.dev && cv.bmp == src) {
        LONG w = trg.right - trg.left, h = trg.bottom - trg.top;
        copy = NewScratchBitmap(w, h, src->iBitmapFormat, true);
        if (!copy) return false;
        copy->so.hdev = src->hdev;
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
                LONG sx = ptSrc.x + x, sy = ptSrc.y + y;
                if (sx >= 0 && sy >= 0 && sx < src->sizlBitmap.cx && sy < src->sizlBitmap.cy)
                    PutPixel(&copy->so, x, y, GetPixel(src, sx, sy));
            }
        src = &copy->so;
        ptSrc = POINTL{0, 0};
    }

    // Plain copies of one format go row by row; so do one-bit copies whose
    // translation keeps 0 and 1, when source and target share the bit phase.
    int bpp = FormatBits(t->iBitmapFormat);
    bool sameFormat = !useMask && a.rop4 == 0xCCCC && src && src->iBitmapFormat == t->iBitmapFormat;
    bool identity =
        !a.xlo || (a.xlo->flXlate & XO_TRIVIAL) || (bpp == 1 && Translate(a.xlo, 0) == 0 && Translate(a.xlo, 1) == 1);
    bool fast = sameFormat && bpp >= 8 && identity;
    bool fastBits = sameFormat && bpp == 1 && identity;
    // Solid fills of whole bytes.
    bool solidFill = !useMask && !useSrc && a.pbo && a.pbo->iSolidColor != 0xFFFFFFFF &&
                     (a.rop4 == 0xF0F0 || a.rop4 == 0x0000 || a.rop4 == 0xFFFF) && (bpp == 1 || bpp == 8);

    // Everything else onto one bit a pixel by rows, when the ROP needs no
    // mask and no pattern but a solid one.
    if (bpp == 1 && !useMask && !fast && !fastBits && !solidFill && SpanPaths() &&
        BltRowsMono(cv, clips, a, src, ptSrc, useSrc, usePat)) {
        FreeScratch(copy);
        return true;
    }

    for (const RECTL& c0 : clips) {
        RECTL c = Intersect(Intersect(c0, trg), cv.rect);
        if (Empty(c)) continue;
        if (useSrc) {
            // Only what the source holds.
            RECTL srcArea{trg.left - ptSrc.x, trg.top - ptSrc.y, trg.left - ptSrc.x + src->sizlBitmap.cx,
                          trg.top - ptSrc.y + src->sizlBitmap.cy};
            c = Intersect(c, srcArea);
            if (Empty(c)) continue;
        }
        for (LONG y = c.top; y < c.bottom; ++y) {
            LONG by = y - cv.oy;
            if (fast) {
                LONG sx = ptSrc.x + (c.left - trg.left), sy = ptSrc.y + (y - trg.top);
                memmove(Row(t, by) + (size_t)(c.left - cv.ox) * bpp / 8, Row(src, sy) + (size_t)sx * bpp / 8,
                        (size_t)(c.right - c.left) * bpp / 8);
                continue;
            }
            LONG x0 = c.left;
            if (fastBits) {
                LONG sx = ptSrc.x + (c.left - trg.left), sy = ptSrc.y + (y - trg.top);
                LONG tx = c.left - cv.ox;
                if ((sx & 7) == (tx & 7)) {
                    // Single pixels up to a byte boundary, whole bytes, then the tail.
                    while (x0 < c.right && ((x0 - cv.ox) & 7)) {
                        PutPixel(t, x0 - cv.ox, by, GetPixel(src, ptSrc.x + (x0 - trg.left), sy));
                        ++x0;
                    }
                    LONG bytes = (c.right - x0) / 8;
                    if (bytes > 0) {
                        memmove(Row(t, by) + (x0 - cv.ox) / 8, Row(src, sy) + (ptSrc.x + (x0 - trg.left)) / 8,
                                (size_t)bytes);
                        x0 += bytes * 8;
                    }
                    for (; x0 < c.right; ++x0)
                        PutPixel(t, x0 - cv.ox, by, GetPixel(src, ptSrc.x + (x0 - trg.left), sy));
                    continue;
                }
            }
            if (solidFill) {
                ULONG v = a.rop4 == 0xF0F0 ? a.pbo->iSolidColor & pm : (a.rop4 == 0xFFFF ? pm : 0);
                if (bpp == 8) {
                    memset(Row(t, by) + (c.left - cv.ox), (int)v, (size_t)(c.right - c.left));
                    continue;
                }
                while (x0 < c.right && ((x0 - cv.ox) & 7)) PutPixel(t, (x0++) - cv.ox, by, v);
                LONG bytes = (c.right - x0) / 8;
                if (bytes > 0) {
                    memset(Row(t, by) + (x0 - cv.ox) / 8, v ? 0xFF : 0x00, (size_t)bytes);
                    x0 += bytes * 8;
                }
                for (; x0 < c.right; ++x0) PutPixel(t, x0 - cv.ox, by, v);
                continue;
            }
            for (LONG x = x0; x < c.right; ++x) {
                LONG dx = x - trg.left, dy = y - trg.top;
                BYTE rop = fg;
                if (useMask && !MaskBit(a, dx, dy, x, y)) rop = bg;
                ULONG s = 0, p = 0, d = 0;
                if (RopUsesSrc(rop)) s = Translate(a.xlo, GetPixel(src, ptSrc.x + dx, ptSrc.y + dy));
                if (RopUsesPat(rop)) {
                    bool skip = false;
                    p = BrushPixel(a.pbo, t, &a.brushOrg, x, y, &skip);
                    if (skip) continue;
                }
                LONG bx = x - cv.ox;
                if (useDst) d = GetPixel(t, bx, by);
                PutPixel(t, bx, by, Rop3(rop, p, s, d) & pm);
            }
        }
    }
    (void)usePat;
    FreeScratch(copy);
    return true;
}

void PaintCoverage(Canvas& cv, const std::vector<RECTL>& clips, const Coverage& cov, BRUSHOBJ* pbo, const POINTL* org,
                   MIX mix) {
    BYTE rop = MixToRop3(mix & 0xFF);
    ULONG pm = PixelMask(cv.bmp->iBitmapFormat);
    POINTL o = org ? *org : POINTL{0, 0};
    if (cv.bmp->iBitmapFormat == BMF_1BPP && SpanPaths() &&
        (!RopUsesPat(rop) || (pbo && pbo->iSolidColor != 0xFFFFFFFF))) {
        // One bit a pixel with a solid colour or none: a covered pixel's new
        // bit depends only on its old one, so both answers are worked out once.
        const ULONG p = RopUsesPat(rop) ? pbo->iSolidColor : 0;
        const BYTE onWhite = (BYTE)(Rop3(rop, p, 0, 1) & 1), onBlack = (BYTE)(Rop3(rop, p, 0, 0) & 1);
        const LONG covW = cov.area.right - cov.area.left;
        for (const RECTL& c0 : clips) {
            RECTL c = Intersect(Intersect(c0, cov.area), cv.rect);
            for (LONG y = c.top; y < c.bottom; ++y) {
                const BYTE* on = cov.on.data() + (size_t)(y - cov.area.top) * covW - cov.area.left;
                BYTE* out = Row(cv.bmp, y - cv.oy);
                for (LONG x = c.left; x < c.right; ++x) {
                    if (!on[x]) continue;
                    const LONG bx = x - cv.ox;
                    const BYTE m = (BYTE)(0x80 >> (bx & 7));
                    const bool was = (out[bx >> 3] & m) != 0;
                    if (was ? onWhite : onBlack)
                        out[bx >> 3] |= m;
                    else
                        out[bx >> 3] &= (BYTE)~m;
                }
            }
        }
        return;
    }
    for (const RECTL& c0 : clips) {
        RECTL c = Intersect(Intersect(c0, cov.area), cv.rect);
        for (LONG y = c.top; y < c.bottom; ++y)
            for (LONG x = c.left; x < c.right; ++x) {
                if (!cov.At(x, y)) continue;
                bool skip = false;
                ULONG p = RopUsesPat(rop) ? BrushPixel(pbo, cv.bmp, &o, x, y, &skip) : 0;
                if (skip) continue;
                LONG bx = x - cv.ox, by = y - cv.oy;
                ULONG d = RopUsesDst(rop) ? GetPixel(cv.bmp, bx, by) : 0;
                PutPixel(cv.bmp, bx, by, Rop3(rop, p, 0, d) & pm);
            }
    }
}

bool DrawCoverage(SURFOBJ* pso, CLIPOBJ* pco, const Coverage& cov, BRUSHOBJ* pbo, const POINTL* org, MIX mix) {
    RECTL area = cov.area;
    if (pco && pco->iDComplexity != DC_TRIVIAL) area = Intersect(area, pco->rclBounds);
    Canvas cv;
    if (!OpenCanvas(pso, area, &cv)) return true;  // nothing visible
    PaintCoverage(cv, ClipRectsWithin(pco, cv.rect), cov, pbo, org, mix);
    return CloseCanvas(&cv, pco);
}

}  // namespace eng

using namespace eng;

// ================================================================ DDI services

ENGAPI BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                               ROP4 rop4) {
    if (!psoTrg || !prclTrg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BltArgs a;
    a.src = psoSrc;
    a.mask = psoMask;
    a.xlo = pxlo;
    a.trg = Normalized(*prclTrg);
    if (pptlSrc) a.ptSrc = *pptlSrc;
    if (pptlMask) a.ptMask = *pptlMask;
    a.pbo = pbo;
    if (pptlBrush) a.brushOrg = *pptlBrush;
    a.rop4 = rop4 & 0xFFFF;
    BYTE fg = (BYTE)a.rop4, bg = (BYTE)(a.rop4 >> 8);
    if ((RopUsesSrc(fg) || RopUsesSrc(bg)) && (!psoSrc || !HasBits(psoSrc))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL area = a.trg;
    if (pco && pco->iDComplexity != DC_TRIVIAL) area = Intersect(area, pco->rclBounds);
    Canvas cv;
    if (!OpenCanvas(psoTrg, area, &cv)) return TRUE;  // nothing visible
    bool ok = BltToCanvas(cv, ClipRectsWithin(pco, cv.rect), a);
    bool closed = CloseCanvas(&cv, pco);
    return ok && closed ? TRUE : FALSE;
}

ENGAPI BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                 POINTL* pptlSrc) {
    if (!psoDest || !psoSrc || !prclDest || !pptlSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!HasBits(psoSrc)) {
        // A device surface cannot be read back.
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!HasBits(psoDest)) {
        // Onto a device surface: the driver copies (halftoning through the
        // engine when it needs to), unless it is giving the copy back.
        EngDevice* d = DeviceOfSurface(psoDest);
        auto copyBits = DrvFn<PFN_DrvCopyBits>(d, INDEX_DrvCopyBits);
        if (!copyBits || t_handBackDepth > 0) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        ++t_handBackDepth;
        BOOL ok = copyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
        --t_handBackDepth;
        return ok;
    }
    return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

ENGAPI BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    if (!pso || !prcl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EngBrush solid;
    solid.bo.iSolidColor = iColor;
    if (HasBits(pso)) {
        // iColor is a colour index of the surface; 0xFFFFFFFF fills every bit.
        BltArgs a;
        a.trg = Normalized(*prcl);
        a.pbo = &solid.bo;
        a.rop4 = 0xF0F0;
        Canvas cv;
        if (!OpenCanvas(pso, a.trg, &cv)) return TRUE;
        solid.bo.iSolidColor = iColor & PixelMask(pso->iBitmapFormat);
        if (solid.bo.iSolidColor == 0xFFFFFFFF) a.rop4 = 0xFFFF;  // all bits of a 32-bpp pixel
        return BltToCanvas(cv, {cv.rect}, a) ? TRUE : FALSE;
    }
    // A device surface: a rectangle of the colour handed to the driver.
    Coverage cov;
    cov.area = Normalized(*prcl);
    cov.on.assign(
        (size_t)std::max<LONG>(0, cov.area.right - cov.area.left) * std::max<LONG>(0, cov.area.bottom - cov.area.top),
        1);
    if (cov.on.empty()) return TRUE;
    const EngPalette* pal = SurfacePalette(pso);
    solid.bo.iSolidColor = iColor == 0xFFFFFFFF ? ColorToIndex(pal, RGB(255, 255, 255)) : iColor;
    return DrawCoverage(pso, nullptr, cov, &solid.bo, nullptr, 0x0D0D) ? TRUE : FALSE;
}

ENGAPI BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    if (!pso || !pco) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL whole{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    Coverage cov;
    cov.area = pco->iDComplexity == DC_TRIVIAL ? whole : Intersect(pco->rclBounds, whole);
    if (Empty(cov.area)) return TRUE;
    cov.on.assign((size_t)(cov.area.right - cov.area.left) * (cov.area.bottom - cov.area.top), 1);
    return DrawCoverage(pso, pco, cov, pbo, pptlBrushOrg, mix) ? TRUE : FALSE;
}
