// Drawing functions of a DC: lines, polylines, polygons, Béziers, rectangles,
// ellipses, region fills, the path bracket, pixels and blits. Each turns its
// logical coordinates into a device-space operation and hands it to the DC's
// target (or, inside BeginPath/EndPath, adds it to the DC's path).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/app/dc.h"
#include "gdi/app/printer.h"
#include "gdi/app/raster.h"
#include "windows.h"

namespace gdi {

namespace {

// Points come in as doubles so that arc code can pass fractional logical coordinates; the rounding
// to fixed point happens once, after the transform.
POINT DevFix(DcObject& dc, const Xform& m, double x, double y) {
    double dx, dy;
    m.Apply(x, y, &dx, &dy);
    return POINT{ToFix(dx), ToFix(dy)};
}

// Adds a figure through logical points.
void AddFigure(DcObject& dc, DevPath& p, const POINT* pts, size_t n, bool closed) {
    // The transform is read once, so one matrix serves the whole figure.
    Xform m = dc.Transform();
    for (size_t i = 0; i < n; ++i) {
        POINT f = DevFix(dc, m, pts[i].x, pts[i].y);
        if (i == 0)
            p.MoveTo(f.x, f.y);
        else
            p.LineTo(f.x, f.y);
    }
    // Without points there was no MoveTo, hence no figure to close.
    if (closed && n > 0) p.Close();
}

// What a path operation paints.
enum class DrawKind { Stroke, Fill, FillAndStroke };

// Carries out a path operation, or adds it to the open path bracket.
BOOL Emit(DcObject& dc, const DevPath& p, DrawKind kind) {
    // In an open bracket nothing is painted and the kind is dropped: stroke or fill is chosen
    // later by whichever call uses the path. The points are already in device units, so a later
    // change of transform does not move them.
    if (dc.pathOpen) {
        dc.path.Append(p);
        return TRUE;
    }
    // With no target, an information DC reports failure, while the other kinds report success with
    // nothing drawn.
    Target* t = dc.DrawTarget();
    if (!t) return dc.kind == DcKind::Info ? FALSE : TRUE;
    // The two flags ask for the pen and for the brush: a stroke passes true and false, a fill
    // false and true, and FillAndStroke true for both.
    DrawState st = MakeDrawState(dc, kind != DrawKind::Fill, kind != DrawKind::Stroke);
    bool ok = true;
    // A null pen or brush is not an error: nothing is drawn and the call succeeds.
    if (kind == DrawKind::Stroke) {
        if (!st.pen.Null()) ok = t->StrokePath(st, p);
    } else if (kind == DrawKind::Fill) {
        if (!st.brush.Null()) ok = t->FillPath(st, p);
    } else {
        // The null cases are sorted out first, so the target's StrokeAndFillPath is called only
        // when both pen and brush paint something.
        if (st.pen.Null() && st.brush.Null()) return TRUE;
        if (st.pen.Null())
            ok = t->FillPath(st, p);
        else if (st.brush.Null())
            ok = t->StrokePath(st, p);
        else
            ok = t->StrokeAndFillPath(st, p);
    }
    return ok ? TRUE : FALSE;
}

// The device rectangle of a shape given by logical corners, with the
// right and bottom edges pulled in by one pixel as GDI draws shapes (in
// device space, so only for transforms without turn).
struct ShapeBox {
    // Device pixels with inclusive right and bottom edges when turned is false; the caller's
    // untouched logical corners when it is true. BoxPoint knows which of the two applies, so
    // points of the box must go through it.
    double l, t, r, b;
    bool turned;
    Xform m;
};

// Works out the box that the shape functions draw in. With an identity transform, corners 10 and
// 20 give l = 10 and r = 19. With insideFrame, an inside-frame pen wider than one pixel also moves
// the edges inwards, so that the stroke centred on them stays within the box.
ShapeBox DeviceBox(DcObject& dc, int left, int top, int right, int bottom, bool insideFrame) {
    ShapeBox s;
    s.m = dc.Transform();
    s.turned = !s.m.IsScaleOnly();
    // Under rotation or shear the shape is no longer upright in device space, so it is built from
    // logical corners and each point is transformed by BoxPoint. Neither the one-pixel pull nor
    // the pen inset is applied here.
    if (s.turned) {
        s.l = left, s.t = top, s.r = right, s.b = bottom;
        return s;
    }
    double x0, y0, x1, y1;
    s.m.Apply(left, top, &x0, &y0);
    s.m.Apply(right, bottom, &x1, &y1);
    // Taking min and max puts swapped corners, or a mirroring transform, back in order. Rounding
    // comes before the subtraction so that the edge lies on a whole pixel: 10 to 20 at scale 1.5
    // becomes 15 to 30, then r = 29.
    s.l = std::round(std::min(x0, x1));
    s.r = std::round(std::max(x0, x1)) - 1;
    s.t = std::round(std::min(y0, y1));
    s.b = std::round(std::max(y0, y1)) - 1;
    if (insideFrame) {
        PenDesc pen = PenOf(dc);
        if (pen.Kind() == PS_INSIDEFRAME && pen.width > 1) {
            // A width of 5 gives h = 2 and moves each edge by 2. A width of 4 gives h = 1.5, so
            // left and top move by 1 and right and bottom by 2, which keeps the edges on whole
            // pixels.
            double h = (pen.width - 1) / 2.0;
            s.l += std::floor(h);
            s.t += std::floor(h);
            s.r -= std::ceil(h);
            s.b -= std::ceil(h);
        }
    }
    return s;
}

// Turns a point in the box's own space into fixed-point device units: an upright box needs only
// the conversion, a turned one also the transform that DeviceBox left out.
POINT BoxPoint(const ShapeBox& s, double x, double y) {
    if (!s.turned) return POINT{ToFix(x), ToFix(y)};
    double dx, dy;
    s.m.Apply(x, y, &dx, &dy);
    return POINT{ToFix(dx), ToFix(dy)};
}

// Four Béziers round an ellipse of centre (cx, cy) and radii rx, ry, from the
// rightmost point counterclockwise on the page.
void AddEllipse(DevPath& p, const ShapeBox& s, double cx, double cy, double rx, double ry) {
    // Control arm length for a quarter turn, as a share of the radius: 4/3 * tan(pi/8), which is
    // what AddArc's formula gives for a step of pi/2.
    const double k = 0.5522847498;
    auto P = [&](double x, double y) { return BoxPoint(s, x, y); };
    POINT start = P(cx + rx, cy);
    p.MoveTo(start.x, start.y);
    // Since y grows downwards, going to cy - ry first means going up the page, which gives the
    // counterclockwise direction.
    p.BezierTo(P(cx + rx, cy - ry * k), P(cx + rx * k, cy - ry), P(cx, cy - ry));
    p.BezierTo(P(cx - rx * k, cy - ry), P(cx - rx, cy - ry * k), P(cx - rx, cy));
    p.BezierTo(P(cx - rx, cy + ry * k), P(cx - rx * k, cy + ry), P(cx, cy + ry));
    p.BezierTo(P(cx + rx * k, cy + ry), P(cx + rx, cy + ry * k), P(cx + rx, cy));
    p.Close();
}

}  // namespace

}  // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------- lines

WINBASEAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DC_OR(FALSE);
    // The old position must be stored before the next line overwrites it. Both are logical
    // coordinates, kept as given.
    if (lppt) *lppt = dc.a.curPos;
    dc.a.curPos = POINT{x, y};
    // In an open bracket the move also starts a new figure in the path; outside one, only the
    // stored position changes.
    if (dc.pathOpen) {
        POINT f = DevFix(dc, dc.Transform(), x, y);
        dc.path.MoveTo(f.x, f.y);
    }
    return TRUE;
}

// Hands back the position in logical units; a null pointer is accepted and still gives TRUE.
WINBASEAPI BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
    DC_OR(FALSE);
    if (lppt) *lppt = dc.a.curPos;
    return TRUE;
}

namespace {

// Lines that continue from the current position: inside a path they extend
// the current figure.
BOOL StrokeFromCurrent(DcObject& dc, const POINT* pts, size_t n, bool bezier) {
    Xform m = dc.Transform();
    if (dc.pathOpen) {
        // An empty path, or one whose last figure is closed, has no open end to draw from, so a
        // new figure starts at the current position. Otherwise the new points simply carry on the
        // last figure.
        if (dc.path.Empty() || (dc.path.types.back() & PT_CLOSEFIGURE_)) {
            POINT f = DevFix(dc, m, dc.a.curPos.x, dc.a.curPos.y);
            dc.path.MoveTo(f.x, f.y);
        }
    }
    DevPath local;
    // In a bracket p is the DC's own path, so points are added in place. That is why the function
    // returns before Emit below, which would append the path to itself.
    DevPath& p = dc.pathOpen ? dc.path : local;
    if (!dc.pathOpen) {
        POINT f = DevFix(dc, m, dc.a.curPos.x, dc.a.curPos.y);
        p.MoveTo(f.x, f.y);
    }
    if (bezier) {
        // Takes points in threes, two controls and an end point, each curve starting where the
        // last one ended. The bound i + 2 < n keeps an incomplete group from being read.
        for (size_t i = 0; i + 2 < n; i += 3)
            p.BezierTo(DevFix(dc, m, pts[i].x, pts[i].y), DevFix(dc, m, pts[i + 1].x, pts[i + 1].y),
                       DevFix(dc, m, pts[i + 2].x, pts[i + 2].y));
    } else {
        for (size_t i = 0; i < n; ++i) {
            POINT f = DevFix(dc, m, pts[i].x, pts[i].y);
            p.LineTo(f.x, f.y);
        }
    }
    // The position stays in logical units and moves before anything is stroked, so it changes even
    // if the target then fails. With n = 0 it must stay as it is, as there is no last point to
    // read.
    if (n > 0) dc.a.curPos = pts[n - 1];
    if (dc.pathOpen) return TRUE;
    return Emit(dc, p, DrawKind::Stroke);
}

}  // namespace

WINBASEAPI BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    DC_OR(FALSE);
    POINT pt{x, y};
    return StrokeFromCurrent(dc, &pt, 1, false);
}

// Unlike Polyline, this draws from the current position and leaves it at the last point, so a
// single point is enough for a line.
WINBASEAPI BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
    DC_OR(FALSE);
    if (!apt) return FALSE;
    return StrokeFromCurrent(dc, apt, cpt, false);
}

WINBASEAPI BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
    DC_OR(FALSE);
    // The start comes from the current position, so each curve needs exactly three points; 3 and 6
    // are accepted, 4 is refused before anything is drawn.
    if (!apt || cpt % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return StrokeFromCurrent(dc, apt, cpt, true);
}

// Neither reads nor moves the current position, which is why at least two points are needed.
WINBASEAPI BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
    DC_OR(FALSE);
    if (!apt || cpt < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DevPath p;
    AddFigure(dc, p, apt, (size_t)cpt, false);
    return Emit(dc, p, DrawKind::Stroke);
}

// Collects all the polylines in one path and strokes them together. A count below 2 anywhere in
// the list ends the call before Emit, so earlier polylines are not drawn either.
WINBASEAPI BOOL WINAPI PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz) {
    DC_OR(FALSE);
    if (!apt || !asz || csz == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DevPath p;
    size_t at = 0;
    for (DWORD i = 0; i < csz; ++i) {
        if (asz[i] < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        AddFigure(dc, p, apt + at, asz[i], false);
        // Start of the next polyline in the shared point array: counts 3 and 2 use points 0 to 2,
        // then 3 to 4.
        at += asz[i];
    }
    return Emit(dc, p, DrawKind::Stroke);
}

WINBASEAPI BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
    DC_OR(FALSE);
    // One start point plus three for each curve, so valid counts are 4, 7, 10 and so on.
    if (!apt || cpt < 4 || (cpt - 1) % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Xform m = dc.Transform();
    DevPath p;
    POINT f = DevFix(dc, m, apt[0].x, apt[0].y);
    p.MoveTo(f.x, f.y);
    // With 7 points, i takes the values 1 and 4; the second curve starts at point 3, the end of
    // the first.
    for (DWORD i = 1; i + 2 < cpt; i += 3)
        p.BezierTo(DevFix(dc, m, apt[i].x, apt[i].y), DevFix(dc, m, apt[i + 1].x, apt[i + 1].y),
                   DevFix(dc, m, apt[i + 2].x, apt[i + 2].y));
    return Emit(dc, p, DrawKind::Stroke);
}

// ---------------------------------------------------------------- shapes

WINBASEAPI BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
    DC_OR(FALSE);
    if (!apt || cpt < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DevPath p;
    // The figure is closed here, so the caller need not repeat the first point at the end.
    AddFigure(dc, p, apt, (size_t)cpt, true);
    return Emit(dc, p, DrawKind::FillAndStroke);
}

// All polygons go into one path and are painted in a single operation, so the fill takes their
// overlaps into account instead of painting one over another. A bad count stops the call before
// anything is drawn.
WINBASEAPI BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
    DC_OR(FALSE);
    if (!apt || !asz || csz <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DevPath p;
    size_t at = 0;
    for (int i = 0; i < csz; ++i) {
        // The counts are signed; this test also keeps negative ones from reaching the casts to
        // size_t below.
        if (asz[i] < 2) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        AddFigure(dc, p, apt + at, (size_t)asz[i], true);
        at += (size_t)asz[i];
    }
    return Emit(dc, p, DrawKind::FillAndStroke);
}

WINBASEAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DC_OR(FALSE);
    ShapeBox s = DeviceBox(dc, left, top, right, bottom, true);
    // A box of no width ends up with r = l - 1 and draws nothing, which counts as success. A width
    // of one gives r = l and is still drawn. Turned boxes keep their raw corners, so the test does
    // not apply to them.
    if (!s.turned && (s.r < s.l || s.b < s.t)) return TRUE;
    DevPath p;
    POINT a = BoxPoint(s, s.l, s.t), b = BoxPoint(s, s.r, s.t), c = BoxPoint(s, s.r, s.b), d = BoxPoint(s, s.l, s.b);
    p.MoveTo(a.x, a.y);
    p.LineTo(b.x, b.y);
    p.LineTo(c.x, c.y);
    p.LineTo(d.x, d.y);
    p.Close();
    return Emit(dc, p, DrawKind::FillAndStroke);
}

WINBASEAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    DC_OR(FALSE);
    ShapeBox s = DeviceBox(dc, left, top, right, bottom, true);
    if (!s.turned && (s.r < s.l || s.b < s.t)) return TRUE;
    DevPath p;
    // Centre and radii come from the inclusive edges: for 10 to 20 the box is 10 to 19, so the
    // centre is 14.5 and the radius 4.5, and the curve touches pixels 10 and 19.
    AddEllipse(p, s, (s.l + s.r) / 2, (s.t + s.b) / 2, (s.r - s.l) / 2, (s.b - s.t) / 2);
    return Emit(dc, p, DrawKind::FillAndStroke);
}

