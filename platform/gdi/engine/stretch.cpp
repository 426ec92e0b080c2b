// Stretched blits and halftoning. COLORONCOLOR takes the source pixel under
// each destination pixel's centre; BLACKONWHITE and WHITEONBLACK combine the
// pixels a destination pixel covers with AND and OR; HALFTONE averages them,
// applies the COLORADJUSTMENT and dithers with an ordered (dispersed-dot)
// threshold matrix of the device's halftone pattern size. Onto a device
// surface the halftoned 1-bit bitmap of the target rectangle goes to the
// driver's DrvCopyBits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>

#include "gdi/engine/engine_internal.h"

namespace eng {

namespace {

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

// Threshold ranks of an n x n cell taken from the Bayer matrix of the next
// power of two, so every size from 2 to 16 gets a dispersed order.
std::vector<double> BayerCell(LONG n) {
    LONG m = 1;
    while (m < n) m <<= 1;
    auto bayer = [m](LONG x, LONG y) {
        ULONG v = 0;
        for (LONG bit = m >> 1, k = 0; bit > 0; bit >>= 1, ++k) {
            ULONG xb = (x & bit) ? 1 : 0, yb = (y & bit) ? 1 : 0;
            v = (v << 2) | ((xb ^ yb) << 1) | yb;
        }
        return v;
    };
    std::vector<std::pair<ULONG, LONG>> cells;
    for (LONG y = 0; y < n; ++y)
        for (LONG x = 0; x < n; ++x) cells.push_back({bayer(x, y), y * n + x});
    std::sort(cells.begin(), cells.end());
    std::vector<double> t((size_t)n * n);
    for (size_t r = 0; r < cells.size(); ++r) t[(size_t)cells[r].second] = (r + 0.5) / (double)cells.size();
    return t;
}

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace

DitherCell DeviceDither(const SURFOBJ* pso) {
    DitherCell cell;
    ULONG size = HT_PATSIZE_DEFAULT;
    EngDevice* d = DeviceOfSurface(pso);
    if (d && d->haveGi) size = d->gi.ulHTPatternSize;
    if (size == HT_PATSIZE_USER && d && d->gi.pHTPatA && d->gi.cxHTPat >= 1 && d->gi.cyHTPat >= 1 &&
        d->gi.cxHTPat <= 256 && d->gi.cyHTPat <= 256) {
        // The device's own thresholds, one byte a cell (1..255).
        cell.cx = (LONG)d->gi.cxHTPat;
        cell.cy = (LONG)d->gi.cyHTPat;
        cell.t.resize((size_t)cell.cx * cell.cy);
        for (size_t i = 0; i < cell.t.size(); ++i) cell.t[i] = std::max<int>(d->gi.pHTPatA[i], 1) / 256.0;
        return cell;
    }
    // HT_PATSIZE_2x2 .. HT_PATSIZE_16x16_M: sides 2 to 16; the supercell
    // sizes use 16 x 16.
    LONG n = size <= HT_PATSIZE_16x16_M ? (LONG)(size / 2 + 1) * 2 : 16;
    cell.cx = cell.cy = n;
    cell.t = BayerCell(n);
    return cell;
}

// The colour adjustment in the order GDI documents it: gammas, the reference
// black and white, contrast, brightness, colourfulness and tint, negative.
static void AdjustRgb(double* rgb, const COLORADJUSTMENT* pca) {
    if (!pca || pca->caSize != sizeof(COLORADJUSTMENT)) return;
    WORD gammas[3] = {pca->caRedGamma, pca->caGreenGamma, pca->caBlueGamma};
    for (int i = 0; i < 3; ++i) {
        double g = std::clamp<double>(gammas[i] ? gammas[i] : 10000, RGB_GAMMA_MIN, RGB_GAMMA_MAX) / 10000.0;
        rgb[i] = std::pow(Clamp01(rgb[i]), 1.0 / g);
    }
    double black = std::clamp<double>(pca->caReferenceBlack, REFERENCE_BLACK_MIN, REFERENCE_BLACK_MAX) / 10000.0;
    double white = std::clamp<double>(pca->caReferenceWhite ? pca->caReferenceWhite : 10000, REFERENCE_WHITE_MIN,
                                      REFERENCE_WHITE_MAX) /
                   10000.0;
    double contrast = std::clamp<double>(pca->caContrast, COLOR_ADJ_MIN, COLOR_ADJ_MAX) / 100.0;
    double bright = std::clamp<double>(pca->caBrightness, COLOR_ADJ_MIN, COLOR_ADJ_MAX) / 100.0;
    double colorful = std::clamp<double>(pca->caColorfulness, COLOR_ADJ_MIN, COLOR_ADJ_MAX) / 100.0;
    double tint = std::clamp<double>(pca->caRedGreenTint, COLOR_ADJ_MIN, COLOR_ADJ_MAX) / 100.0;
    for (int i = 0; i < 3; ++i) {
        double v = (rgb[i] - black) / (white - black);
        v = (v - 0.5) * (1.0 + contrast) + 0.5;
        v += bright * 0.5;
        rgb[i] = Clamp01(v);
    }
    double lum = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
    for (int i = 0; i < 3; ++i) rgb[i] = Clamp01(lum + (rgb[i] - lum) * (1.0 + colorful));
    // Positive tint moves towards red, negative towards green.
    rgb[0] = Clamp01(rgb[0] + tint * 0.1);
    rgb[1] = Clamp01(rgb[1] - tint * 0.1);
    if (pca->caFlags & CA_NEGATIVE)
        for (int i = 0; i < 3; ++i) rgb[i] = 1.0 - rgb[i];
}

double AdjustedLuminance(COLORREF c, const COLORADJUSTMENT* pca) {
    double rgb[3] = {GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0};
    AdjustRgb(rgb, pca);
    return Clamp01(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]);
}

static COLORREF AdjustedColor(COLORREF c, const COLORADJUSTMENT* pca) {
    double rgb[3] = {GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0};
    AdjustRgb(rgb, pca);
    return RGB((int)std::lround(rgb[0] * 255), (int)std::lround(rgb[1] * 255), (int)std::lround(rgb[2] * 255));
}

EngSurface* DitherCanvas(const Canvas& cv, const COLORADJUSTMENT* pca, const POINTL* htOrg) {
    SURFOBJ* s = cv.bmp;
    LONG w = s->sizlBitmap.cx, h = s->sizlBitmap.cy;
    EngSurface* mono = NewScratchBitmap(w, h, BMF_1BPP, true);
    if (!mono) return nullptr;
    DitherCell cell = DeviceDither(cv.dev);
    const EngPalette* pal = SurfacePalette(s);
    POINTL o = htOrg ? *htOrg : POINTL{0, 0};
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            double lum = AdjustedLuminance(IndexToColor(pal, GetPixel(s, x, y)), pca);
            bool black = (1.0 - lum) > cell.At(cv.ox + x - o.x, cv.oy + y - o.y);
            PutPixel(&mono->so, x, y, black ? 0 : 1);
        }
    return mono;
}

