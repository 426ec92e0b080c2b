// Brushes: solid grays, hatches, 8 x 8 patterns (tiled when smaller), the
// raster-operation rules of each kind, the colour-pattern stand-in, and the
// caches that keep repeated state off the wire.
#include <cstring>

#include "color_adjust.h"
#include "emit_fixture.h"
#include "last_sent.h"
#include "realized_brush.h"

namespace {

// A realized brush block in a buffer: head, pattern rows, colour table.
struct BrushBlock {
    std::vector<uint8_t> bytes;
    BRUSHOBJ bo{};

    BrushBlock(ULONG iHatch, LONG cx, LONG cy, ULONG iFormat, ULONG flPattern, const std::vector<uint8_t>& rows,
               const std::vector<ULONG>& colors) {
        size_t offColors = RBRUSH_HEAD_SIZE + rows.size();
        bytes.assign(offColors + 4 * colors.size(), 0);
        REALIZEDBRUSH head{};
        head.sizlPattern = {cx, cy};
        head.iFormat = iFormat;
        head.flPattern = flPattern;
        head.cColors = static_cast<ULONG>(colors.size());
        head.offColors = static_cast<ULONG>(offColors);
        head.iHatch = iHatch;
        memcpy(bytes.data(), &head, RBRUSH_PATTERN_OFFSET);
        // An empty vector's data() may be null, which memcpy must not get.
        if (!rows.empty()) memcpy(bytes.data() + RBRUSH_PATTERN_OFFSET, rows.data(), rows.size());
        if (!colors.empty()) memcpy(bytes.data() + offColors, colors.data(), 4 * colors.size());
        bo.iSolidColor = 0xFFFFFFFF;
        bo.pvRbrush = bytes.data();
    }
    const REALIZEDBRUSH* rb() const { return reinterpret_cast<const REALIZEDBRUSH*>(bytes.data()); }
};

// 8 rows of a 1-bpp pattern, each padded to its 4-byte stride.
std::vector<uint8_t> Rows1bpp(const std::vector<uint8_t>& firstBytes) {
    std::vector<uint8_t> v;
    for (uint8_t b : firstBytes) v.insert(v.end(), {b, 0x00, 0x00, 0x00});
    return v;
}

const ULONG kWhite = 0x00FFFFFF, kBlack = 0, kRed = 0x000000FF;

class BrushTest : public EmitterTest {
protected:
    BOOL Select(DWORD mix, BRUSHOBJ* pbo) { return SelectBrush(pdev, mix, pbo, nullptr, nullptr, nullptr); }
    BRUSHOBJ Solid(ULONG color) {
        BRUSHOBJ bo{};
        bo.iSolidColor = color;
        return bo;
    }
};

TEST_F(BrushTest, ASolidBrushSendsItsGrayAndTheMixesCodeOnce) {
    BRUSHOBJ red = Solid(kRed);
    EXPECT_TRUE(Select(0x0D0D, &red));
    EXPECT_BYTES((ByteList{0xA5, 0x01, 0x22, 0x00, 0xA6, 0x00, 0xF0, 0xF0}), Bytes());
    Clear();
    EXPECT_TRUE(Select(0x0D0D, &red));
    EXPECT_TRUE(Bytes().empty()) << Hex(Bytes());
    // Another symmetric mix: only the raster operation changes (R2_NOT).
    EXPECT_TRUE(Select(0x0606, &red));
    EXPECT_BYTES((ByteList{0xA6, 0x00, 0x55, 0x55}), Bytes());
    QrixStream s = Decode();
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_TRUE(s.commands[0].Is("RasterOp"));
}

struct SolidRopCase {
    DWORD mix;
    BOOL fillRect;
    ByteList bytes;  // brush command and raster operation
    const char* what;
};

TEST_F(BrushTest, SolidRasterOperationRules) {
    const SolidRopCase cases[] = {
        {0x0000, FALSE, {0xA5, 0x01, 0x10, 0x00, 0xA6, 0x00, 0xF0, 0xF0}, "mix 0000 is black, not symmetric"},
        {0x00AA, FALSE, {0xA5, 0x01, 0x10, 0x00, 0xA6, 0x00, 0xF0, 0xF0}, "mix 00AA is black"},
        {0xFFFF, FALSE, {0xA5, 0x01, 0x4F, 0x00, 0xA6, 0x00, 0xF0, 0xF0}, "mix FFFF is white"},
        {0x5555, FALSE, {0xA5, 0x01, 0x4F, 0x00, 0xA6, 0x00, 0xF0, 0xF0}, "mix 5555 is white"},
        {0x0000, TRUE, {0xA5, 0x01, 0x10, 0x00, 0xA6, 0x00, 0xFF, 0xFF}, "ROP4 0000: BLACKNESS"},
        {0xFFAA, TRUE, {0xA5, 0x01, 0x4F, 0x00, 0xA6, 0x00, 0xAA, 0xAA}, "ROP4 FFAA: low byte AA"},
        {0x55AA, TRUE, {0xA5, 0x01, 0x4F, 0x00, 0xA6, 0x00, 0xAA, 0xAA}, "ROP4 55AA"},
        {0x0B0D, FALSE, {0xA5, 0x01, 0x22, 0x00, 0xA6, 0x00, 0xF0, 0xF0}, "transparent solid copies"},
        {0x0D06, FALSE, {0xA5, 0x01, 0x22, 0x00, 0xA6, 0x00, 0xF0, 0xF0}, "mixed mix copies"},
        {0x1010, FALSE, {0xA5, 0x01, 0x22, 0x00, 0xA6, 0x00, 0x00, 0x00}, "R2_WHITE"},
        {0x5A5A, TRUE, {0xA5, 0x01, 0x22, 0x00, 0xA6, 0x00, 0xA5, 0xA5}, "ROP4 5A5A: PATINVERT"},
        {0xF0F0, TRUE, {0xA5, 0x01, 0x22, 0x00, 0xA6, 0x00, 0xF0, 0xF0}, "ROP4 F0F0"},
    };
    BRUSHOBJ red = Solid(kRed);
    for (const SolidRopCase& c : cases) {
        ResetPrinterStateCache(pdev);
        Clear();
        if (c.fillRect)
            pdev->dwDevState |= PDEVSTATE_FILLRECT;
        else
            pdev->dwDevState &= ~PDEVSTATE_FILLRECT;
        EXPECT_TRUE(Select(c.mix, &red)) << c.what;
        EXPECT_BYTES(c.bytes, Bytes()) << c.what;
    }
}

TEST_F(BrushTest, TheSolidColourIsAdjustedForGraphics) {
    pdev->color.cs.dwMode = 1;
    pdev->color.cs.flClasses = 0x2;
    pdev->color.cs.ctGraphics = {100, 0, 0};  // brightness 100: black becomes (50, 50, 50)
    InitColorAdjust(&pdev->color.cms, &pdev->color.cs);
    BRUSHOBJ black = Solid(kBlack);
    EXPECT_TRUE(Select(0x0D0D, &black));
    QrixStream s = Decode();
    const QrixCommand* brush = s.Find("SolidBrush");
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->Int(0), 16 + 12);  // level 50 * 63 / 255 = 12
}

