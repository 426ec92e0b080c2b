// Brushes, colour translations and transforms: BRUSHOBJ (solid colours,
// hatches and patterns, realised through the driver's DrvRealizeBrush on first
// use), XLATEOBJ (tables and palette-to-palette translation) and XFORMOBJ.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "gdi/engine/engine_internal.h"

namespace eng {

// Builds and evaluates the helper objects that drawing calls take: brushes, colour translations
// and transforms. Objects are heap-allocated and entered in a registry per type, and a pointer
// handed in is cast back to the engine type only while that registry holds it. Pattern brushes
// keep a packed copy of their bits, which BrushPixel samples for the engine's own drawing, while
// BRUSHOBJ_pvGetRbrush offers the same bits to the driver once and keeps the realization.
// Translate goes through a precomputed table where there is one, otherwise through palettes copied
// into the translation.
Registry<EngBrush>& Brushes() {
    static Registry<EngBrush> r;
    return r;
}
Registry<EngXlate>& Xlates() {
    static Registry<EngXlate> r;
    return r;
}
Registry<EngXform>& Xforms() {
    static Registry<EngXform> r;
    return r;
}
// The registries are filled with engine pointers but asked about embedded ones, so bo and xo must
// stay at offset 0 of their types for these lookups and casts to hold.
EngBrush* BrushOf(BRUSHOBJ* pbo) { return Brushes().Has(pbo) ? (EngBrush*)pbo : nullptr; }
EngXlate* XlateOf(XLATEOBJ* pxlo) { return Xlates().Has(pxlo) ? (EngXlate*)pxlo : nullptr; }
EngXform* XformOf(XFORMOBJ* pxo) { return Xforms().Has(pxo) ? (EngXform*)pxo : nullptr; }

// ---------------------------------------------------------------- colour translation

static EngXlate* NewXlate() {
    auto* x = new EngXlate;
    // Atomic, so translations created on different threads still get different iUniq values;
    // counting starts at 1.
    static std::atomic<ULONG> uniq{1};
    x->xo.iUniq = uniq++;
    x->xo.iSrcType = PAL_INDEXED;
    x->xo.iDstType = PAL_INDEXED;
    Xlates().Add(x);
    return x;
}

void FreeXlate(EngXlate* x) {
    // Membership is tested by address before anything is read through x, so null or an already
    // removed pointer is ignored.
    if (!x || !Xlates().Has(x)) return;
    Xlates().Remove(x);
    delete x;
}

// Call this only once the table is filled: pulXlate points into the vector's storage, and growing
// it later would leave the pointer dangling. Overwriting entries in place is fine.
static void SetTable(EngXlate* x) {
    x->xo.flXlate = XO_TABLE;
    x->xo.cEntries = (ULONG)x->table.size();
    x->xo.pulXlate = x->table.data();
}

XLATEOBJ* CreateIdentityXlate() {
    EngXlate* x = NewXlate();
    x->xo.flXlate = XO_TRIVIAL;
    return &x->xo;
}

// Resolves every source colour to a destination index up front, so Translate needs only an array
// read. The destination palette is copied, which frees the translation from the palette's
// lifetime; dstPal then points into the object itself, so an EngXlate must not be copied or moved.
XLATEOBJ* CreateTableXlate(const COLORREF* srcColors, ULONG cColors, HPALETTE hpalDst) {
    EngXlate* x = NewXlate();
    const EngPalette* dst = FindPalette(hpalDst);
    if (dst) {
        x->dstCopy = *dst;
        x->dstPal = &x->dstCopy;
        x->xo.iDstType = (USHORT)dst->mode;
    }
    for (ULONG i = 0; i < cColors; ++i) {
        x->src.push_back(srcColors[i] & 0xFFFFFF);
        x->table.push_back(ColorToIndex(x->dstPal, srcColors[i]));
    }
    if (dst && dst->mode == PAL_INDEXED) x->dst = dst->colors;
    SetTable(x);
    return &x->xo;
}

XLATEOBJ* CreatePaletteXlate(HPALETTE hpalSrc, HPALETTE hpalDst) {
    const EngPalette* src = FindPalette(hpalSrc);
    // An indexed source has a finite list of colours and can become a table. Other sources leave
    // flXlate at 0, which makes Translate convert each value through the two palettes.
    if (src && src->mode == PAL_INDEXED)
        return CreateTableXlate(src->colors.data(), (ULONG)src->colors.size(), hpalDst);
    EngXlate* x = NewXlate();
    if (src) {
        x->srcCopy = *src;
        x->srcPal = &x->srcCopy;
        x->xo.iSrcType = (USHORT)src->mode;
    }
    if (const EngPalette* dst = FindPalette(hpalDst)) {
        x->dstCopy = *dst;
        x->dstPal = &x->dstCopy;
        x->xo.iDstType = (USHORT)dst->mode;
        if (dst->mode == PAL_INDEXED) x->dst = dst->colors;
    }
    x->xo.flXlate = 0;
    return &x->xo;
}

void DeleteXlate(XLATEOBJ* pxlo) { FreeXlate(XlateOf(pxlo)); }

// Translation for one-bit bitmaps where 0 is black and 1 is white, the form HandMonoToDriver
// passes to the driver. The caller releases it with FreeXlate.
EngXlate* NewMonoXlate(SURFOBJ* pso) {
    EngXlate* x = NewXlate();
    const EngPalette* dst = SurfacePalette(pso);
    if (dst) {
        x->dstCopy = *dst;
        x->dstPal = &x->dstCopy;
        x->xo.iDstType = (USHORT)dst->mode;
    }
    x->src = {RGB(0, 0, 0), RGB(255, 255, 255)};
    x->table = {ColorToIndex(x->dstPal, RGB(0, 0, 0)), ColorToIndex(x->dstPal, RGB(255, 255, 255))};
    SetTable(x);
    return x;
}

ULONG Translate(XLATEOBJ* pxlo, ULONG index) {
    if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return index;
    // Works from the public fields alone, so the object need not be in the registry. An index past
    // the end wraps: with 4 entries, index 6 reads entry 2. An empty table falls through to the
    // palettes.
    if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate && pxlo->cEntries)
        return pxlo->pulXlate[index < pxlo->cEntries ? index : index % pxlo->cEntries];
    if (EngXlate* x = XlateOf(pxlo)) return ColorToIndex(x->dstPal, IndexToColor(x->srcPal, index));
    return index;
}

