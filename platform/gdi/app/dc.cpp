// Device contexts: memory DC creation and deletion, object selection, the DC
// attributes, SaveDC/RestoreDC, the logical-to-device transform and clipping.
// Printer DCs are created in printer_dc.cpp and share everything here.
#include "gdi/app/dc.h"

#include <algorithm>
#include <cmath>

#include "gdi/app/font.h"
#include "gdi/app/printer.h"
#include "windows.h"

namespace gdi {

// ---------------------------------------------------------------- transforms

Xform Xform::Then(const Xform& b) const {
    // Points are row vectors: a point passes through this transform first and then through b.
    // Scaling by 2 and then moving by 10 takes x = 3 to 16; in the other order it would be 26.
    Xform c;
    c.m11 = m11 * b.m11 + m12 * b.m21;
    c.m12 = m11 * b.m12 + m12 * b.m22;
    c.m21 = m21 * b.m11 + m22 * b.m21;
    c.m22 = m21 * b.m12 + m22 * b.m22;
    // This transform's own shift is still to be scaled and turned by b, and then b's shift is
    // added.
    c.dx = dx * b.m11 + dy * b.m21 + b.dx;
    c.dy = dx * b.m12 + dy * b.m22 + b.dy;
    return c;
}

bool Xform::Invert(Xform* out) const {
    double det = m11 * m22 - m12 * m21;
    // A determinant this near zero means the plane collapses to a line or point. The caller's *out
    // is left untouched.
    if (std::fabs(det) < 1e-12) return false;
    Xform r;
    r.m11 = m22 / det;
    r.m12 = -m12 / det;
    r.m21 = -m21 / det;
    r.m22 = m11 / det;
    // The inverse shift is the old one sent back through the inverted linear part. With m11 = 2
    // and dx = 10, r.m11 is 0.5 and r.dx is -5, so 16 returns to 3. Collecting the result in r
    // lets out point at this object.
    r.dx = -(dx * r.m11 + dy * r.m21);
    r.dy = -(dx * r.m12 + dy * r.m22);
    *out = r;
    return true;
}

namespace {

// Device units per logical unit for the fixed mapping modes.
bool MetricScale(int mode, double* perInch) {
    // The value is the number of logical units in an inch: MM_LOMETRIC counts tenths of a
    // millimetre, and 25.4 mm make 254. Modes without a fixed scale answer false and leave perInch
    // unset.
    switch (mode) {
    case MM_LOMETRIC: *perInch = 254; return true;
    case MM_HIMETRIC: *perInch = 2540; return true;
    case MM_LOENGLISH: *perInch = 100; return true;
    case MM_HIENGLISH: *perInch = 1000; return true;
    case MM_TWIPS: *perInch = 1440; return true;
    }
    return false;
}

}  // namespace

DcObject::~DcObject() = default;

Xform DcObject::Transform() const {
    Xform m = WindowTransform();
    // Adds the window's place on the surface, giving surface pixels for drawing. Calls that talk
    // to the program in window coordinates, such as LPtoDP, use WindowTransform without this
    // shift.
    m.dx += winOrigin.x;
    m.dy += winOrigin.y;
    return m;
}

std::optional<Region> DcObject::SurfaceClip() const {
    // An empty result means no limit at all, which differs from an empty region, where nothing may
    // be drawn.
    if (!a.clip) return winVisible;
    Region r = *a.clip;
    // The program's clip is kept in window coordinates and must move to surface pixels before it
    // meets winVisible, which is already in them.
    r.Offset(winOrigin.x, winOrigin.y);
    if (winVisible) r = r.Intersect(*winVisible);
    return r;
}

bool SetDcWindow(HDC hdc, POINT origin, const Region* visible) {
    auto dc = LookupDc(hdc);
    // Printer DCs are refused; a window's place on a shared surface applies to memory DCs.
    if (!dc || dc->kind != DcKind::Memory) return false;
    std::lock_guard<std::recursive_mutex> lock(dc->mu);
    // The cached font can stay, since CurrentFont compares just the linear part of the transform.
    dc->winOrigin = origin;
    if (visible)
        dc->winVisible = *visible;
    else
        dc->winVisible.reset();
    return true;
}

Xform DcObject::WindowTransform() const {
    Xform page;
    double sx = 1, sy = 1;
    double perInch;
    // A memory DC has one resolution for both axes; a printer may have two.
    LONG dpiX = logPixelsY, dpiY = logPixelsY;
    if (printer) {
        dpiX = printer->LogPixelsX();
        dpiY = printer->LogPixelsY();
    }
    // The fixed modes have y growing upwards, hence the minus. At 96 dpi in MM_LOMETRIC the point
    // (254, 254) lies 96 pixels right and 96 pixels above the origin. MM_TEXT takes neither branch
    // and keeps the scale of 1.
    if (MetricScale(a.mapMode, &perInch)) {
        sx = dpiX / perInch;
        sy = -dpiY / perInch;
    } else if (a.mapMode == MM_ANISOTROPIC || a.mapMode == MM_ISOTROPIC) {
        // The scale is viewport over window extent; a zero window extent counts as 1 so the
        // division holds.
        sx = (double)a.viewportExt.cx / (a.windowExt.cx ? a.windowExt.cx : 1);
        sy = (double)a.viewportExt.cy / (a.windowExt.cy ? a.windowExt.cy : 1);
        if (a.mapMode == MM_ISOTROPIC) {
            // Both axes take the smaller magnitude so shapes keep their proportions, while each
            // keeps its direction: 2 and -3 become 2 and -2.
            double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = sx < 0 ? -m : m;
            sy = sy < 0 ? -m : m;
        }
    }
    page.m11 = sx;
    page.m22 = sy;
    // Makes the window origin land on the viewport origin. With windowOrg 10, scale 2 and
    // viewportOrg 5 the shift is -15, and logical 10 maps to 5.
    page.dx = a.viewportOrg.x - a.windowOrg.x * sx;
    page.dy = a.viewportOrg.y - a.windowOrg.y * sy;
    // The world transform acts on logical points before the page mapping, and counts in advanced
    // mode alone.
    if (a.graphicsMode == GM_ADVANCED) return a.world.Then(page);
    return page;
}

double DcObject::ScaleX() const {
    Xform m = Transform();
    // The length of a horizontal unit vector after the transform, so a turn does not hide the
    // scale: m11 = 0 and m12 = 2 still give 2.
    return std::hypot(m.m11, m.m12);
}
double DcObject::ScaleY() const {
    Xform m = Transform();
    // The same measure for the vertical unit vector; CurrentFont passes it on when it realizes a
    // font.
    return std::hypot(m.m21, m.m22);
}

SIZE DcObject::SurfaceSize() const {
    // The printer is asked first, here and in the two methods below, so a printer DC does not
    // depend on a selected bitmap.
    if (printer) return printer->SurfaceSize();
    if (surface) return SIZE{surface->px.Width(), surface->px.Height()};
    return SIZE{0, 0};
}

int DcObject::SurfaceBpp() const {
    if (printer) return printer->Bpp();
    if (surface) return surface->px.Bpp();
    return 1;
}

Target* DcObject::DrawTarget() {
    if (printer) return printer->DrawTarget();
    if (kind != DcKind::Memory || !surface) return nullptr;
    // The target is built on first use and kept. Code that replaces the surface or its colour
    // table must reset memTarget, or drawing would go on with the old one.
    if (!memTarget) memTarget = MakeMemoryTarget(surface);
    return memTarget.get();
}

std::shared_ptr<DcObject> LookupDc(HDC hdc) {
    auto o = LookupObject(hdc);
    // The type test must come first, because the cast below is unchecked and other object kinds
    // share the same handle lookup.
    if (!o || (o->type != OBJ_DC && o->type != OBJ_MEMDC)) return nullptr;
    return std::static_pointer_cast<DcObject>(o);
}

namespace {

void Ref(HGDIOBJ h, int delta) {
    if (!h) return;
    auto o = LookupObject(h);
    if (!o) return;
    // Counts the attribute sets that hold the object: the current state of a DC and each saved
    // one.
    o->selected += delta;
    // Once no state holds the bitmap, its owner is cleared, which lets another DC select it.
    if (o->type == OBJ_BITMAP && o->selected.load() <= 0) std::static_pointer_cast<BitmapObject>(o)->owner = nullptr;
}

}  // namespace

void RefAttrs(const DcAttrs& a, int delta) {
    // Each copy of a DcAttrs that is kept needs one +1 call, and each one dropped needs a -1. The
    // clip is held by value and has no count.
    Ref(a.pen, delta);
    Ref(a.brush, delta);
    Ref(a.font, delta);
    Ref(a.bitmap, delta);
    Ref(a.palette, delta);
}

HDC NewMemoryDc(LONG logPixelsY) {
    auto dc = std::make_shared<DcObject>(DcKind::Memory);
    dc->logPixelsY = logPixelsY;
    dc->a.pen = StockObject(BLACK_PEN);
    dc->a.brush = StockObject(WHITE_BRUSH);
    dc->a.font = StockObject(SYSTEM_FONT);
    dc->a.palette = StockObject(DEFAULT_PALETTE);
    // A memory DC starts with a bitmap selected, and surface must name the same bitmap as the
    // handle in the attributes.
    dc->a.bitmap = DefaultBitmap();
    dc->surface = LookupBitmap(dc->a.bitmap);
    RefAttrs(dc->a, +1);
    return (HDC)InsertObject(dc);
}

// ---------------------------------------------------------------- pens and brushes

BrushDesc BrushOf(DcObject& dc, HGDIOBJ h) {
    BrushDesc d;
    auto b = LookupBrush(h);
    // A handle that is not a brush gives the default description.
    if (!b) return d;
    d.style = b->style;
    // The DC brush has no colour of its own, so one stock handle paints differently in each DC.
    // PenOf does the same for the DC pen.
    d.color = b->dcBrush ? dc.a.dcBrushColor : b->color;
    d.hatch = (int)b->hatch;
    d.pattern = b->pattern;
    // The pattern has already been taken from the brush, so both DIB pattern styles can be drawn
    // as one.
    if (d.style == BS_DIBPATTERNPT) d.style = BS_DIBPATTERN;
    return d;
}

PenDesc PenOf(DcObject& dc) {
    PenDesc d;
    auto p = LookupPen(dc.a.pen);
    if (!p) {
        // Without a usable pen no line is drawn, rather than one in a default colour.
        d.style = PS_NULL;
        return d;
    }
    d.style = p->style;
    d.color = p->dcPen ? dc.a.dcPenColor : p->color;
    d.userStyle = p->userStyle;
    // An extended pen states its type in its style bits. A plain pen is judged by width: 0 and 1
    // mean one pixel at any scale.
    bool cosmetic = p->extended ? (p->style & PS_TYPE_MASK) == PS_COSMETIC : p->width <= 1;
    // Other widths are logical and follow the horizontal scale, rounded but at least 1: width 3 at
    // scale 2.5 gives 8, and at scale 0.1 gives 1 instead of vanishing.
    if (cosmetic)
        d.width = 1;
    else
        d.width = std::max<LONG>(1, (LONG)std::lround(p->width * dc.ScaleX()));
    // A wide pen of the plain kind keeps round ends and joins (the style word's
    // 0 values); geometric styles are drawn solid.
    if (d.width > 1 && d.Kind() >= PS_DASH && d.Kind() <= PS_ALTERNATE) d.style = (d.style & ~PS_STYLE_MASK) | PS_SOLID;
    return d;
}

DrawState MakeDrawState(DcObject& dc, bool withPen, bool withBrush) {
    // Gathers what a drawing call needs in one value, so the drawing code does not have to go back
    // to the DC's attributes.
    DrawState st;
    if (withPen)
        st.pen = PenOf(dc);
    else
        st.pen.style = PS_NULL;
    // Without a brush the default description stays in place.
    if (withBrush) st.brush = BrushOf(dc, dc.a.brush);
    st.rop2 = dc.a.rop2;
    st.bkMode = dc.a.bkMode;
    st.bkColor = dc.a.bkColor;
    st.textColor = dc.a.textColor;
    st.brushOrg = dc.a.brushOrg;
    st.fillMode = dc.a.fillMode;
    st.stretchMode = dc.a.stretchMode;
    // The clip is already in surface pixels here, matching points mapped with Transform.
    st.clip = dc.SurfaceClip();
    return st;
}

std::shared_ptr<RealFont> CurrentFont(DcObject& dc) {
    Xform m = dc.Transform();
    // The cached font holds while the font handle and the linear part of the transform are the
    // same. The shift is ignored, because moving text does not change its glyphs.
    if (dc.realFont && dc.realFontOf == dc.a.font && dc.realFontXform.m22 == m.m22 && dc.realFontXform.m11 == m.m11 &&
        dc.realFontXform.m12 == m.m12 && dc.realFontXform.m21 == m.m21)
        return dc.realFont;
    auto f = LookupFont(dc.a.font);
    LOGFONTW lf{};
    // If the handle no longer names a font, the zeroed LOGFONTW is realized instead.
    if (f) lf = f->lf;
    LONG dpi = dc.printer ? dc.printer->LogPixelsY() : dc.logPixelsY;
    dc.realFont = RealFont::Realize(lf, dc.ScaleY(), dpi);
    dc.realFontOf = dc.a.font;
    dc.realFontXform = m;
    return dc.realFont;
}

}  // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------- creation

