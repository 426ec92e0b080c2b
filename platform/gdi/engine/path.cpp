// Path objects: building (EngCreatePath, PATHOBJ_bMoveTo/bPolyLineTo/
// bPolyBezierTo/bCloseFigure), enumeration in batches that never mix lines
// and curves (PATHOBJ_bEnum with PD_ flags), bounds, Bézier flattening for the
// rasteriser, and the clip-line enumeration of cosmetic strokes.
#include <algorithm>
#include <cmath>

#include "gdi/engine/engine_internal.h"

namespace eng {

// The registry is built on first use and lives for the whole program. PathOf checks pointers
// against it, so a path must be added here before the other calls will accept it.
Registry<EngPath>& Paths() {
    static Registry<EngPath> r;
    return r;
}
// Gives null for a pointer that isn't registered, which callers use to reject it. The cast relies
// on po sitting at offset zero in EngPath, because the pointers handed out are &p->po.
EngPath* PathOf(PATHOBJ* ppo) { return Paths().Has(ppo) ? (EngPath*)ppo : nullptr; }

EngPath* NewPath() {
    auto* p = new EngPath;
    Paths().Add(p);
    return p;
}

// The path leaves the registry before it is deleted, so the registry doesn't keep a pointer to
// freed memory. Null and unregistered pointers are ignored.
void FreePath(EngPath* p) {
    if (!p || !Paths().Has(p)) return;
    Paths().Remove(p);
    delete p;
}

static bool IsMove(BYTE t) { return (t & ~kPtCloseFigure) == kPtMoveTo; }
static BYTE Kind(BYTE t) { return (BYTE)(t & ~kPtCloseFigure); }

// Derives cCurves and fl afresh from the whole point list, so code that adds or replaces points
// calls it last. A move, one line and three Bézier points give cCurves 2. Close bits are masked
// off and don't affect the result.
void RecountPath(EngPath* p) {
    ULONG curves = 0;
    bool beziers = false, integers = true;
    for (size_t i = 0; i < p->pts.size(); ++i) {
        BYTE k = Kind(p->types[i]);
        if (k == kPtLineTo) ++curves;
        if (k == kPtBezierTo) {
            beziers = true;
            // Three points make one curve.
            size_t j = i;
            while (j > 0 && Kind(p->types[j - 1]) == kPtBezierTo && !IsMove(p->types[j - 1])) --j;
            // j is the first index of the current Bézier run, so remainder 2 marks the last point
            // of each triple. For a run at indexes 1 to 6, i = 3 and i = 6 each add one curve.
            if ((i - j) % 3 == 2) ++curves;
        }
        // The low four bits of a 28.4 coordinate are its fraction: 32 is pixel 2 exactly, while 40
        // is 2.5 and clears the flag for the whole path.
        if ((p->pts[i].x & 15) || (p->pts[i].y & 15)) integers = false;
    }
    p->po.cCurves = curves;
    p->po.fl = (beziers ? PO_BEZIERS : 0) | (integers && !p->pts.empty() ? PO_ALL_INTEGERS : 0);
}

// ---------------------------------------------------------------- flattening

static void FlattenBezier(POINTFIX p0, POINTFIX p1, POINTFIX p2, POINTFIX p3, std::vector<POINTFIX>* out) {
    // The control polygon is at least as long as the curve, so its length bounds the work without
    // measuring the curve. A length of 320 units, or 20 pixels, gives n = 10; short curves still
    // get 4 segments and huge ones stop at 512.
    double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                 std::hypot(p3.x - p2.x, p3.y - p2.y);
    // About one segment per two pixels of control polygon (16 units a pixel).
    int n = (int)std::clamp(len / 32.0, 4.0, 512.0);
    // Starts at 1 because the caller has already stored p0. At i = n the weights are 0, 0, 0 and
    // 1, so the last point is exactly p3 and the next segment joins without a gap.
    for (int i = 1; i <= n; ++i) {
        double t = (double)i / n, u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out->push_back(POINTFIX{(FIX)std::lround(a * p0.x + b * p1.x + c * p2.x + d * p3.x),
                                (FIX)std::lround(a * p0.y + b * p1.y + c * p2.y + d * p3.y)});
    }
}

// Splits parallel point and type arrays into one Figure per move. Closing is kept as a flag and
// the start point isn't repeated, so users of a Figure must add the closing edge themselves. A
// lone move yields a figure with one point.
static std::vector<Figure> FlattenPoints(const std::vector<POINTFIX>& pts, const std::vector<BYTE>& types) {
    std::vector<Figure> out;
    size_t i = 0;
    while (i < pts.size()) {
        Figure pl;
        pl.pts.push_back(pts[i]);
        if (types[i] & kPtCloseFigure) pl.closed = true;
        ++i;
        while (i < pts.size() && !IsMove(types[i])) {
            BYTE k = Kind(types[i]);
            if (k == kPtBezierTo && i + 2 < pts.size()) {
                // The start point is passed by value, which matters: the same vector is being
                // appended to, and a reference to its last element would dangle once it
                // reallocates.
                FlattenBezier(pl.pts.back(), pts[i], pts[i + 1], pts[i + 2], &pl.pts);
                // Only the third point of a triple is checked for the close bit, as that is where
                // a curve ends.
                bool closed = (types[i + 2] & kPtCloseFigure) != 0;
                i += 3;
                if (closed) pl.closed = true;
            } else {
                pl.pts.push_back(pts[i]);
                if (types[i] & kPtCloseFigure) pl.closed = true;
                ++i;
            }
        }
        out.push_back(std::move(pl));
    }
    return out;
}

std::vector<Figure> FlattenPath(const PATHOBJ* ppo) {
    // A registered path is read directly from its arrays, which leaves its enumeration cursor
    // alone. Flattening in the middle of a caller's PATHOBJ_bEnum loop therefore doesn't disturb
    // that loop.
    EngPath* p = PathOf((PATHOBJ*)ppo);
    if (p) return FlattenPoints(p->pts, p->types);
    // A path the engine did not make: read it through the enumeration.
    std::vector<POINTFIX> pts;
    std::vector<BYTE> types;
    PATHOBJ_vEnumStart((PATHOBJ*)ppo);
    PATHDATA pd{};
    BOOL more;
    // The batch is used before more is tested, because PATHOBJ_bEnum returns FALSE together with
    // the last batch of points.
    do {
        more = PATHOBJ_bEnum((PATHOBJ*)ppo, &pd);
        for (ULONG k = 0; k < pd.count; ++k) {
            BYTE t = (k == 0 && (pd.flags & PD_BEGINSUBPATH)) ? kPtMoveTo
                                                              : ((pd.flags & PD_BEZIERS) ? kPtBezierTo : kPtLineTo);
            if (k + 1 == pd.count && (pd.flags & PD_CLOSEFIGURE)) t |= kPtCloseFigure;
            pts.push_back(pd.pptfx[k]);
            types.push_back(t);
        }
    } while (more);
    return FlattenPoints(pts, types);
}

// Validation comes before NewPath, so malformed input returns null without leaving a registered
// path behind. A count of 0 passes and gives an empty path. The result stays registered until it
// is released through EngDeletePath.
PATHOBJ* CreatePath(const POINTFIX* pts, const BYTE* types, size_t count, bool flatten) {
    // Check the types: a figure starts with a move, curves come in threes.
    size_t i = 0;
    while (i < count) {
        if (!IsMove(types[i])) return nullptr;
        ++i;
        while (i < count && !IsMove(types[i])) {
            BYTE k = Kind(types[i]);
            if (k == kPtLineTo) {
                ++i;
            } else if (k == kPtBezierTo) {
                // The range test comes first and guards the reads at i + 1 and i + 2. A move with
                // only two curve points has count 3 and i = 1, so 3 >= 3 rejects it.
                if (i + 2 >= count || Kind(types[i + 1]) != kPtBezierTo || Kind(types[i + 2]) != kPtBezierTo)
                    return nullptr;
                i += 3;
            } else {
                return nullptr;
            }
        }
    }
    EngPath* p = NewPath();
    if (flatten) {
        for (const Figure& pl :
             FlattenPoints(std::vector<POINTFIX>(pts, pts + count), std::vector<BYTE>(types, types + count))) {
            for (size_t k = 0; k < pl.pts.size(); ++k) {
                p->pts.push_back(pl.pts[k]);
                p->types.push_back(k == 0 ? kPtMoveTo : kPtLineTo);
            }
            // Each figure has at least one point, so types.back() belongs to this figure and not
            // to the one before it.
            if (pl.closed) p->types.back() |= kPtCloseFigure;
        }
    } else {
        p->pts.assign(pts, pts + count);
        p->types.assign(types, types + count);
    }
    RecountPath(p);
    return &p->po;
}

}  // namespace eng

