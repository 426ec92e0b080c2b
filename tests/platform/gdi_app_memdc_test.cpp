// Memory device contexts with real pixels: fills, lines, text from FreeType,
// ROP3 blits with GDI's colour conversions, clipping and the objects' rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gdi/app/dc.h"
#include "gdi/app/png_writer.h"
#include "windows.h"

namespace {

// A 24-bit top-down DIB section selected into a fresh memory DC, white.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    // The bitmap the DC was created with; the destructor puts it back so that bm can be deleted.
    HGDIOBJ old = nullptr;
    // Points into the memory of bm, so it is valid until the destructor deletes that bitmap.
    BYTE* bits = nullptr;
    int w, h, bpp;
    Canvas(int width, int height, int bits_ = 24) : w(width), h(height), bpp(bits_) {
        dc = CreateCompatibleDC(nullptr);
        // Room for the header and the largest colour table, 256 entries; BITMAPINFO itself
        // declares just one.
        std::vector<BYTE> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        BITMAPINFO* bmi = (BITMAPINFO*)buf.data();
        bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi->bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down: row 0 in memory is the top row, which lets At
        // multiply y by the row size directly.
        bmi->bmiHeader.biHeight = -height;
        bmi->bmiHeader.biPlanes = 1;
        bmi->bmiHeader.biBitCount = (WORD)bpp;
        // A one-bit DIB takes its colours from the table: index 0 is black and index 1 white.
        if (bpp == 1) {
            bmi->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
            bmi->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
        }
        bm = CreateDIBSection(dc, bmi, DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
        old = SelectObject(dc, bm);
        // The tests count every pixel that is not white as ink, so the surface must start out
        // white.
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    // The order matters: a bitmap can't be deleted while it is selected. Pens, brushes and fonts a
    // test selected are left to the test.
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    // Reads the bits themselves, whatever the DC's transform and clip.
    COLORREF At(int x, int y) const {
        // Other depths go through GetPixel, so there the coordinates are logical ones and the clip
        // counts.
        if (bpp != 24) return GetPixel(dc, x, y);
        // Rows are padded to a multiple of 4 bytes: a width of 30 gives 90 bytes, rounded up to
        // 92. The bytes of a pixel are blue, green, red, hence the reversed indexes below.
        // Coordinates must lie inside the canvas.
        const BYTE* p = bits + (size_t)y * (((size_t)w * 3 + 3) & ~(size_t)3) + (size_t)x * 3;
        return RGB(p[2], p[1], p[0]);
    }
    // The right and bottom edges of r are left out, as in GDI rectangles. r must lie within the
    // canvas, because At does not check its coordinates.
    int CountInk(RECT r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (At(x, y) != RGB(255, 255, 255)) ++n;
        return n;
    }
    RECT InkBox() const {
        // Starts inside out so that the first ink pixel sets all four sides. Without ink it stays
        // {w, h, -1, -1}, with right less than left, which callers can test for.
        RECT b{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y) != RGB(255, 255, 255)) {
                    b.left = std::min<LONG>(b.left, x);
                    b.top = std::min<LONG>(b.top, y);
                    // One past the pixel, so the box compares directly with the right and bottom
                    // passed to a GDI call.
                    b.right = std::max<LONG>(b.right, x + 1);
                    b.bottom = std::max<LONG>(b.bottom, y + 1);
                }
        return b;
    }
};

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

TEST(GdiAppMemDc, FilledPolygonCoversPixelsInsideItsEdges) {
    Canvas c(40, 40);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ ob = SelectObject(c.dc, red);
    // Without a pen there is no outline, so the pixels counted are those of the fill.
    HGDIOBJ op = SelectObject(c.dc, GetStockObject(NULL_PEN));
    POINT square[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    ASSERT_TRUE(Polygon(c.dc, square, 4));
    // Pixels 10..19 are inside; the right and bottom edges are not filled.
    EXPECT_EQ(c.At(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(c.At(19, 19), RGB(255, 0, 0));
    EXPECT_EQ(c.At(20, 15), kWhite) << "right edge";
    EXPECT_EQ(c.At(15, 20), kWhite) << "bottom edge";
    EXPECT_EQ(c.At(9, 15), kWhite);
    // 10 columns by 10 rows, and nothing outside them.
    EXPECT_EQ(c.CountInk(RECT{0, 0, 40, 40}), 100);
    // The brush must leave the DC before it can be deleted.
    SelectObject(c.dc, ob);
    SelectObject(c.dc, op);
    DeleteObject(red);
}

TEST(GdiAppMemDc, FillModeDecidesTheCentreOfAStar) {
    // A five-pointed star drawn in one stroke: its centre is wound twice.
    POINT star[5] = {{50, 5}, {78, 90}, {5, 37}, {95, 37}, {22, 90}};
    struct Case {
        int mode;
        COLORREF centre;
    } cases[] = {{ALTERNATE, kWhite}, {WINDING, kBlack}};
    for (const Case& k : cases) {
        Canvas c(100, 100);
        SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
        SelectObject(c.dc, GetStockObject(NULL_PEN));
        SetPolyFillMode(c.dc, k.mode);
        ASSERT_TRUE(Polygon(c.dc, star, 5));
        // The winding number at the centre is 2: even, so ALTERNATE leaves a hole, and not zero,
        // so WINDING fills it. The points of the star are wound once and are filled in both modes.
        EXPECT_EQ(c.At(50, 50), k.centre) << "fill mode " << k.mode;
        EXPECT_EQ(c.At(50, 15), kBlack) << "a point of the star, mode " << k.mode;
        EXPECT_EQ(c.At(5, 5), kWhite);
    }
}

TEST(GdiAppMemDc, LineLeavesOutItsLastPixel) {
    Canvas c(30, 30);
    MoveToEx(c.dc, 2, 5, nullptr);
    ASSERT_TRUE(LineTo(c.dc, 12, 5));
    for (int x = 2; x < 12; ++x) EXPECT_EQ(c.At(x, 5), kBlack) << "x=" << x;
    EXPECT_EQ(c.At(12, 5), kWhite) << "end point";
    EXPECT_EQ(c.At(1, 5), kWhite);
    // From x = 2 up to but not including 12 makes 10 pixels.
    EXPECT_EQ(c.CountInk(RECT{0, 0, 30, 30}), 10);
    POINT cp;
    GetCurrentPositionEx(c.dc, &cp);
    // The position moves to the end point although its pixel was left out, so a line drawn on from
    // there starts with that pixel.
    EXPECT_EQ(cp.x, 12);
    // A diagonal steps one pixel per row.
    MoveToEx(c.dc, 0, 10, nullptr);
    LineTo(c.dc, 10, 20);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(c.At(i, 10 + i), kBlack) << "diagonal " << i;
}

TEST(GdiAppMemDc, WidePenDrawsABandOfItsWidth) {
    Canvas c(40, 40);
    HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 0, 255));
    SelectObject(c.dc, pen);
    MoveToEx(c.dc, 10, 20, nullptr);
    LineTo(c.dc, 30, 20);
    // Rows 18..22 across the middle of the line.
    for (int y = 18; y <= 22; ++y) EXPECT_EQ(c.At(20, y), RGB(0, 0, 255)) << "row " << y;
    EXPECT_EQ(c.At(20, 17), kWhite);
    EXPECT_EQ(c.At(20, 23), kWhite);
    // Selecting a stock pen takes the test's own pen out of the DC; otherwise DeleteObject would
    // refuse it.
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
}

TEST(GdiAppMemDc, DashedPenLeavesGapsOrPaintsThemInOpaqueMode) {
    struct Case {
        int bkMode;
        COLORREF gap;
    } cases[] = {{TRANSPARENT, kWhite}, {OPAQUE, RGB(0, 255, 0)}};
    for (const Case& k : cases) {
        Canvas c(60, 10);
        HPEN pen = CreatePen(PS_DASH, 1, kBlack);
        SelectObject(c.dc, pen);
        SetBkMode(c.dc, k.bkMode);
        // Set in both cases, but the gaps show it just in OPAQUE mode.
        SetBkColor(c.dc, RGB(0, 255, 0));
        MoveToEx(c.dc, 0, 5, nullptr);
        LineTo(c.dc, 60, 5);
        EXPECT_EQ(c.At(0, 5), kBlack);
        // The dash is 18 pixels long, then a gap.
        EXPECT_EQ(c.At(17, 5), kBlack);
        // The dash covers x = 0 to 17, so 19 lies inside the gap, one pixel clear of its start.
        EXPECT_EQ(c.At(19, 5), k.gap) << "bk mode " << k.bkMode;
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

TEST(GdiAppMemDc, RectangleOutlineAndInterior) {
    Canvas c(30, 30);
    HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
    SelectObject(c.dc, b);
    // Right and bottom are exclusive: 15 and 12 put the last outline column at 14 and the last row
    // at 11.
    ASSERT_TRUE(Rectangle(c.dc, 5, 5, 15, 12));
    // The outline runs on the first and last column and row (14 and 11).
    EXPECT_EQ(c.At(5, 5), kBlack);
    EXPECT_EQ(c.At(14, 8), kBlack);
    EXPECT_EQ(c.At(10, 11), kBlack);
    EXPECT_EQ(c.At(15, 8), kWhite);
    EXPECT_EQ(c.At(10, 12), kWhite);
    EXPECT_EQ(c.At(10, 8), RGB(0, 128, 0));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
}

TEST(GdiAppMemDc, EllipseStaysInItsBox) {
    Canvas c(50, 50);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(Ellipse(c.dc, 10, 10, 40, 30));
    RECT box = c.InkBox();
    // InkBox and Ellipse both leave out the right and bottom edge, so the four numbers must be the
    // ones passed in, with the last inked column at 39 and the last row at 29.
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 30);
    EXPECT_EQ(c.At(25, 20), kBlack);
    EXPECT_EQ(c.At(11, 11), kWhite) << "corner outside the ellipse";
}

TEST(GdiAppMemDc, ArcFromAStartRadialToAnEndRadial) {
    // A whole circle when start and end are the same (the stamp frame), and
    // the upper half counter-clockwise from the right to the left radial.
    Canvas c(60, 60);
    ASSERT_TRUE(Arc(c.dc, 10, 10, 51, 51, 10, 10, 10, 10));
    RECT box = c.InkBox();
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 51);
    EXPECT_EQ(box.bottom, 51);
    EXPECT_EQ(c.At(30, 30), kWhite) << "an arc is not filled";
    Canvas h(60, 60);
    // The last four numbers are points that set directions from the centre, here far right and far
    // left. The default arc direction is counter-clockwise, so the arc runs over the top.
    ASSERT_TRUE(Arc(h.dc, 10, 10, 51, 51, 60, 30, 0, 30));
    // Rows 29 to 32 are left out of both counts, since the ends of the arc lie near the centre
    // line.
    EXPECT_GT(h.CountInk(RECT{0, 0, 60, 29}), 40) << "the upper half";
    EXPECT_EQ(h.CountInk(RECT{0, 33, 60, 60}), 0) << "nothing below the centre";
    Canvas pie(60, 60);
    SelectObject(pie.dc, GetStockObject(BLACK_BRUSH));
    // From the radial pointing right, counter-clockwise to the one pointing up.
    ASSERT_TRUE(Pie(pie.dc, 10, 10, 51, 51, 60, 30, 30, 0));  // the top-right quarter
    EXPECT_EQ(pie.At(40, 20), kBlack);
    EXPECT_EQ(pie.At(20, 20), kWhite);
    EXPECT_EQ(pie.At(40, 40), kWhite);
}

TEST(GdiAppMemDc, AngleArcDrawsACircleFromTheCurrentPosition) {
    // A whole circle of radius 10 about (30, 30), started at its rightmost point.
    Canvas c(60, 60);
    MoveToEx(c.dc, 40, 30, nullptr);
    // AngleArc first draws a line from the current position to the start of the arc. At angle 0
    // the arc starts at (30 + 10, 30), where the position already is, so that line adds no ink.
    ASSERT_TRUE(AngleArc(c.dc, 30, 30, 10, 0.0f, 360.0f));
    RECT box = c.InkBox();
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.top, 20);
    // The circle reaches from 20 to 40 inclusive, and InkBox gives one past the last column.
    EXPECT_EQ(box.right, 41);
    EXPECT_EQ(box.bottom, 41);
    POINT cp;
    GetCurrentPositionEx(c.dc, &cp);
    // A sweep of 360 degrees ends where it began, so the position is back at the start.
    EXPECT_EQ(cp.x, 40);
    EXPECT_EQ(cp.y, 30);
}

TEST(GdiAppMemDc, BezierPassesThroughItsEndsAndBends) {
    Canvas c(60, 60);
    POINT pts[4] = {{5, 50}, {5, 5}, {55, 5}, {55, 50}};
    ASSERT_TRUE(PolyBezier(c.dc, pts, 4));
    EXPECT_EQ(c.At(5, 50), kBlack);
    // The top of the curve lies at y = 50 - 0.75 * 45 = 16.25 in the middle.
    EXPECT_EQ(c.CountInk(RECT{28, 14, 33, 19}) > 0, true);
    // The control points at y = 5 pull the curve but are not on it, so nothing may appear above
    // its top.
    EXPECT_EQ(c.CountInk(RECT{0, 0, 60, 13}), 0);
    EXPECT_FALSE(PolyBezier(c.dc, pts, 3)) << "a Bézier needs 1 + 3n points";
}

TEST(GdiAppMemDc, PathBracketFillsWhatWasAdded) {
    Canvas c(40, 40);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(BeginPath(c.dc));
    MoveToEx(c.dc, 5, 5, nullptr);
    LineTo(c.dc, 25, 5);
    LineTo(c.dc, 25, 25);
    LineTo(c.dc, 5, 25);
    // Joins (5, 25) back to (5, 5), the left side that no LineTo has drawn.
    CloseFigure(c.dc);
    ASSERT_TRUE(EndPath(c.dc));
    EXPECT_EQ(c.CountInk(RECT{0, 0, 40, 40}), 0) << "nothing drawn inside the bracket";
    ASSERT_TRUE(FillPath(c.dc));
    // 20 by 20 pixels; FillPath uses the brush and draws no outline, which would have added to the
    // count.
    EXPECT_EQ(c.CountInk(RECT{0, 0, 40, 40}), 400);
    EXPECT_FALSE(FillPath(c.dc)) << "the path is used up";
}

TEST(GdiAppMemDc, TextPixelsComeFromTheChosenFace) {
    // The same character in the two faces gives different pictures; each
    // stays inside its cell, which starts at the reference point (TA_TOP).
    struct Face {
        const char16_t* name;
        // Copied out because the canvas is gone at the end of each pass and the two pictures are
        // compared after the loop.
        std::vector<COLORREF> pixels;
        RECT box;
    } faces[] = {{u"ＭＳ ゴシック", {}, {}}, {u"ＭＳ 明朝", {}, {}}};
    for (Face& f : faces) {
        Canvas c(120, 80);
        // A negative height asks for an em of 48 pixels, not a cell of 48; the cell height is
        // therefore read from tmHeight.
        HFONT font = CreateFontW(-48, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, f.name);
        HGDIOBJ old = SelectObject(c.dc, font);
        SetBkMode(c.dc, TRANSPARENT);
        ASSERT_TRUE(TextOutW(c.dc, 10, 10, u"永", 1));
        TEXTMETRICW tm;
        ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
        SIZE ext;
        ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"永", 1, &ext));
        f.box = c.InkBox();
        EXPECT_GT(c.CountInk(RECT{0, 0, 120, 80}), 100) << "ink of the character";
        EXPECT_GE(f.box.left, 10);
        EXPECT_GE(f.box.top, 10);
        // The extra 1 allows one column of ink beyond the measured width.
        EXPECT_LE(f.box.right, 10 + ext.cx + 1);
        EXPECT_LE(f.box.bottom, 10 + tm.tmHeight);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) f.pixels.push_back(c.At(x, y));
        SelectObject(c.dc, old);
        DeleteObject(font);
    }
    EXPECT_NE(faces[0].pixels, faces[1].pixels) << "Gothic and Mincho look alike";
}

