// The engine's own drawing of paths a driver hands back: scan conversion of
// flattened figures with the alternate or winding rule (pixel centres inside),
// cosmetic one-pixel strokes with styles, geometric wide strokes with joins,
// caps and dashes, and EngFillPath, EngStrokePath, EngStrokeAndFillPath and
// EngLineTo on bitmaps and, through a canvas, on device surfaces.
#include <algorithm>
#include <cmath>

#include "gdi/engine/engine_internal.h"

namespace eng {

namespace {

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// Rectangles that don't overlap give an inverted result, with left past right or top past bottom.
// Empty recognises that form, so test the result before using its width or height.
RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

struct Pt {
    double x, y;  // 28.4 units
};

// Pixel bounds of 28.4 points, widened by pad pixels.
RECTL Bounds(const std::vector<Figure>& polys, double pad) {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const Figure& pl : polys)
        for (const POINTFIX& p : pl.pts) {
            x0 = std::min(x0, (double)p.x), y0 = std::min(y0, (double)p.y);
            x1 = std::max(x1, (double)p.x), y1 = std::max(y1, (double)p.y);
        }
    // With no points the starting sentinels are still crossed, and an empty rectangle is returned.
    if (x0 > x1) return RECTL{0, 0, 0, 0};
    auto clampL = [](double v) { return (LONG)std::clamp(v, -1e9, 1e9); };
    // Rounds outwards, and the extra 1 makes right and bottom exclusive. With x from 16 to 40 and
    // pad 1, left is floor(1 - 1) = 0 and right is ceil(2.5 + 1) + 1 = 5. The clamp keeps the
    // casts within LONG.
    return RECTL{clampL(std::floor(x0 / 16 - pad)), clampL(std::floor(y0 / 16 - pad)),
                 clampL(std::ceil(x1 / 16 + pad)) + 1, clampL(std::ceil(y1 / 16 + pad)) + 1};
}

// Leaves the mask zeroed, or without elements when the area is empty or inverted. The drawing
// functions test on.empty() to learn that nothing can be visible.
void InitCoverage(Coverage* cov, const RECTL& area) {
    cov->area = area;
    if (Empty(area)) {
        cov->area = RECTL{0, 0, 0, 0};
        cov->on.clear();
        return;
    }
    cov->on.assign((size_t)(area.right - area.left) * (area.bottom - area.top), 0);
}

// Fill of one set of closed polygons given as double points.
void FillPts(const std::vector<std::vector<Pt>>& polys, bool winding, Coverage* cov) {
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    for (const auto& pl : polys) {
        size_t n = pl.size();
        if (n < 2) continue;
        for (size_t i = 0; i < n; ++i) {
            Pt a = pl[i], b = pl[(i + 1) % n];
            // A horizontal edge never crosses a row's centre line, and keeping it would risk a
            // division by zero in the slope.
            if (a.y == b.y) continue;
            if (a.y < b.y)
                edges.push_back({a.x, a.y, b.x, b.y, 1});
            else
                edges.push_back({b.x, b.y, a.x, a.y, -1});
        }
    }
    if (edges.empty()) return;
    std::vector<std::pair<double, int>> xs;
    for (LONG y = cov->area.top; y < cov->area.bottom; ++y) {
        // The centre of row 3 is at 56 units. Edges include their top end and exclude their bottom
        // end, so a vertex where the outline carries on downwards counts once, not twice.
        double yc = y * 16.0 + 8.0;
        xs.clear();
        for (const Edge& e : edges)
            if (e.y0 <= yc && yc < e.y1) xs.push_back({e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
        if (xs.size() < 2) continue;
        std::sort(xs.begin(), xs.end());
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // Two nested squares drawn in the same direction give directions 1, 1, -1, -1. Winding
            // sums to 1, 2, 1 and fills everything; alternate counts 1, 2, 3 and leaves the middle
            // span as a hole.
            wind += winding ? xs[i].second : 1;
            bool inside = winding ? wind != 0 : (wind & 1) != 0;
            if (!inside) continue;
            // Pixels whose centre lies in [xa, xb).
            double xa = xs[i].first, xb = xs[i + 1].first;
            // For xa = 20 and xb = 60 this gives 1 and 4, so pixels 1 to 3 are set, with centres
            // at 24, 40 and 56. Shapes that share an edge don't both claim a pixel on it.
            LONG px0 = (LONG)std::ceil((xa - 8.0) / 16.0), px1 = (LONG)std::ceil((xb - 8.0) / 16.0);
            px0 = std::max(px0, cov->area.left);
            px1 = std::min(px1, cov->area.right);
            for (LONG x = px0; x < px1; ++x) cov->Set(x, y);
        }
    }
}

std::vector<Pt> Circle(Pt c, double r) {
    std::vector<Pt> pts;
    // Sides grow with the radius: 80 units, or 5 pixels, gives 40 sides of about 12.6 units, below
    // one pixel. The limits of 8 and 128 take over for very small and very large circles.
    int n = (int)std::clamp(r / 2.0, 8.0, 128.0);
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

// A cosmetic line of pixels from a to b (pixel coordinates), the last pixel
// left out unless withLast; styled lines skip the pixels whose style position
// falls in a gap.
struct Styler {
    std::vector<double> dashes;  // on, off, on, off ... in pixels
    double pos = 0, total = 0;
    // Even entries draw and odd ones skip. With dashes {3, 2}, pos 7 folds to 2 and is on, while
    // pos 8 folds to 3, passes the first entry and is off. No dashes, or a zero total, means
    // solid.
    bool On() const {
        if (dashes.empty() || total <= 0) return true;
        double p = std::fmod(pos, total);
        for (size_t i = 0; i < dashes.size(); ++i) {
            if (p < dashes[i]) return (i & 1) == 0;
            p -= dashes[i];
        }
        return true;
    }
};

// Integer error stepping, one pixel a turn. From (0,0) to (3,1) without the last pixel it sets
// (0,0), (1,0) and (2,1). The style position lives in st, so the pattern runs on across calls.
void CosmeticLine(LONG x0, LONG y0, LONG x1, LONG y1, bool withLast, Styler* st, Coverage* cov) {
    LONG dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    LONG sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    LONG err = dx - dy;
    LONG x = x0, y = y0;
    for (;;) {
        bool last = x == x1 && y == y1;
        // Stops before the style advances, so the shared pixel takes its style position once, from
        // the next segment. A line whose ends coincide sets nothing here.
        if (last && !withLast) break;
        if (st->On()) cov->Set(x, y);
        if (last) break;
        st->pos += 1;
        // Taken once, so both tests see the error from before this step; changing err in the first
        // test must not sway the second.
        LONG e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

// Geometric dashes: the parts of a polyline that fall on "on" stretches.
std::vector<std::vector<Pt>> Dash(const std::vector<Pt>& line, const std::vector<double>& dashes, double start) {
    std::vector<std::vector<Pt>> out;
    double total = 0;
    for (double d : dashes) total += d;
    if (dashes.empty() || total <= 0) {
        out.push_back(line);
        return out;
    }
    size_t idx = 0;
    double left = dashes[0];
    // Advance by the start offset.
    double s = std::fmod(start, total);
    while (s > 0) {
        if (s >= left) {
            s -= left;
            idx = (idx + 1) % dashes.size();
            left = dashes[idx];
        } else {
            left -= s;
            s = 0;
        }
    }
    std::vector<Pt> cur;
    if ((idx & 1) == 0) cur.push_back(line[0]);
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        Pt a = line[i], b = line[i + 1];
        double len = std::hypot(b.x - a.x, b.y - a.y), t = 0;
        // The strict comparison also keeps a zero-length segment out of the loop, where t / len
        // would divide by zero. A dash ending exactly on a vertex is finished at the start of the
        // next segment.
        while (len - t > left) {
            t += left;
            Pt p{a.x + (b.x - a.x) * t / len, a.y + (b.y - a.y) * t / len};
            if ((idx & 1) == 0) {
                cur.push_back(p);
                out.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(p);
            }
            idx = (idx + 1) % dashes.size();
            left = dashes[idx];
        }
        left -= len - t;
        // Keeping the vertex lets a dash bend round a corner, so WideLine can put a join there.
        if ((idx & 1) == 0) cur.push_back(b);
    }
    if ((idx & 1) == 0 && cur.size() >= 2) out.push_back(cur);
    return out;
}

// Paints the stroke as a union of simple shapes: a rectangle for each segment, patches at the
// joins and shapes for the caps. Overlap does no harm because each shape only adds coverage.
void WideLine(const std::vector<Pt>& pts, bool closed, double w, const LINEATTRS* la, Coverage* cov) {
    double h = w / 2;
    auto fill1 = [&](std::vector<Pt> poly) { FillPts({std::move(poly)}, true, cov); };
    // A single point has no direction, so its square cap is aligned to the axes, and a cap that is
    // neither round nor square draws nothing.
    if (pts.size() == 1 || (pts.size() == 2 && pts[0].x == pts[1].x && pts[0].y == pts[1].y)) {
        if (la->iEndCap == ENDCAP_ROUND) fill1(Circle(pts[0], h));
        if (la->iEndCap == ENDCAP_SQUARE)
            fill1({{pts[0].x - h, pts[0].y - h},
                   {pts[0].x + h, pts[0].y - h},
                   {pts[0].x + h, pts[0].y + h},
                   {pts[0].x - h, pts[0].y + h}});
        return;
    }
    std::vector<Pt> p = pts;
    // Repeating the first point makes the closing edge an ordinary segment, so nseg equals the
    // number of original points.
    if (closed) p.push_back(p[0]);
    size_t nseg = p.size() - 1;
    for (size_t i = 0; i < nseg; ++i) {
        Pt a = p[i], b = p[i + 1];
        double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len == 0) continue;
        // (ux, uy) is the unit direction and (nx, ny) the normal scaled to half the width. A
        // segment running along +x has direction (1, 0) and normal (0, h).
        double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len, nx = -uy * h, ny = ux * h;
        double ea = 0, eb = 0;
        if (!closed && la->iEndCap == ENDCAP_SQUARE) {
            if (i == 0) ea = h;
            if (i + 1 == nseg) eb = h;
        }
        Pt a2{a.x - ux * ea, a.y - uy * ea}, b2{b.x + ux * eb, b.y + uy * eb};
        fill1({{a2.x + nx, a2.y + ny}, {b2.x + nx, b2.y + ny}, {b2.x - nx, b2.y - ny}, {a2.x - nx, a2.y - ny}});
    }
    // Joins at inner vertices (and where a closed figure meets itself).
    size_t jFirst = closed ? 0 : 1;
    for (size_t i = jFirst; i < nseg; ++i) {
        Pt v = p[i], next = p[i + 1];
        // At vertex 0 of a closed figure the previous point is p[nseg - 1], since p[nseg] is only
        // the copy of p[0].
        Pt prev = i == 0 ? p[nseg - 1] : p[i - 1];
        double l1 = std::hypot(v.x - prev.x, v.y - prev.y), l2 = std::hypot(next.x - v.x, next.y - v.y);
        if (l1 == 0 || l2 == 0) continue;
        double u1x = (v.x - prev.x) / l1, u1y = (v.y - prev.y) / l1, u2x = (next.x - v.x) / l2,
               u2y = (next.y - v.y) / l2;
        if (la->iJoin == JOIN_ROUND) {
            fill1(Circle(v, h));
            continue;
        }
        Pt c1a{v.x - u1y * h, v.y + u1x * h}, c1b{v.x + u1y * h, v.y - u1x * h};
        Pt c2a{v.x - u2y * h, v.y + u2x * h}, c2b{v.x + u2y * h, v.y - u2x * h};
        // The two triangles form the bevel on either side of the vertex, so the code needn't work
        // out which side of the turn is the outer one. A miter adds to this, and one over the
        // limit stays a bevel.
        fill1({v, c1a, c2a});
        fill1({v, c1b, c2b});
        if (la->iJoin == JOIN_MITER) {
            double cosT = u1x * u2x + u1y * u2y;
            double half = std::sqrt(std::max(0.0, (1 + cosT) / 2));  // cos of half the turn
            double limit = la->eMiterLimit > 1 ? la->eMiterLimit : 10;
            // A right-angle turn has cosT 0 and half 0.707, a ratio of 1.414, well under a limit
            // of 10. A full reversal brings half to 0, which the first test keeps out of the
            // division.
            if (half > 1e-6 && 1.0 / half <= limit) {
                // The difference of the directions points out of the corner. Turning from (1, 0)
                // to (0, 1) gives (1, -1), which puts the tip at (h, -h) from the vertex. On a
                // straight run it is zero, so no tip is added.
                double bx = u1x - u2x, by = u1y - u2y, bl = std::hypot(bx, by);
                if (bl > 1e-9) {
                    double m = h / half;
                    Pt tip{v.x + bx / bl * m, v.y + by / bl * m};
                    fill1({c1a, tip, c2a, v});
                    fill1({c1b, tip, c2b, v});
                }
            }
        }
    }
    if (!closed && la->iEndCap == ENDCAP_ROUND) {
        fill1(Circle(p.front(), h));
        fill1(Circle(p.back(), h));
    }
}

}  // namespace

// The closed flag is ignored: a fill treats each figure as closed, whether or not the path closed
// it.
void RasterizePolygons(const std::vector<Figure>& polys, bool winding, Coverage* cov) {
    std::vector<std::vector<Pt>> pts;
    for (const Figure& pl : polys) {
        std::vector<Pt> v;
        for (const POINTFIX& p : pl.pts) v.push_back({(double)p.x, (double)p.y});
        pts.push_back(std::move(v));
    }
    FillPts(pts, winding, cov);
}

void StrokeCoverage(const std::vector<Figure>& lines, const LINEATTRS* la, XFORMOBJ* pxo, Coverage* cov) {
    bool geometric = la && (la->fl & LA_GEOMETRIC);
    if (!geometric) {
        // One Styler serves all the figures, so a cosmetic pattern carries on from one figure to
        // the next. A null la gives a solid cosmetic line.
        Styler st;
        if (la && (la->fl & LA_ALTERNATE)) st.dashes = {1, 1};
        if (la && la->pstyle && la->cstyle)
            for (ULONG i = 0; i < la->cstyle && i < 64; ++i) st.dashes.push_back(std::max<LONG>(la->pstyle[i].l, 0));
        // A zero-length "on" entry in front swaps the roles of the rest: {3, 2} becomes {0, 3, 2},
        // which skips 3 pixels and then draws 2.
        if (la && (la->fl & LA_STARTGAP) && !st.dashes.empty()) st.dashes.insert(st.dashes.begin(), 0);
        for (double d : st.dashes) st.total += d;
        for (const Figure& pl : lines) {
            std::vector<POINTFIX> p = pl.pts;
            if (pl.closed && p.size() > 1) p.push_back(p[0]);
            if (p.size() == 1) p.push_back(p[0]);
            for (size_t i = 0; i + 1 < p.size(); ++i) {
                LONG x0 = (p[i].x + 8) >> 4, y0 = (p[i].y + 8) >> 4, x1 = (p[i + 1].x + 8) >> 4,
                     y1 = (p[i + 1].y + 8) >> 4;
                // GDI leaves out the last pixel of a line.
                CosmeticLine(x0, y0, x1, y1, false, &st, cov);
            }
        }
        return;
    }
    // Width and dashes are in world units: through the transform's scale.
    double scale = 1;
    XFORML m{};
    // The root of the determinant averages the scaling of both axes: factors of 2 and 8 give 4.
    // Without a transform, or if the query fails, the scale stays 1.
    if (pxo && XFORMOBJ_iGetXform(pxo, &m) != DDI_ERROR)
        scale = std::sqrt(std::fabs(m.eM11 * m.eM22 - m.eM12 * m.eM21));
    double w = std::max(1.0, la->elWidth.e * scale) * 16.0;  // 28.4 units
    std::vector<double> dashes;
    if (la->pstyle && la->cstyle) {
        // Geometric styles are read through the float member e, cosmetic ones above through the
        // integer member l. The factor matches that of the width, so dashes and width scale
        // together.
        for (ULONG i = 0; i < la->cstyle && i < 64; ++i) dashes.push_back(std::max(0.0f, la->pstyle[i].e) * scale * 16);
        if (la->fl & LA_STARTGAP) dashes.insert(dashes.begin(), 0.0);
    }
    for (const Figure& pl : lines) {
        std::vector<Pt> pts;
        for (const POINTFIX& p : pl.pts) pts.push_back({(double)p.x, (double)p.y});
        if (pts.empty()) continue;
        if (dashes.empty()) {
            WideLine(pts, pl.closed && pts.size() > 2, w, la, cov);
            continue;
        }
        if (pl.closed) pts.push_back(pts[0]);
        // Each dash is stroked as an open line with its own caps. Unlike the cosmetic case, the
        // pattern starts again from elStyleState for every figure.
        for (const auto& dash : Dash(pts, dashes, la->elStyleState.e * scale * 16)) WideLine(dash, false, w, la, cov);
    }
}

}  // namespace eng

using namespace eng;

// The result may be inverted when nothing is visible, which InitCoverage accepts. Only the bounds
// of the clip are applied here; its finer shape is left to the painting step.
static RECTL VisibleArea(SURFOBJ* pso, CLIPOBJ* pco, const RECTL& bounds) {
    RECTL area = Intersect(bounds, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
    if (pco && pco->iDComplexity != DC_TRIVIAL) area = Intersect(area, pco->rclBounds);
    return area;
}

// Gives the margin in pixels by which a stroke may leave the path's own bounds. Its scale must be
// worked out as in StrokeCoverage, or wide strokes would be cut off at the edge of the mask.
static double StrokePad(const LINEATTRS* la, XFORMOBJ* pxo) {
    if (!la || !(la->fl & LA_GEOMETRIC)) return 1;
    double scale = 1;
    XFORML m{};
    if (pxo && XFORMOBJ_iGetXform(pxo, &m) != DDI_ERROR)
        scale = std::sqrt(std::fabs(m.eM11 * m.eM22 - m.eM12 * m.eM21));
    double h = std::max(1.0, la->elWidth.e * scale) / 2;
    double limit = la->iJoin == JOIN_MITER ? std::max(1.0f, la->eMiterLimit) : 1.0;
    // A width of 10 with a miter limit of 10 gives 5 * 10 + 2 = 52. The floor of 1.5 covers the
    // corner of a square cap, about 1.42 half widths from the end point.
    return h * std::max(limit, 1.5) + 2;
}

ENGAPI BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                                 FLONG flOptions) {
    if (!pso || !ppo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<Figure> polys = FlattenPath(ppo);
    Coverage cov;
    InitCoverage(&cov, VisibleArea(pso, pco, Bounds(polys, 1)));
    // An invisible shape counts as success, not as an error; the same holds in the stroke
    // functions and EngLineTo.
    if (cov.on.empty()) return TRUE;
    RasterizePolygons(polys, (flOptions & FP_WINDINGMODE) != 0, &cov);
    return DrawCoverage(pso, pco, cov, pbo, pptlBrushOrg, mix) ? TRUE : FALSE;
}

ENGAPI BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    if (!pso || !ppo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<Figure> lines = FlattenPath(ppo);
    Coverage cov;
    // The pad and the stroke must be given the same attributes and transform, since the mask is
    // sized from one and filled by the other.
    InitCoverage(&cov, VisibleArea(pso, pco, Bounds(lines, StrokePad(plineattrs, pxo))));
    if (cov.on.empty()) return TRUE;
    StrokeCoverage(lines, plineattrs, pxo, &cov);
    return DrawCoverage(pso, pco, cov, pbo, pptlBrushOrg, mix) ? TRUE : FALSE;
}

ENGAPI BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                          FLONG flOptions) {
    if (!pso || !ppo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<Figure> polys = FlattenPath(ppo);
    // Both masks use the area padded for the stroke, which also holds the fill, so one emptiness
    // check below serves for both.
    RECTL area = VisibleArea(pso, pco, Bounds(polys, StrokePad(plineattrs, pxo)));
    Coverage fill, stroke;
    InitCoverage(&fill, area);
    InitCoverage(&stroke, area);
    if (fill.on.empty()) return TRUE;
    RasterizePolygons(polys, (flOptions & FP_WINDINGMODE) != 0, &fill);
    StrokeCoverage(polys, plineattrs, pxo, &stroke);
    // One canvas for both, so a device gets one image with the outline on
    // top of the fill.
    Canvas cv;
    // A canvas that doesn't open ends the call with TRUE and nothing painted.
    if (!OpenCanvas(pso, area, &cv)) return TRUE;
    std::vector<RECTL> clips = ClipRectsWithin(pco, cv.rect);
    PaintCoverage(cv, clips, fill, pboFill, pptlBrushOrg, mixFill);
    PaintCoverage(cv, clips, stroke, pboStroke, pptlBrushOrg, mixFill);
    return CloseCanvas(&cv, pco) ? TRUE : FALSE;
}

ENGAPI BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                               RECTL* prclBounds, MIX mix) {
    (void)prclBounds;
    if (!pso) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Coordinates here are whole pixels, not 28.4 units. The added 1 makes the far edges
    // exclusive, so a horizontal or vertical line still has a box with an area.
    RECTL b{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
    Coverage cov;
    InitCoverage(&cov, VisibleArea(pso, pco, b));
    if (cov.on.empty()) return TRUE;
    Styler st;
    // The default Styler has no dashes, so the line is solid. From (0,0) to (3,0) it sets x = 0, 1
    // and 2, leaving the end pixel out.
    CosmeticLine(x1, y1, x2, y2, false, &st, &cov);
    return DrawCoverage(pso, pco, cov, pbo, nullptr, mix) ? TRUE : FALSE;
}
