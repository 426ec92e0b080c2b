// Fonts and text: TrueType glyph bitmaps from FONTOBJ_cGetGlyphs on the IPA
// fonts, the IFIMETRICS and transform of a realised font, strings, EngTextOut
// on a bitmap, and EngComputeGlyphSet over the code page 932 single bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gdi_engine_recorder.h"
#include "quillctl/kernel.h"
#include "system_root.h"

using engtest::Bitmap;

namespace {

// Checks realised TrueType fonts from glyph bitmap to drawn text, using one installed Gothic font
// at several sizes. The fixture's Gothic creates a font, Glyph fetches a single glyph's data from
// it and Ink counts the set pixels of its bitmap. Later tests place glyph handles in a string and
// draw it with EngTextOut, once on a memory bitmap and once on a recording device. Glyph shapes
// are tested with bounds rather than exact pixels, while metrics, transforms and glyph set layouts
// are mostly compared exactly. Each test deletes its fonts itself, after the last use of any glyph
// data taken from them.
const char* kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

class GdiEngineFont : public SystemRootTest {
protected:
    // The EXPECT here records a failure but still returns null, so callers need their own ASSERT
    // before using the font. Escapement is in tenths of a degree, counter-clockwise; the caller
    // deletes the result.
    FONTOBJ* Gothic(LONG em, LONG escapement = 0) {
        eng::TrueTypeFontSetup st;
        st.fontFile = kGothic;
        st.emHeight = em;
        st.escapement = escapement;
        st.familyName = u"ＭＳ ゴシック";
        st.faceName = u"ＭＳ ゴシック";
        st.charSet = 128;
        FONTOBJ* pfo = eng::CreateTrueTypeFont(st);
        EXPECT_NE(pfo, nullptr) << "the IPA Gothic font is installed at " << kGothic;
        return pfo;
    }
    // Gives null unless exactly one glyph was delivered. The result points at data the caller does
    // not free, and the tests finish reading it before they ask for another glyph.
    static const GLYPHDATA* Glyph(FONTOBJ* pfo, char32_t ch) {
        HGLYPH hg = eng::FontGlyphHandle(pfo, ch);
        PVOID pv = nullptr;
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &pv) != 1) return nullptr;
        return (const GLYPHDATA*)pv;
    }
    static int Ink(const GLYPHBITS* gb) {
        int n = 0;
        // Glyph rows are padded to whole bytes only, not to the 32-bit boundary of a DIB: a width
        // of 9 takes 2 bytes a row. The leftmost pixel is the highest bit, so x = 10 is bit 5 of
        // the second byte.
        LONG rb = (gb->sizlBitmap.cx + 7) / 8;
        for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
            for (LONG x = 0; x < gb->sizlBitmap.cx; ++x) n += (gb->aj[y * rb + x / 8] >> (7 - x % 8)) & 1;
        return n;
    }
};

