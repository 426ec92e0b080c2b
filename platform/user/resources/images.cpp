// Icons and bitmaps: icon groups and images from the modules' resources
// (the image nearest the size asked for, its colours and AND mask read
// within the resource's size), the system's icons (drawn here: error,
// question, warning, information, application), LoadBitmapW, LoadImageW,
// and DrawIconEx. An icon is kept as 32-bit pixels with a transparency
// mask; GetIconInfo makes bitmaps of them on request.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "user/windows/wnd.h"

namespace {

// Turns icon and bitmap resources into pixels and serves them through the Win32 icon calls. An
// icon handle is a key in one table guarded by the user lock, and its record holds a colour array
// and a coverage array, both indexed y * cx + x. Loading runs from resource lookup through choice
// of image, decoding and scaling to the table; drawing, copying and querying start by looking the
// handle up there. Shared icons stay in the table when destroyed, so that repeated loads can
// answer the same handle.
struct Icon {
    int cx = 0, cy = 0;
    int hotX = -1, hotY = -1;     // -1: the centre
    std::vector<uint32_t> rgb;    // 0x00RRGGBB, rows top-down
    std::vector<uint8_t> opaque;  // 1 where the icon covers
    bool shared = false;          // LoadIconW's: DestroyIcon keeps it
};

// The map is allocated once and never freed, so it is still usable while other static objects are
// being destroyed at exit.
std::map<HICON, std::shared_ptr<Icon>>& Icons() {
    static auto* m = new std::map<HICON, std::shared_ptr<Icon>>();
    return *m;
}
// The next handle value, changed only under the lock in Add. It only counts up, so a destroyed
// icon's handle is not given to a later one.
ULONG_PTR g_nextIcon = 0x6F000000;

HICON Add(std::shared_ptr<Icon> ic) {
    user::Guard g(user::Lock());
    HICON h = (HICON)(g_nextIcon++);
    Icons()[h] = std::move(ic);
    return h;
}

// Hands out a shared_ptr, so a caller can go on reading the pixels after the lock is released,
// even if another thread destroys the icon meanwhile. Null for an unknown handle.
std::shared_ptr<Icon> Find(HICON h) {
    user::Guard g(user::Lock());
    auto it = Icons().find(h);
    return it == Icons().end() ? nullptr : it->second;
}

// Reads byte by byte, so the data needs no alignment. The top byte is cast before the shift
// because a value of 0x80 or more would otherwise be shifted into the sign bit of an int.
uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
uint16_t Le16(const BYTE* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

// An icon image: BITMAPINFOHEADER (height counting the mask too), colour
// table, XOR rows and AND rows, bottom-up. Null when damaged.
std::shared_ptr<Icon> FromImage(const BYTE* d, size_t n) {
    if (n < 40 || Le32(d) < 40) return nullptr;
    static const BYTE png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (memcmp(d, png, 8) == 0) return nullptr;  // PNG images are not decoded here
    uint32_t hdr = Le32(d);
    int w = (int)Le32(d + 4), h2 = (int)Le32(d + 8);
    int bpp = Le16(d + 14);
    uint32_t comp = Le32(d + 16), used = Le32(d + 32);
    // The stored height covers the colour rows and the mask rows together, so the limit of 512
    // allows an image 256 high. These bounds also keep the offset arithmetic below small.
    if (w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || comp != 0 || hdr > n) return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
    int h = h2 / 2;
    // A used count of zero means a full table, for example 1 << 4 = 16 entries at 4 bits. Deeper
    // images have no table to skip.
    size_t colors = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
    if (colors > 256) return nullptr;
    size_t pal = hdr, xorOff = pal + colors * 4;
    // Rows are padded to 4 bytes. A 32 x 32 image at 4 bits with a 40-byte header has its colours
    // at 40 + 64 = 104 with a stride of 16, its mask at 104 + 512 = 616 with a stride of 4, and
    // ends at 744.
    size_t xorStride = ((size_t)w * bpp + 31) / 32 * 4, andStride = ((size_t)w + 31) / 32 * 4;
    size_t andOff = xorOff + xorStride * h;
    // This one test covers every row read below, since the mask rows come last. It must stay ahead
    // of the loops, which check nothing but the palette index.
    if (andOff + andStride * h > n) return nullptr;
    auto ic = std::make_shared<Icon>();
    ic->cx = w;
    ic->cy = h;
    ic->rgb.assign((size_t)w * h, 0);
    ic->opaque.assign((size_t)w * h, 0);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up, so the top row, y = 0, comes from stored row h - 1. The mask
        // is flipped in the same way.
        const BYTE* row = d + xorOff + xorStride * (h - 1 - y);
        const BYTE* mrow = d + andOff + andStride * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
            uint32_t c = 0;
            int alpha = -1;
            if (bpp <= 8) {
                // The leftmost pixel sits in the highest bits: at 4 bits x = 0 is the high nibble
                // and x = 1 the low one; at 1 bit x = 0 is bit 7.
                int idx = bpp == 8   ? row[x]
                          : bpp == 4 ? ((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF)
                                     : ((row[x / 8] >> (7 - x % 8)) & 1);
                // An index beyond a shortened colour table leaves the pixel black instead of
                // reading the bytes after the table.
                if ((size_t)idx < colors) {
                    const BYTE* q = d + pal + idx * 4;
                    c = ((uint32_t)q[2] << 16) | (q[1] << 8) | q[0];
                }
            } else {
                const BYTE* p = row + x * (bpp / 8);
                c = ((uint32_t)p[2] << 16) | (p[1] << 8) | p[0];
                if (bpp == 32) alpha = p[3];
            }
            // A 32-bit image whose alpha bytes are all zero is taken to have no alpha channel, and
            // its AND mask decides. One non-zero byte anywhere switches the whole image to alpha.
            if (alpha > 0) anyAlpha = true;
            bool masked = (mrow[x / 8] >> (7 - x % 8)) & 1;
            ic->rgb[(size_t)y * w + x] = c;
            ic->opaque[(size_t)y * w + x] = bpp == 32 && anyAlpha ? (alpha >= 128) : !masked;
        }
    }
    if (bpp == 32 && anyAlpha) {
        // The alpha channel decides; recompute for pixels read before it was seen.
        for (int y = 0; y < h; ++y) {
            const BYTE* row = d + xorOff + xorStride * (h - 1 - y);
            // Coverage is a single bit, so alpha is cut at 128: 127 becomes transparent and 128
            // fully opaque, with no blending.
            for (int x = 0; x < w; ++x) ic->opaque[(size_t)y * w + x] = row[x * 4 + 3] >= 128;
        }
    }
    return ic;
}

// The group's image nearest cx x cy (0: the first).
std::shared_ptr<Icon> FromGroup(HINSTANCE inst, LPCWSTR name, int cx, int cy) {
    HRSRC gr = FindResourceW(inst, name, RT_GROUP_ICON);
    if (!gr) return nullptr;
    const BYTE* g = (const BYTE*)LockResource(LoadResource(inst, gr));
    size_t n = SizeofResource(inst, gr);
    if (!g || n < 6) return nullptr;
    int count = Le16(g + 4);
    // The directory is a 6-byte header and 14 bytes an entry, so three images need 48 bytes.
    // Checking it once here covers the entry reads in the loop and the id read after it.
    if (6 + (size_t)count * 14 > n) return nullptr;
    int best = -1, bestScore = 1 << 30;
    for (int i = 0; i < count; ++i) {
        const BYTE* e = g + 6 + i * 14;
        // The directory holds each side in one byte, where 0 stands for 256.
        int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        int score = cx ? std::abs(w - cx) + std::abs(h - cy) : i;
        // Size is weighted by 64, so one pixel of difference outweighs depths up to 32 bits. Asked
        // for 32 x 32, a 32 x 32 image at 8 bits scores -8 and beats the same size at 4 bits (-4)
        // and a 31 x 32 one at 32 bits (64 - 32 = 32). Equal scores keep the earlier entry.
        score = score * 64 - Le16(e + 6);  // then the deepest colours
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    if (best < 0) return nullptr;
    // The entry ends with the id of the RT_ICON resource that holds the pixels; the group itself
    // has none.
    WORD id = Le16(g + 6 + best * 14 + 12);
    HRSRC ir = FindResourceW(inst, MAKEINTRESOURCEW(id), RT_ICON);
    if (!ir) return nullptr;
    return FromImage((const BYTE*)LockResource(LoadResource(inst, ir)), SizeofResource(inst, ir));
}

// Picks the nearest source pixel by integer division: from 32 to 16 wide, x = 5 reads column 5 *
// 32 / 16 = 10. The result is a new record even at the same size, so the caller may change it
// without touching the source. A size of zero or less also gives a plain copy.
std::shared_ptr<Icon> Scaled(const Icon& s, int cx, int cy) {
    if ((cx == s.cx && cy == s.cy) || cx <= 0 || cy <= 0) return std::make_shared<Icon>(s);
    auto ic = std::make_shared<Icon>();
    ic->cx = cx;
    ic->cy = cy;
    ic->rgb.resize((size_t)cx * cy);
    ic->opaque.resize((size_t)cx * cy);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            size_t from = (size_t)(y * s.cy / cy) * s.cx + (x * s.cx / cx);
            ic->rgb[(size_t)y * cx + x] = s.rgb[from];
            ic->opaque[(size_t)y * cx + x] = s.opaque[from];
        }
    return ic;
}

// The system's icons, drawn with GDI onto a 32 x 32 surface whose
// background colour becomes the transparent part.
std::shared_ptr<Icon> SystemIcon(WORD id) {
    // The colour that marks untouched background. Red and blue are equal in it, so it reads
    // 0xFF00FF both as a COLORREF and as a pixel of the surface, which is what the comparison at
    // the end relies on.
    const COLORREF key = RGB(255, 0, 255);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 32;
    // A negative height makes the rows top-down, the order of Icon's arrays, so the pixels can be
    // copied with one running index.
    bi.bmiHeader.biHeight = -32;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, 32, 32};
    HBRUSH kb = CreateSolidBrush(key);
    FillRect(dc, &all, kb);
    DeleteObject(kb);
    COLORREF fill = RGB(0, 84, 227), ink = RGB(255, 255, 255);
    const char16_t* mark = u"i";
    bool triangle = false, window = false;
    switch (id) {
    case 32513: fill = RGB(200, 30, 30), mark = u"×"; break;
    case 32514: mark = u"?"; break;
    case 32515: fill = RGB(240, 200, 0), ink = RGB(0, 0, 0), mark = u"!", triangle = true; break;
    case 32516: break;
    // The remaining ids that LoadIconSized lets through, 32512 and 32517, share the window
    // picture.
    default: window = true; break;
    }
    HBRUSH b = CreateSolidBrush(fill);
    HPEN p = CreatePen(PS_SOLID, 1, triangle ? RGB(120, 100, 0) : fill);
    HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
    if (window) {
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        SelectObject(dc, white);
        Rectangle(dc, 2, 4, 30, 28);
        SelectObject(dc, b);
        // The second rectangle uses the fill colour and covers only the top six rows, which makes
        // the title bar of the little window.
        Rectangle(dc, 2, 4, 30, 10);
        SelectObject(dc, ob);
        DeleteObject(white);
    } else if (triangle) {
        POINT t[3] = {{16, 1}, {31, 29}, {1, 29}};
        Polygon(dc, t, 3);
    } else {
        Ellipse(dc, 1, 1, 31, 31);
    }
    if (!window) {
        LOGFONTW lf{};
        lf.lfHeight = -22;
        lf.lfWeight = FW_BOLD;
        const char16_t face[] = u"Arial";
        memcpy(lf.lfFaceName, face, sizeof(face));
        HFONT f = CreateFontIndirectW(&lf);
        HGDIOBJ of = SelectObject(dc, f);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ink);
        // The triangle is wide at its base, so its mark is centred in a box that starts lower, at
        // 6 instead of 2.
        RECT tr{0, triangle ? 6 : 2, 32, 32};
        DrawTextW(dc, mark, -1, &tr, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, of);
        DeleteObject(f);
    }
    // The pen and brush must be out of the DC before they are deleted, because GDI does not delete
    // an object that is still selected.
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(b);
    DeleteObject(p);
    // GDI may batch its drawing, so it has to be flushed before the surface's memory is read
    // directly.
    GdiFlush();
    auto ic = std::make_shared<Icon>();
    ic->cx = ic->cy = 32;
    ic->rgb.resize(1024);
    ic->opaque.resize(1024);
    const uint32_t* px = (const uint32_t*)bits;
    for (int i = 0; i < 1024; ++i) {
        uint32_t v = px[i] & 0xFFFFFF;
        ic->rgb[i] = v;
        ic->opaque[i] = v != 0xFF00FF;
    }
    // LoadIconSized remembers the handle of this icon, so DestroyIcon must not remove it.
    ic->shared = true;
    // The pixel memory belongs to the bitmap, so it is released only after the copy above, and
    // after the bitmap has left the DC.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
    return ic;
}

