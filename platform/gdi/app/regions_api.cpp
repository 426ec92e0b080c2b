// Region functions: creation from rectangles, ellipses and polygons,
// CombineRgn and the queries. Regions are kept in the units they were made
// in; clipping functions take them as device units, FillRgn as logical ones.
#include <cmath>
#include <cstring>

#include "gdi/app/objects.h"
#include "gdi/app/raster.h"
#include "windows.h"

using namespace gdi;

namespace {

// Implements the region calls on top of Region and the rasteriser: creators build the whole pixel
// set first and then register it here, so a rejected argument creates no object. The other calls
// look up the handle and take that object's mutex while they read or change its region. Calls that
// name several regions hold one mutex at a time and work on copies, so two threads naming the same
// regions in opposite order cannot block each other.
HRGN NewRegion(Region r) {
    auto o = std::make_shared<RegionObject>();
    o->rgn = std::move(r);
    return (HRGN)InsertObject(o);
}

}  // namespace

WINBASEAPI HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
    return NewRegion(Region::FromRect(x1, y1, x2, y2));
}

WINBASEAPI HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
    if (!lprect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

WINBASEAPI HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
    double l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    // The ellipse inscribed in the box without its right and bottom edges.
    double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    Figure f;
    f.closed = true;
    // The number of sides grows with the size so that large curves stay smooth: a 100 by 60 box
    // has radii 50 and 30 and gets 160 sides, while tiny ones get 16.
    int k = std::max(16, (int)std::ceil((rx + ry) * 2));
    for (int i = 0; i < k; ++i) {
        double a = 2 * M_PI * i / k;
        f.pts.push_back(PointD{cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    // The outline does not cross itself, so either fill rule would give the same pixels.
    return NewRegion(ScanFigures({f}, ALTERNATE));
}

WINBASEAPI HRGN WINAPI CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode) {
    if (!pptl || !pc || cPoly <= 0 || (iMode != ALTERNATE && iMode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<Figure> figs;
    // Index of the current polygon's first point in the shared array: counts {3, 4} use points 0-2
    // and then 3-6.
    size_t at = 0;
    for (int i = 0; i < cPoly; ++i) {
        if (pc[i] < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        Figure f;
        f.closed = true;
        for (int j = 0; j < pc[i]; ++j) f.pts.push_back(PointD{(double)pptl[at + j].x, (double)pptl[at + j].y});
        at += (size_t)pc[i];
        figs.push_back(std::move(f));
    }
    // The figures are scanned together because the fill mode acts across them: with ALTERNATE, a
    // square inside another leaves a hole.
    return NewRegion(ScanFigures(figs, iMode));
}

WINBASEAPI HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
    // The address of the parameter serves as a count array with one entry, so all argument checks
    // happen in the callee.
    return CreatePolyPolygonRgn(pptl, &cPoint, 1, iMode);
}

WINBASEAPI int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
    auto dst = LookupRegion(hrgnDst);
    auto a = LookupRegion(hrgnSrc1);
    // Copying needs no second source; reusing the first lets a null hrgnSrc2 pass the check below.
    auto b = iMode == RGN_COPY ? a : LookupRegion(hrgnSrc2);
    if (!dst || !a || !b || iMode < RGN_AND || iMode > RGN_COPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    // Working on copies lets the destination also be one of the sources.
    Region ra, rb;
    {
        std::lock_guard<std::mutex> lock(a->mu);
        ra = a->rgn;
    }
    // The same object on both sides needs no second lock, as its region has just been copied.
    if (b == a) {
        rb = ra;
    } else {
        std::lock_guard<std::mutex> lock(b->mu);
        rb = b->rgn;
    }
    Region out = Region::Combine(ra, rb, iMode);
    std::lock_guard<std::mutex> lock(dst->mu);
    dst->rgn = std::move(out);
    // Read while the lock is still held, so the result describes the region stored by this call.
    return dst->rgn.Kind();
}

WINBASEAPI BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
    auto r = LookupRegion(hrgn);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(r->mu);
    // Replaces the contents of the existing object, so the handle keeps its value.
    r->rgn = Region::FromRect(left, top, right, bottom);
    return TRUE;
}

WINBASEAPI int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
    auto r = LookupRegion(hrgn);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    std::lock_guard<std::mutex> lock(r->mu);
    r->rgn.Offset(x, y);
    return r->rgn.Kind();
}

WINBASEAPI int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
    auto r = LookupRegion(hrgn);
    if (!r || !lprc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    std::lock_guard<std::mutex> lock(r->mu);
    *lprc = r->rgn.Bounds();
    return r->rgn.Kind();
}

WINBASEAPI BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
    auto r = LookupRegion(hrgn);
    if (!r) return FALSE;
    std::lock_guard<std::mutex> lock(r->mu);
    return r->rgn.Contains(x, y);
}

WINBASEAPI BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect) {
    auto r = LookupRegion(hrgn);
    if (!r || !lprect) return FALSE;
    // Intersects treats reversed edges as an empty rectangle, so the corners are put in order
    // first.
    RECT rc{std::min(lprect->left, lprect->right), std::min(lprect->top, lprect->bottom),
            std::max(lprect->left, lprect->right), std::max(lprect->top, lprect->bottom)};
    std::lock_guard<std::mutex> lock(r->mu);
    return r->rgn.Intersects(rc);
}

WINBASEAPI BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
    auto a = LookupRegion(hrgn1);
    auto b = LookupRegion(hrgn2);
    if (!a || !b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    // Settles the case of one object under both handles without any locking.
    if (a == b) return TRUE;
    Region ra;
    {
        std::lock_guard<std::mutex> lock(a->mu);
        ra = a->rgn;
    }
    std::lock_guard<std::mutex> lock(b->mu);
    return ra == b->rgn;
}

WINBASEAPI DWORD WINAPI GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData) {
    auto r = LookupRegion(hrgn);
    if (!r) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::vector<RECT> rects;
    RECT bounds;
    {
        // The rectangles and the bounds are taken under one lock so that they describe the same
        // state.
        std::lock_guard<std::mutex> lock(r->mu);
        rects = r->rgn.Rects();
        bounds = r->rgn.Bounds();
    }
    DWORD size = (DWORD)(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    // A null buffer asks for the size: three rectangles need 32 + 3 * 16 = 80 bytes.
    if (!lpRgnData) return size;
    if (nCount < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    lpRgnData->rdh.dwSize = sizeof(RGNDATAHEADER);
    lpRgnData->rdh.iType = RDH_RECTANGLES;
    lpRgnData->rdh.nCount = (DWORD)rects.size();
    lpRgnData->rdh.nRgnSize = (DWORD)(rects.size() * sizeof(RECT));
    lpRgnData->rdh.rcBound = bounds;
    // An empty region has a header only, and data() of an empty vector may be null.
    if (!rects.empty()) std::memcpy(lpRgnData->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return size;
}