namespace {

// An elliptic arc counter-clockwise on the page from the radial through
// (xs, ys) to the radial through (xe, ye), as Béziers of at most a quarter
// turn each; equal radials give the whole ellipse.
enum class ArcKind {
    Open,   // Arc
    Pie,    // closed through the centre
    Chord,  // closed by its chord
};

void AddArc(DevPath& p, const ShapeBox& s, double xs, double ys, double xe, double ye, ArcKind kind) {
    double cx = (s.l + s.r) / 2, cy = (s.t + s.b) / 2, rx = (s.r - s.l) / 2, ry = (s.b - s.t) / 2;
    // A flat box adds nothing to the path, and the divisions by rx and ry below need both to be
    // above zero.
    if (rx <= 0 || ry <= 0) return;
    // Angles in the page's counter-clockwise sense (y grows down the page).
    double a0 = std::atan2(-(ys - cy) / ry, (xs - cx) / rx);
    // Dividing by the radii maps the ellipse to a unit circle, so the angle found is the curve
    // parameter where the radial crosses the ellipse. The given point only sets a direction and
    // need not lie on the curve.
    double a1 = std::atan2(-(ye - cy) / ry, (xe - cx) / rx);
    // The sweep is brought into the range above zero up to one full turn. From 90 to 0 degrees the
    // difference is -90, which becomes 270; equal angles give 0, which becomes the full 360.
    double sweep = a1 - a0;
    while (sweep <= 1e-9) sweep += 2 * M_PI;
    if (sweep > 2 * M_PI) sweep -= 2 * M_PI;
    auto E = [&](double a) { return BoxPoint(s, cx + rx * std::cos(a), cy - ry * std::sin(a)); };
    // Number of quarter turns, rounded up: 100 degrees gives two pieces of 50. The small term
    // keeps a sweep that is a hair over an exact quarter from getting an extra piece.
    int n = (int)std::ceil(sweep / (M_PI / 2) - 1e-9);
    if (n < 1) n = 1;
    // For a piece of this angle, k times the derivative at an end point is the distance to its
    // control point.
    double step = sweep / n, k = 4.0 / 3.0 * std::tan(step / 4);
    // A pie starts at the centre and runs along the first radius, so that Close draws the second
    // one. A chord starts on the arc itself, so Close draws the straight line between its ends.
    if (kind == ArcKind::Pie) {
        POINT c = BoxPoint(s, cx, cy);
        p.MoveTo(c.x, c.y);
        POINT st = E(a0);
        p.LineTo(st.x, st.y);
    } else {
        POINT st = E(a0);
        p.MoveTo(st.x, st.y);
    }
    for (int i = 0; i < n; ++i) {
        double t0 = a0 + i * step, t1 = t0 + step;
        double x0 = cx + rx * std::cos(t0), y0 = cy - ry * std::sin(t0);
        double x3 = cx + rx * std::cos(t1), y3 = cy - ry * std::sin(t1);
        // The derivative of (rx cos t, -ry sin t).
        double d0x = -rx * std::sin(t0), d0y = -ry * std::cos(t0);
        double d1x = -rx * std::sin(t1), d1y = -ry * std::cos(t1);
        // Control points are worked out in the box's space and transformed only here. An affine
        // transform of a Bézier's control points gives the transformed curve, so this also holds
        // for turned boxes.
        p.BezierTo(BoxPoint(s, x0 + k * d0x, y0 + k * d0y), BoxPoint(s, x3 - k * d1x, y3 - k * d1y),
                   BoxPoint(s, x3, y3));
    }
    if (kind != ArcKind::Open) p.Close();
}

// The radial points of an arc call in the box's space (device pixels when
// the box is, logical when the transform turns).
void RadialPoint(DcObject& dc, const ShapeBox& s, int x, int y, double* ox, double* oy) {
    if (s.turned) {
        *ox = x;
        *oy = y;
        return;
    }
    // The result is left unrounded, since only the direction from the centre matters and rounding
    // would shift the angle.
    s.m.Apply(x, y, ox, oy);
}

BOOL ArcShape(DcObject& dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind) {
    // Only the closed kinds, pie and chord, are inset for an inside-frame pen; an open arc keeps
    // the full box.
    ShapeBox s = DeviceBox(dc, l, t, r, b, kind != ArcKind::Open);
    if (!s.turned && (s.r < s.l || s.b < s.t)) return TRUE;
    double sx, sy, ex, ey;
    RadialPoint(dc, s, xs, ys, &sx, &sy);
    RadialPoint(dc, s, xe, ye, &ex, &ey);
    DevPath p;
    AddArc(p, s, sx, sy, ex, ey, kind);
    // An open arc encloses no area and is only stroked; pie and chord are also filled with the
    // DC's brush.
    return Emit(dc, p, kind == ArcKind::Open ? DrawKind::Stroke : DrawKind::FillAndStroke);
}

}  // namespace

WINBASEAPI BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    DC_OR(FALSE);
    return ArcShape(dc, x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::Open);
}