// Handles both system icons (no module and a numeric name) and icon groups of a module. A width or
// height of zero means no scaling.
HICON LoadIconSized(HINSTANCE inst, LPCWSTR name, int cx, int cy, bool shared) {
    std::shared_ptr<Icon> ic;
    if (!inst && IS_INTRESOURCE(name)) {
        static std::map<WORD, HICON>* system = new std::map<WORD, HICON>();
        WORD id = (WORD)(ULONG_PTR)name;
        if (id < 32512 || id > 32517) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        // Held while drawing too, so that two threads cannot both create the same system icon.
        // Find and Add take the lock again inside, which requires it to be recursive.
        user::Guard g(user::Lock());
        auto it = system->find(id);
        if (it != system->end() && Find(it->second) && (cx == 0 || cx == 32)) return it->second;
        ic = SystemIcon(id);
        if (!ic) return nullptr;
        // Another size gets a new handle on each call and is not remembered. Scaled leaves its
        // shared flag clear, so DestroyIcon really frees it.
        if (cx && cy && (cx != 32 || cy != 32)) {
            ic = Scaled(*ic, cx, cy);
            return Add(ic);
        }
        HICON h = Add(ic);
        (*system)[id] = h;
        return h;
    }
    // A shared load of an icon group already loaded at this size answers
    // the handle it had (LoadIconW's and LR_SHARED's), so drawing code may
    // load an icon each time it paints. The group's data tells two modules
    // loaded one after the other at one address apart.
    HRSRC gr = FindResourceW(inst, name, RT_GROUP_ICON);
    const void* group = gr ? LockResource(LoadResource(inst, gr)) : nullptr;
    static auto* sharedIcons = new std::map<std::tuple<HINSTANCE, const void*, int, int>, HICON>();
    const auto key = std::make_tuple(inst, group, cx, cy);
    if (shared && group) {
        user::Guard g(user::Lock());
        auto it = sharedIcons->find(key);
        // The remembered handle counts only while the icon table still holds it; otherwise the
        // icon is loaded again and the entry replaced.
        if (it != sharedIcons->end() && Icons().count(it->second)) return it->second;
    }
    ic = FromGroup(inst, name, cx, cy);
    if (!ic) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (cx && cy) ic = Scaled(*ic, cx, cy);
    // Set after scaling, because Scaled builds a fresh record whose flag is clear.
    ic->shared = shared;
    HICON h = Add(ic);
    if (shared && group) {
        user::Guard g(user::Lock());
        (*sharedIcons)[key] = h;
    }
    return h;
}

