// Banded regions: construction, queries and the boolean combination that
// CombineRgn, clipping and the rasteriser use. A region is always kept
// normalised (no empty bands, adjacent bands with equal spans merged), so two
// equal pixel sets have equal band lists.
#include "gdi/app/region.h"

#include <algorithm>
#include <climits>

namespace gdi {

// Stores a pixel set as bands sorted from top to bottom, each with sorted, half-open x spans, and
// answers queries by walking that list. Combine cuts both operands at every band edge, so SpansAt
// can hand CombineSpans one fixed row pattern per strip, and AppendBand joins the results.
// FromRows ends in the same AppendBand after NormalizeSpans has tidied each row. AppendBand drops
// empty bands and merges equal neighbours, which lets equality be a plain list comparison, but it
// needs its bands in top-to-bottom order.
Region::Region(const RECT& rc) {
    if (rc.left < rc.right && rc.top < rc.bottom) m_bands.push_back(Band{rc.top, rc.bottom, {Span{rc.left, rc.right}}});
}

Region Region::FromRect(LONG left, LONG top, LONG right, LONG bottom) {
    // CreateRectRgn accepts the corners in either order.
    RECT rc{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return Region(rc);
}

int Region::Kind() const {
    if (m_bands.empty()) return 1;  // NULLREGION
    // Merging keeps this test exact: one rectangle is never stored as two stacked bands.
    if (m_bands.size() == 1 && m_bands[0].spans.size() == 1) return 2;
    return 3;
}

RECT Region::Bounds() const {
    if (m_bands.empty()) return RECT{0, 0, 0, 0};
    // The x limits start at opposite extremes so that the first band replaces them; top and bottom
    // come straight from the sorted band list.
    RECT rc{INT32_MAX, m_bands.front().top, INT32_MIN, m_bands.back().bottom};
    for (const Band& b : m_bands) {
        rc.left = std::min(rc.left, b.spans.front().x0);
        rc.right = std::max(rc.right, b.spans.back().x1);
    }
    return rc;
}

std::vector<RECT> Region::Rects() const {
    std::vector<RECT> out;
    for (const Band& b : m_bands)
        for (const Span& s : b.spans) out.push_back(RECT{s.x0, b.top, s.x1, b.bottom});
    return out;
}

bool Region::Contains(LONG x, LONG y) const {
    for (const Band& b : m_bands) {
        // Bands are sorted, so a row above this one lies in a gap and no later band can hold it.
        if (y < b.top) return false;
        if (y >= b.bottom) continue;
        for (const Span& s : b.spans)
            if (x >= s.x0 && x < s.x1) return true;
        return false;
    }
    return false;
}

bool Region::Intersects(const RECT& rc) const {
    // An empty rectangle would pass the strict tests below: left = right = 5 against the span [0,
    // 10) gives 0 < 5 and 10 > 5.
    if (rc.left >= rc.right || rc.top >= rc.bottom) return false;
    for (const Band& b : m_bands) {
        if (b.bottom <= rc.top) continue;
        if (b.top >= rc.bottom) break;
        for (const Span& s : b.spans)
            if (s.x0 < rc.right && s.x1 > rc.left) return true;
    }
    return false;
}

// Moving every edge by the same amount keeps the order and the gaps, so nothing has to be merged
// again.
void Region::Offset(LONG dx, LONG dy) {
    for (Band& b : m_bands) {
        b.top += dy;
        b.bottom += dy;
        for (Span& s : b.spans) {
            s.x0 += dx;
            s.x1 += dx;
        }
    }
}

bool Region::operator==(const Region& o) const {
    if (m_bands.size() != o.m_bands.size()) return false;
    for (size_t i = 0; i < m_bands.size(); ++i) {
        const Band& a = m_bands[i];
        const Band& b = o.m_bands[i];
        if (a.top != b.top || a.bottom != b.bottom || a.spans != b.spans) return false;
    }
    return true;
}

void Region::AppendBand(LONG top, LONG bottom, std::vector<Span>&& spans) {
    if (spans.empty() || top >= bottom) return;
    if (!m_bands.empty()) {
        Band& last = m_bands.back();
        // Both tests are needed: bands with equal spans but a gap between them must stay apart.
        // Rows [0, 1) and [1, 2) with equal spans become [0, 2).
        if (last.bottom == top && last.spans == spans) {
            last.bottom = bottom;
            return;
        }
    }
    m_bands.push_back(Band{top, bottom, std::move(spans)});
}

// Compacts in place: out never passes the read position, so no unread span is overwritten. {[5,
// 9), [1, 3), [3, 6)} becomes [1, 9).
void NormalizeSpans(std::vector<Span>& spans) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
    size_t out = 0;
    for (const Span& s : spans) {
        if (s.x0 >= s.x1) continue;
        if (out > 0 && s.x0 <= spans[out - 1].x1) {
            // The maximum matters when a span lies inside the previous one, as [2, 4) does in [0,
            // 10).
            spans[out - 1].x1 = std::max(spans[out - 1].x1, s.x1);
        } else {
            spans[out++] = s;
        }
    }
    spans.resize(out);
}

namespace {

// The spans of a region in the rows [y0, y1), which lie inside one band of
// it (or in a gap, giving nothing).
const std::vector<Span>* SpansAt(const std::vector<Band>& bands, size_t& cursor, LONG y) {
    while (cursor < bands.size() && bands[cursor].bottom <= y) ++cursor;
    // The cursor only moves forward and is kept between calls, so y must not decrease from one
    // call to the next.
    if (cursor < bands.size() && bands[cursor].top <= y) return &bands[cursor].spans;
    return nullptr;
}

bool Keep(bool inA, bool inB, int mode) {
    switch (mode) {
    case 1: return inA && inB;   // RGN_AND
    case 2: return inA || inB;   // RGN_OR
    case 3: return inA != inB;   // RGN_XOR
    case 4: return inA && !inB;  // RGN_DIFF
    default: return inA;         // RGN_COPY
    }
}

// Boolean combination of two sorted span lists by sweeping their edges.
std::vector<Span> CombineSpans(const std::vector<Span>* a, const std::vector<Span>* b, int mode) {
    static const std::vector<Span> none;
    const std::vector<Span>& sa = a ? *a : none;
    const std::vector<Span>& sb = b ? *b : none;
    std::vector<LONG> xs;
    xs.reserve(2 * (sa.size() + sb.size()));
    for (const Span& s : sa) {
        xs.push_back(s.x0);
        xs.push_back(s.x1);
    }
    for (const Span& s : sb) {
        xs.push_back(s.x0);
        xs.push_back(s.x1);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Span> out;
    size_t ia = 0, ib = 0;
    // No operand changes between two neighbouring edges, so testing the left one settles the
    // piece. For [0, 10) minus [4, 6) the edges 0, 4, 6, 10 give [0, 4) and [6, 10).
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        LONG x = xs[i];
        while (ia < sa.size() && sa[ia].x1 <= x) ++ia;
        while (ib < sb.size() && sb[ib].x1 <= x) ++ib;
        bool inA = ia < sa.size() && sa[ia].x0 <= x;
        bool inB = ib < sb.size() && sb[ib].x0 <= x;
        if (!Keep(inA, inB, mode)) continue;
        // Rejoins pieces cut at an edge that made no difference, or equal rows could end up with
        // different span lists.
        if (!out.empty() && out.back().x1 == x)
            out.back().x1 = xs[i + 1];
        else
            out.push_back(Span{x, xs[i + 1]});
    }
    return out;
}

}  // namespace

Region Region::Combine(const Region& a, const Region& b, int mode) {
    if (mode == 5) return a;  // RGN_COPY
    std::vector<LONG> ys;
    for (const Band& band : a.m_bands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const Band& band : b.m_bands) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    size_t ca = 0, cb = 0;
    // Rows 0-10 and 5-15 give the strips 0-5, 5-10 and 10-15, each constant in both operands.
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const std::vector<Span>* sa = SpansAt(a.m_bands, ca, ys[i]);
        const std::vector<Span>* sb = SpansAt(b.m_bands, cb, ys[i]);
        // No mode keeps a pixel that is outside both operands.
        if (!sa && !sb) continue;
        out.AppendBand(ys[i], ys[i + 1], CombineSpans(sa, sb, mode));
    }
    return out;
}

Region Region::FromRows(LONG y0, const std::vector<std::vector<Span>>& rows) {
    Region out;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<Span> spans = rows[i];
        NormalizeSpans(spans);
        // Each row enters as a band one pixel high and equal neighbours merge; an empty row adds
        // nothing and leaves a gap.
        out.AppendBand(y0 + (LONG)i, y0 + (LONG)i + 1, std::move(spans));
    }
    return out;
}

}  // namespace gdi
