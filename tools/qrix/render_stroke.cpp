// The stroker of the renderer: a figure is cut into dashes, each dash into
// segments; wide segments become bands with the pen's joins and caps, one-dot
// segments steps of a line walk; all pieces are gathered per row and merged.
#include "render_stroke.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using Poly = std::vector<QrixPointF>;

// Pieces are kept per row as half-open [x0, x1) pairs, unsorted and free to overlap; only Emit
// puts them in order. The map keeps rows in ascending y, which gives the top-to-bottom output.
class SpanSet {
public:
    SpanSet(int w, int h) : w_(w), h_(h) {}

    void Add(int y, int x0, int x1) {
        if (y < 0 || y >= h_) return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, w_);
        // A piece clipped to nothing must not create a row, because Emit reads v[0] of every row
        // it finds.
        if (x1 > x0) rows_[y].push_back({x0, x1});
    }
    // A convex polygon: the dots whose centres lie inside. As for fills, a dot
    // (x, y) covers [x, x + 1) x [y, y + 1): its centre is half a dot on.
    void AddConvex(Poly p) {
        if (p.size() < 3) return;
        // After the shift a dot's centre sits on whole coordinates, so row y is tested at exactly
        // y.
        for (QrixPointF& q : p) q.x -= 0.5, q.y -= 0.5;
        double ymin = p[0].y, ymax = p[0].y;
        for (const QrixPointF& q : p) ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
        // Half-open: a dot on the lower or right edge is the next figure's.
        int y0 = static_cast<int>(std::max(std::ceil(ymin), 0.0));
        // An edge at 5.5 becomes 5.0 and gives y1 = 4, leaving row 5 out, while a top edge at 2.5
        // becomes 2.0 and takes row 2 in. The limits are applied as doubles, before the cast to
        // int.
        int y1 = static_cast<int>(std::min(std::ceil(ymax) - 1, h_ - 1.0));
        for (int y = y0; y <= y1; ++y) {
            // A row cuts a convex shape in one interval, so the outermost crossings suffice and
            // the winding doesn't matter. A notch in a concave shape would be filled.
            double lo = 1e18, hi = -1e18;
            for (size_t i = 0; i < p.size(); ++i) {
                QrixPointF a = p[i], b = p[(i + 1) % p.size()];
                if (a.y == b.y) {
                    if (std::fabs(a.y - y) < 1e-9) lo = std::min({lo, a.x, b.x}), hi = std::max({hi, a.x, b.x});
                    continue;
                }
                // The tolerance keeps a row that passes through a corner from being missed by both
                // edges through rounding.
                if ((y < std::min(a.y, b.y) - 1e-9) || (y > std::max(a.y, b.y) + 1e-9)) continue;
                double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                lo = std::min(lo, x), hi = std::max(hi, x);
            }
            if (lo > hi) continue;
            // Rounding both ends up applies the same rule across: lo 1.5 and hi 4.0 give dots 2
            // and 3.
            Add(y, static_cast<int>(std::ceil(lo)), static_cast<int>(std::ceil(hi)));
        }
    }
    void Emit(const std::function<void(int, int, int)>& span) {
        for (auto& [y, v] : rows_) {
            std::sort(v.begin(), v.end());
            int a = v[0].first, b = v[0].second;
            for (size_t i = 1; i < v.size(); ++i) {
                // Touching pieces merge too: [2, 5) and [5, 8) come out as [2, 8).
                if (v[i].first <= b) {
                    b = std::max(b, v[i].second);
                } else {
                    span(y, a, b);
                    a = v[i].first, b = v[i].second;
                }
            }
            span(y, a, b);
        }
    }

private:
    int w_, h_;
    std::map<int, std::vector<std::pair<int, int>>> rows_;
};

// Positions far off the canvas are held where the arithmetic stays exact.
double Hold(double v) { return std::clamp(v, -1e7, 1e7); }

// The part [t0, t1] of the segment a-b inside the box; false when none.
bool ClipT(QrixPointF a, QrixPointF b, double x0, double y0, double x1, double y1, double* t0, double* t1) {
    double dx = b.x - a.x, dy = b.y - a.y;
    // For each side, p tells whether the segment heads inwards (negative) or outwards, and q is
    // the start's distance inside it. From x = -10 to 10 against a left side at 0, q / p = -10 /
    // -20, so t0 becomes 0.5.
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
    *t0 = 0, *t1 = 1;
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: wholly outside or not limited by it. A zero-length segment inside
        // the box thus keeps [0, 1].
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0)
            *t0 = std::max(*t0, t);
        else
            *t1 = std::min(*t1, t);
        if (*t0 > *t1) return false;
    }
    return true;
}

