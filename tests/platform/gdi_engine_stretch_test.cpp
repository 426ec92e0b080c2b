// EngStretchBlt: nearest-pixel COLORONCOLOR, BLACKONWHITE keeping dark pixels,
// mirroring, and HALFTONE: an ordered dither at the device's pattern size with
// monotone ink coverage over a grey ramp, the COLORADJUSTMENT honoured, and a
// device surface receiving the halftoned 1-bit bitmap through DrvCopyBits.
#include <gtest/gtest.h>

#include "gdi_engine_recorder.h"
#include "system_root.h"

using engtest::Bitmap;
using engtest::RecordingDevice;

namespace {

// Checks EngStretchBlt against results worked out by hand, unlike a comparison of two engine
// paths. The sources are built so that a target pixel tells where it came from, or so that its ink
// can be counted. Halftone output is mostly observed through a RecordingDevice, whose static call
// list holds the 1-bpp rows handed to DrvCopyBits. HalftoneRamp draws one grey ramp that way and
// Ink counts its black pixels, and the ramp tests are built on these two. In the recorded rows '.'
// is a 0 bit and means black.
class GdiEngineStretch : public SystemRootTest {};

TEST_F(GdiEngineStretch, ColorOnColorTakesThePixelUnderEachCentre) {
    // Eight source columns into four: destination column u covers source
    // columns 2u and 2u + 1 and its centre falls on 2u + 1.
    Bitmap src(8, 8, BMF_8BPP), dst(4, 2, BMF_8BPP);
    // Each pixel holds its own position, row in the high four bits and column in the low four, so
    // a wrong pick can be read off the value.
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) src.Set(x, y, (ULONG)(y * 16 + x));
    // Rows shrink four to one, so target row y has its centre on source row 4y + 2. Target pixel
    // (3, 1) therefore takes row 6, column 7, which holds 6 * 16 + 7 = 103.
    RECTL d{0, 0, 4, 2}, s{0, 0, 8, 8};
    ASSERT_TRUE(
        EngStretchBlt(dst.pso, src.pso, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 4; ++x)
            EXPECT_EQ(dst.Get(x, y), (ULONG)((4 * y + 2) * 16 + 2 * x + 1)) << "destination pixel " << x << "," << y;
}

TEST_F(GdiEngineStretch, ColorOnColorDropsThinLinesThatBlackOnWhiteKeeps) {
    // Black one-pixel lines every fourth column, reduced four to one.
    Bitmap src(16, 1, BMF_1BPP);
    // The black pixels are the 0 bits in columns 0, 4, 8 and 12, one in each group of four that
    // becomes a target pixel.
    src.SetRows({".###.###.###.###"});
    RECTL d{0, 0, 4, 1}, s{0, 0, 16, 1};
    Bitmap coc(4, 1, BMF_1BPP), bow(4, 1, BMF_1BPP);
    ASSERT_TRUE(
        EngStretchBlt(coc.pso, src.pso, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
    ASSERT_TRUE(
        EngStretchBlt(bow.pso, src.pso, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, BLACKONWHITE));
    EXPECT_EQ(coc.Rows(), "####\n") << "the centres (columns 2, 6, 10, 14) are all white";
    EXPECT_EQ(bow.Rows(), "....\n") << "BLACKONWHITE keeps any black pixel";
}

TEST_F(GdiEngineStretch, AReversedRectangleMirrors) {
    Bitmap src(4, 1, BMF_8BPP), dst(4, 1, BMF_8BPP);
    for (LONG x = 0; x < 4; ++x) src.Set(x, 0, (ULONG)(10 + x));
    // Left is greater than right, which asks for the mirror image: target x shows source 3 - x, so
    // the value 10 + (3 - x) is 13 - x.
    RECTL d{4, 0, 0, 1}, s{0, 0, 4, 1};
    ASSERT_TRUE(
        EngStretchBlt(dst.pso, src.pso, nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR));
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(dst.Get(x, 0), (ULONG)(13 - x));
}

// Ink (0 pixels) of the halftoned rows in columns [x0, x1).
static int Ink(const std::vector<std::string>& rows, size_t x0, size_t x1) {
    // Adds up over all rows, so one solid column of a 16-row picture counts 16. The rows must be
    // at least x1 characters long, as the index is not checked.
    int n = 0;
    for (const std::string& r : rows)
        for (size_t x = x0; x < x1; ++x) n += r[x] == '.';
    return n;
}

// A 24-bpp grey ramp, one grey level a column, halftoned onto a device.
static std::vector<std::string> HalftoneRamp(const COLORADJUSTMENT* pca, ULONG patSize = HT_PATSIZE_8x8) {
    // A new device for each ramp. The target below has the ramp's size of 256 by 16, so column x
    // of the result belongs to grey level x.
    RecordingDevice dev(512, 64, patSize);
    Bitmap ramp(256, 16, BMF_24BPP);
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 256; ++x) ramp.Set(x, y, (ULONG)(x | (x << 8) | (x << 16)));
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    XLATEOBJ* x = eng::CreatePaletteXlate(bgr, dev.Palette());
    RECTL d{100, 8, 356, 24}, s{0, 0, 256, 16};
    POINTL org{0, 0};
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns rows.
    EXPECT_TRUE(EngStretchBlt(dev.Surface(), ramp.pso, nullptr, nullptr, x, const_cast<COLORADJUSTMENT*>(pca), &org, &d,
                              &s, nullptr, HALFTONE));
    eng::DeleteXlate(x);
    EngDeletePalette(bgr);
    EXPECT_EQ(RecordingDevice::Calls().size(), 1u);
    // The failed EXPECT above does not stop the function, so the empty list has to be caught
    // before element 0 is read.
    if (RecordingDevice::Calls().empty()) return {};
    const auto& c = RecordingDevice::Calls()[0];
    EXPECT_EQ(c.srcFormat, (ULONG)BMF_1BPP);
    EXPECT_EQ(c.dest.left, 100);
    EXPECT_EQ(c.dest.top, 8);
    EXPECT_EQ(c.dest.right, 356);
    EXPECT_EQ(c.dest.bottom, 24);
    // Two entries: black and white in the device's colours.
    EXPECT_EQ(c.xlateFlags & XO_TABLE, (FLONG)XO_TABLE);
    EXPECT_EQ(c.xlate, (std::vector<ULONG>{0x000000, 0xFFFFFF}));
    EXPECT_EQ(c.srcPalette, (std::vector<ULONG>{0x000000, 0xFFFFFF}));
    return c.rows;
}

TEST_F(GdiEngineStretch, HalftoneOfAGreyRampHasMonotoneInk) {
    std::vector<std::string> rows = HalftoneRamp(nullptr);
    // Stops the test if no rows came back, before Ink is used on them.
    ASSERT_EQ(rows.size(), 16u);
    // Groups of 8 columns (one pattern cell wide): ink never grows as the
    // grey gets lighter.
    int prev = 1 << 30;
    // A single column meets only one column of the dither pattern, so the ink of neighbouring
    // columns need not be in order. Eight columns take in the whole width of the pattern and make
    // the counts comparable.
    for (size_t g = 0; g < 32; ++g) {
        int ink = Ink(rows, g * 8, g * 8 + 8);
        EXPECT_LE(ink, prev) << "ink rises at columns " << g * 8 << ".." << g * 8 + 7;
        prev = ink;
    }
    EXPECT_EQ(Ink(rows, 0, 1), 16) << "black is solid ink";
    EXPECT_EQ(Ink(rows, 255, 256), 0) << "white has none";
    EXPECT_GT(Ink(rows, 0, 8), Ink(rows, 248, 256));
}

TEST_F(GdiEngineStretch, HalftoneHonoursTheColorAdjustment) {
    COLORADJUSTMENT ca{};
    ca.caSize = sizeof ca;
    // Gamma and reference white of 10000 leave the picture unchanged, so this record is the
    // neutral start for the changes below.
    ca.caRedGamma = ca.caGreenGamma = ca.caBlueGamma = 10000;
    ca.caReferenceWhite = 10000;
    int plain = Ink(HalftoneRamp(&ca), 0, 256);
    ca.caBrightness = 50;
    int brighter = Ink(HalftoneRamp(&ca), 0, 256);
    // Put back to zero, so that the negative is tested alone.
    ca.caBrightness = 0;
    ca.caFlags = CA_NEGATIVE;
    std::vector<std::string> neg = HalftoneRamp(&ca);
    EXPECT_LT(brighter, plain) << "a brighter picture takes less ink";
    EXPECT_EQ(Ink(neg, 0, 1), 0) << "in the negative black becomes paper";
    EXPECT_EQ(Ink(neg, 255, 256), 16) << "and white becomes ink";
    // CA_NEGATIVE is still set and brightness is raised to 100, so applying the record would
    // change the ink clearly. The count must instead equal that of a call without a record.
    ca.caSize = 0;  // a record of the wrong size is not applied
    ca.caBrightness = 100;
    EXPECT_EQ(Ink(HalftoneRamp(&ca), 0, 256), Ink(HalftoneRamp(nullptr), 0, 256));
}

TEST_F(GdiEngineStretch, HalftoneCellFollowsTheDevicePatternSize) {
    // A flat mid grey repeats with the pattern's side and inks half a cell.
    for (auto [patSize, side] :
         {std::pair<ULONG, size_t>{HT_PATSIZE_4x4, 4}, {HT_PATSIZE_8x8_M, 8}, {HT_PATSIZE_6x6, 6}}) {
        RecordingDevice dev(64, 64, patSize);
        // 24 is a multiple of the sides 4, 6 and 8, so whole cells fit for each pattern.
        Bitmap grey(24, 24, BMF_24BPP);
        for (LONG y = 0; y < 24; ++y)
            for (LONG x = 0; x < 24; ++x) grey.Set(x, y, 0x808080);
        HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
        XLATEOBJ* x = eng::CreatePaletteXlate(bgr, dev.Palette());
        RECTL d{0, 0, 24, 24}, s{0, 0, 24, 24};
        ASSERT_TRUE(
            EngStretchBlt(dev.Surface(), grey.pso, nullptr, nullptr, x, nullptr, nullptr, &d, &s, nullptr, HALFTONE));
        ASSERT_EQ(RecordingDevice::Calls().size(), 1u);
        const auto& rows = RecordingDevice::Calls()[0].rows;
        // Compares each pixel with the one a full side to the right and a full side below; the
        // bounds keep both partners inside the 24 by 24 picture.
        for (size_t yy = 0; yy + side < 24; ++yy)
            for (size_t xx = 0; xx + side < 24; ++xx) {
                ASSERT_EQ(rows[yy][xx], rows[yy][xx + side]) << "side " << side << " at " << xx << "," << yy;
                ASSERT_EQ(rows[yy][xx], rows[yy + side][xx]) << "side " << side << " at " << xx << "," << yy;
            }
        int ink = 0;
        // One cell at the corner is enough, as the repetition was checked above. Half of it is 8
        // pixels of 16 for side 4, 18 of 36 for side 6 and 32 of 64 for side 8.
        for (size_t yy = 0; yy < side; ++yy)
            for (size_t xx = 0; xx < side; ++xx) ink += rows[yy][xx] == '.';
        EXPECT_EQ(ink, (int)(side * side / 2)) << "a 50% grey inks half of a " << side << "x" << side << " cell";
        eng::DeleteXlate(x);
        EngDeletePalette(bgr);
    }
}

TEST_F(GdiEngineStretch, HalftoneOntoAOneBitBitmapWritesItsBlackAndWhite) {
    // A banding surface: 1 bpp with the driver's two-colour palette, where
    // index 1 is black.
    ULONG colors[2] = {0xFFFFFF, 0x000000};
    HPALETTE pal = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    PFN fns[INDEX_LAST + 1] = {};
    DEVINFO di{};
    di.hpalDefault = pal;
    GDIINFO gi{};
    gi.ulHTPatternSize = HT_PATSIZE_2x2;
    eng::DeviceSetup setup;
    setup.fns = fns;
    setup.gdiInfo = &gi;
    setup.devInfo = &di;
    HDEV hdev = eng::CreateDevice(setup);
    Bitmap band(8, 2, BMF_1BPP);
    // The surface is marked as hooked while the function table has only null entries, so
    // EngStretchBlt has to draw onto the bitmap itself.
    ASSERT_TRUE(EngAssociateSurface(band.hsurf, hdev, HOOK_STRETCHBLT));
    Bitmap src(2, 1, BMF_24BPP);
    src.Set(0, 0, 0x000000);
    src.Set(1, 0, 0xFFFFFF);
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    XLATEOBJ* x = eng::CreatePaletteXlate(bgr, pal);
    // Each source pixel widens to four columns. Pure black and white need no dithering, so the
    // result does not depend on the pattern.
    RECTL d{0, 0, 8, 2}, s{0, 0, 2, 1};
    ASSERT_TRUE(EngStretchBlt(band.pso, src.pso, nullptr, nullptr, x, nullptr, nullptr, &d, &s, nullptr, HALFTONE));
    EXPECT_EQ(band.Rows(), "####....\n####....\n") << "black is index 1 on this surface";
    eng::DeleteXlate(x);
    EngDeletePalette(bgr);
    // The surface has to go before its device, but the holder's destructor would run only at the
    // end of the scope. It is released by hand here, and clearing both members keeps the
    // destructor from releasing it again.
    EngUnlockSurface(band.pso);
    band.pso = nullptr;
    EngDeleteSurface(band.hsurf);
    band.hsurf = nullptr;
    eng::DeleteDevice(hdev);
    EngDeletePalette(pal);
}

TEST_F(GdiEngineStretch, MaskAndClipLimitTheStretch) {
    Bitmap src(4, 1, BMF_1BPP), mask(4, 1, BMF_1BPP), dst(8, 1, BMF_1BPP);
    src.SetRows({"...."});
    // Mask columns 0 and 2 are set, and each covers two target columns, so columns 0, 1, 4 and 5
    // may be written.
    mask.SetRows({"#.#."});
    RECTL all{0, 0, 8, 1};
    // The target starts as all ones and the source is all zeros, so each pixel written shows up as
    // '.'.
    EngEraseSurface(dst.pso, &all, 1);
    RECTL d{0, 0, 8, 1}, s{0, 0, 4, 1};
    POINTL zero{0, 0};
    RECTL clipRect{0, 0, 6, 1};
    CLIPOBJ* pco = eng::CreateClipFromRects(&clipRect, 1);
    ASSERT_TRUE(EngStretchBlt(dst.pso, src.pso, mask.pso, pco, nullptr, nullptr, nullptr, &d, &s, &zero, COLORONCOLOR));
    EXPECT_EQ(dst.Rows(), "..##..##\n") << "only where the mask is set, and not beyond the clip";
    eng::DeleteClip(pco);
}

}  // namespace