TEST_F(GdiEngineFont, GlyphBitmapOfAKanji) {
    FONTOBJ* pfo = Gothic(64);
    ASSERT_NE(pfo, nullptr);
    // U+4E00 (one) is a single horizontal stroke across the em.
    const GLYPHDATA* gd = Glyph(pfo, U'一');
    ASSERT_NE(gd, nullptr);
    const GLYPHBITS* gb = gd->gdf.pgb;
    ASSERT_NE(gb, nullptr);
    EXPECT_GT(gb->sizlBitmap.cx, 40) << "most of a 64-pixel em wide";
    EXPECT_LT(gb->sizlBitmap.cy, 12) << "one stroke high";
    // The origin is the offset from the pen position to the bitmap's top left corner, with y
    // growing downwards, so above the baseline means negative.
    EXPECT_LT(gb->ptlOrigin.y, 0) << "the stroke stands above the baseline";
    EXPECT_GT(gb->ptlOrigin.y, -40);
    EXPECT_GT(Ink(gb), gb->sizlBitmap.cx * gb->sizlBitmap.cy * 3 / 4) << "a solid bar";
    EXPECT_NEAR(gd->fxD, 64 * 16, 16) << "a full-width glyph advances one em (28.4)";
    // ptqD holds the advance in 32.32 fixed point; dividing by 2^32 gives pixels, the same 64 that
    // fxD expresses as 1024 in 28.4.
    EXPECT_NEAR((double)gd->ptqD.x.QuadPart / 4294967296.0, 64.0, 1.0);
    EXPECT_EQ(gd->ptqD.y.QuadPart, 0);

    // A tall narrow Latin letter at the same size.
    const GLYPHDATA* gi = Glyph(pfo, U'I');
    ASSERT_NE(gi, nullptr);
    EXPECT_GT(gi->gdf.pgb->sizlBitmap.cy, 2 * gi->gdf.pgb->sizlBitmap.cx);
    EXPECT_NEAR(gi->fxD, 32 * 16, 16) << "a half-width glyph advances half an em";
    // The blank space is a 1 x 1 bitmap without ink.
    const GLYPHDATA* sp = Glyph(pfo, U' ');
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->gdf.pgb->sizlBitmap.cx, 1);
    EXPECT_EQ(sp->gdf.pgb->sizlBitmap.cy, 1);
    EXPECT_EQ(Ink(sp->gdf.pgb), 0);
    // Outlines are not offered.
    HGLYPH hg = eng::FontGlyphHandle(pfo, U'I');
    PVOID pv = nullptr;
    // The handle is valid, as the bitmap of the same letter was fetched above, so the zero comes
    // from the requested format alone.
    EXPECT_EQ(FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &hg, &pv), 0u);
    eng::DeleteFont(pfo);
}

TEST_F(GdiEngineFont, RotatedFontTurnsTheGlyph) {
    // 900 is a quarter turn. The limits of the upright test reappear with width and height
    // exchanged, and the advance moves from x to y.
    FONTOBJ* pfo = Gothic(64, 900);
    ASSERT_NE(pfo, nullptr);
    const GLYPHDATA* gd = Glyph(pfo, U'一');
    ASSERT_NE(gd, nullptr);
    EXPECT_GT(gd->gdf.pgb->sizlBitmap.cy, 40) << "the stroke runs up the page";
    EXPECT_LT(gd->gdf.pgb->sizlBitmap.cx, 12);
    EXPECT_NEAR((double)gd->ptqD.y.QuadPart / 4294967296.0, -64.0, 1.0) << "the advance points up (device y down)";
    // The transform: the baseline turned counter-clockwise, a rotation (the
    // off-diagonal terms of opposite signs).
    XFORML m{};
    EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(pfo), &m), (ULONG)GX_GENERAL);
    // Only the signs are compared: a right turn leaves weight in the off-diagonal terms, and
    // swapped signs would mean the opposite direction of rotation.
    EXPECT_LT(m.eM12, 0);
    EXPECT_GT(m.eM21, 0);
    eng::DeleteFont(pfo);
}

