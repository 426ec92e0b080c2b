// Scan conversion for memory DCs. Conventions, as GDI draws: a fill covers the
// pixels whose centres (x + 0.5, y + 0.5) lie inside the figure, so a polygon
// on integer corners (0,0)-(10,10) covers pixels 0..9; a one-pixel line steps
// from pixel to pixel between its rounded end points and leaves out its last
// pixel; a wide line is a band of the pen's width centred on the pixel centres.
#include "gdi/app/raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace gdi {

// ---------------------------------------------------------------- DevPath

void DevPath::MoveTo(LONG fx, LONG fy) {
    // Points are 28.4 fixed-point device coordinates. pts and types run in parallel, one type per
    // point, so every change must keep them the same length.
    pts.push_back(POINT{fx, fy});
    types.push_back(PT_MOVETO_);
}
void DevPath::LineTo(LONG fx, LONG fy) {
    // A line with no current point only sets the start, so the first point of a path built through
    // these methods is a move.
    if (pts.empty()) {
        MoveTo(fx, fy);
        return;
    }
    pts.push_back(POINT{fx, fy});
    types.push_back(PT_LINETO_);
}
void DevPath::BezierTo(POINT c1, POINT c2, POINT end) {
    // Without a current point the curve starts at its own first control point.
    if (pts.empty()) MoveTo(c1.x, c1.y);
    pts.push_back(c1);
    pts.push_back(c2);
    pts.push_back(end);
    // A curve takes three entries of the same type, and FlattenPath relies on that by stepping
    // over three at a time.
    types.insert(types.end(), 3, PT_BEZIERTO_);
}
void DevPath::Close() {
    // Closing is a flag on the last point, not an extra point. The edge back to the start is added
    // later by whoever walks the figure.
    if (!types.empty()) types.back() |= PT_CLOSEFIGURE_;
}
void DevPath::Append(const DevPath& o) {
    // If the appended path does not begin with a move, its first points continue the last figure
    // of this one when flattened.
    pts.insert(pts.end(), o.pts.begin(), o.pts.end());
    types.insert(types.end(), o.types.begin(), o.types.end());
}
RECT DevPath::Bounds() const {
    if (pts.empty()) return RECT{0, 0, 0, 0};
    RECT rc{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const POINT& p : pts) {
        rc.left = std::min(rc.left, p.x);
        rc.top = std::min(rc.top, p.y);
        rc.right = std::max(rc.right, p.x);
        rc.bottom = std::max(rc.bottom, p.y);
    }
    // The shift by 4 drops the fraction and rounds toward negative infinity on all four sides: 31
    // (1.9375) gives 1 and -1 gives -1. Right and bottom are thus the floor of the largest
    // coordinate, not one past it.
    return RECT{rc.left >> 4, rc.top >> 4, rc.right >> 4, rc.bottom >> 4};
}
void DevPath::Offset(LONG fdx, LONG fdy) {
    for (POINT& p : pts) {
        p.x += fdx;
        p.y += fdy;
    }
}

// ---------------------------------------------------------------- flattening

namespace {

// Splits a cubic into n equal parameter steps. ax, ay and bx, by are its second differences, and d
// is the longer one. The chord error is at most 0.75 * d / n², so n = sqrt(3d) keeps it within a
// quarter pixel until the cap of 1024. For d = 12, n is 6.
void FlattenBezier(PointD p0, PointD p1, PointD p2, PointD p3, std::vector<PointD>& out) {
    double ax = p0.x - 2 * p1.x + p2.x, ay = p0.y - 2 * p1.y + p2.y;
    double bx = p1.x - 2 * p2.x + p3.x, by = p1.y - 2 * p2.y + p3.y;
    double d = std::max(std::hypot(ax, ay), std::hypot(bx, by));
    int n = (int)std::ceil(std::sqrt(3.0 * d));
    n = std::clamp(n, 1, 1024);
    for (int i = 1; i <= n; ++i) {
        double t = (double)i / n, u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
        // The start point is not emitted because the figure already ends with it. The last step
        // has t = 1 and lands exactly on p3.
        out.push_back(PointD{a * p0.x + b * p1.x + c * p2.x + e * p3.x, a * p0.y + b * p1.y + c * p2.y + e * p3.y});
    }
}

// From 28.4 fixed point to pixels: 24 becomes 1.5.
PointD P(const POINT& f) { return PointD{f.x / 16.0, f.y / 16.0}; }

}  // namespace