TEST(GdiAppMemDc, VerticalFaceTurnsWideCharactersOnly) {
    // "一" is a wide, flat stroke; a vertical face sets it a quarter turn
    // counter-clockwise (tall and narrow), while a Latin letter stays upright.
    struct Case {
        const char16_t* face;
        const char16_t* text;
        // Whether the ink box is higher than it is wide.
        bool tall;
    } cases[] = {{u"ＭＳ 明朝", u"一", false},
                 {u"@ＭＳ 明朝", u"一", true},
                 {u"@ＭＳ 明朝", u"l", true},
                 {u"ＭＳ 明朝", u"l", true}};
    for (const Case& k : cases) {
        Canvas c(100, 100);
        HFONT f = CreateFontW(-48, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, k.face);
        SelectObject(c.dc, f);
        SetBkMode(c.dc, TRANSPARENT);
        TextOutW(c.dc, 20, 20, k.text, 1);
        RECT box = c.InkBox();
        // Needed for the cases that expect false: with no ink the box is {100, 100, -1, -1}, both
        // sides come to -101, and the comparison below would be false and pass on an empty canvas.
        ASSERT_GT(box.right, box.left) << "no ink";
        EXPECT_EQ(box.bottom - box.top > box.right - box.left, k.tall)
            << "box " << box.left << "," << box.top << "," << box.right << "," << box.bottom;
        // Frees the font for deletion, like the stock pens and brushes in the other tests.
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
    }
}

