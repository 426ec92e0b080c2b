// Paths: building and batch enumeration with their PD_ flags, filling with the
// alternate and winding rules, cosmetic and wide strokes, and a driver's
// hand-back of EngFillPath arriving at its DrvCopyBits as a 1-bpp bitmap.
#include <gtest/gtest.h>

#include "gdi_engine_recorder.h"
#include "system_root.h"

using engtest::Bitmap;
using engtest::RecordingDevice;

namespace {

// Follows paths from construction to pixels. Figures are built either point by point with the
// PATHOBJ calls or at once from parallel point and type arrays, then enumerated, filled or
// stroked. Results on a memory bitmap are compared as text rows, where '.' is the black ink and
// '#' the white ground laid down first by EngEraseSurface. Drawing on a recording device is
// instead checked through the copy calls it receives, which a new RecordingDevice clears. Each
// test deletes the paths, brushes and clips it creates.
class GdiEnginePath : public SystemRootTest {};

// Turns whole pixels into 28.4 fixed point, so Fx(10, 0) is (160, 0). Fractions are always zero,
// which is why PO_ALL_INTEGERS is expected below.
POINTFIX Fx(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

TEST_F(GdiEnginePath, EnumerationSplitsLinesFromCurves) {
    PATHOBJ* ppo = EngCreatePath();
    ASSERT_TRUE(PATHOBJ_bMoveTo(ppo, Fx(0, 0)));
    POINTFIX lines[2] = {Fx(10, 0), Fx(10, 10)};
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(ppo, lines, 2));
    POINTFIX curve[3] = {Fx(5, 15), Fx(0, 15), Fx(0, 10)};
    ASSERT_TRUE(PATHOBJ_bPolyBezierTo(ppo, curve, 3));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(ppo));
    ASSERT_TRUE(PATHOBJ_bMoveTo(ppo, Fx(20, 20)));
    POINTFIX l2 = Fx(30, 20);
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(ppo, &l2, 1));
    // Two points do not make a Bezier segment. The refused call must leave the path as it was, or
    // the curve count and batches checked next would change.
    EXPECT_FALSE(PATHOBJ_bPolyBezierTo(ppo, curve, 2)) << "curves come in threes";
    EXPECT_EQ(ppo->cCurves, 4u) << "three lines and one curve";
    EXPECT_TRUE(ppo->fl & PO_BEZIERS);
    EXPECT_TRUE(ppo->fl & PO_ALL_INTEGERS);

    // The first batch is the start point plus two lines. The second holds the curve's three points
    // only; it continues from the last point of the batch before, without repeating it. The open
    // figure needs one batch that both begins and ends it, without PD_CLOSEFIGURE.
    struct Want {
        ULONG count;
        FLONG flags;
    } want[] = {
        {3, PD_BEGINSUBPATH | PD_RESETSTYLE},
        {3, PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE},
        {2, PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH},
    };
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd{};
    for (size_t i = 0; i < 3; ++i) {
        BOOL more = PATHOBJ_bEnum(ppo, &pd);
        EXPECT_EQ(pd.count, want[i].count) << "batch " << i;
        EXPECT_EQ(pd.flags, want[i].flags) << "batch " << i;
        // The third batch carries its points and FALSE together, so a caller has to process the
        // data before it looks at the result.
        EXPECT_EQ(more, i < 2 ? TRUE : FALSE) << "batch " << i;
    }
    // pd still describes the last batch after the loop, here the line from (20,20) to (30,20).
    EXPECT_EQ(pd.pptfx[1].x, 30 * 16);
    RECTFX b{};
    PATHOBJ_vGetBounds(ppo, &b);
    EXPECT_EQ(b.xLeft, 0);
    // The lowest point is the second figure's line at y = 20; the curve's points reach only 15.
    EXPECT_EQ(b.yBottom, 20 * 16);
    EngDeletePath(ppo);
}