struct HatchCase {
    ULONG hatch;
    DWORD mix;
    BOOL fillRect;
    BOOL turned;
    int kind;
    BYTE fore, back;
};

TEST_F(BrushTest, HatchesSendKindAndGraysAndTheHatchRule) {
    const HatchCase cases[] = {
        {HS_HORIZONTAL, 0x0D0D, FALSE, FALSE, 2, 0xF0, 0xF0},
        {HS_VERTICAL, 0x0B0D, FALSE, FALSE, 3, 0xF0, 0xAA},  // transparent
        {HS_FDIAGONAL, 0x0606, FALSE, FALSE, 4, 0x55, 0x55},
        {HS_BDIAGONAL, 0x0D06, FALSE, FALSE, 5, 0xF0, 0xF0},  // neither: copy
        {HS_CROSS, 0x0B07, FALSE, FALSE, 6, 0xA5, 0xAA},
        {HS_DIAGCROSS, 0x0B0B, FALSE, FALSE, 7, 0xAA, 0xAA},
        {HS_HORIZONTAL, 0xAAF0, TRUE, FALSE, 2, 0xF0, 0xAA},  // ROP4 with background AA
        {HS_HORIZONTAL, 0x5A5A, TRUE, FALSE, 2, 0xA5, 0xA5},
        // A turned page exchanges horizontal and vertical, and the diagonals.
        {HS_HORIZONTAL, 0x0D0D, FALSE, TRUE, 3, 0xF0, 0xF0},
        {HS_VERTICAL, 0x0D0D, FALSE, TRUE, 2, 0xF0, 0xF0},
        {HS_FDIAGONAL, 0x0D0D, FALSE, TRUE, 5, 0xF0, 0xF0},
        {HS_BDIAGONAL, 0x0D0D, FALSE, TRUE, 4, 0xF0, 0xF0},
        {HS_CROSS, 0x0D0D, FALSE, TRUE, 6, 0xF0, 0xF0},
        {HS_DIAGCROSS, 0x0D0D, FALSE, TRUE, 7, 0xF0, 0xF0},
    };
    for (const HatchCase& c : cases) {
        ResetPrinterStateCache(pdev);
        Clear();
        pdev->dwDevState = c.fillRect ? PDEVSTATE_FILLRECT : 0;
        pdev->dm.ext.wNup = c.turned ? 2 : 1;
        pdev->wCurOrient = c.turned ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        // p0 (the background) white, p1 (the lines) red.
        BrushBlock b(c.hatch, 0, 0, 0, 0, {}, {kWhite, kRed});
        EXPECT_TRUE(Select(c.mix, &b.bo));
        QrixStream s = Decode();
        ASSERT_EQ(s.Names(), (std::vector<std::string>{"HatchBrush", "RasterOp"})) << "hatch " << c.hatch;
        EXPECT_EQ(s.commands[0].Int(0), c.kind) << "hatch " << c.hatch << " mix " << c.mix;
        EXPECT_EQ(s.commands[0].Int(1), 0x22) << "line gray, hatch " << c.hatch;
        EXPECT_EQ(s.commands[0].Int(2), 0x4F) << "background gray, hatch " << c.hatch;
        EXPECT_EQ(s.commands[1].Int(0), c.fore) << "hatch " << c.hatch << " mix " << c.mix;
        EXPECT_EQ(s.commands[1].Int(1), c.back) << "hatch " << c.hatch << " mix " << c.mix;
    }
}