WINBASEAPI HDC WINAPI CreateCompatibleDC(HDC hdc) {
    // With no source DC the resolution is 96 dpi.
    LONG dpi = 96;
    if (hdc) {
        auto src = LookupDc(hdc);
        if (!src) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // The resolution is all that passes from the source DC; selected objects and attributes
        // start at their defaults. A DC made from a printer DC takes the printer's vertical
        // resolution.
        dpi = src->printer ? src->printer->LogPixelsY() : src->logPixelsY;
    }
    return NewMemoryDc(dpi);
}

WINBASEAPI BOOL WINAPI DeleteDC(HDC hdc) {
    auto dcp = LookupDc(hdc);
    if (!dcp) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Runs while the handle still resolves and before the DC's lock is taken below.
    if (dcp->printer) PrinterDcDeleting(hdc);
    {
        std::lock_guard<std::recursive_mutex> lock(dcp->mu);
        if (dcp->printer) ClosePrinterDevice(*dcp);
        // The current state and each saved one hold their own counts. Without these releases the
        // objects would stay counted as selected, and a bitmap would stay owned by a DC that is
        // gone.
        RefAttrs(dcp->a, -1);
        for (const DcAttrs& s : dcp->saved) RefAttrs(s, -1);
        dcp->saved.clear();
        // Another holder of the shared pointer may still reach this object, so it is left with
        // empty state rather than released handles.
        dcp->a = DcAttrs{};
        dcp->surface.reset();
        dcp->memTarget.reset();
    }
    RemoveObject(hdc);
    return TRUE;
}

