// The handle table, the stock objects and the functions that create, query and
// delete pens, brushes, fonts, bitmaps and palettes. Regions are in
// regions_api.cpp; device contexts in dc.cpp.
#include "gdi/app/objects.h"

#include <cstring>
#include <unordered_map>

#include "windows.h"

namespace gdi {

namespace {

// Guards both the table and g_nextHandle. It is not recursive, so code holding it must not call
// InsertObject, LookupObject or RemoveObject.
std::mutex g_tableMutex;
// The map is created on first use and never destroyed, so handles still resolve while static
// objects are being torn down at exit.
std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>>& Table() {
    static auto* table = new std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>>();
    return *table;
}
// Zero is never the starting value, so a null handle stays distinct. Values go up in steps of 0x10
// and RemoveObject does not give them back, so a stale handle fails its lookup instead of finding
// a newer object.
uintptr_t g_nextHandle = 0x00010000;

}  // namespace

// The table takes a share in obj, which must not be null. The handle is written into the object
// under the lock, before another thread can find it.
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> obj) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    uintptr_t h = g_nextHandle;
    g_nextHandle += 0x10;
    obj->handle = (HGDIOBJ)h;
    Table()[h] = std::move(obj);
    return (HGDIOBJ)h;
}

// Type 0 accepts any object; otherwise the type must match, so a lookup for OBJ_PEN does not find
// an OBJ_EXTPEN. The returned pointer keeps the object alive even if another thread removes the
// handle meanwhile.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h, DWORD type) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = Table().find((uintptr_t)h);
    if (it == Table().end()) return nullptr;
    if (type != 0 && it->second->type != type) {
        // A memory DC answers for OBJ_DC lookups too.
        if (!(type == OBJ_DC && it->second->type == OBJ_MEMDC)) return nullptr;
    }
    return it->second;
}

bool RemoveObject(HGDIOBJ h) {
    // Must be declared before the lock, because locals are destroyed in reverse order. A
    // destructor that came back to the table with the mutex held would deadlock. The object itself
    // lives on while others still share it.
    std::shared_ptr<GdiObject> dying;  // destroyed after the lock is released
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = Table().find((uintptr_t)h);
    if (it == Table().end()) return false;
    dying = std::move(it->second);
    Table().erase(it);
    return true;
}

// Stock objects are left out, so the count covers what callers created and have not yet deleted.
size_t LiveObjectCount() {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    size_t n = 0;
    for (auto& kv : Table())
        if (!kv.second->stock) ++n;
    return n;
}