TEST_F(BrushTest, ARepeatedHatchIsNotSentAgain) {
    BrushBlock b(HS_CROSS, 0, 0, 0, 0, {}, {kWhite, kBlack});
    EXPECT_TRUE(Select(0x0D0D, &b.bo));
    EXPECT_BYTES((ByteList{0xA5, 0x06, 0x10, 0x4F, 0xA6, 0x00, 0xF0, 0xF0}), Bytes());
    Clear();
    EXPECT_TRUE(Select(0x0D0D, &b.bo));
    EXPECT_TRUE(Bytes().empty()) << Hex(Bytes());
}

TEST_F(BrushTest, HatchSixIsASolidBrushOfTheSecondColour) {
    BrushBlock b(HS_DDI_MAX, 0, 0, 0, 0, {}, {kWhite, kRed});
    EXPECT_TRUE(Select(0x0D0D, &b.bo));
    EXPECT_BYTES((ByteList{0xA5, 0x01, 0x22, 0x00, 0xA6, 0x00, 0xF0, 0xF0}), Bytes());
}

TEST_F(BrushTest, WithoutARealizedBrushTheSelectionFails) {
    BRUSHOBJ none{};
    none.iSolidColor = 0xFFFFFFFF;
    EXPECT_FALSE(Select(0x0D0D, &none));
    EXPECT_FALSE(Select(0x0D0D, nullptr));
    EXPECT_TRUE(Bytes().empty()) << Hex(Bytes());
    // Mixes that ignore the brush need none.
    EXPECT_TRUE(Select(0x0000, nullptr));
}