TEST(GdiAppMemDc, FixedPitchFaceMeasuresFullWidthAsTwoHalves) {
    Canvas c(10, 10);
    HFONT font =
        CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH, u"ＭＳ ゴシック");
    SelectObject(c.dc, font);
    SIZE a, ab, kanji;
    GetTextExtentPoint32W(c.dc, u"a", 1, &a);
    GetTextExtentPoint32W(c.dc, u"ab", 2, &ab);
    GetTextExtentPoint32W(c.dc, u"漢", 1, &kanji);
    EXPECT_EQ(ab.cx, 2 * a.cx);
    // With the next check this fixes both widths: the kanji is 20 and the letter "a" is 10.
    EXPECT_EQ(kanji.cx, 2 * a.cx);
    EXPECT_EQ(kanji.cx, 20) << "a full-width character is one em";
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc, &tm);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // The cell is the em plus the internal leading, so taking the leading off must give back the
    // requested 20.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20) << "a negative height is the em height";
    // The flag has the opposite sense to its name: it is set for fonts of variable pitch.
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "fixed pitch clears TMPF_FIXED_PITCH";
    WCHAR face[LF_FACESIZE];
    GetTextFaceW(c.dc, LF_FACESIZE, face);
    EXPECT_EQ(std::u16string(face), u"ＭＳ ゴシック");
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(GdiAppMemDc, OpaqueTextFillsItsCellWithTheBackground) {
    Canvas c(60, 40);
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, u"ＭＳ ゴシック");
    SelectObject(c.dc, font);
    SetBkColor(c.dc, RGB(255, 255, 0));
    SetBkMode(c.dc, OPAQUE);
    // Spaces have no ink of their own, so each coloured pixel comes from the background fill.
    TextOutW(c.dc, 5, 5, u"  ", 2);
    SIZE ext;
    GetTextExtentPoint32W(c.dc, u"  ", 2, &ext);
    EXPECT_EQ(c.At(5, 5), RGB(255, 255, 0));
    // The last pixel of the cell: the extent counts from the reference point, so the cell ends at
    // 5 + ext.cx - 1 and the next column is still white.
    EXPECT_EQ(c.At(5 + ext.cx - 1, 5 + ext.cy - 1), RGB(255, 255, 0));
    EXPECT_EQ(c.At(5 + ext.cx, 5), kWhite);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// Fills a canvas with the given colours in four quadrants.
