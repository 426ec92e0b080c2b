// The bitmap DDI calls in vector mode on a bitmap target: black-and-white
// sources as raster images (the black rule, the cut to the source bitmap, to
// the clip regions and the page, raw or coded), the ROP4 classes, the zoom
// gate, the square-code test, realized brushes and the brush capture.
#include <cstring>
#include <string>
#include <vector>

#include "bitmap_blit.h"
#include "clip_region.h"
#include "last_sent.h"
#include "realized_brush.h"
#include "vector_fixture.h"

namespace {

const ULONG kBlack = 0x000000, kWhite = 0xFFFFFF;

// A 1-bpp engine bitmap whose pixel (x, y) is 0 where pixel(x, y) is true.
struct MonoSource {
    HSURF hsurf = nullptr;
    SURFOBJ* pso = nullptr;
    template <class F>
    MonoSource(LONG cx, LONG cy, F zero, FLONG fl = BMF_TOPDOWN) {
        SIZEL sizl = {cx, cy};
        hsurf = reinterpret_cast<HSURF>(EngCreateBitmap(sizl, 0, BMF_1BPP, fl, nullptr));
        pso = EngLockSurface(hsurf);
        for (LONG y = 0; y < cy; ++y) {
            BYTE* row = static_cast<BYTE*>(pso->pvScan0) + static_cast<long long>(y) * pso->lDelta;
            memset(row, 0xFF, static_cast<size_t>(pso->lDelta < 0 ? -pso->lDelta : pso->lDelta));
            for (LONG x = 0; x < cx; ++x)
                if (zero(x, y)) row[x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
        }
    }
    ~MonoSource() {
        EngUnlockSurface(pso);
        EngDeleteSurface(hsurf);
    }
};

// A two-entry colour table (XO_TABLE).
struct TableXlate {
    XLATEOBJ xo = {};
    ULONG aul[2];
    TableXlate(ULONG c0, ULONG c1) : aul{c0, c1} {
        xo.flXlate = XO_TABLE;
        xo.cEntries = 2;
        xo.pulXlate = aul;
    }
};

class BitmapTest : public VectorTest {
protected:
    void SetUp() override {
        VectorTest::SetUp();
        memcpy(pdev->abSignature, PDEV_SIGNATURE, 4);
        memcpy(pdev->tail.abSignatureEnd, PDEV_SIGNATURE, 4);
        pdev->bDownloadReset = TRUE;
        pdev->wScaleDpi = 600;
        pdev->prSheet.rclPrintable = pdev->prForm.rclPrintable;
        pdev->cxPrintDots = 6001;
        pdev->cyPrintDots = 3001;
        pdev->pHalftone = static_cast<PHALFTONESTATE>(AllocListAlloc(pdev->pAllocList, sizeof(HALFTONESTATE)));
        ASSERT_NE(pdev->pHalftone, nullptr);
        memset(pdev->pHalftone, 0, sizeof(HALFTONESTATE));
        pdev->pHalftone->cMaxColors = 2;
        pdev->pHalftone->bSrcFormat1 = BMF_1BPP;
        pdev->pHalftone->bSrcFormat2 = 0xFF;
        pdev->pHalftone->abColorCodes[0] = 0xFF;
        // A white bitmap target: what the engine draws for a hand-back lands there.
        SIZEL sizl = {256, 256};
        hsurf_ = reinterpret_cast<HSURF>(EngCreateBitmap(sizl, 32, BMF_1BPP, BMF_TOPDOWN, nullptr));
        ASSERT_NE(hsurf_, nullptr);
        pso_ = EngLockSurface(hsurf_);
        memset(pso_->pvBits, 0xFF, pso_->cjBits);
        pso_->dhpdev = reinterpret_cast<DHPDEV>(pdev);
        brush_.iSolidColor = 0;
    }
    void TearDown() override {
        EngUnlockSurface(pso_);
        EngDeleteSurface(hsurf_);
        VectorTest::TearDown();
    }
    int EngineInk() const {
        int n = 0;
        const BYTE* pb = static_cast<const BYTE*>(pso_->pvBits);
        for (ULONG i = 0; i < pso_->cjBits; ++i)
            for (int b = 0; b < 8; ++b) n += !(pb[i] & (1 << b));
        return n;
    }
    BOOL Blt(SURFOBJ* psoSrc, XLATEOBJ* pxlo, RECTL trg, POINTL src, ROP4 rop4, CLIPOBJ* pco = nullptr,
             SURFOBJ* psoMask = nullptr) {
        POINTL org = {0, 0}, msk = {0, 0};
        return DrvBitBlt(pso_, psoSrc, psoMask, pco, pxlo, &trg, &src, psoMask ? &msk : nullptr, &brush_, &org, rop4);
    }
    std::vector<const QrixCommand*> Images(const QrixStream& s) const {
        std::vector<const QrixCommand*> v;
        for (const QrixCommand& c : s.commands)
            if (c.Is("Image")) v.push_back(&c);
        return v;
    }