// Builds a bitmap from a DIB as a resource stores it: header, colour table, then rows. Null when
// the sizes in the header do not fit the n bytes given.
HBITMAP BitmapFromDib(const BYTE* d, size_t n) {
    if (!d || n < 40) return nullptr;
    uint32_t hdr = Le32(d);
    int w = (int)Le32(d + 4), h = (int)Le32(d + 8);
    int bpp = Le16(d + 14);
    uint32_t used = Le32(d + 32);
    // A negative height is accepted here, unlike in icons: it means top-down rows. The section is
    // created from the same header, so the rows can be copied in stored order either way.
    if (hdr < 40 || hdr > n || w <= 0 || w > 16384 || h == 0 || std::abs(h) > 16384) return nullptr;
    size_t colors = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
    // Rounds a row up to 4 bytes: 10 pixels at 24 bits are 240 bits, and (240 + 31) / 32 * 4 = 32
    // bytes.
    size_t stride = ((size_t)w * bpp + 31) / 32 * 4;
    size_t bitsOff = hdr + colors * 4;
    // Must come before CreateDIBSection, which reads the colour table straight from the resource.
    if (colors > 256 || bitsOff + stride * std::abs(h) > n) return nullptr;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, (const BITMAPINFO*)d, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bm && bits) memcpy(bits, d + bitsOff, stride * std::abs(h));
    return bm;
}

