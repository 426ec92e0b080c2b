// Colour adjustment: which classes are adjusted, the matrices of brightness
// and contrast settings, and text, brush and image colours through them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "color_adjust.h"

namespace {

// Follows colour settings from the document's choices to adjusted bytes. GetColorAdjustFlags
// decides which classes apply, BuildColorMatrix turns a triple into a fixed-point matrix with
// 65536 as 1.0, and ApplyColorMatrix runs RGB pixels through it. InitColorAdjust joins these steps
// in a COLORMATRIXSET, which must be filled before text, brush or image colours are adjusted with
// it. In a triple the first value is brightness and the last contrast; the middle one stays 0 in
// these tests.
COLORSETTINGS Settings(DWORD mode, DWORD mask, COLORTRIPLE text, COLORTRIPLE graphics, COLORTRIPLE image,
                       COLORTRIPLE all) {
    COLORSETTINGS cs{};
    cs.dwMode = mode;
    cs.flClasses = mask;
    cs.ctText = text;
    cs.ctGraphics = graphics;
    cs.ctImage = image;
    cs.ctAll = all;
    return cs;
}

// A zero triple asks for no change, so its class gets no flag even when its mask bit is set.
const COLORTRIPLE kNone = {0, 0, 0};

struct FlagCase {
    COLORSETTINGS cs;
    WORD flags;
    const char* what;
};

// In mode 1 a class needs both its mask bit and a non-zero triple: with mask 0x6, text lacks its
// bit and graphics has a zero triple, so only the image flag remains. In other modes only the all
// triple counts, and the mask merely has to be non-zero.
TEST(ColorAdjustFlags, FollowTheModeMaskAndNonZeroTriples) {
    const FlagCase cases[] = {
        {Settings(1, 0x1, {10, 0, 0}, kNone, kNone, kNone), CMS_TEXT, "text"},
        {Settings(1, 0x2, kNone, {0, 0, -5}, kNone, kNone), CMS_GRAPHICS, "graphics"},
        {Settings(1, 0x4, kNone, kNone, {1, 0, 0}, kNone), CMS_IMAGE, "image"},
        {Settings(1, 0x7, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, kNone), CMS_TEXT | CMS_GRAPHICS | CMS_IMAGE, "all three"},
        {Settings(1, 0x6, {1, 0, 0}, kNone, {3, 0, 0}, kNone), CMS_IMAGE, "text without its mask bit"},
        {Settings(1, 0x7, kNone, kNone, kNone, {50, 0, 0}), 0, "mode 1 ignores the all triple"},
        {Settings(0, 0x7, {1, 0, 0}, kNone, kNone, kNone), 0, "mode 0 ignores the class triples"},
        {Settings(0, 0x7, kNone, kNone, kNone, kNone), 0, "mode 0, all triple zero, mask 7"},
        {Settings(0, 0x7, kNone, kNone, kNone, {0, 0, 20}), CMS_ALL, "mode 0"},
        {Settings(0, 0x0, kNone, kNone, kNone, {0, 0, 20}), 0, "mode 0 without a mask bit"},
        {Settings(2, 0x1, kNone, kNone, kNone, {5, 0, 0}), CMS_ALL, "any mode but 1 is one setting"},
    };
    for (const FlagCase& c : cases) {
        // Must start at zero, because the function adds flags to what is already there.
        WORD w = 0;
        EXPECT_EQ(GetColorAdjustFlags(&w, &c.cs), 0);
        EXPECT_EQ(w, c.flags) << c.what;
    }
    WORD w = CMS_TEXT;
    COLORSETTINGS none = Settings(0, 0, kNone, kNone, kNone, kNone);
    GetColorAdjustFlags(&w, &none);
    EXPECT_EQ(w, CMS_TEXT) << "the flags are ORed in";
    EXPECT_EQ(GetColorAdjustFlags(nullptr, &none), -1);
}

struct MatrixCase {
    LONG b, s, k;
    LONG offset;  // m9 = m10 = m11
};

// Brightness is halved into an offset: 100 gives 50, stored as 50 * 65536 = 3276800. Contrast 100
// scales by 1.3 and shifts by 255 * (1 - 1.3) = -76.5, which keeps white at 255. Settings beyond
// 100 either way count as 100.
TEST(BuildColorMatrix, OffsetsAndIdentity) {
    const MatrixCase cases[] = {
        {0, 0, 100, -5013504},  // C = 1.3: -76.5
        {100, 0, 0, 3276800},   // +50
        {0, 0, -100, 5013504},  // C = 0.7: +76.5
        {0, 0, 150, -5013504},  // clamped to 100
        {-150, 0, 0, -3276800}, {0, 0, 0, 0},
    };
    for (const MatrixCase& c : cases) {
        COLORMATRIX m;
        ASSERT_EQ(BuildColorMatrix(&m, c.b, c.s, c.k), 0);
        for (int i = 9; i < 12; i++)
            EXPECT_EQ(m.m[i], c.offset) << "m" << i << " for brightness " << c.b << ", contrast " << c.k;
    }
    COLORMATRIX id;
    BuildColorMatrix(&id, 0, 0, 0);
    // The first nine entries are the 3 x 3 part with 1.0 on its diagonal; the last three are the
    // channel offsets.
    const LONG want[12] = {65536, 0, 0, 0, 65536, 0, 0, 0, 65536, 0, 0, 0};
    for (int i = 0; i < 12; i++) EXPECT_EQ(id.m[i], want[i]) << "identity m" << i;
    EXPECT_EQ(BuildColorMatrix(nullptr, 0, 0, 0), -1);
}

struct ApplyCase {
    LONG b, k;
    BYTE in, out;  // a gray (v, v, v) in and out
};

TEST(ApplyColorMatrix, GraysUnderBrightnessAndContrast) {
    // Results are clamped to a byte: 255 + 50 stays 255 and 30 - 50 becomes 0. At contrast 100,
    // 128 * 1.3 - 76.5 is about 89.9 and comes out as 90, while black would be negative and stays
    // 0.
    const ApplyCase cases[] = {
        {0, 100, 128, 90},   {0, 100, 0, 0},     {0, 100, 255, 255}, {100, 0, 0, 50},
        {100, 0, 128, 178},  {100, 0, 255, 255}, {0, -100, 0, 76},   {0, -100, 128, 165},
        {0, -100, 255, 255}, {0, 0, 0, 0},       {0, 0, 1, 1},       {0, 0, 128, 128},
        {0, 0, 254, 254},    {0, 0, 255, 255},   {-100, 0, 30, 0},   {-100, 0, 255, 205},
    };
    for (const ApplyCase& c : cases) {
        COLORMATRIX m;
        BuildColorMatrix(&m, c.b, 0, c.k);
        const BYTE in[3] = {c.in, c.in, c.in};
        // Unequal start values keep an unwritten output from passing for a gray.
        BYTE out[3] = {1, 2, 3};
        ApplyColorMatrix(&m, in, out, 1);
        for (int ch = 0; ch < 3; ch++)
            EXPECT_EQ(out[ch], c.out) << "channel " << ch << " of " << int(c.in) << " at brightness " << c.b
                                      << ", contrast " << c.k;
    }
}

TEST(ApplyColorMatrix, TheIdentityKeepsEveryColourAndBrightnessShiftsEachChannel) {
    COLORMATRIX id, bright;
    BuildColorMatrix(&id, 0, 0, 0);
    BuildColorMatrix(&bright, 100, 0, 0);
    const BYTE in[12] = {255, 0, 0, 0, 255, 0, 12, 200, 77, 255, 255, 255};
    BYTE out[12];
    ApplyColorMatrix(&id, in, out, 4);
    EXPECT_EQ(memcmp(in, out, sizeof in), 0);
    ApplyColorMatrix(&bright, in, out, 4);
    // Each channel gains 50 on its own: 12, 200, 77 become 62, 250, 127, and a channel at 255
    // stays there.
    const BYTE want[12] = {255, 50, 50, 50, 255, 50, 62, 250, 127, 255, 255, 255};
    for (int i = 0; i < 12; i++) EXPECT_EQ(out[i], want[i]) << "byte " << i;
}

TEST(ApplyColorMatrix, WithoutAMatrixCopiesAndWithoutBuffersDoesNothing) {
    const BYTE in[6] = {1, 2, 3, 4, 5, 6};
    BYTE out[6] = {};
    // A class that is not adjusted has a null matrix pointer, so callers can pass it on without a
    // test of their own.
    ApplyColorMatrix(nullptr, in, out, 2);
    EXPECT_EQ(memcmp(in, out, sizeof in), 0);
    COLORMATRIX m;
    BuildColorMatrix(&m, 100, 0, 0);
    BYTE untouched[3] = {9, 9, 9};
    ApplyColorMatrix(&m, nullptr, untouched, 1);
    EXPECT_EQ(untouched[0], 9);
    ApplyColorMatrix(&m, in, nullptr, 1);  // must not crash
    // In place.
    BYTE io[3] = {0, 0, 0};
    // An output channel can depend on all three inputs, so a pixel has to be read whole before it
    // is overwritten.
    ApplyColorMatrix(&m, io, io, 1);
    EXPECT_EQ(io[0], 50);
}

struct ClassCase {
    COLORSETTINGS cs;
    COLORREF color;           // 0x00BBGGRR gray
    BYTE text, brush, image;  // red channel out of each class
    const char* what;
};

TEST(ColorAdjust, TextBrushAndImageColoursByClass) {
    const ClassCase cases[] = {
        {Settings(1, 0x7, {100, 0, 0}, {0, 0, 100}, {0, 0, -100}, kNone), 0x000000, 50, 0, 76, "black, per class"},
        {Settings(1, 0x7, {100, 0, 0}, {0, 0, 100}, {0, 0, -100}, kNone), 0x808080, 178, 90, 165, "gray, per class"},
        {Settings(1, 0x2, {100, 0, 0}, {0, 0, 100}, {0, 0, -100}, kNone), 0x808080, 128, 90, 128, "graphics only"},
        {Settings(0, 0x7, kNone, kNone, kNone, {100, 0, 0}), 0x000000, 50, 50, 50, "one setting for all"},
        {Settings(0, 0x7, kNone, kNone, kNone, {0, 0, 100}), 0x808080, 90, 90, 90, "contrast for all"},
        {Settings(0, 0x7, kNone, kNone, kNone, kNone), 0x808080, 128, 128, 128, "nothing adjusted"},
    };
    for (const ClassCase& c : cases) {
        COLORMATRIXSET cms;
        // Filled with junk so that a flag or pointer InitColorAdjust fails to set shows up.
        memset(&cms, 0xCD, sizeof cms);
        ASSERT_EQ(InitColorAdjust(&cms, &c.cs), 0);
        BYTE t[3], b[3], im[3];
        // True is expected even where nothing is adjusted; the colour is then passed through
        // unchanged.
        EXPECT_TRUE(AdjustTextColor(&cms, c.color, t));
        EXPECT_TRUE(AdjustBrushColor(&cms, c.color, b));
        // A COLORREF holds red in its low byte, so this unpacks it in the R, G, B order of the
        // matrix code.
        const BYTE in[3] = {static_cast<BYTE>(c.color), static_cast<BYTE>(c.color >> 8),
                            static_cast<BYTE>(c.color >> 16)};
        ApplyColorMatrix(cms.pImage, in, im, 1);
        EXPECT_EQ(t[0], c.text) << c.what;
        EXPECT_EQ(b[0], c.brush) << c.what;
        EXPECT_EQ(im[0], c.image) << c.what;
        EXPECT_EQ(t[1], t[0]) << c.what;
        EXPECT_EQ(b[2], b[0]) << c.what;
    }
}

// The three pointers lead into the set's own first slot, so a plain copy of the set would still
// point into the original.
TEST(ColorAdjust, AllSharesOneMatrix) {
    COLORSETTINGS cs = Settings(0, 0x7, kNone, kNone, kNone, {10, 0, 10});
    COLORMATRIXSET cms;
    InitColorAdjust(&cms, &cs);
    EXPECT_EQ(cms.wFlags, CMS_ALL);
    EXPECT_EQ(cms.pText, &cms.aSlot[0]);
    EXPECT_EQ(cms.pGraphics, &cms.aSlot[0]);
    EXPECT_EQ(cms.pImage, &cms.aSlot[0]);

    COLORSETTINGS none = Settings(0, 0x7, kNone, kNone, kNone, kNone);
    // The set is reused on purpose: the pointers left by the first call must go back to null.
    InitColorAdjust(&cms, &none);
    EXPECT_EQ(cms.wFlags, 0);
    EXPECT_EQ(cms.pText, nullptr);
    EXPECT_EQ(cms.pGraphics, nullptr);
    EXPECT_EQ(cms.pImage, nullptr);
}

// A document's classes do not carry over to the next document on the PDEV.
TEST(ColorAdjust, EachDocumentTakesOnlyItsOwnClasses) {
    COLORMATRIXSET cms{};
    COLORSETTINGS first = Settings(1, 0x1, {100, 0, 0}, kNone, kNone, kNone);
    InitColorAdjust(&cms, &first);
    EXPECT_EQ(cms.wFlags, CMS_TEXT);
    COLORSETTINGS second = Settings(1, 0x2, kNone, {0, 0, 100}, kNone, kNone);
    InitColorAdjust(&cms, &second);
    EXPECT_EQ(cms.wFlags, CMS_GRAPHICS);
    EXPECT_EQ(cms.pText, nullptr);
    BYTE t[3];
    AdjustTextColor(&cms, 0x000000, t);
    // The first document's brightness would have turned this black into 50.
    EXPECT_EQ(t[0], 0) << "text of the second document is not brightened";
    EXPECT_EQ(InitColorAdjust(nullptr, &second), -1);
    EXPECT_EQ(InitColorAdjust(&cms, nullptr), -1);
}

TEST(ColorAdjust, ImageHalftoningTakesTheImageOrTheAllTriple) {
    COLORSETTINGS cs = Settings(1, 0x7, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4});
    // The result points into the settings and is no copy, so it is valid only as long as they are.
    EXPECT_EQ(GetImageColorTriple(&cs), &cs.ctImage);
    cs.dwMode = 0;
    EXPECT_EQ(GetImageColorTriple(&cs), &cs.ctAll);
}

}  // namespace
