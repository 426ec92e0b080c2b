// Bitmap functions that involve formats: compatible bitmaps, DIB sections,
// CreateDIBitmap, and the DIB transfers GetDIBits and SetDIBits with their
// conversions between pixel formats.
#include <cstring>

#include "gdi/app/dc.h"
#include "gdi/app/printer.h"
#include "windows.h"

using namespace gdi;

namespace {

// Copies rows between a bitmap and a DIB of another format, converting each
// pixel through its colour.
void ConvertRow(const PixelBuffer& src, LONG sy, PixelBuffer& dst, LONG dy, LONG width) {
    // Above 8 bits a pixel's value gets its meaning from the masks alone, so equal depth and equal
    // masks let the row be copied as raw bytes. The count rounds up to whole bytes: 5 pixels of 24
    // bits are 120 bits, so 15 bytes. Indexed formats stay out because their values also depend on
    // the colour table.
    if (src.Bpp() == dst.Bpp() && src.Bpp() > 8 && std::equal(src.Masks(), src.Masks() + 3, dst.Masks())) {
        std::memcpy(dst.Row(dy), src.Row(sy), (size_t)((width * src.Bpp() + 7) / 8));
        return;
    }
    // With identical tables the index itself is copied. A trip through the colour could not tell
    // two entries of the same colour apart and might land on the other index.
    bool sameTable = src.Bpp() == dst.Bpp() && src.Bpp() <= 8 && src.Colors().size() == dst.Colors().size() &&
                     std::memcmp(src.Colors().data(), dst.Colors().data(), src.Colors().size() * sizeof(RGBQUAD)) == 0;
    for (LONG x = 0; x < width; ++x) {
        DWORD v = src.Get(x, sy);
        dst.Set(x, dy, sameTable ? v : dst.ColorToPixel(src.PixelToColor(v)));
    }
}

}  // namespace

WINBASEAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    if (cx < 0 || cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Without a DC there is no format to follow, so the bitmap gets 32 bits and no colour table.
    int bpp = 32;
    std::vector<RGBQUAD> colors;
    if (hdc) {
        auto dc = LookupDc(hdc);
        if (!dc) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        std::lock_guard<std::recursive_mutex> lock(dc->mu);
        if (dc->printer) {
            // A printer DC gives one of two depths: 1 bit for a monochrome device, otherwise 24,
            // so an 8-bit printer also yields a 24-bit bitmap.
            bpp = dc->printer->Bpp() <= 1 ? 1 : 24;
        } else if (dc->surface) {
            // The format follows the bitmap selected into the DC at this moment, colour table
            // included.
            bpp = dc->surface->px.Bpp();
            colors = dc->surface->px.Colors();
        }
    }
    // This test stands after the handle check, so an empty size with a bad DC still fails. No
    // empty pixel buffer is made; the caller gets the default bitmap that a new memory DC also
    // starts with.
    if (cx == 0 || cy == 0) return DefaultBitmap();
    HBITMAP h = NewBitmap(cx, cy, bpp, colors.empty() ? nullptr : &colors);
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

WINBASEAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                           DWORD offset) {
    // Cleared before the checks, so each failure below leaves the caller with null rather than an
    // old pointer.
    if (ppvBits) *ppvBits = nullptr;
    LONG w, h;
    int bpp;
    bool topDown;
    std::vector<RGBQUAD> colors;
    DWORD masks[3];
    if (hSection) {
        SetLastError(ERROR_NOT_SUPPORTED);  // sections over file mappings are not offered here
        return nullptr;
    }
    if (!ReadDibFormat(pbmi, usage, &w, &h, &bpp, &topDown, &colors, masks)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bm = std::make_shared<BitmapObject>();
    bm->dibSection = true;
    bm->bih = pbmi->bmiHeader;
    // Just the BITMAPINFOHEADER part was copied, so the size must say so even if the caller passed
    // a longer header.
    bm->bih.biSize = sizeof(BITMAPINFOHEADER);
    bm->px.Colors() = colors;
    bm->px.SetMasks(masks[0], masks[1], masks[2]);
    if (!bm->px.Allocate(w, h, bpp, topDown)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Taken from the allocated buffer, since callers may leave this field 0 for uncompressed
    // formats.
    bm->bih.biSizeImage = (DWORD)bm->px.ByteSize();
    // The caller gets the bitmap's own pixel memory: what it writes there is the picture, with no
    // transfer call in between.
    if (ppvBits) *ppvBits = bm->px.Bits();
    return (HBITMAP)InsertObject(bm);
}

WINBASEAPI int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits,
                                const BITMAPINFO* lpbmi, UINT ColorUse) {
    auto bm = LookupBitmap(hbm);
    LONG w, h;
    int bpp;
    bool topDown;
    std::vector<RGBQUAD> colors;
    DWORD masks[3];
    // Stock bitmaps are refused because they can be selected into several DCs at once, and a write
    // would show in all of them.
    if (!bm || bm->stock || !lpBits || !ReadDibFormat(lpbmi, ColorUse, &w, &h, &bpp, &topDown, &colors, masks)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    PixelBuffer dib;
    dib.Colors() = colors;
    dib.SetMasks(masks[0], masks[1], masks[2]);
    // Cuts the band at the end of the DIB: with h = 100 and start = 90, a request for 20 scans
    // becomes 10. A start of 120 gives 0 and the call ends without copying.
    LONG lines = (LONG)std::min<UINT>(cLines, (UINT)std::max<LONG>(0, h - (LONG)start));
    if (lines <= 0) return 0;
    // The view has just the band's height, not h, because lpBits points at scan start rather than
    // scan 0. The cast drops const, but the view serves as the source and is not written.
    dib.Attach(w, lines, bpp, topDown, DibStride(w, bpp), (BYTE*)lpBits);
    PixelBuffer& px = bm->px;
    LONG width = std::min(w, px.Width());
    int done = 0;
    for (LONG i = 0; i < lines; ++i) {
        // Scan start + i of the DIB, in picture rows (from the top).
        LONG scan = (LONG)start + i;
        // A bottom-up DIB counts scans from the bottom of the picture. With h = 100, start = 10
        // and 5 lines, i = 0 is scan 10, which is picture row 89 and row 4 of the band's view; i =
        // 4 is picture row 85 and view row 0.
        LONG pictureRow = topDown ? scan : h - 1 - scan;
        LONG viewRow = topDown ? i : lines - 1 - i;
        // The DIB may be taller than the bitmap. Rows that fall outside are skipped and not
        // counted, so the result can be less than the number of lines asked for.
        if (pictureRow < 0 || pictureRow >= px.Height()) continue;
        ConvertRow(dib, viewRow, px, pictureRow, width);
        ++done;
    }
    return done;
}

WINBASEAPI HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                                         const BITMAPINFO* pbmi, UINT iUsage) {
    if (!pbmih) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LONG w = pbmih->biWidth, h = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    // The header supplies the size alone; depth and colours come from the DC.
    HBITMAP hbm = CreateCompatibleBitmap(hdc, w, h);
    if (!hbm) return nullptr;
    // pbmi may describe another depth than the new bitmap has, as SetDIBits converts each row.
    if ((flInit & CBM_INIT) && pjBits && pbmi) SetDIBits(hdc, hbm, 0, (UINT)h, pjBits, pbmi, iUsage);
    return hbm;
}

WINBASEAPI int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi,
                                UINT usage) {
    auto bm = LookupBitmap(hbm);
    if (!bm || !lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const PixelBuffer& px = bm->px;
    BITMAPINFOHEADER& hd = lpbmi->bmiHeader;
    // Null bits with a zero bit count is the query form: the header is filled from the bitmap and
    // no colour table is written.
    if (!lpvBits && hd.biBitCount == 0) {
        // Describe the bitmap.
        hd.biWidth = px.Width();
        // A negative height, meaning rows from the top, is reported for top-down DIB sections;
        // other bitmaps are described as bottom-up.
        hd.biHeight = bm->dibSection && px.TopDown() ? -px.Height() : px.Height();
        hd.biPlanes = 1;
        hd.biBitCount = (WORD)px.Bpp();
        // At 16 bits BI_RGB would imply 5-5-5, so the masks are spelled out to describe other
        // layouts as well.
        hd.biCompression =
            (px.Bpp() == 16 || (px.Bpp() == 32 && bm->dibSection && bm->bih.biCompression == BI_BITFIELDS))
                ? BI_BITFIELDS
                : BI_RGB;
        hd.biSizeImage = (DWORD)(DibStride(px.Width(), px.Bpp()) * px.Height());
        hd.biClrUsed = 0;
        hd.biClrImportant = 0;
        // The masks go directly behind the header, so the caller's block needs 12 more bytes
        // there.
        if (hd.biCompression == BI_BITFIELDS) std::memcpy((BYTE*)lpbmi + hd.biSize, px.Masks(), 12);
        return 1;
    }
    LONG w = hd.biWidth > 0 ? hd.biWidth : px.Width();
    int bpp = hd.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Just the sign of biHeight counts, choosing the row order; the number of rows comes from the
    // bitmap.
    bool topDown = hd.biHeight < 0;
    LONG h = px.Height();
    PixelBuffer out;
    if (bpp <= 8) {
        // At equal depth the bitmap's own table is used, so its indexes keep their colours;
        // another depth gets the default table to convert into.
        out.Colors() = bpp == px.Bpp() ? px.Colors() : DefaultColorTable(bpp);
        // Padded to the full 2^bpp entries, because the copy below writes them all: at 8 bits that
        // is 256 entries, 1024 bytes behind the header.
        out.Colors().resize(1u << bpp);
        if (usage == DIB_RGB_COLORS)
            std::memcpy((BYTE*)lpbmi + hd.biSize, out.Colors().data(), out.Colors().size() * sizeof(RGBQUAD));
        hd.biClrUsed = 0;
    } else if (hd.biCompression == BI_BITFIELDS) {
        DWORD masks[3];
        std::memcpy(masks, (BYTE*)lpbmi + hd.biSize, 12);
        // The caller's masks are an input here and must be set. A zero first mask asks for the
        // defaults, 5-5-5 or 8-8-8, which are written back so the caller knows the layout it
        // receives.
        if (!masks[0]) {
            masks[0] = bpp == 16 ? 0x7C00 : 0x00FF0000;
            masks[1] = bpp == 16 ? 0x03E0 : 0x0000FF00;
            masks[2] = bpp == 16 ? 0x001F : 0x000000FF;
            std::memcpy((BYTE*)lpbmi + hd.biSize, masks, 12);
        }
        out.SetMasks(masks[0], masks[1], masks[2]);
    }
    // Covers the whole picture, even when the call asks for a few scans.
    hd.biSizeImage = (DWORD)(DibStride(w, bpp) * h);
    // Null bits with a bit count set: header, table and masks are ready, and no pixels are copied.
    if (!lpvBits) return 1;
    LONG lines = (LONG)std::min<UINT>(cLines, (UINT)std::max<LONG>(0, h - (LONG)start));
    if (lines <= 0) return 0;
    out.Attach(w, lines, bpp, topDown, DibStride(w, bpp), (BYTE*)lpvBits);
    LONG width = std::min(w, px.Width());
    for (LONG i = 0; i < lines; ++i) {
        LONG scan = (LONG)start + i;
        LONG pictureRow = topDown ? scan : h - 1 - scan;
        LONG viewRow = topDown ? i : lines - 1 - i;
        ConvertRow(px, pictureRow, out, viewRow, width);
    }
    return (int)lines;
}

WINBASEAPI UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
    auto dc = LookupDc(hdc);
    if (!dc || !prgbq) return 0;
    std::lock_guard<std::recursive_mutex> lock(dc->mu);
    // A table exists to read for a selected DIB section of at most 8 bits; other surfaces answer 0
    // entries.
    if (!dc->surface || !dc->surface->dibSection || dc->surface->px.Bpp() > 8) return 0;
    const auto& c = dc->surface->px.Colors();
    UINT n = 0;
    // Stops at the end of the table: from a 16-entry table, iStart 14 and cEntries 10 give 2
    // entries.
    for (UINT i = iStart; i < c.size() && n < cEntries; ++i) prgbq[n++] = c[i];
    return n;
}

WINBASEAPI UINT WINAPI SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
    auto dc = LookupDc(hdc);
    if (!dc || !prgbq) return 0;
    std::lock_guard<std::recursive_mutex> lock(dc->mu);
    if (!dc->surface || !dc->surface->dibSection || dc->surface->px.Bpp() > 8) return 0;
    auto& c = dc->surface->px.Colors();
    UINT n = 0;
    for (UINT i = iStart; i < c.size() && n < cEntries; ++i) c[i] = prgbq[n++];
    // Drops the cached drawing target, so the next DrawTarget call builds one from the changed
    // colours.
    dc->memTarget.reset();
    return n;
}