HBITMAP MaskBitmap(const Icon& ic) {
    // CreateBitmap wants rows padded to 2 bytes, not 4 as in a DIB: 20 pixels take (20 + 15) / 16
    // * 2 = 4 bytes. A set bit marks a transparent pixel, the reverse of Icon's opaque.
    size_t stride = ((size_t)ic.cx + 15) / 16 * 2;
    std::vector<BYTE> bits(stride * ic.cy, 0);
    for (int y = 0; y < ic.cy; ++y)
        for (int x = 0; x < ic.cx; ++x)
            if (!ic.opaque[(size_t)y * ic.cx + x]) bits[y * stride + x / 8] |= 0x80 >> (x % 8);
    return CreateBitmap(ic.cx, ic.cy, 1, 1, bits.data());
}

// Puts the one-bit coverage into the alpha byte, 255 or 0, so the shape survives in the colour
// bitmap even without the mask.
HBITMAP ColorBitmap(const Icon& ic) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = ic.cx;
    bi.bmiHeader.biHeight = -ic.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bm && bits)
        for (size_t i = 0; i < ic.rgb.size(); ++i) ((uint32_t*)bits)[i] = ic.rgb[i] | (ic.opaque[i] ? 0xFF000000u : 0);
    return bm;
}

}  // namespace

