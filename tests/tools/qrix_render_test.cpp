// The renderer on small synthetic streams, checked pixel by pixel: a raw and a
// scaled raster image, solid and gray fills, a raster operation that keeps the
// page, a polygon, a downloaded glyph, a clip rectangle, a mnemonic path on a
// second sheet; and the PNG file written from a canvas.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "qrix.h"
#include "qrix_test_bytes.h"

namespace {

Bytes Glyph16x2() {
    Bytes block = Cat(Hex("00 00 00 00"), Be16(16), Be16(2), Be32(3), Hex("00 00 00 03 FF 00 81 81"));
    return Cat(Hex("C0 00 F0 00 00 01 00 00"), Be16(16), Be16(2), Bytes(6, 0), Be16(block.size()), block);
}

Bytes TwoSheets() {
    Bytes whole = Hex("B6 00 00 00 B1 30 00 40");  // clip to the 64 x 48 canvas
    Bytes sheet1 =
        Cat(Hex("1C"), Ascii("&600."), Hex("1C 59"), whole,
            // raw image 8 x 2 at (2, 3): F0 then 81
            Hex("A6 00 EE EE B6 02 00 03"), Hex("F2 00 00 00 00 08 00 02 00 00 00 02 F0 81"),
            // the same bits 81 scaled to 16 x 2 at (2, 40)
            Hex("B6 02 00 28"), Hex("F4 00 00 00 00 08 00 01 00 10 00 02 00 00 00 01 81"),
            // black 6 x 4 rectangle at (20, 10); gray level 31 3 x 3 at (30, 10)
            Hex("A5 01 10 00 A6 00 F0 F0 DB 04 00 06 00 14 00 0A"), Hex("A5 01 2F 00 DB 03 00 03 00 1E 00 0A"),
            // a black fill under the raster operation that keeps the page
            Hex("A6 00 AA AA A5 01 10 00 DB 04 00 04 00 00 00 00"),
            // square polygon (10, 30)-(16, 36), alternate rule
            Hex("A6 00 F0 F0 E8 00 00 04 00 0A 00 1E 00 10 00 1E 00 10 00 24 00 0A 00 24"),
            // downloaded glyph printed at (40, 2)
            Glyph16x2(), Hex("BD 00 10 00 A6 00 C0 AA CB 00 F0 00 B6 28 00 02 CC 00 00 00"),
            // clip (40, 20) 5 x 5, then a 10 x 10 black fill at (38, 18)
            Hex("B6 28 00 14 B1 05 00 05 A6 00 F0 F0 A5 01 10 00 DB 0A 00 0A 00 26 00 12"), Hex("0D 0C"));
    Bytes sheet2 = Cat(Hex("1C 5A 1C 59"), whole, Ascii("NP;MA2,2;PR10,0,0,10,-10,0;CP;EP;FL;"), Hex("0D 0C"));
    return Cat(sheet1, sheet2);
}

int CountBlack(const QrixCanvas& c) {
    int n = 0;
    for (uint8_t g : c.gray) n += g == 0;
    return n;
}

TEST(QrixRender, SyntheticSheetPixelByPixel) {
    QrixStream s = QrixDecode(TwoSheets());
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    QrixRenderOptions opt;
    opt.canvasWidth = 64;
    opt.canvasHeight = 48;
    QrixCanvas c = QrixRenderSheet(s, 0, opt);
    ASSERT_EQ(c.width, 64);
    ASSERT_EQ(c.height, 48);
    struct Px {
        int x, y;
        uint8_t gray;
        const char* what;
    } px[] = {
        {2, 3, 0, "image row 0, first bit"},     {5, 3, 0, "image row 0, fourth bit"},
        {6, 3, 255, "image row 0, fifth bit"},   {2, 4, 0, "image row 1, first bit"},
        {3, 4, 255, "image row 1, second bit"},  {9, 4, 0, "image row 1, last bit"},
        {2, 41, 0, "scaled image, first pixel"}, {3, 41, 0, "scaled image, its double"},
        {4, 40, 255, "scaled image, white"},     {17, 41, 0, "scaled image, last pixel"},
        {18, 40, 255, "scaled image, past it"},  {20, 10, 0, "rectangle corner"},
        {25, 13, 0, "rectangle far corner"},     {26, 10, 255, "right of the rectangle"},
        {20, 14, 255, "below the rectangle"},    {31, 11, 125, "gray level 31"},
        {1, 1, 255, "fill that keeps the page"}, {10, 30, 0, "polygon corner"},
        {15, 35, 0, "polygon far corner"},       {16, 33, 255, "right of the polygon"},
        {12, 36, 255, "below the polygon"},      {40, 2, 0, "glyph row 0"},
        {47, 2, 0, "glyph row 0, eighth pixel"}, {48, 2, 255, "glyph row 0, ninth pixel"},
        {48, 3, 0, "glyph row 1, ninth pixel"},  {55, 3, 0, "glyph row 1, last pixel"},
        {41, 3, 255, "glyph row 1, white"},      {40, 20, 0, "clipped fill, clip corner"},
        {44, 24, 0, "clipped fill, far corner"}, {39, 20, 255, "left of the clip"},
        {45, 24, 255, "right of the clip"},      {40, 19, 255, "above the clip"},
    };
    for (const Px& p : px) EXPECT_EQ(c.At(p.x, p.y), p.gray) << p.what << " at (" << p.x << ", " << p.y << ")";
    // 6 image + 8 scaled + 24 rectangle + 36 polygon + 12 glyph + 25 clipped pixels.
    EXPECT_EQ(CountBlack(c), 111);
}

TEST(QrixRender, SheetsInOrderWithTheStateRunningOn) {
    QrixStream s = QrixDecode(TwoSheets());
    QrixRenderOptions opt;
    opt.canvasWidth = 64;
    opt.canvasHeight = 48;
    std::vector<int> seen;
    QrixCanvas second;
    QrixRender(s, opt, [&](const QrixSheet& sh, const QrixCanvas& c) {
        seen.push_back(sh.index);
        if (sh.index == 1) second = c;
        return true;
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    // The mnemonic square (2, 2)-(12, 12), filled with the brush still in force.
    EXPECT_EQ(CountBlack(second), 100);
    EXPECT_EQ(second.At(2, 2), 0);
    EXPECT_EQ(second.At(11, 11), 0);
    EXPECT_EQ(second.At(12, 11), 255);
    EXPECT_EQ(second.At(20, 10), 255) << "a new sheet starts white";
}

TEST(QrixRender, CanvasTakesTheSheetsPaper) {
    Bytes b =
        Cat(Hex("1C"), Ascii("&100."), Hex("1C"), Ascii("fPC1A5."), Hex("A5 01 10 00 DB 01 00 01 00 00 00 00 0D 0C"));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    QrixCanvas c = QrixRenderSheet(s, 0);
    EXPECT_EQ(c.width, 583) << "148 mm at 100 dpi";
    EXPECT_EQ(c.height, 827) << "210 mm at 100 dpi";
    // The printer's (0, 0) is the printable area's top-left, 1/6 inch inside
    // the edges: 17 dots at 100 dpi.
    EXPECT_EQ(c.originX, 17);
    EXPECT_EQ(c.originY, 17);
    EXPECT_EQ(c.At(17, 17), 0) << "the dot at printer (0, 0)";
    EXPECT_EQ(c.CountInk(), 1);
    EXPECT_EQ(QrixRenderSheet(s, 1).width, 0) << "no second sheet";
}

TEST(QrixRender, PrinterOriginOnTheSheet) {
    // Portrait sheets keep 1/6 inch at the left and top; a landscape sheet 5 mm
    // at its top. Rounded up to 1/240 inch, then to dots.
    struct Case {
        char orientation;
        int dpi, x, y;
    } cases[] = {{kQrixPortrait, 600, 100, 100},   {kQrixLandscape, 600, 100, 120}, {kQrixPortrait, 300, 50, 50},
                 {kQrixLandscape, 1200, 200, 240}, {kQrixPortrait, 240, 40, 40},    {kQrixLandscape, 400, 67, 80},
                 {kQrixPortrait, 200, 33, 33}};
    for (const Case& c : cases) {
        int x = -1, y = -1;
        QrixPrinterOrigin(c.orientation, c.dpi, &x, &y);
        EXPECT_EQ(x, c.x) << c.orientation << " at " << c.dpi << " dpi";
        EXPECT_EQ(y, c.y) << c.orientation << " at " << c.dpi << " dpi";
    }
    // A landscape A4 sheet is 297 x 210 mm with the image 100 and 120 dots in.
    Bytes b =
        Cat(Hex("1C"), Ascii("&600."), Hex("1C"), Ascii("fLC1A4."), Hex("A5 01 10 00 DB 01 00 01 00 00 00 00 0D 0C"));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    QrixCanvas c = QrixRenderSheet(s, 0);
    EXPECT_EQ(c.width, 7016);
    EXPECT_EQ(c.height, 4961);
    EXPECT_EQ(c.At(100, 120), 0);
    EXPECT_EQ(c.CountInk(), 1);
}

TEST(QrixRender, SolidBrushOfGrayZeroOutlinesOnly) {
    // The N-up frame's brush A5 01 00 00 with a filled and outlined rectangle:
    // only the outline of 10 x 6 at (4, 4) is black, its inside stays white.
    Bytes b = Hex("A6 00 F0 F0 AD 00 10 4F AF 00 00 01 A5 01 00 00 DC 06 00 0A 00 04 00 04");
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    QrixRenderOptions opt;
    opt.canvasWidth = 20;
    opt.canvasHeight = 16;
    QrixCanvas c = QrixRenderSheet(s, 0, opt);
    EXPECT_EQ(c.At(4, 4), 0) << "top-left corner";
    EXPECT_EQ(c.At(13, 9), 0) << "bottom-right corner";
    EXPECT_EQ(c.At(8, 4), 0) << "top edge";
    EXPECT_EQ(c.At(4, 7), 0) << "left edge";
    EXPECT_EQ(c.At(8, 7), 255) << "inside";
    EXPECT_EQ(c.At(14, 9), 255) << "right of the outline";
    EXPECT_EQ(c.CountInk(), 2 * 10 + 2 * 4);
    // A black solid brush (operand 16) fills the same rectangle.
    b = Hex("A6 00 F0 F0 AD 00 10 4F A5 01 10 00 DC 06 00 0A 00 04 00 04");
    QrixCanvas filled = QrixRenderSheet(QrixDecode(b), 0, opt);
    EXPECT_EQ(filled.At(8, 7), 0);
    EXPECT_EQ(filled.CountInk(), 60);
}

TEST(QrixRender, AGlyphSentAsAnImagePrintsInTheTextGray) {
    // A white brush left by a stamp's box, then the text state (C0 AA and text
    // gray 16) and a glyph as an image 8 x 2 at (2, 3): it prints black, as
    // a downloaded glyph would, not in the white brush.
    const Bytes b = Hex("A5 01 4F 00 A6 00 C0 AA BD 00 10 00 B6 02 00 03 F2 00 00 00 00 08 00 02 00 00 00 02 FF FF");
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    QrixRenderOptions opt;
    opt.canvasWidth = 16;
    opt.canvasHeight = 8;
    QrixCanvas c = QrixRenderSheet(s, 0, opt);
    EXPECT_EQ(c.At(2, 3), 0);
    EXPECT_EQ(c.At(9, 4), 0);
    EXPECT_EQ(c.CountInk(), 16);
}

TEST(QrixRender, PngFileOfACanvas) {
    QrixStream s = QrixDecode(TwoSheets());
    QrixRenderOptions opt;
    opt.canvasWidth = 64;
    opt.canvasHeight = 48;
    QrixCanvas c = QrixRenderSheet(s, 0, opt);
    std::filesystem::path p = std::filesystem::path(testing::TempDir()) / "qrix_render_test.png";
    std::string why;
    ASSERT_TRUE(QrixWritePng(c, p.string(), &why)) << why;
    std::ifstream in(p, std::ios::binary);
    Bytes png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(HexText(Bytes(png.begin(), png.begin() + 16)), "89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52");
    EXPECT_EQ(HexText(Bytes(png.begin() + 16, png.begin() + 26)), "00 00 00 40 00 00 00 30 08 00")
        << "64 x 48, 8-bit gray";
    // Read back, the picture holds the canvas pixel for pixel.
    QrixCanvas back;
    ASSERT_TRUE(QrixReadPng(p.string(), &back, &why)) << why;
    ASSERT_EQ(back.width, 64);
    ASSERT_EQ(back.height, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(back.At(x, y), c.At(x, y)) << "pixel (" << x << ", " << y << ")";
    std::filesystem::remove(p);
    std::ofstream(p) << "not a picture";
    EXPECT_FALSE(QrixReadPng(p.string(), &back, &why));
    EXPECT_EQ(back.width, 0);
    std::filesystem::remove(p);

    EXPECT_FALSE(QrixWritePng(c, "/nonexistent-folder/x.png", &why));
    EXPECT_NE(why.find("/nonexistent-folder/x.png"), std::string::npos) << why;
    if (std::filesystem::exists("/dev/full")) {
        why.clear();
        EXPECT_FALSE(QrixWritePng(c, "/dev/full", &why)) << "a full disk is a failure, not a picture";
        EXPECT_NE(why.find("cannot write /dev/full"), std::string::npos) << why;
    }
}

}  // namespace
