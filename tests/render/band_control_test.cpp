// Band control through the GDI layer and on a band surface of its own: white
// rows never reach the printer, two separate bars make two images, the band
// is white again after the page, a surface that is not a bitmap is refused,
// and a second document on the same device context starts a new job.
#include <quillctl/spooler.h>

#include <vector>

#include "page_control.h"
#include "pjl_job_fixture.h"
#include "qrix.h"
#include "render_fixture.h"

namespace {

// Checks how a page is cut into bands by counting commands in the decoded printer stream. One
// fixture draws through GDI calls on an installed printer and decodes the captured spooler writes.
// The other calls the driver's banding entry points directly on a hand-built surface, so it can
// also inspect the band's own bytes and the job state flags between calls.
const char16_t kPrinter[] = u"ZEV Quillstream K4A20 QRIX";

class BandControlTest : public RenderPrinterTest {
protected:
    void SetUp() override {
        RenderPrinterTest::SetUp();
        ASSERT_TRUE(InstallModel("K4A20"));
        // Has to be on before a document starts, since the tests decode what Captured() returns.
        QuillSpoolerCaptureWrites(TRUE);
        dm = JobDevmode(600, TRUE);
        // One copy and one page per sheet keep the expected counts simple: each page drawn should
        // give one FormFeed.
        dm.dm.dmCopies = 1;
        dm.ext.wNup = 1;
        dm.ext.dwFeatures &= ~(DXF_COLLATE | DXF_PRINTBLANKPAGES);
    }
    HDC Open() {
        HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dm);
        // A non-void function cannot use ASSERT_NE, so a failure is only recorded here and each
        // caller must stop on a null handle itself.
        EXPECT_NE(hdc, nullptr) << "CreateDCW, error " << GetLastError();
        return hdc;
    }
    static int StartDocument(HDC hdc) {
        DOCINFOW di = {};
        di.cbSize = sizeof di;
        di.lpszDocName = u"bands";
        return StartDocW(hdc, &di);
    }
    DRVDEVMODE dm;
};

TEST_F(BandControlTest, TwoBarsFarApartGoOutAsTwoImagesAtTheirRows) {
    HDC hdc = Open();
    ASSERT_NE(hdc, nullptr);
    ASSERT_GT(StartDocument(hdc), 0);
    StartPage(hdc);
    PatBlt(hdc, 0, 0, 800, 11, BLACKNESS);
    // The bars cover rows 0 to 10 and 5000 to 5010, which leaves 4989 white rows between them.
    PatBlt(hdc, 0, 5000, 800, 11, BLACKNESS);
    EXPECT_GT(EndPage(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    const QrixStream s = QrixDecode(Captured());
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    const std::vector<const QrixCommand*> images = s.FindAll("Image");
    ASSERT_EQ(images.size(), 2u) << "the white rows between the bars are skipped";
    EXPECT_EQ(images[0]->Int(2), 11) << "rows of the first image";
    EXPECT_EQ(images[1]->Int(2), 11) << "rows of the second image";
    EXPECT_EQ(s.Count("FormFeed"), 1u);
}

TEST_F(BandControlTest, ASecondDocumentOnTheSameDeviceContextIsANewJob) {
    HDC hdc = Open();
    ASSERT_NE(hdc, nullptr);
    for (int doc = 0; doc < 2; ++doc) {
        ASSERT_GT(StartDocument(hdc), 0);
        StartPage(hdc);
        PatBlt(hdc, 10, 10, 100, 100, BLACKNESS);
        EXPECT_GT(EndPage(hdc), 0);
        EXPECT_GT(EndDoc(hdc), 0);
    }
    DeleteDC(hdc);
    const QrixStream s = QrixDecode(Captured());
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    // Two per document, so 2 x 2 = 4; fewer would mean the second document had continued the first
    // job.
    EXPECT_EQ(s.Count("UniversalExit"), 4u) << "header and end of job for each document";
    EXPECT_EQ(s.Count("PaperSelect"), 4u) << "each document's page setup and trailer";
    EXPECT_EQ(s.Count("FormFeed"), 2u);
}

class BandSurfaceTest : public JobStreamTest {};

TEST_F(BandSurfaceTest, TheBandIsWhiteAfterThePageAndANonBitmapSurfaceIsRefused) {
    pdev->dm.ext.wNup = 1;
    pdev->wZoomPct = 100;
    pdev->dwDevState |= PDEVSTATE_BANDING;
    pdev->bSheetBlank = TRUE;
    pdev->cxPrintDots = 4764;  // A4's printable page at 600 dpi
    pdev->cyPrintDots = 6779;
    // 16 bytes a row give 128 pixels, times 40 rows. Starting black proves that DrvStartBanding
    // does the whitening checked below.
    std::vector<BYTE> bits(16 * 40, 0x00);  // black everywhere
    SURFOBJ so = {};
    so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    so.iType = STYPE_BITMAP;
    so.sizlBitmap = SIZEL{128, 40};
    so.lDelta = 16;
    so.cjBits = static_cast<ULONG>(bits.size());
    so.pvBits = bits.data();
    so.pvScan0 = bits.data();

    // Starts away from the origin so that the reset to 0, 0 is visible.
    POINTL org = {5, 5};
    ASSERT_TRUE(DrvStartBanding(&so, &org));
    EXPECT_EQ(org.x, 0);
    EXPECT_EQ(org.y, 0);
    for (BYTE b : bits) ASSERT_EQ(b, 0xFF) << "the band starts white";
    std::fill(bits.begin(), bits.begin() + 32, 0x00);  // two black rows
    // Set by hand because this test calls no page-start function first.
    pdev->dwJobState |= JOBSTATE_PAGENOTSET | JOBSTATE_SHEETENDOWED;
    ASSERT_TRUE(DrvNextBand(&so, &org));
    // An origin of -1, -1 is how the driver tells GDI that no bands remain.
    EXPECT_EQ(org.x, -1);
    EXPECT_EQ(org.y, -1);
    for (BYTE b : bits) ASSERT_EQ(b, 0xFF) << "the band is erased after it is sent";
    const QrixStream s = DecodeOutput();
    EXPECT_EQ(s.Count("Image"), 1u);
    EXPECT_EQ(s.Count("FormFeed"), 1u);
    EXPECT_FALSE(pdev->dwJobState & JOBSTATE_SHEETENDOWED);
    EXPECT_TRUE(pdev->dwJobState & JOBSTATE_PAGEBANDED);
    // DrvSendPage after the band ends no second sheet.
    ASSERT_TRUE(DrvSendPage(&so));
    EXPECT_EQ(DecodeOutput().Count("FormFeed"), 0u);

    // Only the type changes, so the refusal can come from nothing else in the surface.
    so.iType = STYPE_DEVICE;
    SetLastError(0);
    EXPECT_FALSE(DrvNextBand(&so, &org));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
