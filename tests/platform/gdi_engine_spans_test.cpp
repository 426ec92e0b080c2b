// The engine's row-wise blits and stretches onto 1-bpp bitmaps against its
// general per-pixel path: random sources of every format through their
// translations, ROPs with and without source and solid pattern, clips with
// ragged edges, stretch modes at 1:1, enlarged, reduced, mirrored, masked and
// reaching outside the source, the halftone handed to a device, and path
// fills and strokes with every mix. Each case must leave the same bits both
// ways.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gdi_engine_recorder.h"
#include "system_root.h"

using engtest::Bitmap;
using engtest::RecordingDevice;

namespace {

// Compares two ways through the engine, chosen by the global switch eng::SetSpanPaths: row-wise
// with it on, pixel by pixel with it off. A case runs the same call once each way on targets that
// start with the same random bits, and then requires equal results. The expected picture is thus
// never written down; the per-pixel path is the reference. For device surfaces the rows recorded
// by DrvCopyBits are compared in place of bitmap memory. The inputs come from a seeded generator,
// so a failure repeats with the same data.
class GdiEngineSpans : public SystemRootTest {
protected:
    void TearDown() override {
        // A test can end with the switch off, either after its last case or through a failing
        // ASSERT that returns early. Resetting it here covers both, so later tests do not run on
        // the slow path.
        eng::SetSpanPaths(true);
        SystemRootTest::TearDown();
    }
};

// A linear congruential step; the unsigned arithmetic wraps modulo 2^32 by design.
uint32_t Next(uint32_t* s) {
    *s = *s * 1664525u + 1013904223u;
    // The lowest bits of such a generator repeat after very few steps (bit 0 merely alternates),
    // so they are dropped. Results lie in 0 to 2^24 - 1.
    return *s >> 8;
}

// The seed comes by value, so two calls with the same seed give identical bits. The callers rely
// on this to start the fast and the slow target alike.
void FillRandom(SURFOBJ* pso, uint32_t seed) {
    BYTE* p = static_cast<BYTE*>(pso->pvBits);
    for (ULONG i = 0; i < pso->cjBits; ++i) p[i] = static_cast<BYTE>(Next(&seed));
}

// Mostly white and black with some greys, as a rendered page is; sources of
// one byte a pixel and more get runs of one value.
void FillPageLike(SURFOBJ* pso, uint32_t seed) {
    BYTE* p = static_cast<BYTE*>(pso->pvBits);
    for (ULONG i = 0; i < pso->cjBits;) {
        // Runs are 1 to 24 bytes, counted in bytes and not pixels. At 24 bpp a run of 4 covers one
        // pixel and the first byte of the next, so run ends also produce coloured pixels.
        ULONG run = 1 + Next(&seed) % 24;
        uint32_t k = Next(&seed) % 4;
        // One run in four is black, one has a random value, and two are white.
        BYTE v = k == 0 ? 0x00 : (k == 1 ? static_cast<BYTE>(Next(&seed)) : 0xFF);
        // The last run is cut at the end of the buffer. Runs take no notice of row ends and carry
        // on into the next scan line.
        for (; run > 0 && i < pso->cjBits; --run) p[i++] = v;
    }
}

// Takes the whole buffer, including any row padding, so a write past the last pixel of a row shows
// up as a difference too.
std::vector<BYTE> Bits(const Bitmap& b) {
    const BYTE* p = static_cast<const BYTE*>(b.pso->pvBits);
    return std::vector<BYTE>(p, p + b.pso->cjBits);
}

// A source format with the palette its indices mean.
struct SourceKind {
    const char* name;
    ULONG format;
};
const SourceKind kSources[] = {{"1 bpp", BMF_1BPP},   {"4 bpp", BMF_4BPP},   {"8 bpp", BMF_8BPP},
                               {"16 bpp", BMF_16BPP}, {"24 bpp", BMF_24BPP}, {"32 bpp", BMF_32BPP}};

HPALETTE SourcePalette(ULONG format, uint32_t seed) {
    switch (format) {
    case BMF_1BPP: {
        // The reverse of MonoPalette, so translating a 1-bpp source has to flip its bits: source 0
        // is white, which is index 1 on the target.
        ULONG c[2] = {0xFFFFFF, 0x000000};  // inverted: index 0 is white
        return EngCreatePalette(PAL_INDEXED, 2, c, 0, 0, 0);
    }
    case BMF_4BPP:
    case BMF_8BPP: {
        std::vector<ULONG> c(format == BMF_4BPP ? 16 : 256);
        // Random colours leave no relation between an index and its brightness, so a path that
        // skipped the translation would not match by luck.
        for (ULONG& v : c) v = Next(&seed) & 0xFFFFFF;
        return EngCreatePalette(PAL_INDEXED, static_cast<ULONG>(c.size()), c.data(), 0, 0, 0);
    }
    // Five bits of red, six of green and five of blue.
    case BMF_16BPP: return EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
    default: return EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    }
}

HPALETTE MonoPalette() {
    ULONG c[2] = {0x000000, 0xFFFFFF};
    return EngCreatePalette(PAL_INDEXED, 2, c, 0, 0, 0);
}

TEST_F(GdiEngineSpans, BlitsOntoOneBitMatchThePixelPath) {
    struct Rop {
        // The low byte applies where a mask is set and the high byte where it is not. Both bytes
        // are equal in the table below, so no mask is needed.
        ROP4 rop4;
        bool solid;  // with a solid brush
    };
    // 0xCC copies the source, while 0x55 inverts the target without reading source or pattern.
    // 0xB8 and 0xE2 combine source, pattern and target, and 0x5A and 0x0F use the pattern but no
    // source.
    const Rop kRops[] = {{0xCCCC, false}, {0x3333, false}, {0x8888, false}, {0xEEEE, false}, {0x6666, false},
                         {0x5555, false}, {0xB8B8, true},  {0x5A5A, true},  {0xE2E2, true},  {0x0F0F, true}};
    // The edges fall inside bytes. In rows 25 to 32 the second and third rectangles both apply,
    // which leaves two spans in one row with a gap at columns 45 to 49.
    const RECTL clipRects[] = {{3, 2, 61, 19}, {7, 19, 45, 33}, {50, 25, 70, 40}};
    CLIPOBJ* clip = eng::CreateClipFromRects(clipRects, 3);
    HPALETTE mono = MonoPalette();
    uint32_t seed = 99;
    for (const SourceKind& sk : kSources) {
        Bitmap src(83, 47, sk.format);
        FillPageLike(src.pso, seed++);
        HPALETTE pal = SourcePalette(sk.format, seed++);
        XLATEOBJ* xlo = eng::CreatePaletteXlate(pal, mono);
        for (const Rop& rop : kRops) {
            for (int variant = 0; variant < 3; ++variant) {
                // Target rectangles at every bit phase against the source.
                RECTL trg{1 + variant * 3, 1 + variant, 66 + variant, 38};
                // Source x minus target x is 4, 6 and 8 for the three variants, so a 1-bpp source
                // needs shifts of 4, 6 and 0 bits within a byte. The area read stays inside the 83
                // by 47 source.
                POINTL ptSrc{5 + variant * 5, 3};
                CLIPOBJ* pco = variant == 2 ? nullptr : clip;
                // The brush index is 0, 1, 0 over the variants, so both pattern values get their
                // turn.
                BRUSHOBJ* brush = rop.solid ? eng::CreateSolidBrush(variant & 1, 0) : nullptr;
                Bitmap fast(72, 41, BMF_1BPP), slow(72, 41, BMF_1BPP);
                FillRandom(fast.pso, seed);
                // The seed moves on only after the second fill; advancing it between the two would
                // start the targets with different bits.
                FillRandom(slow.pso, seed++);
                eng::SetSpanPaths(true);
                ASSERT_TRUE(
                    EngBitBlt(fast.pso, src.pso, nullptr, pco, xlo, &trg, &ptSrc, nullptr, brush, nullptr, rop.rop4));
                eng::SetSpanPaths(false);
                ASSERT_TRUE(
                    EngBitBlt(slow.pso, src.pso, nullptr, pco, xlo, &trg, &ptSrc, nullptr, brush, nullptr, rop.rop4));
                EXPECT_EQ(Bits(fast), Bits(slow))
                    << sk.name << " rop4 0x" << std::hex << rop.rop4 << std::dec << " variant " << variant;
                if (brush) eng::DeleteBrush(brush);
            }
        }
        eng::DeleteXlate(xlo);
        EngDeletePalette(pal);
    }
    EngDeletePalette(mono);
    eng::DeleteClip(clip);
}

// Stretch geometries: destination and source rectangles (reversed ones
// mirror).
struct Geometry {
    const char* name;
    RECTL dst, src;
};
// The mirrored case has left 60 and right 3. The enlarged one ends at row 45, below the 41 rows of
// the target. "Reduced far" squeezes 83 columns into 7, about twelve to one. "Reaching outside" is
// 63 by 39 on both sides, with six columns and four rows of the source rectangle lying before the
// bitmap's start.
const Geometry kGeometries[] = {
    {"1:1", {3, 2, 60, 37}, {4, 5, 61, 40}},        {"1:1 mirrored", {60, 2, 3, 37}, {4, 5, 61, 40}},
    {"enlarged", {0, 0, 70, 45}, {10, 10, 33, 27}}, {"reduced", {2, 3, 25, 17}, {0, 0, 83, 47}},
    {"reduced far", {2, 3, 9, 8}, {0, 0, 83, 47}},  {"reaching outside", {1, 1, 64, 40}, {-6, -4, 57, 35}},
};
const ULONG kModes[] = {COLORONCOLOR, BLACKONWHITE, WHITEONBLACK, HALFTONE};

TEST_F(GdiEngineSpans, StretchesOntoOneBitMatchThePixelPath) {
    // The rectangles meet at row 20, where the span changes from columns 0 to 39 to columns 5 to
    // 71.
    const RECTL clipRects[] = {{0, 0, 40, 20}, {5, 20, 72, 41}};
    CLIPOBJ* clip = eng::CreateClipFromRects(clipRects, 2);
    HPALETTE mono = MonoPalette();
    uint32_t seed = 7;
    COLORADJUSTMENT ca{};
    // The size has to be set: a record with a wrong size is not applied, and variant 1 would then
    // run without any colour adjustment.
    ca.caSize = sizeof ca;
    ca.caRedGamma = ca.caGreenGamma = ca.caBlueGamma = 12000;
    ca.caReferenceWhite = 9500;
    ca.caContrast = 20;
    for (ULONG format : {BMF_1BPP, BMF_8BPP, BMF_24BPP}) {
        Bitmap src(83, 47, format), mask(83, 47, BMF_1BPP);
        FillPageLike(src.pso, seed++);
        FillRandom(mask.pso, seed++);
        HPALETTE pal = SourcePalette(format, seed++);
        XLATEOBJ* xlo = eng::CreatePaletteXlate(pal, mono);
        for (const Geometry& g : kGeometries) {
            for (ULONG mode : kModes) {
                for (int variant = 0; variant < 3; ++variant) {
                    // 0: plain; 1: clipped, adjusted colour, a halftone origin; 2: masked.
                    RECTL d = g.dst, s = g.src;
                    // The negative y makes the halftone pattern start from an origin above the
                    // surface.
                    POINTL org{variant == 1 ? 3 : 0, variant == 1 ? -5 : 0};
                    // Shifts the mask against the source, so mask and source columns do not share
                    // a bit position.
                    POINTL ptMask{2, 1};
                    Bitmap fast(72, 41, BMF_1BPP), slow(72, 41, BMF_1BPP);
                    FillRandom(fast.pso, seed);
                    FillRandom(slow.pso, seed++);
                    CLIPOBJ* pco = variant == 1 ? clip : nullptr;
                    COLORADJUSTMENT* pca = variant == 1 ? &ca : nullptr;
                    SURFOBJ* pm = variant == 2 ? mask.pso : nullptr;
                    eng::SetSpanPaths(true);
                    ASSERT_TRUE(EngStretchBlt(fast.pso, src.pso, pm, pco, xlo, pca, &org, &d, &s,
                                              pm ? &ptMask : nullptr, mode));
                    eng::SetSpanPaths(false);
                    ASSERT_TRUE(EngStretchBlt(slow.pso, src.pso, pm, pco, xlo, pca, &org, &d, &s,
                                              pm ? &ptMask : nullptr, mode));
                    EXPECT_EQ(Bits(fast), Bits(slow))
                        << "format " << format << ", " << g.name << ", mode " << mode << ", variant " << variant;
                }
            }
        }
        // Made for this format's palette, so it goes before that palette; the mono palette serves
        // all formats and is deleted after the loop.
        eng::DeleteXlate(xlo);
        EngDeletePalette(pal);
    }
    EngDeletePalette(mono);
    eng::DeleteClip(clip);
}

TEST_F(GdiEngineSpans, FillsAndStrokesOntoOneBitMatchThePixelPath) {
    // A star and a box (two figures, crossing edges) filled and stroked with
    // every mix, in black and in white, whole and clipped.
    const POINTFIX pts[] = {{16 * 10, 16 * 2}, {16 * 60, 16 * 30}, {16 * 2, 16 * 12},
                            {16 * 65, 16 * 9}, {16 * 20, 16 * 38}, {16 * 30 + 5, 16 * 5 + 9},
                            {16 * 50, 16 * 5}, {16 * 50, 16 * 25}, {16 * 30, 16 * 25}};
    // Runs parallel to the points: the first five form the star and the last four the box, and the
    // final entry of each closes its figure. The points are in sixteenths of a pixel, so 16 * 30 +
    // 5 is 30 5/16 and puts that corner off the pixel grid.
    const BYTE types[] = {eng::kPtMoveTo,
                          eng::kPtLineTo,
                          eng::kPtLineTo,
                          eng::kPtLineTo,
                          eng::kPtLineTo | eng::kPtCloseFigure,
                          eng::kPtMoveTo,
                          eng::kPtLineTo,
                          eng::kPtLineTo,
                          eng::kPtLineTo | eng::kPtCloseFigure};
    const RECTL clipRects[] = {{0, 0, 33, 18}, {12, 18, 70, 36}};
    CLIPOBJ* clip = eng::CreateClipFromRects(clipRects, 2);
    uint32_t seed = 31;
    LINEATTRS cosmetic{};
    LINEATTRS wide{};
    // Makes the line geometric, for which the width is read from the float member elWidth.e set
    // below.
    wide.fl = LA_GEOMETRIC;
    wide.iJoin = JOIN_MITER;
    wide.iEndCap = ENDCAP_SQUARE;
    wide.elWidth.e = 3.0f;
    wide.eMiterLimit = 10.0f;
    // Sixteen mixes, two colours and four variants give 128 cases.
    for (ULONG r2 = R2_BLACK; r2 <= R2_WHITE; ++r2) {
        for (ULONG color : {0u, 1u}) {
            for (int variant = 0; variant < 4; ++variant) {
                // 0, 1: fill (alternate, winding); 2: cosmetic stroke; 3: wide stroke; odd ones clipped.
                CLIPOBJ* pco = (variant & 1) ? clip : nullptr;
                BRUSHOBJ* brush = eng::CreateSolidBrush(color, color ? 0xFFFFFF : 0);
                Bitmap fast(72, 41, BMF_1BPP), slow(72, 41, BMF_1BPP);
                FillRandom(fast.pso, seed);
                FillRandom(slow.pso, seed++);
                for (int pass = 0; pass < 2; ++pass) {
                    eng::SetSpanPaths(pass == 0);
                    SURFOBJ* target = pass == 0 ? fast.pso : slow.pso;
                    // The path is built anew for each pass, so nothing a call may do to its path
                    // can carry over into the other pass.
                    PATHOBJ* path = eng::CreatePath(pts, types, 9);
                    ASSERT_NE(path, nullptr);
                    // The low byte is the foreground mix and the high byte the background mix;
                    // R2_COPYPEN (13) becomes 0x0D0D.
                    MIX mix = (MIX)(r2 | (r2 << 8));
                    if (variant < 2)
                        ASSERT_TRUE(EngFillPath(target, path, pco, brush, nullptr, mix,
                                                variant == 0 ? FP_ALTERNATEMODE : FP_WINDINGMODE));
                    else
                        ASSERT_TRUE(EngStrokePath(target, path, pco, nullptr, brush, nullptr,
                                                  variant == 2 ? &cosmetic : &wide, mix));
                    EngDeletePath(path);
                }
                EXPECT_EQ(Bits(fast), Bits(slow)) << "mix R2 " << r2 << ", colour " << color << ", variant " << variant;
                eng::DeleteBrush(brush);
            }
        }
    }
    eng::DeleteClip(clip);
}

TEST_F(GdiEngineSpans, HalftoneHandedToADeviceMatchesThePixelPath) {
    // The halftoned bitmap a device surface receives, from an 8-bpp grey
    // source at 1:1 and reduced, at patterns narrower than a byte, as wide
    // and wider, and of sides that do and do not divide eight.
    Bitmap src(200, 60, BMF_8BPP);
    FillPageLike(src.pso, 4242);
    std::vector<ULONG> greys(256);
    // All three channels are equal, so the order of red and blue does not matter: 0x80 becomes
    // 0x808080.
    for (ULONG i = 0; i < 256; ++i) greys[i] = i | (i << 8) | (i << 16);
    HPALETTE pal = EngCreatePalette(PAL_INDEXED, 256, greys.data(), 0, 0, 0);
    for (ULONG patSize : {HT_PATSIZE_16x16_M, HT_PATSIZE_2x2, HT_PATSIZE_6x6, HT_PATSIZE_8x8, HT_PATSIZE_10x10})
        for (const RECTL& s : {RECTL{0, 0, 180, 50}, RECTL{0, 0, 200, 60}}) {
            std::vector<std::string> rows[2];
            for (int pass = 0; pass < 2; ++pass) {
                RecordingDevice dev(400, 100, patSize);
                XLATEOBJ* xlo = eng::CreatePaletteXlate(pal, dev.Palette());
                eng::SetSpanPaths(pass == 0);
                // The target is 180 by 50. The first source rectangle has the same size and goes
                // 1:1, while the second, 200 by 60, is reduced.
                RECTL d{13, 7, 193, 57};
                POINTL org{-13, 0};
                ASSERT_TRUE(EngStretchBlt(dev.Surface(), src.pso, nullptr, nullptr, xlo, nullptr, &org, &d,
                                          const_cast<RECTL*>(&s), nullptr, HALFTONE));
                eng::DeleteXlate(xlo);
                // The list is static and not part of a device, so finding one call in the second
                // pass also requires that the first pass's call is no longer in it.
                ASSERT_EQ(RecordingDevice::Calls().size(), 1u);
                rows[pass] = RecordingDevice::Calls()[0].rows;
            }
            EXPECT_EQ(rows[0], rows[1]) << "pattern size " << patSize << ", source width " << s.right;
            // Two empty results would compare equal, so the match above proves something only if
            // rows were recorded.
            EXPECT_FALSE(rows[0].empty());
        }
    EngDeletePalette(pal);
}

}  // namespace
