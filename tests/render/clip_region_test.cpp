// The clip iterator, clip rectangles, clip paths with their cache, and the
// packed point coding, checked through the stream decoder.
#include <string>
#include <vector>

#include "clip_region.h"
#include "last_sent.h"
#include "vector_fixture.h"

namespace {

// Runs the clip code on the fixture's PDEV and judges it mainly by the commands written: the
// stream is decoded, and the clip rectangles or clip paths in it are compared with expected ones.
// Regions takes NextClipRegion through a whole enumeration, while ClipBoxes and Show turn the
// rectangles sent into comparable text. The last clip sent is remembered in pdev->clip, so a test
// must clear that memory or expect a repeated shape to write nothing. The later tests call the
// packing routines directly and make chosen allocations fail.
struct Box {
    LONG x, y, w, h;
    bool operator==(const Box&) const = default;
};

std::string Show(const std::vector<Box>& v) {
    std::string s;
    for (const Box& b : v)
        s += "(" + std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" +
             std::to_string(b.h) + ")";
    return s;
}

// The clip rectangles of a stream: position (the pen the move set) and size.
std::vector<Box> ClipBoxes(const QrixStream& s) {
    std::vector<Box> v;
    for (const QrixCommand* c : s.FindAll("ClipRect")) {
        EXPECT_TRUE(c->penValid) << "clip rectangle without a move";
        // The height is the first operand and the width the second, the reverse of Box.
        v.push_back({c->pen.x, c->pen.y, static_cast<LONG>(c->Int(1)), static_cast<LONG>(c->Int(0))});
    }
    return v;
}

class ClipTest : public VectorTest {
protected:
    // Runs the iterator as a drawing call does; the regions it produced.
    std::vector<RECTL> Regions(CLIPOBJ* pco) {
        std::vector<RECTL> out;
        DWORD dwEnum = 1, dwResult;
        // Ends the loop after 100 calls, so an iterator that keeps answering CLIPREGION_MORE gives
        // a wrong count instead of a hang.
        int guard = 0;
        do {
            // Set again before each call because the iterator can clear these bits; FILLONLY is
            // gone after a clip path.
            pdev->dwDevState |= PDEVSTATE_FILLONLY | PDEVSTATE_CLIPTOREGION;
            // No expected region has these values, so one reported as produced but left unfilled
            // fails the comparison.
            RECTL rcl = {-1, -1, -1, -1};
            dwResult = NextClipRegion(pdev, pco, &rcl, &dwEnum);
            if (dwResult & CLIPREGION_PRODUCED) out.push_back(rcl);
        } while ((dwResult & CLIPREGION_MORE) && ++guard < 100);
        return out;
    }
};

bool Same(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Regions come back one dot larger to the right and below than the clip given: {10, 20, 110, 70}
// becomes {10, 20, 111, 71} and is sent as 101 x 51. As one clip path, the three rectangles yield
// a single region, their joint bounds {10, 10, 90, 40} grown to {10, 10, 91, 41}.
TEST_F(ClipTest, TheIteratorGivesEachRegionAndSendsItsClip) {
    struct Case {
        const char* name;
        std::vector<RECTL> rects;  // empty: no CLIPOBJ
        bool clipPath;             // PDEVSTATE_CLIPPATH on entry
        DWORD maxClip;
        std::vector<RECTL> regions;
        std::vector<Box> clips;
        size_t clipPaths;
    };
    const std::vector<Case> cases = {
        {"no clip", {}, true, 1000, {{0, 0, 6001, 3001}}, {{0, 0, 6001, 3001}}, 0},
        {"one rectangle", {{10, 20, 110, 70}}, true, 1000, {{10, 20, 111, 71}}, {{10, 20, 101, 51}}, 0},
        {"three rectangles as rectangles",
         {{10, 10, 50, 20}, {60, 10, 90, 20}, {10, 30, 90, 40}},
         false,
         1000,
         {{10, 10, 51, 21}, {60, 10, 91, 21}, {10, 30, 91, 41}},
         {{10, 10, 41, 11}, {60, 10, 31, 11}, {10, 30, 81, 11}},
         0},
        {"three rectangles as one clip path",
         {{10, 10, 50, 20}, {60, 10, 90, 20}, {10, 30, 90, 40}},
         true,
         1000,
         {{10, 10, 91, 41}},
         {},
         1},
        // 12 points and 3 sub-paths need 16 with the end record.
        {"a clip path over the limit by one",
         {{10, 10, 50, 20}, {60, 10, 90, 20}, {10, 30, 90, 40}},
         true,
         15,
         {{10, 10, 51, 21}, {60, 10, 91, 21}, {10, 30, 91, 41}},
         {{10, 10, 41, 11}, {60, 10, 31, 11}, {10, 30, 81, 11}},
         0},
        {"a clip path at the limit",
         {{10, 10, 50, 20}, {60, 10, 90, 20}, {10, 30, 90, 40}},
         true,
         16,
         {{10, 10, 91, 41}},
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        pdev->cmd.bPenValid = FALSE;
        // The sent rectangle and the cached path are both cleared so that no case depends on what
        // the one before it sent.
        pdev->clip.rclClipSent = RECTL{};
        ForgetClipPath(pdev);
        pdev->limits.cMaxClipPoints = c.maxClip;
        pdev->dwDevState = c.clipPath ? PDEVSTATE_CLIPPATH : 0;
        CLIPOBJ* pco = c.rects.empty() ? nullptr : eng::CreateClipFromRects(c.rects.data(), c.rects.size());
        if (pco) clips_.push_back(pco);
        std::vector<RECTL> got = Regions(pco);
        ASSERT_EQ(got.size(), c.regions.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(Same(got[i], c.regions[i])) << "region " << i << ": " << got[i].left << "," << got[i].top << ","
                                                    << got[i].right << "," << got[i].bottom;
        QrixStream s = Decode();
        EXPECT_EQ(Show(ClipBoxes(s)), Show(c.clips));
        EXPECT_EQ(s.Count("ClipPath"), c.clipPaths);
        // The host-side fill bound follows the rectangle regions.
        if (c.clipPaths == 0) {
            EXPECT_TRUE(Same(pdev->rclClipBounds, c.regions.back()));
        }
        // A clip path in force keeps PDEVSTATE_CLIPPATH; rectangles clear it.
        EXPECT_EQ((pdev->dwDevState & PDEVSTATE_CLIPPATH) != 0, c.clipPaths != 0);
    }
}

TEST_F(ClipTest, AComplexClipPathHoldsEveryRectangleAsASubpath) {
    pdev->dwDevState = PDEVSTATE_CLIPPATH;
    std::vector<RECTL> got = Regions(Clip({{10, 10, 50, 20}, {60, 10, 90, 20}}));
    ASSERT_EQ(got.size(), 1u);
    QrixStream s = Decode();
    const QrixCommand* cp = s.Find("ClipPath");
    ASSERT_NE(cp, nullptr);
    EXPECT_TRUE(cp->packed);
    // Eight corners, a header for each of the two sub-paths and one end record make 11 records.
    EXPECT_EQ(cp->Int(0), 4 + 4 + 2 + 1);
    ASSERT_EQ(cp->subpaths.size(), 2u);
    // The path keeps the corners as given, (50, 20) and not (51, 21); the extra dot goes only to
    // regions and clip rectangles.
    EXPECT_EQ(cp->subpaths[0].points, (std::vector<QrixPoint>{{10, 10}, {50, 10}, {50, 20}, {10, 20}}));
    EXPECT_EQ(cp->subpaths[1].points, (std::vector<QrixPoint>{{60, 10}, {90, 10}, {90, 20}, {60, 20}}));
    // The fills of the region are bounded by the printer, not the host.
    EXPECT_FALSE(pdev->dwDevState & PDEVSTATE_FILLONLY);
}

TEST_F(ClipTest, AnEmptyClipProducesNoRegionAndSendsNothing) {
    for (DWORD dwState : {DWORD{0}, DWORD{PDEVSTATE_CLIPPATH}}) {
        Clear();
        pdev->dwDevState = dwState;
        EXPECT_TRUE(Regions(EmptyComplexClip()).empty());
        EXPECT_TRUE(Bytes().empty()) << Hex(Bytes());
    }
}

// The output is not cleared between steps, so each count is a running total: a resend adds one, a
// repeat adds nothing.
TEST_F(ClipTest, AClipPathGoesOutOnceUntilARectangleOrANewCellComesBetween) {
    pdev->dwDevState = PDEVSTATE_CLIPPATH;
    CLIPOBJ* pco = Clip({{10, 10, 50, 20}, {60, 10, 90, 20}});
    Regions(pco);
    // Asked for again so that the path route is taken whatever the step before did to the bit.
    pdev->dwDevState |= PDEVSTATE_CLIPPATH;
    Regions(pco);
    EXPECT_EQ(Decode().Count("ClipPath"), 1u) << "a repeated clip path";

    RECTL rcl = {0, 0, 5, 5};
    SetClipRectangle(pdev, &rcl);
    pdev->dwDevState |= PDEVSTATE_CLIPPATH;
    Regions(pco);
    EXPECT_EQ(Decode().Count("ClipPath"), 2u) << "after a clip rectangle";

    // The cached path belongs to the cell and band it was sent for, so equal points alone do not
    // make it a repeat.
    pdev->psCur.iCell += 1;
    pdev->dwDevState |= PDEVSTATE_CLIPPATH;
    Regions(pco);
    EXPECT_EQ(Decode().Count("ClipPath"), 3u) << "in another cell";

    pdev->clip.iBand += 1;
    pdev->dwDevState |= PDEVSTATE_CLIPPATH;
    Regions(pco);
    EXPECT_EQ(Decode().Count("ClipPath"), 4u) << "in another band";

    ResetPrinterStateCache(pdev);
    // This path needs 11 records; under a lower limit it would go out as two rectangles, with no
    // ClipPath to count.
    pdev->limits.cMaxClipPoints = 1000;  // the fixture has no model data
    Regions(pco);
    EXPECT_EQ(Decode().Count("ClipPath"), 5u) << "after the cache reset";
}

TEST_F(ClipTest, AClipPathOfOnePointIsAOneDotClipRectangle) {
    pdev->wZoomPct = 50;
    // (100, 100) and (101, 101) fall on one dot at half size.
    EXPECT_TRUE(SetClipPath(pdev, Path({{{{100, 100}, {101, 101}, {100, 101}}}})));
    QrixStream s = Decode();
    EXPECT_EQ(s.Count("ClipPath"), 0u);
    // Zoomed once, by the device transform: (50, 50), one dot and the zoomed clip's extra dot.
    EXPECT_EQ(Show(ClipBoxes(s)), Show({{50, 50, 1, 1}}));
}

TEST_F(ClipTest, ClipRectangles) {
    struct Case {
        const char* name;
        RECTL rcl;
        WORD zoom;
        bool doubled;
        // The short form B1 has one byte for the height and two for the width: 1E 00 14 is 30 high
        // and 20 wide. A height of 256 no longer fits one byte, so B2 with two-byte sizes takes
        // over.
        const char* bytes;  // after the move
        Box box;
    };
    // A rectangle wholly off the page becomes the full page, not an empty clip. At 50 % the
    // corners 100 and 200 become 50 and 100, and the extra dot makes the width 51; the 25 rows
    // become 26 likewise. Doubling gives 200 x 100 with no extra dot.
    const std::vector<Case> cases = {
        {"255 high", {0, 0, 10, 255}, 100, false, "B1 FF 00 0A", {0, 0, 10, 255}},
        {"256 high", {0, 0, 10, 256}, 100, false, "B2 00 01 00 00 0A 00 00", {0, 0, 10, 256}},
        {"wholly off the page", {7000, 10, 7100, 20}, 100, false, "B2 00 0B B9 17 71 00 00", {0, 0, 6001, 3001}},
        {"clamped to the page", {-10, -10, 20, 30}, 100, false, "B1 1E 00 14", {0, 0, 20, 30}},
        {"zoomed: one more dot", {100, 100, 200, 150}, 50, false, "B1 1A 00 33", {50, 50, 51, 26}},
        {"doubled", {100, 100, 200, 150}, 100, true, "B1 64 00 C8", {200, 200, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        pdev->cmd.bPenValid = FALSE;
        pdev->clip.rclClipSent = RECTL{};
        pdev->wZoomPct = c.zoom;
        pdev->dwDevState = c.doubled ? PDEVSTATE_DOUBLED : 0;
        RECTL rcl = c.rcl;
        SetClipRectangle(pdev, &rcl);
        QrixStream s = Decode();
        ASSERT_EQ(s.commands.size(), 2u);
        EXPECT_EQ(Hex(s.Raw(s.commands[1])), c.bytes);
        EXPECT_EQ(Show(ClipBoxes(s)), Show({c.box}));
    }
}

TEST_F(ClipTest, AClipRectangleTheCommandModeForgotIsSentAgain) {
    RECTL rcl = {10, 10, 20, 20};
    SetClipRectangle(pdev, &rcl);
    const size_t cb = Bytes().size();
    SetClipRectangle(pdev, &rcl);
    EXPECT_EQ(Bytes().size(), cb) << "the same rectangle again";
    EXPECT_FALSE(pdev->clip.bClipChanged);
    // Entering command mode zeroes rclClipSent, so the equal rectangle no longer counts as already
    // sent.
    EnterCommandMode(pdev);
    LeaveCommandMode(pdev);
    Clear();
    SetClipRectangle(pdev, &rcl);
    EXPECT_EQ(Decode().Count("ClipRect"), 1u);
}

// In banding mode the band is zoomed already: the clip is measured at 100 %
// and the job's zoom stays for the pages that follow.
TEST_F(ClipTest, ABandingClipKeepsTheJobsZoom) {
    pdev->dwDevState = PDEVSTATE_BANDING;
    pdev->wZoomPct = 50;
    RECTL rcl = {100, 100, 200, 150};
    SetClipRectangle(pdev, &rcl);
    EXPECT_EQ(pdev->wZoomPct, 50);
    QrixStream s = Decode();
    // 200 - 100 wide and 150 - 100 high, without an extra dot; with the 50 % applied, this input
    // would give {50, 50, 51, 26}.
    EXPECT_EQ(Show(ClipBoxes(s)), Show({{100, 100, 100, 50}}));
}

TEST_F(ClipTest, PackedSteps) {
    struct Case {
        POINTL to, from;
        const char* bytes;
        // Lengths are multiples of 4 bits and grow with the step: (3, -2) takes 8, (10, 0) takes
        // 12 and (-300, 5) takes 28.
        DWORD bits;
    };
    const std::vector<Case> cases = {
        {{3, -2}, {0, 0}, "3A", 8}, {{20, 0}, {0, 0}, "61 40", 16},        {{-300, 5}, {0, 0}, "F0 12 C5 50", 28},
        {{0, 3}, {0, 0}, "03", 8},  {{110, 100}, {100, 100}, "5A 00", 12}, {{0, 0}, {0, 0}, "00", 8},
    };
    for (const Case& c : cases) {
        BYTE ab[8] = {};
        pdev->clip.pPackOut = ab;
        // Coding can end in the middle of a byte, so each case must be told to start on a whole
        // one.
        pdev->clip.bPackHalf = FALSE;
        DWORD bits = PackPointDelta(pdev, c.to, c.from);
        EXPECT_EQ(bits, c.bits);
        // A trailing half byte is padded: 12 bits fill 2 bytes and 28 bits fill 4.
        EXPECT_EQ(Hex(ByteList(ab, ab + PackedBytes(bits))), c.bytes);
        std::vector<QrixPoint> rec;
        std::string why;
        ASSERT_TRUE(QrixUnpackRecords(ab, PackedBytes(bits), 1, &rec, &why)) << why;
        EXPECT_EQ(rec[0], (QrixPoint{c.to.x - c.from.x, c.to.y - c.from.y}));
    }
}

// Steps of 16-bit size wrap as the printer adds them; a step of -32768 is
// coded with the four-nibble form and decodes back.
TEST_F(ClipTest, PackedPathsDecodeBackToTheirPoints) {
    // A header's second value is the number of points that follow it. From 100 to -32668 is a step
    // of -32768; from there to 30000 is 62668, which exceeds 16 bits and wraps to -2868.
    const std::vector<PACKREC> recs = {
        {0, 3, PACKREC_HEADER}, {100, 100, PACKREC_FIRST}, {-32668, 100, PACKREC_POINT}, {30000, 100, PACKREC_POINT},
        {0, 1, PACKREC_HEADER}, {5, 5, PACKREC_FIRST},     {0, 0, PACKREC_END}};
    std::vector<PACKREC> r = recs;
    BYTE ab[64] = {};
    pdev->clip.pPackRec = r.data();
    pdev->clip.pPackOut = ab;
    DWORD bits = PackPathPoints(pdev, static_cast<DWORD>(r.size()));
    EXPECT_EQ(bits % 4, 0u);
    // The pen stays on the last real point and does not follow the end record to (0, 0).
    EXPECT_EQ(pdev->cmd.ptlPen.x, 5);
    EXPECT_EQ(pdev->cmd.ptlPen.y, 5);
    ByteList cmd(ab, ab + PackedBytes(bits));
    // The record count includes headers and the end record. It and the packed length are each
    // written to a single byte here, so both must stay below 256.
    const BYTE abHead[] = {0xB5, 0x04, 0x00, static_cast<BYTE>(r.size()),
                           0,    0,    0,    static_cast<BYTE>(PackedBytes(bits))};
    cmd.insert(cmd.begin(), abHead, abHead + sizeof abHead);
    QrixStream s = QrixDecode(cmd);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    const QrixCommand* cp = s.Find("ClipPath");
    ASSERT_NE(cp, nullptr);
    ASSERT_EQ(cp->subpaths.size(), 2u);
    EXPECT_EQ(cp->subpaths[0].points, (std::vector<QrixPoint>{{100, 100}, {-32668, 100}, {30000, 100}}));
    EXPECT_EQ(cp->subpaths[1].points, (std::vector<QrixPoint>{{5, 5}}));
}

TEST_F(ClipTest, WithoutPackingBlocksTheClipPathGoesOutPlain) {
    // The count list and the point array come first; the output block fails.
    QuillHeapFailAfter(3);
    BOOL bOk = SetClipPath(pdev, Path({{{{10, 10}, {50, 10}, {50, 20}}}}));
    QuillHeapFailAfter(0);
    ASSERT_TRUE(bOk);
    QrixStream s = Decode();
    const QrixCommand* cp = s.Find("ClipPath");
    ASSERT_NE(cp, nullptr);
    // Losing the packing block costs only the compact form: the call succeeds and the points are
    // unchanged.
    EXPECT_FALSE(cp->packed);
    ASSERT_EQ(cp->subpaths.size(), 1u);
    EXPECT_EQ(cp->subpaths[0].points, (std::vector<QrixPoint>{{10, 10}, {50, 10}, {50, 20}}));
}

// Every allocation of a clip path failed in turn: nothing is left behind
// but the cached points, and a refusal writes nothing and caches nothing.
TEST_F(ClipTest, AFailedAllocationLeavesNoBlockAndNoWrongSuccess) {
    PATHOBJ* ppo = Path({{{{10, 10}, {50, 10}, {50, 20}}}, {{{60, 10}, {90, 10}, {90, 20}}}});
    bool bDone = false;
    // Each round fails a later allocation; the loop ends once the path comes out packed, as then
    // no failure stood in its way.
    for (unsigned n = 1; n < 50 && !bDone; ++n) {
        Clear();
        ForgetClipPath(pdev);
        const size_t cBefore = QuillHeapLiveBlocks();
        QuillHeapFailAfter(n);
        BOOL bOk = SetClipPath(pdev, ppo);
        QuillHeapFailAfter(0);
        if (bOk) {
            QrixStream s = Decode();
            ASSERT_EQ(s.Count("ClipPath"), 1u) << "allocation " << n;
            EXPECT_EQ(s.Find("ClipPath")->subpaths.size(), 2u);
            EXPECT_TRUE(pdev->clip.bClipPathCached);
            bDone = s.Find("ClipPath")->packed;
        } else {
            EXPECT_TRUE(Bytes().empty()) << "allocation " << n;
            EXPECT_FALSE(pdev->clip.bClipPathCached);
            EXPECT_EQ(pdev->clip.pClipPathPoints, nullptr);
        }
        // The cached points are meant to outlive the call, so they are released before the live
        // blocks are compared with the starting count.
        ForgetClipPath(pdev);
        EXPECT_EQ(QuillHeapLiveBlocks(), cBefore) << "allocation " << n << " failed";
    }
    // Without this check the test would pass even if the path were refused in each round.
    EXPECT_TRUE(bDone);
}

TEST_F(ClipTest, TheClipLimitCountsTheEndRecord) {
    CLIPOBJ* pco = Clip({{10, 10, 50, 20}, {60, 10, 90, 20}});  // 8 points, 2 sub-paths
    // 8 + 2 + 1 = 11 just fits; at 10 the path is one record too long.
    pdev->limits.cMaxClipPoints = 11;
    EXPECT_TRUE(IsClipPathWithinLimit(pdev, pco));
    pdev->limits.cMaxClipPoints = 10;
    EXPECT_FALSE(IsClipPathWithinLimit(pdev, pco));
    EXPECT_TRUE(IsClipPathWithinLimit(pdev, nullptr));
    // The limit is still 10, and a single rectangle takes no more than 4 + 1 + 1 = 6 records.
    EXPECT_TRUE(IsClipPathWithinLimit(pdev, Clip({{10, 10, 50, 20}})));
}

}  // namespace
