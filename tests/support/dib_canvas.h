// A white 24-bit top-down DIB section selected into a memory DC, for tests
// that draw with GDI and read the pixels back.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>

// GDI draws through dc and the readers look through bits, and both reach the same pixel memory, so
// a test sees its output without a copy step. The constructor makes the DC, the bitmap and the
// white background; the destructor gives them back. The readers do no range check: x must stay in
// 0 to w-1 and y in 0 to h-1.
struct DibCanvas {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    BYTE* bits = nullptr;
    int w, h;
    DibCanvas(int width, int height) : w(width), h(height) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bmi = {};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = width;
        bmi.bmiHeader.biHeight = -height;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 24;
        bm = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bm);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~DibCanvas() {
        // A bitmap cannot be deleted while a DC holds it, so the old one goes back in first.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    // DIB rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and a
    // stride of 16.
    size_t Stride() const { return (static_cast<size_t>(w) * 3 + 3) & ~size_t(3); }
    const BYTE* Pixel(int x, int y) const { return bits + static_cast<size_t>(y) * Stride() + static_cast<size_t>(x) * 3; }
    COLORREF At(int x, int y) const {
        const BYTE* p = Pixel(x, y);
        // The bytes lie in blue, green, red order, so red is p[2].
        return RGB(p[2], p[1], p[0]);
    }
    // Darker than mid-grey in all three channels.
    bool Dark(int x, int y) const {
        const BYTE* p = Pixel(x, y);
        return p[0] < 0x80 && p[1] < 0x80 && p[2] < 0x80;
    }
    // Not white.
    bool Inked(int x, int y) const {
        const BYTE* p = Pixel(x, y);
        return p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF;
    }
    // The box of every pixel that is not `paper`.
    RECT InkBox(COLORREF paper = RGB(255, 255, 255)) const {
        // Starts inside out, so the first inked pixel sets all four sides. Right and bottom are
        // exclusive: a lone pixel at (3, 4) gives {3, 4, 4, 5}, and a blank canvas returns {w, h,
        // -1, -1}.
        RECT b{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y) != paper) {
                    b.left = std::min<LONG>(b.left, x);
                    b.top = std::min<LONG>(b.top, y);
                    b.right = std::max<LONG>(b.right, x + 1);
                    b.bottom = std::max<LONG>(b.bottom, y + 1);
                }
        return b;
    }
    int Count(COLORREF c) const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += At(x, y) == c;
        return n;
    }
};