using namespace eng;

// The new path is empty and has no current position, so PATHOBJ_bMoveTo must come before lines or
// curves are added.
ENGAPI PATHOBJ* APIENTRY EngCreatePath(VOID) { return &NewPath()->po; }

ENGAPI VOID APIENTRY EngDeletePath(PATHOBJ* ppo) { FreePath(PathOf(ppo)); }

ENGAPI BOOL APIENTRY PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx) {
    EngPath* p = PathOf(ppo);
    if (!p) return FALSE;
    // A lone move at the end of the path is replaced, as GDI does.
    if (!p->types.empty() && IsMove(p->types.back()) && !(p->types.back() & kPtCloseFigure)) {
        // Only the coordinates change, since the stored type is already a move. A move carrying
        // the close bit counts as a finished figure and is kept.
        p->pts.back() = ptfx;
    } else {
        p->pts.push_back(ptfx);
        p->types.push_back(kPtMoveTo);
    }
    p->figureOpen = true;
    RecountPath(p);
    return TRUE;
}

// Shared by lines and curves. All checks precede the first change, so a failed call leaves the
// path as it was. A null pointer is accepted when cptfx is 0, and curve counts must be multiples
// of three because the flattener and the recount work in triples.
static BOOL AddPoints(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx, BYTE kind) {
    EngPath* p = PathOf(ppo);
    if (!p || (!pptfx && cptfx) || (kind == kPtBezierTo && cptfx % 3)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (p->pts.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);  // no current position
        return FALSE;
    }
    if (!p->figureOpen) {
        // After a closed figure the new one starts where the last one began.
        size_t s = p->pts.size() - 1;
        while (s > 0 && !IsMove(p->types[s])) --s;
        // If the last figure began at (0,0) and was closed at (160,160), the next line starts from
        // (0,0). The explicit move keeps the rule that a figure begins with one.
        p->pts.push_back(p->pts[s]);
        p->types.push_back(kPtMoveTo);
        p->figureOpen = true;
    }
    for (ULONG i = 0; i < cptfx; ++i) {
        p->pts.push_back(pptfx[i]);
        p->types.push_back(kind);
    }
    RecountPath(p);
    return TRUE;
}