void Quadrants(Canvas& c, COLORREF a, COLORREF b, COLORREF d, COLORREF e) {
    // The order is top left, top right, bottom left, bottom right.
    COLORREF cols[4] = {a, b, d, e};
    for (int i = 0; i < 4; ++i) {
        HBRUSH br = CreateSolidBrush(cols[i]);
        // i % 2 gives the column and i / 2 the row. On an 8 by 8 canvas i = 1 gives {4, 0, 8, 4}
        // and i = 3 gives {4, 4, 8, 8}.
        RECT r{(i % 2) * c.w / 2, (i / 2) * c.h / 2, (i % 2 + 1) * c.w / 2, (i / 2 + 1) * c.h / 2};
        FillRect(c.dc, &r, br);
        DeleteObject(br);
    }
}

TEST(GdiAppMemDc, BitBltCombinesPixelsWithSrcAndAndSrcPaint) {
    const COLORREF s[4] = {RGB(0xF0, 0x0F, 0x33), RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x12, 0x34, 0x56)};
    const COLORREF d[4] = {RGB(0x3C, 0xFF, 0x0F), RGB(0x80, 0x40, 0x20), RGB(0x11, 0x22, 0x33), RGB(0xFF, 0x00, 0xFF)};
    struct Case {
        DWORD rop;
        const char* name;
    } cases[] = {{SRCAND, "SRCAND"}, {SRCPAINT, "SRCPAINT"}, {SRCINVERT, "SRCINVERT"}, {SRCCOPY, "SRCCOPY"}};
    for (const Case& k : cases) {
        // Made anew for each operation, because the blit overwrites the destination it is checked
        // against.
        Canvas src(8, 8), dst(8, 8);
        Quadrants(src, s[0], s[1], s[2], s[3]);
        Quadrants(dst, d[0], d[1], d[2], d[3]);
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, k.rop)) << k.name;
        for (int i = 0; i < 4; ++i) {
            // The operators work on whole COLORREFs because each channel has a byte of its own and
            // no bits carry over. For SRCAND in quadrant 0, F0 & 3C = 30, 0F & FF = 0F and 33 & 0F
            // = 03.
            COLORREF want = k.rop == SRCAND      ? (s[i] & d[i])
                            : k.rop == SRCPAINT  ? (s[i] | d[i])
                            : k.rop == SRCINVERT ? (s[i] ^ d[i])
                                                 : s[i];
            // Samples at 1 or 5 in each direction, one pixel inside the 4 by 4 quadrant.
            EXPECT_EQ(dst.At((i % 2) * 4 + 1, (i / 2) * 4 + 1), want) << k.name << " quadrant " << i;
        }
    }
}

TEST(GdiAppMemDc, PatBltWithPatInvertAndHatchedBrush) {
    Canvas c(16, 16);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlack);
    SelectObject(c.dc, hatch);
    // A new DC is in OPAQUE mode, so the space between the hatch lines is painted in this colour.
    SetBkColor(c.dc, RGB(255, 0, 0));
    ASSERT_TRUE(PatBlt(c.dc, 0, 0, 16, 16, PATCOPY));
    // The hatch lines take the brush colour, the rest the background colour.
    EXPECT_EQ(c.At(0, 3), kBlack);
    EXPECT_EQ(c.At(3, 0), kBlack);
    EXPECT_EQ(c.At(3, 3), RGB(255, 0, 0));
    // Inverts each channel and uses no brush: (255, 0, 0) becomes (0, 255, 255).
    ASSERT_TRUE(PatBlt(c.dc, 0, 0, 16, 16, DSTINVERT));
    EXPECT_EQ(c.At(3, 3), RGB(0, 255, 255));
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 4, 4, SRCCOPY)) << "PatBlt takes no source";
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(hatch);
}