QrixPointF At(QrixPointF a, QrixPointF b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// An integer error walk that includes both end dots; equal ends give one dot. Clipping first
// bounds the number of steps by the canvas size.
void LineDots(SpanSet* s, QrixPointF a, QrixPointF b, int w, int h) {
    double t0, t1;
    if (!ClipT(a, b, -2, -2, w + 2, h + 2, &t0, &t1)) return;
    QrixPointF c = At(a, b, t0), d = At(a, b, t1);
    long x0 = std::lround(c.x), y0 = std::lround(c.y), x1 = std::lround(d.x), y1 = std::lround(d.y);
    long dx = std::labs(x1 - x0), dy = -std::labs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long err = dx + dy;
    for (;;) {
        s->Add(static_cast<int>(y0), static_cast<int>(x0), static_cast<int>(x0) + 1);
        if (x0 == x1 && y0 == y1) break;
        // dy is negative here. From (0, 0) to (3, 1), err starts at 2 and the walk visits (0, 0),
        // (1, 0), (2, 1), (3, 1).
        long e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

Poly Disc(QrixPointF c, double r) {
    Poly p;
    // The corners lie on the circle, so the flat sides fall slightly inside it: just under radius
    // 4, twelve corners lose at most about 0.14 dot.
    const int n = r < 4 ? 12 : 32;
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        p.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
    }
    return p;
}

struct Seg {
    QrixPointF a, b;
    double ux, uy;  // unit direction
};

void WidePiece(SpanSet* s, const Poly& pts, bool closed, const QrixPen& pen) {
    const double h = pen.width / 2.0;
    std::vector<Seg> segs;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        double dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y, len = std::hypot(dx, dy);
        // A segment this short has no usable direction; dropping it makes its neighbours adjacent,
        // so they are joined directly.
        if (len < 1e-9) continue;
        segs.push_back({pts[i], pts[i + 1], dx / len, dy / len});
    }
    if (segs.empty()) {
        // A dot of the pen's size.
        if (!pts.empty() && pen.cap != 2) {
            QrixPointF c = pts[0];
            if (pen.cap == 0)
                s->AddConvex(Disc(c, h));
            else
                s->AddConvex({{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}});
        }
        return;
    }
    for (const Seg& g : segs) {
        // The normal scaled to half the width: direction (1, 0) with width 4 gives (0, 2), hence a
        // band from -2 to +2 around the line.
        double nx = -g.uy * h, ny = g.ux * h;
        s->AddConvex(
            {{g.a.x + nx, g.a.y + ny}, {g.b.x + nx, g.b.y + ny}, {g.b.x - nx, g.b.y - ny}, {g.a.x - nx, g.a.y - ny}});
    }
    auto Join = [&](const Seg& p, const Seg& q) {
        QrixPointF v = q.a;
        if (pen.join == 0) return s->AddConvex(Disc(v, h));
        double n1x = -p.uy, n1y = p.ux, n2x = -q.uy, n2y = q.ux;
        // Both sides are filled, so the direction of the turn need not be worked out.
        for (double side : {1.0, -1.0}) {
            QrixPointF e1{v.x + side * n1x * h, v.y + side * n1y * h}, e2{v.x + side * n2x * h, v.y + side * n2y * h};
            double mx = n1x + n2x, my = n1y + n2y, ml = std::hypot(mx, my);
            if (pen.join == 2 && ml > 1e-9) {
                // For a right-angle turn cosHalf is 0.707 and the ratio 1.41, so the tip lies 1.41
                // h from the corner. A limit of 10 bevels lines meeting at less than about 11.5
                // degrees. On a full reversal the normals cancel and ml is 0, which also falls
                // through to the bevel.
                double cosHalf = (mx * n1x + my * n1y) / ml;
                // The miter's length over the line width is 1 / cos(half the angle between the normals).
                if (cosHalf > 1e-9 && 1.0 / cosHalf <= pen.miterLimit) {
                    double d = h / cosHalf;
                    QrixPointF m{v.x + side * mx / ml * d, v.y + side * my / ml * d};
                    s->AddConvex({v, e1, m, e2});
                    continue;
                }
            }
            s->AddConvex({v, e1, e2});
        }
    };
    for (size_t i = 0; i + 1 < segs.size(); ++i) Join(segs[i], segs[i + 1]);
    if (closed) {
        // The caller has repeated the first point at the end, so the last segment runs into the
        // first; this corner takes the place of the caps.
        Join(segs.back(), segs.front());
        return;
    }
    for (int end = 0; end < 2; ++end) {
        const Seg& g = end == 0 ? segs.front() : segs.back();
        QrixPointF c = end == 0 ? g.a : g.b;
        // Caps point away from the line. A square cap of width 4 on a line from x = 10 to 20
        // extends it to 8 and 22; a butt cap adds nothing.
        double dir = end == 0 ? -1 : 1;
        if (pen.cap == 0) {
            s->AddConvex(Disc(c, h));
        } else if (pen.cap == 1) {
            double nx = -g.uy * h, ny = g.ux * h, ex = dir * g.ux * h, ey = dir * g.uy * h;
            s->AddConvex({{c.x + nx, c.y + ny},
                          {c.x + nx + ex, c.y + ny + ey},
                          {c.x - nx + ex, c.y - ny + ey},
                          {c.x - nx, c.y - ny}});
        }
    }
}

// Where the pen stands in the dash pattern.
struct DashState {
    // Points at the caller's vector, which must outlive this state and must not be empty.
    const std::vector<int>* d;
    long total = 0;
    size_t k = 0;
    double left = 0;  // of the current dash or gap
    bool on = true;

    explicit DashState(const std::vector<int>& dashes, int phase) : d(&dashes) {
        for (int v : dashes) total += Len(v);
        left = Len(dashes[0]);
        Advance(static_cast<double>(phase));
    }
    // At least one dot per entry, so the period is never zero and the loop in Advance always makes
    // progress.
    static double Len(int v) { return std::max(v, 1); }
    void Next() {
        k = (k + 1) % d->size();
        // Toggled apart from k, so an odd pattern swaps dashes and gaps on its second pass: {3} is
        // 3 on, 3 off.
        on = !on;
        left = Len((*d)[k]);
    }
    void Advance(double dist) {
        // Whole periods return to the same state and can be dropped; an odd pattern needs two
        // passes for that. With {5, 2} from the start, 16 leaves 2, so 3 dots of the first dash
        // remain.
        dist = std::fmod(dist, static_cast<double>(total) * (d->size() % 2 ? 2 : 1));
        while (dist >= left) {
            dist -= left;
            Next();
        }
        left -= dist;
    }
};

// The dashes of a figure, each handed to piece(a, b) as a segment; the parts
// of segments off the box only move the pattern on.
template <class Piece>
void Dashes(const Poly& fig, const QrixPen& pen, int w, int h, Piece piece) {
    DashState st(pen.dashes, pen.phase);
    // The margin lets a wide dash whose centre line runs just off the canvas still paint its inner
    // part.
    const double m = pen.width + 2.0;
    for (size_t i = 0; i + 1 < fig.size(); ++i) {
        QrixPointF a = fig[i], b = fig[i + 1];
        double len = std::hypot(b.x - a.x, b.y - a.y), t0, t1;
        if (len < 1e-9) continue;
        if (!ClipT(a, b, -m, -m, w + m, h + m, &t0, &t1)) {
            st.Advance(len);
            continue;
        }
        st.Advance(t0 * len);
        double at = t0 * len, end = t1 * len;
        while (at < end) {
            // A piece ends at the pattern entry or at the segment, whichever comes first. The
            // state carries over, so a dash may continue round a corner as a second piece.
            double step = std::min(st.left, end - at);
            if (st.on) piece(At(a, b, at / len), At(a, b, (at + step) / len));
            at += step;
            st.left -= step;
            // Counts a rounding remainder as used up, so it does not become a sliver of a dash.
            if (st.left <= 1e-9) st.Next();
        }
        st.Advance(len - end);
    }
}

}  // namespace

