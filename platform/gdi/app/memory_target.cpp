// The target of memory DCs: carries out drawing operations on the pixels of
// the selected bitmap with the rasteriser, ROP3 blits with GDI's colour
// conversions between formats, and glyph images from FreeType.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/app/dc.h"
#include "gdi/app/font.h"
#include "gdi/app/raster.h"

namespace gdi {

namespace {

// Each operation limits its area with Visible() before it touches the shared bitmap's pixels.
// Paths are flattened to figures, turned into regions and painted, while blits and text walk the
// visible region themselves. The operations return true even when nothing was visible, so true
// does not mean that a pixel changed.
class MemoryTarget : public Target {
public:
    explicit MemoryTarget(std::shared_ptr<BitmapObject> bm) : m_bm(std::move(bm)) {}

    SIZE Size() const override { return SIZE{m_bm->px.Width(), m_bm->px.Height()}; }
    int Bpp() const override { return m_bm->px.Bpp(); }

    bool StrokePath(const DrawState& st, const DevPath& path) override {
        Stroke(st, FlattenPath(path));
        return true;
    }

    bool FillPath(const DrawState& st, const DevPath& path) override {
        Fill(st, FlattenPath(path));
        return true;
    }

    bool StrokeAndFillPath(const DrawState& st, const DevPath& path) override {
        // Flattened once for both steps. The fill goes first so that the outline lies over its
        // edge; in the other order the fill would cover the inner half of a wide pen.
        std::vector<Figure> figs = FlattenPath(path);
        Fill(st, figs);
        Stroke(st, figs);
        return true;
    }

    // Paints with the caller's rop2, not with st.rop2 as Fill and Stroke do.
    bool FillRegion(const DrawState& st, const Region& rgn, int rop2) override {
        Region r = rgn.Intersect(Visible(st));
        BrushSampler brush(Px(), st.brush, st, true);
        PaintRegion(Px(), r, brush, rop2);
        return true;
    }

    bool Blt(const DrawState& st, const BltOp& op) override;
    bool Text(const DrawState& st, const TextRun& run) override;

private:
    PixelBuffer& Px() { return m_bm->px; }

    // A null clip means the whole surface. The surface rectangle is always part of the result, and
    // the painting code relies on that to keep its pixel writes inside the bitmap.
    Region Visible(const DrawState& st) {
        Region surf(RECT{0, 0, Px().Width(), Px().Height()});
        return st.clip ? st.clip->Intersect(surf) : surf;
    }

    void Fill(const DrawState& st, const std::vector<Figure>& figs) {
        // With a null brush StrokeAndFillPath draws the outline alone.
        if (st.brush.Null()) return;
        RECT limit{0, 0, Px().Width(), Px().Height()};
        Region cov = ScanFigures(figs, st.fillMode, &limit).Intersect(Visible(st));
        BrushSampler brush(Px(), st.brush, st, true);
        PaintRegion(Px(), cov, brush, st.rop2);
    }

    void Stroke(const DrawState& st, const std::vector<Figure>& figs) {
        if (st.pen.Null()) return;
        Region gaps;
        RECT limit{0, 0, Px().Width(), Px().Height()};
        // StrokeFigures returns the area the pen inks and hands back the spaces between dashes in
        // gaps. In OPAQUE mode those spaces are painted in the background colour, with the same
        // raster operation as the ink.
        Region ink = StrokeFigures(figs, st.pen, &gaps, &limit);
        Region vis = Visible(st);
        PaintRegionSolid(Px(), ink.Intersect(vis), Px().ColorToPixel(st.pen.color), st.rop2);
        if (st.bkMode == OPAQUE && !gaps.Empty())
            PaintRegionSolid(Px(), gaps.Intersect(vis), Px().ColorToPixel(st.bkColor), st.rop2);
    }