// ---------------------------------------------------------------- brushes

static EngBrush* NewBrush() {
    auto* b = new EngBrush;
    Brushes().Add(b);
    return b;
}

// iSolidColor must not be 0xFFFFFFFF, the value that marks a patterned brush; EngEraseSurface
// switches its ROP to avoid depending on that colour.
BRUSHOBJ* CreateSolidBrush(ULONG iSolidColor, COLORREF rgb) {
    EngBrush* b = NewBrush();
    b->bo.iSolidColor = iSolidColor;
    b->rgb = rgb & 0xFFFFFF;
    return &b->bo;
}

// Bytes one row needs without padding, multiplied in 64 bits to avoid overflow: 10 pixels at 1 bpp
// give (10 + 7) / 8 = 2, and 3 pixels at 24 bpp give 9.
static LONG RowBytes(LONG cx, ULONG iFormat) { return (LONG)(((int64_t)cx * FormatBits(iFormat) + 7) / 8); }

BRUSHOBJ* CreatePatternBrush(HDEV hdev, SURFOBJ* psoTarget, const PatternSetup& pat) {
    // A positive size keeps the modulo in BrushPixel from dividing by zero, and the stride test
    // guarantees that each row copied below lies within its source row. Negative strides are
    // refused as well.
    if (pat.size.cx <= 0 || pat.size.cy <= 0 || pat.size.cx > 4096 || pat.size.cy > 4096 || !pat.bits ||
        FormatBits(pat.iFormat) == 0 || pat.stride < RowBytes(pat.size.cx, pat.iFormat))
        return nullptr;
    EngBrush* b = NewBrush();
    b->bo.iSolidColor = 0xFFFFFFFF;
    b->rgb = 0xFFFFFFFF;
    b->hdev = hdev;
    b->target = psoTarget;
    b->iHatch = pat.iHatch;
    b->size = pat.size;
    b->iFormat = pat.iFormat;
    // Row padding is dropped: an 8-pixel one-bit row with a source stride of 4 is stored as 1
    // byte. Readers of bits must use this stride, not the caller's.
    b->stride = RowBytes(pat.size.cx, pat.iFormat);
    const BYTE* src = (const BYTE*)pat.bits;
    for (LONG y = 0; y < pat.size.cy; ++y)
        b->bits.insert(b->bits.end(), src + (size_t)y * pat.stride, src + (size_t)y * pat.stride + b->stride);
    if (pat.colors) b->colors.assign(pat.colors, pat.colors + pat.cColors);
    return &b->bo;
}