WINBASEAPI HICON WINAPI LoadIconW(HINSTANCE inst, LPCWSTR name) {
    return LoadIconSized(inst, name, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), true);
}

WINBASEAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE inst, LPCWSTR name) {
    if (!inst) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;  // the system's bitmaps (OBM_*) are not drawn here
    }
    HRSRC r = FindResourceW(inst, name, RT_BITMAP);
    if (!r) return nullptr;
    HBITMAP bm = BitmapFromDib((const BYTE*)LockResource(LoadResource(inst, r)), SizeofResource(inst, r));
    if (!bm) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return bm;
}

WINBASEAPI HANDLE WINAPI LoadImageW(HINSTANCE inst, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    // Refused first, because with this flag the name is a file path and not a resource name.
    if (flags & LR_LOADFROMFILE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    switch (type) {
    case IMAGE_BITMAP: return LoadBitmapW(inst, name);
    case IMAGE_ICON:
        if (cx == 0 && (flags & LR_DEFAULTSIZE)) cx = GetSystemMetrics(SM_CXICON);
        if (cy == 0 && (flags & LR_DEFAULTSIZE)) cy = GetSystemMetrics(SM_CYICON);
        // A missing height takes the width. With both zero, FromGroup picks by order in the group
        // and the image keeps its own size.
        return LoadIconSized(inst, name, cx, cy ? cy : cx, (flags & LR_SHARED) != 0);
    case IMAGE_CURSOR: return LoadCursorW(inst, name);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// Copies the pixels out of the caller's bitmaps, which stay the caller's to delete. The new icon
// is not shared, so DestroyIcon frees it.
WINBASEAPI HICON WINAPI CreateIconIndirect(PICONINFO ii) {
    if (!ii || !ii->hbmMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    BITMAP bm{};
    if (!GetObjectW(ii->hbmMask, sizeof(bm), &bm)) return nullptr;
    // Without a colour bitmap the mask holds two images stacked, so a 32 x 64 mask describes a 32
    // x 32 icon.
    int w = bm.bmWidth, h = ii->hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    if (w <= 0 || h <= 0) return nullptr;
    auto ic = std::make_shared<Icon>();
    ic->cx = w;
    ic->cy = h;
    ic->hotX = (int)ii->xHotspot;
    ic->hotY = (int)ii->yHotspot;
    ic->rgb.assign((size_t)w * h, 0);
    // Starts fully covered and black, which is what remains if GetDIBits fails on either bitmap.
    ic->opaque.assign((size_t)w * h, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> px((size_t)w * h);
    if (ii->hbmColor && GetDIBits(dc, ii->hbmColor, 0, h, px.data(), &bi, DIB_RGB_COLORS))
        for (size_t i = 0; i < px.size(); ++i) ic->rgb[i] = px[i] & 0xFFFFFF;
    // Read as 32-bit pixels, a clear mask bit comes out black and means covered; a set bit comes
    // out white and means transparent. The buffer can be reused because the colours were already
    // copied.
    if (GetDIBits(dc, ii->hbmMask, 0, h, px.data(), &bi, DIB_RGB_COLORS))
        for (size_t i = 0; i < px.size(); ++i) ic->opaque[i] = (px[i] & 0xFFFFFF) == 0;
    DeleteDC(dc);
    return Add(ic);
}

WINBASEAPI BOOL WINAPI GetIconInfo(HICON h, PICONINFO ii) {
    auto ic = Find(h);
    if (!ic || !ii) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    ii->fIcon = TRUE;
    // An unset hotspot is answered as the centre, 16 for a 32-pixel side. Both bitmaps are new on
    // each call, and the caller has to delete them.
    ii->xHotspot = (DWORD)(ic->hotX >= 0 ? ic->hotX : ic->cx / 2);
    ii->yHotspot = (DWORD)(ic->hotY >= 0 ? ic->hotY : ic->cy / 2);
    ii->hbmMask = MaskBitmap(*ic);
    ii->hbmColor = ColorBitmap(*ic);
    return TRUE;
}

WINBASEAPI HICON WINAPI CopyIcon(HICON h) {
    auto ic = Find(h);
    if (!ic) return nullptr;
    auto c = std::make_shared<Icon>(*ic);
    // The copy belongs to the caller, so it must be destroyable even when the source is shared.
    c->shared = false;
    return Add(c);
}

WINBASEAPI BOOL WINAPI DestroyIcon(HICON h) {
    user::Guard g(user::Lock());
    auto it = Icons().find(h);
    if (it == Icons().end()) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    // A shared icon reports success but stays, since later loads may return the same handle.
    if (!it->second->shared) Icons().erase(it);
    return TRUE;
}

WINBASEAPI BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON h, int cx, int cy, UINT, HBRUSH flicker, UINT flags) {
    auto ic = Find(h);
    if (!ic || !hdc) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : ic->cx;
    if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : ic->cy;
    // Fills the whole target rectangle first, so the brush shows through wherever the icon is
    // transparent.
    if (flicker) {
        RECT r{x, y, x + cx, y + cy};
        FillRect(hdc, &r, flicker);
    }
    for (int j = 0; j < cy; ++j)
        for (int i = 0; i < cx; ++i) {
            // Samples the nearest pixel as Scaled does: a 32-pixel icon drawn 48 wide reads column
            // 47 * 32 / 48 = 31 at its right edge.
            size_t k = (size_t)(j * ic->cy / cy) * ic->cx + (i * ic->cx / cx);
            bool on = ic->opaque[k];
            // DI_NORMAL is the image and mask bits together, so this holds only when the mask
            // alone is asked for. It is drawn black where the icon covers and white elsewhere.
            if ((flags & DI_NORMAL) == DI_MASK) {
                SetPixelV(hdc, x + i, y + j, on ? RGB(0, 0, 0) : RGB(255, 255, 255));
                continue;
            }
            // With the image bit alone, transparent pixels are painted too, in their stored
            // colour.
            if (!on && (flags & DI_MASK)) continue;
            uint32_t c = ic->rgb[k];
            // Stored pixels have red in the high byte and a COLORREF has it in the low one, so the
            // channels are taken apart and put together again.
            SetPixelV(hdc, x + i, y + j, RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        }
    return TRUE;
}

WINBASEAPI BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON h) {
    // Zero sizes without DI_DEFAULTSIZE draw the icon at its own size.
    return DrawIconEx(hdc, x, y, h, 0, 0, 0, nullptr, DI_NORMAL);
}
