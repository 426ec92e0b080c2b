// The path and paint DDI functions in vector mode: rectangles, polylines,
// polygons and curve paths through the decoder, the hand-backs to the engine
// (whose drawing lands in the test's bitmap surface), the host-side clip of
// strokes beyond 16 bits, the mnemonic fallback and allocation failures.
#include <cstring>
#include <string>
#include <vector>

#include "clip_region.h"
#include "last_sent.h"
#include "path_paint.h"
#include "vector_fixture.h"

namespace {

// The drawing and state commands of a stream, as names.
std::string Drawing(const QrixStream& s) {
    std::string out;
    for (const QrixCommand& c : s.commands) {
        if (c.Is("Move") || c.Is("ClipRect") || c.Is("PenGray") || c.Is("RasterOp") || c.Is("JoinCap") ||
            c.Is("LineStyle") || c.Is("LineWidth"))
            continue;
        if (!out.empty()) out += ' ';
        out += c.name;
    }
    return out;
}

enum class Call { Fill, Stroke, FillStroke };

class PathTest : public VectorTest {
protected:
    void SetUp() override {
        VectorTest::SetUp();
        memcpy(pdev->abSignature, PDEV_SIGNATURE, 4);
        memcpy(pdev->tail.abSignatureEnd, PDEV_SIGNATURE, 4);
        pdev->bDownloadReset = TRUE;
        pdev->wScaleDpi = 600;
        // A bitmap surface: what the engine draws for a handed-back path lands there.
        SIZEL sizl = {256, 256};
        hsurf_ = reinterpret_cast<HSURF>(EngCreateBitmap(sizl, 32, BMF_1BPP, BMF_TOPDOWN, nullptr));
        ASSERT_NE(hsurf_, nullptr);
        pso_ = EngLockSurface(hsurf_);
        ASSERT_NE(pso_, nullptr);
        memset(pso_->pvBits, 0xFF, pso_->cjBits);
        pso_->dhpdev = reinterpret_cast<DHPDEV>(pdev);
        brush_.iSolidColor = 0;  // black
        la_.elWidth.l = 1;
    }
    void TearDown() override {
        EngUnlockSurface(pso_);
        EngDeleteSurface(hsurf_);
        VectorTest::TearDown();
    }
    // Ink the engine drew into the surface (a hand-back).
    int EngineInk() const {
        int n = 0;
        const BYTE* pb = static_cast<const BYTE*>(pso_->pvBits);
        for (ULONG i = 0; i < pso_->cjBits; ++i)
            for (int b = 0; b < 8; ++b) n += !(pb[i] & (1 << b));
        return n;
    }
    BOOL Draw(Call call, PATHOBJ* ppo, CLIPOBJ* pco = nullptr, FLONG fl = FP_WINDINGMODE) {
        POINTL org = {0, 0};
        const MIX mix = 0x0D0D;
        switch (call) {
            case Call::Fill: return DrvFillPath(pso_, ppo, pco, &brush_, &org, mix, fl);
            case Call::Stroke: return DrvStrokePath(pso_, ppo, pco, nullptr, &brush_, &org, &la_, mix);
            default: return DrvStrokeAndFillPath(pso_, ppo, pco, nullptr, &brush_, &la_, &brush_, &org, mix, fl);
        }
    }

