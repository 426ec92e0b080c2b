// Rectangles: the short form up to 255 dots high, the long form from 256,
// zoom, doubling, sizes of 0, turned cells, and the pen left at the corner.
#include "emit_fixture.h"

namespace {

// Checks what FillRectangle writes for a page rectangle and the state it leaves behind. The edges
// are zoomed and subtracted to give the size, doubling is applied, and the corner passes through
// the same transform as other points. The resulting height then picks the command form. In the
// decoded command the operands are height, width, x and y, in that order.
class RectTest : public EmitterTest {};

TEST_F(RectTest, ShortAndLongFormsAtTheHeightLimit) {
    // Height is bottom minus top, with bottom excluded: 275 - 20 = 255 still fits the one-byte
    // field of 0xDB and 0xDC, while 276 gives 256 and needs the 12-byte 0xDD or 0xDE. Width is an
    // unsigned 16-bit field, so 65535 fits.
    struct Case {
        RECTL rcl;
        BOOL outline;
        ByteList bytes;
    } cases[] = {
        {{10, 20, 110, 275}, FALSE, {0xDB, 0xFF, 0x00, 0x64, 0x00, 0x0A, 0x00, 0x14}},
        {{10, 20, 110, 275}, TRUE, {0xDC, 0xFF, 0x00, 0x64, 0x00, 0x0A, 0x00, 0x14}},
        {{10, 20, 110, 276}, FALSE, {0xDD, 0x00, 0x01, 0x00, 0x00, 0x64, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x00}},
        {{10, 20, 110, 276}, TRUE, {0xDE, 0x00, 0x01, 0x00, 0x00, 0x64, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x00}},
        {{0, 0, 65535, 1}, FALSE, {0xDB, 0x01, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        Clear();
        FillRectangle(pdev, &c.rcl, c.outline);
        EXPECT_BYTES(c.bytes, Bytes()) << "bottom " << c.rcl.bottom << " outline " << c.outline;
        QrixStream s = Decode();
        ASSERT_EQ(s.commands.size(), 1u);
        EXPECT_TRUE(s.commands[0].Is(c.outline ? "FillOutlineRect" : "FillRect"));
        EXPECT_EQ(s.commands[0].Int(0), c.rcl.bottom - c.rcl.top);
        EXPECT_EQ(s.commands[0].Int(1), c.rcl.right - c.rcl.left);
        EXPECT_EQ(s.commands[0].Int(2), c.rcl.left);
        EXPECT_EQ(s.commands[0].Int(3), c.rcl.top);
    }
}

// Both sizes are raised to 1 separately, while the position stays at (50, 60).
TEST_F(RectTest, ASizeOfZeroIsSentAsOneDot) {
    RECTL rcl = {50, 60, 50, 60};
    FillRectangle(pdev, &rcl, FALSE);
    EXPECT_BYTES((ByteList{0xDB, 0x01, 0x00, 0x01, 0x00, 0x32, 0x00, 0x3C}), Bytes());
}

TEST_F(RectTest, ThePenStandsAtTheRectanglesPositionAndTheSheetIsNoLongerBlank) {
    pdev->bSheetBlank = TRUE;
    RECTL rcl = {300, 100, 400, 200};
    FillRectangle(pdev, &rcl, FALSE);
    EXPECT_FALSE(pdev->bSheetBlank);
    EXPECT_TRUE(pdev->cmd.bPenValid);
    EXPECT_EQ(pdev->cmd.ptlPen.x, 300);
    EXPECT_EQ(pdev->cmd.ptlPen.y, 100);
    Clear();
    POINTL ptl = {300, 100};
    // FillRectangle recorded its corner as the pen position, so this move is already satisfied and
    // writes nothing.
    MoveToPoint(pdev, &ptl);
    EXPECT_TRUE(Bytes().empty()) << Hex(Bytes());
}

// Each edge is zoomed on its own before the size is taken.
TEST_F(RectTest, ZoomedEdgesGiveTheSize) {
    pdev->wZoomPct = 50;
    RECTL rcl = {11, 21, 111, 221};
    // Truncating the edges can differ from truncating the size: at zoom 50, edges 1 and 4 give 2 -
    // 0 = 2, whereas a size of 3 would give 1. Adjacent rectangles that share an edge therefore
    // still meet.
    FillRectangle(pdev, &rcl, FALSE);
    QrixStream s = Decode();
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_EQ(s.commands[0].Int(0), 110 - 10);  // 221 * 50 / 100 - 21 * 50 / 100
    EXPECT_EQ(s.commands[0].Int(1), 55 - 5);
    EXPECT_EQ(s.commands[0].Int(2), 5);
    EXPECT_EQ(s.commands[0].Int(3), 10);

    // The N-up frame gives its sizes unzoomed.
    Clear();
    // With this flag the height stays 221 - 21 = 200 although wZoomPct is still 50.
    pdev->bDrawingFrame = TRUE;
    FillRectangle(pdev, &rcl, TRUE);
    s = Decode();
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_EQ(s.commands[0].Int(0), 200);
    EXPECT_EQ(s.commands[0].Int(1), 100);
}

// FillRectangle doubles for itself, so callers pass undoubled edges. The form must be chosen after
// doubling, since a height of 256 does not fit one byte.
TEST_F(RectTest, DoublingDoublesSizeAndPosition) {
    pdev->dwDevState |= PDEVSTATE_DOUBLED;
    RECTL rcl = {10, 20, 110, 148};
    FillRectangle(pdev, &rcl, FALSE);
    QrixStream s = Decode();
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_TRUE(s.commands[0].Is("FillRect"));
    EXPECT_EQ(s.commands[0].Int(0), 256);  // 128 doubled: the long form
    EXPECT_EQ(s.commands[0].Int(1), 200);
    EXPECT_EQ(s.commands[0].Int(2), 20);
    EXPECT_EQ(s.commands[0].Int(3), 40);
    EXPECT_EQ(s.Raw(s.commands[0]).size(), 12u);
}

// In a turned cell height and width trade places; the turned corner is the
// bottom-left one, so the printer's top lies the new height above it.
TEST_F(RectTest, ATurnedCellExchangesTheSizesAndPlacesTheTop) {
    TurnCell();
    pdev->wZoomPct = 99;
    pdev->arcCell[0] = {20, 30, 520, 1030};
    RECTL rcl = {100, 200, 400, 250};
    FillRectangle(pdev, &rcl, FALSE);
    QrixStream s = Decode();
    ASSERT_EQ(s.commands.size(), 1u);
    // Height comes from the page's x edges, 396 - 99 = 297, and width from its y edges, 247 - 198
    // = 49.
    LONG h = 400 * 99 / 100 - 100 * 99 / 100;  // the page width
    LONG w = 250 * 99 / 100 - 200 * 99 / 100;
    EXPECT_TRUE(s.commands[0].Is("FillRect"));
    EXPECT_EQ(s.commands[0].Int(0), h);
    EXPECT_EQ(s.commands[0].Int(1), w);
    LONG x = 100 * 99 / 100 + 20, y = 200 * 99 / 100 + 30;
    EXPECT_EQ(s.commands[0].Int(2), y + 20 - 30);
    // The turned corner lies at y = 20 + 1030 - 119 = 931; the top is 931 - 297 = 634. Without
    // subtracting h the rectangle would start at its own bottom edge.
    EXPECT_EQ(s.commands[0].Int(3), 20 + 1030 - x - h);
    EXPECT_EQ(s.Raw(s.commands[0])[0], 0xDD) << "a 297-dot height takes the long form";
}

// The shift reaches the position, 10 + 7 and 20 - 3, both 17 here; the size is unaffected.
TEST_F(RectTest, TheSideOffsetMovesTheRectangle) {
    pdev->ptlShiftFront = {7, -3};
    RECTL rcl = {10, 20, 30, 40};
    FillRectangle(pdev, &rcl, FALSE);
    QrixStream s = Decode();
    ASSERT_EQ(s.commands.size(), 1u);
    EXPECT_EQ(s.commands[0].Int(2), 17);
    EXPECT_EQ(s.commands[0].Int(3), 17);
}

}  // namespace