WINBASEAPI BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
    DC_OR(FALSE);
    return ArcShape(dc, left, top, right, bottom, xr1, yr1, xr2, yr2, ArcKind::Pie);
}

WINBASEAPI BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    DC_OR(FALSE);
    return ArcShape(dc, x1, y1, x2, y2, x3, y3, x4, y4, ArcKind::Chord);
}

// Draws a line from the current position to the start of a circular arc, then the arc, and leaves
// the position at its end. The circle is laid out in logical space, so a transform with unequal
// scales shows it as an ellipse.
WINBASEAPI BOOL WINAPI AngleArc(HDC hdc, int x, int y, DWORD r, FLOAT StartAngle, FLOAT SweepAngle) {
    DC_OR(FALSE);
    if (r > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Xform m = dc.Transform();
    double a0 = StartAngle * M_PI / 180.0, sweep = SweepAngle * M_PI / 180.0;
    // More than a full turn would only retrace the circle. The sign is kept: a positive sweep runs
    // counterclockwise, a negative one clockwise.
    if (sweep > 2 * M_PI) sweep = 2 * M_PI;
    if (sweep < -2 * M_PI) sweep = -2 * M_PI;
    // Points of the circle in logical space (y down the page, angles counter-clockwise).
    auto L = [&](double a, double* px, double* py) {
        *px = x + (double)r * std::cos(a);
        *py = y - (double)r * std::sin(a);
    };
    auto D = [&](double lx, double ly) { return DevFix(dc, m, lx, ly); };
    DevPath local;
    DevPath& p = dc.pathOpen ? dc.path : local;
    POINT cur = D(dc.a.curPos.x, dc.a.curPos.y);
    // Outside a bracket the local path always needs its start point. Inside one, the move is added
    // only when no open figure is there to continue.
    if (!dc.pathOpen || p.Empty() || (p.types.back() & PT_CLOSEFIGURE_)) p.MoveTo(cur.x, cur.y);
    double sx, sy;
    L(a0, &sx, &sy);
    POINT start = D(sx, sy);
    p.LineTo(start.x, start.y);
    // At least one piece, so that a sweep of zero does not divide by zero below. A sweep of 270
    // degrees gives three pieces of 90.
    int n = std::max(1, (int)std::ceil(std::fabs(sweep) / (M_PI / 2) - 1e-9));
    // For a negative sweep both step and k are negative, so the control points fall on the correct
    // side without a separate case.
    double step = sweep / n, k = 4.0 / 3.0 * std::tan(step / 4);
    double ex = sx, ey = sy;
    // A zero sweep adds no curve; only the line to the start point remains, and ex and ey keep
    // that point.
    for (int i = 0; i < n && sweep != 0; ++i) {
        double t0 = a0 + i * step, t1 = t0 + step, x0, y0, x3, y3;
        L(t0, &x0, &y0);
        L(t1, &x3, &y3);
        double d0x = -(double)r * std::sin(t0), d0y = -(double)r * std::cos(t0);
        double d1x = -(double)r * std::sin(t1), d1y = -(double)r * std::cos(t1);
        p.BezierTo(D(x0 + k * d0x, y0 + k * d0y), D(x3 - k * d1x, y3 - k * d1y), D(x3, y3));
        ex = x3, ey = y3;
    }
    // The stored position is whole logical units, so the arc's exact end is rounded here.
    dc.a.curPos = POINT{(LONG)std::lround(ex), (LONG)std::lround(ey)};
    if (dc.pathOpen) return TRUE;
    return Emit(dc, p, DrawKind::Stroke);
}

WINBASEAPI BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    DC_OR(FALSE);
    ShapeBox s = DeviceBox(dc, left, top, right, bottom, true);
    if (!s.turned && (s.r < s.l || s.b < s.t)) return TRUE;
    // The caller gives the full width of the corner ellipse, hence the half, and its sign is
    // ignored. The cap at half the box keeps corners from overlapping: a width of 20 in a box from
    // 10 to 19 gives 4.5 instead of 10. A turned box is in logical units, so no scale is applied.
    double rx = std::min(std::fabs(width * (s.turned ? 1 : dc.ScaleX())) / 2, (s.r - s.l) / 2);
    double ry = std::min(std::fabs(height * (s.turned ? 1 : dc.ScaleY())) / 2, (s.b - s.t) / 2);
    const double k = 0.5522847498;
    auto P = [&](double x, double y) { return BoxPoint(s, x, y); };
    DevPath p;
    POINT st = P(s.r, s.t + ry);
    p.MoveTo(st.x, st.y);
    // Starts on the right edge below the top corner and goes counterclockwise: top right, top
    // left, bottom left, bottom right. The straight right edge is not added explicitly; Close
    // draws it.
    p.BezierTo(P(s.r, s.t + ry - ry * k), P(s.r - rx + rx * k, s.t), P(s.r - rx, s.t));
    POINT q = P(s.l + rx, s.t);
    p.LineTo(q.x, q.y);
    p.BezierTo(P(s.l + rx - rx * k, s.t), P(s.l, s.t + ry - ry * k), P(s.l, s.t + ry));
    q = P(s.l, s.b - ry);
    p.LineTo(q.x, q.y);
    p.BezierTo(P(s.l, s.b - ry + ry * k), P(s.l + rx - rx * k, s.b), P(s.l + rx, s.b));
    q = P(s.r - rx, s.b);
    p.LineTo(q.x, q.y);
    p.BezierTo(P(s.r - rx + rx * k, s.b), P(s.r, s.b - ry + ry * k), P(s.r, s.b - ry));
    p.Close();
    return Emit(dc, p, DrawKind::FillAndStroke);
}

// ---------------------------------------------------------------- region fills