TEST_F(GdiEnginePath, LineWithoutAStartIsRefused) {
    PATHOBJ* ppo = EngCreatePath();
    POINTFIX p = Fx(1, 1);
    EXPECT_FALSE(PATHOBJ_bPolyLineTo(ppo, &p, 1));
    EngDeletePath(ppo);
    // Same rule as above for the array form: the first type has to be a move.
    BYTE badTypes[2] = {eng::kPtLineTo, eng::kPtLineTo};
    POINTFIX pts[2] = {Fx(0, 0), Fx(1, 1)};
    EXPECT_EQ(eng::CreatePath(pts, badTypes, 2), nullptr) << "a figure starts with a move";
}

// Two squares drawn the same way round, one inside the other.
PATHOBJ* NestedSquares() {
    // Inside the inner square a ray crosses two edges, an even number, so the alternate rule
    // leaves a hole. Both squares turn the same way, so the winding number there is 2 and the
    // winding rule fills it.
    POINTFIX pts[8] = {Fx(0, 0), Fx(8, 0), Fx(8, 8), Fx(0, 8), Fx(2, 2), Fx(6, 2), Fx(6, 6), Fx(2, 6)};
    // One type for each point; the close flag is combined with the type of a figure's last point
    // and adds no point of its own.
    BYTE t[8] = {eng::kPtMoveTo, eng::kPtLineTo, eng::kPtLineTo, eng::kPtLineTo | eng::kPtCloseFigure,
                 eng::kPtMoveTo, eng::kPtLineTo, eng::kPtLineTo, eng::kPtLineTo | eng::kPtCloseFigure};
    return eng::CreatePath(pts, t, 8);
}

TEST_F(GdiEnginePath, FillRulesOnABitmap) {
    for (FLONG mode : {FP_ALTERNATEMODE, FP_WINDINGMODE}) {
        Bitmap b(8, 8, BMF_1BPP);
        RECTL all{0, 0, 8, 8};
        EngEraseSurface(b.pso, &all, 1);
        PATHOBJ* ppo = NestedSquares();
        BRUSHOBJ* black = eng::CreateSolidBrush(0, RGB(0, 0, 0));
        // A mix holds two raster operations, the foreground one in the low byte and the background
        // one in the next.
        ASSERT_TRUE(EngFillPath(b.pso, ppo, nullptr, black, nullptr, R2_COPYPEN | (R2_COPYPEN << 8), mode));
        // The inner square spans 2 to 6 on both axes, so the hole takes rows 2-5 and columns 2-5.
        std::string hole = mode == FP_ALTERNATEMODE ? "..####.." : "........";
        std::string want =
            "........\n........\n" + hole + "\n" + hole + "\n" + hole + "\n" + hole + "\n........\n........\n";
        EXPECT_EQ(b.Rows(), want) << (mode == FP_ALTERNATEMODE ? "alternate" : "winding");
        EngDeletePath(ppo);
        eng::DeleteBrush(black);
    }
}

