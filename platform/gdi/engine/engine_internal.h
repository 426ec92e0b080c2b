// The engine's own records behind the DDI objects: each begins with the DDI
// structure the driver sees (so a SURFOBJ* is also the engine's record) and is
// listed in a registry while it lives, so a pointer from a driver is checked
// before the engine trusts it. Shared by the files of gdi/engine only.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gdi/engine/engine_objects.h"
#include "winddi.h"

namespace eng {

struct Canvas;

// A set of live records of one kind; Has() tells a record of ours from any
// other pointer.
template <class T>
class Registry {
public:
    void Add(T* p) {
        std::lock_guard<std::mutex> g(m_mu);
        m_set.insert(p);
    }
    void Remove(T* p) {
        std::lock_guard<std::mutex> g(m_mu);
        m_set.erase(p);
    }
    bool Has(const void* p) const {
        if (!p) return false;
        std::lock_guard<std::mutex> g(m_mu);
        return m_set.count((T*)p) != 0;
    }
    size_t Size() const {
        std::lock_guard<std::mutex> g(m_mu);
        return m_set.size();
    }

private:
    mutable std::mutex m_mu;
    std::unordered_set<T*> m_set;
};

// ---------------------------------------------------------------- devices and surfaces

struct EngDevice {
    PFN fns[INDEX_LAST + 1] = {};
    DHPDEV dhpdev = nullptr;
    GDIINFO gi{};
    DEVINFO di{};
    bool haveGi = false;
    HANDLE hPrinter = nullptr;
    std::u16string driverPath;
    std::u16string dataFile;
    bool aborted = false;
};
Registry<EngDevice>& Devices();
EngDevice* FindDevice(HDEV hdev);
// A driver entry point of the table as its own function type.
template <class F>
F DrvFn(const EngDevice* d, ULONG index) {
    return d && index <= INDEX_LAST ? reinterpret_cast<F>(reinterpret_cast<void*>(d->fns[index])) : nullptr;
}

struct EngSurface {
    SURFOBJ so{};           // first: a SURFOBJ* is an EngSurface*
    BYTE* owned = nullptr;  // bits the engine allocated (GlobalAlloc), or null
    FLONG hooks = 0;
    bool banding = false;
    int locks = 0;
};
Registry<EngSurface>& Surfaces();
EngSurface* FindSurface(HSURF hsurf);
EngSurface* SurfaceOf(SURFOBJ* pso);  // null for a SURFOBJ that is not ours

// Bits per pixel of a BMF_ format (0 for compressed or unknown formats).
int FormatBits(ULONG iFormat);
// The bytes of one row of width pixels, rounded up to whole DWORDs.
LONG AlignedStride(LONG width, ULONG iFormat);
// A bitmap surface the engine owns, with a 0-based top-down layout; used for
// scratch bitmaps (hand-backs to DrvCopyBits, halftone output). Not locked
// twice: callers get the SURFOBJ directly and free it with FreeScratch.
EngSurface* NewScratchBitmap(LONG cx, LONG cy, ULONG iFormat, bool zero);
void FreeScratch(EngSurface* s);

// Pixel access on a bitmap surface (x, y inside the surface).
inline BYTE* Row(const SURFOBJ* pso, LONG y) { return (BYTE*)pso->pvScan0 + (ptrdiff_t)y * pso->lDelta; }
// Pixel x of a row r of a bitmap in the BMF_ format (0 for other formats).
inline ULONG RowPixel(ULONG iFormat, const BYTE* r, LONG x) {
    switch (iFormat) {
    case BMF_8BPP: return r[x];
    case BMF_1BPP: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP: return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
    case BMF_16BPP: return (ULONG)r[2 * x] | ((ULONG)r[2 * x + 1] << 8);
    case BMF_24BPP: {
        const BYTE* p = r + 3 * (size_t)x;
        return (ULONG)p[0] | ((ULONG)p[1] << 8) | ((ULONG)p[2] << 16);
    }
    case BMF_32BPP: {
        const BYTE* p = r + 4 * (size_t)x;
        return (ULONG)p[0] | ((ULONG)p[1] << 8) | ((ULONG)p[2] << 16) | ((ULONG)p[3] << 24);
    }
    default: return 0;
    }
}
inline ULONG GetPixel(const SURFOBJ* pso, LONG x, LONG y) { return RowPixel(pso->iBitmapFormat, Row(pso, y), x); }
void PutPixel(SURFOBJ* pso, LONG x, LONG y, ULONG v);

// ---------------------------------------------------------------- palettes

struct EngPalette {
    ULONG mode = PAL_INDEXED;
    std::vector<COLORREF> colors;  // PAL_INDEXED entries (red in the low byte)
    FLONG masks[3] = {0, 0, 0};    // PAL_BITFIELDS
};
Registry<EngPalette>& Palettes();
EngPalette* FindPalette(HPALETTE hpal);
ULONG ColorToIndex(const EngPalette* pal, COLORREF rgb);
COLORREF IndexToColor(const EngPalette* pal, ULONG index);

// ---------------------------------------------------------------- clip objects

struct EngClip {
    CLIPOBJ co{};
    std::vector<RECTL> rects;  // y-x banded: bands top to bottom, rectangles left to right
    // Enumeration state.
    std::vector<RECTL> order;
    size_t next = 0;
    bool started = false;
};
Registry<EngClip>& Clips();
EngClip* ClipOf(CLIPOBJ* pco);
// Normalises any list of rectangles into y-x bands (union).
std::vector<RECTL> BandRects(const RECTL* rects, size_t count);

// The pixels a clip object lets through, as rectangles intersected with a
// bound (null pco: the bound itself).
std::vector<RECTL> ClipRectsWithin(CLIPOBJ* pco, const RECTL& bound);

// ---------------------------------------------------------------- paths

struct EngPath {
    PATHOBJ po{};
    std::vector<POINTFIX> pts;
    std::vector<BYTE> types;  // kPt* per point
    bool figureOpen = false;  // a figure was started and not closed
    // Enumeration state: index of the next point to hand out.
    size_t next = 0;
    std::vector<POINTFIX> batch;
    // Clip-line enumeration state.
    std::vector<CLIPLINE> clipLines;
    std::vector<std::vector<RUN>> clipRuns;
    size_t nextClipLine = 0;
};
Registry<EngPath>& Paths();
EngPath* PathOf(PATHOBJ* ppo);
EngPath* NewPath();
void FreePath(EngPath* p);
void RecountPath(EngPath* p);

// Polygons of a path with Béziers flattened, in 28.4 units: one closed point
// list per figure (open figures are closed for filling).
struct Figure {
    std::vector<POINTFIX> pts;
    bool closed = false;
};
std::vector<Figure> FlattenPath(const PATHOBJ* ppo);

// ---------------------------------------------------------------- brushes, xlates, xforms

struct EngXlate {
    XLATEOBJ xo{};
    std::vector<ULONG> table;   // XO_TABLE
    std::vector<COLORREF> src;  // source colours (XO_SRCPALETTE), when known
    std::vector<COLORREF> dst;  // destination colours (XO_DESTPALETTE), when known
    const EngPalette* srcPal = nullptr;
    const EngPalette* dstPal = nullptr;
    EngPalette srcCopy, dstCopy;
};
Registry<EngXlate>& Xlates();
EngXlate* XlateOf(XLATEOBJ* pxlo);
// The destination index of a source index (any XLATEOBJ; null: identity).
ULONG Translate(XLATEOBJ* pxlo, ULONG index);

struct EngBrush {
    BRUSHOBJ bo{};
    COLORREF rgb = 0;
    HDEV hdev = nullptr;
    SURFOBJ* target = nullptr;
    ULONG iHatch = HS_DDI_MAX;
    bool transparent = false;  // hatch background left alone
    // The pattern as given, and its translation to the device palette.
    SIZEL size{0, 0};
    ULONG iFormat = 0;
    std::vector<BYTE> bits;  // top-down, stride bytes a row
    LONG stride = 0;
    std::vector<COLORREF> colors;
    std::vector<BYTE> realized;  // BRUSHOBJ_pvAllocRbrush block
    bool realizeTried = false;
};
Registry<EngBrush>& Brushes();
EngBrush* BrushOf(BRUSHOBJ* pbo);
// The brush's colour at a device pixel (pattern brushes: in the target's
// palette, aligned on the brush origin). *skip set for a transparent hatch's
// background.
ULONG BrushPixel(BRUSHOBJ* pbo, const SURFOBJ* target, const POINTL* org, LONG x, LONG y, bool* skip);

struct EngXform {
    XFORMOBJ xo{};
    XFORML m{};
};
Registry<EngXform>& Xforms();
EngXform* XformOf(XFORMOBJ* pxo);
EngXform* NewXform(const XFORML& m);

// ---------------------------------------------------------------- fonts and strings

struct FontFace;  // FreeType face (font.cpp)

struct GlyphCacheEntry {
    std::vector<BYTE> block;  // a GLYPHBITS followed by its rows
    GLYPHDEF def{};
    GLYPHDATA data{};
    bool ok = false;
};

struct EngFont {
    FONTOBJ fo{};
    bool trueType = false;
    std::shared_ptr<FontFace> face;
    HDEV hdev = nullptr;
    std::vector<BYTE> ifi;      // IFIMETRICS block with its strings
    EngXform* xform = nullptr;  // notional -> device
    std::unordered_map<HGLYPH, std::unique_ptr<GlyphCacheEntry>> glyphs;
    std::vector<BYTE> glyphSet;   // FONTOBJ_pfdg
    std::vector<BYTE> attrs;      // FONTOBJ_pQueryGlyphAttrs
    std::vector<BYTE> fileBytes;  // FONTOBJ_pvTrueTypeFontFile
    FLONG flSim = 0;
    bool vertical = false;
};
Registry<EngFont>& Fonts();
EngFont* FontOf(FONTOBJ* pfo);
// The glyph bitmap of a TrueType glyph (null on failure).
GlyphCacheEntry* FontGlyph(EngFont* f, HGLYPH hg);

struct EngString {
    STROBJ so{};
    std::vector<GLYPHPOS> pos;
    std::u16string text;
    EngFont* font = nullptr;
    size_t next = 0;
    size_t batch = 0;  // glyphs per STROBJ_bEnum batch
};
Registry<EngString>& Strings();
EngString* StringOf(STROBJ* pstro);

// ---------------------------------------------------------------- drawing helpers

// A ROP4's result for one pixel: the low byte is the ROP3 where the mask is
// 1, the high byte where it is 0. Pixels are colour indices; for 1 bpp only
// the low bit counts.
inline ULONG Rop3(BYTE rop, ULONG p, ULONG s, ULONG d) {
    ULONG r = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (!(rop & (1 << bit))) continue;
        ULONG pm = (bit & 4) ? p : ~p;
        ULONG sm = (bit & 2) ? s : ~s;
        ULONG dm = (bit & 1) ? d : ~d;
        r |= pm & sm & dm;
    }
    return r;
}
// A MIX (R2_ code in each byte) as a ROP3 byte of pattern and destination.
BYTE MixToRop3(ULONG r2);