namespace {

// A logical-space region in device pixels.
Region ToDevice(DcObject& dc, const Region& r) {
    Xform m = dc.Transform();
    // With no scaling or turn, moving the region as a whole is enough and its rectangles need not
    // be rebuilt.
    if (m.m11 == 1 && m.m22 == 1 && m.m12 == 0 && m.m21 == 0) {
        Region out = r;
        out.Offset((LONG)std::lround(m.dx), (LONG)std::lround(m.dy));
        return out;
    }
    Region out;
    for (const RECT& rc : r.Rects()) {
        double x0, y0, x1, y1;
        // Edges are rounded as positions, not as widths, so rectangles that share a logical edge
        // still share it in device pixels, without a gap or overlap.
        m.Apply(rc.left, rc.top, &x0, &y0);
        m.Apply(rc.right, rc.bottom, &x1, &y1);
        out = Region::Combine(out,
                              Region::FromRect((LONG)std::lround(x0), (LONG)std::lround(y0), (LONG)std::lround(x1),
                                               (LONG)std::lround(y1)),
                              RGN_OR);
    }
    return out;
}

// Fills a region already in device pixels with the brush passed in, not the one selected in the
// DC. A null brush paints nothing and succeeds.
BOOL FillDeviceRegion(DcObject& dc, const Region& rgn, HGDIOBJ brush, int rop2) {
    Target* t = dc.DrawTarget();
    if (!t) return dc.kind == DcKind::Info ? FALSE : TRUE;
    DrawState st = MakeDrawState(dc, false, false);
    st.brush = BrushOf(dc, brush);
    if (st.brush.Null()) return TRUE;
    return t->FillRegion(st, rgn, rop2) ? TRUE : FALSE;
}

bool RegionOf(HRGN hrgn, Region* out) {
    auto r = LookupRegion(hrgn);
    if (!r) return false;
    // The region is copied under its own lock, so the caller goes on with a private copy that
    // other threads cannot change. When the lookup fails, out is left as it was.
    std::lock_guard<std::mutex> lock(r->mu);
    *out = r->rgn;
    return true;
}

// Brushes given as a system colour index plus one, as dialog code passes them.
HGDIOBJ SystemColorBrush(HBRUSH hbr, std::shared_ptr<GdiObject>* keep) {
    ULONG_PTR v = (ULONG_PTR)hbr;
    // Values 1 to 31 are taken as a colour index plus one; zero and anything larger pass through
    // as ordinary handles. A value of 6, for example, gives a brush of GetSysColor(5).
    if (v == 0 || v > 31) return hbr;
    // The system colours are the window system's (GetSysColor).
    auto b = std::make_shared<BrushObject>();
    b->color = GetSysColor((int)v - 1);
    // The brush needs a real handle because the callers look brushes up by handle. When keep is
    // set, the caller has to remove that handle after drawing.
    HGDIOBJ h = InsertObject(b);
    *keep = b;
    return h;
}

}  // namespace

WINBASEAPI int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    DC_OR(0);
    if (!lprc) return 0;
    std::shared_ptr<GdiObject> temp;
    // Small index values must become a handle before the lookup below, which would not find them
    // as they stand.
    HGDIOBJ brush = SystemColorBrush(hbr, &temp);
    if (!LookupBrush(brush)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A pattern copy of the rectangle with the given brush, as PatBlt does;
    // the right and bottom edges are not filled.
    BOOL ok = TRUE;
    Target* t = dc.DrawTarget();
    if (!t) {
        ok = dc.kind == DcKind::Info ? FALSE : TRUE;
    } else if (lprc->right > lprc->left && lprc->bottom > lprc->top) {
        Region dev = ToDevice(dc, Region::FromRect(lprc->left, lprc->top, lprc->right, lprc->bottom));
        DrawState st = MakeDrawState(dc, false, false);
        st.brush = BrushOf(dc, brush);
        BltOp op;
        // The blit takes one rectangle, so the bounds of the converted region serve as its
        // destination.
        op.dst = dev.Bounds();
        // The raster operation of PATCOPY: the brush replaces the destination, whatever drawing
        // mode is set in the DC.
        op.rop3 = 0xF0;
        ok = st.brush.Null() || t->Blt(st, op);
    }
    // Only a brush made for this call is removed; one passed in by the caller stays valid.
    if (temp) RemoveObject(brush);
    return ok;
}

WINBASEAPI int WINAPI FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    DC_OR(0);
    if (!lprc) return 0;
    std::shared_ptr<GdiObject> temp;
    HGDIOBJ brush = SystemColorBrush(hbr, &temp);
    if (!LookupBrush(brush)) return 0;
    const RECT& r = *lprc;
    if (r.right <= r.left || r.bottom <= r.top) return TRUE;
    Region outer = Region::FromRect(r.left, r.top, r.right, r.bottom);
    Region inner = Region::FromRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    // With a side of 2 or less, moving both edges in by one leaves no inside, so the frame is the
    // whole rectangle.
    if (r.right - r.left <= 2 || r.bottom - r.top <= 2) inner = Region();
    // The border is cut out in logical units and then converted, so its thickness scales with the
    // transform. R2_COPYPEN makes it ignore the DC's drawing mode, unlike FillRgn.
    BOOL ok = FillDeviceRegion(dc, ToDevice(dc, Region::Combine(outer, inner, RGN_DIFF)), brush, R2_COPYPEN);
    if (temp) RemoveObject(brush);
    return ok;
}

// Needs no brush, as DSTINVERT depends on the destination alone. Reversed edges give negative
// extents, which PatBlt puts in order.
WINBASEAPI BOOL WINAPI InvertRect(HDC hdc, const RECT* lprc) {
    if (!lprc) return FALSE;
    return PatBlt(hdc, lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top, DSTINVERT);
}

WINBASEAPI BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
    DC_OR(FALSE);
    Region rgn;
    if (!RegionOf(hrgn, &rgn) || !LookupBrush(hbr)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The region is given in logical units and converted here; the DC's drawing mode applies.
    return FillDeviceRegion(dc, ToDevice(dc, rgn), hbr, dc.a.rop2);
}