TEST_F(GdiEnginePath, CosmeticAndWideStrokes) {
    Bitmap b(16, 10, BMF_1BPP);
    RECTL all{0, 0, 16, 10};
    EngEraseSurface(b.pso, &all, 1);
    BRUSHOBJ* black = eng::CreateSolidBrush(0, RGB(0, 0, 0));
    POINTFIX pts[2] = {Fx(1, 1), Fx(6, 1)};
    BYTE t[2] = {eng::kPtMoveTo, eng::kPtLineTo};
    PATHOBJ* line = eng::CreatePath(pts, t, 2);
    // Without line attributes the stroke is cosmetic, one pixel wide at any scale.
    ASSERT_TRUE(EngStrokePath(b.pso, line, nullptr, nullptr, black, nullptr, nullptr, R2_COPYPEN));
    EngDeletePath(line);
    // A geometric line four pixels wide with flat ends.
    POINTFIX w[2] = {Fx(2, 6), Fx(12, 6)};
    // Reuses the move and line types of the first path. Width 4 centred on y = 6 covers rows 4-7,
    // and the flat ends keep it to columns 2-11.
    PATHOBJ* wide = eng::CreatePath(w, t, 2);
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.iJoin = JOIN_MITER;
    la.iEndCap = ENDCAP_BUTT;
    la.elWidth.e = 4.0f;
    la.eMiterLimit = 10.0f;
    ASSERT_TRUE(EngStrokePath(b.pso, wide, nullptr, nullptr, black, nullptr, &la, R2_COPYPEN));
    EngDeletePath(wide);
    EXPECT_EQ(b.Rows(),
              "################\n"
              "#.....##########\n"  // pixels 1..5: the last pixel of a cosmetic line is left out
              "################\n"
              "################\n"
              "##..........####\n"
              "##..........####\n"
              "##..........####\n"
              "##..........####\n"
              "################\n"
              "################\n");
    eng::DeleteBrush(black);
}

TEST_F(GdiEnginePath, DashedWideStrokeLeavesGaps) {
    Bitmap b(24, 4, BMF_1BPP);
    RECTL all{0, 0, 24, 4};
    EngEraseSurface(b.pso, &all, 1);
    BRUSHOBJ* black = eng::CreateSolidBrush(0, RGB(0, 0, 0));
    // A width of 2 around y = 2 covers rows 1 and 2. The dash period is 4 + 2 = 6 pixels, so the
    // 24-pixel line holds exactly four dashes and ends in a gap.
    POINTFIX pts[2] = {Fx(0, 2), Fx(24, 2)};
    BYTE t[2] = {eng::kPtMoveTo, eng::kPtLineTo};
    PATHOBJ* ppo = eng::CreatePath(pts, t, 2);
    FLOAT_LONG style[2];
    // A geometric line reads its style lengths as floats, so the e member of the union is set;
    // cosmetic styles use the integer member.
    style[0].e = 4.0f;  // 4 on, 2 off
    style[1].e = 2.0f;
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.iEndCap = ENDCAP_BUTT;
    la.elWidth.e = 2.0f;
    la.cstyle = 2;
    la.pstyle = style;
    ASSERT_TRUE(EngStrokePath(b.pso, ppo, nullptr, nullptr, black, nullptr, &la, R2_COPYPEN));
    EXPECT_EQ(b.Rows(), "########################\n"
                        "....##....##....##....##\n"
                        "....##....##....##....##\n"
                        "########################\n");
    EngDeletePath(ppo);
    eng::DeleteBrush(black);
}