// A 1-bit coverage mask of a rectangle of the target, produced by the path
// rasteriser and the text drawer.
struct Coverage {
    RECTL area{0, 0, 0, 0};
    std::vector<BYTE> on;  // one byte per pixel of area
    bool At(LONG x, LONG y) const {
        return x >= area.left && x < area.right && y >= area.top && y < area.bottom &&
               on[(size_t)(y - area.top) * (area.right - area.left) + (x - area.left)];
    }
    void Set(LONG x, LONG y) {
        if (x >= area.left && x < area.right && y >= area.top && y < area.bottom)
            on[(size_t)(y - area.top) * (area.right - area.left) + (x - area.left)] = 1;
    }
};
// Fill of closed polygons (28.4 units) by the rule (FP_ALTERNATEMODE or
// FP_WINDINGMODE), pixel centres inside, within area.
void RasterizePolygons(const std::vector<Figure>& polys, bool winding, Coverage* cov);
// The outline polygons of a stroked path: cosmetic lines one pixel wide, or
// geometric lines of the LINEATTRS width with joins, caps and dashes.
void StrokeCoverage(const std::vector<Figure>& lines, const LINEATTRS* la, XFORMOBJ* pxo, Coverage* cov);

// Paints the covered pixels with a brush and a mix (low byte: R2_ code of the
// foreground) on a canvas, inside clips (device pixels).
void PaintCoverage(Canvas& cv, const std::vector<RECTL>& clips, const Coverage& cov, BRUSHOBJ* pbo, const POINTL* org,
                   MIX mix);