WINBASEAPI int WINAPI SaveDC(HDC hdc) {
    DC_OR(0);
    // The copy holds the same handles as the current state, so they are counted once more below.
    dc.saved.push_back(dc.a);
    RefAttrs(dc.a, +1);
    // The new depth is the level number that RestoreDC accepts: the first save returns 1.
    return (int)dc.saved.size();
}

WINBASEAPI BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
    DC_OR(FALSE);
    int n = (int)dc.saved.size();
    // A negative number counts back from the latest save. With 3 saved states, -1 means level 3
    // and -3 means level 1; a positive number is the level itself.
    int target = nSavedDC < 0 ? n + nSavedDC + 1 : nSavedDC;
    if (target < 1 || target > n) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DcAttrs restored = dc.saved[(size_t)target - 1];
    // The target level and those above it leave the stack, so each gives up its counts.
    for (int i = target - 1; i < n; ++i) RefAttrs(dc.saved[(size_t)i], -1);
    dc.saved.resize((size_t)target - 1);
    // Add before releasing. If the restored state holds the current bitmap, the reverse order
    // could take its count to 0 and clear its owner, and the block below would not set it again
    // because the handle has not changed.
    RefAttrs(restored, +1);
    RefAttrs(dc.a, -1);
    HGDIOBJ oldBitmap = dc.a.bitmap;
    dc.a = restored;
    // The surface follows the bitmap handle. The owner is set again, since releasing the saved
    // states may have cleared it.
    if (dc.kind == DcKind::Memory && dc.a.bitmap != oldBitmap) {
        dc.surface = LookupBitmap(dc.a.bitmap);
        if (dc.surface) dc.surface->owner = hdc;
        dc.memTarget.reset();
    }
    // The restored state may have another font or mapping.
    dc.realFont.reset();
    return TRUE;
}