std::vector<Figure> FlattenPath(const DevPath& path) {
    std::vector<Figure> figs;
    size_t n = path.pts.size();
    for (size_t i = 0; i < n;) {
        // The close flag shares the byte with the type and has to be masked off before comparing.
        BYTE t = path.types[i] & ~PT_CLOSEFIGURE_;
        // The figs.empty() test also turns a path that starts with a line or curve into a figure,
        // so back() below always has something to refer to.
        if (t == PT_MOVETO_ || figs.empty()) {
            figs.push_back(Figure{});
            figs.back().pts.push_back(P(path.pts[i]));
        } else if (t == PT_LINETO_) {
            figs.back().pts.push_back(P(path.pts[i]));
        } else if (t == PT_BEZIERTO_ && i + 2 < n) {
            PointD p0 = figs.back().pts.back();
            FlattenBezier(p0, P(path.pts[i]), P(path.pts[i + 1]), P(path.pts[i + 2]), figs.back().pts);
            // A curve carries its close flag on its third point, so it is read there before the
            // index skips all three.
            if (path.types[i + 2] & PT_CLOSEFIGURE_) figs.back().closed = true;
            i += 3;
            continue;
        }
        if (path.types[i] & PT_CLOSEFIGURE_) figs.back().closed = true;
        ++i;
    }
    return figs;
}

// ---------------------------------------------------------------- filling

namespace {

// One non-horizontal polygon side, stored top to bottom. dir remembers which way it originally
// ran, +1 for down and -1 for up, for the winding count.
struct Edge {
    double top, bottom;  // top < bottom
    double x0, slope;    // x at top, dx/dy
    int dir;
};

}  // namespace

namespace {
// The limit used when the caller gives none. It also caps the rows allocated for a fill at 65536,
// whatever the size of the figure.
const RECT kCoordinateSpace{-32768, -32768, 32768, 32768};
}

// Scanline fill: collects the sides of all figures, walks the rows from top to bottom, finds where
// each row's centre line crosses the active sides, and turns the inside intervals into pixel
// spans. All figures are filled together, so overlaps between them follow fillMode too.
Region ScanFigures(const std::vector<Figure>& figs, int fillMode, const RECT* limit) {
    if (!limit) limit = &kCoordinateSpace;
    std::vector<Edge> edges;
    double ymin = 1e300, ymax = -1e300;
    for (const Figure& f : figs) {
        size_t n = f.pts.size();
        if (n < 2) continue;
        for (size_t i = 0; i < n; ++i) {
            // The modulo joins the last point to the first, so open figures are filled as if
            // closed.
            PointD a = f.pts[i], b = f.pts[(i + 1) % n];
            // Horizontal sides never cross a centre line, and their slope would divide by zero.
            if (a.y == b.y) continue;
            Edge e;
            // Must be taken before the swap, which destroys the original direction.
            e.dir = a.y < b.y ? 1 : -1;
            if (a.y > b.y) std::swap(a, b);
            e.top = a.y;
            e.bottom = b.y;
            e.x0 = a.x;
            e.slope = (b.x - a.x) / (b.y - a.y);
            edges.push_back(e);
            ymin = std::min(ymin, a.y);
            ymax = std::max(ymax, b.y);
        }
    }
    if (edges.empty()) return Region();
    // Sorted by top, so next only moves forward and each side enters the active list once.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
    // Rows whose centres the figures may cover, within the limit.
    double ylo = std::max(std::floor(ymin - 0.5), (double)limit->top);
    double yhi = std::min(std::ceil(ymax), (double)limit->bottom);
    // Compared as doubles, before the casts to LONG, so that far-off coordinates are clamped or
    // rejected before they can overflow.
    if (!(yhi > ylo)) return Region();
    LONG y0 = (LONG)ylo, y1 = (LONG)yhi;
    LONG xlo = limit->left, xhi = limit->right;
    if (y1 <= y0) return Region();
    std::vector<std::vector<Span>> rows((size_t)(y1 - y0));
    std::vector<const Edge*> active;
    std::vector<std::pair<double, int>> xs;
    size_t next = 0;
    for (LONG y = y0; y < y1; ++y) {
        double yc = y + 0.5;
        while (next < edges.size() && edges[next].top <= yc) active.push_back(&edges[next++]);
        // Together with the entry test this makes a side cover top <= yc < bottom. A vertex
        // exactly on a centre line then counts once for two sides that continue through it. Sides
        // that ended above the limit enter and leave in the same row.
        active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->bottom <= yc; }),
                     active.end());
        xs.clear();
        for (const Edge* e : active)
            if (e->top <= yc) xs.emplace_back(e->x0 + (yc - e->top) * e->slope, e->dir);
        if (xs.size() < 2) continue;
        std::sort(xs.begin(), xs.end());
        std::vector<Span>& row = rows[(size_t)(y - y0)];
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            bool inside;
            // Winding fill adds up the directions crossed so far and is inside while the sum is
            // not zero. The alternate rule is inside after every odd number of crossings, that is,
            // at even i.
            if (fillMode == WINDING) {
                wind += xs[i].second;
                inside = wind != 0;
            } else {
                inside = (i % 2) == 0;
            }
            if (!inside) continue;
            double xa = xs[i].first, xb = xs[i + 1].first;
            // The first pixel whose centre is at or right of the crossing. For crossings 0 and 10,
            // ceil(-0.5) = 0 and ceil(9.5) = 10 give the span 0 to 10, pixels 0..9. Using the same
            // formula on both ends lets neighbouring shapes meet without a gap or a doubled
            // column. Clamping precedes the cast.
            LONG a = (LONG)std::max((double)xlo, std::min((double)xhi, std::ceil(xa - 0.5)));
            LONG b = (LONG)std::max((double)xlo, std::min((double)xhi, std::ceil(xb - 0.5)));
            if (b > a) row.push_back(Span{a, b});
        }
    }
    return Region::FromRows(y0, rows);
}