    HSURF hsurf_ = nullptr;
    SURFOBJ* pso_ = nullptr;
    BRUSHOBJ brush_ = {};
};

// A checkerboard of 4 x 4 cells with a black first cell.
bool Checker(LONG x, LONG y) { return ((x / 4) + (y / 4)) % 2 == 0; }

TEST_F(BitmapTest, TheBlackEntryDecidesWhetherBytesAreInverted) {
    MonoSource src(16, 8, Checker);
    struct Case {
        ULONG c0, c1;
        bool blackWhereZero;
    } cases[] = {{kBlack, kWhite, true}, {kWhite, kBlack, false}};
    for (const Case& c : cases) {
        Clear();
        TableXlate x(c.c0, c.c1);
        ASSERT_TRUE(Blt(src.pso, &x.xo, RECTL{100, 200, 116, 208}, POINTL{0, 0}, 0xCCCC));
        const QrixStream s = Decode();
        const auto im = Images(s);
        ASSERT_EQ(im.size(), 1u);
        EXPECT_EQ(im[0]->Int(1), 16);
        EXPECT_EQ(im[0]->Int(2), 8);
        for (int y = 0; y < 8; ++y)
            for (int xx = 0; xx < 16; ++xx)
                EXPECT_EQ(im[0]->bitmap.Get(xx, y), Checker(xx, y) == c.blackWhereZero) << xx << ", " << y;
    }
}

TEST_F(BitmapTest, ABottomUpSourceIsReadFromItsLastRowInMemory) {
    // Row 0 of the picture black, the rest white; stored bottom-up.
    MonoSource src(
        16, 8, [](LONG, LONG y) { return y == 0; }, 0);
    TableXlate x(kBlack, kWhite);
    ASSERT_TRUE(Blt(src.pso, &x.xo, RECTL{0, 0, 16, 8}, POINTL{0, 0}, 0xCCCC));
    const QrixStream s = Decode();
    const auto im = Images(s);
    ASSERT_EQ(im.size(), 1u);
    EXPECT_TRUE(im[0]->bitmap.Get(5, 0));
    EXPECT_FALSE(im[0]->bitmap.Get(5, 1));
}

// A source rectangle that reaches past its bitmap on any side reads only the
// bitmap's pixels, and the image moves with the part that is there.
TEST_F(BitmapTest, ASourceRectangleOverhangingItsBitmapReadsNothingOutsideIt) {
    MonoSource src(16, 16, Checker);
    TableXlate x(kBlack, kWhite);
    struct Case {
        POINTL src;
        LONG w, h;    // the image sent
        LONG sx, sy;  // its first source pixel
    } cases[] = {{{8, 8}, 8, 8, 8, 8}, {{-4, -6}, 16, 16, 0, 0}, {{12, 0}, 4, 16, 12, 0}};
    for (const Case& c : cases) {
        Clear();
        ASSERT_TRUE(Blt(src.pso, &x.xo, RECTL{100, 100, 132, 132}, c.src, 0xCCCC));
        const QrixStream s = Decode();
        const auto im = Images(s);
        ASSERT_EQ(im.size(), 1u) << c.src.x << ", " << c.src.y;
        EXPECT_EQ(im[0]->Int(1), c.w);
        EXPECT_EQ(im[0]->Int(2), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int xx = 0; xx < c.w; ++xx)
                ASSERT_EQ(im[0]->bitmap.Get(xx, y), Checker(c.sx + xx, c.sy + y)) << xx << ", " << y;
    }
    // Wholly outside: nothing.
    Clear();
    EXPECT_TRUE(Blt(src.pso, &x.xo, RECTL{100, 100, 132, 132}, POINTL{40, 0}, 0xCCCC));
    EXPECT_TRUE(Images(Decode()).empty());
}

// A complex clip goes out as a clip path and the image once, whole; when the
// printer cannot take the path, one image per region, cut to it.
TEST_F(BitmapTest, OneImagePerClipRegionCutToIt) {
    MonoSource src(64, 32, Checker);
    TableXlate x(kBlack, kWhite);
    CLIPOBJ* pco = Clip({RECTL{0, 0, 120, 300}, RECTL{140, 0, 300, 300}});
    ASSERT_TRUE(Blt(src.pso, &x.xo, RECTL{100, 10, 164, 42}, POINTL{0, 0}, 0xCCCC, pco));
    {
        const QrixStream s = Decode();
        const auto im = Images(s);
        ASSERT_EQ(im.size(), 1u);
        EXPECT_EQ(im[0]->Int(1), 64);
        EXPECT_GT(s.Count("ClipPath"), 0u);
    }
    Clear();
    pdev->limits.cMaxClipPoints = 4;
    ASSERT_TRUE(Blt(src.pso, &x.xo, RECTL{100, 10, 164, 42}, POINTL{0, 0}, 0xCCCC, pco));
    const QrixStream s = Decode();
    const auto im = Images(s);
    ASSERT_EQ(im.size(), 2u);
    EXPECT_EQ(im[0]->Int(1), 20);  // 100..120
    EXPECT_EQ(im[1]->Int(1), 24);  // 140..164
    // The second image starts at source column 40.
    for (int xx = 0; xx < 24; ++xx) EXPECT_EQ(im[1]->bitmap.Get(xx, 0), Checker(40 + xx, 0)) << xx;
}

TEST_F(BitmapTest, AnImagePastThePrintableWidthIsCutThere) {
    MonoSource src(64, 8, [](LONG, LONG) { return true; });
    TableXlate x(kBlack, kWhite);
    ASSERT_TRUE(Blt(src.pso, &x.xo, RECTL{5980, 10, 6044, 18}, POINTL{0, 0}, 0xCCCC));
    const QrixStream s = Decode();
    const auto im = Images(s);
    ASSERT_EQ(im.size(), 1u);
    EXPECT_EQ(im[0]->Int(1), 6000 - 5980);
}

TEST_F(BitmapTest, CodedWhenWideTallAndAlignedElseRaw) {
    struct Case {
        LONG cx, cy, srcX;
        int type;
    } cases[] = {{64, 8, 0, 0x20}, {16, 8, 0, 0x00}, {64, 3, 0, 0x00}, {64, 8, 3, 0x00}};
    auto Stripes = [](LONG x, LONG y) { return (x / 8) % 2 == 0 || y == 5; };
    MonoSource src(80, 8, Stripes);
    TableXlate x(kBlack, kWhite);
    for (const Case& c : cases) {
        Clear();
        ASSERT_TRUE(Blt(src.pso, &x.xo, RECTL{0, 0, c.cx, c.cy}, POINTL{c.srcX, 0}, 0xCCCC));
        const QrixStream s = Decode();
        const auto im = Images(s);
        ASSERT_EQ(im.size(), 1u);
        EXPECT_EQ(im[0]->Int(0), c.type) << c.cx << " x " << c.cy << " from " << c.srcX;
        for (int y = 0; y < c.cy; ++y)
            for (int xx = 0; xx < c.cx; ++xx) ASSERT_EQ(im[0]->bitmap.Get(xx, y), Stripes(c.srcX + xx, y));
    }
}

// The ROP4 classes: nothing, a brush fill, a source image after its raster
// operation, the engine for masks and what the printer cannot do.
TEST_F(BitmapTest, TheRop4Classes) {
    MonoSource src(16, 16, Checker);
    MonoSource mask(16, 16, [](LONG x, LONG) { return x < 8; });
    TableXlate x(kBlack, kWhite);
    struct Case {
        ROP4 rop4;
        bool withMask;
        const char* drawn;  // the stream's drawing command, or "" for none
        bool engine;        // the engine drew into the target
    } cases[] = {
        {0xAAAA, false, "", false},      {0x5A5A, false, "FillRect", false}, {0xCCCC, false, "Image", false},
        {0x8888, false, "Image", false}, {0xB8B8, false, "Image", false},    {0x7777, false, "", true},
        {0xCCAA, true, "", true},        {0xAACC, true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rop4);
        Clear();
        memset(pso_->pvBits, 0xFF, pso_->cjBits);
        ResetPrinterStateCache(pdev);
        pdev->bDownloadReset = TRUE;
        EXPECT_TRUE(
            Blt(src.pso, &x.xo, RECTL{10, 10, 26, 26}, POINTL{0, 0}, c.rop4, nullptr, c.withMask ? mask.pso : nullptr));
        const QrixStream s = Decode();
        if (*c.drawn) {
            EXPECT_GT(s.Count(c.drawn), 0u);
        }
        EXPECT_EQ(s.Count("Image") > 0, std::string(c.drawn) == "Image");
        EXPECT_EQ(EngineInk() > 0, c.engine);
    }
}

// Below zoom 100 small sources go as printer-scaled images; others, and every
// source from 91 to 99 %, are stretched by the engine.
TEST_F(BitmapTest, TheZoomGate) {
    struct Case {
        WORD zoom;
        LONG cx, cy;
        bool image;
    } cases[] = {{100, 80, 8, true},  {95, 8, 8, false}, {70, 64, 64, true},
                 {70, 65, 10, false}, {40, 8, 8, false}, {150, 80, 8, true}};
    TableXlate x(kBlack, kWhite);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " % " << c.cx << " x " << c.cy);
        MonoSource src(c.cx, c.cy, Checker);
        Clear();
        memset(pso_->pvBits, 0xFF, pso_->cjBits);
        pdev->wZoomPct = c.zoom;
        EXPECT_TRUE(Blt(src.pso, &x.xo, RECTL{0, 0, c.cx, c.cy}, POINTL{0, 0}, 0xCCCC));
        const QrixStream s = Decode();
        const auto im = Images(s);
        EXPECT_EQ(!im.empty(), c.image);
        if (!im.empty() && c.zoom != 100) {
            EXPECT_EQ(im[0]->opcode, 0xF4);
            EXPECT_EQ(im[0]->Int(3), c.cx * c.zoom / 100);
        }
    }
}

