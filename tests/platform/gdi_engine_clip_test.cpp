// Clip objects: a complex region kept as bands, enumerated in each direction in
// batches (a last batch that comes back empty when the count divides evenly),
// the enumeration limit, overlapping rectangles merged, and the clip path.
#include <gtest/gtest.h>

#include <vector>

#include "gdi_engine_recorder.h"
#include "system_root.h"

namespace {

// Exercises clip objects the way a driver reads them: rectangles go in through CreateClipFromRects
// and come back through CLIPOBJ_cEnumStart and CLIPOBJ_bEnum, or as a path. Enumerate runs one
// whole enumeration and keeps the batch boundaries, while Flat drops them so that order can be
// compared apart from batching. The shared input kRegion has three rectangles but enumerates as
// four, because the right column is cut where the left part changes at y = 2. The position of an
// enumeration belongs to the clip object, so a new pass begins with CLIPOBJ_cEnumStart.
class GdiEngineClip : public SystemRootTest {};

struct Batch {
    std::vector<RECTL> rects;
    BOOL more;
};

// Starts over on each call, so one clip can be enumerated repeatedly with different directions and
// batch sizes.
std::vector<Batch> Enumerate(CLIPOBJ* pco, ULONG dir, ULONG room) {
    std::vector<Batch> out;
    CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, dir, 0);
    // The byte size sets the batch size: a ULONG count followed by the rectangles, so room 3 gives
    // 4 + 3 * 16 = 52 bytes.
    std::vector<BYTE> buf(sizeof(ULONG) + room * sizeof(RECTL));
    ENUMRECTS* er = (ENUMRECTS*)buf.data();
    // The cap turns an enumeration that never returns FALSE into a failed comparison instead of a
    // hang.
    for (int guard = 0; guard < 100; ++guard) {
        BOOL more = CLIPOBJ_bEnum(pco, (ULONG)buf.size(), (ULONG*)er);
        // Stored before the flag is tested, since a call returning FALSE may still deliver
        // rectangles; copied because the next call reuses the buffer.
        out.push_back({std::vector<RECTL>(er->arcl, er->arcl + er->c), more});
        if (!more) break;
    }
    return out;
}

std::string Str(const RECTL& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

std::string Flat(const std::vector<Batch>& batches) {
    std::string s;
    for (const Batch& b : batches)
        for (const RECTL& r : b.rects) s += Str(r);
    return s;
}

// An L of two bands with a separate column on the right:
//   ####..##
//   ####..##
//   ..##..##
//   ..##..##
const RECTL kRegion[3] = {{0, 0, 4, 2}, {6, 0, 8, 4}, {2, 2, 4, 4}};

TEST_F(GdiEngineClip, ComplexRegionInEveryDirection) {
    CLIPOBJ* pco = eng::CreateClipFromRects(kRegion, 3);
    ASSERT_NE(pco, nullptr);
    EXPECT_EQ(pco->iDComplexity, DC_COMPLEX);
    EXPECT_EQ(Str(pco->rclBounds), "(0,0,8,4)");
    struct Case {
        ULONG dir;
        const char* order;
    } cases[] = {
        {CD_RIGHTDOWN, "(0,0,4,2)(6,0,8,2)(2,2,4,4)(6,2,8,4)"}, {CD_LEFTDOWN, "(6,0,8,2)(0,0,4,2)(6,2,8,4)(2,2,4,4)"},
        {CD_RIGHTUP, "(2,2,4,4)(6,2,8,4)(0,0,4,2)(6,0,8,2)"},   {CD_LEFTUP, "(6,2,8,4)(2,2,4,4)(6,0,8,2)(0,0,4,2)"},
        {CD_ANY, "(0,0,4,2)(6,0,8,2)(2,2,4,4)(6,2,8,4)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, c.dir, 0), 4u);
        EXPECT_EQ(Flat(Enumerate(pco, c.dir, 1)), c.order) << "direction " << c.dir << ", one rectangle a batch";
        EXPECT_EQ(Flat(Enumerate(pco, c.dir, 3)), c.order) << "direction " << c.dir << ", three a batch";
    }
    eng::DeleteClip(pco);
}

TEST_F(GdiEngineClip, LastBatchIsEmptyWhenTheCountDividesEvenly) {
    CLIPOBJ* pco = eng::CreateClipFromRects(kRegion, 3);
    std::vector<Batch> two = Enumerate(pco, CD_RIGHTDOWN, 2);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0].rects.size(), 2u);
    EXPECT_TRUE(two[0].more);
    EXPECT_EQ(two[1].rects.size(), 2u);
    EXPECT_TRUE(two[1].more) << "a full batch says more may follow";
    EXPECT_EQ(two[2].rects.size(), 0u) << "the last batch is empty";
    EXPECT_FALSE(two[2].more);
    std::vector<Batch> three = Enumerate(pco, CD_RIGHTDOWN, 3);
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[1].rects.size(), 1u);
    EXPECT_FALSE(three[1].more);
    // One rectangle a batch, as a driver's clip iterator asks: four full
    // batches, then an empty one.
    std::vector<Batch> one = Enumerate(pco, CD_ANY, 1);
    ASSERT_EQ(one.size(), 5u);
    EXPECT_TRUE(one[3].more);
    EXPECT_TRUE(one[4].rects.empty());
    eng::DeleteClip(pco);
}