TEST_F(GdiEngineFont, MetricsNamesAndFile) {
    FONTOBJ* pfo = Gothic(48);
    ASSERT_NE(pfo, nullptr);
    EXPECT_TRUE(pfo->flFontType & FO_TYPE_TRUETYPE);
    EXPECT_TRUE(pfo->flFontType & FO_DBCS_FONT);
    IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    ASSERT_NE(ifi, nullptr);
    EXPECT_GE(ifi->cjThis, sizeof(IFIMETRICS));
    EXPECT_EQ(ifi->jWinCharSet, 128);
    EXPECT_GT(ifi->fwdUnitsPerEm, 0);
    EXPECT_EQ(ifi->usWinWeight, 400);
    EXPECT_EQ(ifi->ptlCaret.x, 0) << "upright";
    // dpwszFaceName is an offset in bytes from the start of the structure, hence the cast to BYTE*
    // before adding.
    const char16_t* face = (const char16_t*)((BYTE*)ifi + ifi->dpwszFaceName);
    EXPECT_EQ(std::u16string(face), u"ＭＳ ゴシック") << "the face name the application asked for";
    // The notional -> device transform: one em of font units is 48 pixels.
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    POINTL em[1] = {{0, ifi->fwdUnitsPerEm}};
    POINTL out[1];
    // XF_LTOL rounds to whole pixels and XF_LTOFX keeps 28.4, so the same em length comes out as
    // 48 here and as 768 below.
    ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOL, 1, em, out));
    EXPECT_EQ(out[0].y, 48);
    POINTFIX fx[1];
    ASSERT_TRUE(XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, em, fx));
    EXPECT_EQ(fx[0].y, 48 * 16);
    // The font file itself.
    ULONG cj = 0;
    const BYTE* file = (const BYTE*)FONTOBJ_pvTrueTypeFontFile(pfo, &cj);
    ASSERT_NE(file, nullptr);
    EXPECT_GT(cj, 1000000u);
    EXPECT_EQ(file[0], 0x00);
    EXPECT_EQ(file[1], 0x01) << "a TrueType file starts with version 1.0";
    // The character map as a glyph set.
    FD_GLYPHSET* gs = FONTOBJ_pfdg(pfo);
    ASSERT_NE(gs, nullptr);
    EXPECT_GT(gs->cGlyphsSupported, 7000u);
    eng::DeleteFont(pfo);
}

TEST_F(GdiEngineFont, StringEnumerationAndTextOut) {
    FONTOBJ* pfo = Gothic(32);
    ASSERT_NE(pfo, nullptr);
    HGLYPH hg[2] = {eng::FontGlyphHandle(pfo, U'一'), eng::FontGlyphHandle(pfo, U'I')};
    // These are baseline points, not top left corners, so the ink of both glyphs is expected above
    // y = 40.
    POINTL at[2] = {{4, 40}, {40, 40}};
    RECTL bk{0, 0, 80, 48};
    STROBJ* pstro = eng::CreateString(pfo, hg, at, u"一I", 2, bk, SO_HORIZONTAL);
    ASSERT_NE(pstro, nullptr);
    EXPECT_EQ(STROBJ_dwGetCodePage(pstro), 932u) << "a Shift-JIS font";
    STROBJ_vEnumStart(pstro);
    ULONG c = 0;
    PGLYPHPOS gp = nullptr;
    // FALSE means that nothing follows this batch, not that the call failed; the two glyphs are
    // still delivered.
    EXPECT_FALSE(STROBJ_bEnum(pstro, &c, &gp)) << "one batch holds the whole string";
    ASSERT_EQ(c, 2u);
    EXPECT_EQ(gp[1].hg, hg[1]);
    ASSERT_NE(gp[0].pgdf, nullptr) << "positions carry their glyph bitmaps";
    EXPECT_EQ(pstro->pwszOrg[0], u'一');

    Bitmap b(80, 48, BMF_1BPP);
    RECTL all{0, 0, 80, 48};
    // The bitmap is filled with index 1 and the brush draws index 0, so a pixel reading 0 is ink.
    EngEraseSurface(b.pso, &all, 1);
    BRUSHOBJ* black = eng::CreateSolidBrush(0, RGB(0, 0, 0));
    ASSERT_TRUE(EngTextOut(b.pso, pstro, pfo, nullptr, nullptr, nullptr, black, nullptr, nullptr, R2_COPYPEN));
    int inkLeft = 0, inkRight = 0, inkBelow = 0;
    // The first em covers x = 4 to 36 and the second glyph starts at 40, so x = 38 falls in the
    // gap and separates their ink.
    for (LONG y = 0; y < 48; ++y)
        for (LONG x = 0; x < 80; ++x)
            if (b.Get(x, y) == 0) {
                if (y >= 40) ++inkBelow;
                (x < 38 ? inkLeft : inkRight)++;
            }
    EXPECT_GT(inkLeft, 40) << "the bar of the first glyph";
    EXPECT_GT(inkRight, 20) << "the stem of the I";
    EXPECT_EQ(inkBelow, 0) << "nothing below the baseline";
    eng::DeleteBrush(black);
    eng::DeleteString(pstro);
    eng::DeleteFont(pfo);
}

