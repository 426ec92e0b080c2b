// Building the DDI objects of printer-DC operations with the engine's
// constructors: clips from regions, paths, brushes in the device's colours,
// colour translations, transforms and fonts.
#include "gdi/app/ddi_glue.h"

#include <cmath>
#include <cstring>

#include "gdi/app/dc.h"
#include "gdi/app/font.h"

namespace gdi {
namespace ddi {

namespace {

// Depths with no case here, such as 16, give 0, which Surface::Make takes as the sign to convert
// to 24 bits.
ULONG FormatOf(int bpp) {
    switch (bpp) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    }
    return 0;
}

// The source's 24-bit (blue first) pixels are read as 0x00RRGGBB values.
HPALETTE BgrPalette() {
    // Created on the first call and then shared by every later translation from RGB pixels;
    // nothing here deletes it.
    static HPALETTE pal = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    return pal;
}

}  // namespace

// The engine's surface goes first: the body runs before m_copy is destroyed, so the pixels it was
// created over still exist.
Surface::~Surface() {
    if (m_pso) eng::DeleteBitmapSurface(m_pso);
}

// Wraps px directly when its layout suits the engine, otherwise wraps a converted copy that m_copy
// keeps alive. In the direct case no ownership of px is taken. Invalid pixels or a failed
// allocation give a Surface with no engine object, so callers must test the result.
Surface Surface::Make(const PixelBuffer& px) {
    Surface s;
    if (!px.Valid()) return s;
    const PixelBuffer* use = &px;
    ULONG fmt = FormatOf(px.Bpp());
    // Masks matter only at 32 bits: a buffer with red in the low byte fails this test and is
    // rewritten pixel by pixel as 24 bits.
    bool standardMasks =
        px.Bpp() != 32 || (px.Masks()[0] == 0x00FF0000 && px.Masks()[1] == 0x0000FF00 && px.Masks()[2] == 0x000000FF);
    if (fmt == 0 || !standardMasks || !px.TopDown()) {
        // A top-down copy, in 24 bits when the format has no DDI twin.
        auto copy = std::make_shared<PixelBuffer>();
        int bpp = (fmt == 0 || !standardMasks) ? 24 : px.Bpp();
        copy->Colors() = px.Colors();
        if (!copy->Allocate(px.Width(), px.Height(), bpp, true)) return s;
        for (LONG y = 0; y < px.Height(); ++y) {
            if (bpp == px.Bpp()) {
                std::memcpy(copy->Row(y), px.Row(y), (size_t)px.Stride());
            } else {
                for (LONG x = 0; x < px.Width(); ++x) copy->Set(x, y, copy->ColorToPixel(px.GetColor(x, y)));
            }
        }
        s.m_copy = copy;
        use = copy.get();
        fmt = FormatOf(bpp);
    }
    // Only indexed formats carry a colour table; for 24 and 32 bits m_colors stays empty.
    if (use->Bpp() <= 8)
        for (const RGBQUAD& q : use->Colors()) s.m_colors.push_back(RgbOf(q));
    s.m_pso = eng::CreateBitmapSurface(SIZEL{use->Width(), use->Height()}, fmt, (void*)use->Row(0), use->Stride());
    return s;
}

// A single rectangle covering the whole surface becomes a trivial clip cut to the surface: on
// 800x600, (-10,-10,900,700) gives (0,0,800,600). One ending at x=799 goes through the rectangle
// list instead. An empty region gives an empty Clip.
Clip MakeClip(const Region& rgn, SIZEL surface) {
    if (rgn.Empty()) return Clip();
    RECT b = rgn.Bounds();
    if (rgn.Kind() == SIMPLEREGION && b.left <= 0 && b.top <= 0 && b.right >= surface.cx && b.bottom >= surface.cy)
        return Clip(eng::CreateTrivialClip(RECTL{0, 0, surface.cx, surface.cy}));
    std::vector<RECT> rects = rgn.Rects();
    return Clip(eng::CreateClipFromRects(rects.data(), rects.size()));
}

Path MakePath(const DevPath& path, bool flatten) {
    if (path.pts.empty()) return Path();
    static_assert(sizeof(POINT) == sizeof(POINTFIX), "a 28.4 point is two LONGs");
    return Path(eng::CreatePath((const POINTFIX*)path.pts.data(), path.types.data(), path.pts.size(), flatten));
}

// The mask drops the COLORREF's flag byte, so 0x02FF0000 is looked up as 0x00FF0000.
ULONG DeviceColor(HPALETTE hpal, COLORREF color) { return eng::PaletteColorIndex(hpal, color & 0x00FFFFFF); }

Brush MakeSolidBrush(COLORREF color, HPALETTE hpal) {
    return Brush(eng::CreateSolidBrush(DeviceColor(hpal, color), color & 0x00FFFFFF));
}

// A null brush gives an empty Brush. Unusable patterns and all remaining styles leave the switch
// and become a dithered brush of brush.color, or a solid one if the engine makes no dither.
// transparentGaps affects hatches only, and only when the background mode is TRANSPARENT too.
Brush MakeBrush(const BrushDesc& brush, const DrawState& st, HPALETTE hpal, HDEV hdev, SURFOBJ* target,
                bool transparentGaps) {
    switch (brush.style) {
    case BS_NULL: return Brush();
    case BS_HATCHED:
        return Brush(eng::CreateHatchBrush(hdev, target, (ULONG)brush.hatch, brush.color, st.bkColor,
                                           transparentGaps && st.bkMode == TRANSPARENT));
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT: {
        if (!brush.pattern || !brush.pattern->Valid()) break;
        Surface pat = Surface::Make(*brush.pattern);
        if (!pat) break;
        SURFOBJ* so = pat.get();
        std::vector<COLORREF> colors = pat.Colors();
        // A monochrome bitmap brush takes the DC's text (0) and background (1) colours.
        if (brush.style == BS_PATTERN && brush.pattern->Bpp() == 1) colors = {st.textColor, st.bkColor};
        // ps borrows pointers into pat and colors, so both must stay alive until the brush has
        // been created.
        eng::PatternSetup ps;
        ps.size = so->sizlBitmap;
        ps.iFormat = so->iBitmapFormat;
        ps.bits = so->pvScan0;
        ps.stride = so->lDelta;
        ps.colors = colors.empty() ? nullptr : colors.data();
        ps.cColors = (ULONG)colors.size();
        return Brush(eng::CreatePatternBrush(hdev, target, ps));
    }
    default: break;
    }
    if (BRUSHOBJ* dithered = eng::CreateDitherBrush(hdev, target, brush.color)) return Brush(dithered);
    return MakeSolidBrush(brush.color, hpal);
}

// Indexed sources are translated through their colour table, RGB ones through the blue-first
// palette, which fits because Surface::Make lets through only that channel order. The DC's colours
// replace only a table of exactly two entries.
Xlate MakeXlate(const Surface& src, bool monoTakesDcColors, COLORREF textColor, COLORREF bkColor, HPALETTE hpal) {
    if (!src.Rgb()) {
        std::vector<COLORREF> colors = src.Colors();
        if (monoTakesDcColors && colors.size() == 2) colors = {textColor, bkColor};
        return Xlate(eng::CreateTableXlate(colors.data(), (ULONG)colors.size(), hpal));
    }
    return Xlate(eng::CreatePaletteXlate(BgrPalette(), hpal));
}

XformObj MakeXform(const Xform& m) {
    XFORML x{(FLOATL)m.m11, (FLOATL)m.m12, (FLOATL)m.m21, (FLOATL)m.m22, (FLOATL)m.dx, (FLOATL)m.dy};
    return XformObj(eng::CreateXform(x));
}

Font MakeTrueTypeFont(const RealFont& font, ULONG uniq, SIZE logResPpi) {
    const LOGFONTW& lf = font.LogFont();
    eng::TrueTypeFontSetup s;
    s.fontFile = font.Face().file.c_str();
    s.emHeight = (LONG)std::lround(font.EmHeight());
    // A width is passed only when it differs from the height; 0 stands for equal proportions.
    s.emWidth = font.EmWidth() != font.EmHeight() ? (LONG)std::lround(font.EmWidth()) : 0;
    s.escapement = lf.lfEscapement;
    std::u16string name = font.Face().windowsName;
    // A leading @ in a Windows face name marks the vertical-writing variant.
    bool vertical = !name.empty() && name[0] == u'@';
    s.familyName = font.Face().windowsName.c_str();
    s.faceName = font.Face().windowsName.c_str();
    s.charSet = lf.lfCharSet == ANSI_CHARSET ? ANSI_CHARSET : SHIFTJIS_CHARSET;
    s.flSim = (lf.lfWeight >= FW_SEMIBOLD ? FO_SIM_BOLD : 0) | (lf.lfItalic ? FO_SIM_ITALIC : 0);
    s.vertical = vertical;
    s.iUniq = uniq;
    s.logResPpi = logResPpi;
    return Font(eng::CreateTrueTypeFont(s));
}

// Builds the notional-to-device matrix from the em size and an escapement in tenths of a degree.
// With emHeight 100, 1000 units per em and escapement 900, the matrix is (0, -0.1, 0.1, 0), so an
// advance of (1000, 0) lands at (0, -100), up the page. A null ifi gives an empty Font.
Font MakeDeviceFont(HDEV hdev, ULONG iFace, const IFIMETRICS* ifi, double emHeight, double emWidth, LONG escapement,
                    ULONG uniq, SIZE logResPpi) {
    if (!ifi) return Font();
    // The fallback of 1000 also keeps the divisions below from dividing by zero.
    double upm = ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 1000;
    double sy = emHeight / upm, sx = (emWidth > 0 ? emWidth : emHeight) / upm;
    double a = escapement / 10.0 * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    // Notional space runs down the page as device space does; a turn counter-
    // clockwise on the page.
    XFORML x{(FLOATL)(sx * c), (FLOATL)(-sx * s), (FLOATL)(sy * s), (FLOATL)(sy * c), 0, 0};
    return Font(eng::CreateDeviceFont(hdev, iFace, ifi, x, uniq, logResPpi));
}

}  // namespace ddi
}  // namespace gdi