TEST_F(GdiEngineClip, EnumerationLimitAndBadBuffers) {
    CLIPOBJ* pco = eng::CreateClipFromRects(kRegion, 3);
    // The limit counts band rectangles, not the three that went in: 4 exceeds 3, while a limit
    // equal to the count passes.
    EXPECT_EQ(CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 3), 0xFFFFFFFFu) << "more than the limit";
    EXPECT_EQ(CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 4), 4u);
    ULONG tiny = 0;
    EXPECT_FALSE(CLIPOBJ_bEnum(pco, 2, &tiny)) << "a buffer without room for the count";
    ENUMRECTS er{};
    EXPECT_FALSE(CLIPOBJ_bEnum(pco, sizeof(ULONG), (ULONG*)&er)) << "no room for a rectangle ends the enumeration";
    EXPECT_EQ(er.c, 0u);
    eng::DeleteClip(pco);
}

TEST_F(GdiEngineClip, OverlappingRectanglesBecomeBands) {
    // Cuts at y = 2 and y = 4 give three bands: the first square alone (0 to 4), both merged (0 to
    // 6), then the second alone (2 to 6).
    RECTL in[3] = {{0, 0, 4, 4}, {2, 2, 6, 6}, {5, 5, 5, 9}};  // the last is empty
    CLIPOBJ* pco = eng::CreateClipFromRects(in, 3);
    EXPECT_EQ(Flat(Enumerate(pco, CD_RIGHTDOWN, 8)), "(0,0,4,2)(0,2,6,4)(2,4,6,6)");
    eng::DeleteClip(pco);
    RECTL one{1, 1, 3, 3};
    CLIPOBJ* rect = eng::CreateClipFromRects(&one, 1);
    EXPECT_EQ(rect->iDComplexity, DC_RECT);
    eng::DeleteClip(rect);
    RECTL none{4, 4, 4, 8};
    EXPECT_EQ(eng::CreateClipFromRects(&none, 1), nullptr) << "nothing left to draw";
}

TEST_F(GdiEngineClip, ClipPathOutlinesEachBandRectangle) {
    CLIPOBJ* pco = eng::CreateClipFromRects(kRegion, 3);
    PATHOBJ* ppo = CLIPOBJ_ppoGetPath(pco);
    ASSERT_NE(ppo, nullptr);
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd{};
    int figures = 0;
    BOOL more;
    do {
        // Here FALSE arrives together with the last figure, so the body must check the data before
        // the loop ends; no empty batch follows.
        more = PATHOBJ_bEnum(ppo, &pd);
        ASSERT_EQ(pd.count, 4u);
        EXPECT_EQ(pd.flags & (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE),
                  (FLONG)(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE));
        if (figures == 0) {
            EXPECT_EQ(pd.pptfx[0].x, 0);
            // Point 2 is the corner opposite point 0, so the rectangle (0,0,4,2) gives (64,32).
            EXPECT_EQ(pd.pptfx[2].x, 4 * 16) << "28.4 coordinates of the right edge";
            EXPECT_EQ(pd.pptfx[2].y, 2 * 16);
        }
        ++figures;
    } while (more);
    EXPECT_EQ(figures, 4);
    RECTFX b{};
    PATHOBJ_vGetBounds(ppo, &b);
    EXPECT_EQ(b.xRight, 8 * 16);
    EXPECT_EQ(b.yBottom, 4 * 16);
    EngDeletePath(ppo);
    eng::DeleteClip(pco);
}

}  // namespace
