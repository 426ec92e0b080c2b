// The pen: gray and raster operation of strokes, the mixes it takes, and the
// line width limited by resolution and zoomed.
#include "emit_fixture.h"
#include "last_sent.h"

namespace {

// Covers the stroke state: SetPenColor sends a gray and a raster operation, SetLineWidth a width.
// Both compare what they would send with the values cached in cmd.LastSent or beside it and write
// nothing when these agree. A mix is validated before the cache or the output is touched.
class PenTest : public EmitterTest {};

const BYTE kBlack[3] = {0, 0, 0};
const BYTE kRed[3] = {255, 0, 0};

TEST_F(PenTest, PenGrayAndRasterOperationAreSentOnce) {
    // The low byte of the mix is the foreground ROP2 and the high byte the background one. 0x0D,
    // R2_COPYPEN, becomes 0xF0 for both.
    SetPenColor(pdev, kBlack, 0x0D0D);
    EXPECT_BYTES((ByteList{0xAD, 0x00, 0x10, 0x4F, 0xA6, 0x00, 0xF0, 0xF0}), Bytes());
    Clear();
    SetPenColor(pdev, kBlack, 0x0D0D);
    EXPECT_TRUE(Bytes().empty()) << Hex(Bytes());
    // A transparent mix leaves the background.
    SetPenColor(pdev, kRed, 0x0B0D);
    // Red's 0x22 is black's 0x10 plus 18, the gray level of pure red. Background 0x0B, R2_NOP,
    // becomes 0xAA, which keeps the destination.
    EXPECT_BYTES((ByteList{0xAD, 0x00, 0x22, 0x4F, 0xA6, 0x00, 0xF0, 0xAA}), Bytes());
    QrixStream s = Decode();
    ASSERT_EQ(s.Names(), (std::vector<std::string>{"PenGray", "RasterOp"}));
    EXPECT_EQ(s.commands[0].Int(0), 0x22);
    EXPECT_EQ(s.commands[0].Int(1), 0x4F);
}

// R2_MASKPENNOT as a transparent mix is taken like every other one.
TEST_F(PenTest, TheTransparentMaskPenNotMixIsTaken) {
    SetPenColor(pdev, kBlack, 0x0B05);
    EXPECT_BYTES((ByteList{0xAD, 0x00, 0x10, 0x4F, 0xA6, 0x00, 0xF5, 0xAA}), Bytes());
}

TEST_F(PenTest, AMixThePenCannotTakeLeavesTheStateAsItWas) {
    SetPenColor(pdev, kRed, 0x0606);
    Clear();
    // A mix needs a foreground from 1 to 16, a background equal to it or 0x0B, and nothing above
    // the low 16 bits. 0x0D06 and 0x0C0B break the second rule, 0x010D0D the third, the others the
    // first.
    for (DWORD mix : {0x0D06u, 0x0000u, 0x0C0Bu, 0x1111u, 0x0B00u, 0x010D0Du}) {
        SetPenColor(pdev, kBlack, mix);
        EXPECT_TRUE(Bytes().empty()) << "mix " << std::hex << mix << ": " << Hex(Bytes());
    }
    EXPECT_EQ(pdev->cmd.LastSent.bLastPenGray, 0x22);
    EXPECT_EQ(pdev->cmd.LastSent.abLastRop[0], 0x55);
}

struct WidthCase {
    WORD width;
    short dpi;
    WORD zoom;
    int sent;
};

TEST_F(PenTest, LineWidthsAreLimitedByResolutionThenZoomed) {
    const WidthCase cases[] = {
        {0, 600, 100, 1},       {1, 600, 100, 1},        {5000, 600, 100, 1200},  {5000, 300, 100, 1200},
        {5000, 600, 50, 600},   {2000, 1200, 100, 2000}, {5000, 1200, 100, 2400}, {5000, 400, 100, 800},
        {5000, 200, 100, 800},  {1000, 240, 100, 480},   {5000, 720, 100, 5000},  {3, 600, 10, 1},
        {1200, 600, 400, 4800}, {99, 600, 99, 98},
    };
    for (const WidthCase& c : cases) {
        // Neighbouring cases can send equal widths, such as 1200 twice; without the reset the
        // second would be suppressed and no command decoded.
        ResetPrinterStateCache(pdev);
        Clear();
        pdev->dm.dm.dmPrintQuality = c.dpi;
        pdev->wZoomPct = c.zoom;
        // The limit applies before the zoom: 5000 at 600 dpi is cut to 1200, then halved to 600 at
        // zoom 50. A result of 0, as from 3 at zoom 10, is raised to 1.
        SetLineWidth(pdev, c.width);
        QrixStream s = Decode();
        ASSERT_EQ(s.commands.size(), 1u) << c.width << " at " << c.dpi << " dpi";
        EXPECT_TRUE(s.commands[0].Is("LineWidth"));
        EXPECT_EQ(s.commands[0].Int(0), c.sent) << c.width << " at " << c.dpi << " dpi, zoom " << c.zoom;
    }
}

TEST_F(PenTest, AnUnchangedLineWidthIsNotSentAgain) {
    SetLineWidth(pdev, 5000);
    EXPECT_BYTES((ByteList{0xAF, 0x00, 0x04, 0xB0}), Bytes());
    Clear();
    SetLineWidth(pdev, 1200);  // the same width once limited
    EXPECT_TRUE(Bytes().empty()) << Hex(Bytes());
}

}  // namespace