TEST(GdiAppMemDc, MonochromeConversionsFollowTheDcColours) {
    // Colour to monochrome: the source's background colour becomes white.
    Canvas colour(4, 1);
    SetPixel(colour.dc, 0, 0, RGB(10, 20, 30));
    SetPixel(colour.dc, 1, 0, RGB(255, 255, 255));
    SetPixel(colour.dc, 2, 0, RGB(200, 200, 200));
    SetPixel(colour.dc, 3, 0, RGB(0, 0, 0));
    // In this direction the colour that matters belongs to the source DC. It matches pixel 2
    // alone, so the monochrome row becomes 0, 0, 1, 0.
    SetBkColor(colour.dc, RGB(200, 200, 200));
    HDC mdc = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mdc, mono);
    ASSERT_TRUE(BitBlt(mdc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(mdc, 0, 0), kBlack);
    EXPECT_EQ(GetPixel(mdc, 1, 0), kBlack) << "white is not the background colour here";
    EXPECT_EQ(GetPixel(mdc, 2, 0), kWhite);
    // Monochrome to colour: 0 takes the text colour, 1 the background colour.
    Canvas out(4, 1);
    // On the way back the two colours are those of the destination DC; mdc keeps its own and they
    // play no part.
    SetTextColor(out.dc, RGB(0, 0, 255));
    SetBkColor(out.dc, RGB(255, 0, 0));
    ASSERT_TRUE(BitBlt(out.dc, 0, 0, 4, 1, mdc, 0, 0, SRCCOPY));
    EXPECT_EQ(out.At(0, 0), RGB(0, 0, 255));
    // Pixel 2 is the one that became 1 above.
    EXPECT_EQ(out.At(2, 0), RGB(255, 0, 0));
    SelectObject(mdc, old);
    DeleteObject(mono);
    DeleteDC(mdc);
}

TEST(GdiAppMemDc, StretchBltScalesAndMirrors) {
    Canvas src(2, 1), dst(8, 2);
    SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(0, 0, 255));
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 8, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0), RGB(255, 0, 0));
    // Each source pixel covers 8 / 2 = 4 destination pixels, so red ends at 3 and blue starts at
    // 4.
    EXPECT_EQ(dst.At(3, 0), RGB(255, 0, 0));
    EXPECT_EQ(dst.At(4, 0), RGB(0, 0, 255));
    // A negative destination width mirrors.
    ASSERT_TRUE(StretchBlt(dst.dc, 8, 1, -8, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
    // The destination started at x = 8 and ran left to 0, so the last source pixel ends up first.
    EXPECT_EQ(dst.At(0, 1), RGB(0, 0, 255));
    EXPECT_EQ(dst.At(7, 1), RGB(255, 0, 0));
}

TEST(GdiAppMemDc, HalftoneShrinkAveragesTheSourcePixels) {
    // A 4x1 black-white-black-white row shrunk to 2x1 or 1x1.
    Canvas src(4, 1), dst(2, 1);
    SetPixel(src.dc, 0, 0, kBlack);
    SetPixel(src.dc, 2, 0, kBlack);
    // The call returns the mode it replaces, and BLACKONWHITE is what a new DC has.
    ASSERT_EQ(SetStretchBltMode(dst.dc, HALFTONE), BLACKONWHITE);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
    // Each pair holds one black and one white pixel: (0 + 255) / 2 = 127.5, rounded up to 128.
    EXPECT_EQ(dst.At(0, 0), RGB(128, 128, 128));
    EXPECT_EQ(dst.At(1, 0), RGB(128, 128, 128));
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
    // Which of the two pixels is taken is left open; a grey would mean that averaging is still on.
    EXPECT_TRUE(dst.At(0, 0) == kBlack || dst.At(0, 0) == kWhite) << "one source pixel per destination pixel";
}

TEST(GdiAppMemDc, StretchDIBitsReadsBottomUpRows) {
    Canvas c(4, 4);
    // A 2x2 bottom-up 24-bit DIB: the first row in memory is the bottom one.
    BYTE bits[2][8] = {{0, 0, 255, 0, 255, 0, 0, 0}, {255, 0, 0, 255, 255, 255, 0, 0}};
    BITMAPINFO bmi{};
    // The positive height makes the DIB bottom-up. Each row has 2 * 3 = 6 bytes padded to 8: red
    // and green in the first, blue and white in the second, stored as blue, green, red.
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // The result counts the source scan lines, 2, not the 4 rows drawn.
    ASSERT_EQ(StretchDIBits(c.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255)) << "top left from the second row in memory";
    EXPECT_EQ(c.At(3, 0), kWhite);
    EXPECT_EQ(c.At(0, 3), RGB(255, 0, 0)) << "bottom left from the first row";
    EXPECT_EQ(c.At(3, 3), RGB(0, 255, 0));
}

TEST(GdiAppMemDc, SetDIBitsToDeviceTakesABandOfScanLines) {
    Canvas c(2, 4);
    // A bottom-up 2x4 DIB; the call gives scans 1 and 2 (from the bottom): red, then blue.
    BYTE band[2][8] = {{0, 0, 255, 0, 0, 255, 0, 0}, {255, 0, 0, 255, 0, 0, 0, 0}};
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // The two numbers before band are the first scan and the number of scans. The header still
    // describes the full height of 4, from which the place of the band is worked out: scan s is
    // picture row 3 - s.
    ASSERT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 2, 4, 0, 0, 1, 2, band, &bmi, DIB_RGB_COLORS), 2);
    // Scan 1 is picture row 2, scan 2 picture row 1.
    EXPECT_EQ(c.At(0, 2), RGB(255, 0, 0));
    EXPECT_EQ(c.At(0, 1), RGB(0, 0, 255));
    // Rows 0 and 3 belong to scans 3 and 0, which the band does not hold, so they keep the white
    // of the canvas.
    EXPECT_EQ(c.At(0, 0), kWhite);
    EXPECT_EQ(c.At(0, 3), kWhite);
    // More lines than the DIB has after the first: only those it has are read.
    EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 2, 4, 0, 0, 3, 50, band, &bmi, DIB_RGB_COLORS), 1);
}

