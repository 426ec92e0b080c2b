// Micrometres to dots at every resolution, the signed layout shifts, and the
// turned-cell helpers.
#include <gtest/gtest.h>

#include <quillctl/spooler.h>

#include "render_fixture.h"
#include "spool_stream.h"
#include "units.h"

namespace {

const SHORT kResolutions[] = {200, 240, 300, 400, 600, 1200};

struct DotsCase {
    LONG lMicrons;
    LONG alDots[6];  // at 200, 240, 300, 400, 600 and 1200 dpi
};

// The examples of the unit rules: an inch, an A4 width, one micrometre.
const DotsCase kDotsCases[] = {
    {25400, {200, 240, 300, 400, 600, 1200}},
    {210000, {1654, 1985, 2481, 3309, 4963, 9925}},
    {1, {1, 1, 1, 2, 3, 5}},
    {0, {0, 0, 0, 0, 0, 0}},
};

TEST(ConvertMicronsToDots, FollowsTheUnitRulesAtEveryResolution) {
    for (const DotsCase& c : kDotsCases) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(ConvertMicronsToDots(c.lMicrons, kResolutions[i]), c.alDots[i])
                << c.lMicrons << " micrometres at " << kResolutions[i] << " dpi";
        }
    }
}

// Layout shifts to the left or up are negative; they are rounded like their
// mirror image, so a shift and its opposite cancel.
TEST(ConvertMicronsToDots, NegativeLengthsMirrorThePositiveOnes) {
    for (const DotsCase& c : kDotsCases) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(ConvertMicronsToDots(-c.lMicrons, kResolutions[i]), -c.alDots[i])
                << -c.lMicrons << " micrometres at " << kResolutions[i] << " dpi";
        }
    }
    EXPECT_EQ(ConvertMicronsToDots(-10000, 600), -238) << "a -1 cm shift at 600 dpi";
}

class CellHelpersTest : public RenderPrinterTest {
protected:
    void SetUp() override {
        RenderPrinterTest::SetUp();
        ASSERT_TRUE(InstallModel("K4A20"));
        ASSERT_TRUE(StartJob());
    }
};

TEST_F(CellHelpersTest, WriteCellAngleTurnsTheAngleByAQuarter) {
    const struct {
        WORD wAngle;
        BYTE abOut[2];
    } cases[] = {{270, {0, 0}}, {300, {0, 30}}, {0, {0, 90}}, {269, {0x01, 0x67}}};
    for (const auto& c : cases) {
        QuillSpoolerResetSinks();
        QuillSpoolerCaptureWrites(TRUE);
        StreamPdev pdev(m_hPrinter);
        ASSERT_TRUE(WriteCellAngle(pdev.get(), c.wAngle));
        ASSERT_TRUE(FlushSpoolData(pdev.get()));
        EXPECT_EQ(Captured(), (std::vector<BYTE>{c.abOut[0], c.abOut[1]})) << "angle " << c.wAngle;
    }
}

TEST_F(CellHelpersTest, RotatePointInCellUsesTheCurrentCellScaledByTheMultiplier) {
    StreamPdev pdev(m_hPrinter);
    pdev->arcCell[1] = RECTL{100, 20, 500, 300};
    pdev->psCur.iCell = 1;
    pdev->cCoordMul = 1;
    POINTL ptl = {150, 40};
    RotatePointInCell(pdev.get(), &ptl);
    // (x, y) -> (y + L - T, L + B - x) with L 100, T 20, B 300.
    EXPECT_EQ(ptl.x, 40 + 100 - 20);
    EXPECT_EQ(ptl.y, 100 + 300 - 150);

    pdev->cCoordMul = 2;  // 200 and 300 dpi: L 200, T 40, B 600
    ptl = POINTL{300, 80};
    RotatePointInCell(pdev.get(), &ptl);
    EXPECT_EQ(ptl.x, 80 + 200 - 40);
    EXPECT_EQ(ptl.y, 200 + 600 - 300);
}

}  // namespace