ENGAPI BOOL APIENTRY PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
    return AddPoints(ppo, pptfx, cptfx, kPtLineTo);
}

ENGAPI BOOL APIENTRY PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) {
    return AddPoints(ppo, pptfx, cptfx, kPtBezierTo);
}

ENGAPI BOOL APIENTRY PATHOBJ_bCloseFigure(PATHOBJ* ppo) {
    EngPath* p = PathOf(ppo);
    if (!p || p->pts.empty()) return FALSE;
    // The closing edge is implied by this bit and no point is added, so cCurves and fl stay valid
    // without a recount. Clearing figureOpen makes the next AddPoints begin a new figure.
    p->types.back() |= kPtCloseFigure;
    p->figureOpen = false;
    return TRUE;
}

ENGAPI VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    if (EngPath* p = PathOf(ppo)) p->next = 0;
}

// Each call returns one batch from the cursor and advances it. Move, line, line and three curve
// points come out as a batch of 3 with PD_BEGINSUBPATH, then a batch of 3 with PD_BEZIERS and
// PD_ENDSUBPATH.
ENGAPI BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    EngPath* p = PathOf(ppo);
    if (!ppd) return FALSE;
    ppd->flags = 0;
    ppd->count = 0;
    ppd->pptfx = nullptr;
    if (!p || p->next >= p->pts.size()) return FALSE;
    size_t i = p->next, n = p->pts.size();
    size_t start = i;
    FLONG flags = 0;
    if (IsMove(p->types[i])) {
        flags |= PD_BEGINSUBPATH | PD_RESETSTYLE;
        ++i;
    }
    // One batch holds points of one kind: lines, or curves in threes.
    if (i < n && !IsMove(p->types[i])) {
        BYTE k = Kind(p->types[i]);
        if (k == kPtBezierTo) flags |= PD_BEZIERS;
        while (i < n && !IsMove(p->types[i]) && Kind(p->types[i]) == k) {
            bool closes = (p->types[i] & kPtCloseFigure) != 0;
            ++i;
            if (closes) break;
        }
    }
    // At least one point has been consumed by now, so i - 1 is a valid index, and testing i >= n
    // first guards types[i].
    bool endOfFigure = i >= n || IsMove(p->types[i]) || (p->types[i - 1] & kPtCloseFigure);
    if (endOfFigure) {
        flags |= PD_ENDSUBPATH;
        if (p->types[i - 1] & kPtCloseFigure) flags |= PD_CLOSEFIGURE;
    }
    // The points are copied into a buffer owned by the path. The pointer given to the caller holds
    // until the next batch is fetched or the path is deleted.
    p->batch.assign(p->pts.begin() + start, p->pts.begin() + i);
    ppd->flags = flags;
    ppd->count = (ULONG)p->batch.size();
    ppd->pptfx = p->batch.data();
    p->next = i;
    // FALSE means nothing follows this batch, not that it is empty; callers must still process
    // count points.
    return p->next < n ? TRUE : FALSE;
}