    HSURF hsurf_ = nullptr;
    SURFOBJ* pso_ = nullptr;
    BRUSHOBJ brush_ = {};
    LINEATTRS la_ = {};
};

Figure Closed(std::vector<POINTL> p) { return Figure{std::move(p), true, false}; }
Figure Open(std::vector<POINTL> p) { return Figure{std::move(p), false, false}; }

TEST_F(PathTest, RectanglesBecomeRectangleCommands) {
    struct Case {
        const char* name;
        Call call;
        Figure fig;
        int lineWidth;
        std::string drawing;
        int h, w, x, y;
        bool clipToBounds;  // a clip rectangle of the region is sent before the rectangle
    };
    const std::vector<Case> cases = {
        {"filled closed rectangle", Call::Fill,
         Closed({{10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}}), 1, "SolidBrush FillRect", 11, 11, 10, 10, false},
        {"stroked closed rectangle", Call::Stroke, Closed({{10, 10}, {10, 20}, {20, 20}, {20, 10}}), 1,
         "SolidBrush FillOutlineRect", 11, 11, 10, 10, false},
        {"stroked closed rectangle, wide pen", Call::Stroke, Closed({{10, 10}, {10, 20}, {20, 20}, {20, 10}}), 3,
         "SolidBrush FillOutlineRect", 11, 11, 10, 10, true},
        {"filled line", Call::Fill, Closed({{10, 10}, {20, 10}, {20, 10}, {10, 10}}), 1, "SolidBrush FillRect", 1,
         10, 10, 10, false},
        {"filled and outlined", Call::FillStroke, Closed({{30, 40}, {130, 40}, {130, 340}, {30, 340}}), 1,
         "SolidBrush FillOutlineRect", 301, 101, 30, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPrinterStateCache(pdev);
        pdev->limits.cMaxPathPoints = pdev->limits.cMaxCurvePoints = pdev->limits.cMaxClipPoints = 1000;
        pdev->clip.rclClipSent = RECTL{};
        pdev->cmd.bPenValid = FALSE;
        Clear();
        la_ = LINEATTRS{};
        la_.elWidth.l = c.lineWidth;
        CLIPOBJ* pco = Clip({{0, 0, 500, 500}});
        EXPECT_TRUE(Draw(c.call, Path({c.fig}), pco));
        QrixStream s = Decode();
        EXPECT_EQ(Drawing(s), c.drawing);
        const QrixCommand* r = s.Find(c.call == Call::Fill ? "FillRect" : "FillOutlineRect");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->ints, (std::vector<int64_t>{c.h, c.w, c.x, c.y}));
        // The closed stroke's outline has the brush of gray operand 0: no fill.
        if (c.call == Call::Stroke) {
            EXPECT_EQ(s.Find("SolidBrush")->Int(0), 0);
        }
        // The clip last sent before the rectangle: the region, or the page.
        const QrixCommand* clip = nullptr;
        for (const QrixCommand& k : s.commands)
            if (k.Is("ClipRect")) clip = &k;
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Int(1), c.clipToBounds ? 501 : 6001) << "clip width";
        EXPECT_EQ(EngineInk(), 0);
    }
}