// Returns null whenever dithering does not apply, so callers need another way to get a brush. The
// driver is asked only whether it wants halftoning; the contents of aul are not used, and the
// pattern comes from the device's dither cell.
BRUSHOBJ* CreateDitherBrush(HDEV hdev, SURFOBJ* psoTarget, COLORREF rgb) {
    rgb &= 0xFFFFFF;
    EngDevice* d = FindDevice(hdev);
    if (!d || !(d->di.flGraphicsCaps & (GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER))) return nullptr;
    const EngPalette* pal = psoTarget ? SurfacePalette(psoTarget) : nullptr;
    // Round trip through the palette: if the index chosen for rgb maps back to exactly rgb, a
    // solid brush can show it.
    if (pal && IndexToColor(pal, ColorToIndex(pal, rgb)) == rgb) return nullptr;  // an exact device colour
    auto dither = DrvFn<PFN_DrvDitherColor>(d, INDEX_DrvDitherColor);
    if (!dither) return nullptr;
    ULONG aul[8 * 8] = {};
    ULONG iMode = (d->di.flGraphicsCaps & GCAPS_COLOR_DITHER) ? DM_DEFAULT : DM_MONOCHROME;
    if (dither(d->dhpdev, iMode, rgb, aul) != DCR_HALFTONE) return nullptr;
    // The colour's darkness against the cell's thresholds, as HALFTONE
    // stretches do; 0 bits are black.
    DitherCell cell = psoTarget ? DeviceDither(psoTarget) : DitherCell{};
    // Without a device cell every threshold is 0.5, so the whole brush turns black for ink above
    // 0.5 and white otherwise.
    if (cell.t.empty()) {
        cell.cx = cell.cy = 8;
        cell.t.assign(64, 0.5);
    }
    const double ink = 1.0 - AdjustedLuminance(rgb, nullptr);
    // Rows are padded to 4 bytes: a cell 8 wide takes 4 bytes, one 40 wide takes 8.
    const LONG stride = ((cell.cx + 31) / 32) * 4;
    std::vector<BYTE> bits((size_t)stride * cell.cy, 0xFF);
    // All bits start as 1 (white), and a pixel is cleared where the ink exceeds its threshold: ink
    // 0.6 blackens a threshold of 0.25 but not one of 0.75.
    for (LONG y = 0; y < cell.cy; ++y)
        for (LONG x = 0; x < cell.cx; ++x)
            if (ink > cell.At(x, y)) bits[(size_t)y * stride + x / 8] &= (BYTE) ~(0x80 >> (x & 7));
    const COLORREF colors[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
    PatternSetup ps;
    ps.size = SIZEL{cell.cx, cell.cy};
    ps.iFormat = BMF_1BPP;
    ps.bits = bits.data();
    ps.stride = stride;
    ps.colors = colors;
    ps.cColors = 2;
    BRUSHOBJ* pbo = CreatePatternBrush(hdev, psoTarget, ps);
    if (EngBrush* b = BrushOf(pbo)) b->rgb = rgb;
    return pbo;
}

BRUSHOBJ* CreateHatchBrush(HDEV hdev, SURFOBJ* psoTarget, ULONG iHatch, COLORREF fore, COLORREF back,
                           bool transparent) {
    // 8 x 8 one-bit hatches; 1 marks a line pixel (the foreground colour).
    BYTE rows[8] = {};
    // Bit 7 is the leftmost pixel. HS_CROSS gives 0xFF in row 3 and 0x10 in the others; an unknown
    // hatch leaves all rows 0, a plain background.
    for (int y = 0; y < 8; ++y) {
        BYTE r = 0;
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (iHatch) {
            case HS_HORIZONTAL: on = y == 3; break;
            case HS_VERTICAL: on = x == 3; break;
            case HS_FDIAGONAL: on = x == y; break;
            case HS_BDIAGONAL: on = x == 7 - y; break;
            case HS_CROSS: on = x == 3 || y == 3; break;
            case HS_DIAGCROSS: on = x == y || x == 7 - y; break;
            default: break;
            }
            if (on) r |= (BYTE)(0x80 >> x);
        }
        rows[y] = r;
    }
    // The background must be entry 0, because BrushPixel skips index 0 when the brush is
    // transparent. These local arrays may go out of scope, since CreatePatternBrush copies them.
    COLORREF colors[2] = {back, fore};
    PatternSetup ps;
    ps.size = SIZEL{8, 8};
    ps.iFormat = BMF_1BPP;
    ps.bits = rows;
    ps.stride = 1;
    ps.colors = colors;
    ps.cColors = 2;
    ps.iHatch = iHatch < HS_DDI_MAX ? iHatch : HS_DDI_MAX;
    BRUSHOBJ* pbo = CreatePatternBrush(hdev, psoTarget, ps);
    if (EngBrush* b = BrushOf(pbo)) b->transparent = transparent;
    return pbo;
}

