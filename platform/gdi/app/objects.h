// GDI objects of the application side (pens, brushes, fonts, bitmaps,
// regions, palettes and device contexts) and the process-wide handle table
// that maps handles to them.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "gdi/app/pixels.h"
#include "gdi/app/region.h"
#include "windef.h"
#include "wingdi.h"

namespace gdi {

struct GdiObject {
    explicit GdiObject(DWORD t) : type(t) {}
    virtual ~GdiObject() = default;
    DWORD type;                    // OBJ_PEN ... OBJ_MEMDC
    bool stock = false;            // never deleted
    std::atomic<int> selected{0};  // references from device contexts (selections and saved states)
    HGDIOBJ handle = nullptr;
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(OBJ_PEN) {}
    DWORD style = PS_SOLID;  // whole style word: PS_ style, end cap, join and type
    LONG width = 0;          // logical units (0: one device pixel)
    COLORREF color = 0;
    bool extended = false;  // made by ExtCreatePen (OBJ_EXTPEN)
    UINT brushStyle = BS_SOLID;
    ULONG_PTR hatch = 0;
    std::vector<DWORD> userStyle;
    bool dcPen = false;  // the stock DC_PEN: colour from the DC
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    ULONG_PTR hatch = 0;
    std::shared_ptr<const PixelBuffer> pattern;  // BS_PATTERN / BS_DIBPATTERN
    bool dcBrush = false;                        // the stock DC_BRUSH
};

struct FontObject : GdiObject {
    FontObject() : GdiObject(OBJ_FONT) {}
    LOGFONTW lf{};
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(OBJ_BITMAP) {}
    PixelBuffer px;
    bool dibSection = false;
    BITMAPINFOHEADER bih{};  // for DIB sections, as created
    HDC owner = nullptr;     // the memory DC it is selected into
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(OBJ_REGION) {}
    std::mutex mu;
    Region rgn;
};

struct PaletteObject : GdiObject {
    PaletteObject() : GdiObject(OBJ_PAL) {}
    std::vector<PALETTEENTRY> entries;
};

// The handle table. Inserting gives the object a new handle; lookups answer a
// shared reference (so an object stays alive while a call uses it) or null
// for a stale handle or one of another type (type 0 takes any type).
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> obj);
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h, DWORD type = 0);
bool RemoveObject(HGDIOBJ h);
size_t LiveObjectCount();

template <class T>
std::shared_ptr<T> Lookup(HGDIOBJ h, DWORD type) {
    return std::static_pointer_cast<T>(LookupObject(h, type));
}
inline std::shared_ptr<PenObject> LookupPen(HGDIOBJ h) {
    auto o = LookupObject(h);
    if (!o || (o->type != OBJ_PEN && o->type != OBJ_EXTPEN)) return nullptr;
    return std::static_pointer_cast<PenObject>(o);
}
inline std::shared_ptr<BrushObject> LookupBrush(HGDIOBJ h) { return Lookup<BrushObject>(h, OBJ_BRUSH); }
inline std::shared_ptr<FontObject> LookupFont(HGDIOBJ h) { return Lookup<FontObject>(h, OBJ_FONT); }
inline std::shared_ptr<BitmapObject> LookupBitmap(HGDIOBJ h) { return Lookup<BitmapObject>(h, OBJ_BITMAP); }
inline std::shared_ptr<RegionObject> LookupRegion(HGDIOBJ h) { return Lookup<RegionObject>(h, OBJ_REGION); }

// The stock object for a GetStockObject index (null for an unknown one).
HGDIOBJ StockObject(int index);
// The 1x1 monochrome bitmap every new memory DC holds.
HBITMAP DefaultBitmap();

// Makes a bitmap object (bits zeroed) and answers its handle.
HBITMAP NewBitmap(LONG width, LONG height, int bpp, const std::vector<RGBQUAD>* colors);

}  // namespace gdi
