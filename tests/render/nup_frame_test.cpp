// The N-up frame of a cell: the three line kinds of the page outline with
// their widths and styles, the corner marks with their arm of a tenth of an
// inch, and nothing for other kinds; zoom and N-up come back as they were.
#include "command_mode.h"
#include "last_sent.h"
#include "page_control.h"
#include "pjl_job_fixture.h"

namespace {

// Fixture with a 4-up sheet standing at its second cell, whose left edge is at 2400 so that a
// frame drawn at the sheet's origin would be noticed.
class NupFrameTest : public JobStreamTest {
protected:
    void SetUp() override {
        JobStreamTest::SetUp();
        pdev->dm.ext.wNup = 4;
        pdev->dm.dm.dmDuplex = DMDUP_SIMPLEX;
        pdev->wZoomPct = 48;
        pdev->psCur.iCell = 1;
        pdev->arcCell[1] = RECTL{2400, 0, 4800, 3400};
        pdev->ptlMargin = POINTL{100, 200};
        pdev->bSheetBlank = FALSE;
        pdev->wCurOrient = pdev->dm.dm.dmOrientation;
        pdev->label.bLabelOn = FALSE;
    }
    // Draws one frame and returns only its commands. The checks on zoom, N-up and bDrawingFrame
    // run on each call, because DrawPageFrame must leave the page state as it found it.
    QrixStream Frame(WORD wKind, SHORT sDpi) {
        pdev->dm.ext.wNupFrame = wKind;
        pdev->dm.dm.dmPrintQuality = sDpi;
        pdev->wScaleDpi = static_cast<WORD>(sDpi);
        // Forgets the values last sent, so pen, brush and style commands are written again even if
        // an earlier frame sent the same ones. Output() then drops whatever was pending before the
        // frame.
        ResetPrinterStateCache(pdev);
        Output();
        DrawPageFrame(pdev);
        EXPECT_EQ(pdev->wZoomPct, 48) << "zoom restored";
        EXPECT_EQ(pdev->dm.ext.wNup, 4) << "N-up restored";
        EXPECT_FALSE(pdev->bDrawingFrame);
        return DecodeOutput();
    }
};

TEST_F(NupFrameTest, OutlineKindsTakeTheirWidthAndStyle) {
    struct Case {
        WORD wKind;
        SHORT sDpi;
        int width;
        std::vector<int64_t> style;
    } cases[] = {
        {1, 600, 1, {0, 0, 0}}, {2, 600, 1, {1, 6, 0}}, {3, 600, 3, {2, 2, 0}},
        {3, 240, 1, {2, 2, 0}}, {3, 400, 2, {2, 2, 0}}, {3, 1200, 6, {2, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.wKind << " at " << c.sDpi << " dpi");
        const QrixStream s = Frame(c.wKind, c.sDpi);
        const QrixCommand* rop = s.Find("RasterOp");
        // Stops the test before the pointer is used if the command is absent.
        ASSERT_NE(rop, nullptr);
        EXPECT_EQ(rop->ints, (std::vector<int64_t>{0xF0, 0xF0}));
        ASSERT_NE(s.Find("PenGray"), nullptr);
        EXPECT_EQ(s.Find("PenGray")->ints, (std::vector<int64_t>{0x10, 0x4F}));
        ASSERT_NE(s.Find("SolidBrush"), nullptr);
        EXPECT_EQ(s.Find("SolidBrush")->Int(0), 0);
        ASSERT_NE(s.Find("LineStyle"), nullptr);
        EXPECT_EQ(s.Find("LineStyle")->ints, c.style);
        ASSERT_NE(s.Find("FillOutlineRect"), nullptr);
        EXPECT_EQ(s.Count("FillOutlineRect"), 1u);
    }
}

TEST_F(NupFrameTest, CornerMarksSitOnTheCellWithATenthOfAnInchArms) {
    const QrixStream s = Frame(4, 600);
    const std::vector<const QrixCommand*> lines = s.FindAll("Polyline");
    // One polyline for each corner. At 600 dpi a tenth of an inch is 60 dots, which gives the arm
    // length used below.
    ASSERT_EQ(lines.size(), 4u);
    // Top-left: from (left, top + 60) through (left, top) to (left + 60, top).
    const QrixCommand* tl = lines[0];
    // The corner and the end of the second arm are read as the last two points, so at least two
    // are needed.
    ASSERT_GE(tl->points.size(), 2u);
    EXPECT_EQ(tl->points[tl->points.size() - 2], (QrixPoint{2400, 0}));
    EXPECT_EQ(tl->points.back(), (QrixPoint{2460, 0}));
    // Bottom-left ends at (left, bottom - 60 - 1).
    EXPECT_EQ(lines[3]->points.back(), (QrixPoint{2400, 3400 - 60 - 1}));
    // The corner marks replace the outline; kind 4 does not draw both.
    EXPECT_EQ(s.Count("FillOutlineRect"), 0u);
}

TEST_F(NupFrameTest, OtherKindsAndBlankCellsDrawNothing) {
    EXPECT_EQ(Frame(5, 600).Count("FillOutlineRect") + Frame(5, 600).Count("Polyline"), 0u);
    pdev->bSheetBlank = TRUE;
    // Kind 1 draws an outline on a cell in use, so the blank flag alone accounts for its absence
    // here.
    const QrixStream s = Frame(1, 600);
    EXPECT_EQ(s.Count("FillOutlineRect"), 0u) << "a blank cell gets no frame";
}

}  // namespace
