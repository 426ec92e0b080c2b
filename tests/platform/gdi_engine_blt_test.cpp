// Engine bitmaps and block transfers: EngCreateBitmap layouts, ROP4s with
// source, pattern, destination and mask on 1-bpp bitmaps, translations on 8,
// 24 and 32 bpp, overlapping copies, clipping, and blits onto a device surface.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "gdi_engine_recorder.h"
#include "system_root.h"

using engtest::Bitmap;
using engtest::RecordingDevice;

namespace {

// Calls the engine's bitmap and transfer functions directly and checks the resulting pixels one by
// one or as text, where '#' is a 1 bit and '.' a 0 bit. A typical test fills small source and
// destination bitmaps, builds a brush, clip or colour translation, runs one transfer and compares
// the destination, including pixels outside the target rectangle that must stay as they were. The
// last test swaps the destination for a recording device and inspects the call that reaches it.
// Brushes, clips, translations and palettes made here are released by the tests themselves.
class GdiEngineBlt : public SystemRootTest {};

TEST_F(GdiEngineBlt, BitmapLayoutsFollowTheFlags) {
    // Top-down: row 0 first in memory; bottom-up: row 0 last, negative delta.
    HSURF td = (HSURF)EngCreateBitmap(SIZEL{10, 3}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
    HSURF bu = (HSURF)EngCreateBitmap(SIZEL{10, 3}, 0, BMF_1BPP, 0, nullptr);
    ASSERT_TRUE(td && bu);
    // Creation returns a handle, while the fields and drawing calls need the locked SURFOBJ. Each
    // lock is paired with an unlock before the handle is deleted.
    SURFOBJ* a = EngLockSurface(td);
    SURFOBJ* b = EngLockSurface(bu);
    EXPECT_EQ(a->lDelta, 4) << "1-bpp rows of 10 pixels round up to a DWORD";
    EXPECT_EQ(a->pvScan0, a->pvBits);
    EXPECT_EQ(b->lDelta, -4);
    EXPECT_EQ(b->pvScan0, (BYTE*)b->pvBits + 8) << "pvScan0 of a bottom-up bitmap is its last row in memory";
    EXPECT_EQ(a->cjBits, 12u);
    EXPECT_EQ(a->iType, STYPE_BITMAP);
    EXPECT_EQ(a->fjBitmap & BMF_TOPDOWN, BMF_TOPDOWN);
    EXPECT_EQ(b->fjBitmap & BMF_TOPDOWN, 0);
    for (ULONG i = 0; i < a->cjBits; ++i)
        ASSERT_EQ(((BYTE*)a->pvBits)[i], 0) << "bits are zeroed by default, byte " << i;

    // Pixel (0, 0) lands in the first or the last row in memory.
    RECTL px{0, 0, 1, 1};
    // In a 1-bpp row the leftmost pixel is the high bit of the first byte, so setting pixel (0, 0)
    // to 1 gives 0x80.
    EngEraseSurface(a, &px, 1);
    EngEraseSurface(b, &px, 1);
    EXPECT_EQ(((BYTE*)a->pvBits)[0], 0x80);
    // With three rows of 4 bytes, row 0 of the bottom-up bitmap starts at byte 2 * 4 = 8. Byte 0
    // belongs to row 2 and must stay clear.
    EXPECT_EQ(((BYTE*)b->pvBits)[8], 0x80);
    EXPECT_EQ(((BYTE*)b->pvBits)[0], 0x00);
    EngUnlockSurface(a);
    EngUnlockSurface(b);
    EXPECT_TRUE(EngDeleteSurface(td));
    EXPECT_TRUE(EngDeleteSurface(bu));
    EXPECT_FALSE(EngDeleteSurface(td)) << "a deleted surface is gone";
}

TEST_F(GdiEngineBlt, EngineAllocatedUserMemKeepsTheGivenRowWidth) {
    // The scaled bitmap of a zoomed page: rows of ceil(width / 8) bytes,
    // engine-allocated bits, not zeroed.
    HSURF h = (HSURF)EngCreateBitmap(SIZEL{20, 4}, 3, BMF_1BPP, BMF_TOPDOWN | BMF_NOZEROINIT | BMF_USERMEM, nullptr);
    ASSERT_TRUE(h);
    SURFOBJ* so = EngLockSurface(h);
    // 20 pixels need 3 bytes, and the width passed in is kept. Rounding up to a DWORD would give 4
    // bytes a row and 16 in total instead of 3 * 4 = 12.
    EXPECT_EQ(so->lDelta, 3);
    EXPECT_EQ(so->cjBits, 12u);
    ASSERT_NE(so->pvBits, nullptr);
    memset(so->pvBits, 0xFF, so->cjBits);  // the caller fills what it asked not to be zeroed
    EngUnlockSurface(so);
    EngDeleteSurface(h);
}

TEST_F(GdiEngineBlt, BadBitmapRequestsAreRefused) {
    BYTE bits[16];
    // 40 pixels at one bit each take 5 bytes, one more than the row width given.
    EXPECT_EQ(EngCreateBitmap(SIZEL{40, 2}, 4, BMF_1BPP, BMF_TOPDOWN, bits), nullptr)
        << "the caller's rows (4 bytes) cannot hold 40 pixels";
    EXPECT_EQ(EngCreateBitmap(SIZEL{8, 8}, 0, 77, 0, nullptr), nullptr) << "unknown format";
    EXPECT_EQ(EngCreateBitmap(SIZEL{0, 8}, 0, BMF_8BPP, 0, nullptr), nullptr) << "empty size";
    // 8 bytes a row times 2 rows fills the 16-byte array exactly. The array belongs to the test
    // and must outlive the surface that draws into it.
    HSURF ok = (HSURF)EngCreateBitmap(SIZEL{8, 2}, 8, BMF_8BPP, BMF_TOPDOWN, bits);
    ASSERT_TRUE(ok);
    SURFOBJ* so = EngLockSurface(ok);
    EXPECT_EQ(so->pvBits, bits) << "the caller's bits are used in place";
    EngUnlockSurface(so);
    EngDeleteSurface(ok);
}

// ROP4s whose two bytes are equal, on 1-bpp bitmaps: the source S, the
// destination D and the pattern P (a brush of 1s in the left half of every
// 8-pixel cell) against the rule of each named operation.
struct RopCase {
    const char* name;
    ROP4 rop4;
    // Takes and returns single bits, hence ! and not ~ in the rules. It restates the ROP byte,
    // whose bit number p * 4 + s * 2 + d holds the result. For 0xB8 (binary 10111000), p = 1, s =
    // 1, d = 0 selects bit 6, which is 0, and "s ? d : p" also gives 0.
    std::function<int(int s, int d, int p)> rule;
};

TEST_F(GdiEngineBlt, Rop4OnOneBitBitmaps) {
    const RopCase cases[] = {
        {"SRCCOPY", 0xCCCC, [](int s, int, int) { return s; }},
        {"NOTSRCCOPY", 0x3333, [](int s, int, int) { return !s; }},
        {"SRCAND", 0x8888, [](int s, int d, int) { return s & d; }},
        {"SRCPAINT", 0xEEEE, [](int s, int d, int) { return s | d; }},
        {"SRCINVERT", 0x6666, [](int s, int d, int) { return s ^ d; }},
        {"SRCERASE", 0x4444, [](int s, int d, int) { return s & !d; }},
        {"NOTSRCERASE", 0x1111, [](int s, int d, int) { return !(s | d); }},
        {"MERGEPAINT", 0xBBBB, [](int s, int d, int) { return (!s) | d; }},
        {"DSTINVERT", 0x5555, [](int, int d, int) { return !d; }},
        {"BLACKNESS", 0x0000, [](int, int, int) { return 0; }},
        {"WHITENESS", 0xFFFF, [](int, int, int) { return 1; }},
        {"PATCOPY", 0xF0F0, [](int, int, int p) { return p; }},
        {"PATINVERT", 0x5A5A, [](int, int d, int p) { return p ^ d; }},
        {"MERGECOPY", 0xC0C0, [](int s, int, int p) { return s & p; }},
        {"destination where source, else pattern", 0xB8B8, [](int s, int d, int p) { return s ? d : p; }},
    };
    const char* S = "##..##..#.#.##..";
    const char* D = "#.#.#.#..##..##.";
    BYTE pat[8];
    // 0xF0 sets the left four pixels of each of the eight pattern rows, which is the (x % 8) < 4
    // test in the expected string.
    memset(pat, 0xF0, sizeof pat);
    COLORREF mono[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
    for (const RopCase& c : cases) {
        Bitmap src(16, 1, BMF_1BPP), dst(24, 1, BMF_1BPP);
        src.SetRows({S});
        // 3 + 16 + 5 pixels fill the 24-pixel row. The offset of 3 puts source and destination at
        // different bit positions within their bytes, and the blank margins show any write outside
        // the target.
        dst.SetRows({std::string("...") + D + "....."});
        eng::PatternSetup ps;
        ps.bits = pat;
        ps.stride = 1;
        ps.colors = mono;
        ps.cColors = 2;
        BRUSHOBJ* pbo = eng::CreatePatternBrush(nullptr, dst.pso, ps);
        RECTL trg{3, 0, 19, 1};
        // The brush origin matches the target's left edge, so a pattern cell starts at x = 3. With
        // an origin of 0 the pattern would be three pixels out of step with the expected string.
        POINTL org{0, 0}, brushOrg{3, 0};
        ASSERT_TRUE(EngBitBlt(dst.pso, src.pso, nullptr, nullptr, nullptr, &trg, &org, nullptr, pbo, &brushOrg, c.rop4))
            << c.name;
        std::string want = "...";
        // For SRCINVERT, x = 0 has S = 1 and D = 1 and gives '.', while x = 1 has S = 1 and D = 0
        // and gives '#'.
        for (int x = 0; x < 16; ++x) want += c.rule(S[x] == '#', D[x] == '#', (x % 8) < 4) ? '#' : '.';
        want += ".....\n";
        EXPECT_EQ(dst.Rows(), want) << c.name << " (ROP4 0x" << std::hex << c.rop4 << ")";
        eng::DeleteBrush(pbo);
    }
}

TEST_F(GdiEngineBlt, MaskedRop4UsesTheMaskBitPerPixel) {
    // Low byte where the mask is 1, high byte where it is 0 (0xAACC copies
    // through the mask and leaves the destination where the mask is 0).
    const char* S = "####....####....";
    const char* D = "#.#.#.#.#.#.#.#.";
    const char* M = "##..##..##..##..";
    struct Case {
        ROP4 rop4;
        std::function<int(int, int, int)> rule;  // (s, d, m)
    } cases[] = {
        {0xAACC, [](int s, int d, int m) { return m ? s : d; }},  // copy through the mask
        {0xCCAA, [](int s, int d, int m) { return m ? d : s; }},  // copy where the mask is 0
        {0x33CC, [](int s, int, int m) { return m ? s : !s; }},   // inverted source outside the mask
        {0x0055, [](int, int d, int m) { return m ? !d : 0; }},   // invert inside, black outside
    };
    for (const Case& c : cases) {
        Bitmap src(16, 1, BMF_1BPP), dst(16, 1, BMF_1BPP), mask(16, 1, BMF_1BPP);
        src.SetRows({S});
        dst.SetRows({D});
        mask.SetRows({M});
        RECTL trg{0, 0, 16, 1};
        // One point serves as both source and mask origin, so S, D and M line up pixel for pixel.
        POINTL zero{0, 0};
        ASSERT_TRUE(
            EngBitBlt(dst.pso, src.pso, mask.pso, nullptr, nullptr, &trg, &zero, &zero, nullptr, nullptr, c.rop4));
        std::string want;
        // With 0xAACC, pixel 4 has mask 1 and source 0, so the destination's '#' becomes '.'.
        // Pixel 6 has mask 0 and keeps its '#'.
        for (int x = 0; x < 16; ++x) want += c.rule(S[x] == '#', D[x] == '#', M[x] == '#') ? '#' : '.';
        EXPECT_EQ(dst.Rows(), want + "\n") << "ROP4 0x" << std::hex << c.rop4;
    }
}

TEST_F(GdiEngineBlt, TranslationsOnEightAndTwentyFourBits) {
    // An 8-bpp source through a table.
    Bitmap src(4, 1, BMF_8BPP), dst(4, 1, BMF_8BPP);
    for (LONG x = 0; x < 4; ++x) src.Set(x, 0, (ULONG)x);
    COLORREF colors[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 255)};
    // The palette holds the same four colours in the same order as the source table, so a plain
    // colour match would map each index to itself. The reversed table set below gives a different
    // result, which proves that the copy reads pulXlate.
    ULONG greys[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 255)};
    HPALETTE pal = EngCreatePalette(PAL_INDEXED, 4, greys, 0, 0, 0);
    XLATEOBJ* x = eng::CreateTableXlate(colors, 4, pal);
    // This has to hold before the entries of pulXlate are overwritten, because that array is
    // meaningful for table translations.
    ASSERT_TRUE(x->flXlate & XO_TABLE);
    x->pulXlate[0] = 3, x->pulXlate[1] = 2, x->pulXlate[2] = 1, x->pulXlate[3] = 0;  // reversed
    RECTL trg{0, 0, 4, 1};
    POINTL zero{0, 0};
    ASSERT_TRUE(EngCopyBits(dst.pso, src.pso, nullptr, x, &trg, &zero));
    for (LONG i = 0; i < 4; ++i) EXPECT_EQ(dst.Get(i, 0), 3u - i) << "pixel " << i;
    eng::DeleteXlate(x);

    // 24 bpp (BGR) onto a black-and-white palette: nearest colour.
    Bitmap rgb(3, 1, BMF_24BPP), mono(3, 1, BMF_1BPP);
    rgb.Set(0, 0, 0x101010);
    rgb.Set(1, 0, 0xF0F0F0);
    rgb.Set(2, 0, 0x0000FF);  // pure blue: nearer black than white
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    ULONG bw[2] = {0x000000, 0xFFFFFF};
    HPALETTE mpal = EngCreatePalette(PAL_INDEXED, 2, bw, 0, 0, 0);
    XLATEOBJ* x2 = eng::CreatePaletteXlate(bgr, mpal);
    RECTL t3{0, 0, 3, 1};
    ASSERT_TRUE(EngCopyBits(mono.pso, rgb.pso, nullptr, x2, &t3, &zero));
    // Blue differs from black in one channel and from white in two, so the third pixel becomes
    // index 0. The direct lookup that follows must agree with the copy for the light end of the
    // range.
    EXPECT_EQ(mono.Rows(), ".#.\n");
    EXPECT_EQ(XLATEOBJ_iXlate(x2, 0xFFFFFF), 1u);
    // The translation was built from bgr and mpal, so it is released before them.
    eng::DeleteXlate(x2);
    EngDeletePalette(pal);
    EngDeletePalette(bgr);
    EngDeletePalette(mpal);
}

TEST_F(GdiEngineBlt, FourAndThirtyTwoBitSolidFills) {
    Bitmap b4(5, 1, BMF_4BPP), b32(2, 1, BMF_32BPP);
    for (LONG x = 0; x < 5; ++x) b4.Set(x, 0, (ULONG)x);
    BRUSHOBJ* all4 = eng::CreateSolidBrush(0xF, RGB(255, 255, 255));
    RECTL r{1, 0, 4, 1};
    // 0x5A5A XORs the brush with the destination: pixel 1 becomes 1 ^ 0xF = 0xE and pixel 3
    // becomes 3 ^ 0xF = 0xC. The right edge is exclusive, so pixel 4 keeps its value. No source is
    // passed because this operation reads none.
    ASSERT_TRUE(EngBitBlt(b4.pso, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, all4, nullptr, 0x5A5A));
    EXPECT_EQ(b4.Get(0, 0), 0u);
    EXPECT_EQ(b4.Get(1, 0), 0xEu);
    EXPECT_EQ(b4.Get(3, 0), 0xCu);
    EXPECT_EQ(b4.Get(4, 0), 4u) << "outside the rectangle";
    // RGB puts red in the low byte, so RGB(0x56, 0x34, 0x12) equals 0x00123456, and the brush's
    // pixel value and its colour are the same number.
    BRUSHOBJ* c32 = eng::CreateSolidBrush(0x00123456, RGB(0x56, 0x34, 0x12));
    RECTL r2{0, 0, 2, 1};
    ASSERT_TRUE(EngBitBlt(b32.pso, nullptr, nullptr, nullptr, nullptr, &r2, nullptr, nullptr, c32, nullptr, 0xF0F0));
    EXPECT_EQ(b32.Get(1, 0), 0x00123456u);
    eng::DeleteBrush(all4);
    eng::DeleteBrush(c32);
}

TEST_F(GdiEngineBlt, OverlappingCopyWithinOneSurface) {
    Bitmap b(12, 1, BMF_8BPP);
    for (LONG x = 0; x < 12; ++x) b.Set(x, 0, (ULONG)(x + 1));
    RECTL r{2, 0, 10, 1};
    POINTL from{0, 0};
    // Pixels 0 to 7 move to 2 to 9, so source and target share 2 to 7. A plain left-to-right copy
    // would read pixels it had already overwritten and repeat 1, 2 all the way along.
    ASSERT_TRUE(EngCopyBits(b.pso, b.pso, nullptr, nullptr, &r, &from));
    ULONG want[12] = {1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12};
    for (LONG x = 0; x < 12; ++x) EXPECT_EQ(b.Get(x, 0), want[x]) << "pixel " << x;
    // The same on one bit, where pixels share bytes.
    Bitmap m(16, 1, BMF_1BPP);
    m.SetRows({"##.#..#........."});
    RECTL r1{3, 0, 11, 1};
    // The first eight pixels, "##.#..#.", land at x = 3. Pixels 0 to 2 and 11 to 15 must survive
    // although they share bytes with the target.
    ASSERT_TRUE(EngBitBlt(m.pso, m.pso, nullptr, nullptr, nullptr, &r1, &from, nullptr, nullptr, nullptr, 0xCCCC));
    EXPECT_EQ(m.Rows(), "##.##.#..#......\n");
}

TEST_F(GdiEngineBlt, WideOneBitCopiesAndFillsKeepEveryPixel) {
    // Copies that share the bit phase (3 -> 11) and that do not (3 -> 6),
    // and fills that start and end inside bytes.
    std::string pattern;
    // Gives "#..#." repeated. A period of 5 does not line up with 8-pixel bytes, so a copy shifted
    // by a bit or by a byte shows up in the comparison.
    for (int i = 0; i < 64; ++i) pattern += ((i * 7) % 5 < 2) ? '#' : '.';
    for (LONG to : {11, 6}) {
        Bitmap src(64, 2, BMF_1BPP), dst(80, 2, BMF_1BPP);
        src.SetRows({pattern, pattern});
        // The copy is 45 pixels wide and goes from source row 0 to target row 1, so it begins and
        // ends inside bytes, and row 0 of the destination must stay blank.
        RECTL trg{to, 1, to + 45, 2};
        POINTL from{3, 0};
        ASSERT_TRUE(EngCopyBits(dst.pso, src.pso, nullptr, nullptr, &trg, &from));
        std::string want(80, '.');
        for (LONG x = 0; x < 45; ++x) want[to + x] = pattern[3 + x];
        EXPECT_EQ(dst.Rows(), std::string(80, '.') + "\n" + want + "\n") << "to " << to;
    }
    Bitmap b(80, 1, BMF_1BPP);
    // Covers 58 pixels, from bit 3 of byte 0 up to pixel 60 in byte 7, so both end bytes are
    // filled in part and those between them in full.
    RECTL r{3, 0, 61, 1};
    ASSERT_TRUE(EngEraseSurface(b.pso, &r, 1));
    EXPECT_EQ(b.Rows(), std::string(3, '.') + std::string(58, '#') + std::string(19, '.') + "\n");
    BRUSHOBJ* black = eng::CreateSolidBrush(0, RGB(0, 0, 0));
    // Clears 11 pixels, 9 to 19, inside the filled run. That leaves 6 set pixels before the gap (3
    // to 8) and 41 after it (20 to 60).
    RECTL r2{9, 0, 20, 1};
    ASSERT_TRUE(EngBitBlt(b.pso, nullptr, nullptr, nullptr, nullptr, &r2, nullptr, nullptr, black, nullptr, 0xF0F0));
    EXPECT_EQ(b.Rows(), std::string(3, '.') + std::string(6, '#') + std::string(11, '.') + std::string(41, '#') +
                            std::string(19, '.') + "\n");
    eng::DeleteBrush(black);
}

TEST_F(GdiEngineBlt, ComplexClipLimitsTheBlit) {
    Bitmap b(8, 4, BMF_1BPP);
    RECTL all{0, 0, 8, 4};
    EngEraseSurface(b.pso, &all, 1);
    // The two rectangles share row 1, where both gaps must appear. Row 0 is cut by the first
    // alone, rows 2 and 3 by the second alone.
    RECTL rects[2] = {{1, 0, 3, 2}, {5, 1, 7, 4}};
    CLIPOBJ* pco = eng::CreateClipFromRects(rects, 2);
    ASSERT_EQ(pco->iDComplexity, DC_COMPLEX);
    // The target is the whole bitmap, so the pixels that stay 1 were kept by the clip. Setting
    // everything to 0 needs neither source nor brush, and both are null.
    ASSERT_TRUE(EngBitBlt(b.pso, nullptr, nullptr, pco, nullptr, &all, nullptr, nullptr, nullptr, nullptr, 0x0000));
    EXPECT_EQ(b.Rows(), "#..#####\n"
                        "#..##..#\n"
                        "#####..#\n"
                        "#####..#\n");
    eng::DeleteClip(pco);
}

TEST_F(GdiEngineBlt, BlitOntoADeviceSurfaceArrivesAsOneBitBitmap) {
    RecordingDevice dev(64, 32);
    Bitmap src(4, 2, BMF_1BPP);
    src.SetRows({"#..#", ".##."});
    COLORREF bw[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
    // Maps the source's black and white to the device's palette, so that bit 0 and bit 1 keep
    // their meaning on the device.
    XLATEOBJ* x = eng::CreateTableXlate(bw, 2, dev.Palette());
    RECTL trg{10, 5, 14, 7};
    POINTL zero{0, 0};
    ASSERT_TRUE(EngBitBlt(dev.Surface(), src.pso, nullptr, nullptr, x, &trg, &zero, nullptr, nullptr, nullptr, 0xCCCC));
    // The whole blit must reach the device as a single call. The check also guards the access to
    // element 0 below.
    ASSERT_EQ(RecordingDevice::Calls().size(), 1u);
    const auto& c = RecordingDevice::Calls()[0];
    EXPECT_EQ(c.srcFormat, (ULONG)BMF_1BPP);
    EXPECT_EQ(c.dest.left, 10);
    EXPECT_EQ(c.dest.top, 5);
    EXPECT_EQ(c.dest.right, 14);
    EXPECT_EQ(c.dest.bottom, 7);
    ASSERT_EQ(c.rows.size(), 2u);
    // The recorded rows are the source pixels from their own origin, while the recorded rectangle
    // is in device coordinates, 4 by 2 pixels at (10, 5).
    EXPECT_EQ(c.rows[0], "#..#");
    EXPECT_EQ(c.rows[1], ".##.");
    eng::DeleteXlate(x);
}

}  // namespace