namespace {

template <class T>
HGDIOBJ Stock(std::shared_ptr<T> obj) {
    // Set before insertion, so no thread can find the object unmarked. The mark makes DeleteObject
    // succeed without removing anything and keeps the object out of LiveObjectCount.
    obj->stock = true;
    return InsertObject(obj);
}

// dc marks the DC_BRUSH entry; its colour here is just the initial one stored in the object.
HGDIOBJ StockBrush(UINT style, COLORREF c, bool dc = false) {
    auto b = std::make_shared<BrushObject>();
    b->style = style;
    b->color = c;
    b->dcBrush = dc;
    return Stock(b);
}
HGDIOBJ StockPen(UINT style, COLORREF c, bool dc = false) {
    auto p = std::make_shared<PenObject>();
    p->style = style;
    p->color = c;
    p->dcPen = dc;
    return Stock(p);
}
HGDIOBJ StockFont(LONG height, LONG weight, BYTE charset, BYTE pitch, const char16_t* face) {
    auto f = std::make_shared<FontObject>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfCharSet = charset;
    f->lf.lfPitchAndFamily = pitch;
    // Copies at most LF_FACESIZE - 1 characters, leaving the last element for the terminator.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) f->lf.lfFaceName[i] = face[i];
    return Stock(f);
}

// The array is indexed directly by the stock constants, of which DC_PEN, 19, is the highest. Index
// 9 has no constant and stays null, so StockObject returns null for it.
struct StockSet {
    HGDIOBJ objs[20] = {};
    HBITMAP defaultBitmap = nullptr;
    StockSet() {
        objs[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
        objs[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
        objs[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
        objs[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
        objs[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
        objs[NULL_BRUSH] = StockBrush(BS_NULL, 0);
        objs[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
        objs[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
        objs[NULL_PEN] = StockPen(PS_NULL, 0);
        objs[OEM_FIXED_FONT] = StockFont(12, FW_NORMAL, SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN, u"Terminal");
        objs[ANSI_FIXED_FONT] = StockFont(12, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, u"Courier");
        objs[ANSI_VAR_FONT] = StockFont(12, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, u"MS Sans Serif");
        objs[SYSTEM_FONT] = StockFont(16, FW_BOLD, SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_SWISS, u"System");
        objs[DEVICE_DEFAULT_FONT] = StockFont(16, FW_NORMAL, SHIFTJIS_CHARSET, VARIABLE_PITCH, u"System");
        objs[SYSTEM_FIXED_FONT] = StockFont(16, FW_NORMAL, SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN, u"FixedSys");
        // A negative height asks for a character height of 12, whereas the positive heights above
        // are cell heights.
        objs[DEFAULT_GUI_FONT] =
            StockFont(-12, FW_NORMAL, SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_SWISS, u"ＭＳ Ｐゴシック");
        auto pal = std::make_shared<PaletteObject>();
        // Copied field by field because RGBQUAD starts with blue and PALETTEENTRY with red.
        for (const RGBQUAD& q : DefaultColorTable(4))
            pal->entries.push_back(PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
        objs[DEFAULT_PALETTE] = Stock(pal);
        objs[DC_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255), true);
        objs[DC_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0), true);
        // The 1x1 monochrome bitmap has no GetStockObject index, so it is kept beside the array.
        // Its one row takes 2 bytes, the smallest WORD-aligned stride.
        auto bm = std::make_shared<BitmapObject>();
        bm->px.Allocate(1, 1, 1, true, 2);
        bm->stock = true;
        defaultBitmap = (HBITMAP)InsertObject(bm);
    }
};

// Built once, on the first call. The constructor inserts objects and so takes g_tableMutex;
// calling this with that mutex held would deadlock.
StockSet& Stocks() {
    static StockSet* s = new StockSet();
    return *s;
}

}  // namespace

HGDIOBJ StockObject(int index) {
    if (index < 0 || index >= 20) return nullptr;
    return Stocks().objs[index];
}

HBITMAP DefaultBitmap() { return Stocks().defaultBitmap; }

// Returns null without setting an error code when the pixels cannot be allocated; CreateBitmap
// sets its own. As an example of the stride, a monochrome row 17 pixels wide needs 3 bytes and is
// padded to 4.
HBITMAP NewBitmap(LONG width, LONG height, int bpp, const std::vector<RGBQUAD>* colors) {
    auto bm = std::make_shared<BitmapObject>();
    if (colors) bm->px.Colors() = *colors;
    // Device-dependent bitmaps keep WORD-aligned rows, top-down (GetBitmapBits).
    if (!bm->px.Allocate(width, height, bpp, true, DdbStride(width, bpp))) return nullptr;
    return (HBITMAP)InsertObject(bm);
}

}  // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------- pens

WINBASEAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    int style = iStyle & PS_STYLE_MASK;
    // PS_USERSTYLE and PS_ALTERNATE lie above PS_INSIDEFRAME and are refused here; ExtCreatePen
    // accepts them.
    if (style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<PenObject>();
    // A pen wider than one unit draws solid whatever its style.
    if (cWidth > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) style = PS_SOLID;
    p->style = (DWORD)style;
    // A negative width is stored as 0. The colour below loses its top byte, so only red, green and
    // blue are kept.
    p->width = cWidth < 0 ? 0 : cWidth;
    p->color = color & 0x00FFFFFF;
    return (HPEN)InsertObject(p);
}

// The width comes from lopnWidth.x alone; y is ignored.
WINBASEAPI HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
    if (!plpen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreatePen((int)plpen->lopnStyle, plpen->lopnWidth.x, plpen->lopnColor);
}

WINBASEAPI HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                                    const DWORD* pstyle) {
    if (!plbrush) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD type = iPenStyle & PS_TYPE_MASK;
    DWORD style = iPenStyle & PS_STYLE_MASK;
    // A cosmetic pen must be exactly 1 wide. PS_USERSTYLE needs 1 to 16 lengths and a pointer to
    // them, and any other style must come with a count of 0.
    if ((type == PS_COSMETIC && cWidth != 1) || style > PS_ALTERNATE ||
        (style == PS_USERSTYLE && (cStyle == 0 || cStyle > 16 || !pstyle)) || (style != PS_USERSTYLE && cStyle != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<PenObject>();
    // The separate type makes GetObjectW answer with an EXTLOGPEN instead of a LOGPEN. The style
    // is stored whole, with its type, cap and join bits, unlike in CreatePen.
    p->type = OBJ_EXTPEN;
    p->extended = true;
    p->style = iPenStyle;
    p->width = (LONG)cWidth;
    p->color = plbrush->lbColor & 0x00FFFFFF;
    p->brushStyle = plbrush->lbStyle;
    p->hatch = plbrush->lbHatch;
    // Copied, so the caller's array need not outlive the call.
    if (style == PS_USERSTYLE) p->userStyle.assign(pstyle, pstyle + cStyle);
    return (HPEN)InsertObject(p);
}

// ---------------------------------------------------------------- brushes

WINBASEAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto b = std::make_shared<BrushObject>();
    b->style = BS_SOLID;
    b->color = color & 0x00FFFFFF;
    return (HBRUSH)InsertObject(b);
}

WINBASEAPI HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<BrushObject>();
    b->style = BS_HATCHED;
    b->color = color & 0x00FFFFFF;
    b->hatch = (ULONG_PTR)iHatch;
    return (HBRUSH)InsertObject(b);
}

WINBASEAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
    auto bm = LookupBitmap(hbm);
    if (!bm || !bm->px.Valid()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto b = std::make_shared<BrushObject>();
    b->style = BS_PATTERN;
    b->pattern = bm->px.Clone();  // the brush keeps its own copy, as GDI does
    // GetObjectW reports this handle as lbHatch. The pattern does not depend on it, so the bitmap
    // may be deleted or redrawn without changing the brush.
    b->hatch = (ULONG_PTR)hbm;
    return (HBRUSH)InsertObject(b);
}

// A packed DIB is one block: header, then masks or colour table, then pixels. No length is passed,
// so the caller must supply a block that holds all of it, including ByteSize() bytes of pixels.
WINBASEAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
    const BITMAPINFO* bmi = (const BITMAPINFO*)lpPackedDIB;
    LONG w, h;
    int bpp;
    bool topDown;
    std::vector<RGBQUAD> colors;
    DWORD masks[3];
    if (!ReadDibFormat(bmi, iUsage, &w, &h, &bpp, &topDown, &colors, masks)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // BI_BITFIELDS has three DWORD masks, 12 bytes. DIB_PAL_COLORS entries are 2-byte indexes, the
    // others 4-byte RGBQUADs. With a 40-byte header and 16 colours the pixels start at 40 + 64 =
    // 104, or at 40 + 32 = 72 with indexes.
    size_t tableBytes = bmi->bmiHeader.biCompression == BI_BITFIELDS ? 12
                        : iUsage == DIB_PAL_COLORS                   ? DibColorCount(bmi->bmiHeader) * 2
                                                                     : DibColorCount(bmi->bmiHeader) * 4;
    if (bpp > 8 && bmi->bmiHeader.biCompression != BI_BITFIELDS) tableBytes = 0;
    const BYTE* bits = (const BYTE*)bmi + bmi->bmiHeader.biSize + tableBytes;
    auto px = std::make_shared<PixelBuffer>();
    px->Colors() = colors;
    px->SetMasks(masks[0], masks[1], masks[2]);
    if (!px->Allocate(w, h, bpp, topDown)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The buffer was allocated with the DIB's own row direction, so the pixels go over in one
    // block without reordering.
    std::memcpy(px->Bits(), bits, px->ByteSize());
    auto b = std::make_shared<BrushObject>();
    b->style = BS_DIBPATTERN;
    b->pattern = px;
    return (HBRUSH)InsertObject(b);
}

WINBASEAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The style decides what lbHatch holds: a hatch number, a bitmap handle or a pointer to a
    // packed DIB, whose colour usage is then in the low word of lbColor. The 8X8 styles share the
    // ordinary creators, so GetObjectW later reports BS_PATTERN or BS_DIBPATTERN for them.
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED: return CreateHatchBrush((int)lb->lbHatch, lb->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8: return CreatePatternBrush((HBITMAP)lb->lbHatch);
    case BS_DIBPATTERNPT:
    case BS_DIBPATTERN8X8: return CreateDIBPatternBrushPt((const void*)lb->lbHatch, lb->lbColor & 0xFFFF);
    case BS_NULL: {
        auto b = std::make_shared<BrushObject>();
        b->style = BS_NULL;
        return (HBRUSH)InsertObject(b);
    }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// ---------------------------------------------------------------- fonts

WINBASEAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<FontObject>();
    f->lf = *lplf;
    // A name that fills the whole array has no terminator, so its last character is cut off here.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return (HFONT)InsertObject(f);
}

WINBASEAPI HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                    DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                    DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                                    LPCWSTR pszFaceName) {
    // Zeroed first, which terminates a shortened face name and leaves it empty when pszFaceName is
    // null.
    LOGFONTW lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    // Compared with 0 before narrowing: a plain cast would turn a true value such as 0x100 into 0.
    lf.lfItalic = (BYTE)(bItalic != 0);
    lf.lfUnderline = (BYTE)(bUnderline != 0);
    lf.lfStrikeOut = (BYTE)(bStrikeOut != 0);
    lf.lfCharSet = (BYTE)iCharSet;
    lf.lfOutPrecision = (BYTE)iOutPrecision;
    lf.lfClipPrecision = (BYTE)iClipPrecision;
    lf.lfQuality = (BYTE)iQuality;
    lf.lfPitchAndFamily = (BYTE)iPitchAndFamily;
    if (pszFaceName)
        for (int i = 0; pszFaceName[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = pszFaceName[i];
    return CreateFontIndirectW(&lf);
}

// ---------------------------------------------------------------- bitmaps

WINBASEAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
    UINT bpp = nPlanes * nBitCount;
    if (nWidth < 0 || nHeight < 0 || nPlanes == 0 || nPlanes > 32 || bpp > 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A zero-sized request answers the 1x1 monochrome stock bitmap.
    if (nWidth == 0 || nHeight == 0) return DefaultBitmap();
    // Planes times bits is rounded up to a supported depth: 2 becomes 4 and 15 becomes 16. A
    // product of 0 gives a monochrome bitmap.
    int fmt = bpp <= 1 ? 1 : bpp <= 4 ? 4 : bpp <= 8 ? 8 : bpp <= 16 ? 16 : bpp <= 24 ? 24 : 32;
    HBITMAP h = NewBitmap(nWidth, nHeight, fmt, nullptr);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (lpBits) {
        auto bm = LookupBitmap(h);
        // Copied as one block, so lpBits must hold ByteSize() bytes in the bitmap's own layout:
        // top-down rows padded to a WORD.
        std::memcpy(bm->px.Bits(), lpBits, bm->px.ByteSize());
    }
    return h;
}

// bmWidthBytes is not used; the rows at bmBits are expected in CreateBitmap's layout.
WINBASEAPI HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm) {
    if (!pbm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

WINBASEAPI LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits) {
    auto bm = LookupBitmap(hbit);
    if (!bm || cb < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const PixelBuffer& px = bm->px;
    // The caller's rows are WORD-aligned even if the bitmap's own are not. A DIB section 3 pixels
    // wide at 24 bits stores 12 bytes a row, but 10 are delivered, so the copy goes row by row.
    LONG rowBytes = DdbStride(px.Width(), px.Bpp());
    LONG total = rowBytes * px.Height();
    // Without a buffer the answer is the size needed, whatever cb is.
    if (!lpvBits) return total;
    LONG n = cb < total ? cb : total;
    BYTE* out = (BYTE*)lpvBits;
    for (LONG y = 0; y < px.Height() && (y * rowBytes) < n; ++y) {
        // The last row may be partial: with 4-byte rows and room for 10 bytes the rows give 4, 4
        // and 2.
        LONG take = n - y * rowBytes < rowBytes ? n - y * rowBytes : rowBytes;
        std::memcpy(out + y * rowBytes, px.Row(y), (size_t)take);
    }
    return n;
}

WINBASEAPI LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits) {
    auto bm = LookupBitmap(hbm);
    // Stock bitmaps are refused because they are shared: a write would show up for every holder of
    // the default bitmap.
    if (!bm || !pvBits || bm->stock) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    PixelBuffer& px = bm->px;
    LONG rowBytes = DdbStride(px.Width(), px.Bpp());
    LONG total = rowBytes * px.Height();
    LONG n = (LONG)cb < total ? (LONG)cb : total;
    const BYTE* in = (const BYTE*)pvBits;
    // The counterpart of the loop in GetBitmapBits, with the same WORD-aligned rows on the
    // caller's side. Pixels beyond the supplied bytes keep their values.
    for (LONG y = 0; y < px.Height() && (y * rowBytes) < n; ++y) {
        LONG take = n - y * rowBytes < rowBytes ? n - y * rowBytes : rowBytes;
        std::memcpy(px.Row(y), in + y * rowBytes, (size_t)take);
    }
    return n;
}

// ---------------------------------------------------------------- common

WINBASEAPI HGDIOBJ WINAPI GetStockObject(int i) { return StockObject(i); }

// Gives the stored type, so a memory DC answers OBJ_MEMDC and an extended pen OBJ_EXTPEN.
WINBASEAPI DWORD WINAPI GetObjectType(HGDIOBJ h) {
    auto o = LookupObject(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return o->type;
}

// Device contexts are refused. A stock object reports success but stays in the table, and a
// selected object fails without an error code being set. Otherwise the handle goes at once, while
// the object lasts as long as someone still shares it.
WINBASEAPI BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    auto o = LookupObject(ho);
    if (!o || o->type == OBJ_DC || o->type == OBJ_MEMDC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (o->stock) return TRUE;
    // An object selected into a device context is not deleted.
    if (o->selected.load() > 0) return FALSE;
    return RemoveObject(ho) ? TRUE : FALSE;
}

namespace {

// A null buffer asks for the size. Otherwise the structure is cut to c bytes and the number copied
// is returned, 0 when c is zero or negative.
int CopyOut(const void* src, int size, int c, LPVOID pv) {
    if (!pv) return size;
    int n = c < size ? c : size;
    if (n <= 0) return 0;
    std::memcpy(pv, src, (size_t)n);
    return n;
}

}  // namespace

WINBASEAPI int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
    auto o = LookupObject(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The stored type alone decides the cast, so an object's type must always match its class.
    switch (o->type) {
    case OBJ_PEN: {
        auto p = std::static_pointer_cast<PenObject>(o);
        LOGPEN lp{};
        lp.lopnStyle = p->style;
        lp.lopnWidth.x = p->width;
        lp.lopnColor = p->color;
        return CopyOut(&lp, sizeof lp, c, pv);
    }
    case OBJ_EXTPEN: {
        auto p = std::static_pointer_cast<PenObject>(o);
        size_t n = p->userStyle.size();
        // Room for at least one style entry, because EXTLOGPEN declares one even when the pen has
        // none. The size reported below counts only the real entries: with 8-byte pointers they
        // start at 28, so 3 of them give 40.
        std::vector<BYTE> buf(offsetof(EXTLOGPEN, elpStyleEntry) + (n ? n : 1) * sizeof(DWORD));
        EXTLOGPEN* e = (EXTLOGPEN*)buf.data();
        e->elpPenStyle = p->style;
        e->elpWidth = (DWORD)p->width;
        e->elpBrushStyle = p->brushStyle;
        e->elpColor = p->color;
        e->elpHatch = p->hatch;
        e->elpNumEntries = (DWORD)n;
        for (size_t i = 0; i < n; ++i) e->elpStyleEntry[i] = p->userStyle[i];
        int size = (int)(offsetof(EXTLOGPEN, elpStyleEntry) + n * sizeof(DWORD));
        return CopyOut(buf.data(), size, c, pv);
    }
    case OBJ_BRUSH: {
        auto b = std::static_pointer_cast<BrushObject>(o);
        LOGBRUSH lb{};
        lb.lbStyle = b->style;
        lb.lbColor = b->color;
        lb.lbHatch = b->hatch;
        return CopyOut(&lb, sizeof lb, c, pv);
    }
    case OBJ_FONT: {
        auto f = std::static_pointer_cast<FontObject>(o);
        return CopyOut(&f->lf, sizeof(LOGFONTW), c, pv);
    }
    case OBJ_PAL: {
        auto p = std::static_pointer_cast<PaletteObject>(o);
        // A palette answers with its entry count alone, as a WORD; the colours are not copied.
        WORD n = (WORD)p->entries.size();
        return CopyOut(&n, sizeof n, c, pv);
    }
    case OBJ_BITMAP: {
        auto bm = std::static_pointer_cast<BitmapObject>(o);
        const PixelBuffer& px = bm->px;
        DIBSECTION ds{};
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = px.Width();
        ds.dsBm.bmHeight = px.Height();
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = (WORD)px.Bpp();
        // A size query on a DIB section names the larger structure; other bitmaps report
        // sizeof(BITMAP) through CopyOut.
        if (bm->dibSection && !pv) return (int)sizeof(DIBSECTION);
        if (bm->dibSection) {
            // DIB section rows are DWORD-aligned, while the other branch reports WORD alignment
            // and leaves bmBits null.
            ds.dsBm.bmWidthBytes = DibStride(px.Width(), px.Bpp());
            // Points at the live pixels, not a copy, so it is valid only while the bitmap exists.
            ds.dsBm.bmBits = (void*)px.Bits();
            ds.dsBmih = bm->bih;
            ds.dsBmih.biSizeImage = (DWORD)px.ByteSize();
            std::memcpy(ds.dsBitfields, px.Masks(), sizeof ds.dsBitfields);
            // A buffer too small for a DIBSECTION falls through and receives just the BITMAP part,
            // with the stride and bits pointer already filled in.
            if (c >= (int)sizeof(DIBSECTION)) return CopyOut(&ds, sizeof ds, c, pv);
        } else {
            ds.dsBm.bmWidthBytes = DdbStride(px.Width(), px.Bpp());
        }
        return CopyOut(&ds.dsBm, sizeof(BITMAP), c, pv);
    }
    // Regions and device contexts have no structure to return here and end in the invalid handle
    // error below.
    case OBJ_REGION:
    case OBJ_DC:
    case OBJ_MEMDC: break;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}