void DeleteBrush(BRUSHOBJ* pbo) {
    if (EngBrush* b = BrushOf(pbo)) {
        Brushes().Remove(b);
        delete b;
    }
}

// px and py must already be reduced to the pattern's size; nothing is checked here. At 4 bpp the
// high nibble comes first, so byte 0xA3 yields 0xA, then 3. Wider pixels are little-endian, and
// the fourth byte of a 32-bpp pixel is dropped.
static ULONG PatternIndex(const EngBrush* b, LONG px, LONG py) {
    const BYTE* r = b->bits.data() + (size_t)py * b->stride;
    switch (b->iFormat) {
    case BMF_1BPP: return (r[px >> 3] >> (7 - (px & 7))) & 1;
    case BMF_4BPP: return (px & 1) ? (r[px >> 1] & 0x0F) : (r[px >> 1] >> 4);
    case BMF_8BPP: return r[px];
    case BMF_16BPP: return (ULONG)r[2 * px] | ((ULONG)r[2 * px + 1] << 8);
    case BMF_24BPP: return (ULONG)r[3 * px] | ((ULONG)r[3 * px + 1] << 8) | ((ULONG)r[3 * px + 2] << 16);
    case BMF_32BPP: return (ULONG)r[4 * px] | ((ULONG)r[4 * px + 1] << 8) | ((ULONG)r[4 * px + 2] << 16);
    default: return 0;
    }
}

// Direct-colour pixels hold red in the high byte while COLORREF holds it in the low one: 0xFF8000
// becomes RGB(255, 128, 0).
static COLORREF PatternColor(const EngBrush* b, ULONG index) {
    if (b->iFormat == BMF_24BPP || b->iFormat == BMF_32BPP || b->colors.empty())
        return RGB((index >> 16) & 0xFF, (index >> 8) & 0xFF, index & 0xFF);
    return b->colors[index < b->colors.size() ? index : index % b->colors.size()];
}

ULONG BrushPixel(BRUSHOBJ* pbo, const SURFOBJ* target, const POINTL* org, LONG x, LONG y, bool* skip) {
    if (skip) *skip = false;
    if (!pbo) return 0;
    if (pbo->iSolidColor != 0xFFFFFFFF) return pbo->iSolidColor;
    EngBrush* b = BrushOf(pbo);
    if (!b || b->bits.empty()) return 0;
    LONG ox = org ? org->x : 0, oy = org ? org->y : 0;
    LONG px = (x - ox) % b->size.cx, py = (y - oy) % b->size.cy;
    // The remainder keeps the dividend's sign, so pixels left of or above the origin need a
    // correction: -3 % 8 is -3, which becomes column 5.
    if (px < 0) px += b->size.cx;
    if (py < 0) py += b->size.cy;
    ULONG idx = PatternIndex(b, px, py);
    // The returned 0 is not a colour here; the caller must test skip and leave the target pixel
    // untouched.
    if (b->transparent && idx == 0) {
        if (skip) *skip = true;
        return 0;
    }
    return ColorToIndex(SurfacePalette(target), PatternColor(b, idx));
}

// Expands a two-operand mix to a ROP3 that ignores the source. R2_COPYPEN (13) gives c = 12, true
// wherever the pen bit is 1, hence 0xF0; R2_XORPEN (7) gives c = 6 and 0x5A. Code 0 wraps to 15
// and acts like 16, giving 0xFF.
BYTE MixToRop3(ULONG r2) {
    // R2_ codes 1..16: code - 1 is the truth table over (pen, destination).
    ULONG c = ((r2 & 0xFF) - 1) & 0x0F;
    BYTE rop = 0;
    for (int bit = 0; bit < 8; ++bit) {
        int p = (bit >> 2) & 1, d = bit & 1;
        if (c & (1u << (p * 2 + d))) rop |= (BYTE)(1 << bit);
    }
    return rop;
}