// ---------------------------------------------------------------- stroking

namespace {

// Collects single pixels in any order; rows[i] holds the pixels of line y0 + i. Spans are appended
// as drawn, unsorted and possibly repeated, and go to Region::FromRows in that state.
struct PixelRows {
    RECT limit = kCoordinateSpace;
    LONG y0 = 0;
    std::vector<std::vector<Span>> rows;
    bool any = false;
    void Add(LONG x, LONG y) {
        if (x < limit.left || x >= limit.right || y < limit.top || y >= limit.bottom) return;
        if (!any) {
            y0 = y;
            any = true;
        }
        // A line going up needs rows before the first one. With y0 at 10, a pixel at y = 7 inserts
        // three empty rows and moves y0 to 7, which keeps the existing rows on their lines.
        if (y < y0) {
            rows.insert(rows.begin(), (size_t)(y0 - y), {});
            y0 = y;
        }
        size_t i = (size_t)(y - y0);
        if (i >= rows.size()) rows.resize(i + 1);
        rows[i].push_back(Span{x, x + 1});
    }
    Region ToRegion() const { return any ? Region::FromRows(y0, rows) : Region(); }
};

// On/off run lengths of the cosmetic styles, in pixels.
std::vector<DWORD> StylePattern(const PenDesc& pen) {
    switch (pen.Kind()) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: return pen.userStyle;
    // An empty pattern means a solid line to StyleWalker.
    default: return {};
    }
}

// Position in a dash pattern while a line is drawn pixel by pixel. Even entries are ink and odd
// ones gaps. The state carries over from segment to segment, so dashes run around corners.
struct StyleWalker {
    std::vector<DWORD> pattern;
    size_t index = 0;
    DWORD left = 0;
    void Reset() {
        // Has to run after the pattern is set and before the first Next. With left still 0, Next
        // would step on to entry 1 and begin with a gap.
        index = 0;
        left = pattern.empty() ? 0 : pattern[0];
    }
    // Whether the next pixel is ink; advances by one pixel.
    bool Next() {
        if (pattern.empty()) return true;
        size_t guard = 0;
        // Moves on when a run is used up and skips entries of length zero. The guard ends the
        // search after one round, so a pattern of nothing but zeros is drawn solid and does not
        // loop forever.
        while (left == 0 && guard++ < pattern.size()) {
            index = (index + 1) % pattern.size();
            left = pattern[index];
        }
        if (left == 0) return true;
        bool on = (index % 2) == 0;
        --left;
        return on;
    }
};