WINBASEAPI BOOL WINAPI PaintRgn(HDC hdc, HRGN hrgn) {
    DC_OR(FALSE);
    Region rgn;
    if (!RegionOf(hrgn, &rgn)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Same as FillRgn, but with the brush selected in the DC.
    return FillDeviceRegion(dc, ToDevice(dc, rgn), dc.a.brush, dc.a.rop2);
}

WINBASEAPI BOOL WINAPI FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
    DC_OR(FALSE);
    Region rgn;
    if (!RegionOf(hrgn, &rgn) || !LookupBrush(hbr) || w <= 0 || h <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The frame is what the region loses when it is shrunk by w and h.
    Region inner = rgn;
    const LONG shifts[4][2] = {{w, 0}, {-w, 0}, {0, h}, {0, -h}};
    for (auto& s : shifts) {
        Region moved = rgn;
        moved.Offset(s[0], s[1]);
        // A point stays inside only if it is still covered after a shift in each of the four
        // directions. For a square from 0 to 10 with w = h = 1 the shifts leave 1 to 9, so the
        // frame is a ring one unit wide.
        inner = inner.Intersect(moved);
    }
    return FillDeviceRegion(dc, ToDevice(dc, Region::Combine(rgn, inner, RGN_DIFF)), hbr, dc.a.rop2);
}

// ---------------------------------------------------------------- paths

WINBASEAPI BOOL WINAPI BeginPath(HDC hdc) {
    DC_OR(FALSE);
    // Starting a bracket discards any earlier path, open or finished. In these functions pathOpen
    // and pathReady are not set together: open means shapes are being collected, ready means the
    // path can be used.
    dc.pathOpen = true;
    dc.pathReady = false;
    dc.path = DevPath{};
    return TRUE;
}

WINBASEAPI BOOL WINAPI EndPath(HDC hdc) {
    DC_OR(FALSE);
    if (!dc.pathOpen) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    // The collected path stays in the DC; from now on drawing goes to the target again and the
    // path waits for one of the calls that use it up.
    dc.pathOpen = false;
    dc.pathReady = true;
    return TRUE;
}

// Succeeds even when there is no path to drop.
WINBASEAPI BOOL WINAPI AbortPath(HDC hdc) {
    DC_OR(FALSE);
    dc.pathOpen = false;
    dc.pathReady = false;
    dc.path = DevPath{};
    return TRUE;
}

WINBASEAPI BOOL WINAPI CloseFigure(HDC hdc) {
    DC_OR(FALSE);
    if (!dc.pathOpen || dc.path.Empty()) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    // The current position does not move. A following LineTo finds the figure closed and starts a
    // new one from that position.
    dc.path.Close();
    return TRUE;
}

namespace {

BOOL UsePath(DcObject& dc, DrawKind kind) {
    if (!dc.pathReady) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    // The path is taken out of the DC before painting, so it is used up even when the target
    // fails, and a second call needs a new bracket.
    DevPath p = std::move(dc.path);
    dc.path = DevPath{};
    dc.pathReady = false;
    if (kind != DrawKind::Stroke) {
        // Filling closes every figure.
        for (size_t i = 0; i < p.types.size(); ++i) {
            // A figure ends at the last point of the path or just before the next move. For move,
            // line, line, move, line the entries 2 and 4 get the close flag. This also runs for
            // FillAndStroke, so the closing edge is stroked; StrokePath leaves open figures open.
            bool last = i + 1 == p.types.size() || (p.types[i + 1] & ~PT_CLOSEFIGURE_) == PT_MOVETO_;
            if (last) p.types[i] |= PT_CLOSEFIGURE_;
        }
    }
    return Emit(dc, p, kind);
}

}  // namespace

WINBASEAPI BOOL WINAPI FillPath(HDC hdc) {
    DC_OR(FALSE);
    return UsePath(dc, DrawKind::Fill);
}

WINBASEAPI BOOL WINAPI StrokePath(HDC hdc) {
    DC_OR(FALSE);
    return UsePath(dc, DrawKind::Stroke);
}

WINBASEAPI BOOL WINAPI StrokeAndFillPath(HDC hdc) {
    DC_OR(FALSE);
    return UsePath(dc, DrawKind::FillAndStroke);
}

WINBASEAPI HRGN WINAPI PathToRegion(HDC hdc) {
    DC_OR(nullptr);
    if (!dc.pathReady) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return nullptr;
    }
    auto r = std::make_shared<RegionObject>();
    r->rgn = ScanFigures(FlattenPath(dc.path), dc.a.fillMode);
    // Path points include the window origin; taking it off gives a region relative to the DC
    // itself.
    r->rgn.Offset(-dc.winOrigin.x, -dc.winOrigin.y);
    // Like painting, the conversion uses the path up.
    dc.path = DevPath{};
    dc.pathReady = false;
    return (HRGN)InsertObject(r);
}

WINBASEAPI BOOL WINAPI SelectClipPath(HDC hdc, int mode) {
    DC_OR(FALSE);
    // The mode is checked before the path is touched, so a call with a bad mode leaves the path
    // ready for another try.
    if (!dc.pathReady || mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    Region rgn = ScanFigures(FlattenPath(dc.path), dc.a.fillMode);
    // The clip is kept relative to the window origin, while path points include it.
    rgn.Offset(-dc.winOrigin.x, -dc.winOrigin.y);
    dc.path = DevPath{};
    dc.pathReady = false;
    if (mode == RGN_COPY || !dc.a.clip) {
        SIZE s = dc.SurfaceSize();
        // Without a clip the whole surface is drawable, so that rectangle stands in for it when
        // combining. A surface of 100 by 80 with origin (10, 5) gives -10, -5, 90, 75, and
        // RGN_DIFF then leaves all of it except the path.
        Region current =
            dc.a.clip ? *dc.a.clip
                      : Region(RECT{-dc.winOrigin.x, -dc.winOrigin.y, s.cx - dc.winOrigin.x, s.cy - dc.winOrigin.y});
        dc.a.clip = mode == RGN_COPY ? rgn : Region::Combine(current, rgn, mode);
    } else {
        dc.a.clip = Region::Combine(*dc.a.clip, rgn, mode);
    }
    return TRUE;
}

// ---------------------------------------------------------------- pixels

WINBASEAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    DC_OR(CLR_INVALID);
    // Only a memory DC with a bitmap has pixels that can be read back here.
    if (dc.kind != DcKind::Memory || !dc.surface) return CLR_INVALID;
    double dx, dy;
    dc.Transform().Apply(x, y, &dx, &dy);
    LONG px = (LONG)std::lround(dx), py = (LONG)std::lround(dy);
    const PixelBuffer& b = dc.surface->px;
    // The bounds must be checked before the pixel is read. A point outside the bitmap or the clip
    // gives CLR_INVALID.
    if (px < 0 || py < 0 || px >= b.Width() || py >= b.Height()) return CLR_INVALID;
    std::optional<Region> clip = dc.SurfaceClip();
    if (clip && !clip->Contains(px, py)) return CLR_INVALID;
    return b.GetColor(px, py);
}

WINBASEAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DC_OR(CLR_INVALID);
    if (dc.kind != DcKind::Memory || !dc.surface) {
        // On a printer a pixel is a one-pixel fill.
        Target* t = dc.DrawTarget();
        if (!t) return CLR_INVALID;
        double dx, dy;
        dc.Transform().Apply(x, y, &dx, &dy);
        LONG px = (LONG)std::lround(dx), py = (LONG)std::lround(dy);
        DrawState st = MakeDrawState(dc, false, false);
        // The state is made without the DC's brush, and a solid one in the requested colour is put
        // in its place.
        st.brush.style = BS_SOLID;
        st.brush.color = color & 0x00FFFFFF;
        // The top byte is cleared from the returned colour, so a successful call cannot be
        // mistaken for CLR_INVALID.
        return t->FillRegion(st, Region(RECT{px, py, px + 1, py + 1}), R2_COPYPEN) ? (color & 0x00FFFFFF) : CLR_INVALID;
    }
    double dx, dy;
    dc.Transform().Apply(x, y, &dx, &dy);
    LONG px = (LONG)std::lround(dx), py = (LONG)std::lround(dy);
    PixelBuffer& b = dc.surface->px;
    if (px < 0 || py < 0 || px >= b.Width() || py >= b.Height()) return CLR_INVALID;
    std::optional<Region> clip = dc.SurfaceClip();
    if (clip && !clip->Contains(px, py)) return CLR_INVALID;
    DWORD v = b.ColorToPixel(color);
    b.Set(px, py, v);
    // Returns the colour actually stored, which can differ from the requested one when the
    // bitmap's format cannot hold it.
    return b.PixelToColor(v);
}