TEST_F(GdiEnginePath, FillPathHandBackReachesDrvCopyBitsAsOneBit) {
    RecordingDevice dev(100, 100);
    // A right triangle (2,3) (10,3) (2,11) in a clip rectangle that cuts its
    // bottom row off.
    POINTFIX pts[3] = {Fx(2, 3), Fx(10, 3), Fx(2, 11)};
    BYTE t[3] = {eng::kPtMoveTo, eng::kPtLineTo, eng::kPtLineTo | eng::kPtCloseFigure};
    PATHOBJ* ppo = eng::CreatePath(pts, t, 3);
    // Pixel rows stop at y = 9, as the bottom edge of a RECTL is exclusive.
    RECTL clipRect{0, 0, 100, 10};
    CLIPOBJ* pco = eng::CreateClipFromRects(&clipRect, 1);
    BRUSHOBJ* black = eng::CreateSolidBrush(0x000000, RGB(0, 0, 0));
    ASSERT_TRUE(EngFillPath(dev.Surface(), ppo, pco, black, nullptr, R2_COPYPEN | (R2_COPYPEN << 8), FP_WINDINGMODE));
    ASSERT_EQ(RecordingDevice::Calls().size(), 1u) << "one hand-back";
    const auto& c = RecordingDevice::Calls()[0];
    EXPECT_EQ(c.srcFormat, (ULONG)BMF_1BPP);
    EXPECT_EQ(c.clipComplexity, DC_RECT) << "the driver gets the clip object";
    EXPECT_EQ(c.xlate, (std::vector<ULONG>{0x000000, 0xFFFFFF})) << "index 0 black, 1 white";
    // The source starts at (0,0) and has the size of the destination, so it holds just the drawn
    // area and not a copy of the whole surface.
    EXPECT_EQ(c.srcOrigin.x, 0);
    EXPECT_EQ(c.srcOrigin.y, 0);
    ASSERT_EQ(c.srcSize.cx, c.dest.right - c.dest.left);
    ASSERT_EQ(c.srcSize.cy, c.dest.bottom - c.dest.top);
    // Every pixel whose centre lies inside the triangle is black (0); the
    // rest of the rectangle is white.
    int black0 = 0;
    for (LONG y = 0; y < c.srcSize.cy; ++y)
        for (LONG x = 0; x < c.srcSize.cx; ++x) {
            double px = c.dest.left + x + 0.5, py = c.dest.top + y + 0.5;
            // The last side runs from (10,3) to (2,11), where (x - 2) + (y - 3) = 8. In row 3 the
            // centre of pixel 8 gives 6.5 + 0.5 = 7 and is inside; pixel 9 gives exactly 8 and is
            // not, which leaves the 7 pixels 2-8.
            bool inside = px > 2 && py > 3 && (px - 2) + (py - 3) < 8 && py < 10;
            EXPECT_EQ(c.rows[y][x], inside ? '.' : '#') << "pixel " << px << "," << py;
            black0 += c.rows[y][x] == '.';
        }
    // Each row down loses one pixel, for 28 in all; the count also catches an image too small to
    // contain the whole shape.
    EXPECT_EQ(black0, 7 + 6 + 5 + 4 + 3 + 2 + 1) << "rows 3..9 of the triangle";
    EXPECT_GE(c.dest.left, 0);
    EXPECT_LE(c.dest.bottom, 10) << "nothing below the clip";
    EngDeletePath(ppo);
    eng::DeleteClip(pco);
    eng::DeleteBrush(black);
}

TEST_F(GdiEnginePath, StrokeAndFillHandsBackOneImage) {
    RecordingDevice dev(40, 40);
    POINTFIX pts[4] = {Fx(4, 4), Fx(20, 4), Fx(20, 20), Fx(4, 20)};
    BYTE t[4] = {eng::kPtMoveTo, eng::kPtLineTo, eng::kPtLineTo, eng::kPtLineTo | eng::kPtCloseFigure};
    PATHOBJ* ppo = eng::CreatePath(pts, t, 4);
    BRUSHOBJ* black = eng::CreateSolidBrush(0x000000, RGB(0, 0, 0));
    BRUSHOBJ* white = eng::CreateSolidBrush(0xFFFFFF, RGB(255, 255, 255));
    ASSERT_TRUE(EngStrokeAndFillPath(dev.Surface(), ppo, nullptr, nullptr, black, nullptr, white, nullptr, R2_COPYPEN,
                                     FP_ALTERNATEMODE));
    ASSERT_EQ(RecordingDevice::Calls().size(), 1u) << "fill and outline travel together";
    const auto& c = RecordingDevice::Calls()[0];
    // Finds the square's corner (4,4) inside the recorded image, whose origin depends on how far
    // the outline reaches out. Adding 8 to both gives (12,12), the middle of the square.
    LONG ox = 4 - c.dest.left, oy = 4 - c.dest.top;
    EXPECT_EQ(c.rows[oy][ox], '.') << "the outline's corner is black";
    EXPECT_EQ(c.rows[oy + 8][ox + 8], '#') << "the white fill inside";
    EngDeletePath(ppo);
    eng::DeleteBrush(black);
    eng::DeleteBrush(white);
}

}  // namespace