TEST_F(GdiEngineFont, TextHandedBackToADeviceArrivesAsOneImage) {
    FONTOBJ* pfo = Gothic(32);
    ASSERT_NE(pfo, nullptr);
    engtest::RecordingDevice dev(200, 100);
    HGLYPH hg[2] = {eng::FontGlyphHandle(pfo, U'一'), eng::FontGlyphHandle(pfo, U'二')};
    POINTL at[2] = {{10, 50}, {42, 50}};
    RECTL bk{10, 18, 74, 58};
    STROBJ* pstro = eng::CreateString(pfo, hg, at, u"一二", 2, bk, SO_HORIZONTAL);
    BRUSHOBJ* black = eng::CreateSolidBrush(0x000000, RGB(0, 0, 0));
    // The all-zero rectangle ends the list, which leaves a single underline 64 pixels wide and 2
    // high.
    RECTL underline[2] = {{10, 54, 74, 56}, {0, 0, 0, 0}};
    ASSERT_TRUE(
        EngTextOut(dev.Surface(), pstro, pfo, nullptr, underline, nullptr, black, nullptr, nullptr, R2_COPYPEN));
    // Two glyphs and an underline must reach the driver's copy entry as one call, not as three.
    ASSERT_EQ(engtest::RecordingDevice::Calls().size(), 1u);
    const auto& c = engtest::RecordingDevice::Calls()[0];
    EXPECT_EQ(c.srcFormat, (ULONG)BMF_1BPP);
    // The image ends where the ink ends: the string's background rectangle would reach down to 58.
    EXPECT_EQ(c.dest.bottom, 56) << "down to the underline";
    EXPECT_LE(c.dest.left, 12);
    // Recorded rows count from the top left of the destination, so device pixel (30,54) needs dest
    // subtracted; '.' stands for index 0.
    EXPECT_EQ(c.rows[54 - c.dest.top][30 - c.dest.left], '.') << "the underline is ink";
    int ink = 0;
    for (const std::string& r : c.rows)
        for (char ch : r) ink += ch == '.';
    // The underline alone gives 2 * 64 = 128 pixels, so more than 40 must come from the strokes.
    EXPECT_GT(ink, 2 * 64 + 40) << "underline and glyph strokes";
    eng::DeleteBrush(black);
    eng::DeleteString(pstro);
    eng::DeleteFont(pfo);
}

TEST_F(GdiEngineFont, FontFilesStayOpenForTheProcessWithinABound) {
    // A font realised after the last one of its file was deleted finds the
    // file still read: the same bytes, not a second reading.
    FONTOBJ* first = Gothic(24);
    ASSERT_NE(first, nullptr);
    // Kept only to be compared after the font is gone; nothing reads through it. The size argument
    // may be null when the caller has no need of it.
    const void* bytes = FONTOBJ_pvTrueTypeFontFile(first, nullptr);
    eng::DeleteFont(first);
    // A different size on purpose: it shows that the file's bytes are shared, not just a finished
    // font of the same height.
    FONTOBJ* second = Gothic(36);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(second, nullptr), bytes) << "the file was read again";
    eng::DeleteFont(second);
    // Many other files later it has made way for them.
    const char* const others[] = {"C059-Bold",          "C059-Italic",         "C059-Roman",
                                  "D050000L",           "NimbusMonoPS-Bold",   "NimbusMonoPS-Regular",
                                  "NimbusRoman-Bold",   "NimbusRoman-Regular", "NimbusSans-Bold",
                                  "NimbusSans-Regular", "P052-Roman",          "URWBookman-Light"};
    int opened = 0;
    // Each font is deleted before the next is opened, so no file in this loop is still in use when
    // another needs room.
    for (const char* name : others) {
        eng::TrueTypeFontSetup st;
        const std::string path = std::string("/usr/share/fonts/opentype/urw-base35/") + name + ".otf";
        st.fontFile = path.c_str();
        st.emHeight = 20;
        // A file that cannot be opened is skipped, as font packages vary; the count below still
        // demands 9 of the 12.
        if (FONTOBJ* pfo = eng::CreateTrueTypeFont(st)) {
            ++opened;
            eng::DeleteFont(pfo);
        }
    }
    ASSERT_GE(opened, 9) << "the URW base 35 fonts are installed";
    FONTOBJ* third = Gothic(24);
    ASSERT_NE(third, nullptr);
    ULONG cj = 0;
    // Only the content is checked, not the address, because a new reading could happen to land at
    // the old one.
    const BYTE* again = (const BYTE*)FONTOBJ_pvTrueTypeFontFile(third, &cj);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[1], 0x01) << "the file read anew is the font";
    EXPECT_GT(cj, 1000000u);
    eng::DeleteFont(third);
}