// ---------------------------------------------------------------- transforms

EngXform* NewXform(const XFORML& m) {
    auto* x = new EngXform;
    x->m = m;
    Xforms().Add(x);
    return x;
}

XFORMOBJ* CreateXform(const XFORML& m) { return &NewXform(m)->xo; }

void DeleteXform(XFORMOBJ* pxo) {
    if (EngXform* x = XformOf(pxo)) {
        Xforms().Remove(x);
        delete x;
    }
}

// Comparisons are exact, and a scale with an offset is still GX_SCALE; GX_OFFSET is for pure
// translations.
static ULONG Classify(const XFORML& m) {
    if (m.eM12 == 0 && m.eM21 == 0) {
        if (m.eM11 == 1 && m.eM22 == 1) return (m.eDx == 0 && m.eDy == 0) ? GX_IDENTITY : GX_OFFSET;
        return GX_SCALE;
    }
    return GX_GENERAL;
}

}  // namespace eng

using namespace eng;

// ================================================================ DDI services

ENGAPI PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    EngBrush* b = BrushOf(pbo);
    if (!b || cj == 0 || cj > 0x10000000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The brush owns this zeroed memory until DeleteBrush. Another call may move it, so pointers
    // from an earlier call must not be kept.
    b->realized.assign(cj, 0);
    b->bo.pvRbrush = b->realized.data();
    return b->realized.data();
}

ENGAPI PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    EngBrush* b = BrushOf(pbo);
    if (!b) return pbo ? pbo->pvRbrush : nullptr;
    if (!b->realized.empty()) return b->realized.data();
    if (b->realizeTried) return nullptr;
    // Set before the driver is called, so a failed realization is not retried and a nested request
    // from inside DrvRealizeBrush cannot recurse.
    b->realizeTried = true;
    auto realize = DrvFn<PFN_DrvRealizeBrush>(FindDevice(b->hdev), INDEX_DrvRealizeBrush);
    if (!realize) return nullptr;
    SURFOBJ* pattern = nullptr;
    EngXlate* xlate = nullptr;
    if (!b->bits.empty()) {
        // The pattern as a surface of its own format, and its colours in the
        // device's palette.
        EngSurface* s = NewScratchBitmap(b->size.cx, b->size.cy, b->iFormat, true);
        if (!s) return nullptr;
        for (LONG y = 0; y < b->size.cy; ++y)
            memcpy(Row(&s->so, y), b->bits.data() + (size_t)y * b->stride, (size_t)b->stride);
        pattern = &s->so;
        const EngPalette* dst = SurfacePalette(b->target);
        if (b->iFormat == BMF_24BPP || b->iFormat == BMF_32BPP || b->colors.empty()) {
            // The palettes are filled in by hand because the target yields a palette pointer,
            // while the creator takes handles. PAL_BGR fits pattern pixels that carry their colour
            // directly.
            xlate = (EngXlate*)CreatePaletteXlate(nullptr, nullptr);
            xlate->srcCopy.mode = PAL_BGR;
            xlate->srcPal = &xlate->srcCopy;
            xlate->xo.iSrcType = PAL_BGR;
            if (dst) {
                xlate->dstCopy = *dst;
                xlate->dstPal = &xlate->dstCopy;
            }
        } else {
            xlate = (EngXlate*)CreateTableXlate(b->colors.data(), (ULONG)b->colors.size(), nullptr);
            if (dst) {
                xlate->dstCopy = *dst;
                xlate->dstPal = &xlate->dstCopy;
                // Entries are replaced without resizing the table, so the pulXlate set by SetTable
                // stays valid.
                for (size_t i = 0; i < xlate->table.size(); ++i) xlate->table[i] = ColorToIndex(dst, xlate->src[i]);
                if (dst->mode == PAL_INDEXED) xlate->dst = dst->colors;
            }
        }
    }
    // The driver is expected to call BRUSHOBJ_pvAllocRbrush in here; success without an allocation
    // still returns null below. The pattern surface and translation exist only for this call.
    BOOL ok = realize(pbo, b->target, pattern, nullptr, xlate ? &xlate->xo : nullptr, b->iHatch);
    if (pattern) FreeScratch((EngSurface*)pattern);
    FreeXlate(xlate);
    if (!ok || b->realized.empty()) return nullptr;
    return b->realized.data();
}