// Cuts a long segment down to the part near the limit (Liang-Barsky), so that
// a line far off the surface costs nothing; *skipped is the number of pixel
// steps cut from its start (for the style).
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const RECT& lim, double* skipped) {
    // Two pixels of slack on each side keep the rounding of the cut ends outside the visible area.
    double l = lim.left - 2.0, t = lim.top - 2.0, r = lim.right + 2.0, b = lim.bottom + 2.0;
    double dx = x1 - x0, dy = y1 - y0, t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - l, r - x0, y0 - t, b - y0};
    for (int i = 0; i < 4; ++i) {
        // The line is parallel to this border: it is either wholly outside, or this border does
        // not cut it.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double u = q[i] / p[i];
        // Negative p means the line enters across this border and raises t0; otherwise it leaves
        // and lowers t1. From x = -1000 to 1000 with a left limit of 0, t0 becomes 998 / 2000 =
        // 0.499, and 998 steps are skipped.
        if (p[i] < 0)
            t0 = std::max(t0, u);
        else
            t1 = std::min(t1, u);
    }
    if (t0 > t1) return false;
    *skipped = std::max(std::fabs(dx), std::fabs(dy)) * t0;
    // All four values are computed before any is stored, since each needs the original start
    // point.
    double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy, nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
    x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
    return true;
}

