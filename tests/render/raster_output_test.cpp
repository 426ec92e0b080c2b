// The raster writers and the band scan: white rows never reach the printer,
// images of at most an inch of rows, the band's white-is-1 rows inverted, the
// command form by resolution and zoom, placement and the cut at the printable
// width, the turn for a turned cell, and the command's size limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "alloc_list.h"
#include "emit_fixture.h"
#include "last_sent.h"
#include "raster.h"
#include "render_fixture.h"

namespace {

// A band bitmap: rows of stride bytes, 1 = white.
struct Band {
    DWORD stride, rows;
    std::vector<uint8_t> bits;
    Band(DWORD s, DWORD r) : stride(s), rows(r), bits(static_cast<size_t>(s) * r, 0xFF) {}
    void Black(DWORD x, DWORD y) { bits[static_cast<size_t>(y) * stride + x / 8] &= ~(0x80 >> (x % 8)); }
    uint8_t* Row(DWORD y) { return bits.data() + static_cast<size_t>(y) * stride; }
};

// A banding-mode PDEV at 600 dpi with an ALLOCLIST for the work buffers.
void SetUpBandingPdev(PDEV* p, WORD wDpi) {
    p->pAllocList = CreateAllocList();
    p->dwDevState |= PDEVSTATE_BANDING;
    p->dm.dm.dmPrintQuality = static_cast<SHORT>(wDpi);
    p->cxPrintDots = 4961;
    p->cyPrintDots = 7016;
    p->prForm.rclPrintable = {4000, 4000, 206000, 293000};
    p->prSheet.rclPrintable = p->prForm.rclPrintable;
    p->bSheetBlank = TRUE;
}

class RasterTest : public EmitterTest {
protected:
    void SetUp() override {
        EmitterTest::SetUp();
        SetUpBandingPdev(pdev, 600);
    }
    void TearDown() override {
        DestroyAllocList(pdev->pAllocList);
        EmitterTest::TearDown();
    }
    void SetDpi(WORD wDpi) { pdev->dm.dm.dmPrintQuality = static_cast<SHORT>(wDpi); }
    std::vector<const QrixCommand*> Images(const QrixStream& s) { return s.FindAll("Image"); }
};

TEST_F(RasterTest, AllWhiteBitmapWritesNothing) {
    Band b(8, 50);
    ScanBandRows(pdev, b.bits.data(), b.stride, b.rows, BANDTARGET_PAGE);
    EXPECT_EQ(Hex(Bytes()), "") << "no raster command, raster operation or move for a white page";
    EXPECT_TRUE(pdev->bSheetBlank);
}

TEST_F(RasterTest, BlankRowsAreSkippedAndEachRunBecomesOneImage) {
    Band b(4, 20);
    for (DWORD y = 5; y < 8; ++y) b.Black(3, y);
    b.Black(31, 12);
    // Padding bits count: a row whose only dark bit lies beyond a narrower
    // image width is still not white.
    ScanBandRows(pdev, b.bits.data(), b.stride, b.rows, BANDTARGET_PAGE);
    QrixStream s = Decode();
    auto images = Images(s);
    ASSERT_EQ(images.size(), 2u) << s.ErrorText();
    EXPECT_EQ(images[0]->Int(1), 32) << "width = stride x 8";
    EXPECT_EQ(images[0]->Int(2), 3) << "rows 5-7";
    EXPECT_EQ(images[0]->pen, (QrixPoint{0, 5})) << "placed at its first row";
    EXPECT_EQ(images[1]->Int(2), 1) << "row 12";
    EXPECT_EQ(images[1]->pen, (QrixPoint{0, 12}));
    // The raster operation goes once, ahead of the first image.
    EXPECT_EQ(s.Count("RasterOp"), 1u);
    const QrixCommand* rop = s.Find("RasterOp");
    ASSERT_NE(rop, nullptr);
    EXPECT_EQ(rop->Int(0), 0xEE);
    EXPECT_EQ(rop->Int(1), 0xEE);
    EXPECT_LT(s.IndexOf("RasterOp"), s.IndexOf("Image"));
    EXPECT_FALSE(pdev->bSheetBlank);
}

TEST_F(RasterTest, ImageOfTheBandIsInvertedSoBlackIsOne) {
    Band b(4, 1);
    uint8_t* r = b.Row(0);
    r[0] = 0x00;  // black in the band
    r[1] = 0xFF;
    r[2] = 0x0F;
    r[3] = 0xF0;
    WriteBandRaster(pdev, 32, 1, 0, b.Row(0), 4);
    QrixStream s = Decode();
    const QrixCommand* img = s.Find("Image");
    ASSERT_NE(img, nullptr) << s.ErrorText();
    ASSERT_TRUE(img->hasBitmap);
    EXPECT_EQ(img->bitmap.Row(0), "########"
                                  "........"
                                  "####...."
                                  "....####");
    // Coded against a row of zeros the row takes 41 FF 01 42 F0 0F 80, more
    // than its 4 bytes: it goes raw, inverted.
    EXPECT_EQ(Hex(s.Raw(*img)), "F2 00 00 00 00 20 00 01 00 00 00 04 FF 00 F0 0F");

    // A row that codes smaller: changed FF x 8 against zeros, 8 unchanged, end.
    Clear();
    Band d(16, 1);
    for (DWORD x = 0; x < 64; ++x) d.Black(x, 0);
    WriteBandRaster(pdev, 128, 1, 0, d.Row(0), 16);
    QrixStream s2 = Decode();
    img = s2.Find("Image");
    ASSERT_NE(img, nullptr) << s2.ErrorText();
    EXPECT_EQ(Hex(s2.Raw(*img)), "F2 00 00 20 00 80 00 01 00 00 00 04 88 FF 08 80");
}

TEST_F(RasterTest, ImageOfAtMostTwoBytesIsRaw) {
    Band b(2, 1);
    b.Black(0, 0);
    WriteBandRaster(pdev, 16, 1, 0, b.Row(0), 2);
    QrixStream s = Decode();
    const QrixCommand* img = s.Find("Image");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(Hex(s.Raw(*img)), "F2 00 00 00 00 10 00 01 00 00 00 02 80 00");
}

TEST_F(RasterTest, TallRunsAreCutIntoImagesOfAnInch) {
    // 1300 dark rows at 600 dpi: 600 + 600 + 100 rows.
    Band b(1, 1300);
    for (DWORD y = 0; y < b.rows; ++y) b.Black(0, y);
    ScanBandRows(pdev, b.bits.data(), b.stride, b.rows, BANDTARGET_PAGE);
    QrixStream s = Decode();
    auto images = Images(s);
    ASSERT_EQ(images.size(), 3u) << s.ErrorText();
    EXPECT_EQ(images[0]->Int(2), 600);
    EXPECT_EQ(images[1]->Int(2), 600);
    EXPECT_EQ(images[1]->pen.y, 600);
    EXPECT_EQ(images[2]->Int(2), 100);
    EXPECT_EQ(images[2]->pen.y, 1200);
}

struct FormCase {
    WORD dpi;
    WORD zoom;
    int cmd;     // 0xF2 or 0xF4
    int dw, dh;  // destination of a 16 x 3 image
};

TEST_F(RasterTest, CommandFormByResolutionAndZoom) {
    const FormCase cases[] = {
        {240, 100, 0xF2, 16, 3}, {400, 100, 0xF2, 16, 3}, {600, 100, 0xF2, 16, 3}, {1200, 100, 0xF2, 16, 3},
        {300, 100, 0xF4, 32, 6}, {200, 100, 0xF4, 32, 6}, {600, 150, 0xF4, 24, 4},  // floor(16 x 1.5), floor(3 x 1.5)
        {300, 150, 0xF4, 48, 8},  // the band writer doubles floor(W x Z / 100)
    };
    for (const FormCase& c : cases) {
        Clear();
        ResetPrinterStateCache(pdev);
        pdev->dwDevState &= ~PDEVSTATE_DOUBLED;
        pdev->cCoordMul = 1;
        pdev->wScaleDpi = 0;
        SetDpi(c.dpi);
        pdev->wZoomPct = c.zoom;
        Band b(2, 3);
        b.Black(1, 0);
        b.Black(9, 2);
        WriteBandRaster(pdev, 16, 3, 0, b.bits.data(), 6);
        QrixStream s = Decode();
        const QrixCommand* img = s.Find("Image");
        ASSERT_NE(img, nullptr) << c.dpi << " dpi zoom " << c.zoom << ": " << s.ErrorText();
        EXPECT_EQ(img->opcode, c.cmd) << c.dpi << " dpi zoom " << c.zoom;
        EXPECT_EQ(img->Int(3), c.dw) << "destination width at " << c.dpi << " dpi zoom " << c.zoom;
        EXPECT_EQ(img->Int(4), c.dh) << "destination height at " << c.dpi << " dpi zoom " << c.zoom;
        EXPECT_EQ(pdev->wZoomPct, c.zoom) << "the zoom is given back";
    }
}

TEST_F(RasterTest, ImageBelowThePrintableHeightIsDropped) {
    Band b(2, 2);
    b.Black(0, 0);
    WriteBandRaster(pdev, 16, 2, static_cast<LONG>(pdev->cyPrintDots) + 1, b.bits.data(), 4);
    QrixStream s = Decode();
    EXPECT_EQ(s.Count("Image"), 0u);
    EXPECT_TRUE(pdev->bSheetBlank);
}

TEST_F(RasterTest, ImagePastTheRightEdgeIsCutToThePrintableWidth) {
    pdev->cxPrintDots = 20;
    Band b(4, 2);
    b.Black(0, 0);
    b.Black(19, 1);
    b.Black(25, 1);  // beyond the printable width: cut off
    WriteBandRaster(pdev, 32, 2, 0, b.bits.data(), 8);
    QrixStream s = Decode();
    const QrixCommand* img = s.Find("Image");
    ASSERT_NE(img, nullptr) << s.ErrorText();
    EXPECT_EQ(img->Int(1), 20) << "width cut to PW - px";
    ASSERT_TRUE(img->hasBitmap);
    EXPECT_EQ(img->bitmap.stride, 3) << "rows of ceil(20 / 8) bytes";
    EXPECT_EQ(img->bitmap.Row(1), "...................#");
}

TEST_F(RasterTest, SizeLimitsOfTheCommand) {
    // 65535 pixels is the widest image the command holds.
    pdev->cxPrintDots = 70000;
    Band wide(8192, 1);
    for (DWORD x = 0; x < 65535; ++x) wide.Black(x, 0);
    WriteBandRaster(pdev, 65535, 1, 0, wide.bits.data(), 8192);
    QrixStream s = Decode();
    const QrixCommand* img = s.Find("Image");
    ASSERT_NE(img, nullptr) << s.ErrorText();
    EXPECT_EQ(img->Int(1), 65535);
    EXPECT_EQ(img->Int(0), 0x20) << "delta-row coded";

    // Doubled at 300 dpi a 40000-pixel image would need a destination of
    // 80000: the 16-bit field cannot say it, so the image is not sent.
    Clear();
    SetDpi(300);
    pdev->cxPrintDots = 50000;
    Band over(5000, 1);
    over.Black(0, 0);
    WriteBandRaster(pdev, 40000, 1, 0, over.bits.data(), 5000);
    QrixStream s2 = Decode();
    EXPECT_EQ(s2.Count("Image"), 0u) << "no wrapped destination size";
}

TEST_F(RasterTest, CellImageStandsAtTheCellOriginPlusMarginAndRow) {
    pdev->dm.ext.wNup = 2;
    pdev->wZoomPct = 50;
    pdev->arcCell[0] = {100, 200, 3000, 2200};
    pdev->ptlMargin = {10, 20};
    Band b(1, 1);
    b.Black(0, 0);
    WriteRasterImage(pdev, 8, 1, 0, 30, b.bits.data(), 1);
    QrixStream s = Decode();
    const QrixCommand* img = s.Find("Image");
    ASSERT_NE(img, nullptr) << s.ErrorText();
    EXPECT_EQ(img->opcode, 0xF2);
    EXPECT_EQ(img->pen, (QrixPoint{110, 250})) << "cell left + margin x, cell top + margin y + row";
}

TEST_F(RasterTest, DoubledZoomedSizesDifferBetweenBandAndCellWriters) {
    // 300 dpi, zoom 150, a 3 x 1 image: the band writer doubles floor(3 x 1.5)
    // = 4 to 8; the cell writer takes floor(2 x 3 x 1.5) = 9.
    SetDpi(300);
    pdev->wZoomPct = 150;
    Band b(1, 1);
    b.Black(0, 0);
    WriteBandRaster(pdev, 3, 1, 0, b.bits.data(), 1);
    QrixStream s = Decode();
    const QrixCommand* img = s.Find("Image");
    ASSERT_NE(img, nullptr) << s.ErrorText();
    EXPECT_EQ(img->Int(3), 8) << "band writer destination width";
    EXPECT_EQ(img->Int(4), 2) << "band writer destination height: 2 x floor(1.5)";

    Clear();
    pdev->dm.ext.wNup = 2;
    Band c(1, 1);
    c.Black(0, 0);
    WriteRasterImage(pdev, 3, 1, 0, 0, c.bits.data(), 1);
    QrixStream s2 = Decode();
    img = s2.Find("Image");
    ASSERT_NE(img, nullptr) << s2.ErrorText();
    EXPECT_EQ(img->Int(3), 9) << "cell writer destination width";
    EXPECT_EQ(img->Int(4), 3) << "cell writer destination height: floor(2 x 1.5)";
}

TEST_F(RasterTest, WithoutMemoryImagesGoRawAndTurnedImagesAreNotSent) {
    PALLOCLIST pList = pdev->pAllocList;
    pdev->pAllocList = nullptr;  // every allocation fails
    Band b(16, 2);
    for (DWORD x = 0; x < 128; ++x) b.Black(x, 0);
    WriteBandRaster(pdev, 128, 2, 0, b.bits.data(), 32);
    QrixStream s = Decode();
    const QrixCommand* img = s.Find("Image");
    ASSERT_NE(img, nullptr) << "an allocation failure never stops output";
    EXPECT_EQ(img->Int(0), 0x00) << "raw rows without the work buffer";
    EXPECT_EQ(img->Int(2), 2);

    Clear();
    TurnCell();
    RotateMonoBitmap(pdev, 8, 2, 0, 0, 1, b.bits.data());
    EXPECT_EQ(Decode().Count("Image"), 0u) << "no turned copy, no image";
    pdev->pAllocList = pList;
}

TEST_F(RasterTest, TurnedCellImageIsTurnedAQuarter) {
    TurnCell();
    pdev->wZoomPct = 50;
    pdev->arcCell[0] = {100, 200, 3000, 2200};
    // Source 8 x 2 pixels, one black pixel at column 2 of row 1.
    Band b(1, 2);
    b.Black(2, 1);
    RotateMonoBitmap(pdev, 8, 2, 0, 0, 1, b.bits.data());
    QrixStream s = Decode();
    const QrixCommand* img = s.Find("Image");
    ASSERT_NE(img, nullptr) << s.ErrorText();
    EXPECT_EQ(img->Int(1), 2) << "turned width = source rows";
    EXPECT_EQ(img->Int(2), 8) << "turned height = source width";
    ASSERT_TRUE(img->hasBitmap);
    // Source (column c, row r) lands at turned row 7 - c, column r.
    EXPECT_EQ(img->bitmap.CountInk(), 1);
    EXPECT_TRUE(img->bitmap.Get(1, 5));
}

// A band surface as the engine makes it: a top-down 1-bpp bitmap over Band's rows.
struct BandSurface {
    HBITMAP hbm = nullptr;
    SURFOBJ* pso = nullptr;
    BandSurface(Band& b, LONG cx) {
        hbm = EngCreateBitmap(SIZEL{cx, static_cast<LONG>(b.rows)}, static_cast<LONG>(b.stride), BMF_1BPP,
                              BMF_TOPDOWN | BMF_USERMEM, b.bits.data());
        if (hbm != nullptr) pso = EngLockSurface(reinterpret_cast<HSURF>(hbm));
    }
    ~BandSurface() {
        if (pso != nullptr) EngUnlockSurface(pso);
        if (hbm != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    }
};

TEST_F(RasterTest, BelowFullSizeThePageIsStretchedBeforeTheScan) {
    // 64 x 40 page, rows 10-19 black in columns 0-15; at 50 % the scaled
    // page is 32 x 20 with rows 5-9 black in columns 0-7.
    Band b(8, 40);
    for (DWORD y = 10; y < 20; ++y) {
        for (DWORD x = 0; x < 16; ++x) b.Black(x, y);
    }
    BandSurface surf(b, 64);
    ASSERT_NE(surf.pso, nullptr);
    pdev->wZoomPct = 50;
    ASSERT_TRUE(WriteBandBitmap(pdev, surf.pso));
    QrixStream s = Decode();
    auto images = Images(s);
    ASSERT_EQ(images.size(), 1u) << s.ErrorText();
    EXPECT_EQ(images[0]->opcode, 0xF2) << "the scaled page goes at its natural size";
    EXPECT_EQ(images[0]->Int(1), 32) << "rows of ceil(32 / 8) bytes";
    EXPECT_EQ(images[0]->Int(2), 5);
    EXPECT_EQ(images[0]->pen.y, 5);
    ASSERT_TRUE(images[0]->hasBitmap);
    EXPECT_EQ(images[0]->bitmap.Row(0), "########........................");
}

TEST_F(RasterTest, FullSizePageIsScannedInPlace) {
    Band b(8, 30);
    b.Black(5, 7);
    BandSurface surf(b, 64);
    ASSERT_NE(surf.pso, nullptr);
    ASSERT_TRUE(WriteBandBitmap(pdev, surf.pso));
    QrixStream s = Decode();
    auto images = Images(s);
    ASSERT_EQ(images.size(), 1u) << s.ErrorText();
    EXPECT_EQ(images[0]->pen.y, 7);
    EXPECT_EQ(images[0]->Int(1), 64);
}

// The scan through a page larger than the output buffer, on the spool sink.
class RasterSpoolTest : public RenderPrinterTest {
protected:
    void SetUp() override {
        RenderPrinterTest::SetUp();
        ASSERT_TRUE(InstallModel("K4A20"));
        ASSERT_TRUE(StartJob());
    }
};

TEST_F(RasterSpoolTest, PageOfNoiseGoesOutRawAndDecodesBack) {
    StreamPdev pdev(m_hPrinter);
    pdev->wZoomPct = 100;
    pdev->cCoordMul = 1;
    pdev->dm.ext.wNup = 1;
    SetUpBandingPdev(pdev.get(), 600);
    ResetPrinterStateCache(pdev.get());
    Band b(128, 700);
    uint32_t v = 12345;
    for (auto& byte : b.bits) {
        v = v * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(v >> 16);
    }
    std::vector<uint8_t> expect(b.bits);
    for (auto& byte : expect) byte = static_cast<uint8_t>(~byte);
    ScanBandRows(pdev.get(), b.bits.data(), b.stride, b.rows, BANDTARGET_PAGE);
    ASSERT_TRUE(FlushSpoolData(pdev.get()));
    QrixStream s = QrixDecode(Captured());
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    auto images = s.FindAll("Image");
    ASSERT_EQ(images.size(), 2u) << "600 rows, then 100";
    EXPECT_EQ(images[0]->Int(0), 0x00) << "noise does not code smaller: raw rows";
    std::vector<uint8_t> got = images[0]->bitmap.bits;
    got.insert(got.end(), images[1]->bitmap.bits.begin(), images[1]->bitmap.bits.end());
    EXPECT_TRUE(got == expect) << "decoded rows differ from the inverted band";
    DestroyAllocList(pdev->pAllocList);
}

}  // namespace
