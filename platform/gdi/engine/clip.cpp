// Clip objects: a region kept as y-x bands, its enumeration in batches of
// rectangles in any of the four directions (CLIPOBJ_cEnumStart/CLIPOBJ_bEnum:
// a batch that fills the caller's buffer reports that more may follow, so the
// last batch can come back empty), and its outline as a path.
#include <algorithm>
#include <atomic>

#include "gdi/engine/engine_internal.h"

namespace eng {

namespace {
std::atomic<ULONG> g_clipUniq{1};

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}
}  // namespace

Registry<EngClip>& Clips() {
    static Registry<EngClip> r;
    return r;
}
EngClip* ClipOf(CLIPOBJ* pco) { return Clips().Has(pco) ? (EngClip*)pco : nullptr; }

std::vector<RECTL> BandRects(const RECTL* rects, size_t count) {
    std::vector<RECTL> in;
    for (size_t i = 0; i < count; ++i)
        if (!Empty(rects[i])) in.push_back(rects[i]);
    std::vector<LONG> ys;
    for (const RECTL& r : in) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    struct BandSpans {
        LONG top, bottom;
        std::vector<std::pair<LONG, LONG>> spans;
    };
    std::vector<BandSpans> bands;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        LONG y0 = ys[i], y1 = ys[i + 1];
        std::vector<std::pair<LONG, LONG>> sp;
        for (const RECTL& r : in)
            if (r.top <= y0 && r.bottom >= y1) sp.push_back({r.left, r.right});
        if (sp.empty()) continue;
        std::sort(sp.begin(), sp.end());
        std::vector<std::pair<LONG, LONG>> merged;
        for (auto& s : sp) {
            if (!merged.empty() && s.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, s.second);
            else
                merged.push_back(s);
        }
        // Bands that touch and hold the same spans become one.
        if (!bands.empty() && bands.back().bottom == y0 && bands.back().spans == merged)
            bands.back().bottom = y1;
        else
            bands.push_back({y0, y1, std::move(merged)});
    }
    std::vector<RECTL> out;
    for (const BandSpans& b : bands)
        for (auto& s : b.spans) out.push_back(RECTL{s.first, b.top, s.second, b.bottom});
    return out;
}

static EngClip* NewClip() {
    auto* c = new EngClip;
    c->co.iUniq = g_clipUniq++;
    c->co.iMode = TC_RECTANGLES;
    Clips().Add(c);
    return c;
}

CLIPOBJ* CreateTrivialClip(const RECTL& bounds) {
    EngClip* c = NewClip();
    c->co.rclBounds = bounds;
    c->co.iDComplexity = DC_TRIVIAL;
    c->co.iFComplexity = FC_RECT;
    return &c->co;
}

CLIPOBJ* CreateClipFromRects(const RECTL* rects, size_t count) {
    std::vector<RECTL> banded = BandRects(rects, count);
    if (banded.empty()) return nullptr;
    EngClip* c = NewClip();
    RECTL b = banded[0];
    for (const RECTL& r : banded) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    c->co.rclBounds = b;
    if (banded.size() == 1) {
        c->co.iDComplexity = DC_RECT;
        c->co.iFComplexity = FC_RECT;
    } else {
        c->co.iDComplexity = DC_COMPLEX;
        c->co.iFComplexity = banded.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
    }
    c->rects = std::move(banded);
    return &c->co;
}

void DeleteClip(CLIPOBJ* pco) {
    if (EngClip* c = ClipOf(pco)) {
        Clips().Remove(c);
        delete c;
    }
}

// The rectangles of a clip object as its complexity says: one for DC_TRIVIAL
// and DC_RECT (the bounds), the bands for DC_COMPLEX.
static std::vector<RECTL> AllRects(CLIPOBJ* pco) {
    if (!pco) return {};
    if (pco->iDComplexity == DC_COMPLEX) {
        if (EngClip* c = ClipOf(pco)) return c->rects;
    }
    if (Empty(pco->rclBounds)) return {};
    return {pco->rclBounds};
}

std::vector<RECTL> ClipRects(CLIPOBJ* pco) { return AllRects(pco); }

std::vector<RECTL> ClipRectsWithin(CLIPOBJ* pco, const RECTL& bound) {
    std::vector<RECTL> out;
    if (!pco || pco->iDComplexity == DC_TRIVIAL) {
        if (!Empty(bound)) out.push_back(bound);
        return out;
    }
    for (const RECTL& r : AllRects(pco)) {
        RECTL i = Intersect(r, bound);
        if (!Empty(i)) out.push_back(i);
    }
    return out;
}

}  // namespace eng

using namespace eng;

ENGAPI CLIPOBJ* APIENTRY EngCreateClip(VOID) {
    EngClip* c = NewClip();
    c->co.iDComplexity = DC_TRIVIAL;
    c->co.iFComplexity = FC_RECT;
    return &c->co;
}

ENGAPI VOID APIENTRY EngDeleteClip(CLIPOBJ* pco) { DeleteClip(pco); }

ENGAPI ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
    EngClip* c = ClipOf(pco);
    if (!c || iType != CT_RECTANGLES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0xFFFFFFFF;
    }
    std::vector<RECTL> rects = AllRects(pco);
    if (!bAll) {
        // Only what lies inside the bounds of the operation.
        std::vector<RECTL> inside;
        for (const RECTL& r : rects) {
            RECTL i = Intersect(r, pco->rclBounds);
            if (!Empty(i)) inside.push_back(i);
        }
        rects.swap(inside);
    }
    // Bands are stored top to bottom, left to right; the other directions
    // reverse the bands, the rectangles inside a band, or both.
    bool up = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
    bool left = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
    std::vector<std::vector<RECTL>> bands;
    for (const RECTL& r : rects) {
        if (bands.empty() || bands.back().front().top != r.top || bands.back().front().bottom != r.bottom)
            bands.emplace_back();
        bands.back().push_back(r);
    }
    if (up) std::reverse(bands.begin(), bands.end());
    c->order.clear();
    for (auto& b : bands) {
        if (left) std::reverse(b.begin(), b.end());
        c->order.insert(c->order.end(), b.begin(), b.end());
    }
    c->next = 0;
    c->started = true;
    ULONG n = (ULONG)c->order.size();
    return (cLimit == 0 || n <= cLimit) ? n : 0xFFFFFFFF;
}

ENGAPI BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
    EngClip* c = ClipOf(pco);
    if (!c || !pul || cj < sizeof(ULONG)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!c->started) CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
    ENUMRECTS* er = (ENUMRECTS*)pul;
    size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
    size_t left = c->order.size() - c->next;
    size_t n = std::min(room, left);
    er->c = (ULONG)n;
    for (size_t i = 0; i < n; ++i) er->arcl[i] = c->order[c->next + i];
    c->next += n;
    // A full batch says more may follow; the caller learns the end from the
    // next, possibly empty, batch.
    return room > 0 && n == room ? TRUE : FALSE;
}

ENGAPI PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    if (!pco) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<RECTL> rects = AllRects(pco);
    EngPath* p = NewPath();
    // Each band rectangle is one closed figure; the rectangles do not overlap,
    // so either fill rule gives the region.
    for (const RECTL& r : rects) {
        POINTFIX a{r.left * 16, r.top * 16};
        POINTFIX pts[3] = {{r.right * 16, r.top * 16}, {r.right * 16, r.bottom * 16}, {r.left * 16, r.bottom * 16}};
        PATHOBJ_bMoveTo(&p->po, a);
        PATHOBJ_bPolyLineTo(&p->po, pts, 3);
        PATHOBJ_bCloseFigure(&p->po);
    }
    return &p->po;
}
