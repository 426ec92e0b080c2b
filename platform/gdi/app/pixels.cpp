// Pixel access and colour conversion of GDI bitmaps. Pixel values are the raw
// bits (palette indexes for 1, 4 and 8 bits per pixel, 0x00RRGGBB for 24 and
// 32 bits), so raster operations work on them as GDI does.
#include "gdi/app/pixels.h"

#include <cstring>

namespace gdi {

bool PixelBuffer::Allocate(LONG width, LONG height, int bpp, bool topDown, LONG stride) {
    if (width <= 0 || height <= 0) return false;
    if (stride == 0) stride = DibStride(width, bpp);
    // The product is taken in size_t, as LONG would overflow for large bitmaps; more than 2 GB is
    // refused before any member changes.
    size_t size = (size_t)stride * (size_t)height;
    if (size > ((size_t)1 << 31)) return false;
    m_owned.assign(size, 0);
    m_width = width;
    m_height = height;
    m_bpp = bpp;
    m_stride = stride;
    m_topDown = topDown;
    m_bits = m_owned.data();
    // A colour table or masks set beforehand are kept, which Clone relies on; defaults go in only
    // where there are none. The 16-bit default is 5 bits for each channel.
    if (bpp <= 8 && m_colors.empty()) m_colors = DefaultColorTable(bpp);
    if (bpp == 16 && m_masks[0] == 0) SetMasks(0x7C00, 0x03E0, 0x001F);
    if (bpp == 32 && m_masks[0] == 0) SetMasks(0x00FF0000, 0x0000FF00, 0x000000FF);
    return true;
}

// Takes no ownership: the bits must outlive this buffer's use of them, and the earlier owned bits
// are dropped.
void PixelBuffer::Attach(LONG width, LONG height, int bpp, bool topDown, LONG stride, BYTE* bits) {
    m_owned.clear();
    m_width = width;
    m_height = height;
    m_bpp = bpp;
    m_stride = stride;
    m_topDown = topDown;
    m_bits = bits;
    if (bpp <= 8 && m_colors.empty()) m_colors = DefaultColorTable(bpp);
    if (bpp == 16 && m_masks[0] == 0) SetMasks(0x7C00, 0x03E0, 0x001F);
    if (bpp == 32 && m_masks[0] == 0) SetMasks(0x00FF0000, 0x0000FF00, 0x000000FF);
}

void PixelBuffer::SetMasks(DWORD r, DWORD g, DWORD b) {
    m_masks[0] = r;
    m_masks[1] = g;
    m_masks[2] = b;
}

// The caller keeps x and y inside the bitmap, as neither is checked here.
DWORD PixelBuffer::Get(LONG x, LONG y) const {
    const BYTE* row = Row(y);
    switch (m_bpp) {
    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right by 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // Even columns are in the high half of the byte, odd ones in the low half.
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8: return row[x];
    case 16: return (DWORD)row[2 * x] | ((DWORD)row[2 * x + 1] << 8);
    // Blue is stored first, so putting the bytes together low to high gives 0x00RRGGBB.
    case 24: return (DWORD)row[3 * x] | ((DWORD)row[3 * x + 1] << 8) | ((DWORD)row[3 * x + 2] << 16);
    case 32: {
        DWORD v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    }
    return 0;
}

// Mirrors Get. Bits of v above the pixel size are dropped, and for 1 and 4 bits the neighbours in
// the same byte are kept.
void PixelBuffer::Set(LONG x, LONG y, DWORD v) {
    BYTE* row = Row(y);
    switch (m_bpp) {
    case 1: {
        BYTE bit = (BYTE)(0x80 >> (x & 7));
        if (v & 1)
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= (BYTE)~bit;
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = (BYTE)((row[x >> 1] & 0xF0) | (v & 0x0F));
        else
            row[x >> 1] = (BYTE)((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
        break;
    case 8: row[x] = (BYTE)v; break;
    case 16:
        row[2 * x] = (BYTE)v;
        row[2 * x + 1] = (BYTE)(v >> 8);
        break;
    case 24:
        row[3 * x] = (BYTE)v;
        row[3 * x + 1] = (BYTE)(v >> 8);
        row[3 * x + 2] = (BYTE)(v >> 16);
        break;
    case 32: std::memcpy(row + 4 * x, &v, 4); break;
    }
}

namespace {

// Position of the lowest set bit: 0x03E0 gives 5. A zero mask gives 0; without that test the loop
// would not end.
int MaskShift(DWORD mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}
// Counts the unbroken ones from the lowest set bit up: 0x03E0 gives 5, and a zero mask gives 0.
int MaskBits(DWORD mask) {
    mask >>= MaskShift(mask);
    int n = 0;
    while (mask & 1) {
        mask >>= 1;
        ++n;
    }
    return n;
}
DWORD PackChannel(BYTE v, DWORD mask) {
    int bits = MaskBits(mask);
    if (bits == 0) return 0;
    // Narrow channels keep the high bits of v: 200 in a 5-bit channel is 200 >> 3 = 25, which mask
    // 0x03E0 then places as 0x0320. Wider ones are filled up with zeros below.
    DWORD scaled = bits >= 8 ? ((DWORD)v << (bits - 8)) : ((DWORD)v >> (8 - bits));
    return (scaled << MaskShift(mask)) & mask;
}
BYTE UnpackChannel(DWORD px, DWORD mask) {
    int bits = MaskBits(mask);
    if (bits == 0) return 0;
    DWORD v = (px & mask) >> MaskShift(mask);
    if (bits >= 8) return (BYTE)(v >> (bits - 8));
    // Replicate the high bits so that full scale maps to 255.
    DWORD out = v << (8 - bits);
    // For 5 bits, 31 becomes 248, and 248 >> 5 = 7 fills the low bits to give 255.
    out |= out >> bits;
    // One copy does not fill a 3-bit channel: 7 gives 224, then 252, and only this second copy
    // brings it to 255.
    if (bits < 4) out |= out >> (2 * bits);
    return (BYTE)out;
}

}  // namespace

DWORD PixelBuffer::ColorToPixel(COLORREF c) const {
    BYTE r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    switch (m_bpp) {
    case 24: return (DWORD)b | ((DWORD)g << 8) | ((DWORD)r << 16);
    case 16:
    case 32: return PackChannel(r, m_masks[0]) | PackChannel(g, m_masks[1]) | PackChannel(b, m_masks[2]);
    default: break;
    }
    // Palette formats: the nearest entry; the first of equals wins.
    DWORD best = 0;
    // -1 marks that no entry has been measured yet; with an empty table the answer stays 0.
    long bestDist = -1;
    // Entries beyond what the pixel size can index are left out, as their index would be cut off
    // when stored.
    for (size_t i = 0; i < m_colors.size() && i < (1u << m_bpp); ++i) {
        const RGBQUAD& q = m_colors[i];
        // The differences are signed, so the casts come first; the squared sum is at most 195075
        // and fits a long.
        long dr = (long)q.rgbRed - r, dg = (long)q.rgbGreen - g, db = (long)q.rgbBlue - b;
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison is what lets the first of equal entries win.
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = (DWORD)i;
            if (d == 0) break;
        }
    }
    return best;
}

COLORREF PixelBuffer::PixelToColor(DWORD v) const {
    switch (m_bpp) {
    case 24: return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    case 16:
    case 32: return RGB(UnpackChannel(v, m_masks[0]), UnpackChannel(v, m_masks[1]), UnpackChannel(v, m_masks[2]));
    default: break;
    }
    // An index past the end of a short table reads as black.
    if (v < m_colors.size()) return RgbOf(m_colors[v]);
    return 0;
}

std::shared_ptr<PixelBuffer> PixelBuffer::Clone() const {
    auto copy = std::make_shared<PixelBuffer>();
    // The table and masks go in before Allocate so that it does not put defaults in their place. A
    // buffer without pixels still gives a copy with these two, not null.
    copy->m_colors = m_colors;
    copy->SetMasks(m_masks[0], m_masks[1], m_masks[2]);
    if (!Valid()) return copy;
    copy->Allocate(m_width, m_height, m_bpp, m_topDown, m_stride);
    // The stride and row order are the same in the copy, so one block copy is enough, padding
    // included.
    std::memcpy(copy->m_bits, m_bits, ByteSize());
    return copy;
}

std::vector<RGBQUAD> DefaultColorTable(int bpp) {
    // Takes red, green, blue and stores them in the blue-first order of RGBQUAD.
    auto q = [](BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; };
    std::vector<RGBQUAD> t;
    if (bpp == 1) return {q(0, 0, 0), q(255, 255, 255)};
    // The 16 standard colours.
    static const BYTE vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (auto& c : vga) t.push_back(q(c[0], c[1], c[2]));
    if (bpp == 4) return t;
    // 8 bits: a 6x6x6 cube and a gray ramp after the 16.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) t.push_back(q((BYTE)(r * 51), (BYTE)(g * 51), (BYTE)(b * 51)));
    // The 16 colours and the 216 of the cube make 232 entries; the other 24 run from gray 0 at
    // index 232 through 11 at 233 to 255 at index 255.
    while (t.size() < 256) {
        BYTE v = (BYTE)((t.size() - 232) * 255 / 23);
        t.push_back(q(v, v, v));
    }
    return t;
}

UINT DibColorCount(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) return h.biCompression == BI_BITFIELDS ? 0 : 0;
    UINT max = 1u << h.biBitCount;
    // Zero means a full table, and a count too large is cut to it: with 4 bits, 0 and 20 both give
    // 16, while 10 stays 10.
    if (h.biClrUsed == 0 || h.biClrUsed > max) return max;
    return h.biClrUsed;
}

bool ReadDibFormat(const BITMAPINFO* bmi, UINT usage, LONG* width, LONG* height, int* bpp, bool* topDown,
                   std::vector<RGBQUAD>* colors, DWORD masks[3]) {
    // The outputs count only when the answer is true, as some are written before the masks are
    // checked. The memory after the header must hold the masks or the colour table that the header
    // calls for.
    if (!bmi || bmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return false;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    // INT32_MIN is refused because its negation, needed below for top-down heights, would
    // overflow.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1) return false;
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (h.biCompression != BI_RGB) return false;
        break;
    case 16:
    case 32:
        if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
        break;
    default: return false;
    }
    *width = h.biWidth;
    *height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    *bpp = h.biBitCount;
    *topDown = h.biHeight < 0;
    const BYTE* after = (const BYTE*)bmi + h.biSize;
    masks[0] = masks[1] = masks[2] = 0;
    if (h.biCompression == BI_BITFIELDS) {
        std::memcpy(masks, after, 12);
        // A channel with an empty mask could not be converted, so all three must have bits.
        if (!masks[0] || !masks[1] || !masks[2]) return false;
    } else if (h.biBitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (h.biBitCount == 32) {
        masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF;
    }
    colors->clear();
    if (h.biBitCount <= 8) {
        // May be fewer than the pixel size can index; the loop at the end pads the table with
        // black so that each pixel value has an entry.
        UINT n = DibColorCount(h);
        if (usage == DIB_PAL_COLORS) {
            // Indexes into the default palette: take the default table.
            std::vector<RGBQUAD> def = DefaultColorTable(8);
            const WORD* idx = (const WORD*)after;
            // Here the table holds 16-bit indexes instead of colours; the mask keeps them within
            // the 256 default entries.
            for (UINT i = 0; i < n; ++i) colors->push_back(def[idx[i] & 0xFF]);
        } else {
            const RGBQUAD* q = (const RGBQUAD*)after;
            colors->assign(q, q + n);
        }
        while (colors->size() < (1u << h.biBitCount)) colors->push_back(RGBQUAD{0, 0, 0, 0});
    }
    return true;
}

}  // namespace gdi