// ---------------------------------------------------------------- stretching

namespace {

struct StretchArgs {
    SURFOBJ* src = nullptr;
    SURFOBJ* mask = nullptr;
    XLATEOBJ* xlo = nullptr;
    const COLORADJUSTMENT* pca = nullptr;
    POINTL htOrg{0, 0};
    RECTL dst{0, 0, 0, 0};      // well ordered
    RECTL srcRect{0, 0, 0, 0};  // well ordered
    bool mirrorX = false, mirrorY = false;
    POINTL ptMask{0, 0};
    ULONG mode = COLORONCOLOR;
};

// The colour of a source pixel as the destination would show it.
COLORREF SourceColor(const StretchArgs& a, const EngPalette* dstPal, LONG sx, LONG sy) {
    ULONG idx = GetPixel(a.src, sx, sy);
    if (!a.xlo || (a.xlo->flXlate & XO_TRIVIAL)) return IndexToColor(SurfacePalette(a.src), idx);
    if (EngXlate* x = XlateOf(a.xlo)) {
        if (!x->src.empty()) return x->src[idx < x->src.size() ? idx : idx % x->src.size()];
        if (x->srcPal) return IndexToColor(x->srcPal, idx);
    }
    return IndexToColor(dstPal, Translate(a.xlo, idx));
}

// Source span [lo, hi) of destination index u of n over a source of m pixels.
void SourceSpan(LONG u, LONG n, LONG m, LONG* lo, LONG* hi) {
    *lo = (LONG)(((int64_t)u * m) / n);
    *hi = (LONG)(((int64_t)(u + 1) * m) / n);
    if (*hi <= *lo) *hi = *lo + 1;
}

LONG CentreSample(LONG u, LONG n, LONG m) { return (LONG)(((int64_t)(2 * u + 1) * m) / (2 * (int64_t)n)); }

// What a source pixel reads as, resolved once per call: its colour as the
// destination shows it (SourceColor) and its translated index (Translate),
// from tables of every index for sources of up to 8 bits a pixel and through
// a small cache of recent values for deeper ones.
class SourceLookup {
public:
    SourceLookup(const StretchArgs& a, const EngPalette* dstPal) : m_a(a), m_dstPal(dstPal) {
        m_bits = FormatBits(a.src->iBitmapFormat);
        if (!a.xlo || (a.xlo->flXlate & XO_TRIVIAL)) {
            m_kind = kTrivial;
            m_srcPal = SurfacePalette(a.src);
        } else if (EngXlate* x = XlateOf(a.xlo)) {
            if (!x->src.empty()) {
                m_kind = kTable;
                m_table = &x->src;
            } else if (x->srcPal) {
                m_kind = kPalette;
                m_srcPal = x->srcPal;
            }
        }
        if (m_bits > 0 && m_bits <= 8) {
            const ULONG n = 1u << m_bits;
            m_colors.resize(n);
            m_indices.resize(n);
            for (ULONG i = 0; i < n; ++i) {
                m_colors[i] = Resolve(i);
                m_indices[i] = Translate(a.xlo, i);
            }
        }
        for (auto& e : m_colorCache) e.key = 0xFFFFFFFFu;
        for (auto& e : m_indexCache) e.key = 0xFFFFFFFFu;
    }
    bool Indexed() const { return !m_colors.empty(); }
    COLORREF ColorOf(ULONG idx) {
        if (Indexed()) return m_colors[idx & ((ULONG)m_colors.size() - 1)];
        Entry& e = m_colorCache[Hash(idx)];
        if (e.key != idx || !e.used) {
            e.key = idx;
            e.value = Resolve(idx);
            e.used = true;
        }
        return e.value;
    }
    ULONG IndexOf(ULONG idx) {
        if (Indexed()) return m_indices[idx & ((ULONG)m_indices.size() - 1)];
        Entry& e = m_indexCache[Hash(idx)];
        if (e.key != idx || !e.used) {
            e.key = idx;
            e.value = Translate(m_a.xlo, idx);
            e.used = true;
        }
        return e.value;
    }

private:
    enum Kind { kTrivial, kTable, kPalette, kTranslate };
    struct Entry {
        ULONG key;
        ULONG value;
        bool used = false;
    };
    static size_t Hash(ULONG v) { return (size_t)((v * 2654435761u) >> 20) & 4095; }
    // The same answer as SourceColor.
    COLORREF Resolve(ULONG idx) const {
        switch (m_kind) {
        case kTrivial: return IndexToColor(m_srcPal, idx);
        case kTable: return (*m_table)[idx < m_table->size() ? idx : idx % m_table->size()];
        case kPalette: return IndexToColor(m_srcPal, idx);
        default: return IndexToColor(m_dstPal, Translate(m_a.xlo, idx));
        }
    }
    const StretchArgs& m_a;
    const EngPalette* m_dstPal;
    const EngPalette* m_srcPal = nullptr;
    const std::vector<COLORREF>* m_table = nullptr;
    Kind m_kind = kTranslate;
    int m_bits = 0;
    std::vector<COLORREF> m_colors;
    std::vector<ULONG> m_indices;
    std::vector<Entry> m_colorCache = std::vector<Entry>(4096);
    std::vector<Entry> m_indexCache = std::vector<Entry>(4096);
};

// 1 - AdjustedLuminance of a colour (the halftone's darkness), remembered for
// the colours met lately.
class DarknessCache {
public:
    explicit DarknessCache(const COLORADJUSTMENT* pca) : m_pca(pca) {
        for (auto& e : m_entries) e.key = 0xFFFFFFFFu;
    }
    double Of(COLORREF c) {
        c &= 0xFFFFFF;
        Entry& e = m_entries[(size_t)((c * 2654435761u) >> 20) & 4095];
        if (e.key != c) {
            e.key = c;
            e.dark = 1.0 - AdjustedLuminance(c, m_pca);
        }
        return e.dark;
    }

private:
    struct Entry {
        ULONG key;
        double dark;
    };
    const COLORADJUSTMENT* m_pca;
    std::vector<Entry> m_entries = std::vector<Entry>(4096);
};

// Halftone bytes by tables, for a 1:1 row of an 8-bpp source: for a row of
// the dither cell and the cell column of a byte's first pixel, the bit that
// each source index sets at each of the byte's eight pixels. A byte is then
// eight look-ups ORed together. Tables are made when first asked for.
class HalftoneByteTables {
public:
    HalftoneByteTables(const DitherCell& cell, const double* dark, ULONG blackIdx, ULONG whiteIdx)
        : m_cell(cell),
          m_dark(dark),
          m_blackIdx(blackIdx),
          m_whiteIdx(whiteIdx),
          m_slot((size_t)cell.cx * cell.cy, -1) {}