// ---------------------------------------------------------------- selection

WINBASEAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    DC_OR(nullptr);
    auto o = LookupObject(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Pens, brushes and fonts share the swap at the end through this pointer; regions and bitmaps
    // return from their own cases.
    HGDIOBJ* slot = nullptr;
    switch (o->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: slot = &dc.a.pen; break;
    case OBJ_BRUSH: slot = &dc.a.brush; break;
    case OBJ_FONT:
        slot = &dc.a.font;
        dc.realFont.reset();
        break;
    case OBJ_REGION: {
        // A region is copied as the clip and not held, so the answer is the kind of the visible
        // region in place of an old handle.
        int kind = SelectClipRgn(hdc, (HRGN)h);
        return kind == ERROR ? HGDI_ERROR : (HGDIOBJ)(INT_PTR)kind;
    }
    case OBJ_BITMAP: {
        if (dc.kind != DcKind::Memory) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto bm = std::static_pointer_cast<BitmapObject>(o);
        // A bitmap can be in one DC at a time, which keeps two DCs from drawing on it under
        // separate locks. Stock bitmaps are exempt and get no owner.
        if (bm->owner && bm->owner != hdc && !bm->stock) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;  // selected into another DC
        }
        HGDIOBJ old = dc.a.bitmap;
        // Selecting the same bitmap again must not count it twice.
        if (old == h) return old;
        o->selected += 1;
        if (!bm->stock) bm->owner = hdc;
        // If a saved state still holds the old bitmap, its count stays above 0 and it remains
        // owned by this DC.
        Ref(old, -1);
        dc.a.bitmap = h;
        // Handle, surface and target change together: the handle is what the program sees, and the
        // surface is what gets drawn on.
        dc.surface = bm;
        dc.memTarget.reset();
        return old;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
    HGDIOBJ old = *slot;
    // As with bitmaps, a repeated selection leaves the counts alone.
    if (old == h) return old;
    o->selected += 1;
    Ref(old, -1);
    *slot = h;
    return old;
}

WINBASEAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    DC_OR(nullptr);
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc.a.pen;
    case OBJ_BRUSH: return dc.a.brush;
    case OBJ_FONT: return dc.a.font;
    case OBJ_BITMAP: return dc.a.bitmap;
    case OBJ_PAL: return dc.a.palette;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

WINBASEAPI COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) {
    DC_OR(CLR_INVALID);
    COLORREF old = dc.a.dcBrushColor;
    // Keeps the three colour bytes and drops the top one, which can carry palette flags:
    // 0x02112233 is stored as 0x00112233. The other colour setters do the same.
    dc.a.dcBrushColor = color & 0x00FFFFFF;
    return old;
}