TEST_F(BitmapTest, TheSquareCodeTest) {
    // 25 x 25 with a run of 7 black pixels in row 3.
    auto Symbol = [](int run) { return [run](LONG x, LONG y) { return y == 3 && x >= 4 && x < 4 + run; }; };
    MonoSource seven(25, 25, Symbol(7)), six(25, 25, Symbol(6));
    MonoSource wide(40, 25, Symbol(7));
    const DWORD opt = DXO_SQUARECODE;
    auto Mm = [](int mm) { return RECTL{0, 0, mm * 600 * 10 / 254, mm * 600 * 10 / 254}; };
    struct Case {
        DWORD opt;
        SURFOBJ* pso;
        RECTL dst;
        bool hit;
    } cases[] = {{opt, seven.pso, Mm(10), true}, {opt, seven.pso, Mm(70), false}, {0, seven.pso, Mm(10), false},
                 {opt, six.pso, Mm(10), false},  {opt, wide.pso, Mm(10), false},  {opt, seven.pso, Mm(1), false}};
    for (const Case& c : cases) {
        const RECTL r = c.dst;
        EXPECT_EQ(IsSquareCodeBitmap(c.opt, 600, c.pso, &r) != FALSE, c.hit) << r.right << " dots";
    }
    // The rows are read through the surface's own stride: a 20-pixel symbol
    // has rows of 4 bytes, whose padding byte is not part of the picture.
    MonoSource padded(20, 20, [](LONG, LONG) { return false; });
    for (LONG y = 0; y < 20; ++y) static_cast<BYTE*>(padded.pso->pvScan0)[y * padded.pso->lDelta + 3] = 0x00;
    const RECTL r = Mm(10);
    EXPECT_FALSE(IsSquareCodeBitmap(opt, 600, padded.pso, &r));
}

