// Raster-operation codes (the bit-reversed complement of the ROP3), the ROP2
// mix table, SelectMixRop with its cache, and the gray levels.
#include "emit_fixture.h"
#include "gray_level.h"

namespace {

// Checks the conversions that feed the raster and gray commands. PrinterRopCode maps a ROP3,
// PrinterRop2Code maps a pen mix, and SelectMixRop sends the ROP3 code unless the cached pair
// already matches. RgbToGrayLevel turns a colour into a level from 0 to 63, optionally remapped by
// resolution.
class RopTest : public EmitterTest {};

struct RopCase {
    BYTE rop3;
    BYTE code;
    const char* name;
};

// For SRCAND, 0x88 complements to 0x77, 01110111, and reversing gives 11101110, 0xEE. Codes such
// as 0xCC and 0xF0 map to themselves, so they alone could not reveal a missing step.
TEST(PrinterRopCode, IsTheBitReversedComplement) {
    const RopCase cases[] = {
        {0xCC, 0xCC, "SRCCOPY"},   {0xF0, 0xF0, "PATCOPY"},   {0x88, 0xEE, "SRCAND"},    {0x00, 0xFF, "BLACKNESS"},
        {0xFF, 0x00, "WHITENESS"}, {0xEE, 0x88, "SRCPAINT"},  {0x66, 0x99, "SRCINVERT"}, {0x33, 0x33, "NOTSRCCOPY"},
        {0x55, 0x55, "DSTINVERT"}, {0x5A, 0xA5, "PATINVERT"}, {0xC0, 0xFC, "MERGECOPY"}, {0xAA, 0xAA, "destination"},
        {0x01, 0x7F, "bit 0"},     {0x80, 0xFE, "bit 7"},     {0xB8, 0xE2, "0xB8"},
    };
    for (const RopCase& c : cases) EXPECT_EQ(PrinterRopCode(c.rop3), c.code) << c.name;
}

TEST(PrinterRop2Code, FollowsTheTableAndTheRuleForTheMixesRop3) {
    const BYTE kTable[16] = {0xFF, 0x5F, 0xAF, 0x0F, 0xF5, 0x55, 0xA5, 0x05,
                             0xFA, 0x5A, 0xAA, 0x0A, 0xF0, 0x50, 0xA0, 0x00};
    // The ROP3 each mix stands for: R2_BLACK 0x00, R2_NOTMERGEPEN 0x05, ... R2_WHITE 0xFF.
    const BYTE kRop3[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                            0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    for (DWORD r2 = 1; r2 <= 16; r2++) {
        EXPECT_EQ(PrinterRop2Code(r2), kTable[r2 - 1]) << "R2 " << r2;
        // Ties the lookup table to the ROP3 rule: R2_MASKPENNOT, 5, stands for 0x50, whose
        // complement 0xAF reverses to 0xF5, the fifth table entry.
        EXPECT_EQ(PrinterRop2Code(r2), PrinterRopCode(kRop3[r2 - 1])) << "R2 " << r2;
    }
    // Not a mix: the destination is left.
    EXPECT_EQ(PrinterRop2Code(0), 0xAA);
    EXPECT_EQ(PrinterRop2Code(17), 0xAA);
}

TEST_F(RopTest, SelectMixRopSendsTheHighBytesCodeOnce) {
    SelectMixRop(pdev, 0x8888);
    EXPECT_BYTES((ByteList{0xA6, 0x00, 0xEE, 0xEE}), Bytes());
    Clear();
    SelectMixRop(pdev, 0x8888);
    EXPECT_TRUE(Bytes().empty()) << Hex(Bytes());
    SelectMixRop(pdev, 0xF0F0);
    EXPECT_BYTES((ByteList{0xA6, 0x00, 0xF0, 0xF0}), Bytes());
    // The high byte decides: 0xCCAA copies the source.
    Clear();
    // The argument holds two ROP3 bytes, not the ROP2 pair SetPenColor takes. The code of the high
    // byte fills both operands, and the low 0xAA is ignored.
    SelectMixRop(pdev, 0xCCAA);
    QrixStream s = Decode();
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_TRUE(s.commands[0].Is("RasterOp"));
    EXPECT_EQ(s.commands[0].Int(0), 0xCC);
    EXPECT_EQ(s.commands[0].Int(1), 0xCC);
}

// 0xE9 is the ROP3 whose printer code is 0x68, the value a reset leaves.
TEST_F(RopTest, RightAfterAResetThePair68CountsAsSent) {
    // Pins the premise: 0xE9 complements to 0x16, 00010110, which reverses to 0x68. If this
    // failed, the empty output below would prove nothing about the cache.
    ASSERT_EQ(PrinterRopCode(0xE9), 0x68);
    SelectMixRop(pdev, 0xE9E9);
    EXPECT_TRUE(Bytes().empty()) << Hex(Bytes());
}

struct GrayCase {
    BYTE r, g, b;
    BYTE level;
};

// Red, green and blue alone give 18 + 37 + 6 = 61, but white gives 63, so the weighted sum is
// truncated once, not per channel. Fractions are dropped: 254 gives 62, not 63.
TEST_F(RopTest, GrayLevelsWeighRedGreenBlue) {
    const GrayCase cases[] = {
        {255, 255, 255, 63}, {0, 0, 0, 0},        {255, 0, 0, 18},  {0, 255, 0, 37},
        {0, 0, 255, 6},      {128, 128, 128, 31}, {81, 81, 81, 20}, {254, 254, 254, 62},
    };
    for (const GrayCase& c : cases) {
        const BYTE rgb[3] = {c.r, c.g, c.b};
        EXPECT_EQ(RgbToGrayLevel(pdev, rgb), c.level) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

struct GrayMapCase {
    short dpi;
    BYTE in, out;
};

TEST_F(RopTest, TheGrayMapReplacesTheLevelByResolution) {
    pdev->dm.ext.dwOptions |= DXO_GRAYMAP;
    const BYTE gray20[3] = {81, 81, 81};  // level 20
    const BYTE white[3] = {255, 255, 255};
    const BYTE black[3] = {0, 0, 0};
    // The map is chosen by dmPrintQuality at the time of the call: level 20 becomes 6 at 300 and
    // 600 dpi, 7 at 1200, and 10 at 240 and 400. The end levels 0 and 63 stay put.
    const GrayMapCase cases[] = {{600, 20, 6}, {300, 20, 6}, {1200, 20, 7}, {240, 20, 10}, {400, 20, 10}};
    for (const GrayMapCase& c : cases) {
        pdev->dm.dm.dmPrintQuality = c.dpi;
        EXPECT_EQ(RgbToGrayLevel(pdev, gray20), c.out) << c.dpi << " dpi";
        EXPECT_EQ(RgbToGrayLevel(pdev, white), 63) << c.dpi << " dpi";
        EXPECT_EQ(RgbToGrayLevel(pdev, black), 0) << c.dpi << " dpi";
    }
}

}  // namespace
