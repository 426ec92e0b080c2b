// Drawing on a printer DC: each device-space operation becomes the DDI call
// GDI makes for it (DrvStrokePath, DrvFillPath, DrvStrokeAndFillPath,
// DrvPaint, DrvBitBlt, DrvCopyBits, DrvStretchBlt, DrvTextOut) with the clip,
// path, brush, colour-translation and font objects built for it. A call the
// driver did not hook, or one it answers FALSE, is drawn through the engine's
// Eng* function. In banding mode operations are recorded and played into
// each band with the band's origin taken off and the band as clip.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/app/dc.h"
#include "gdi/app/font.h"
#include "gdi/app/printer_device.h"
#include "gdi/app/trace.h"
#include "windows.h"

namespace gdi {

namespace {

// Cosmetic line styles in style steps (dash, dot, dash-dot, dash-dot-dot).
std::vector<FLOAT_LONG> CosmeticStyle(const PenDesc& pen) {
    // The steps alternate between drawn and gap, starting with drawn, so {6, 2} is six steps on
    // and two off.
    std::vector<LONG> v;
    // Solid pens, and PS_ALTERNATE, fall to the default and give an empty list. DoStroke takes an
    // empty list to mean no style array, and marks PS_ALTERNATE with a line flag instead.
    switch (pen.Kind()) {
    case PS_DASH: v = {6, 2}; break;
    case PS_DOT: v = {1, 1}; break;
    case PS_DASHDOT: v = {3, 2, 1, 2}; break;
    case PS_DASHDOTDOT: v = {3, 1, 1, 1, 1, 1}; break;
    case PS_USERSTYLE:
        for (DWORD d : pen.userStyle) v.push_back((LONG)d);
        break;
    default: break;
    }
    // FLOAT_LONG is a union. Cosmetic lines count their style in whole steps, so the integer
    // member l is filled; reading e from these entries would give nonsense.
    std::vector<FLOAT_LONG> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i].l = v[i];
    return out;
}

COLORADJUSTMENT DefaultColorAdjustment() {
    // Neutral settings for a stretch: a gamma of 10000 stands for 1.0, and the fields not set here
    // stay zero from the initialiser.
    COLORADJUSTMENT ca{};
    ca.caSize = sizeof(COLORADJUSTMENT);
    ca.caRedGamma = ca.caGreenGamma = ca.caBlueGamma = 10000;
    ca.caReferenceWhite = 10000;
    return ca;
}

// Packs the foreground ROP2 in the low byte and the background one in the next. R2_COPYPEN is 13
// and R2_NOP is 11, so an opaque background gives 0x0D0D and a transparent one 0x0B0D, which
// leaves the gaps of a styled line untouched.
MIX MixOf(int rop2, int bkMode) { return (MIX)((DWORD)rop2 | ((DWORD)(bkMode == OPAQUE ? rop2 : R2_NOP) << 8)); }

bool HasCurves(const DevPath& p) {
    // The last point of a figure can carry the close bit along with its type, so that bit is
    // masked off before the comparison; otherwise a closing Bezier point would be missed.
    for (BYTE t : p.types)
        if ((t & ~PT_CLOSEFIGURE_) == PT_BEZIERTO_) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- Target

namespace {

// Clones the pixels so that a recorded operation doesn't depend on a buffer its owner may change
// before the bands are played. Null stays null, which keeps "no mask" or "no source" intact.
std::shared_ptr<const PixelBuffer> KeepCopy(const std::shared_ptr<const PixelBuffer>& p) {
    return p ? std::shared_ptr<const PixelBuffer>(p->Clone()) : nullptr;
}

}  // namespace

bool PrinterDriverDevice::StrokePath(const DrawState& st, const DevPath& path) {
    RecordedOp op{RecordedOp::Stroke, st, path, {}, R2_COPYPEN, {}, {}, {}};
    // Drawing outside StartPage and EndPage is refused, and nothing is recorded.
    if (!m_inPage) return false;
    // While a banded page is being recorded the call answers true without reaching the driver, so
    // a driver's failure can only show up when the bands are played. With m_playing set, an
    // operation goes straight to the surface and isn't added to m_page again.
    if (m_banding && !m_playing) {
        m_page.push_back(std::move(op));
        return true;
    }
    return Execute(op);
}

bool PrinterDriverDevice::FillPath(const DrawState& st, const DevPath& path) {
    RecordedOp op{RecordedOp::Fill, st, path, {}, R2_COPYPEN, {}, {}, {}};
    if (!m_inPage) return false;
    if (m_banding && !m_playing) {
        m_page.push_back(std::move(op));
        return true;
    }
    return Execute(op);
}

bool PrinterDriverDevice::StrokeAndFillPath(const DrawState& st, const DevPath& path) {
    // Kept as one operation, not a fill followed by a stroke, so that DoStroke can offer the
    // driver a single DrvStrokeAndFillPath call.
    RecordedOp op{RecordedOp::StrokeFill, st, path, {}, R2_COPYPEN, {}, {}, {}};
    if (!m_inPage) return false;
    if (m_banding && !m_playing) {
        m_page.push_back(std::move(op));
        return true;
    }
    return Execute(op);
}

bool PrinterDriverDevice::FillRegion(const DrawState& st, const gdi::Region& rgn, int rop2) {
    // The rop2 argument travels in the operation itself and is what DoRegion uses. The path
    // operations put R2_COPYPEN in this slot as a filler, because DoStroke reads st.rop2.
    RecordedOp op{RecordedOp::Region, st, {}, rgn, rop2, {}, {}, {}};
    if (!m_inPage) return false;
    if (m_banding && !m_playing) {
        m_page.push_back(std::move(op));
        return true;
    }
    return Execute(op);
}

bool PrinterDriverDevice::Blt(const DrawState& st, const BltOp& blt) {
    RecordedOp op{RecordedOp::Blt, st, {}, {}, R2_COPYPEN, blt, {}, {}};
    if (!m_inPage) return false;
    if (m_banding && !m_playing) {
        // The source may be the caller's memory or a bitmap that changes
        // later: it is kept packed until the bands are played (a page image
        // is mostly paper).
        if (blt.src) {
            op.packedSrc = PackedPixels::Pack(*blt.src);
            // If packing gives nothing, a full copy is kept in blt.src. Exactly one of packedSrc
            // and blt.src is then expected to hold the pixels: Execute picks the blit routine by
            // packedSrc, and DoBlt reads an empty src as an operation with no source at all.
            op.blt.src = op.packedSrc ? nullptr : KeepCopy(blt.src);
        }
        op.blt.mask = KeepCopy(blt.mask);
        m_page.push_back(std::move(op));
        return true;
    }
    return Execute(op);
}

bool PrinterDriverDevice::Text(const DrawState& st, const TextRun& run) {
    RecordedOp op{RecordedOp::Text, st, {}, {}, R2_COPYPEN, {}, run, {}};
    if (!m_inPage) return false;
    if (m_banding && !m_playing) {
        m_page.push_back(std::move(op));
        return true;
    }
    return Execute(op);
}

bool PrinterDriverDevice::Execute(const RecordedOp& op) {
    // The Do* methods use m_pso without testing it, so they must be reached through here. There is
    // no surface on a device opened for information only.
    if (!m_pso) return false;
    switch (op.kind) {
    // The two flags are fill, then stroke.
    case RecordedOp::Stroke: return DoStroke(op.st, op.path, false, true);
    case RecordedOp::Fill: return DoStroke(op.st, op.path, true, false);
    case RecordedOp::StrokeFill: return DoStroke(op.st, op.path, true, true);
    case RecordedOp::Region: return DoRegion(op.st, op.rgn, op.rop2);
    case RecordedOp::Blt: return op.packedSrc ? DoPackedBlt(op) : DoBlt(op.st, op.blt);
    case RecordedOp::Text: return DoText(op.st, op.text);
    }
    return false;
}

bool PrinterDriverDevice::DoPackedBlt(const RecordedOp& op) {
    const PackedPixels& packed = *op.packedSrc;
    const BltOp& blt = op.blt;
    const RECT& d = blt.dst;
    const RECT& s = blt.srcRect;
    // A copy at 1:1 without mirror or mask goes by groups of source rows, each
    // unpacked alone onto its own rows of the destination: the same pixels
    // (every pixel depends only on its own source pixel and place) from a few
    // rows of memory. Anything else is unpacked whole.
    const bool rows = !blt.mask && d.right - d.left == s.right - s.left && d.bottom - d.top == s.bottom - s.top &&
                      d.left < d.right && d.top < d.bottom;
    // Mirrored and empty rectangles also land here, since they fail the size or ordering tests
    // above. DoBlt then deals with them as it would with an unpacked source.
    if (!rows) {
        auto src = std::make_shared<PixelBuffer>();
        if (!packed.Unpack(&m_unpacked, src.get())) return false;
        BltOp whole = blt;
        whole.src = src;
        return DoBlt(op.st, whole);
    }
    // Source rows the band can show: within the bitmap and, moved to the
    // destination, within the band.
    const LONG dy = d.top - s.top;
    // Example: a 600-row bitmap with s.top 0 drawn at d.top 100 gives dy 100. For a band at y 256
    // that is 256 rows high, y0 is max(0, 256 - 100) = 156 and y1 is min(600, 512 - 100) = 412. If
    // the band misses the image, y0 is not below y1, the loop doesn't run and the result is true.
    LONG y0 = std::max<LONG>(s.top, 0), y1 = std::min<LONG>(s.bottom, packed.Height());
    y0 = std::max<LONG>(y0, m_band.y - dy);
    y1 = std::min<LONG>(y1, m_band.y + m_pso->sizlBitmap.cy - dy);
    const LONG group = packed.GroupRows();
    bool ok = true;
    for (LONG y = y0; y < y1;) {
        // To the end of the group y is in.
        const LONG next = std::min(y1, (y / group + 1) * group);
        auto part = std::make_shared<PixelBuffer>();
        if (!packed.UnpackRows(y, next, &m_unpacked, part.get())) return false;
        BltOp strip = blt;
        strip.src = part;
        // The unpacked part holds only rows y to next, so its source rectangle starts at row 0
        // while the destination keeps the true page position.
        strip.srcRect = RECT{s.left, 0, s.right, next - y};
        strip.dst = RECT{d.left, y + dy, d.right, next + dy};
        // DoBlt stands first in the expression so that it still runs after an earlier strip has
        // failed; the failure is remembered in ok. A failed unpack, by contrast, ends the loop at
        // once.
        ok = DoBlt(op.st, strip) && ok;
        y = next;
    }
    return ok;
}

namespace {

// The clip of an operation in surface coordinates: the DC's clip within the
// page, within the band, moved by the band's origin.
struct SurfaceClip {
    // False in any means nothing of the operation is visible on this surface. Callers then report
    // success without calling the driver, because drawing nothing is the right result for that
    // band.
    gdi::Region rgn;
    bool any = true;
};

SurfaceClip ClipFor(const DrawState& st, SIZEL page, POINTL band, SIZEL surface, const RECT* extra = nullptr) {
    SurfaceClip c;
    // All the intersections are done in page coordinates and the offset comes last; moving first
    // would put st.clip and extra in the wrong place. With a band at y 512 that is 256 rows high,
    // a clip of rows 500 to 600 becomes 512 to 600, then 0 to 88 on the surface.
    gdi::Region r(RECT{0, 0, page.cx, page.cy});
    if (st.clip) r = r.Intersect(*st.clip);
    if (extra) r = r.Intersect(*extra);
    r = r.Intersect(RECT{band.x, band.y, band.x + surface.cx, band.y + surface.cy});
    r.Offset(-band.x, -band.y);
    c.any = !r.Empty();
    c.rgn = std::move(r);
    return c;
}

RECTL Moved(const RECT& r, POINTL band) {
    // Edges are only shifted, not sorted or clipped, so the result can lie partly outside the
    // surface. The clip object limits what is drawn.
    return RECTL{r.left - band.x, r.top - band.y, r.right - band.x, r.bottom - band.y};
}

}  // namespace

bool PrinterDriverDevice::DoStroke(const DrawState& st, const DevPath& path0, bool fill, bool stroke) {
    SurfaceClip sc = ClipFor(st, m_size, m_band, m_pso->sizlBitmap);
    if (!sc.any) return true;
    DevPath path = path0;
    // Path points are in sixteenths of a pixel, so the band's pixel origin is multiplied by 16: a
    // band at y 256 takes 4096 off each y. The work is done on a copy because the recorded path is
    // needed again for the next band.
    path.Offset(-m_band.x * 16, -m_band.y * 16);
    // Curves are turned into lines when the driver doesn't report GCAPS_BEZIERS, and on every
    // banded page whatever it reports.
    bool flatten = HasCurves(path) && (!(m_di.flGraphicsCaps & GCAPS_BEZIERS) || m_banding);
    ddi::Path ppo = ddi::MakePath(path, flatten);
    ddi::Clip pco = ddi::MakeClip(sc.rgn, m_pso->sizlBitmap);
    // A path or clip object that can't be made counts as nothing to draw, not as a failure.
    if (!ppo || !pco) return true;
    // The path is already in device space, so the transform handed to the driver has nothing left
    // to do.
    Xform identity;
    ddi::XformObj pxo = ddi::MakeXform(identity);
    // Moving the brush origin with the band keeps a pattern continuous across band edges. With an
    // 8-row pattern and a band at y 100, the origin becomes -100 and the band's first row shows
    // pattern row 4, as it would on a whole page.
    POINTL brushOrg{st.brushOrg.x - m_band.x, st.brushOrg.y - m_band.y};

    LINEATTRS la{};
    // Declared at this level because la.pstyle points into it; it must outlive the driver and
    // engine calls below.
    std::vector<FLOAT_LONG> style;
    // Pens of width 0 or 1 are drawn as cosmetic lines one pixel wide, whatever type the pen was
    // created with.
    bool geometric = st.pen.width > 1;
    if (geometric) {
        la.fl = LA_GEOMETRIC;
        DWORD join = st.pen.style & PS_JOIN_MASK, cap = st.pen.style & PS_ENDCAP_MASK;
        // Round is the fallback for both joins and caps, used when no other style bit matches.
        la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
        la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
        // elWidth is a union too: a geometric line gives its width as a float in e, a cosmetic one
        // as an integer in l. The LA_GEOMETRIC flag tells the reader which member is valid.
        la.elWidth.e = (FLOATL)st.pen.width;
        la.eMiterLimit = 10.0f;
    } else {
        la.fl = st.pen.Kind() == PS_ALTERNATE ? LA_ALTERNATE : 0;
        la.iJoin = JOIN_ROUND;
        la.iEndCap = ENDCAP_ROUND;
        la.elWidth.l = 1;
        style = CosmeticStyle(st.pen);
        if (!style.empty()) {
            la.cstyle = (ULONG)style.size();
            la.pstyle = style.data();
        }
    }
    ddi::Brush penBrush = ddi::MakeSolidBrush(st.pen.color, m_di.hpalDefault);
    ddi::Brush fillBrush;
    if (fill) fillBrush = ddi::MakeBrush(st.brush, st, m_di.hpalDefault, m_hdev, m_pso, true);
    MIX mix = MixOf(st.rop2, st.bkMode);
    // A fill uses the same ROP2 in both bytes whatever the background mode. The combined stroke
    // and fill is given this mix as well; only a plain stroke uses the one above.
    MIX fillMix = (MIX)((DWORD)st.rop2 | ((DWORD)st.rop2 << 8));
    FLONG fillOptions = st.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    // A hook alone isn't enough for a fill: the driver must also report the capability for the
    // current fill mode, or the engine does the work. Wide lines are held to GCAPS_GEOMETRICWIDE
    // in the same way.
    bool fillSupported =
        (m_di.flGraphicsCaps & (st.fillMode == WINDING ? GCAPS_WINDINGFILL : GCAPS_ALTERNATEFILL)) != 0;
    bool wideSupported = !geometric || (m_di.flGraphicsCaps & GCAPS_GEOMETRICWIDE) != 0;

    if (fill && stroke) {
        auto fn = m_mod->Fn<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
        if (fn && Hooked(HOOK_STROKEANDFILLPATH) && fillSupported && wideSupported) {
            Trace("DrvStrokeAndFillPath");
            if (fn(m_pso, ddi::Get(ppo), ddi::Get(pco), ddi::Get(pxo), ddi::Get(penBrush), &la, ddi::Get(fillBrush),
                   &brushOrg, fillMix, fillOptions))
                return true;
        }
        // When the combined call isn't available or answers FALSE, the whole operation goes to the
        // engine's combined function. This method doesn't try DrvFillPath and DrvStrokePath in its
        // place.
        Trace("EngStrokeAndFillPath");
        return EngStrokeAndFillPath(m_pso, ddi::Get(ppo), ddi::Get(pco), ddi::Get(pxo), ddi::Get(penBrush), &la,
                                    ddi::Get(fillBrush), &brushOrg, fillMix, fillOptions) != FALSE;
    }
    if (fill) {
        auto fn = m_mod->Fn<PFN_DrvFillPath>(INDEX_DrvFillPath);
        if (fn && Hooked(HOOK_FILLPATH) && fillSupported) {
            Trace("DrvFillPath");
            if (fn(m_pso, ddi::Get(ppo), ddi::Get(pco), ddi::Get(fillBrush), &brushOrg, fillMix, fillOptions))
                return true;
        }
        Trace("EngFillPath");
        return EngFillPath(m_pso, ddi::Get(ppo), ddi::Get(pco), ddi::Get(fillBrush), &brushOrg, fillMix, fillOptions) !=
               FALSE;
    }
    auto fn = m_mod->Fn<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
    if (fn && Hooked(HOOK_STROKEPATH) && wideSupported) {
        Trace("DrvStrokePath");
        if (fn(m_pso, ddi::Get(ppo), ddi::Get(pco), ddi::Get(pxo), ddi::Get(penBrush), &brushOrg, &la, mix))
            return true;
    }
    Trace("EngStrokePath");
    return EngStrokePath(m_pso, ddi::Get(ppo), ddi::Get(pco), ddi::Get(pxo), ddi::Get(penBrush), &brushOrg, &la, mix) !=
           FALSE;
}

bool PrinterDriverDevice::DoRegion(const DrawState& st, const gdi::Region& rgn, int rop2) {
    // The region is painted by making it the clip and filling through it: DrvPaint takes no shape
    // besides its clip. ClipFor reads one clip from the state, so the region is first cut by the
    // DC's clip and put into a copy of the state.
    gdi::Region r = rgn;
    if (st.clip) r = r.Intersect(*st.clip);
    DrawState clipped = st;
    clipped.clip = r;
    SurfaceClip sc = ClipFor(clipped, m_size, m_band, m_pso->sizlBitmap);
    if (!sc.any) return true;
    ddi::Clip pco = ddi::MakeClip(sc.rgn, m_pso->sizlBitmap);
    if (!pco) return true;
    ddi::Brush pbo = ddi::MakeBrush(st.brush, st, m_di.hpalDefault, m_hdev, m_pso, true);
    POINTL brushOrg{st.brushOrg.x - m_band.x, st.brushOrg.y - m_band.y};
    MIX mix = (MIX)((DWORD)rop2 | ((DWORD)rop2 << 8));
    auto fn = m_mod->Fn<PFN_DrvPaint>(INDEX_DrvPaint);
    if (fn && Hooked(HOOK_PAINT)) {
        Trace("DrvPaint");
        if (fn(m_pso, ddi::Get(pco), ddi::Get(pbo), &brushOrg, mix)) return true;
    }
    Trace("EngPaint");
    return EngPaint(m_pso, ddi::Get(pco), ddi::Get(pbo), &brushOrg, mix) != FALSE;
}

namespace {

// A source scaled to the destination's size (for ROPs other than a copy,
// which the DDI only takes unscaled).
std::shared_ptr<PixelBuffer> ScaledSource(const PixelBuffer& src, const RECT& s, LONG w, LONG h, bool mirrorX,
                                          bool mirrorY) {
    auto out = std::make_shared<PixelBuffer>();
    // Pixel values are moved and not blended, so the source's colour table and masks stay valid
    // for the result.
    out->Colors() = src.Colors();
    out->SetMasks(src.Masks()[0], src.Masks()[1], src.Masks()[2]);
    if (!out->Allocate(w, h, src.Bpp(), true)) return nullptr;
    double sw = (double)s.right - s.left, sh = (double)s.bottom - s.top;
    for (LONG y = 0; y < h; ++y) {
        // Mirroring reverses the sampling order: with h 2, row 0 reads where row 1 would have.
        LONG yy = mirrorY ? h - 1 - y : y;
        // Samples at the centre of each destination pixel. Four source rows scaled to two give 0.5
        // / 2 * 4 = 1 and 1.5 / 2 * 4 = 3, so rows 1 and 3 are used. Rows and columns that fall
        // outside the source are skipped.
        LONG sy = (LONG)std::floor(s.top + (yy + 0.5) / h * sh);
        if (sy < 0 || sy >= src.Height()) continue;
        for (LONG x = 0; x < w; ++x) {
            LONG xx = mirrorX ? w - 1 - x : x;
            LONG sx = (LONG)std::floor(s.left + (xx + 0.5) / w * sw);
            if (sx < 0 || sx >= src.Width()) continue;
            out->Set(x, y, src.Get(sx, sy));
        }
    }
    return out;
}

}  // namespace

bool PrinterDriverDevice::DoBlt(const DrawState& st, const BltOp& op) {
    // d is the sorted destination, used for clipping and size. op.dst keeps its original order,
    // because a reversed edge is how the caller asks for mirroring.
    RECT d{std::min(op.dst.left, op.dst.right), std::min(op.dst.top, op.dst.bottom),
           std::max(op.dst.left, op.dst.right), std::max(op.dst.top, op.dst.bottom)};
    if (d.right <= d.left || d.bottom <= d.top) return true;
    SurfaceClip sc = ClipFor(st, m_size, m_band, m_pso->sizlBitmap, &d);
    if (!sc.any) return true;
    ddi::Clip pco = ddi::MakeClip(sc.rgn, m_pso->sizlBitmap);
    if (!pco) return true;
    BYTE rop3 = (BYTE)op.rop3;
    // The low byte is the ROP where the mask is set, the next byte the ROP where it is clear. A
    // plain copy has 0xCC in both and gives 0xCCCC; with a mask and a background ROP of 0xAA it
    // would be 0xAACC.
    ROP4 rop4 = op.mask ? (ROP4)(rop3 | ((DWORD)op.backRop3 << 8)) : (ROP4)(rop3 | ((DWORD)rop3 << 8));
    // The background ROP counts only when there is a mask, so a brush isn't built for a ROP that
    // won't be used.
    bool usesBrush = RopUsesPattern(rop3) || (op.mask && RopUsesPattern(op.backRop3));
    ddi::Brush pbo;
    if (usesBrush) pbo = ddi::MakeBrush(st.brush, st, m_di.hpalDefault, m_hdev, m_pso, false);
    POINTL brushOrg{st.brushOrg.x - m_band.x, st.brushOrg.y - m_band.y};
    auto bitblt = m_mod->Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt);

    // Without a source only the destination and perhaps the brush take part, so the source
    // surface, colour translation and source origin are passed as null.
    if (!op.src) {
        RECTL trg = Moved(d, m_band);
        if (bitblt && Hooked(HOOK_BITBLT)) {
            Trace("DrvBitBlt rop4=0x%04x", (unsigned)rop4);
            if (bitblt(m_pso, nullptr, nullptr, ddi::Get(pco), nullptr, &trg, nullptr, nullptr, ddi::Get(pbo),
                       &brushOrg, rop4))
                return true;
        }
        Trace("EngBitBlt rop4=0x%04x", (unsigned)rop4);
        return EngBitBlt(m_pso, nullptr, nullptr, ddi::Get(pco), nullptr, &trg, nullptr, nullptr, ddi::Get(pbo),
                         &brushOrg, rop4) != FALSE;
    }

    const PixelBuffer* src = op.src.get();
    RECT s = op.srcRect;
    LONG dw = op.dst.right - op.dst.left, dh = op.dst.bottom - op.dst.top;
    LONG sw = s.right - s.left, sh = s.bottom - s.top;
    // Reversing both rectangles cancels out: widths of -100 and -100 don't mirror, while -100 and
    // 100 do.
    bool mirrorX = (dw < 0) != (sw < 0), mirrorY = (dh < 0) != (sh < 0);
    bool stretch = op.stretch && (std::abs(dw) != std::abs(sw) || std::abs(dh) != std::abs(sh) || mirrorX || mirrorY);
    // On a printer DC a copy in HALFTONE mode is the driver's stretch (and so
    // the halftone) whatever its size: a grey source at 1:1 must not reach
    // DrvCopyBits through a nearest-colour translation.
    if (op.stretch && st.stretchMode == HALFTONE && rop3 == 0xCC && !op.mask) stretch = true;
    // Owns the scaled pixels until the method returns; src is only a raw pointer to them.
    std::shared_ptr<PixelBuffer> scaled;
    if (stretch && (rop3 != 0xCC || op.mask)) {
        // Scale first, then combine without stretching.
        RECT sn{std::min(s.left, s.right), std::min(s.top, s.bottom), std::max(s.left, s.right),
                std::max(s.top, s.bottom)};
        scaled = ScaledSource(*src, sn, d.right - d.left, d.bottom - d.top, mirrorX, mirrorY);
        if (!scaled) return false;
        src = scaled.get();
        // The scaled copy already includes the mirroring and has the destination's size, so from
        // here on the source is an ordinary unmirrored rectangle starting at 0, 0.
        s = RECT{0, 0, d.right - d.left, d.bottom - d.top};
        stretch = false;
    }
    ddi::Surface srcSurf = ddi::Surface::Make(*src);
    if (!srcSurf) return false;
    ddi::Xlate pxlo = ddi::MakeXlate(srcSurf, !op.srcColorTable, st.textColor, st.bkColor, m_di.hpalDefault);
    ddi::Surface maskSurf;
    if (op.mask) maskSurf = ddi::Surface::Make(*op.mask);

    // Only an unmasked 0xCC copy gets this far with stretch still set, which is why no mask or ROP
    // is passed on.
    if (stretch) {
        // The edges keep the caller's order, unlike d, so that a mirrored copy reaches the driver
        // as a reversed rectangle.
        RECTL dst{op.dst.left - m_band.x, op.dst.top - m_band.y, op.dst.right - m_band.x, op.dst.bottom - m_band.y};
        RECTL srcR{s.left, s.top, s.right, s.bottom};
        COLORADJUSTMENT ca = DefaultColorAdjustment();
        // The halftone cells stay fixed to the page from band to band.
        POINTL htOrg{-m_band.x, -m_band.y};
        ULONG mode = (ULONG)st.stretchMode;
        auto fn = m_mod->Fn<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt);
        if (fn && Hooked(HOOK_STRETCHBLT)) {
            Trace("DrvStretchBlt mode=%lu", (unsigned long)mode);
            if (fn(m_pso, ddi::Get(srcSurf), nullptr, ddi::Get(pco), ddi::Get(pxlo), &ca, &htOrg, &dst, &srcR, nullptr,
                   mode))
                return true;
        }
        Trace("EngStretchBlt mode=%lu", (unsigned long)mode);
        return EngStretchBlt(m_pso, ddi::Get(srcSurf), nullptr, ddi::Get(pco), ddi::Get(pxlo), &ca, &htOrg, &dst, &srcR,
                             nullptr, mode) != FALSE;
    }