// The whole round: a canvas over the coverage inside the clip, the paint, and
// for a device surface the hand-back to DrvCopyBits.
bool DrawCoverage(SURFOBJ* pso, CLIPOBJ* pco, const Coverage& cov, BRUSHOBJ* pbo, const POINTL* org, MIX mix);

// A two-entry translation for 1-bpp scratch bits (0 black, 1 white) into the
// palette of the device behind pso.
EngXlate* NewMonoXlate(SURFOBJ* pso);
void FreeXlate(EngXlate* x);

// The device of a surface and whether the engine draws on its bits itself.
EngDevice* DeviceOfSurface(const SURFOBJ* pso);
inline bool HasBits(const SURFOBJ* pso) { return pso && pso->iType == STYPE_BITMAP && pso->pvScan0; }

// The palette of the device behind a surface (null when unknown).
const EngPalette* SurfacePalette(const SURFOBJ* pso);

// ---------------------------------------------------------------- canvases and hand-backs

// Where drawing lands: a bitmap whose pixel (0, 0) is device pixel (ox, oy).
// For a bitmap surface the canvas is the surface itself; for a device surface
// it is a scratch bitmap of the affected rectangle, in the device's format
// and palette, that starts white and is handed to the driver at the end.
struct Canvas {
    SURFOBJ* dev = nullptr;  // the surface the caller named
    SURFOBJ* bmp = nullptr;  // where pixels are written
    EngSurface* scratch = nullptr;
    LONG ox = 0, oy = 0;
    RECTL rect{0, 0, 0, 0};  // device rectangle the canvas covers
};
// Opens a canvas for drawing inside area (device pixels, clipped to the
// surface). False when nothing is left or the surface cannot be drawn on.
bool OpenCanvas(SURFOBJ* pso, const RECTL& area, Canvas* cv);
// Finishes a canvas: for a scratch bitmap, halftones it to one bit and hands
// it to the driver's DrvCopyBits (clip pco) with a black/white translation.
bool CloseCanvas(Canvas* cv, CLIPOBJ* pco, const COLORADJUSTMENT* pca = nullptr, const POINTL* htOrg = nullptr);
// Hands a 1-bpp bitmap (0 black, 1 white) covering rect to the driver.
bool HandMonoToDriver(SURFOBJ* dev, SURFOBJ* mono, const RECTL& rect, CLIPOBJ* pco);