ENGAPI VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
    if (!prectfx) return;
    *prectfx = RECTFX{0, 0, 0, 0};
    EngPath* p = PathOf(ppo);
    if (!p || p->pts.empty()) return;
    // Seeding from the first point keeps the origin out of the box. Curve control points are
    // included, so the box contains the curve but may be larger. Right and bottom are the largest
    // coordinates themselves, not one past them.
    RECTFX r{p->pts[0].x, p->pts[0].y, p->pts[0].x, p->pts[0].y};
    for (const POINTFIX& q : p->pts) {
        r.xLeft = std::min(r.xLeft, q.x);
        r.yTop = std::min(r.yTop, q.y);
        r.xRight = std::max(r.xRight, q.x);
        r.yBottom = std::max(r.yBottom, q.y);
    }
    *prectfx = r;
}

// Clip lines: each flattened segment of the path becomes one CLIPLINE whose
// runs are the pixel steps of the segment (counted from its start) that fall
// inside the clip.
ENGAPI VOID APIENTRY PATHOBJ_vEnumStartClipLines(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla) {
    (void)pla;
    EngPath* p = PathOf(ppo);
    if (!p) return;
    // Lines and runs left from an earlier call are dropped and the cursor rewound, so this call
    // must come before PATHOBJ_bEnumClipLines and restarts it.
    p->clipLines.clear();
    p->clipRuns.clear();
    p->nextClipLine = 0;
    RECTL whole{0, 0, pso ? pso->sizlBitmap.cx : 0x7FFFFFFF, pso ? pso->sizlBitmap.cy : 0x7FFFFFFF};
    if (pco && pco->iDComplexity != DC_TRIVIAL) whole = pco->rclBounds;
    std::vector<RECTL> rects = ClipRectsWithin(pco, whole);
    auto inside = [&](LONG x, LONG y) {
        for (const RECTL& r : rects)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    };
    for (const Figure& pl : FlattenPath(ppo)) {
        std::vector<POINTFIX> pts = pl.pts;
        if (pl.closed && pts.size() > 1) pts.push_back(pts[0]);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            // Adding 8, half a pixel, before the shift rounds to the nearest pixel: 23 gives 1 and
            // 24 gives 2.
            LONG x0 = (pts[i].x + 8) >> 4, y0 = (pts[i].y + 8) >> 4;
            LONG x1 = (pts[i + 1].x + 8) >> 4, y1 = (pts[i + 1].y + 8) >> 4;
            // Steps follow the longer axis, so each one moves a full pixel along it. From (0,0) to
            // (10,4) with a clip of x from 3 up to 8, steps 3 to 7 form the single run {3, 7}.
            LONG steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            std::vector<RUN> runs;
            for (LONG s = 0; s <= steps; ++s) {
                LONG x = steps ? x0 + (LONG)std::lround((double)(x1 - x0) * s / steps) : x0;
                LONG y = steps ? y0 + (LONG)std::lround((double)(y1 - y0) * s / steps) : y0;
                if (!inside(x, y)) continue;
                if (!runs.empty() && runs.back().iStop == s - 1)
                    runs.back().iStop = s;
                else
                    runs.push_back(RUN{s, s});
            }
            // A segment wholly outside the clip is left out of both vectors, which must stay
            // parallel because one cursor indexes them.
            if (runs.empty()) continue;
            CLIPLINE cl{};
            // The end points stay unclipped and in 28.4 units; only the runs tell which pixels are
            // visible.
            cl.ptfxA = pts[i];
            cl.ptfxB = pts[i + 1];
            cl.c = (ULONG)runs.size();
            p->clipLines.push_back(cl);
            p->clipRuns.push_back(std::move(runs));
        }
    }
}

ENGAPI BOOL APIENTRY PATHOBJ_bEnumClipLines(PATHOBJ* ppo, ULONG cb, CLIPLINE* pcl) {
    EngPath* p = PathOf(ppo);
    if (!p || !pcl || cb < sizeof(CLIPLINE)) return FALSE;
    if (p->nextClipLine >= p->clipLines.size()) {
        pcl->c = 0;
        return FALSE;
    }
    const CLIPLINE& cl = p->clipLines[p->nextClipLine];
    const std::vector<RUN>& runs = p->clipRuns[p->nextClipLine];
    // Runs fill the caller's buffer from arun onwards, so only the bytes before that member are
    // subtracted from cb.
    size_t room = (cb - offsetof(CLIPLINE, arun)) / sizeof(RUN);
    size_t n = std::min(room, runs.size());
    *pcl = cl;
    pcl->c = (ULONG)n;
    for (size_t i = 0; i < n; ++i) pcl->arun[i] = runs[i];
    ++p->nextClipLine;
    return p->nextClipLine < p->clipLines.size() ? TRUE : FALSE;
}
