// A PDEV for the vector-layer tests (clip, paths, pen): the emitter PDEV with
// an ALLOCLIST of its own, a 10 x 5 inch printable page (6000 x 3000 dots at
// 600 dpi), the whole page as the region bound, and model limits; helpers
// that make the engine's paths and clip objects from page-dot figures.
#pragma once

#include <quillctl/kernel.h>

#include <initializer_list>
#include <vector>

#include "alloc_list.h"
#include "emit_fixture.h"
#include "gdi/engine/engine_objects.h"

// One figure of a path in page dots; bezier: the points after the first are
// cubic control points, three per curve.
struct Figure {
    std::vector<POINTL> points;
    bool closed = true;
    bool bezier = false;
};

class VectorTest : public EmitterTest {
protected:
    void SetUp() override {
        EmitterTest::SetUp();
        pdev->pAllocList = CreateAllocList();
        ASSERT_NE(pdev->pAllocList, nullptr);
        pdev->prForm.rclPrintable = RECTL{0, 0, 254000, 127000};
        pdev->rclPageDots = RECTL{0, 0, 6001, 3001};
        pdev->rclClipBounds = pdev->rclPageDots;
        pdev->limits.cMaxPathPoints = 1000;
        pdev->limits.cMaxCurvePoints = 1000;
        pdev->limits.cMaxClipPoints = 1000;
    }
    void TearDown() override {
        for (PATHOBJ* p : paths_) EngDeletePath(p);
        for (CLIPOBJ* c : clips_) eng::DeleteClip(c);
        DestroyAllocList(pdev->pAllocList);
        pdev->pAllocList = nullptr;
        EmitterTest::TearDown();
    }

    // A path of the figures (kept until the test ends).
    PATHOBJ* Path(std::initializer_list<Figure> figs) {
        PATHOBJ* ppo = EngCreatePath();
        for (const Figure& f : figs) {
            if (f.points.empty()) continue;
            PATHOBJ_bMoveTo(ppo, Fix(f.points[0]));
            std::vector<POINTFIX> rest;
            for (size_t i = 1; i < f.points.size(); ++i) rest.push_back(Fix(f.points[i]));
            if (!rest.empty()) {
                if (f.bezier)
                    PATHOBJ_bPolyBezierTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
                else
                    PATHOBJ_bPolyLineTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
            }
            if (f.closed) PATHOBJ_bCloseFigure(ppo);
        }
        paths_.push_back(ppo);
        return ppo;
    }
    // A clip of the rectangles (DC_RECT for one, DC_COMPLEX for more).
    CLIPOBJ* Clip(std::initializer_list<RECTL> rects) {
        std::vector<RECTL> v(rects);
        CLIPOBJ* pco = eng::CreateClipFromRects(v.data(), v.size());
        if (pco) clips_.push_back(pco);
        return pco;
    }
    // A complex clip that holds no rectangle.
    CLIPOBJ* EmptyComplexClip() {
        CLIPOBJ* pco = EngCreateClip();
        pco->iDComplexity = DC_COMPLEX;
        pco->rclBounds = RECTL{0, 0, 0, 0};
        clips_.push_back(pco);
        return pco;
    }
    static POINTFIX Fix(POINTL p) { return POINTFIX{p.x * 16, p.y * 16}; }

    std::vector<PATHOBJ*> paths_;
    std::vector<CLIPOBJ*> clips_;
};