// A ROP4 blit onto a canvas (device coordinates), clipped by clips.
struct BltArgs {
    SURFOBJ* src = nullptr;
    SURFOBJ* mask = nullptr;
    XLATEOBJ* xlo = nullptr;
    RECTL trg{0, 0, 0, 0};
    POINTL ptSrc{0, 0};
    POINTL ptMask{0, 0};
    BRUSHOBJ* pbo = nullptr;
    POINTL brushOrg{0, 0};
    ROP4 rop4 = 0xCCCC;
};
bool BltToCanvas(Canvas& cv, const std::vector<RECTL>& clips, const BltArgs& a);

// Ordered dither: the threshold (0..1) at a device pixel for the halftone
// pattern of the device behind pso.
struct DitherCell {
    LONG cx = 8, cy = 8;
    std::vector<double> t;  // cx * cy thresholds
    double At(LONG x, LONG y) const {
        LONG u = x % cx, v = y % cy;
        if (u < 0) u += cx;
        if (v < 0) v += cy;
        return t[(size_t)v * cx + u];
    }
};
DitherCell DeviceDither(const SURFOBJ* pso);
// Luminance 0..1 of a colour after the colour adjustment (null: none).
double AdjustedLuminance(COLORREF c, const COLORADJUSTMENT* pca);
// Halftones the canvas's scratch bits into a 1-bpp bitmap of the same size.
EngSurface* DitherCanvas(const Canvas& cv, const COLORADJUSTMENT* pca, const POINTL* htOrg);

}  // namespace eng