TEST(GdiAppMemDc, ClipRegionLimitsDrawingAndSaveDcRestoresIt) {
    Canvas c(20, 20);
    // Taken before the clip is set, so that RestoreDC below brings back a DC without one.
    int saved = SaveDC(c.dc);
    ASSERT_EQ(IntersectClipRect(c.dc, 5, 5, 10, 10), SIMPLEREGION);
    RECT all{0, 0, 20, 20};
    FillRect(c.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // Columns and rows 5 to 9, so 5 * 5 pixels of the 400 asked for.
    EXPECT_EQ(c.CountInk(all), 25);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 10);
    ASSERT_TRUE(RestoreDC(c.dc, saved));
    // Wiping succeeds everywhere only if the clip is gone; the black square would survive in part
    // under a narrower one.
    PatBlt(c.dc, 0, 0, 20, 20, WHITENESS);
    EXPECT_EQ(c.CountInk(all), 0) << "RestoreDC gave back the whole surface";
    HRGN two = CreateRectRgn(0, 0, 2, 2);
    HRGN other = CreateRectRgn(18, 18, 20, 20);
    // The first argument receives the result and may also be a source, so "two" now holds both
    // corners.
    CombineRgn(two, two, other, RGN_OR);
    EXPECT_EQ(SelectClipRgn(c.dc, two), COMPLEXREGION);
    PatBlt(c.dc, 0, 0, 20, 20, BLACKNESS);
    // Two separate squares of 2 * 2 pixels.
    EXPECT_EQ(c.CountInk(all), 8);
    // A null region removes the clip. SelectClipRgn works with a copy, so both regions are still
    // the test's to delete.
    SelectClipRgn(c.dc, nullptr);
    PatBlt(c.dc, 0, 0, 20, 20, BLACKNESS);
    EXPECT_EQ(c.CountInk(all), 400);
    DeleteObject(two);
    DeleteObject(other);
}

TEST(GdiAppMemDc, CombineRgnModes) {
    struct Case {
        int mode;
        int kind;
        // Each square has 100 pixels and they share 5 * 5 = 25. That gives 100 + 100 - 25 = 175
        // for OR, 175 - 25 = 150 for XOR and 100 - 25 = 75 for DIFF.
        int area;
    } cases[] = {{RGN_AND, SIMPLEREGION, 25},
                 {RGN_OR, COMPLEXREGION, 175},
                 {RGN_XOR, COMPLEXREGION, 150},
                 {RGN_DIFF, COMPLEXREGION, 75},
                 {RGN_COPY, SIMPLEREGION, 100}};
    for (const Case& k : cases) {
        // CombineRgn needs an existing region for its result, so "out" starts as an empty one.
        HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, k.mode), k.kind) << "mode " << k.mode;
        int area = 0;
        // Counts one pixel beyond 0 to 14 on each side, so a region that grew past its edges gives
        // a wrong area.
        for (int y = -1; y < 16; ++y)
            for (int x = -1; x < 16; ++x) area += PtInRegion(out, x, y) ? 1 : 0;
        EXPECT_EQ(area, k.area) << "mode " << k.mode;
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(out);
    }
    // Left and right are both 3, so the region has no width and holds no pixel.
    HRGN empty = CreateRectRgn(3, 3, 3, 9);
    RECT r;
    EXPECT_EQ(GetRgnBox(empty, &r), NULLREGION);
    DeleteObject(empty);
}

TEST(GdiAppMemDc, SelectedObjectsAreNotDeletedAndBitmapsLiveInOneDc) {
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HGDIOBJ oldPen = SelectObject(a, pen);
    // SelectObject returns the object it replaced, here the pen the new DC came with.
    EXPECT_EQ(GetObjectType(oldPen), (DWORD)OBJ_PEN);
    EXPECT_FALSE(DeleteObject(pen)) << "a selected pen stays";
    SelectObject(a, oldPen);
    EXPECT_TRUE(DeleteObject(pen));
    // Type 0 means that the handle no longer names an object.
    EXPECT_EQ(GetObjectType(pen), 0u);

    HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
    HGDIOBJ oldA = SelectObject(a, bm);
    ASSERT_NE(oldA, nullptr);
    // The refused call leaves b with its own bitmap, on which the monochrome check below depends.
    EXPECT_EQ(SelectObject(b, bm), nullptr) << "a bitmap is selected into one DC at a time";
    BITMAP info;
    ASSERT_EQ(GetObjectW(bm, sizeof info, &info), (int)sizeof info);
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmBitsPixel, 32);
    // 4 pixels of 4 bytes each.
    EXPECT_EQ(info.bmWidthBytes, 16);
    // A bitmap compatible with the DC has the selected bitmap's format.
    HBITMAP compat = CreateCompatibleBitmap(a, 3, 3);
    GetObjectW(compat, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 32);
    HBITMAP monoCompat = CreateCompatibleBitmap(b, 3, 3);
    GetObjectW(monoCompat, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 1) << "a new memory DC holds a monochrome bitmap";
    SelectObject(a, oldA);
    // Works now because the line before took the bitmap out of a.
    EXPECT_NE(SelectObject(b, bm), nullptr);
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH))) << "stock objects ignore deletion";
    EXPECT_NE(GetObjectType(GetStockObject(BLACK_BRUSH)), 0u);
    DeleteDC(a);
    DeleteDC(b);
    EXPECT_TRUE(DeleteObject(bm)) << "DeleteDC deselects";
    DeleteObject(compat);
    DeleteObject(monoCompat);
}