    // Few enough tables for a cell that they are worth making: a row of the
    // cell meets cx / gcd(cx, 8) first columns.
    static bool Fits(const DitherCell& cell) {
        return cell.cx > 0 && cell.cy > 0 && (cell.cx / std::gcd(cell.cx, 8L)) * cell.cy <= 256;
    }

    // 8 x 256 entries: entry k * 256 + i is the bit of pixel k for index i.
    const BYTE* For(LONG tv, LONG tu) {
        int& slot = m_slot[(size_t)tv * m_cell.cx + tu];
        if (slot < 0) {
            slot = (int)(m_store.size() / 2048);
            m_store.resize(m_store.size() + 2048);
            BYTE* t = &m_store[(size_t)slot * 2048];
            for (int k = 0; k < 8; ++k) {
                const double th = m_cell.t[(size_t)tv * m_cell.cx + (tu + k) % m_cell.cx];
                const BYTE bit = (BYTE)(0x80 >> k);
                for (int i = 0; i < 256; ++i)
                    t[k * 256 + i] = ((m_dark[i] > th ? m_blackIdx : m_whiteIdx) & 1) ? bit : 0;
            }
        }
        return &m_store[(size_t)slot * 2048];
    }

private:
    const DitherCell& m_cell;
    const double* m_dark;
    ULONG m_blackIdx, m_whiteIdx;
    std::vector<int> m_slot;  // per cell row and column: its table, or -1
    std::vector<BYTE> m_store;
};

// The stretch onto a 1-bpp bitmap by rows: the source spans of each column
// worked out once per clip rectangle, colours, translations and darkness from
// tables, the dither thresholds walked along the row, the bits set in place.
// Gives the same pixels as the general loop of StretchOnto.
void StretchOntoMono(Canvas& cv, const std::vector<RECTL>& clips, const StretchArgs& a, bool monoOut,
                     const DitherCell& cell, ULONG blackIdx, ULONG whiteIdx) {
    SURFOBJ* t = cv.bmp;
    const EngPalette* dstPal = SurfacePalette(monoOut ? cv.dev : t);
    LONG dw = a.dst.right - a.dst.left, dh = a.dst.bottom - a.dst.top;
    LONG sw = a.srcRect.right - a.srcRect.left, sh = a.srcRect.bottom - a.srcRect.top;
    const bool halftone = a.mode == HALFTONE;
    const bool nearest = a.mode == COLORONCOLOR || (!halftone && sw <= dw && sh <= dh);
    const bool isAnd = a.mode != WHITEONBLACK;
    const bool useMask = a.mask && HasBits(a.mask);
    const ULONG fmt = a.src->iBitmapFormat;
    const LONG srcW = a.src->sizlBitmap.cx, srcH = a.src->sizlBitmap.cy;
    SourceLookup look(a, dstPal);
    DarknessCache dark(a.pca);
    // Darkness of each index when one source pixel makes a destination pixel.
    std::vector<double> darkOf;
    if (halftone && look.Indexed()) {
        const ULONG n = 1u << FormatBits(fmt);
        darkOf.resize(n);
        for (ULONG i = 0; i < n; ++i) {
            COLORREF c = look.ColorOf(i);
            darkOf[i] = dark.Of(RGB(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    }
    double minT = 1, maxT = 0;
    for (double th : cell.t) minT = std::min(minT, th), maxT = std::max(maxT, th);
    std::unique_ptr<HalftoneByteTables> tables;  // made for the first contiguous clip
    struct Column {
        LONG csx, x0, x1, step;
        bool inside;
    };
    std::vector<Column> cols;
    for (const RECTL& c0 : clips) {
        RECTL c = Intersect(Intersect(c0, a.dst), cv.rect);
        if (Empty(c)) continue;
        cols.resize((size_t)(c.right - c.left));
        for (LONG x = c.left; x < c.right; ++x) {
            LONG u = x - a.dst.left;
            if (a.mirrorX) u = dw - 1 - u;
            Column& col = cols[(size_t)(x - c.left)];
            col.csx = a.srcRect.left + CentreSample(u, dw, sw);
            col.inside = col.csx >= 0 && col.csx < srcW;
            SourceSpan(u, dw, sw, &col.x0, &col.x1);
            col.x0 = std::max<LONG>(col.x0 + a.srcRect.left, 0);
            col.x1 = std::min(col.x1 + a.srcRect.left, srcW);
            col.step = std::max<LONG>(1, (col.x1 - col.x0) / 16);
        }
        // Every column one source pixel, no mask: a halftone row is a table
        // look-up and a comparison a pixel.
        bool oneToOne = halftone && !useMask && !darkOf.empty();
        for (size_t i = 0; oneToOne && i < cols.size(); ++i) oneToOne = cols[i].inside && cols[i].x1 - cols[i].x0 == 1;
        // And the columns one after the other in an 8-bpp source: eight
        // pixels a byte, a run of one grey all white or all black at once.
        bool contiguous = oneToOne && fmt == BMF_8BPP;
        for (size_t i = 0; contiguous && i < cols.size(); ++i) contiguous = cols[i].x0 == cols[0].x0 + (LONG)i;
        if (contiguous && !tables && darkOf.size() == 256 && HalftoneByteTables::Fits(cell)) {
            tables.reset(new HalftoneByteTables(cell, darkOf.data(), blackIdx, whiteIdx));
        }
        for (LONG y = c.top; y < c.bottom; ++y) {
            LONG v = y - a.dst.top;
            if (a.mirrorY) v = dh - 1 - v;
            const LONG csy = a.srcRect.top + CentreSample(v, dh, sh);
            if (csy < 0 || csy >= srcH) continue;
            LONG y0, y1;
            SourceSpan(v, dh, sh, &y0, &y1);
            y0 = std::max<LONG>(y0 + a.srcRect.top, 0);
            y1 = std::min(y1 + a.srcRect.top, srcH);
            const LONG stepY = std::max<LONG>(1, (y1 - y0) / 16);
            const BYTE* centreRow = Row(a.src, csy);
            BYTE* out = Row(t, y - cv.oy);
            // The dither cell's row and the column of the first pixel in it.
            const double* tRow = nullptr;
            LONG tu = 0, tv = 0;
            if (halftone) {
                tv = (y - a.htOrg.y) % cell.cy;
                if (tv < 0) tv += cell.cy;
                tRow = &cell.t[(size_t)tv * cell.cx];
                tu = (c.left - a.htOrg.x) % cell.cx;
                if (tu < 0) tu += cell.cx;
            }
            const bool singleRow = y1 - y0 == 1;
            if (oneToOne && singleRow) {
                const BYTE* r = Row(a.src, y0);
                const double* dk = darkOf.data();
                LONG x = c.left;
                if (contiguous) {
                    const BYTE* sp = r + cols[0].x0 - c.left;  // source byte of destination pixel x
                    const BYTE white = (BYTE)((whiteIdx & 1) ? 0xFF : 0x00),
                               black = (BYTE)((blackIdx & 1) ? 0xFF : 0x00);
                    const LONG step8 = 8 % cell.cx;  // the cell column eight pixels on, less tu
                    auto one = [&](LONG px) {
                        const LONG bx = px - cv.ox;
                        const BYTE m = (BYTE)(0x80 >> (bx & 7));
                        if (((dk[sp[px]] > tRow[tu]) ? blackIdx : whiteIdx) & 1)
                            out[bx >> 3] |= m;
                        else
                            out[bx >> 3] &= (BYTE)~m;
                        tu = tu + 1 == cell.cx ? 0 : tu + 1;
                    };
                    for (; x < c.right && ((x - cv.ox) & 7); ++x) one(x);
                    for (; x + 8 <= c.right; x += 8) {
                        uint64_t w;
                        memcpy(&w, sp + x, 8);
                        const BYTE b0 = (BYTE)w;
                        BYTE byte = 0;
                        if (w == 0x0101010101010101ull * b0 && (dk[b0] <= minT || dk[b0] > maxT)) {
                            // A run of one grey that every threshold puts on the
                            // same side: whole bytes of white or black, as far as
                            // the run goes.
                            LONG n = 8;
                            for (uint64_t w2; x + n + 8 <= c.right; n += 8) {
                                memcpy(&w2, sp + x + n, 8);
                                if (w2 != w) break;
                            }
                            memset(out + ((x - cv.ox) >> 3), dk[b0] <= minT ? white : black, (size_t)n / 8);
                            tu = (tu + n) % cell.cx;
                            x += n - 8;
                            continue;
                        } else if (tables) {
                            const BYTE* tb = tables->For(tv, tu);
                            byte = (BYTE)(tb[(BYTE)w] | tb[256 + (BYTE)(w >> 8)] | tb[512 + (BYTE)(w >> 16)] |
                                          tb[768 + (BYTE)(w >> 24)] | tb[1024 + (BYTE)(w >> 32)] |
                                          tb[1280 + (BYTE)(w >> 40)] | tb[1536 + (BYTE)(w >> 48)] |
                                          tb[1792 + (BYTE)(w >> 56)]);
                            tu = tu + step8 >= cell.cx ? tu + step8 - cell.cx : tu + step8;
                        } else {
                            for (int k = 0; k < 8; ++k) {
                                byte = (BYTE)(byte << 1);
                                if (((dk[sp[x + k]] > tRow[tu]) ? blackIdx : whiteIdx) & 1) byte |= 1;
                                tu = tu + 1 == cell.cx ? 0 : tu + 1;
                            }
                        }
                        out[(x - cv.ox) >> 3] = byte;
                    }
                    for (; x < c.right; ++x) one(x);
                    continue;
                }
                for (; x < c.right; ++x, tu = (tu + 1 == cell.cx ? 0 : tu + 1)) {
                    const LONG sx = cols[(size_t)(x - c.left)].x0;
                    const ULONG idx = fmt == BMF_8BPP ? r[sx] : RowPixel(fmt, r, sx);
                    const ULONG value = dk[idx] > tRow[tu] ? blackIdx : whiteIdx;
                    const LONG bx = x - cv.ox;
                    const BYTE m = (BYTE)(0x80 >> (bx & 7));
                    if (value & 1)
                        out[bx >> 3] |= m;
                    else
                        out[bx >> 3] &= (BYTE)~m;
                }
                continue;
            }
            for (LONG x = c.left; x < c.right; ++x, tu = (tu + 1 == cell.cx ? 0 : tu + 1)) {
                const Column& col = cols[(size_t)(x - c.left)];
                if (!col.inside) continue;
                if (useMask) {
                    LONG mx = a.ptMask.x + (col.csx - a.srcRect.left), my = a.ptMask.y + (csy - a.srcRect.top);
                    if (mx >= 0 && my >= 0 && mx < a.mask->sizlBitmap.cx && my < a.mask->sizlBitmap.cy &&
                        !(GetPixel(a.mask, mx, my) & 1))
                        continue;
                }
                ULONG value;
                if (nearest) {
                    value = look.IndexOf(RowPixel(fmt, centreRow, col.csx));
                } else if (!halftone) {
                    ULONG acc = isAnd ? 0xFFFFFFFF : 0;
                    for (LONG sy = y0; sy < y1; sy += stepY) {
                        const BYTE* r = Row(a.src, sy);
                        for (LONG sx = col.x0; sx < col.x1; sx += col.step) {
                            ULONG i = look.IndexOf(RowPixel(fmt, r, sx));
                            acc = isAnd ? (acc & i) : (acc | i);
                        }
                    }
                    value = acc;
                } else {
                    double d;
                    if (singleRow && col.x1 - col.x0 == 1 && !darkOf.empty()) {
                        d = darkOf[RowPixel(fmt, Row(a.src, y0), col.x0)];
                    } else {
                        double r = 0, g = 0, b = 0;
                        int n = 0;
                        for (LONG sy = y0; sy < y1; sy += stepY) {
                            const BYTE* row = Row(a.src, sy);
                            for (LONG sx = col.x0; sx < col.x1; sx += col.step) {
                                COLORREF cr = look.ColorOf(RowPixel(fmt, row, sx));
                                r += GetRValue(cr), g += GetGValue(cr), b += GetBValue(cr);
                                ++n;
                            }
                        }
                        d = dark.Of(RGB((int)std::lround(r / n), (int)std::lround(g / n), (int)std::lround(b / n)));
                    }
                    value = d > tRow[tu] ? blackIdx : whiteIdx;
                }
                const LONG bx = x - cv.ox;
                const BYTE m = (BYTE)(0x80 >> (bx & 7));
                if (value & 1)
                    out[bx >> 3] |= m;
                else
                    out[bx >> 3] &= (BYTE)~m;
            }
        }
    }
}

// Carries a stretch onto a bitmap: cv.bmp, whose pixel (0,0) is device pixel
// (cv.ox, cv.oy). monoOut: the bitmap is a 1-bpp halftone output (0 black,
// 1 white) whatever its palette.
void StretchOnto(Canvas& cv, const std::vector<RECTL>& clips, const StretchArgs& a, bool monoOut) {
    SURFOBJ* t = cv.bmp;
    const EngPalette* dstPal = SurfacePalette(monoOut ? cv.dev : t);
    const EngPalette* tPal = SurfacePalette(t);
    LONG dw = a.dst.right - a.dst.left, dh = a.dst.bottom - a.dst.top;
    LONG sw = a.srcRect.right - a.srcRect.left, sh = a.srcRect.bottom - a.srcRect.top;
    int bpp = FormatBits(t->iBitmapFormat);
    bool halftone = a.mode == HALFTONE;
    bool ditherMono = halftone && (monoOut || bpp <= 8);
    DitherCell cell;
    if (ditherMono) cell = DeviceDither(cv.dev);
    ULONG blackIdx = monoOut ? 0 : ColorToIndex(tPal, RGB(0, 0, 0));
    ULONG whiteIdx = monoOut ? 1 : ColorToIndex(tPal, RGB(255, 255, 255));
    if (bpp == 1 && SpanPaths()) {
        StretchOntoMono(cv, clips, a, monoOut, cell, blackIdx, whiteIdx);
        return;
    }
    for (const RECTL& c0 : clips) {
        RECTL c = Intersect(Intersect(c0, a.dst), cv.rect);
        for (LONG y = c.top; y < c.bottom; ++y) {
            LONG v = y - a.dst.top;
            if (a.mirrorY) v = dh - 1 - v;
            for (LONG x = c.left; x < c.right; ++x) {
                LONG u = x - a.dst.left;
                if (a.mirrorX) u = dw - 1 - u;
                LONG csx = a.srcRect.left + CentreSample(u, dw, sw), csy = a.srcRect.top + CentreSample(v, dh, sh);
                if (csx < 0 || csy < 0 || csx >= a.src->sizlBitmap.cx || csy >= a.src->sizlBitmap.cy) continue;
                if (a.mask && HasBits(a.mask)) {
                    LONG mx = a.ptMask.x + (csx - a.srcRect.left), my = a.ptMask.y + (csy - a.srcRect.top);
                    if (mx >= 0 && my >= 0 && mx < a.mask->sizlBitmap.cx && my < a.mask->sizlBitmap.cy &&
                        !(GetPixel(a.mask, mx, my) & 1))
                        continue;
                }
                LONG bx = x - cv.ox, by = y - cv.oy;
                if (a.mode == COLORONCOLOR || (!halftone && sw <= dw && sh <= dh)) {
                    PutPixel(t, bx, by, Translate(a.xlo, GetPixel(a.src, csx, csy)));
                    continue;
                }
                LONG x0, x1, y0, y1;
                SourceSpan(u, dw, sw, &x0, &x1);
                SourceSpan(v, dh, sh, &y0, &y1);
                x0 += a.srcRect.left, x1 += a.srcRect.left, y0 += a.srcRect.top, y1 += a.srcRect.top;
                // A source rectangle reaching left of or above the source reads only what is there.
                x0 = std::max<LONG>(x0, 0), y0 = std::max<LONG>(y0, 0);
                x1 = std::min(x1, a.src->sizlBitmap.cx);
                y1 = std::min(y1, a.src->sizlBitmap.cy);
                // At most 16 samples a side keep large reductions quick.
                LONG stepX = std::max<LONG>(1, (x1 - x0) / 16), stepY = std::max<LONG>(1, (y1 - y0) / 16);
                if (!halftone) {
                    // BLACKONWHITE keeps any dark pixel (AND), WHITEONBLACK any light one (OR).
                    bool isAnd = a.mode != WHITEONBLACK;
                    ULONG acc = isAnd ? 0xFFFFFFFF : 0;
                    for (LONG sy = y0; sy < y1; sy += stepY)
                        for (LONG sx = x0; sx < x1; sx += stepX) {
                            ULONG i = Translate(a.xlo, GetPixel(a.src, sx, sy));
                            acc = isAnd ? (acc & i) : (acc | i);
                        }
                    PutPixel(t, bx, by, acc);
                    continue;
                }
                double r = 0, g = 0, b = 0;
                int n = 0;
                for (LONG sy = y0; sy < y1; sy += stepY)
                    for (LONG sx = x0; sx < x1; sx += stepX) {
                        COLORREF col = SourceColor(a, dstPal, sx, sy);
                        r += GetRValue(col), g += GetGValue(col), b += GetBValue(col);
                        ++n;
                    }
                COLORREF avg = RGB((int)std::lround(r / n), (int)std::lround(g / n), (int)std::lround(b / n));
                if (ditherMono) {
                    double lum = AdjustedLuminance(avg, a.pca);
                    bool black = (1.0 - lum) > cell.At(x - a.htOrg.x, y - a.htOrg.y);
                    PutPixel(t, bx, by, black ? blackIdx : whiteIdx);
                } else {
                    PutPixel(t, bx, by, ColorToIndex(tPal, AdjustedColor(avg, a.pca)));
                }
            }
        }
    }
}

bool DoStretch(SURFOBJ* psoDest, CLIPOBJ* pco, StretchArgs& a) {
    RECTL area = a.dst;
    if (pco && pco->iDComplexity != DC_TRIVIAL) area = Intersect(area, pco->rclBounds);
    RECTL whole{0, 0, psoDest->sizlBitmap.cx, psoDest->sizlBitmap.cy};
    area = Intersect(area, whole);
    if (Empty(area)) return true;
    if (HasBits(psoDest)) {
        Canvas cv;
        cv.dev = cv.bmp = psoDest;
        cv.rect = area;
        StretchOnto(cv, ClipRectsWithin(pco, area), a, false);
        return true;
    }
    if (a.mode == HALFTONE) {
        // The halftoned target rectangle as one bit, white where nothing falls.
        EngSurface* mono = NewScratchBitmap(area.right - area.left, area.bottom - area.top, BMF_1BPP, false);
        if (!mono) return false;
        for (LONG y = 0; y < mono->so.sizlBitmap.cy; ++y)
            std::fill(Row(&mono->so, y), Row(&mono->so, y) + mono->so.lDelta, (BYTE)0xFF);
        Canvas cv;
        cv.dev = psoDest;
        cv.bmp = &mono->so;
        cv.scratch = mono;
        cv.ox = area.left, cv.oy = area.top;
        cv.rect = area;
        StretchOnto(cv, ClipRectsWithin(pco, area), a, true);
        bool ok = HandMonoToDriver(psoDest, &mono->so, area, pco);
        FreeScratch(mono);
        return ok;
    }
    Canvas cv;
    if (!OpenCanvas(psoDest, area, &cv)) return true;
    StretchOnto(cv, ClipRectsWithin(pco, area), a, false);
    return CloseCanvas(&cv, pco, a.pca, &a.htOrg);
}

}  // namespace

}  // namespace eng

using namespace eng;

ENGAPI BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                   POINTL* pptlMask, ULONG iMode) {
    if (!psoDest || !psoSrc || !prclDest || !prclSrc || iMode < BLACKONWHITE || iMode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!HasBits(psoSrc)) {
        SetLastError(ERROR_NOT_SUPPORTED);  // a device surface cannot be read
        return FALSE;
    }
    StretchArgs a;
    a.src = psoSrc;
    a.mask = psoMask;
    a.xlo = pxlo;
    a.pca = pca;
    if (pptlHTOrg) a.htOrg = *pptlHTOrg;
    if (pptlMask) a.ptMask = *pptlMask;
    a.mode = iMode;
    // A rectangle that is not well ordered mirrors the image on that axis.
    const RECTL& d = *prclDest;
    const RECTL& s = *prclSrc;
    a.mirrorX = (d.left > d.right) != (s.left > s.right);
    a.mirrorY = (d.top > d.bottom) != (s.top > s.bottom);
    a.dst = RECTL{std::min(d.left, d.right), std::min(d.top, d.bottom), std::max(d.left, d.right),
                  std::max(d.top, d.bottom)};
    a.srcRect = RECTL{std::min(s.left, s.right), std::min(s.top, s.bottom), std::max(s.left, s.right),
                      std::max(s.top, s.bottom)};
    if (Empty(a.dst) || Empty(a.srcRect)) return TRUE;
    return DoStretch(psoDest, pco, a) ? TRUE : FALSE;
}

ENGAPI BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                      POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    rop4 &= 0xFFFF;
    if (rop4 == 0xCCCC)
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    if (!psoDest || !psoSrc || !prclDest || !prclSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Stretch the source into a bitmap of the destination's format and size,
    // then combine it with the ROP4 (the mask applies in the stretch).
    RECTL d{std::min(prclDest->left, prclDest->right), std::min(prclDest->top, prclDest->bottom),
            std::max(prclDest->left, prclDest->right), std::max(prclDest->top, prclDest->bottom)};
    if (Empty(d)) return TRUE;
    ULONG fmt = FormatBits(psoDest->iBitmapFormat) ? psoDest->iBitmapFormat : BMF_24BPP;
    EngSurface* tmp = NewScratchBitmap(d.right - d.left, d.bottom - d.top, fmt, true);
    if (!tmp) return FALSE;
    tmp->so.hdev = psoDest->hdev;
    RECTL td{prclDest->left - d.left, prclDest->top - d.top, prclDest->right - d.left, prclDest->bottom - d.top};
    POINTL org = pptlHTOrg ? POINTL{pptlHTOrg->x - d.left, pptlHTOrg->y - d.top} : POINTL{-d.left, -d.top};
    BOOL ok = EngStretchBlt(&tmp->so, psoSrc, psoMask, nullptr, pxlo, pca, &org, &td, prclSrc, pptlMask, iMode);
    if (ok) {
        POINTL zero{0, 0};
        ok = EngBitBlt(psoDest, &tmp->so, nullptr, pco, nullptr, &d, &zero, nullptr, pbo, nullptr, rop4);
    }
    FreeScratch(tmp);
    return ok;
}