    // Shared ownership: the pixels stay alive for this target even after the bitmap's handle has
    // left the handle table.
    std::shared_ptr<BitmapObject> m_bm;
};

// Turns source pixel values into destination pixel values.
class SourceConverter {
public:
    // Chooses one conversion for the whole blit. The order of the tests matters: the monochrome
    // rules come before the identity test. When both sides have one bit neither rule applies, and
    // the colour tables decide.
    SourceConverter(const PixelBuffer& src, const PixelBuffer& dst, const DrawState& st, const BltOp& op) : m_src(src) {
        // Above 8 bits per pixel the three channel masks must agree; otherwise the colour tables
        // must, ignoring rgbReserved. The sizes are compared first because std::equal would read
        // past the end of a shorter destination table.
        bool sameTable = src.Bpp() == dst.Bpp() &&
                         (src.Bpp() > 8 ? std::equal(src.Masks(), src.Masks() + 3, dst.Masks())
                                        : src.Colors().size() == dst.Colors().size() &&
                                              std::equal(src.Colors().begin(), src.Colors().end(), dst.Colors().begin(),
                                                         [](const RGBQUAD& a, const RGBQUAD& b) {
                                                             return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen &&
                                                                    a.rgbBlue == b.rgbBlue;
                                                         }));
        if (src.Bpp() == 1 && dst.Bpp() != 1 && !op.srcColorTable) {
            // A monochrome bitmap takes the destination's text (0) and background (1) colours.
            m_table = {dst.ColorToPixel(st.textColor), dst.ColorToPixel(st.bkColor)};
        } else if (dst.Bpp() == 1 && src.Bpp() != 1) {
            // To monochrome: the source DC's background colour becomes white.
            m_toMono = true;
            // The top byte is dropped so that flag bits in a COLORREF cannot spoil the comparison
            // in Convert.
            m_monoBk = op.srcBkColor & 0x00FFFFFF;
        } else if (sameTable) {
            m_identity = true;
        } else if (src.Bpp() <= 8) {
            // Matches each possible value once, 256 for an 8-bit source, so that Convert needs
            // just a lookup per pixel.
            for (DWORD v = 0; v < (1u << src.Bpp()); ++v) m_table.push_back(dst.ColorToPixel(src.PixelToColor(v)));
        }
        m_dst = &dst;
    }
    bool Identity() const { return m_identity; }
    // An empty table means a monochrome target or a source above 8 bits, and those pixels go
    // through their colour one by one. A value beyond the table gives 0.
    DWORD Convert(DWORD v) const {
        if (m_identity) return v;
        if (!m_table.empty()) return v < m_table.size() ? m_table[v] : 0;
        if (m_toMono) return m_src.PixelToColor(v) == m_monoBk ? 1 : 0;
        return m_dst->ColorToPixel(m_src.PixelToColor(v));
    }

private:
    // Neither buffer is owned, so both must outlive the converter. In a blit BltJob holds the
    // source and the target holds the destination.
    const PixelBuffer& m_src;
    const PixelBuffer* m_dst = nullptr;
    bool m_identity = false;
    bool m_toMono = false;
    COLORREF m_monoBk = 0;
    std::vector<DWORD> m_table;
};

// One blit as its paths see it: the clipped destination area, the source
// (copied when it is the destination's own bitmap), the pattern and the
// colour conversion, and the two rectangles' sizes.
struct BltJob {
    // st and op are references to Blt's arguments, so a job must not outlive that call. Blt fills
    // the members up to mask by position, which ties its initialiser to this order.
    const DrawState& st;
    const BltOp& op;
    PixelBuffer& dst;
    RECT d;       // the destination rectangle, ordered
    Region area;  // d within the visible area
    std::shared_ptr<const PixelBuffer> src;
    bool usesBrush;
    BrushSampler brush;
    std::optional<SourceConverter> conv;
    DWORD mask;
    // Signed sizes: dW or dH is negative when op.dst runs backwards, which mirrors the picture.
    // They are set after the solid fill test, which does not need them.
    double dW = 0, dH = 0, sW = 0, sH = 0;
    bool stretch = false;
};

// Each unstretched row span of the area with the part of it the source
// covers: fn(y, sy, x0, x1, sx0) for destination pixels [x0, x1) of row y,
// read from source row sy from column sx0. Rows and columns outside the
// source are left alone.
template <class Fn>
void ForEachSourceSpan(const BltJob& job, Fn fn) {
    const BltOp& op = job.op;
    const PixelBuffer& src = *job.src;
    for (const Band& b : job.area.Bands())
        for (LONG y = b.top; y < b.bottom; ++y) {
            LONG sy = op.srcRect.top + (y - op.dst.top);
            if (sy < 0 || sy >= src.Height()) continue;
            for (const Span& sp : b.spans) {
                LONG x0 = sp.x0, x1 = sp.x1;
                // Clipping example: with srcRect.left -3, dst.left 10 and the span [10, 20), sx0
                // starts at -3, so x0 moves to 13 and sx0 to 0. If the source is 5 wide, x1 then
                // drops to 18.
                LONG sx0 = op.srcRect.left + (x0 - op.dst.left);
                if (sx0 < 0) {
                    x0 -= sx0;
                    sx0 = 0;
                }
                if (sx0 + (x1 - x0) > src.Width()) x1 = x0 + (src.Width() - sx0);
                if (x1 <= x0) continue;
                fn(y, sy, x0, x1, sx0);
            }
        }
}

// Without a source, a solid pattern and an operation that does not read the
// destination give one value for every pixel.
bool CanFillSolid(const BltJob& job) {
    // A mask rules this out because it picks between two operations pixel by pixel.
    return !job.src && !job.op.mask && !RopUsesDest(job.op.rop3) && job.brush.Solid();
}

void FillSolid(BltJob& job) {
    // The zeros stand in for source and destination; BltPixels also takes S as 0 when there is no
    // source.
    DWORD v = ApplyRop3(job.op.rop3, job.brush.SolidValue(), 0, 0, job.mask);
    for (const Band& b : job.area.Bands())
        for (LONG y = b.top; y < b.bottom; ++y)
            for (const Span& sp : b.spans) FillSpan(job.dst, y, sp.x0, sp.x1, v);
}

// One byte-sized format on both sides, no conversion, no stretch and no mask.
bool SameByteFormat(const BltJob& job) {
    // The source is tested first because conv is set only when there is one. Mirrored blits fail
    // the dW and dH tests, since ForEachSourceSpan walks source and destination in the same
    // direction.
    return job.src && !job.stretch && !job.op.mask && job.dW > 0 && job.dH > 0 && job.src->Bpp() == job.dst.Bpp() &&
           job.dst.Bpp() >= 8 && job.conv->Identity();
}

// A source and destination of one byte-sized format combined without a
// pattern: the operation works byte by byte (it is bitwise).
bool CanRopBytes(const BltJob& job) {
    // 0xCC is a plain copy and is left to CopyRows.
    return SameByteFormat(job) && !RopUsesPattern(job.op.rop3) && job.op.rop3 != 0xCC;
}

void RopBytes(BltJob& job) {
    // With P = 0 only the terms 0..3 of the ROP3 count.
    const BYTE rop3 = job.op.rop3;
    // Each bit selects one combination of S and D. For 0x66 the low half is 0110, so t1 and t2 are
    // set and the result is S XOR D; for 0x88 only t3 is set, which gives S AND D.
    const bool t0 = rop3 & 0x01, t1 = rop3 & 0x02, t2 = rop3 & 0x04, t3 = rop3 & 0x08;
    const int bytes = job.dst.Bpp() / 8;
    ForEachSourceSpan(job, [&](LONG y, LONG sy, LONG x0, LONG x1, LONG sx0) {
        const BYTE* ps = job.src->Row(sy) + (size_t)sx0 * bytes;
        BYTE* pd = job.dst.Row(y) + (size_t)x0 * bytes;
        for (size_t i = 0, n = (size_t)(x1 - x0) * bytes; i < n; ++i) {
            BYTE S = ps[i], D = pd[i], r = 0;
            if (t0) r |= (BYTE)(~S & ~D);
            if (t1) r |= (BYTE)(~S & D);
            if (t2) r |= (BYTE)(S & ~D);
            if (t3) r |= (BYTE)(S & D);
            pd[i] = r;
        }
    });
}

bool CanHalftone(const BltJob& job) {
    // stretch is set only when a source exists, so HalftoneStretch may dereference job.src.
    return job.stretch && job.st.stretchMode == HALFTONE && job.op.rop3 == 0xCC && !job.op.mask;
}

// HALFTONE: each destination pixel takes the average colour of the source
// pixels it covers (a box filter), so shrunk pictures keep their greys.
void HalftoneStretch(BltJob& job) {
    const BltOp& op = job.op;
    const PixelBuffer& src = *job.src;
    const double dW = job.dW, dH = job.dH, sW = job.sW, sH = job.sH;
    // Averaging needs colours rather than destination values, so conv is bypassed and its rule for
    // monochrome sources is repeated here: 0 is the text colour and 1 the background colour.
    bool monoDc = src.Bpp() == 1 && !op.srcColorTable;
    auto colorOf = [&](DWORD v) { return monoDc ? (v ? job.st.bkColor : job.st.textColor) : src.PixelToColor(v); };
    for (const Band& b : job.area.Bands())
        for (LONG y = b.top; y < b.bottom; ++y) {
            // The box is the destination row mapped back to the source. Shrinking 5 rows to 2
            // gives 0 to 2.5 and 2.5 to 5, widened to rows 0..2 and 2..4; a partly covered row
            // counts in full, here in both results. The min and max below handle mirrored blits,
            // where fy1 is less than fy0.
            double fy0 = op.srcRect.top + ((y - op.dst.top) / dH) * sH;
            double fy1 = op.srcRect.top + ((y + 1 - op.dst.top) / dH) * sH;
            LONG y0 = (LONG)std::floor(std::min(fy0, fy1)), y1 = (LONG)std::ceil(std::max(fy0, fy1));
            y0 = std::max<LONG>(y0, 0);
            // A box of no height, as from an empty source rectangle, still takes one row.
            y1 = std::min<LONG>(std::max(y1, y0 + 1), src.Height());
            for (const Span& sp : b.spans)
                for (LONG x = sp.x0; x < sp.x1; ++x) {
                    double fx0 = op.srcRect.left + ((x - op.dst.left) / dW) * sW;
                    double fx1 = op.srcRect.left + ((x + 1 - op.dst.left) / dW) * sW;
                    LONG x0 = (LONG)std::floor(std::min(fx0, fx1)), x1 = (LONG)std::ceil(std::max(fx0, fx1));
                    x0 = std::max<LONG>(x0, 0);
                    x1 = std::min<LONG>(std::max(x1, x0 + 1), src.Width());
                    // Skips boxes outside the source; this also keeps n above zero for the
                    // division below.
                    if (x1 <= x0 || y1 <= y0) continue;
                    unsigned long r = 0, g = 0, bl = 0, n = 0;
                    for (LONG yy = y0; yy < y1; ++yy)
                        for (LONG xx = x0; xx < x1; ++xx) {
                            COLORREF c = colorOf(src.Get(xx, yy));
                            r += GetRValue(c), g += GetGValue(c), bl += GetBValue(c), ++n;
                        }
                    // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3, not 2.
                    job.dst.Set(x, y, job.dst.ColorToPixel(RGB((r + n / 2) / n, (g + n / 2) / n, (bl + n / 2) / n)));
                }
        }
}

// A source rectangle with negative sizes goes to BltPixels instead.
bool CanCopyRows(const BltJob& job) { return SameByteFormat(job) && job.op.rop3 == 0xCC && job.sW > 0 && job.sH > 0; }

// A plain copy between bitmaps of one byte-aligned format moves whole rows.
void CopyRows(BltJob& job) {
    const int bytes = job.dst.Bpp() / 8;
    ForEachSourceSpan(job, [&](LONG y, LONG sy, LONG x0, LONG x1, LONG sx0) {
        std::memmove(job.dst.Row(y) + (size_t)x0 * bytes, job.src->Row(sy) + (size_t)sx0 * bytes,
                     (size_t)(x1 - x0) * bytes);
    });
}

// Everything else, pixel by pixel: mirrored and stretched sources (nearest
// pixel), masks, patterns and any ROP3.
void BltPixels(BltJob& job) {
    const BltOp& op = job.op;
    const PixelBuffer* src = job.src.get();
    PixelBuffer& dst = job.dst;
    const double dW = job.dW, dH = job.dH, sW = job.sW, sH = job.sH;
    for (const Band& b : job.area.Bands()) {
        for (LONG y = b.top; y < b.bottom; ++y) {
            LONG sy = 0;
            if (src) {
                // Stretching samples at pixel centres: 4 source rows on 2 destination rows give
                // 0.5 / 2 * 4 = 1 and 1.5 / 2 * 4 = 3. Without stretching, a mirrored blit counts
                // back from the starting edge: with dst.top 10 and dst.bottom 6, row 9 reads the
                // first source row and row 6 the fourth.
                if (job.stretch)
                    sy = (LONG)std::floor(op.srcRect.top + ((y + 0.5 - op.dst.top) / dH) * sH);
                else
                    sy = op.srcRect.top + (dH < 0 ? (op.dst.top - 1 - y) : (y - op.dst.top));
                if (sy < 0 || sy >= src->Height()) continue;
            }
            for (const Span& s : b.spans) {
                for (LONG x = s.x0; x < s.x1; ++x) {
                    DWORD S = 0;
                    if (src) {
                        LONG sx;
                        if (job.stretch)
                            sx = (LONG)std::floor(op.srcRect.left + ((x + 0.5 - op.dst.left) / dW) * sW);
                        else
                            sx = op.srcRect.left + (dW < 0 ? (op.dst.left - 1 - x) : (x - op.dst.left));
                        // Destination pixels with no source pixel behind them keep their value.
                        if (sx < 0 || sx >= src->Width()) continue;
                        S = job.conv->Convert(src->Get(sx, sy));
                    }
                    BYTE rop = op.rop3;
                    if (op.mask) {
                        // The mask is placed from the ordered rectangle d, so it is neither
                        // mirrored nor stretched with the source. Pixels beyond its edges count as
                        // background and take backRop3.
                        LONG mx = op.maskOrg.x + (x - job.d.left), my = op.maskOrg.y + (y - job.d.top);
                        bool fore = mx >= 0 && my >= 0 && mx < op.mask->Width() && my < op.mask->Height() &&
                                    op.mask->Get(mx, my) != 0;
                        rop = fore ? op.rop3 : op.backRop3;
                    }
                    DWORD P = 0;
                    if (job.usesBrush) job.brush.Sample(x, y, &P);
                    DWORD D = dst.Get(x, y);
                    DWORD r = rop == 0xCC ? S : ApplyRop3(rop, P, S, D, job.mask);
                    dst.Set(x, y, r);
                }
            }
        }
    }
}

bool MemoryTarget::Blt(const DrawState& st, const BltOp& op) {
    PixelBuffer& dst = Px();
    // op.dst may have its corners swapped; d is the ordered form used for clipping, while op.dst
    // keeps the direction.
    RECT d{std::min(op.dst.left, op.dst.right), std::min(op.dst.top, op.dst.bottom),
           std::max(op.dst.left, op.dst.right), std::max(op.dst.top, op.dst.bottom)};
    if (d.right <= d.left || d.bottom <= d.top) return true;
    Region area = Region(d).Intersect(Visible(st));
    if (area.Empty()) return true;

    std::shared_ptr<const PixelBuffer> src = op.src;
    // Without the copy, scrolling down by one row would read rows just written and repeat the
    // first row all the way down.
    if (src && src->Bits() == dst.Bits()) src = src->Clone();  // overlapping copy within one bitmap
    // The background operation counts too, since a mask can select it for some pixels.
    bool usesBrush = RopUsesPattern(op.rop3) || (op.mask && RopUsesPattern(op.backRop3));
    BltJob job{st,
               op,
               dst,
               d,
               std::move(area),
               src,
               usesBrush,
               BrushSampler(dst, usesBrush ? st.brush : BrushDesc{BS_SOLID, 0, 0, nullptr}, st, false),
               std::nullopt,
               dst.PixelMask()};
    // Must come before the path tests, because SameByteFormat dereferences conv whenever there is
    // a source.
    if (src) job.conv.emplace(*src, dst, st, op);
    if (CanFillSolid(job)) {
        FillSolid(job);
        return true;
    }
    // The conversion to double comes before the subtraction, so extreme coordinates cannot
    // overflow LONG.
    job.dW = (double)op.dst.right - op.dst.left, job.dH = (double)op.dst.bottom - op.dst.top;
    job.sW = (double)op.srcRect.right - op.srcRect.left, job.sH = (double)op.srcRect.bottom - op.srcRect.top;
    job.stretch = src && op.stretch && (job.dW != job.sW || job.dH != job.sH);
    // The quick paths have narrow conditions; BltPixels handles whatever they turn down.
    if (CanRopBytes(job))
        RopBytes(job);
    else if (CanHalftone(job))
        HalftoneStretch(job);
    else if (CanCopyRows(job))
        CopyRows(job);
    else
        BltPixels(job);
    return true;
}

bool MemoryTarget::Text(const DrawState& st, const TextRun& run) {
    PixelBuffer& dst = Px();
    Region vis = Visible(st);
    // Painted before clipRect is applied, so the background may reach beyond the rectangle that
    // limits the glyphs. It is also painted when the run has no font.
    if (run.opaque) {
        Region r = Region(*run.opaque).Intersect(vis);
        PaintRegionSolid(dst, r, dst.ColorToPixel(st.bkColor), R2_COPYPEN);
    }
    if (run.clipRect) vis = vis.Intersect(*run.clipRect);
    if (!run.font) return true;
    DWORD ink = dst.ColorToPixel(st.textColor);
    RECT vb = vis.Bounds();
    // For a single rectangle the bounds test is already exact, and the Contains search per pixel
    // is skipped.
    bool simple = vis.Kind() == SIMPLEREGION;
    auto visible = [&](LONG x, LONG y) {
        if (x < vb.left || x >= vb.right || y < vb.top || y >= vb.bottom) return false;
        return simple || vis.Contains(x, y);
    };
    for (const PlacedGlyph& g : run.glyphs) {
        const GlyphImage* img = run.font->Glyph(g.glyph, g.turned);
        if (!img || img->width == 0) continue;
        // Origins are in sixteenths of a pixel and are rounded to the nearest whole one: 40 / 16 =
        // 2.5 becomes 3. img->top is subtracted because y grows downwards while it measures up
        // from the baseline.
        LONG ox = (LONG)std::floor(g.origin.x / 16.0 + 0.5) + img->left;
        LONG oy = (LONG)std::floor(g.origin.y / 16.0 + 0.5) - img->top;
        for (LONG yy = 0; yy < img->height; ++yy) {
            const BYTE* row = img->bits.data() + (size_t)yy * img->pitch;
            for (LONG xx = 0; xx < img->width; ++xx) {
                LONG x = ox + xx, y = oy + yy;
                if (img->gray) {
                    BYTE a = row[xx];
                    if (a == 0 || !visible(x, y)) continue;
                    // Partial coverage is blended with the pixel already there, so text needs no
                    // background colour. Black on white at a = 128 gives (0 + 255 * 127 + 127) /
                    // 255 = 127. Below 16 bits per pixel there is no blending, and coverage of 128
                    // or more becomes full ink.
                    if (dst.Bpp() >= 16 && a < 255) {
                        COLORREF bg = dst.GetColor(x, y);
                        auto mix = [a](BYTE f, BYTE b) { return (BYTE)((f * a + b * (255 - a) + 127) / 255); };
                        COLORREF c = RGB(mix(GetRValue(st.textColor), GetRValue(bg)),
                                         mix(GetGValue(st.textColor), GetGValue(bg)),
                                         mix(GetBValue(st.textColor), GetBValue(bg)));
                        dst.Set(x, y, dst.ColorToPixel(c));
                    } else if (a >= 128) {
                        dst.Set(x, y, ink);
                    }
                } else {
                    // One bit per pixel, leftmost in the high bit: column 10 is tested in byte 1
                    // with 0x20.
                    if (!(row[xx >> 3] & (0x80 >> (xx & 7)))) continue;
                    if (visible(x, y)) dst.Set(x, y, ink);
                }
            }
        }
    }
    // Drawn last, in the text colour and within the same clipping as the glyphs.
    for (const RECT& r : run.extras) PaintRegionSolid(dst, Region(r).Intersect(vis), ink, R2_COPYPEN);
    return true;
}

}  // namespace

// The class is local to this unit, so callers work through the Target interface. bitmap must not
// be null, since the methods dereference it without a test.
std::unique_ptr<Target> MakeMemoryTarget(std::shared_ptr<BitmapObject> bitmap) {
    return std::make_unique<MemoryTarget>(std::move(bitmap));
}

}  // namespace gdi