// Pattern rows 0x0F, 0x1E, ... (a 0 bit is black): the printer gets them inverted.
TEST_F(BrushTest, APatternBrushDefinesPatternOneAndItsGrays) {
    const std::vector<uint8_t> first = {0x0F, 0x1E, 0x3C, 0x78, 0xF0, 0xE1, 0xC3, 0x87};
    BrushBlock b(HS_DDI_MAX + 1, 8, 8, BMF_1BPP, BMF_TOPDOWN, Rows1bpp(first), {kBlack, kWhite});
    EXPECT_TRUE(Select(0x0D0D, &b.bo));
    ByteList want = {0xA0, 0x00, 0x01, 0x00, 0xF0, 0xE1, 0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78,
                     0xA4, 0x00, 0x01, 0x00, 0xA2, 0xF0, 0x00, 0x10, 0xA3, 0xF0, 0x00, 0x4F};
    EXPECT_BYTES(want, Bytes());
    QrixStream s = Decode();
    ASSERT_EQ(s.Names(),
              (std::vector<std::string>{"DefinePattern", "SelectPattern", "PatternSetGray", "PatternClearGray"}));
    EXPECT_EQ(s.commands[0].bytes, (std::vector<uint8_t>{0xF0, 0xE1, 0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78}));
    EXPECT_EQ(s.commands[2].Int(0), 0xF0);
    EXPECT_EQ(s.commands[2].Int(1), 0x10);
    EXPECT_EQ(s.commands[3].Int(1), 0x4F);
    EXPECT_EQ(pdev->cmd.LastSent.wLastBrushKind, 256);

    // The same pattern again: nothing at all.
    Clear();
    EXPECT_TRUE(Select(0x0D0D, &b.bo));
    EXPECT_TRUE(Bytes().empty()) << Hex(Bytes());

    // Another mix changes only the pattern's raster operations (R2_NOT: 0x55).
    EXPECT_TRUE(Select(0x0606, &b.bo));
    EXPECT_BYTES((ByteList{0xA2, 0x55, 0x00, 0x10, 0xA3, 0x55, 0x00, 0x4F}), Bytes());
    // A mix that is not symmetric copies the pattern; with a ROP4 its low byte's code.
    Clear();
    EXPECT_TRUE(Select(0x0B0D, &b.bo));
    EXPECT_BYTES((ByteList{0xA2, 0xF0, 0x00, 0x10, 0xA3, 0xF0, 0x00, 0x4F}), Bytes());
    Clear();
    pdev->dwDevState |= PDEVSTATE_FILLRECT;
    EXPECT_TRUE(Select(0xAA5A, &b.bo));
    EXPECT_BYTES((ByteList{0xA2, 0xA5, 0x00, 0x10, 0xA3, 0xA5, 0x00, 0x4F}), Bytes());
}

TEST_F(BrushTest, ABottomUpPatternIsReadLastRowFirst) {
    const std::vector<uint8_t> stored = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F};
    BrushBlock b(HS_DDI_MAX + 1, 8, 8, BMF_1BPP, 0, Rows1bpp(stored), {kBlack, kWhite});
    SetPattern8x8(pdev, b.rb());
    QrixStream s = Decode();
    ASSERT_EQ(s.Names(), (std::vector<std::string>{"DefinePattern", "SelectPattern"}));
    EXPECT_EQ(s.commands[0].bytes, (std::vector<uint8_t>{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}));
}