TEST_F(BitmapTest, RealizedBrushes) {
    const COLORREF colors[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
    XLATEOBJ* pxlo = eng::CreateTableXlate(colors, 2, nullptr);
    BRUSHOBJ* hatch = eng::CreateHatchBrush(nullptr, pso_, HS_CROSS, RGB(0, 0, 0), RGB(255, 255, 255));
    ASSERT_TRUE(DrvRealizeBrush(hatch, pso_, nullptr, nullptr, pxlo, HS_CROSS));
    const REALIZEDBRUSH* prb = static_cast<const REALIZEDBRUSH*>(hatch->pvRbrush);
    ASSERT_NE(prb, nullptr);
    EXPECT_EQ(prb->offColors, 32u);
    EXPECT_EQ(prb->cColors, 2u);
    EXPECT_EQ(prb->iHatch, static_cast<ULONG>(HS_CROSS));

    MonoSource pat(8, 8, [](LONG x, LONG y) { return x == y; });
    BRUSHOBJ* pattern = eng::CreateHatchBrush(nullptr, pso_, HS_CROSS, RGB(0, 0, 0), RGB(255, 255, 255));
    ASSERT_TRUE(DrvRealizeBrush(pattern, pso_, pat.pso, nullptr, pxlo, HS_DDI_MAX));
    prb = static_cast<const REALIZEDBRUSH*>(pattern->pvRbrush);
    ASSERT_NE(prb, nullptr);
    EXPECT_EQ(prb->offColors, 32u + 8 * 4);
    EXPECT_EQ(prb->sizlPattern.cx, 8);
    EXPECT_EQ(prb->abPattern[0], 0x7F);
    EXPECT_EQ(prb->abPattern[4], 0xBF);
    EXPECT_EQ(DrvDitherColor(nullptr, DM_DEFAULT, 0x808080, nullptr), static_cast<ULONG>(DCR_HALFTONE));
    eng::DeleteBrush(hatch);
    eng::DeleteBrush(pattern);
    eng::DeleteXlate(pxlo);
}

// While a colour pattern is captured, the halftoned 24 x 24 tile becomes
// pattern 1 (defined once while it stays the same) instead of an image.
TEST_F(BitmapTest, TheBrushCaptureDefinesTheTwentyFourPatternOnce) {
    TableXlate x(kBlack, kWhite);
    MonoSource a(24, 24, [](LONG xx, LONG y) { return (xx + y) % 4 == 0; });
    MonoSource b(24, 24, [](LONG xx, LONG) { return xx % 2 == 0; });
    pdev->dwDevState |= PDEVSTATE_BRUSHCAPTURE;
    const RECTL dst = {0, 0, 24, 24}, src = {0, 0, 24, 24};
    ASSERT_TRUE(IsBlackWhiteXlate(pdev, a.pso, &x.xo));
    for (SURFOBJ* pso : {a.pso, a.pso, b.pso}) ASSERT_TRUE(WriteMonoImage(pdev, pso, nullptr, &dst, &src));
    const QrixStream s = Decode();
    EXPECT_EQ(s.Count("Image"), 0u);
    EXPECT_EQ(s.Count("DefinePattern"), 2u) << "the first tile once, the changed one again";
    EXPECT_EQ(s.Count("SelectPattern"), 3u);
    const QrixCommand* def = s.Find("DefinePattern");
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->bytes.size(), 72u);
    EXPECT_EQ(def->bytes[0], 0x88);  // row 0: pixels 0, 4, ... black
    EXPECT_EQ(s.Count("PatternSetGray"), 1u);
    EXPECT_EQ(s.Count("PatternClearGray"), 1u);

    // The 8 x 8 form takes the first byte of the first eight rows.
    Clear();
    ResetPrinterStateCache(pdev);
    pdev->dm.ext.dwOptions |= DXO_PATTERN8X8;
    ASSERT_TRUE(WriteMonoImage(pdev, a.pso, nullptr, &dst, &src));
    const QrixStream s8 = Decode();
    def = s8.Find("DefinePattern");
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->bytes.size(), 8u);
    EXPECT_EQ(def->bytes[1], 0x11);  // row 1: pixels 3 and 7
}

}  // namespace