WINBASEAPI BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) {
    return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

// ---------------------------------------------------------------- blits

namespace {

// A logical rectangle (origin and extents) in device pixels; extents keep
// their signs (a negative one mirrors in StretchBlt).
RECT DeviceExtent(DcObject& dc, int x, int y, int w, int h) {
    Xform m = dc.Transform();
    double x0, y0, x1, y1;
    m.Apply(x, y, &x0, &y0);
    // The sum is done in double so that a large x plus w cannot overflow an int. The far corner is
    // transformed and rounded as a point, so adjoining rectangles meet exactly.
    m.Apply((double)x + w, (double)y + h, &x1, &y1);
    return RECT{(LONG)std::lround(x0), (LONG)std::lround(y0), (LONG)std::lround(x1), (LONG)std::lround(y1)};
}

std::shared_ptr<const PixelBuffer> SourcePixels(DcObject& src) {
    if (src.kind != DcKind::Memory || !src.surface) return nullptr;
    // This pointer shares ownership with the bitmap object while pointing at its pixels, so the
    // bitmap stays alive as long as the operation refers to it.
    return std::shared_ptr<const PixelBuffer>(src.surface, &src.surface->px);
}

// Common end of the blit functions: it builds the operation from rectangles already in device
// pixels and fetches only the inputs the raster operations use.
BOOL DoBlt(DcObject& dst, DcObject* src, RECT dRect, RECT sRect, DWORD rop, bool stretch, HBITMAP mask = nullptr,
           POINT maskOrg = POINT{0, 0}) {
    Target* t = dst.DrawTarget();
    if (!t) return dst.kind == DcKind::Info ? FALSE : TRUE;
    // The ternary code sits in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
    BYTE rop3 = (BYTE)((rop >> 16) & 0xFF);
    BltOp op;
    op.dst = dRect;
    op.rop3 = rop3;
    op.stretch = stretch;
    // With a mask, the background operation in the top byte may need the source even when the
    // foreground one does not.
    if (RopUsesSource(rop3) || (mask && RopUsesSource((BYTE)(rop >> 24)))) {
        if (!src) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        op.src = SourcePixels(*src);
        if (!op.src) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        op.srcRect = sRect;
        // These colours come from the source DC, not from the destination.
        op.srcBkColor = src->a.bkColor;
        op.srcTextColor = src->a.textColor;
        op.srcColorTable = src->surface && src->surface->dibSection;
    }
    if (mask) {
        auto bm = LookupBitmap(mask);
        // The mask only selects between two operations for each pixel, so it must have one bit per
        // pixel.
        if (!bm || bm->px.Bpp() != 1) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        op.mask = std::shared_ptr<const PixelBuffer>(bm, &bm->px);
        op.maskOrg = maskOrg;
        op.backRop3 = (BYTE)((rop >> 24) & 0xFF);
    }
    // Either operation may use the pattern. backRop3 has to be set before this line, which is why
    // the mask is handled first.
    bool withBrush = RopUsesPattern(rop3) || (mask && RopUsesPattern(op.backRop3));
    DrawState st = MakeDrawState(dst, false, withBrush);
    if (withBrush && st.brush.Null()) {
        // A null brush paints as black is not what GDI does: the pattern is
        // then white-free zero; keep the destination unchanged instead.
        return TRUE;
    }
    return t->Blt(st, op) ? TRUE : FALSE;
}

}  // namespace

WINBASEAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    DC_OR(FALSE);
    BYTE rop3 = (BYTE)((rop >> 16) & 0xFF);
    // There is no source DC here, so an operation that needs one is refused.
    if (RopUsesSource(rop3)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT r = DeviceExtent(dc, x, y, w, h);
    // A negative extent paints to the other side of the origin: x = 10 with w = -5 covers 5 to 10.
    RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
    return DoBlt(dc, nullptr, n, RECT{}, rop, false);
}

WINBASEAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    DC_OR(FALSE);
    BYTE rop3 = (BYTE)((rop >> 16) & 0xFF);
    // Decided before the source handle is looked up, so hdcSrc may be null for operations such as
    // PATCOPY.
    if (!RopUsesSource(rop3)) return DoBlt(dc, nullptr, DeviceExtent(dc, x, y, cx, cy), RECT{}, rop, false);
    auto srcp = LookupDc(hdcSrc);
    if (!srcp) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::unique_lock<std::recursive_mutex> srcLock(srcp->mu, std::defer_lock);
    // Blitting within one DC must not take a second lock on it; the lock is taken only when the
    // source is a different DC.
    if (srcp.get() != &dc) srcLock.lock();
    RECT d = DeviceExtent(dc, x, y, cx, cy);
    RECT s = DeviceExtent(*srcp, x1, y1, cx, cy);
    // BitBlt copies pixel for pixel: the source takes the destination's size.
    s.right = s.left + (d.right - d.left);
    // Only the source's origin goes through its own transform; a different scale in the source DC
    // does not change how many pixels are copied.
    s.bottom = s.top + (d.bottom - d.top);
    return DoBlt(dc, srcp.get(), d, s, rop, false);
}

WINBASEAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                  int ySrc, int wSrc, int hSrc, DWORD rop) {
    // DC_OR works on a variable called hdc, so the parameter is given that name.
    HDC hdc = hdcDest;
    DC_OR(FALSE);
    BYTE rop3 = (BYTE)((rop >> 16) & 0xFF);
    RECT d = DeviceExtent(dc, xDest, yDest, wDest, hDest);
    if (!RopUsesSource(rop3)) {
        // Without a source there is nothing to mirror, so the signs are dropped. With one, both
        // rectangles keep their signs further down.
        RECT n{std::min(d.left, d.right), std::min(d.top, d.bottom), std::max(d.left, d.right),
               std::max(d.top, d.bottom)};
        return DoBlt(dc, nullptr, n, RECT{}, rop, false);
    }
    auto srcp = LookupDc(hdcSrc);
    if (!srcp) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::unique_lock<std::recursive_mutex> srcLock(srcp->mu, std::defer_lock);
    if (srcp.get() != &dc) srcLock.lock();
    // The source keeps the size its own transform gives it; the ratio to the destination sets the
    // scaling.
    RECT s = DeviceExtent(*srcp, xSrc, ySrc, wSrc, hSrc);
    return DoBlt(dc, srcp.get(), d, s, rop, true);
}

WINBASEAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                               HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
    // Without a mask there is no background area, so the top byte is cleared and the call becomes
    // a plain BitBlt.
    if (!hbmMask) return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop & 0x00FFFFFF);
    HDC hdc = hdcDest;
    DC_OR(FALSE);
    std::shared_ptr<DcObject> srcp;
    // Declared outside the block below so that the source stays locked until the blit is done.
    std::unique_lock<std::recursive_mutex> srcLock;
    RECT d = DeviceExtent(dc, xDest, yDest, width, height);
    RECT s{};
    // The source may be left out; DoBlt reports an error if one of the two operations turns out to
    // need it.
    if (hdcSrc) {
        srcp = LookupDc(hdcSrc);
        if (!srcp) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (srcp.get() != &dc) srcLock = std::unique_lock<std::recursive_mutex>(srcp->mu);
        s = DeviceExtent(*srcp, xSrc, ySrc, width, height);
        s.right = s.left + (d.right - d.left);
        s.bottom = s.top + (d.bottom - d.top);
    }
    // MAKEROP4 puts the background ROP3 in the high byte of the DWORD.
    DWORD rop4 = (rop & 0x00FF0000) | (((rop >> 24) & 0xFF) << 24);
    return DoBlt(dc, srcp.get(), d, s, rop4, false, hbmMask, POINT{xMask, yMask});
}

namespace {

// A DIB given by a caller as a pixel view over its bits (not copied).
bool DibView(const BITMAPINFO* bmi, UINT usage, const void* bits, LONG firstScan, LONG lines,
             std::shared_ptr<PixelBuffer>* out, LONG* fullHeight, bool* topDown) {
    LONG w, h;
    int bpp;
    std::vector<RGBQUAD> colors;
    DWORD masks[3];
    if (!bits || !ReadDibFormat(bmi, usage, &w, &h, &bpp, topDown, &colors, masks)) return false;
    auto px = std::make_shared<PixelBuffer>();
    px->Colors() = colors;
    px->SetMasks(masks[0], masks[1], masks[2]);
    // No more scan lines are read than the DIB has from the first one on.
    LONG n = lines < 0 ? h : std::min<LONG>(lines, h - firstScan);
    // A negative line count asks for the whole DIB. Otherwise a DIB of 100 rows with first scan 90
    // and 20 lines gives 10, and a first scan at or past the end leaves nothing and fails.
    if (n <= 0) return false;
    // The view borrows the caller's bits, so it must not be used after the API call that made it.
    px->Attach(w, n, bpp, *topDown, DibStride(w, bpp), (BYTE*)bits);
    *out = px;
    *fullHeight = h;
    return true;
}

}  // namespace

WINBASEAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                                    int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi,
                                    UINT iUsage, DWORD rop) {
    DC_OR(0);
    std::shared_ptr<PixelBuffer> view;
    LONG fullHeight;
    bool topDown;
    // The arguments 0 and -1 ask for a view of all the rows.
    if (!DibView(lpbmi, iUsage, lpBits, 0, -1, &view, &fullHeight, &topDown)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Target* t = dc.DrawTarget();
    if (!t) return dc.kind == DcKind::Info ? 0 : SrcHeight;
    // Source y of a bottom-up DIB counts from its bottom row.
    LONG top = topDown ? ySrc : fullHeight - (ySrc + SrcHeight);
    BltOp op;
    op.dst = DeviceExtent(dc, xDest, yDest, DestWidth, DestHeight);
    op.src = view;
    // For a bottom-up DIB of 100 rows, ySrc = 10 and SrcHeight = 20 give top = 70, so rows 70 up
    // to 90 counted from the top are used.
    op.srcRect = RECT{xSrc, top, xSrc + SrcWidth, top + SrcHeight};
    op.rop3 = (BYTE)((rop >> 16) & 0xFF);
    op.stretch = true;
    op.srcBkColor = dc.a.bkColor;
    op.srcColorTable = true;
    DrawState st = MakeDrawState(dc, false, RopUsesPattern(op.rop3));
    if (!t->Blt(st, op)) return 0;
    // A negative height mirrors the picture, but the number of lines returned is positive.
    return SrcHeight < 0 ? -SrcHeight : SrcHeight;
}

WINBASEAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                        UINT StartScan, UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi,
                                        UINT ColorUse) {
    DC_OR(0);
    std::shared_ptr<PixelBuffer> view;
    LONG fullHeight;
    bool topDown;
    // Both values are checked against the signed range before they are cast to LONG.
    if (cLines == 0 || cLines > 0x7FFFFFFF || StartScan > 0x7FFFFFFF ||
        !DibView(lpbmi, ColorUse, lpvBits, (LONG)StartScan, (LONG)cLines, &view, &fullHeight, &topDown)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Target* t = dc.DrawTarget();
    if (!t) return dc.kind == DcKind::Info ? 0 : (int)cLines;
    // The bits hold scans StartScan .. StartScan + cLines - 1, counted from the
    // bottom for a bottom-up DIB; the view's row 0 is the topmost of them.
    cLines = (UINT)view->Height();
    // Both the rows present and the rows wanted are expressed from the top of the whole DIB. For
    // 100 bottom-up rows, StartScan 0 with 10 lines holds rows 90 up to 100.
    LONG viewTop = topDown ? (LONG)StartScan : fullHeight - (LONG)StartScan - (LONG)cLines;
    LONG srcTop = topDown ? ySrc : fullHeight - (ySrc + (LONG)h);
    // Only rows both requested and present are drawn. This lets a caller send a picture in bands,
    // with the same destination and source rectangle on each call.
    LONG y0 = std::max(srcTop, viewTop), y1 = std::min(srcTop + (LONG)h, viewTop + (LONG)cLines);
    // A band outside the requested part draws nothing but still counts as processed.
    if (y1 <= y0) return (int)cLines;
    double dx, dy;
    dc.Transform().Apply(xDest, yDest, &dx, &dy);
    // Only the origin is transformed; width and height are used as device pixels, so the picture
    // is not scaled. The offset puts a band in its place: with rows 90 to 100 of a full picture it
    // starts 90 pixels down.
    LONG ox = (LONG)std::lround(dx), oy = (LONG)std::lround(dy) + (y0 - srcTop);
    BltOp op;
    op.dst = RECT{ox, oy, ox + (LONG)w, oy + (y1 - y0)};
    op.src = view;
    // Rows are now counted from the first row of the view, which starts at viewTop within the DIB.
    op.srcRect = RECT{xSrc, y0 - viewTop, xSrc + (LONG)w, y1 - viewTop};
    // The raster operation of SRCCOPY, a plain copy that needs no brush.
    op.rop3 = 0xCC;
    op.srcBkColor = dc.a.bkColor;
    op.srcColorTable = true;
    DrawState st = MakeDrawState(dc, false, false);
    if (!t->Blt(st, op)) return 0;
    return (int)cLines;
}