ENGAPI ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
    if (!pbo) return 0xFFFFFFFF;
    if (EngBrush* b = BrushOf(pbo)) return pbo->iSolidColor == 0xFFFFFFFF ? 0xFFFFFFFF : b->rgb;
    return pbo->iSolidColor;
}

ENGAPI HANDLE APIENTRY BRUSHOBJ_hGetColorTransform(BRUSHOBJ*) { return nullptr; }

ENGAPI ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) { return Translate(pxlo, iColor); }

ENGAPI ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
    EngXlate* x = XlateOf(pxlo);
    if (!x) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::vector<COLORREF>* v = nullptr;
    if (iPal == XO_SRCPALETTE) {
        // The colour list recorded with a table takes precedence; a palette serves only when it is
        // indexed, since others have no list to return.
        if (!x->src.empty())
            v = &x->src;
        else if (x->srcPal && x->srcPal->mode == PAL_INDEXED)
            v = &x->srcPal->colors;
    } else if (iPal == XO_DESTPALETTE || iPal == XO_DESTDCPALETTE) {
        if (!x->dst.empty())
            v = &x->dst;
        else if (x->dstPal && x->dstPal->mode == PAL_INDEXED)
            v = &x->dstPal->colors;
    }
    if (!v) return 0;
    // A null buffer asks for the number of colours, so callers can size their array first.
    if (!pPal) return (ULONG)v->size();
    ULONG n = std::min<ULONG>(cPal, (ULONG)v->size());
    for (ULONG i = 0; i < n; ++i) pPal[i] = (*v)[i];
    return n;
}

ENGAPI ULONG* APIENTRY XLATEOBJ_piVector(XLATEOBJ* pxlo) {
    // The vector stays owned by the translation. Null means there is no table, and colours must go
    // through XLATEOBJ_iXlate one by one.
    if (!pxlo || !(pxlo->flXlate & XO_TABLE)) return nullptr;
    return pxlo->pulXlate;
}

ENGAPI HANDLE APIENTRY XLATEOBJ_hGetColorTransform(XLATEOBJ*) { return nullptr; }

ENGAPI ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
    EngXform* x = XformOf(pxo);
    if (!x) return DDI_ERROR;
    if (pxform) *pxform = x->m;
    return Classify(x->m);
}

ENGAPI ULONG APIENTRY XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pfxo) {
    EngXform* x = XformOf(pxo);
    if (!x) return DDI_ERROR;
    if (pfxo) *pfxo = FLOATOBJ_XFORM{x->m.eM11, x->m.eM12, x->m.eM21, x->m.eM22, x->m.eDx, x->m.eDy};
    return Classify(x->m);
}

ENGAPI BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
    EngXform* x = XformOf(pxo);
    if (!x || (!pvIn && cPoints) || (!pvOut && cPoints) || iMode > XF_INV_FXTOL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    double a = x->m.eM11, b = x->m.eM12, c = x->m.eM21, d = x->m.eM22, dx = x->m.eDx, dy = x->m.eDy;
    bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
    if (inverse) {
        // Inverts the 2 x 2 part, then carries the negated offset through it. With scale 2 and
        // offset 10, ia is 0.5 and idx is -5, so device 30 returns to 10. A zero determinant has
        // no inverse and fails.
        double det = a * d - b * c;
        if (det == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        double idx = -(dx * ia + dy * ic), idy = -(dx * ib + dy * id);
        a = ia, b = ib, c = ic, d = id, dx = idx, dy = idy;
    }
    const LONG* in = (const LONG*)pvIn;
    LONG* out = (LONG*)pvOut;
    // FX modes use 28.4 fixed point, 16 units to a pixel: a result of 1.5 is written as 24 by
    // XF_LTOFX but rounds to 2 in XF_LTOL.
    double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16.0 : 1.0;
    double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
    for (ULONG i = 0; i < cPoints; ++i) {
        // Both coordinates are read before either is written, so pvIn and pvOut may be the same
        // array.
        double px = in[2 * i] * inScale, py = in[2 * i + 1] * inScale;
        double qx = px * a + py * c + dx, qy = px * b + py * d + dy;
        out[2 * i] = (LONG)std::lround(qx * outScale);
        out[2 * i + 1] = (LONG)std::lround(qy * outScale);
    }
    return TRUE;
}