    // Unscaled: keep the source rectangle within the source, moving the
    // destination with it.
    RECT trgPage = RECT{op.dst.left < op.dst.right ? op.dst.left : op.dst.right,
                        op.dst.top < op.dst.bottom ? op.dst.top : op.dst.bottom, 0, 0};
    LONG w = std::abs(dw), h = std::abs(dh);
    LONG sx = std::min(s.left, s.right), sy = std::min(s.top, s.bottom);
    // Source columns left of the bitmap are dropped and the destination moves right by as many.
    // With sx -10 and w 100, the left edge moves by 10, w becomes 90 and sx 0; a 50-pixel-wide
    // source then cuts w to 50.
    if (sx < 0) {
        trgPage.left -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        trgPage.top -= sy;
        h += sy;
        sy = 0;
    }
    w = std::min(w, src->Width() - sx);
    h = std::min(h, src->Height() - sy);
    // None of the requested rectangle lies within the source, so there is nothing to copy and the
    // call succeeds.
    if (w <= 0 || h <= 0) return true;
    trgPage.right = trgPage.left + w;
    trgPage.bottom = trgPage.top + h;
    RECTL trg = Moved(trgPage, m_band);
    // Only the target moves with the band. The source origin is in the source's own coordinates
    // and stays as it is.
    POINTL srcOrg{sx, sy};
    POINTL maskOrg{op.maskOrg.x, op.maskOrg.y};
    if (rop4 == 0xCCCC && !op.mask) {
        auto copy = m_mod->Fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
        // DrvBitBlt stands in only when DrvCopyBits isn't hooked. If a hooked DrvCopyBits answers
        // FALSE, the copy goes to the engine without trying DrvBitBlt.
        if (copy && Hooked(HOOK_COPYBITS)) {
            Trace("DrvCopyBits");
            if (copy(m_pso, ddi::Get(srcSurf), ddi::Get(pco), ddi::Get(pxlo), &trg, &srcOrg)) return true;
        } else if (bitblt && Hooked(HOOK_BITBLT)) {
            Trace("DrvBitBlt rop4=0xcccc");
            if (bitblt(m_pso, ddi::Get(srcSurf), nullptr, ddi::Get(pco), ddi::Get(pxlo), &trg, &srcOrg, nullptr,
                       nullptr, nullptr, rop4))
                return true;
        }
        Trace("EngCopyBits");
        return EngCopyBits(m_pso, ddi::Get(srcSurf), ddi::Get(pco), ddi::Get(pxlo), &trg, &srcOrg) != FALSE;
    }
    if (bitblt && Hooked(HOOK_BITBLT)) {
        Trace("DrvBitBlt rop4=0x%04x", (unsigned)rop4);
        if (bitblt(m_pso, ddi::Get(srcSurf), maskSurf ? ddi::Get(maskSurf) : nullptr, ddi::Get(pco), ddi::Get(pxlo),
                   &trg, &srcOrg, op.mask ? &maskOrg : nullptr, ddi::Get(pbo), &brushOrg, rop4))
            return true;
    }
    Trace("EngBitBlt rop4=0x%04x", (unsigned)rop4);
    return EngBitBlt(m_pso, ddi::Get(srcSurf), maskSurf ? ddi::Get(maskSurf) : nullptr, ddi::Get(pco), ddi::Get(pxlo),
                     &trg, &srcOrg, op.mask ? &maskOrg : nullptr, ddi::Get(pbo), &brushOrg, rop4) != FALSE;
}

