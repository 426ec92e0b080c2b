// The rasteriser of memory device contexts: path flattening, polygon scan
// conversion with the alternate and winding rules, cosmetic and wide lines,
// and painting a pixel set with a brush and a binary raster operation.
#pragma once

#include <vector>

#include "gdi/app/draw_ops.h"
#include "gdi/app/pixels.h"
#include "gdi/app/region.h"

namespace gdi {

struct PointD {
    double x;
    double y;
};

// A flattened figure in device pixels.
struct Figure {
    std::vector<PointD> pts;
    bool closed = false;
};

// Curves become line segments no longer than about half a pixel of error.
std::vector<Figure> FlattenPath(const DevPath& path);

// Pixels whose centres lie inside the figures (every figure taken as closed),
// within limit; without one, within the 16-bit coordinate space (regions made
// from polygons are kept to it).
Region ScanFigures(const std::vector<Figure>& figs, int fillMode, const RECT* limit = nullptr);

// Pixels a pen draws along the figures, within limit (as above). For a styled
// one-pixel pen the gaps come back in *gaps (when gaps is not null).
Region StrokeFigures(const std::vector<Figure>& figs, const PenDesc& pen, Region* gaps, const RECT* limit = nullptr);

// Binary raster operation on pixel values (R2_BLACK .. R2_WHITE).
inline DWORD ApplyRop2(int rop2, DWORD p, DWORD d, DWORD mask) {
    DWORD code = (DWORD)(rop2 - 1) & 0x0F;
    DWORD r = 0;
    if (code & 8) r |= p & d;
    if (code & 4) r |= p & ~d;
    if (code & 2) r |= ~p & d;
    if (code & 1) r |= ~p & ~d;
    return r & mask;
}

// Ternary raster operation on pixel values (the ROP3 byte).
inline DWORD ApplyRop3(BYTE rop, DWORD p, DWORD s, DWORD d, DWORD mask) {
    DWORD r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(rop & (1 << i))) continue;
        DWORD t = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        r |= t;
    }
    return r & mask;
}

// The brush as pixel values of one surface: Sample answers false where the
// brush leaves the pixel alone (the gaps of a hatch in transparent mode).
class BrushSampler {
public:
    BrushSampler(const PixelBuffer& dst, const BrushDesc& brush, const DrawState& st, bool transparentGaps);
    bool Sample(LONG x, LONG y, DWORD* value) const;
    bool Solid() const { return m_solid; }
    DWORD SolidValue() const { return m_value; }

private:
    bool m_solid = true;
    DWORD m_value = 0;
    int m_hatch = -1;
    DWORD m_back = 0;
    bool m_transparentGaps = false;
    const PixelBuffer* m_pattern = nullptr;
    std::vector<DWORD> m_patternValues;  // pattern pixels as destination values
    POINT m_org{0, 0};
};

// Paints the pixels of rgn (already clipped) with the brush and rop2.
void PaintRegion(PixelBuffer& dst, const Region& rgn, const BrushSampler& brush, int rop2);
// Paints the pixels of rgn with one pixel value.
void PaintRegionSolid(PixelBuffer& dst, const Region& rgn, DWORD value, int rop2);
// Sets the pixels [x0, x1) of row y to one value (whole bytes at a time).
void FillSpan(PixelBuffer& dst, LONG y, LONG x0, LONG x1, DWORD value);

// Whether a hatch pattern has ink at (x, y) of its 8x8 cell.
bool HatchBit(int hatch, LONG x, LONG y);

}  // namespace gdi