// A pattern smaller than 8 x 8 repeats its rows and its bits; nothing past
// its own rows (here the colour table follows) is read.
TEST_F(BrushTest, ASmallPatternIsTiled) {
    // 4 x 2, top-down: rows 1010 and 0110; the bits beyond the width are set.
    BrushBlock b(HS_DDI_MAX + 1, 4, 2, BMF_1BPP, BMF_TOPDOWN, {0xAF, 0, 0, 0, 0x6F, 0, 0, 0}, {kBlack, kWhite});
    SetPattern8x8(pdev, b.rb());
    QrixStream s = Decode();
    ASSERT_EQ(s.Names(), (std::vector<std::string>{"DefinePattern", "SelectPattern"}));
    // Tiled: 1010 1010 and 0110 0110, inverted.
    EXPECT_EQ(s.commands[0].bytes, (std::vector<uint8_t>{0x55, 0x99, 0x55, 0x99, 0x55, 0x99, 0x55, 0x99}));

    // A 3 x 3 bottom-up pattern: image rows are the stored rows last first.
    ResetPrinterStateCache(pdev);
    Clear();
    BrushBlock c(HS_DDI_MAX + 1, 3, 3, BMF_1BPP, 0, {0x1F, 0, 0, 0, 0x5F, 0, 0, 0, 0xDF, 0, 0, 0}, {kBlack, kWhite});
    SetPattern8x8(pdev, c.rb());
    s = Decode();
    ASSERT_FALSE(s.commands.empty());
    // Image rows 110, 010, 000 tiled to 8 bits: 11011011, 01001001, 00000000; inverted.
    EXPECT_EQ(s.commands[0].bytes, (std::vector<uint8_t>{0x24, 0xB6, 0xFF, 0x24, 0xB6, 0xFF, 0x24, 0xB6}));
}

TEST_F(BrushTest, ATurnedPageTurnsThePattern) {
    TurnCell();
    // One black pixel at (column 1, row 0) and one at (column 0, row 2).
    std::vector<uint8_t> first = {0xBF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    BrushBlock b(HS_DDI_MAX + 1, 8, 8, BMF_1BPP, BMF_TOPDOWN, Rows1bpp(first), {kBlack, kWhite});
    SetPattern8x8(pdev, b.rb());
    QrixStream s = Decode();
    ASSERT_FALSE(s.commands.empty());
    // Bit j of new row i is bit 7 - i of old row j: (1, 0) goes to row 6 bit 0,
    // (0, 2) to row 7 bit 2.
    EXPECT_EQ(s.commands[0].bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x80, 0x20}));
}

struct ResCase {
    short dpi;
    BOOL feature;
    BYTE code;
};

TEST_F(BrushTest, ThePatternResolutionCode) {
    const ResCase cases[] = {{600, FALSE, 0x00}, {1200, FALSE, 0x00}, {1200, TRUE, 0x30}, {200, TRUE, 0x10},
                             {400, TRUE, 0x10},  {240, TRUE, 0x00},   {600, TRUE, 0x20},  {300, TRUE, 0x20}};
    BrushBlock b(HS_DDI_MAX + 1, 8, 8, BMF_1BPP, BMF_TOPDOWN, Rows1bpp({0, 0, 0, 0, 0, 0, 0, 0}), {kBlack, kWhite});
    for (const ResCase& c : cases) {
        ResetPrinterStateCache(pdev);
        Clear();
        pdev->dm.dm.dmPrintQuality = c.dpi;
        pdev->dm.ext.dwFeatures = c.feature ? DXF_PATTERNRES : 0;
        SetPattern8x8(pdev, b.rb());
        QrixStream s = Decode();
        ASSERT_FALSE(s.commands.empty());
        EXPECT_EQ(s.commands[0].Int(0), c.code) << c.dpi << " dpi, feature " << c.feature;
    }
}

// A colour pattern brush is captured as a printer pattern by copying a tile
// of it to the target surface; with no target there is nothing to capture
// on, and nothing is sent.
TEST_F(BrushTest, AColourPatternNeedsTheTargetSurface) {
    BrushBlock b(HS_DDI_MAX + 1, 2, 2, BMF_8BPP, BMF_TOPDOWN, {0, 1, 0, 0, 1, 0, 0, 0}, {kBlack, kWhite});
    EXPECT_FALSE(Select(0x0D0D, &b.bo));
    EXPECT_BYTES(ByteList{}, Bytes());
}

}  // namespace