WINBASEAPI COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) {
    DC_OR(CLR_INVALID);
    COLORREF old = dc.a.dcPenColor;
    dc.a.dcPenColor = color & 0x00FFFFFF;
    return old;
}

WINBASEAPI BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DC_OR(FALSE);
    if (lppt) *lppt = dc.a.brushOrg;
    // The origin reaches drawing through MakeDrawState; patterns are aligned to it.
    dc.a.brushOrg = POINT{x, y};
    return TRUE;
}

WINBASEAPI BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
    DC_OR(FALSE);
    if (lppt) *lppt = dc.a.brushOrg;
    return TRUE;
}

// ---------------------------------------------------------------- attributes

#define ATTR_SET(Name, field, Type, bad, check)         \
    WINBASEAPI Type WINAPI Set##Name(HDC hdc, Type v) { \
        DC_OR(bad);                                     \
        if (!(check)) {                                 \
            SetLastError(ERROR_INVALID_PARAMETER);      \
            return bad;                                 \
        }                                               \
        Type old = (Type)dc.a.field;                    \
        dc.a.field = v;                                 \
        return old;                                     \
    }                                                   \
    WINBASEAPI Type WINAPI Get##Name(HDC hdc) {         \
        DC_OR(bad);                                     \
        return (Type)dc.a.field;                        \
    }

// Each use makes a setter and getter pair. A setter returns the old value, or the failure value if
// the new one is out of range, and then changes nothing. Character spacing accepts any number, 0
// included, so its failure value is 0x80000000.
ATTR_SET(BkMode, bkMode, int, 0, v == TRANSPARENT || v == OPAQUE)
ATTR_SET(ROP2, rop2, int, 0, v >= R2_BLACK && v <= R2_WHITE)
ATTR_SET(PolyFillMode, fillMode, int, 0, v == ALTERNATE || v == WINDING)
ATTR_SET(StretchBltMode, stretchMode, int, 0, v >= BLACKONWHITE && v <= HALFTONE)
ATTR_SET(TextCharacterExtra, charExtra, int, (int)0x80000000, true)

WINBASEAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    DC_OR(CLR_INVALID);
    COLORREF old = dc.a.textColor;
    dc.a.textColor = color & 0x00FFFFFF;
    return old;
}
WINBASEAPI COLORREF WINAPI GetTextColor(HDC hdc) {
    DC_OR(CLR_INVALID);
    return dc.a.textColor;
}
WINBASEAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    DC_OR(CLR_INVALID);
    COLORREF old = dc.a.bkColor;
    dc.a.bkColor = color & 0x00FFFFFF;
    return old;
}
WINBASEAPI COLORREF WINAPI GetBkColor(HDC hdc) {
    DC_OR(CLR_INVALID);
    return dc.a.bkColor;
}
WINBASEAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    DC_OR(GDI_ERROR);
    UINT old = dc.a.textAlign;
    // Bits outside TA_MASK are dropped without an error, so the getter may answer less than was
    // set.
    dc.a.textAlign = align & TA_MASK;
    return old;
}
WINBASEAPI UINT WINAPI GetTextAlign(HDC hdc) {
    DC_OR(GDI_ERROR);
    return dc.a.textAlign;
}

// ---------------------------------------------------------------- coordinates

