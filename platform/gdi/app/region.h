// Regions of the GDI service: sets of pixels kept as y-x banded rectangles
// (bands of equal height, each a sorted list of disjoint x spans), the form
// clip regions, CombineRgn and the rasteriser's coverage all share.
#pragma once

#include <vector>

#include "windef.h"

namespace gdi {

// One horizontal span [x0, x1) of a band.
struct Span {
    LONG x0;
    LONG x1;
    bool operator==(const Span&) const = default;
};

// Rows [top, bottom) that share the same spans.
struct Band {
    LONG top;
    LONG bottom;
    std::vector<Span> spans;
};

class Region {
public:
    Region() = default;
    explicit Region(const RECT& rc);
    static Region FromRect(LONG left, LONG top, LONG right, LONG bottom);

    bool Empty() const { return m_bands.empty(); }
    // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
    int Kind() const;
    RECT Bounds() const;
    // The rectangles in band order (top to bottom, left to right in a band).
    std::vector<RECT> Rects() const;
    const std::vector<Band>& Bands() const { return m_bands; }

    bool Contains(LONG x, LONG y) const;
    bool Intersects(const RECT& rc) const;
    void Offset(LONG dx, LONG dy);
    bool operator==(const Region& o) const;

    // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF (a minus b), RGN_COPY (a).
    static Region Combine(const Region& a, const Region& b, int mode);
    Region Intersect(const Region& o) const { return Combine(*this, o, 1); }
    Region Intersect(const RECT& rc) const { return Combine(*this, Region(rc), 1); }

    // Builds a region from one row of spans per scan line, starting at row y0;
    // the spans of each row must be sorted and disjoint.
    static Region FromRows(LONG y0, const std::vector<std::vector<Span>>& rows);

private:
    void AppendBand(LONG top, LONG bottom, std::vector<Span>&& spans);
    std::vector<Band> m_bands;
};

// Sorts spans and merges overlapping or touching ones.
void NormalizeSpans(std::vector<Span>& spans);

}  // namespace gdi