TEST(GdiAppMemDc, GetDIBitsConvertsToTheAskedFormat) {
    Canvas c(3, 2);
    SetPixel(c.dc, 0, 0, RGB(0x11, 0x22, 0x33));
    SetPixel(c.dc, 2, 1, RGB(0, 0, 0));
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and a bit count of 0 the call fills in the header alone and copies no pixels.
    ASSERT_TRUE(GetDIBits(c.dc, c.bm, 0, 0, nullptr, &bmi, DIB_RGB_COLORS));
    EXPECT_EQ(bmi.bmiHeader.biWidth, 3);
    EXPECT_EQ(bmi.bmiHeader.biBitCount, 24);
    // As a bottom-up 32-bit DIB: row 0 in memory is the bottom row.
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // 3 * 2 pixels. Rows of 32-bit pixels need no padding, so the pixel at x in memory row r is
    // px[r * 3 + x].
    DWORD px[6] = {};
    ASSERT_EQ(GetDIBits(c.dc, c.bm, 0, 2, px, &bmi, DIB_RGB_COLORS), 2);
    // The mask drops the fourth byte, which carries no colour. Read as a DWORD the pixel is
    // 0xRRGGBB, the reverse of a COLORREF.
    EXPECT_EQ(px[3] & 0xFFFFFF, 0x112233u) << "top-left pixel in the second row";
    EXPECT_EQ(px[2] & 0xFFFFFF, 0x000000u) << "bottom-right pixel in the first row";
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);
}

