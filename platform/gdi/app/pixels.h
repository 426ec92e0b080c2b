// The bits of a GDI bitmap: size, format (1, 4, 8, 16, 24 or 32 bits per
// pixel), row order, colour table, and the conversions between COLORREF
// values and pixel values that drawing and blits need.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "windef.h"
#include "wingdi.h"

namespace gdi {

class PixelBuffer {
public:
    PixelBuffer() = default;
    // Allocates zeroed bits. stride 0 means DWORD-aligned rows.
    bool Allocate(LONG width, LONG height, int bpp, bool topDown, LONG stride = 0);
    // Uses caller-owned bits (a DIB section's or a driver's surface).
    void Attach(LONG width, LONG height, int bpp, bool topDown, LONG stride, BYTE* bits);

    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }
    int Bpp() const { return m_bpp; }
    LONG Stride() const { return m_stride; }
    bool TopDown() const { return m_topDown; }
    BYTE* Bits() { return m_bits; }
    const BYTE* Bits() const { return m_bits; }
    size_t ByteSize() const { return (size_t)m_stride * (size_t)m_height; }
    bool Valid() const { return m_bits != nullptr && m_width > 0 && m_height > 0; }

    // Row y counted from the top of the picture, whatever the storage order.
    BYTE* Row(LONG y) { return m_bits + (size_t)(m_topDown ? y : m_height - 1 - y) * (size_t)m_stride; }
    const BYTE* Row(LONG y) const { return m_bits + (size_t)(m_topDown ? y : m_height - 1 - y) * (size_t)m_stride; }

    DWORD Get(LONG x, LONG y) const;
    void Set(LONG x, LONG y, DWORD value);
    DWORD PixelMask() const { return m_bpp >= 32 ? 0xFFFFFFFFu : ((1u << m_bpp) - 1); }

    // Colour table for 1, 4 and 8 bits per pixel.
    std::vector<RGBQUAD>& Colors() { return m_colors; }
    const std::vector<RGBQUAD>& Colors() const { return m_colors; }
    // Channel masks for 16 and 32 bits per pixel (red, green, blue).
    void SetMasks(DWORD r, DWORD g, DWORD b);
    const DWORD* Masks() const { return m_masks; }

    // The pixel value that shows the colour (nearest table entry for
    // palette formats).
    DWORD ColorToPixel(COLORREF color) const;
    COLORREF PixelToColor(DWORD value) const;
    COLORREF GetColor(LONG x, LONG y) const { return PixelToColor(Get(x, y)); }

    // A deep copy of the pixels (with the colour table).
    std::shared_ptr<PixelBuffer> Clone() const;

private:
    LONG m_width = 0;
    LONG m_height = 0;
    int m_bpp = 0;
    LONG m_stride = 0;
    bool m_topDown = true;
    BYTE* m_bits = nullptr;
    std::vector<BYTE> m_owned;
    std::vector<RGBQUAD> m_colors;
    DWORD m_masks[3] = {0, 0, 0};
};

// DWORD-aligned row size of a DIB.
inline LONG DibStride(LONG width, int bpp) { return (LONG)((((int64_t)width * bpp + 31) / 32) * 4); }
// WORD-aligned row size of a device-dependent bitmap (GetBitmapBits).
inline LONG DdbStride(LONG width, int bpp) { return (LONG)((((int64_t)width * bpp + 15) / 16) * 2); }

// The default colour tables: black and white, the 16 VGA colours, and the
// 256-entry table (the 16 plus a colour cube and a gray ramp).
std::vector<RGBQUAD> DefaultColorTable(int bpp);

// Fills a PixelBuffer's format and colour table from a BITMAPINFO (bits not
// touched). Answers false for a format the service does not take.
bool ReadDibFormat(const BITMAPINFO* bmi, UINT usage, LONG* width, LONG* height, int* bpp, bool* topDown,
                   std::vector<RGBQUAD>* colors, DWORD masks[3]);
// Number of colour-table entries that follow a BITMAPINFOHEADER.
UINT DibColorCount(const BITMAPINFOHEADER& h);

inline COLORREF RgbOf(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

}  // namespace gdi