WINBASEAPI int WINAPI SetMapMode(HDC hdc, int iMode) {
    DC_OR(0);
    if (iMode < MM_TEXT || iMode > MM_ANISOTROPIC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int old = dc.a.mapMode;
    dc.a.mapMode = iMode;
    // Extents left from earlier use would give an unexpected scale, so entering from a mode
    // without extents starts at 1 to 1. Coming from MM_ANISOTROPIC keeps what the program has set.
    if (iMode == MM_ISOTROPIC && old != MM_ISOTROPIC && old != MM_ANISOTROPIC) {
        dc.a.windowExt = SIZE{1, 1};
        dc.a.viewportExt = SIZE{1, 1};
    }
    dc.realFont.reset();
    return old;
}
WINBASEAPI int WINAPI GetMapMode(HDC hdc) {
    DC_OR(0);
    return dc.a.mapMode;
}
WINBASEAPI int WINAPI SetGraphicsMode(HDC hdc, int iMode) {
    DC_OR(0);
    if (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Back to the compatible mode only with an identity world transform.
    if (iMode == GM_COMPATIBLE) {
        const Xform& w = dc.a.world;
        // The compatible mode ignores the world transform, so leaving a real one behind would
        // silently move the drawing. This refusal returns 0 without setting an error code. Since
        // the transform is the identity at this switch, the cached font remains right.
        if (w.m11 != 1 || w.m12 != 0 || w.m21 != 0 || w.m22 != 1 || w.dx != 0 || w.dy != 0) return 0;
    }
    int old = dc.a.graphicsMode;
    dc.a.graphicsMode = iMode;
    return old;
}
WINBASEAPI int WINAPI GetGraphicsMode(HDC hdc) {
    DC_OR(0);
    return dc.a.graphicsMode;
}

namespace {

Xform FromXFORM(const XFORM& x) { return Xform{x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
XFORM ToXFORM(const Xform& m) {
    // Transforms are computed in double and handed out as FLOAT, so a value read back can be
    // slightly rounded.
    return XFORM{(FLOAT)m.m11, (FLOAT)m.m12, (FLOAT)m.m21, (FLOAT)m.m22, (FLOAT)m.dx, (FLOAT)m.dy};
}

}  // namespace

WINBASEAPI BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* lpxf) {
    DC_OR(FALSE);
    if (!lpxf || dc.a.graphicsMode != GM_ADVANCED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Xform m = FromXFORM(*lpxf), inv;
    // Only whether an inverse exists matters here; inv is thrown away. A world that cannot be
    // undone would make DPtoLP and GetClipBox fail.
    if (!m.Invert(&inv)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc.a.world = m;
    dc.realFont.reset();
    return TRUE;
}
WINBASEAPI BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM lpxf) {
    DC_OR(FALSE);
    if (!lpxf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpxf = ToXFORM(dc.a.world);
    return TRUE;
}
WINBASEAPI BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode) {
    DC_OR(FALSE);
    if (dc.a.graphicsMode != GM_ADVANCED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Xform m;
    switch (mode) {
    // The identity needs no matrix, so lpxf may be null in this mode alone.
    case MWT_IDENTITY: m = Xform{}; break;
    case MWT_LEFTMULTIPLY:
        if (!lpxf) return FALSE;
        // Left means the given matrix acts first. With a world that scales by 2 and a given shift
        // of 10, x = 3 goes to 13 and then 26.
        m = FromXFORM(*lpxf).Then(dc.a.world);
        break;
    case MWT_RIGHTMULTIPLY:
        if (!lpxf) return FALSE;
        // Right means it acts after the current world: the same matrices take 3 to 6 and then 16.
        m = dc.a.world.Then(FromXFORM(*lpxf));
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    Xform inv;
    // The product is tested before it is stored, so a matrix that flattens the plane leaves the
    // old world in force.
    if (!m.Invert(&inv)) return FALSE;
    dc.a.world = m;
    dc.realFont.reset();
    return TRUE;
}

#define ORG_FN(Name, field)                                                 \
    WINBASEAPI BOOL WINAPI Set##Name(HDC hdc, int x, int y, LPPOINT lppt) { \
        DC_OR(FALSE);                                                       \
        if (lppt) *lppt = dc.a.field;                                       \
        dc.a.field = POINT{x, y};                                           \
        return TRUE;                                                        \
    }                                                                       \
    WINBASEAPI BOOL WINAPI Get##Name(HDC hdc, LPPOINT lppt) {               \
        DC_OR(FALSE);                                                       \
        if (lppt) *lppt = dc.a.field;                                       \
        return TRUE;                                                        \
    }
// Each use makes a setter and getter for one origin. The old point is handed out before the new
// one is stored, and an origin only shifts the picture, so the cached font stays.
ORG_FN(ViewportOrgEx, viewportOrg)
ORG_FN(WindowOrgEx, windowOrg)

WINBASEAPI BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DC_OR(FALSE);
    if (lppt) *lppt = dc.a.viewportOrg;
    // Counted in device pixels, because the viewport origin is added after scaling.
    dc.a.viewportOrg.x += x;
    dc.a.viewportOrg.y += y;
    return TRUE;
}
WINBASEAPI BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    DC_OR(FALSE);
    if (lppt) *lppt = dc.a.windowOrg;
    // Counted in logical units. WindowTransform subtracts this origin, so raising it moves the
    // picture towards smaller logical coordinates.
    dc.a.windowOrg.x += x;
    dc.a.windowOrg.y += y;
    return TRUE;
}

#define EXT_FN(Name, field)                                                              \
    WINBASEAPI BOOL WINAPI Set##Name(HDC hdc, int x, int y, LPSIZE lpsz) {               \
        DC_OR(FALSE);                                                                    \
        if (lpsz) *lpsz = dc.a.field;                                                    \
        if (dc.a.mapMode != MM_ISOTROPIC && dc.a.mapMode != MM_ANISOTROPIC) return TRUE; \
        if (x == 0 || y == 0) {                                                          \
            SetLastError(ERROR_INVALID_PARAMETER);                                       \
            return FALSE;                                                                \
        }                                                                                \
        dc.a.field = SIZE{x, y};                                                         \
        dc.realFont.reset();                                                             \
        return TRUE;                                                                     \
    }                                                                                    \
    WINBASEAPI BOOL WINAPI Get##Name(HDC hdc, LPSIZE lpsz) {                             \
        DC_OR(FALSE);                                                                    \
        if (lpsz) *lpsz = dc.a.field;                                                    \
        return TRUE;                                                                     \
    }