TEST(GdiAppMemDc, WorldTransformAndViewportOriginMovePixels) {
    Canvas c(30, 30);
    SetViewportOrgEx(c.dc, 10, 5, nullptr);
    RECT r{0, 0, 2, 2};
    FillRect(c.dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // At reads the surface itself, so it shows where the logical point (0, 0) really landed.
    EXPECT_EQ(c.At(10, 5), kBlack);
    EXPECT_EQ(c.At(0, 0), kWhite);
    // Put back to zero so that the origin does not add to the scaling tested next.
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    // SetWorldTransform fails in the compatible mode, so the switch has to come first. The call
    // returns the mode it replaces.
    ASSERT_EQ(SetGraphicsMode(c.dc, GM_ADVANCED), GM_COMPATIBLE);
    XFORM twice{2, 0, 0, 2, 0, 0};
    ASSERT_TRUE(SetWorldTransform(c.dc, &twice));
    RECT q{10, 10, 12, 12};
    FillRect(c.dc, &q, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(c.At(20, 20), kBlack);
    // The square from 10 to 12 doubles to 20 to 24, with 24 left out, so 23 is the last pixel
    // filled.
    EXPECT_EQ(c.At(23, 23), kBlack);
    EXPECT_EQ(c.At(24, 24), kWhite);
    POINT p{5, 5};
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 10);
}

TEST(GdiAppMemDc, FarAwayCoordinatesDrawOnlyTheVisiblePart) {
    Canvas c(30, 30);
    MoveToEx(c.dc, -2000000000, 5, nullptr);
    // The line is 4000000000 units long, more than a signed 32-bit number can hold, so its length
    // can't be worked out in a LONG.
    ASSERT_TRUE(LineTo(c.dc, 2000000000, 5));
    EXPECT_EQ(c.CountInk(RECT{0, 5, 30, 6}), 30);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    POINT huge[3] = {{0, 10}, {1000000000, 10}, {0, 20}};
    ASSERT_TRUE(Polygon(c.dc, huge, 3));
    // The slanted edge falls from y = 20 to 10 over 1000000000 columns. At x = 29 it is still
    // almost at 20, so row 12 is well inside.
    EXPECT_EQ(c.At(29, 12), kBlack);
    HPEN wide = CreatePen(PS_SOLID, 3, kBlack);
    SelectObject(c.dc, wide);
    MoveToEx(c.dc, 25, -1000000000, nullptr);
    // The same test downwards and with a wide pen; x = 25 is the middle of its three columns.
    ASSERT_TRUE(LineTo(c.dc, 25, 1000000000));
    EXPECT_EQ(c.At(25, 29), kBlack);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
}

TEST(GdiAppMemDc, PaletteBitmapsTakeTheNearestEntry) {
    Canvas mono(8, 1, 1);
    SetPixel(mono.dc, 0, 0, RGB(200, 200, 200));
    SetPixel(mono.dc, 1, 0, RGB(40, 40, 40));
    // 200 is nearer to 255 than to 0 and 40 nearer to 0, and a one-bit canvas has no other
    // entries.
    EXPECT_EQ(GetPixel(mono.dc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(mono.dc, 1, 0), kBlack);
    SelectObject(mono.dc, GetStockObject(BLACK_BRUSH));
    SelectObject(mono.dc, GetStockObject(NULL_PEN));
    POINT quad[4] = {{4, 0}, {8, 0}, {8, 1}, {4, 1}};
    Polygon(mono.dc, quad, 4);
    EXPECT_EQ(GetPixel(mono.dc, 5, 0), kBlack);
    // The square covers columns 4 to 7, so 3 keeps its white.
    EXPECT_EQ(GetPixel(mono.dc, 3, 0), kWhite);
}

TEST(GdiAppMemDc, MaskBltTakesTheBackgroundRopWhereTheMaskIsClear) {
    Canvas src(4, 1), dst(4, 1);
    PatBlt(src.dc, 0, 0, 4, 1, BLACKNESS);
    // The highest bit is the leftmost pixel: 0xA0 is 1010 0000. CreateBitmap takes rows in whole
    // 16-bit words, hence the second byte.
    BYTE maskBits[2] = {0xA0, 0};  // pixels 0 and 2 set
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskBits);
    // The first code applies where the mask is set, the second where it is clear and leaves the
    // destination as it is. With a black source on a white destination the mask shows up directly.
    ASSERT_TRUE(MaskBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
    EXPECT_EQ(dst.At(0, 0), kBlack) << "mask set: the source";
    EXPECT_EQ(dst.At(1, 0), kWhite) << "mask clear: the destination stays";
    EXPECT_EQ(dst.At(2, 0), kBlack);
    DeleteObject(mask);
}

TEST(GdiAppMemDc, FontEnumerationAndExtentFit) {
    Canvas c(10, 10);
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    std::u16string face = u"ＭＳ 明朝";
    // Counts bytes: the characters and the closing zero at 2 bytes each. The name has to fit in
    // LF_FACESIZE characters with that zero.
    std::memcpy(lf.lfFaceName, face.c_str(), (face.size() + 1) * 2);
    struct Found {
        int n = 0;
        DWORD type = 0;
    } found;
    // A lambda without captures can serve as the callback, so its results travel through the
    // LPARAM. Returning 1 asks for the next font; 0 would end the enumeration.
    EnumFontFamiliesExW(
        c.dc, &lf,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD type, LPARAM p) -> int {
            ((Found*)p)->n++;
            ((Found*)p)->type = type;
            return 1;
        },
        (LPARAM)&found, 0);
    // One call for the face, although DEFAULT_CHARSET asks for every character set.
    EXPECT_EQ(found.n, 1);
    EXPECT_EQ(found.type, (DWORD)TRUETYPE_FONTTYPE);
    // EnumFontsW gives the full name of each face (ENUMLOGFONTW).
    std::vector<std::u16string> full;
    EnumFontsW(
        c.dc, nullptr,
        [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) -> int {
            // The low two bits of lfPitchAndFamily hold the pitch, the rest the family, so they
            // are masked before the comparison.
            if ((type & TRUETYPE_FONTTYPE) && (lf->lfPitchAndFamily & 0x03) == FIXED_PITCH)
                ((std::vector<std::u16string>*)p)->push_back(((const ENUMLOGFONTW*)lf)->elfFullName);
            return 1;
        },
        (LPARAM)&full);
    EXPECT_NE(std::find(full.begin(), full.end(), u"ＭＳ ゴシック"), full.end());
    EXPECT_NE(std::find(full.begin(), full.end(), u"@ＭＳ 明朝"), full.end());
    EXPECT_EQ(std::find(full.begin(), full.end(), u"ＭＳ Ｐゴシック"), full.end()) << "proportional";
    HFONT f = CreateFontW(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH, u"MS Gothic");
    SelectObject(c.dc, f);
    int fit = 0, dx[4] = {};
    SIZE sz;
    // The letters end at 5, 10, 15 and 20. 10 still fits in 12 and 15 does not, so fit is 2.
    ASSERT_TRUE(GetTextExtentExPointW(c.dc, u"abcd", 4, 12, &fit, dx, &sz));
    EXPECT_EQ(fit, 2) << "two half-width letters of 5 fit in 12";
    EXPECT_EQ(dx[0], 5);
    EXPECT_EQ(dx[1], 10);
    // The size is that of the whole string, not of the part that fits.
    EXPECT_EQ(sz.cx, 20);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(GdiAppMemDc, WindowDcDrawsAtItsOriginWithinItsVisibleArea) {
    // A window at (10, 10) of the surface, 10x10 pixels of it visible.
    Canvas c(40, 40);
    // The visible area is given in surface coordinates, like the origin, while the drawing calls
    // below use coordinates of the window.
    gdi::Region visible(RECT{10, 10, 20, 20});
    ASSERT_TRUE(gdi::SetDcWindow(c.dc, POINT{10, 10}, &visible));
    RECT all{0, 0, 100, 100};
    FillRect(c.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // The fill would reach from 10 to 110 on the surface; the visible area cuts it to 10 to 19
    // each way.
    EXPECT_EQ(c.CountInk(RECT{0, 0, 40, 40}), 100);
    EXPECT_EQ(c.At(10, 10), kBlack);
    EXPECT_EQ(c.At(20, 20), kWhite);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 10) << "the clip box in the window's coordinates";
    // The application's clip is in the window's coordinates too.
    PatBlt(c.dc, 0, 0, 10, 10, WHITENESS);
    HRGN corner = CreateRectRgn(0, 0, 5, 5);
    SelectClipRgn(c.dc, corner);
    // The corner lands on surface pixels 10 to 14 and is combined with the visible area, so 5 * 5
    // pixels turn black.
    FillRect(c.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(c.CountInk(RECT{0, 0, 40, 40}), 25);
    EXPECT_EQ(c.At(14, 14), kBlack);
    POINT p{3, 4};
    LPtoDP(c.dc, &p, 1);
    // The origin of the window is not added; with it the answer would be 13.
    EXPECT_EQ(p.x, 3) << "LPtoDP answers window coordinates";
    // GetPixel counts from the window as well: its (0, 0) is surface pixel (10, 10).
    EXPECT_EQ(GetPixel(c.dc, 0, 0), kBlack);
    DeleteObject(corner);
}

TEST(GdiAppMemDc, PngWriterWritesAPicture) {
    Canvas c(5, 3);
    SetPixel(c.dc, 1, 1, RGB(255, 0, 0));
    std::string path = ::testing::TempDir() + "gdi_app_png_test.png";
    std::string err;
    ASSERT_TRUE(gdi::WriteBitmapPng(c.bm, path, &err)) << err;
    std::ifstream f(path, std::ios::binary);
    // Zeroed so that a file that is too short fails the comparison below.
    char sig[8] = {};
    f.read(sig, 8);
    EXPECT_EQ(std::memcmp(sig, "\x89PNG\r\n\x1a\n", 8), 0);
    // The folder does not exist, so the file can't be created and the call has to report it.
    EXPECT_FALSE(gdi::WriteBitmapPng(c.bm, "/nonexistent-folder/x.png", &err));
}

}  // namespace