void QrixStrokeSpans(const std::vector<QrixPointF>& figure, bool closed, const QrixPen& pen, int width, int height,
                     const std::function<void(int, int, int)>& span) {
    if (figure.empty()) return;
    Poly fig;
    for (const QrixPointF& p : figure) {
        QrixPointF q{Hold(p.x), Hold(p.y)};
        // Repeated points are dropped after holding, but one point always stays, so a figure of a
        // single spot still has something to draw.
        if (fig.empty() || fig.back().x != q.x || fig.back().y != q.y) fig.push_back(q);
    }
    if (closed && fig.size() > 2) fig.push_back(fig[0]);
    SpanSet s(width, height);
    if (!pen.dashes.empty()) {
        Dashes(fig, pen, width, height, [&](QrixPointF a, QrixPointF b) {
            if (pen.width <= 1) {
                // A dash of n dots ends on its n-th dot.
                const double l = std::hypot(b.x - a.x, b.y - a.y);
                // LineDots includes both ends, so a dash from 0 to 4 is cut back to 3 and paints
                // dots 0 to 3; otherwise it would take a dot from the gap.
                if (l >= 1) b = {a.x + (b.x - a.x) * (l - 1) / l, a.y + (b.y - a.y) * (l - 1) / l};
                LineDots(&s, a, b, width, height);
            } else
                WidePiece(&s, {a, b}, false, pen);
        });
    } else if (pen.width <= 1) {
        if (fig.size() == 1) LineDots(&s, fig[0], fig[0], width, height);
        for (size_t i = 0; i + 1 < fig.size(); ++i) LineDots(&s, fig[i], fig[i + 1], width, height);
    } else {
        // The size includes the repeated first point, so more than 3 means at least three points
        // were kept; shorter figures get caps.
        WidePiece(&s, fig, closed && fig.size() > 3, pen);
    }
    s.Emit(span);
}