// In modes with a fixed scale the setter reports success but changes nothing. In the other two a
// zero extent is refused, since it would give a zero scale or divisor. A new extent changes the
// scale, so the cached font is dropped.
EXT_FN(ViewportExtEx, viewportExt)
EXT_FN(WindowExtEx, windowExt)

WINBASEAPI BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
    DC_OR(FALSE);
    // The window transform is used, so the program sees points relative to its window and not to
    // the shared surface.
    Xform m = dc.WindowTransform();
    for (int i = 0; i < c; ++i) {
        double x, y;
        m.Apply(lppt[i].x, lppt[i].y, &x, &y);
        // Converted in place and rounded to the nearest pixel, halves away from zero: 2.5 becomes
        // 3 and -2.5 becomes -3.
        lppt[i] = POINT{(LONG)std::lround(x), (LONG)std::lround(y)};
    }
    return TRUE;
}

WINBASEAPI BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
    DC_OR(FALSE);
    Xform m;
    // Inverted before any point is touched, so a failure leaves the array as it was.
    if (!dc.WindowTransform().Invert(&m)) return FALSE;
    for (int i = 0; i < c; ++i) {
        double x, y;
        m.Apply(lppt[i].x, lppt[i].y, &x, &y);
        lppt[i] = POINT{(LONG)std::lround(x), (LONG)std::lround(y)};
    }
    return TRUE;
}

// ---------------------------------------------------------------- clipping

namespace {

// A logical rectangle in device pixels (its bounding box when turned).
RECT DeviceRect(DcObject& dc, int left, int top, int right, int bottom) {
    Xform m = dc.WindowTransform();
    // All four corners are mapped because a turn can make any of them the outermost. Taking
    // minimum and maximum also puts the edges in order when an axis is flipped, as y is in the
    // metric modes.
    double xs[4], ys[4];
    m.Apply(left, top, &xs[0], &ys[0]);
    m.Apply(right, top, &xs[1], &ys[1]);
    m.Apply(right, bottom, &xs[2], &ys[2]);
    m.Apply(left, bottom, &xs[3], &ys[3]);
    double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    return RECT{(LONG)std::lround(x0), (LONG)std::lround(y0), (LONG)std::lround(x1), (LONG)std::lround(y1)};
}

// What the DC can draw on, in its device (window) coordinates.
Region SurfaceRegion(DcObject& dc) {
    SIZE s = dc.SurfaceSize();
    Region r(RECT{0, 0, s.cx, s.cy});
    // winVisible is in surface pixels, so the cut must come before the shift to window
    // coordinates. A 200 by 100 surface with winOrigin (50, 20) and no such limit becomes (-50,
    // -20) to (150, 80).
    if (dc.winVisible) r = r.Intersect(*dc.winVisible);
    r.Offset(-dc.winOrigin.x, -dc.winOrigin.y);
    return r;
}

// The pixels drawing may reach: the clip within the surface.
Region VisibleRegion(DcObject& dc) {
    Region surf = SurfaceRegion(dc);
    // The stored clip may reach beyond the surface and stays uncut; the limit is worked out afresh
    // on each call.
    return dc.a.clip ? dc.a.clip->Intersect(surf) : surf;
}

}  // namespace