TEST_F(PathTest, PathsThroughTheDecoder) {
    struct Case {
        const char* name;
        Call call;
        std::vector<Figure> figs;
        FLONG fl;
        std::string drawing;
        std::vector<int64_t> ints;               // of the path command
        std::vector<std::vector<QrixPoint>> sub;  // its sub-paths
    };
    const Figure tri = Closed({{100, 100}, {300, 100}, {200, 250}});
    const Figure inner = Closed({{150, 120}, {250, 120}, {200, 200}});
    const Figure cubic = Figure{{{400, 400}, {450, 300}, {550, 300}, {600, 400}}, false, true};
    const std::vector<Case> cases = {
        {"stroke of three points", Call::Stroke, {Open({{10, 10}, {50, 10}, {50, 60}})}, 0, "Polyline", {3},
         {{{10, 10}, {50, 10}, {50, 60}}}},
        {"closed stroke of three points", Call::Stroke, {tri}, 0, "SolidBrush Polyline", {4},
         {{{100, 100}, {300, 100}, {200, 250}, {100, 100}}}},
        {"winding fill", Call::Fill, {tri}, FP_WINDINGMODE, "SolidBrush FillPolygon", {0x21, 3},
         {{{100, 100}, {300, 100}, {200, 250}}}},
        {"alternate fill and outline", Call::FillStroke, {tri}, FP_ALTERNATEMODE, "SolidBrush FillOutlinePolygon",
         {0x20, 3}, {{{100, 100}, {300, 100}, {200, 250}}}},
        {"two polygons, alternate", Call::Fill, {tri, inner}, FP_ALTERNATEMODE, "SolidBrush FillPolygon",
         {0xA0, 9}, {{{100, 100}, {300, 100}, {200, 250}}, {{150, 120}, {250, 120}, {200, 200}}}},
        {"two open polylines", Call::Stroke,
         {Open({{10, 10}, {90, 10}}), Open({{10, 30}, {90, 30}, {90, 80}})}, 0, "Path", {0x00, 9},
         {{{10, 10}, {90, 10}}, {{10, 30}, {90, 30}, {90, 80}}}},
        {"a curve", Call::Stroke, {cubic}, 0, "Path", {0x00, 6},
         {{{400, 400}, {450, 300}, {550, 300}, {600, 400}}}},
        {"a filled curve and a polygon", Call::Fill, {cubic, tri}, FP_WINDINGMODE, "SolidBrush Path", {0x12, 15},
         {{{400, 400}, {450, 300}, {550, 300}, {600, 400}},
          {{100, 100}, {300, 100}, {300, 100}, {300, 100}, {200, 250}, {200, 250}, {200, 250}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPrinterStateCache(pdev);
        pdev->limits.cMaxPathPoints = pdev->limits.cMaxCurvePoints = pdev->limits.cMaxClipPoints = 1000;
        Clear();
        PATHOBJ* ppo = EngCreatePath();
        paths_.push_back(ppo);
        for (const Figure& f : c.figs) {
            PATHOBJ_bMoveTo(ppo, Fix(f.points[0]));
            std::vector<POINTFIX> rest;
            for (size_t i = 1; i < f.points.size(); ++i) rest.push_back(Fix(f.points[i]));
            if (f.bezier)
                PATHOBJ_bPolyBezierTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
            else
                PATHOBJ_bPolyLineTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
            if (f.closed) PATHOBJ_bCloseFigure(ppo);
        }
        EXPECT_TRUE(Draw(c.call, ppo, nullptr, c.fl));
        QrixStream s = Decode();
        EXPECT_EQ(Drawing(s), c.drawing);
        const QrixCommand& p = s.commands.back();
        EXPECT_TRUE(p.packed);
        EXPECT_EQ(p.ints, c.ints);
        ASSERT_EQ(p.subpaths.size(), c.sub.size());
        for (size_t i = 0; i < c.sub.size(); ++i) EXPECT_EQ(p.subpaths[i].points, c.sub[i]) << "sub-path " << i;
        EXPECT_EQ(EngineInk(), 0);
    }
}

// GDI's own drawing takes what the printer cannot: the DDI function returns
// the engine's result.
TEST_F(PathTest, WhatThePrinterCannotTakeIsHandedBack) {
    struct Case {
        const char* name;
        Call call;
        std::vector<Figure> figs;
        DWORD maxCurve;
        SHORT dpi;
    };
    const Figure curve2 = Figure{{{10, 10}, {20, 0}, {40, 0}, {50, 10}}, false, true};
    const std::vector<Case> cases = {
        // Two sub-paths: a start and one cubic (4 coded points), a polyline
        // of 4 points (10); with the marks N = 18.
        {"a curve path over the limit by one", Call::Stroke,
         {curve2, Open({{10, 50}, {60, 50}, {60, 90}, {10, 90}})}, 17, 600},
        {"a fill beyond 16 bits", Call::Fill, {Closed({{10, 10}, {32768, 10}, {10, 50}})}, 1000, 600},
        // Doubled, 16384 is 32768 on the printer.
        {"a doubled fill beyond 16 bits", Call::Fill, {Closed({{10, 10}, {16384, 10}, {10, 50}})}, 1000, 300},
        {"a stroked curve beyond 16 bits", Call::Stroke,
         {Figure{{{10, 10}, {20, 0}, {40000, 0}, {50, 10}}, false, true}}, 1000, 600},
        {"a fill with a sub-path that collapses to a point", Call::Fill,
         {Closed({{20, 20}, {20, 20}, {20, 20}}), Closed({{30, 30}, {90, 30}, {30, 90}})}, 1000, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPrinterStateCache(pdev);
        pdev->dm.dm.dmPrintQuality = c.dpi;
        if (c.dpi == 300) pdev->dwDevState |= PDEVSTATE_DOUBLED;
        pdev->wScaleDpi = static_cast<WORD>(c.dpi);
        pdev->limits.cMaxPathPoints = pdev->limits.cMaxClipPoints = 1000;
        pdev->limits.cMaxCurvePoints = c.maxCurve;
        memset(pso_->pvBits, 0xFF, pso_->cjBits);
        Clear();
        PATHOBJ* ppo = EngCreatePath();
        paths_.push_back(ppo);
        for (const Figure& f : c.figs) {
            PATHOBJ_bMoveTo(ppo, Fix(f.points[0]));
            std::vector<POINTFIX> rest;
            for (size_t i = 1; i < f.points.size(); ++i) rest.push_back(Fix(f.points[i]));
            if (f.bezier)
                PATHOBJ_bPolyBezierTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
            else
                PATHOBJ_bPolyLineTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
            if (f.closed) PATHOBJ_bCloseFigure(ppo);
        }
        EXPECT_TRUE(Draw(c.call, ppo));
        QrixStream s = Decode();
        EXPECT_EQ(s.Count("Path") + s.Count("FillPolygon") + s.Count("Polyline"), 0u) << Drawing(s);
        EXPECT_GT(EngineInk(), 0) << "the engine drew it";
    }
    // A hand-back the engine fails (a surface it cannot draw on) is a failure,
    // not a success.
    SURFOBJ so = *pso_;
    so.hsurf = nullptr;
    so.pvBits = nullptr;
    so.pvScan0 = nullptr;
    so.iType = STYPE_DEVICE;
    POINTL org = {0, 0};
    EXPECT_FALSE(DrvFillPath(&so, Path({Closed({{10, 10}, {40000, 10}, {10, 50}})}), nullptr, &brush_, &org, 0x0D0D,
                             FP_WINDINGMODE));
}

TEST_F(PathTest, AStrokeBeyond16BitsIsClippedOnTheHost) {
    // The region (0, 0, 1000, 1000) bounds the pieces.
    EXPECT_TRUE(Draw(Call::Stroke, Path({Open({{100, 100}, {100000, 100}, {100000, 500}, {500, 500}})}),
                     Clip({{0, 0, 999, 999}})));
    QrixStream s = Decode();
    EXPECT_EQ(Drawing(s), "Polyline Polyline");
    std::vector<std::vector<QrixPoint>> got;
    for (const QrixCommand* p : s.FindAll("Polyline")) got.push_back(p->subpaths[0].points);
    // Each visible piece from its own start; the next segment starts at the path's point.
    EXPECT_EQ(got, (std::vector<std::vector<QrixPoint>>{{{100, 100}, {1000, 100}}, {{1000, 500}, {500, 500}}}));
}

// Under a clip path the pieces are bounded by the region of its bounds
// (right and bottom one past them, as for rectangle regions).
TEST_F(PathTest, AStrokeBeyond16BitsUnderAClipPathIsClippedToItsBounds) {
    pdev->rclClipBounds = RECTL{0, 0, 6001, 3001};
    EXPECT_TRUE(Draw(Call::Stroke, Path({Open({{100, 100}, {100000, 100}})}),
                     Clip({{0, 0, 300, 200}, {0, 200, 500, 400}})));
    QrixStream s = Decode();
    EXPECT_EQ(s.Count("ClipPath"), 1u);
    ASSERT_EQ(s.Count("Polyline"), 1u);
    EXPECT_EQ(s.Find("Polyline")->subpaths[0].points, (std::vector<QrixPoint>{{100, 100}, {501, 100}}));
}

TEST_F(PathTest, ClipLineToRectCutsAtTheEdgesTheEndsLieBeyond) {
    const RECTL b = {0, 0, 100, 50};
    struct Case {
        POINTL a, z;
        bool visible;
        POINTL ca, cz;
    };
    const std::vector<Case> cases = {
        {{10, 10}, {90, 40}, true, {10, 10}, {90, 40}},      // inside
        {{-50, 20}, {150, 20}, true, {0, 20}, {100, 20}},    // horizontal through left and right
        {{30, -10}, {30, 80}, true, {30, 0}, {30, 50}},      // vertical through top and bottom
        {{-10, -10}, {10, 10}, true, {0, 0}, {10, 10}},      // through the top-left corner
        {{90, 40}, {120, 70}, true, {90, 40}, {100, 50}},    // through the bottom-right corner
        {{-20, 60}, {20, 20}, true, {0, 40}, {20, 20}},      // beyond left and bottom, enters at the left
        {{40, 70}, {70, 40}, true, {60, 50}, {70, 40}},      // beyond left-bottom code, enters at the bottom
        {{-10, 10}, {-5, 90}, false, {}, {}},                // wholly left
        {{-10, 40}, {40, -10}, true, {0, 30}, {30, 0}},      // across the corner region
        {{-30, 10}, {10, -30}, false, {}, {}},               // past the corner
        {{200, 20}, {300, 20}, false, {}, {}},               // horizontal, wholly right
    };
    for (const Case& c : cases) {
        POINTL a = c.a, z = c.z;
        const BOOL bVisible = ClipLineToRect(&a, &z, &b);
        ASSERT_EQ(bVisible != FALSE, c.visible) << c.a.x << "," << c.a.y << " - " << c.z.x << "," << c.z.y;
        if (!c.visible) continue;
        EXPECT_EQ(a.x, c.ca.x);
        EXPECT_EQ(a.y, c.ca.y);
        EXPECT_EQ(z.x, c.cz.x);
        EXPECT_EQ(z.y, c.cz.y);
    }
}

TEST_F(PathTest, ACurvePathWithoutMemoryGoesOutInTheMnemonicDialect) {
    Figure curve = {{{100, 100}, {110, 100}, {120, 110}, {120, 120}}, false, true};
    la_.elWidth.l = 2;
    QuillHeapFailAfter(1);  // the sub-path list
    const BOOL bOk = Draw(Call::Stroke, Path({curve, Open({{120, 120}, {200, 120}})}));
    QuillHeapFailAfter(0);
    ASSERT_TRUE(bOk);
    QrixStream s = Decode();
    std::string text;
    for (const QrixCommand& c : s.commands)
        if (c.kind == QrixKind::Mnemonic) text += c.text;
    // The second sub-path starts where the pen stands: no move.
    EXPECT_EQ(text, "NP;MA100,100;BR10,0,10,10,0,10;PR80,0;EP;ST;");
    // A line width of 2 strokes the mnemonic path at 3.
    EXPECT_EQ(s.FindAll("LineWidth").back()->Int(0), 3);
}

TEST_F(PathTest, AMixOfNoOperationDrawsNothing) {
    POINTL org = {0, 0};
    EXPECT_TRUE(DrvFillPath(pso_, Path({Closed({{10, 10}, {50, 10}, {10, 50}})}), nullptr, &brush_, &org, 0x0B0B,
                            FP_WINDINGMODE));
    EXPECT_TRUE(DrvPaint(pso_, nullptr, &brush_, &org, 0x0B0B));
    EXPECT_TRUE(Bytes().empty()) << Hex(Bytes());
    EXPECT_TRUE(Draw(Call::Fill, Path({Figure{}})));
}

TEST_F(PathTest, PaintFillsEachClipRectangleUnderAClipOfThePage) {
    POINTL org = {0, 0};
    EXPECT_TRUE(DrvPaint(pso_, Clip({{10, 10, 50, 20}, {60, 30, 90, 40}}), &brush_, &org, 0x0D0D));
    QrixStream s = Decode();
    EXPECT_EQ(Drawing(s), "SolidBrush FillRect FillRect");
    EXPECT_EQ(s.Find("ClipRect")->Int(1), 6001);
    EXPECT_EQ(s.FindAll("FillRect")[0]->ints, (std::vector<int64_t>{10, 40, 10, 10}));
    EXPECT_EQ(s.FindAll("FillRect")[1]->ints, (std::vector<int64_t>{10, 30, 60, 30}));
    Clear();
    EXPECT_TRUE(DrvPaint(pso_, nullptr, &brush_, &org, 0x0D0D));
    EXPECT_EQ(Decode().Find("FillRect")->ints, (std::vector<int64_t>{3001, 6001, 0, 0}));
}

// A path under a complex clip: one clip path and one path, or, refused as a
// clip path, the path once per rectangle.
TEST_F(PathTest, APathIsDrawnOncePerClipRegion) {
    const Figure tri = Closed({{0, 0}, {300, 0}, {150, 200}});
    CLIPOBJ* pco = Clip({{10, 10, 50, 20}, {60, 10, 90, 20}, {10, 30, 90, 40}});
    EXPECT_TRUE(Draw(Call::Fill, Path({tri}), pco));
    QrixStream s = Decode();
    EXPECT_EQ(Drawing(s), "ClipPath SolidBrush FillPolygon");
    pdev->limits.cMaxClipPoints = 15;
    Clear();
    EXPECT_TRUE(Draw(Call::Stroke, Path({tri}), pco));
    s = Decode();
    EXPECT_EQ(s.Count("ClipRect"), 3u);
    EXPECT_EQ(s.Count("Polyline"), 3u);
    // A fill whose clip path is over the limit is the engine's.
    Clear();
    memset(pso_->pvBits, 0xFF, pso_->cjBits);
    EXPECT_TRUE(Draw(Call::Fill, Path({tri}), pco));
    EXPECT_EQ(Decode().Count("FillPolygon"), 0u);
    EXPECT_GT(EngineInk(), 0);
}

// Every allocation of a path call failed in turn: no block is left, and a
// call that reports success has drawn the path (on the printer or through
// the engine).
TEST_F(PathTest, AFailedAllocationLeavesNoBlockAndNoWrongSuccess) {
    const Figure tri = Closed({{100, 100}, {300, 100}, {200, 250}});
    const Figure inner = Closed({{150, 120}, {250, 120}, {200, 200}});
    const Figure cubic = Figure{{{400, 400}, {450, 300}, {550, 300}, {600, 400}}, false, true};
    CLIPOBJ* pco = Clip({{0, 0, 250, 300}, {0, 300, 700, 700}});
    struct Case {
        const char* name;
        Call call;
        std::vector<Figure> figs;
    };
    const std::vector<Case> cases = {
        {"polygons", Call::Fill, {tri, inner}},
        {"polylines", Call::Stroke, {Open({{10, 10}, {90, 10}}), Open({{10, 30}, {90, 30}})}},
        {"one polygon", Call::FillStroke, {tri}},
        {"a curve path", Call::Stroke, {cubic, Open({{100, 100}, {300, 100}, {200, 250}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PATHOBJ* ppo = EngCreatePath();
        paths_.push_back(ppo);
        for (const Figure& f : c.figs) {
            PATHOBJ_bMoveTo(ppo, Fix(f.points[0]));
            std::vector<POINTFIX> rest;
            for (size_t i = 1; i < f.points.size(); ++i) rest.push_back(Fix(f.points[i]));
            if (f.bezier)
                PATHOBJ_bPolyBezierTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
            else
                PATHOBJ_bPolyLineTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
            if (f.closed) PATHOBJ_bCloseFigure(ppo);
        }
        bool bClean = false;
        for (unsigned n = 1; n < 40 && !bClean; ++n) {
            ResetPrinterStateCache(pdev);
            pdev->limits.cMaxPathPoints = pdev->limits.cMaxCurvePoints = pdev->limits.cMaxClipPoints = 1000;
            ForgetClipPath(pdev);
            Clear();
            memset(pso_->pvBits, 0xFF, pso_->cjBits);
            const size_t cBefore = QuillHeapLiveBlocks();
            QuillHeapFailAfter(n);
            const BOOL bOk = Draw(c.call, ppo, pco);
            QuillHeapFailAfter(0);
            ForgetClipPath(pdev);
            EXPECT_EQ(QuillHeapLiveBlocks(), cBefore) << "allocation " << n << " failed";
            QrixStream s = QrixDecode(Bytes());
            EXPECT_TRUE(s.ok()) << "allocation " << n << ": " << s.ErrorText();
            const size_t cPaths = s.Count("Path") + s.Count("FillPolygon") + s.Count("FillOutlinePolygon") +
                                  s.Count("Polyline") + s.Count("NP");
            if (bOk) {
                EXPECT_TRUE(cPaths > 0 || EngineInk() > 0) << "allocation " << n << ": nothing drawn";
            }
            // Once nothing fails any more, the path went out packed.
            bClean = bOk && s.Find("ClipPath") && s.Find("ClipPath")->packed && cPaths > 0 &&
                     s.commands.back().packed;
        }
        EXPECT_TRUE(bClean);
    }
}

}  // namespace