TEST_F(GdiEngineFont, MissingFontFileIsRefused) {
    eng::TrueTypeFontSetup st;
    st.fontFile = "/nonexistent/font.ttf";
    st.emHeight = 12;
    EXPECT_EQ(eng::CreateTrueTypeFont(st), nullptr);
    st.fontFile = kGothic;
    // The file name is valid by now, so the zero height is the only reason left to refuse.
    st.emHeight = 0;
    EXPECT_EQ(eng::CreateTrueTypeFont(st), nullptr) << "no size";
}

TEST_F(GdiEngineFont, GlyphSetOfTheCp932SingleBytes) {
    // Must come first: the next call passes code page 0, which stands for the current ANSI code
    // page.
    QuillSetAnsiCodePage(932);
    FD_GLYPHSET* gs = EngComputeGlyphSet(0, 0, 256);
    ASSERT_NE(gs, nullptr);
    // 0x00-0x7F and the half-width katakana 0xA1-0xDF; lead bytes and the
    // undefined 0x80, 0xA0 and 0xFD-0xFF have no character of their own.
    EXPECT_EQ(gs->cGlyphsSupported, 128u + 63u);
    // A run covers consecutive Unicode values: 0x00-0x7F is one, and bytes 0xA1-0xDF map to
    // U+FF61-U+FF9F, 0xDF - 0xA1 + 1 = 63 characters.
    ASSERT_EQ(gs->cRuns, 2u);
    EXPECT_EQ(gs->awcrun[0].wcLow, 0x0000);
    EXPECT_EQ(gs->awcrun[0].cGlyphs, 128);
    EXPECT_EQ(gs->awcrun[1].wcLow, 0xFF61);
    EXPECT_EQ(gs->awcrun[1].cGlyphs, 63);
    EXPECT_EQ(gs->awcrun[0].phg['A'], (HGLYPH)'A') << "the handle is the byte";
    EXPECT_EQ(gs->awcrun[0].phg[0x5C], 0x5Cu);
    EXPECT_EQ(gs->awcrun[1].phg[0], 0xA1u);
    // Handles are indexed from the start of the run, so entry 62 is 0xA1 + 62 = 0xDF.
    EXPECT_EQ(gs->awcrun[1].phg[62], 0xDFu);
    EXPECT_EQ(gs->cjThis, offsetof(FD_GLYPHSET, awcrun) + 2 * sizeof(WCRUN)) << "the header and the runs";
    // The handle arrays live in the same block, right after the runs.
    EXPECT_EQ((BYTE*)gs->awcrun[0].phg, (BYTE*)gs + gs->cjThis);
    // GlobalFree returns null on success. One call is enough for the handle arrays too, as they
    // share the block.
    EXPECT_EQ(GlobalFree(gs), nullptr) << "the driver frees the set with GlobalFree";

    // The arguments are a first byte and a count, not a last byte: 0x20 with 0x5F covers
    // 0x20-0x7E. In the refused call below, 200 + 100 passes 256.
    FD_GLYPHSET* part = EngComputeGlyphSet(932, 0x20, 0x5F);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->cGlyphsSupported, 0x5Fu);
    EXPECT_EQ(part->cRuns, 1u);
    EngFreeMem(part);
    EXPECT_EQ(EngComputeGlyphSet(932, 200, 100), nullptr) << "beyond the single bytes";
}

}  // namespace