WINBASEAPI int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
    DC_OR(ERROR);
    // A null region with RGN_COPY takes the clip away. Other modes have nothing to combine with
    // and are refused.
    if (!hrgn) {
        if (mode != RGN_COPY) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return ERROR;
        }
        dc.a.clip.reset();
        return SIMPLEREGION;
    }
    auto r = LookupRegion(hrgn);
    if (!r || mode < RGN_AND || mode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    // The region is copied under its own lock, which is released before the combining. Later
    // changes to hrgn therefore do not reach the DC.
    Region given;
    {
        std::lock_guard<std::mutex> lock(r->mu);
        given = r->rgn;
    }
    if (mode == RGN_COPY) {
        dc.a.clip = given;
    } else {
        // With no clip set, combining starts from the whole drawable surface. The region's
        // coordinates are taken as device pixels and not transformed, unlike the rectangles of
        // IntersectClipRect.
        Region current = dc.a.clip ? *dc.a.clip : SurfaceRegion(dc);
        dc.a.clip = Region::Combine(current, given, mode);
    }
    // The answer describes what can be drawn on, not the stored clip: a clip lying wholly off the
    // surface gives NULLREGION.
    return VisibleRegion(dc).Empty() ? NULLREGION : VisibleRegion(dc).Kind();
}

WINBASEAPI int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

WINBASEAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC_OR(ERROR);
    RECT rc = DeviceRect(dc, left, top, right, bottom);
    Region current = dc.a.clip ? *dc.a.clip : SurfaceRegion(dc);
    // The result can only shrink. Widening the clip again takes RestoreDC or a new region through
    // ExtSelectClipRgn.
    dc.a.clip = current.Intersect(rc);
    return VisibleRegion(dc).Kind();
}

WINBASEAPI int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC_OR(ERROR);
    RECT rc = DeviceRect(dc, left, top, right, bottom);
    Region current = dc.a.clip ? *dc.a.clip : SurfaceRegion(dc);
    // With no clip set, this stores the drawable surface minus the rectangle as an explicit clip,
    // tied to the surface's size at this moment.
    dc.a.clip = Region::Combine(current, Region(rc), RGN_DIFF);
    return VisibleRegion(dc).Kind();
}

WINBASEAPI int WINAPI OffsetClipRgn(HDC hdc, int x, int y) {
    DC_OR(ERROR);
    // With no clip there is nothing to move, and drawing stays limited by the surface alone.
    if (!dc.a.clip) return SIMPLEREGION;
    // The offset is logical: it moves by the transform's linear part.
    Xform m = dc.WindowTransform();
    // The offset is a distance, so the origins must stay out of it. In MM_TWIPS at 96 dpi, x =
    // 1440 moves the clip by 96 pixels.
    double dx = x * m.m11 + y * m.m21, dy = x * m.m12 + y * m.m22;
    dc.a.clip->Offset((LONG)std::lround(dx), (LONG)std::lround(dy));
    return VisibleRegion(dc).Kind();
}

WINBASEAPI int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
    DC_OR(ERROR);
    if (!lprect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    Region vis = VisibleRegion(dc);
    RECT b = vis.Bounds();
    Xform inv;
    // The box is reported in logical units, so the mapping must be undone; if that fails, the
    // caller's rectangle is untouched.
    if (!dc.WindowTransform().Invert(&inv)) return ERROR;
    // A flipped axis swaps the corners on the way back, so the edges are put in order with minimum
    // and maximum before they are stored.
    double x0, y0, x1, y1;
    inv.Apply(b.left, b.top, &x0, &y0);
    inv.Apply(b.right, b.bottom, &x1, &y1);
    *lprect = RECT{(LONG)std::lround(std::min(x0, x1)), (LONG)std::lround(std::min(y0, y1)),
                   (LONG)std::lround(std::max(x0, x1)), (LONG)std::lround(std::max(y0, y1))};
    return vis.Kind();
}

WINBASEAPI int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
    DC_OR(-1);
    auto r = LookupRegion(hrgn);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    // 0 means no clip is set, and the caller's region keeps its content; 1 means it was
    // overwritten, and -1 is an error.
    if (!dc.a.clip) return 0;
    std::lock_guard<std::mutex> lock(r->mu);
    // The program gets its own copy in device coordinates, not cut to the surface.
    r->rgn = *dc.a.clip;
    return 1;
}

WINBASEAPI BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
    DC_OR(FALSE);
    double dx, dy;
    // Mapped to window coordinates, the ones VisibleRegion uses.
    dc.WindowTransform().Apply(x, y, &dx, &dy);
    return VisibleRegion(dc).Contains((LONG)std::lround(dx), (LONG)std::lround(dy));
}

WINBASEAPI BOOL WINAPI RectVisible(HDC hdc, const RECT* lprect) {
    DC_OR(FALSE);
    if (!lprect) return FALSE;
    // A turned rectangle is tested by its bounding box, so the answer can be TRUE when just a
    // corner of that box touches the visible region.
    RECT rc = DeviceRect(dc, lprect->left, lprect->top, lprect->right, lprect->bottom);
    return VisibleRegion(dc).Intersects(rc);
}

WINBASEAPI BOOL WINAPI GdiFlush(void) { return TRUE; }
