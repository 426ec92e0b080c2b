// Bitmaps as an application draws them on a printer in vector mode: blits of
// 1-bit and 24-bit sources with and without masks, under each raster
// operation, land on the printed page as the same calls draw into a memory
// bitmap; colour pattern brushes print as the printer's 24 x 24 pattern.
#include <quillctl/spooler.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qrix.h"
#include "render_fixture.h"

namespace {

// A top-down DIB section in a memory DC, white: 1 bit (black, white) or 24.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    BYTE* bits = nullptr;
    Dib(int w, int h, int bpp) {
        dc = CreateCompatibleDC(nullptr);
        std::vector<BYTE> buf(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD));
        BITMAPINFO* bmi = reinterpret_cast<BITMAPINFO*>(buf.data());
        bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi->bmiHeader.biWidth = w;
        bmi->bmiHeader.biHeight = -h;
        bmi->bmiHeader.biPlanes = 1;
        bmi->bmiHeader.biBitCount = static_cast<WORD>(bpp);
        bmi->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
        bmi->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
        bm = CreateDIBSection(dc, bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bm);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~Dib() {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    bool Black(int x, int y) const { return GetPixel(dc, x, y) == RGB(0, 0, 0); }
};

// The source of every blit: 8 x 8 checks with a black first check, 64 square.
void DrawChecks(HDC dc) {
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (int y = 0; y < 64; y += 8)
        for (int x = 0; x < 64; x += 8)
            if (((x + y) / 8) % 2 == 0) {
                RECT r = {x, y, x + 8, y + 8};
                FillRect(dc, &r, black);
            }
}

struct BlitCase {
    const char* what;
    DWORD rop;    // a ROP3 for BitBlt, or the foreground ROP3 of a MaskBlt
    bool masked;  // MaskBlt with the left half of the mask set, the destination elsewhere
    bool ground;  // a black band under the top 16 rows first
};

const BlitCase kCases[] = {
    {"SRCCOPY", SRCCOPY, false, true},        {"SRCPAINT", SRCPAINT, false, true},
    {"SRCAND", SRCAND, false, true},          {"SRCINVERT", SRCINVERT, false, true},
    {"NOTSRCCOPY", NOTSRCCOPY, false, true},  {"SRCERASE", SRCERASE, false, true},
    {"MERGEPAINT", MERGEPAINT, false, true},  {"NOTSRCERASE", NOTSRCERASE, false, true},
    {"DSTINVERT", DSTINVERT, false, true},    {"BLACKNESS", BLACKNESS, false, false},
    {"masked SRCCOPY", SRCCOPY, true, false}, {"masked NOTSRCCOPY", NOTSRCCOPY, true, false},
};
constexpr int kCaseCount = static_cast<int>(sizeof kCases / sizeof kCases[0]);

// Where case i goes on the page (page dots).
POINT Place(int i) { return POINT{100 + (i % 6) * 100, 100 + (i / 6) * 100}; }

// Draws every case from the source DC onto dc: a registration square first.
void DrawCases(HDC dc, HDC src, HBITMAP mask) {
    PatBlt(dc, 20, 20, 8, 8, BLACKNESS);
    for (int i = 0; i < kCaseCount; ++i) {
        const BlitCase& c = kCases[i];
        const POINT p = Place(i);
        if (c.ground) PatBlt(dc, p.x, p.y, 64, 16, BLACKNESS);
        if (c.masked)
            EXPECT_TRUE(MaskBlt(dc, p.x, p.y, 64, 64, src, 0, 0, mask, 0, 0, MAKEROP4(c.rop, 0x00AA0029))) << c.what;
        else
            EXPECT_TRUE(BitBlt(dc, p.x, p.y, 64, 64, src, 0, 0, c.rop)) << c.what;
    }
}

class BitmapGdiTest : public RenderPrinterTest {};

// The registration square's corner on the rendered sheet.
bool FindOrigin(const QrixCanvas& cv, int* ox, int* oy) {
    for (int y = 0; y < cv.height / 4; ++y)
        for (int x = 0; x < cv.width / 4; ++x)
            if (cv.Ink(x, y)) {
                *ox = x - 20, *oy = y - 20;
                return true;
            }
    return false;
}

// Every case, with a 1-bit and a 24-bit source, prints dot for dot as the
// engine draws the same calls into a 1-bit memory bitmap.
TEST_F(BitmapGdiTest, BlitsPrintAsTheEngineDrawsThemIntoABitmap) {
    ASSERT_TRUE(InstallModel("K4A40"));
    BYTE maskBits[64 * 2];
    for (int y = 0; y < 64; ++y) maskBits[2 * y] = 0xFF, maskBits[2 * y + 1] = 0x00;  // rows of 16 bits
    for (int bpp : {1, 24}) {
        SCOPED_TRACE(testing::Message() << bpp << "-bit source");
        Dib src(64, 64, bpp);
        DrawChecks(src.dc);
        // The mask: 64 wide, its left 8 pixels of every 16 set.
        std::vector<BYTE> mb(64 * 8);
        for (int y = 0; y < 64; ++y)
            for (int b = 0; b < 8; ++b) mb[static_cast<size_t>(y) * 8 + b] = (b < 4) ? 0xFF : 0x00;
        HBITMAP mask = CreateBitmap(64, 64, 1, 1, mb.data());
        ASSERT_NE(mask, nullptr);

        Dib want(800, 400, 1);
        DrawCases(want.dc, src.dc, mask);
        const std::vector<BYTE> job = PrintGdiPage(FALSE, u"bitmaps", [&](HDC hdc) { DrawCases(hdc, src.dc, mask); });
        const QrixStream s = QrixDecode(job);
        ASSERT_TRUE(s.ok()) << s.ErrorText();
        const QrixCanvas cv = QrixRenderSheet(s, 0);
        int ox = 0, oy = 0;
        ASSERT_TRUE(FindOrigin(cv, &ox, &oy));
        for (int i = 0; i < kCaseCount; ++i) {
            const POINT p = Place(i);
            int differ = 0, ink = 0;
            for (int y = p.y - 4; y < p.y + 68; ++y)
                for (int x = p.x - 4; x < p.x + 68; ++x) {
                    const bool w = want.Black(x, y), g = cv.Ink(ox + x, oy + y);
                    ink += w;
                    differ += w != g;
                }
            EXPECT_EQ(differ, 0) << kCases[i].what << ": " << differ << " dots differ of " << ink << " black";
        }
        DeleteObject(mask);
    }
    (void)maskBits;
}

// A colour pattern brush becomes the printer's 24 x 24 pattern, its grey
// kept: a fill of a 50 % grey pattern inks about half its dots.
TEST_F(BitmapGdiTest, AColourPatternBrushPrintsAsTheTwentyFourPattern) {
    ASSERT_TRUE(InstallModel("K4A40"));
    // An 8 x 8 24-bit pattern: mid grey.
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 8 * 8 * 3);
    BITMAPINFOHEADER* bih = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    *bih = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    for (size_t i = sizeof(BITMAPINFOHEADER); i < dib.size(); ++i) dib[i] = 0x80;
    HBRUSH brush = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
    ASSERT_NE(brush, nullptr);
    const std::vector<BYTE> job = PrintGdiPage(FALSE, u"bitmaps", [&](HDC hdc) {
        PatBlt(hdc, 20, 20, 8, 8, BLACKNESS);
        HGDIOBJ old = SelectObject(hdc, brush);
        EXPECT_TRUE(PatBlt(hdc, 200, 200, 480, 240, PATCOPY));
        SelectObject(hdc, old);
    });
    DeleteObject(brush);
    const QrixStream s = QrixDecode(job);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    const QrixCommand* def = s.Find("DefinePattern");
    ASSERT_NE(def, nullptr) << "the pattern is defined";
    EXPECT_EQ(def->bytes.size(), 72u) << "as 24 x 24";
    const QrixCommand* sel = s.Find("SelectPattern");
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->ints, (std::vector<int64_t>{1}));
    EXPECT_EQ(s.Count("Image"), 0u) << "the captured tile is not drawn";
    const QrixCanvas cv = QrixRenderSheet(s, 0);
    int ox = 0, oy = 0;
    ASSERT_TRUE(FindOrigin(cv, &ox, &oy));
    long ink = 0, dots = 0;
    for (int y = 210; y < 430; ++y)
        for (int x = 210; x < 670; ++x) ink += cv.Ink(ox + x, oy + y), ++dots;
    const double cover = static_cast<double>(ink) / static_cast<double>(dots);
    printf("grey pattern fill: %.3f of its dots inked\n", cover);
    EXPECT_NEAR(cover, 0.5, 0.06);
}

}  // namespace