// Bresenham stepping in all directions, one pixel per step of the longer axis. From (0,0) to (4,2)
// it visits (0,0), (1,0), (2,1) and (3,1). Leaving out the end lets joined segments share a vertex
// without drawing it twice, which matters for the dash count. Equal end points draw nothing.
void ThinLine(LONG x0, LONG y0, LONG x1, LONG y1, StyleWalker& style, PixelRows& ink, PixelRows* gaps) {
    LONG dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    LONG sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    LONG err = dx - dy;
    LONG x = x0, y = y0;
    LONG steps = std::max(dx, dy);
    for (LONG i = 0; i < steps; ++i) {  // the last pixel is left out
        if (style.Next())
            ink.Add(x, y);
        else if (gaps)
            gaps->Add(x, y);
        // Both tests use the error from before this step; reading err again after the x move would
        // bend the line.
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

// Shoelace sum; the sign gives the direction of travel, which is all that AddShape uses.
double SignedArea(const std::vector<PointD>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const PointD& u = p[i];
        const PointD& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

void AddShape(std::vector<Figure>& shapes, std::vector<PointD> pts) {
    if (pts.size() < 3) return;
    // All parts of a stroke must turn the same way, because they are united by a winding fill. Two
    // overlapping parts with opposite turns would add to 0 and leave a hole.
    if (SignedArea(pts) < 0) std::reverse(pts.begin(), pts.end());
    Figure f;
    f.pts = std::move(pts);
    f.closed = true;
    shapes.push_back(std::move(f));
}

void AddDisc(std::vector<Figure>& shapes, PointD c, double r) {
    // The number of corners grows with the radius: r = 1 gives the minimum of 8 and r = 10 gives
    // 25.
    int k = std::clamp((int)std::ceil(r * 2.5), 8, 256);
    std::vector<PointD> pts;
    for (int i = 0; i < k; ++i) {
        double a = 2 * M_PI * i / k;
        pts.push_back(PointD{c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    AddShape(shapes, std::move(pts));
}

}  // namespace

// Pens up to one pixel wide are stepped pixel by pixel and can be dashed; *gaps then receives the
// pixels between the dashes. Wider pens are built from polygons and filled as one region, with no
// dash pattern.
Region StrokeFigures(const std::vector<Figure>& figs, const PenDesc& pen, Region* gaps, const RECT* limit) {
    if (pen.Null()) return Region();
    if (!limit) limit = &kCoordinateSpace;
    if (pen.width <= 1) {
        PixelRows ink, gapRows;
        ink.limit = gapRows.limit = *limit;
        StyleWalker style;
        style.pattern = StylePattern(pen);
        for (const Figure& f : figs) {
            // Each figure starts its dashes anew.
            style.Reset();
            size_t n = f.pts.size();
            if (n < 2) continue;
            // A closed figure has one more segment, from the last point back to the first.
            size_t segs = f.closed ? n : n - 1;
            for (size_t i = 0; i < segs; ++i) {
                const PointD& a = f.pts[i];
                const PointD& b = f.pts[(i + 1) % n];
                LONG ax = std::lround(a.x), ay = std::lround(a.y), bx = std::lround(b.x), by = std::lround(b.y);
                LONG steps = std::max(std::abs(bx - ax), std::abs(by - ay));
                // Only segments much longer than the limit's perimeter are cut, since cutting
                // rounds the ends again and can shift the pixels slightly. For a limit of 100 by
                // 100 the threshold is 816 steps.
                if (steps > 4 * (limit->right - limit->left + limit->bottom - limit->top) + 16) {
                    double x0 = ax, y0 = ay, x1 = bx, y1 = by, skipped = 0;
                    if (!ClipSegment(x0, y0, x1, y1, *limit, &skipped)) {
                        // Nothing of this segment is visible, but the pattern still advances so
                        // that the next segment does not restart its dash. The count is capped to
                        // bound the work.
                        for (LONG k = 0; k < std::min<LONG>(steps, 1 << 20); ++k) style.Next();
                        continue;
                    }
                    // Advances the pattern over the part cut from the start, up to the same cap,
                    // so the dashes do not begin afresh at the edge of the limit.
                    for (LONG k = 0; k < std::min<LONG>((LONG)skipped, 1 << 20); ++k) style.Next();
                    ax = std::lround(x0), ay = std::lround(y0), bx = std::lround(x1), by = std::lround(y1);
                }
                ThinLine(ax, ay, bx, by, style, ink, gaps ? &gapRows : nullptr);
            }
        }
        if (gaps) *gaps = gapRows.ToRegion();
        return ink.ToRegion();
    }
    double r = pen.width / 2.0;
    DWORD cap = pen.style & PS_ENDCAP_MASK;
    DWORD join = pen.style & PS_JOIN_MASK;
    std::vector<Figure> shapes;
    for (const Figure& f0 : figs) {
        // Centre the band on the pixel centres of the one-pixel line.
        Figure f = f0;
        // A pen of width 3 along y = 5 thus covers 4.0 to 7.0, which fills rows 4, 5 and 6.
        for (PointD& p : f.pts) p = PointD{p.x + 0.5, p.y + 0.5};
        // Drop repeated points.
        std::vector<PointD> pts;
        for (const PointD& p : f.pts)
            if (pts.empty() || std::hypot(p.x - pts.back().x, p.y - pts.back().y) > 1e-9) pts.push_back(p);
        // A closed figure that repeats its first point at the end would have a closing segment of
        // length zero, and the divisions by len below need every length to be positive.
        if (f.closed && pts.size() > 1 && std::hypot(pts.front().x - pts.back().x, pts.front().y - pts.back().y) < 1e-9)
            pts.pop_back();
        if (pts.size() == 1) {
            // A figure that shrinks to a point has no direction, so only the round cap yields a
            // shape.
            if (cap == PS_ENDCAP_ROUND) AddDisc(shapes, pts[0], r);
            continue;
        }
        size_t n = pts.size();
        size_t segs = f.closed ? n : n - 1;
        for (size_t i = 0; i < segs; ++i) {
            PointD a = pts[i], b = pts[(i + 1) % n];
            double len = std::hypot(b.x - a.x, b.y - a.y);
            double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
            // Square caps lengthen the first and last segment by half the pen width; a single
            // segment is lengthened at both ends.
            if (!f.closed && cap == PS_ENDCAP_SQUARE) {
                if (i == 0) a = PointD{a.x - ux * r, a.y - uy * r};
                if (i == segs - 1) b = PointD{b.x + ux * r, b.y + uy * r};
            }
            // Half the pen width at right angles to the segment; the rectangle lies between the
            // two offsets.
            double nx = -uy * r, ny = ux * r;
            AddShape(shapes, {PointD{a.x + nx, a.y + ny}, PointD{b.x + nx, b.y + ny}, PointD{b.x - nx, b.y - ny},
                              PointD{a.x - nx, a.y - ny}});
        }
        // Joins at inner vertices (all vertices of a closed figure).
        for (size_t i = f.closed ? 0 : 1; i < (f.closed ? n : n - 1); ++i) {
            PointD v = pts[i], prev = pts[(i + n - 1) % n], next = pts[(i + 1) % n];
            if (join == PS_JOIN_ROUND) {
                AddDisc(shapes, v, r);
                continue;
            }
            double l1 = std::hypot(v.x - prev.x, v.y - prev.y), l2 = std::hypot(next.x - v.x, next.y - v.y);
            // The same offsets for the segments before and after the vertex. One triangle is added
            // on each side, so it makes no difference which way the path turns: one fills the open
            // wedge, and the other falls on the inner side of the bend.
            PointD n1{-(v.y - prev.y) / l1 * r, (v.x - prev.x) / l1 * r};
            PointD n2{-(next.y - v.y) / l2 * r, (next.x - v.x) / l2 * r};
            AddShape(shapes, {v, PointD{v.x + n1.x, v.y + n1.y}, PointD{v.x + n2.x, v.y + n2.y}});
            AddShape(shapes, {v, PointD{v.x - n1.x, v.y - n1.y}, PointD{v.x - n2.x, v.y - n2.y}});
        }
        if (!f.closed && cap == PS_ENDCAP_ROUND) {
            AddDisc(shapes, pts.front(), r);
            AddDisc(shapes, pts.back(), r);
        }
    }
    // Wide strokes are drawn solid, so there is nothing between dashes to report.
    if (gaps) *gaps = Region();
    // Always a winding fill, whatever the DC's polygon mode: segments, joins and caps overlap, and
    // the alternate rule would cut holes there.
    return ScanFigures(shapes, WINDING, limit);
}

// ---------------------------------------------------------------- painting

bool HatchBit(int hatch, LONG x, LONG y) {
    // Masking with 7 repeats the 8 by 8 cell and also works left of and above the origin: -1 & 7
    // is 7.
    int cx = (int)(x & 7), cy = (int)(y & 7);
    switch (hatch) {
    case HS_HORIZONTAL: return cy == 0;
    case HS_VERTICAL: return cx == 0;
    case HS_FDIAGONAL: return cx == cy;
    case HS_BDIAGONAL: return cx + cy == 7;
    case HS_CROSS: return cx == 0 || cy == 0;
    case HS_DIAGCROSS: return cx == cy || cx + cy == 7;
    }
    return false;
}

// Converts all brush colours to pixel values of dst once, so Sample needs no colour conversion per
// pixel. The sampler is therefore only fit for destinations of the same pixel format.
BrushSampler::BrushSampler(const PixelBuffer& dst, const BrushDesc& brush, const DrawState& st, bool transparentGaps)
    : m_org(st.brushOrg) {
    switch (brush.style) {
    case BS_HATCHED:
        m_solid = false;
        m_hatch = brush.hatch;
        m_value = dst.ColorToPixel(brush.color);
        m_back = dst.ColorToPixel(st.bkColor);
        // Hatch gaps stay unpainted only when the caller allows it and the background mode is
        // transparent; otherwise they take the background colour.
        m_transparentGaps = transparentGaps && st.bkMode == TRANSPARENT;
        break;
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
        if (brush.pattern && brush.pattern->Valid()) {
            m_solid = false;
            // A raw pointer is taken from brush.pattern, and Sample reads the size through it, so
            // the pattern must outlive the sampler.
            m_pattern = brush.pattern.get();
            const PixelBuffer& pat = *m_pattern;
            // A monochrome bitmap brush takes the DC's text (0) and background (1) colours.
            bool mono = pat.Bpp() == 1 && brush.style == BS_PATTERN;
            DWORD fg = dst.ColorToPixel(st.textColor), bg = dst.ColorToPixel(st.bkColor);
            m_patternValues.resize((size_t)pat.Width() * pat.Height());
            for (LONG y = 0; y < pat.Height(); ++y)
                for (LONG x = 0; x < pat.Width(); ++x) {
                    DWORD v = pat.Get(x, y);
                    m_patternValues[(size_t)y * pat.Width() + x] =
                        mono ? (v ? bg : fg) : dst.ColorToPixel(pat.PixelToColor(v));
                }
        } else {
            // A pattern brush without a usable bitmap falls back to its plain colour.
            m_value = dst.ColorToPixel(brush.color);
        }
        break;
    default: m_value = dst.ColorToPixel(brush.color); break;
    }
}

// Returns false when the pixel is to stay as it is, without touching *value. Hatch and pattern are
// told apart by m_hatch, which is negative for a pattern.
bool BrushSampler::Sample(LONG x, LONG y, DWORD* value) const {
    if (m_solid) {
        *value = m_value;
        return true;
    }
    if (m_hatch >= 0) {
        if (HatchBit(m_hatch, x - m_org.x, y - m_org.y)) {
            *value = m_value;
            return true;
        }
        if (m_transparentGaps) return false;
        *value = m_back;
        return true;
    }
    LONG w = m_pattern->Width(), h = m_pattern->Height();
    // The remainder in C++ takes the sign of the dividend, so positions before the brush origin
    // need the correction below: with w = 8, x - org = -1 gives -1 and then 7.
    LONG px = (x - m_org.x) % w, py = (y - m_org.y) % h;
    if (px < 0) px += w;
    if (py < 0) py += h;
    *value = m_patternValues[(size_t)py * w + px];
    return true;
}

void PaintRegion(PixelBuffer& dst, const Region& rgn, const BrushSampler& brush, int rop2) {
    if (brush.Solid()) {
        PaintRegionSolid(dst, rgn, brush.SolidValue(), rop2);
        return;
    }
    DWORD mask = dst.PixelMask();
    for (const Band& b : rgn.Bands())
        for (LONG y = b.top; y < b.bottom; ++y)
            for (const Span& s : b.spans)
                for (LONG x = s.x0; x < s.x1; ++x) {
                    DWORD p;
                    if (!brush.Sample(x, y, &p)) continue;
                    // Plain copying skips reading the destination; other operations combine the
                    // brush value with the pixel already there.
                    dst.Set(x, y, rop2 == R2_COPYPEN ? p : ApplyRop2(rop2, p, dst.Get(x, y), mask));
                }
}

// Does no clipping of its own: the row and both ends must lie inside the buffer. x1 is excluded,
// and an empty span returns before any row is touched.
void FillSpan(PixelBuffer& dst, LONG y, LONG x0, LONG x1, DWORD value) {
    if (x1 <= x0) return;
    BYTE* row = dst.Row(y);
    switch (dst.Bpp()) {
    case 8: std::memset(row + x0, (int)(value & 0xFF), (size_t)(x1 - x0)); return;
    case 24: {
        BYTE* p = row + (size_t)x0 * 3;
        size_t bytes = (size_t)(x1 - x0) * 3, done = 3;
        p[0] = (BYTE)value;
        p[1] = (BYTE)(value >> 8);
        p[2] = (BYTE)(value >> 16);
        // Doubling copies: the pattern repeats every three bytes.
        while (done < bytes) {
            // Copies at most what is already filled, so source and target never overlap. Five
            // pixels are 15 bytes, and done goes 3, 6, 12, 15.
            size_t n = std::min(done, bytes - done);
            std::memcpy(p + done, p, n);
            done += n;
        }
        return;
    }
    case 32: {
        BYTE* p = row + (size_t)x0 * 4;
        for (LONG x = x0; x < x1; ++x, p += 4) std::memcpy(p, &value, 4);
        return;
    }
    case 1: {
        // Whole bytes in the middle, single bits at the ends.
        LONG x = x0;
        // For pixels 3 to 20 (x1 = 21), this loop sets 3..7, the memset fills the byte holding
        // 8..15, and the last loop sets 16..20. A span within one byte uses only the single-bit
        // loops.
        for (; x < x1 && (x & 7); ++x) dst.Set(x, y, value);
        BYTE fill = (value & 1) ? 0xFF : 0x00;
        LONG bytes = (x1 - x) / 8;
        if (bytes > 0) {
            std::memset(row + x / 8, fill, (size_t)bytes);
            x += bytes * 8;
        }
        for (; x < x1; ++x) dst.Set(x, y, value);
        return;
    }
    default:
        for (LONG x = x0; x < x1; ++x) dst.Set(x, y, value);
    }
}

void PaintRegionSolid(PixelBuffer& dst, const Region& rgn, DWORD value, int rop2) {
    DWORD mask = dst.PixelMask();
    if (rop2 == R2_NOP) return;
    if (rop2 == R2_COPYPEN || rop2 == R2_BLACK || rop2 == R2_WHITE || rop2 == R2_NOTCOPYPEN) {
        // Operations that do not read the destination fill whole spans.
        DWORD v = ApplyRop2(rop2, value, 0, mask);
        for (const Band& b : rgn.Bands())
            for (LONG y = b.top; y < b.bottom; ++y)
                for (const Span& s : b.spans) FillSpan(dst, y, s.x0, s.x1, v);
        return;
    }
    for (const Band& b : rgn.Bands())
        for (LONG y = b.top; y < b.bottom; ++y)
            for (const Span& s : b.spans)
                for (LONG x = s.x0; x < s.x1; ++x)
                    dst.Set(x, y, rop2 == R2_COPYPEN ? value : ApplyRop2(rop2, value, dst.Get(x, y), mask));
}

}  // namespace gdi
