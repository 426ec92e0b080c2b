// Moves and the device transform: the three move forms at their range
// limits, the pen-position cache, zoom, N-up cell origin, doubling, the image
// writers' offset, turned cells and the front and back side offsets.
#include "device_transform.h"
#include "emit_fixture.h"

namespace {

// Checks how a page point becomes a printer point and how a move to it is encoded. A test sets
// zoom, cell, side or state fields in the zero-filled PDEV, calls an emitter or the bare
// transform, then reads the changed POINTL, the cached pen position or the output bytes.
// MoveToPoint runs the transform, adds steps of its own such as doubling, and stores the result in
// cmd.ptlPen, so after a move that field holds printer coordinates, not page ones.
class MoveTest : public EmitterTest {};

// A target and its exact encoding. 0xB6 carries x in 8 signed bits and y in 16, 0xB7 carries y in
// 8 and x in 16, and 0xB8 carries x in 16 and y in 32, high byte first. Where both short forms
// fit, as at (0, 0), 0xB6 is taken.
struct MoveCase {
    LONG x, y;
    ByteList bytes;
};

// At zoom 100, 1-up and no offsets the printer point is the page point.
TEST_F(MoveTest, TheShortestMoveFormIsChosenUpToItsLimits) {
    const MoveCase cases[] = {
        {-128, 32767, {0xB6, 0x80, 0x7F, 0xFF}},
        {127, -32768, {0xB6, 0x7F, 0x80, 0x00}},
        {0, 0, {0xB6, 0x00, 0x00, 0x00}},
        {300, 100, {0xB7, 0x64, 0x01, 0x2C}},
        {-129, 5, {0xB7, 0x05, 0xFF, 0x7F}},
        {-32768, -128, {0xB7, 0x80, 0x80, 0x00}},
        {32767, 127, {0xB7, 0x7F, 0x7F, 0xFF}},
        {300, 40000, {0xB8, 0x00, 0x01, 0x2C, 0x00, 0x00, 0x9C, 0x40}},
        {128, 32768, {0xB8, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0x00}},
        {-129, -32769, {0xB8, 0x00, 0xFF, 0x7F, 0xFF, 0xFF, 0x7F, 0xFF}},
        {200, 200, {0xB8, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, 0xC8}},
    };
    for (const MoveCase& c : cases) {
        Clear();
        // Forces the move to be written even if the cached pen already stands at the target, so no
        // case depends on the one before it.
        pdev->cmd.bPenValid = FALSE;
        POINTL ptl = {c.x, c.y};
        MoveToPoint(pdev, &ptl);
        EXPECT_BYTES(c.bytes, Bytes()) << "move to (" << c.x << ", " << c.y << ")";
        QrixStream s = Decode();
        ASSERT_EQ(s.commands.size(), 1u);
        EXPECT_TRUE(s.commands[0].Is("Move"));
        EXPECT_EQ(s.commands[0].Int(0), c.x) << "x of move to (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(s.commands[0].Int(1), c.y) << "y of move to (" << c.x << ", " << c.y << ")";
        EXPECT_TRUE(pdev->cmd.bPenValid);
        EXPECT_EQ(pdev->cmd.ptlPen.x, c.x);
        EXPECT_EQ(pdev->cmd.ptlPen.y, c.y);
    }
}

TEST_F(MoveTest, AMoveToWhereThePenStandsWritesNothing) {
    POINTL ptl = {300, 100};
    MoveToPoint(pdev, &ptl);
    // Drops the bytes of the first move but leaves the pen cache alone, so the second call is
    // judged by the cache.
    Clear();
    MoveToPoint(pdev, &ptl);
    EXPECT_TRUE(Bytes().empty()) << Hex(Bytes());
    // Once the position is unknown (after text) the move is sent again.
    pdev->cmd.bPenValid = FALSE;
    MoveToPoint(pdev, &ptl);
    EXPECT_BYTES((ByteList{0xB7, 0x64, 0x01, 0x2C}), Bytes());
}

// 301 * 50 / 100 is 150.5 and becomes 150. Division truncates toward zero, so -3 gives -1 where
// rounding down would give -2.
TEST_F(MoveTest, ZoomScalesEachCoordinateTruncating) {
    pdev->wZoomPct = 50;
    POINTL ptl = {301, 1001};
    MoveToPoint(pdev, &ptl);
    EXPECT_EQ(pdev->cmd.ptlPen.x, 150);
    EXPECT_EQ(pdev->cmd.ptlPen.y, 500);
    POINTL neg = {-301, -3};
    TransformDevicePoint(pdev, &neg);
    EXPECT_EQ(neg.x, -150);  // toward zero
    EXPECT_EQ(neg.y, -1);
}

TEST_F(MoveTest, MovesDoubleOutsideBandingModeOnly) {
    pdev->dwDevState |= PDEVSTATE_DOUBLED;
    POINTL ptl = {100, 50};
    MoveToPoint(pdev, &ptl);
    EXPECT_EQ(pdev->cmd.ptlPen.x, 200);
    EXPECT_EQ(pdev->cmd.ptlPen.y, 100);

    pdev->dwDevState |= PDEVSTATE_BANDING;
    // The pen stands at (200, 100) from the doubled move, so an x of 100 shows that banding
    // suppressed the doubling although PDEVSTATE_DOUBLED is still set.
    MoveToPoint(pdev, &ptl);
    EXPECT_EQ(pdev->cmd.ptlPen.x, 100);

    // The point emitters take doubled values from their callers.
    pdev->dwDevState &= ~PDEVSTATE_BANDING;
    POINTL pt = {100, 50};
    TransformDevicePoint(pdev, &pt);
    EXPECT_EQ(pt.x, 100);
    EXPECT_EQ(pt.y, 50);
}

// N-up: the cell origin (cell left/top plus the centring margin, times the
// coordinate multiplier) follows the zoom.
TEST_F(MoveTest, NupAddsTheCellOriginAfterTheZoom) {
    pdev->dm.ext.wNup = 4;
    pdev->wZoomPct = 50;
    pdev->cCoordMul = 2;
    pdev->psCur.iCell = 1;
    pdev->arcCell[1] = {100, 50, 400, 300};
    pdev->ptlMargin = {10, 20};
    POINTL ptl = {100, 100};
    MoveToPoint(pdev, &ptl);
    // The zoomed point is 100 * 50 / 100 = 50. The origin is (100 + 10) * 2 = 220 across and (50 +
    // 20) * 2 = 140 down, giving (270, 190); neither zoom nor multiplier touches the other's term.
    EXPECT_EQ(pdev->cmd.ptlPen.x, 50 + 110 * 2);
    EXPECT_EQ(pdev->cmd.ptlPen.y, 50 + 70 * 2);

    POINTL pt = {100, 100};
    TransformDevicePoint(pdev, &pt);
    EXPECT_EQ(pt.x, 270);
    EXPECT_EQ(pt.y, 190);

    // In banding mode the band holds the cell: moves add no origin, the
    // point emitters still do.
    pdev->dwDevState |= PDEVSTATE_BANDING;
    pdev->cmd.bPenValid = FALSE;
    MoveToPoint(pdev, &ptl);
    EXPECT_EQ(pdev->cmd.ptlPen.x, 50);
    EXPECT_EQ(pdev->cmd.ptlPen.y, 50);
    Clear();
    EmitDevicePoint(pdev, 100, 100);
    // 0x010E is 270 and 0x00BE is 190, the same point as before banding was switched on.
    EXPECT_BYTES((ByteList{0x01, 0x0E, 0x00, 0xBE}), Bytes());
}

// lMoveShiftX is added by MoveToPoint, not by the shared transform, and banding leaves it out: 100
// + 40 is 140 for the plain move, but 100 in the other two checks.
TEST_F(MoveTest, TheImageWritersOffsetGoesIntoMovesOnly) {
    pdev->cmd.lMoveShiftX = 40;
    POINTL ptl = {100, 10};
    MoveToPoint(pdev, &ptl);
    EXPECT_EQ(pdev->cmd.ptlPen.x, 140);
    POINTL pt = {100, 10};
    TransformDevicePoint(pdev, &pt);
    EXPECT_EQ(pt.x, 100);
    pdev->dwDevState |= PDEVSTATE_BANDING;
    MoveToPoint(pdev, &ptl);
    EXPECT_EQ(pdev->cmd.ptlPen.x, 100);
}

TEST_F(MoveTest, TheUnzoomedMoveSkipsTheZoomOnlyDuringAnEngineStretch) {
    pdev->wZoomPct = 50;
    pdev->dm.ext.wNup = 2;
    pdev->arcCell[0] = {30, 40, 500, 600};
    POINTL ptl = {200, 100};
    MoveToPointUnzoomed(pdev, &ptl);
    // With bEngineStretch still FALSE this call zooms like MoveToPoint: 200 * 50 / 100 + 30 = 130.
    EXPECT_EQ(pdev->cmd.ptlPen.x, 100 + 30);
    pdev->bEngineStretch = TRUE;
    MoveToPointUnzoomed(pdev, &ptl);
    EXPECT_EQ(pdev->cmd.ptlPen.x, 200 + 30);  // the cell origin still applies
    EXPECT_EQ(pdev->cmd.ptlPen.y, 100 + 40);
    // The flag is still set here, yet the ordinary move zooms; only the unzoomed variant looks at
    // it.
    MoveToPoint(pdev, &ptl);
    EXPECT_EQ(pdev->cmd.ptlPen.x, 100 + 30);
}

// A turned cell: (x, y) becomes (y + L - T, L + B - x) with the cell's edges.
TEST_F(MoveTest, ATurnedCellTurnsThePoint) {
    TurnCell();
    pdev->wZoomPct = 99;
    pdev->arcCell[0] = {20, 30, 520, 1030};
    POINTL pt = {100, 200};
    TransformDevicePoint(pdev, &pt);
    // The zoomed point with its cell origin is (119, 228). Turning it gives x = 228 + 20 - 30 =
    // 218 and y = 20 + 1030 - 119 = 931, so the turn has to come after zoom and origin.
    LONG x = 100 * 99 / 100 + 20, y = 200 * 99 / 100 + 30;
    EXPECT_EQ(pt.x, y + 20 - 30);
    EXPECT_EQ(pt.y, 20 + 1030 - x);

    // Banding mode draws the page unturned.
    pdev->dwDevState |= PDEVSTATE_BANDING;
    POINTL pb = {100, 200};
    TransformDevicePoint(pdev, &pb);
    EXPECT_EQ(pb.x, x);
    EXPECT_EQ(pb.y, y);
}

// The state that picks a side. A plain 1-up page goes by iPage, odd being the front; N-up pages
// and the frame go by iSheet, even being the front. Binding swaps the two sides in either case.
struct SideCase {
    WORD wNup;
    BOOL bFrame;
    DWORD iPage, iSheet;
    BOOL bBinding;
    bool front;
};

TEST_F(MoveTest, DuplexSidesTakeTheFrontOrBackShift) {
    pdev->dm.ext.aDevSlots[SLOT_DUPLEX].wFlags = 0x1;
    pdev->dm.dm.dmDuplex = DMDUP_VERTICAL;
    pdev->ptlShiftFront = {5, 6};
    pdev->ptlShiftBack = {-7, -8};
    const SideCase cases[] = {
        {1, FALSE, 1, 0, FALSE, true},  {1, FALSE, 2, 0, FALSE, false}, {1, FALSE, 3, 1, FALSE, true},
        {1, FALSE, 1, 0, TRUE, false},  {1, FALSE, 2, 1, TRUE, true},   {4, FALSE, 1, 0, FALSE, true},
        {4, FALSE, 1, 1, FALSE, false}, {4, FALSE, 2, 0, TRUE, false},  {4, FALSE, 2, 1, TRUE, true},
        {1, TRUE, 1, 1, FALSE, false},  {1, TRUE, 2, 0, FALSE, true},   {1, TRUE, 2, 0, TRUE, false},
    };
    for (const SideCase& c : cases) {
        pdev->dm.ext.wNup = c.wNup;
        pdev->bDrawingFrame = c.bFrame;
        pdev->psCur.iPage = c.iPage;
        pdev->psCur.iSheet = c.iSheet;
        pdev->dm.ext.dwFeatures = c.bBinding ? DXF_BINDING : 0;
        POINTL pt = {100, 100};
        TransformDevicePoint(pdev, &pt);
        // The shift is added to the point (100, 100): front (100 + 5, 100 + 6), back (100 - 7, 100
        // - 8).
        POINTL want = c.front ? POINTL{105, 106} : POINTL{93, 92};
        EXPECT_EQ(pt.x, want.x) << "nup " << c.wNup << " frame " << c.bFrame << " page " << c.iPage << " sheet "
                                << c.iSheet << " binding " << c.bBinding;
        EXPECT_EQ(pt.y, want.y);
    }

    // Without the duplex unit, or printing one-sided, every side is a front.
    pdev->psCur.iPage = 2;
    pdev->dm.ext.wNup = 1;
    pdev->bDrawingFrame = FALSE;
    pdev->dm.ext.dwFeatures = 0;
    // Page 2 without binding would take the back shift, -7, in a two-sided job; simplex gives it
    // the front shift, 5.
    pdev->dm.dm.dmDuplex = DMDUP_SIMPLEX;
    POINTL p1 = {0, 0};
    TransformDevicePoint(pdev, &p1);
    EXPECT_EQ(p1.x, 5);
    pdev->dm.dm.dmDuplex = DMDUP_VERTICAL;
    pdev->dm.ext.aDevSlots[SLOT_DUPLEX].wFlags = DEVSLOT_INSTALLED;
    POINTL p2 = {0, 0};
    TransformDevicePoint(pdev, &p2);
    EXPECT_EQ(p2.x, 5);
}

// The shift is added before the value is cut to 16 bits, high byte first: 0x1234 + 3 is 0x1237,
// and -10 + 3 = -7 goes out as 0xFFF9 in two's complement.
TEST_F(MoveTest, EmitDevicePointWritesTheTransformedPointAs16Bits) {
    pdev->ptlShiftFront = {3, -4};
    EmitDevicePoint(pdev, 0x1234, 2);
    EmitDevicePoint(pdev, -10, 0);
    EXPECT_BYTES((ByteList{0x12, 0x37, 0xFF, 0xFE, 0xFF, 0xF9, 0xFF, 0xFC}), Bytes());
}

// Here ptlPen is loaded with page coordinates and overwritten with printer ones, so the caller
// must know which of the two it holds.
TEST_F(MoveTest, ThePenPositionIsTransformedInPlace) {
    pdev->wZoomPct = 200;
    pdev->cmd.ptlPen = {10, 20};
    TransformPenPosition(pdev);
    EXPECT_EQ(pdev->cmd.ptlPen.x, 20);
    EXPECT_EQ(pdev->cmd.ptlPen.y, 40);
}

}  // namespace