bool PrinterDriverDevice::DoText(const DrawState& st, const TextRun& run) {
    SurfaceClip sc = ClipFor(st, m_size, m_band, m_pso->sizlBitmap, run.clipRect ? &*run.clipRect : nullptr);
    if (!sc.any) return true;
    ddi::Clip pco = ddi::MakeClip(sc.rgn, m_pso->sizlBitmap);
    if (!pco) return true;
    SIZE ppi{LogPixelsX(), LogPixelsY()};
    ddi::Font pfo;
    // A run with neither a device face nor a font leaves pfo empty and fails below. Each font
    // object made takes a new number from m_fontUniq, so a run played into several bands gets a
    // different one each time.
    if (run.deviceFace)
        pfo = ddi::MakeDeviceFont(m_hdev, run.deviceFace,
                                  run.deviceIfi.empty() ? nullptr : (const IFIMETRICS*)run.deviceIfi.data(),
                                  run.deviceEmHeight, run.deviceEmWidth, run.deviceEscapement, m_fontUniq++, ppi);
    else if (run.font)
        pfo = ddi::MakeTrueTypeFont(*run.font, m_fontUniq++, ppi);
    if (!pfo) return false;
    std::vector<HGLYPH> glyphs;
    std::vector<POINTL> origins;
    std::u16string text;
    for (const PlacedGlyph& g : run.glyphs) {
        // The run's own glyph number stands for device fonts, for text given as glyph indices, and
        // for surrogate halves, since one half of a pair isn't a character that could be looked
        // up.
        HGLYPH hg = (HGLYPH)g.glyph;
        // TrueType text names its glyphs as the engine's font does.
        if (!run.deviceFace && !run.glyphIndexText && !(g.ch >= 0xD800 && g.ch <= 0xDFFF))
            hg = eng::FontGlyphHandle(ddi::Get(pfo), (char32_t)g.ch);
        glyphs.push_back(hg);
        // Rounding to whole pixels comes before the band's origin is taken off, so a glyph
        // crossing a band edge gets the same page position in both bands.
        origins.push_back(POINTL{FixRound(g.origin.x) - m_band.x, FixRound(g.origin.y) - m_band.y});
        // The three arrays grow together, one entry per glyph, because CreateString is given a
        // single count for all of them.
        text.push_back(g.ch);
    }
    RECTL bounds = Moved(run.bounds, m_band);
    FLONG accel =
        (run.defaultPlacement ? SO_FLAG_DEFAULT_PLACEMENT : 0) | (run.glyphIndexText ? SO_GLYPHINDEX_TEXTOUT : 0);
    // Text counts as horizontal only when its escapement is 0, taken from the run for a device
    // font and from the font otherwise.
    if ((run.deviceFace ? run.deviceEscapement : (run.font ? run.font->Escapement() : 0)) == 0) accel |= SO_HORIZONTAL;
    ddi::String pstro(eng::CreateString(ddi::Get(pfo), glyphs.data(), origins.data(),
                                        run.glyphIndexText ? nullptr : text.c_str(), (ULONG)glyphs.size(), bounds,
                                        accel));
    if (!pstro) return false;
    std::vector<RECTL> extras;
    for (const RECT& r : run.extras) extras.push_back(Moved(r, m_band));
    // The extra rectangles are passed without a count, so an empty one marks the end of the list.
    // When there are none, a null pointer is passed instead of a lone terminator.
    if (!extras.empty()) extras.push_back(RECTL{0, 0, 0, 0});
    RECTL opaque{};
    if (run.opaque) opaque = Moved(*run.opaque, m_band);
    ddi::Brush fore = ddi::MakeSolidBrush(st.textColor, m_di.hpalDefault);
    ddi::Brush back = ddi::MakeSolidBrush(st.bkColor, m_di.hpalDefault);
    // Both text brushes are solid, so their origin makes no difference and isn't moved with the
    // band.
    POINTL org{0, 0};
    MIX mix = (MIX)(R2_COPYPEN | (R2_COPYPEN << 8));
    auto fn = m_mod->Fn<PFN_DrvTextOut>(INDEX_DrvTextOut);
    if (fn && Hooked(HOOK_TEXTOUT)) {
        Trace("DrvTextOut glyphs=%zu", glyphs.size());
        if (fn(m_pso, ddi::Get(pstro), ddi::Get(pfo), ddi::Get(pco), extras.empty() ? nullptr : extras.data(),
               run.opaque ? &opaque : nullptr, ddi::Get(fore), ddi::Get(back), &org, mix))
            return true;
    }
    if (run.deviceFace) return false;  // the engine cannot draw a device font
    Trace("EngTextOut glyphs=%zu", glyphs.size());
    return EngTextOut(m_pso, ddi::Get(pstro), ddi::Get(pfo), ddi::Get(pco), extras.empty() ? nullptr : extras.data(),
                      run.opaque ? &opaque : nullptr, ddi::Get(fore), ddi::Get(back), &org, mix) != FALSE;
}

}  // namespace gdi
