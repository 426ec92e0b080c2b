// A PDEV made and destroyed through the GDI layer, as an application makes a
// printer device context: CreateDCW loads the installed rendering module and
// runs DrvEnableDriver, DrvEnablePDEV, DrvCompletePDEV and DrvEnableSurface;
// DeleteDC takes it all down again.
#include <quillctl/kernel.h>

#include "render_fixture.h"

namespace {

class GdiLayerTest : public RenderPrinterTest, public ::testing::WithParamInterface<const char*> {
protected:
    // One device context in the mode, with the caps GDI reports from GDIINFO.
    void MakeAndDelete(const std::u16string& printer, BOOL bBanding, int* pnHorzRes, int* pnTechnology) {
        DRVDEVMODE dm = JobDevmode(600, bBanding);
        HDC hdc = CreateDCW(nullptr, printer.c_str(), nullptr, &dm.dm);
        ASSERT_NE(hdc, nullptr) << "CreateDCW, error " << GetLastError();
        *pnHorzRes = GetDeviceCaps(hdc, HORZRES);
        *pnTechnology = GetDeviceCaps(hdc, TECHNOLOGY);
        EXPECT_TRUE(DeleteDC(hdc));
    }
};

TEST_P(GdiLayerTest, APdevInEachModeLeavesNoAllocationBehind) {
    const std::string model = GetParam();
    ASSERT_TRUE(InstallModel(model));
    const std::u16string printer = u"ZEV Quillstream " + std::u16string(model.begin(), model.end()) + u" QRIX";
    for (BOOL bBanding : {FALSE, TRUE}) {
        SCOPED_TRACE(bBanding ? "banding mode" : "vector mode");
        int nHorzRes = 0, nTechnology = 0;
        // The first device context also loads the module and caches its
        // model data; the second must cost nothing that stays.
        MakeAndDelete(printer, bBanding, &nHorzRes, &nTechnology);
        const size_t cBefore = QuillHeapLiveBlocks();
        MakeAndDelete(printer, bBanding, &nHorzRes, &nTechnology);
        EXPECT_EQ(QuillHeapLiveBlocks(), cBefore) << "live heap blocks after DeleteDC";
        EXPECT_EQ(nTechnology, DT_RASPRINTER);
        EXPECT_EQ(nHorzRes, 4763) << "A4's printable width at 600 dpi";
    }
}

INSTANTIATE_TEST_SUITE_P(Models, GdiLayerTest, ::testing::Values("K4A20", "K4A40", "K4A60"));

class GdiLayerPageShapeTest : public RenderPrinterTest {};

TEST_F(GdiLayerPageShapeTest, ALandscapePageIsLandscapeShapedForTheApplication) {
    // A4 at 600 dpi: portrait 4233 um margins; landscape 297 mm across with
    // 4233 um at the left and 5 mm at the top (the model's landscape row turned).
    ASSERT_TRUE(InstallModel("K4A40"));
    const struct {
        SHORT orientation;
        int horzRes, vertRes, physWidth, physHeight, offX, offY;
    } cases[] = {
        {DMORIENT_PORTRAIT, 4763, 6818, 4963, 7018, 100, 100},
        {DMORIENT_LANDSCAPE, 6800, 4745, 7018, 4963, 100, 120},
    };
    for (const auto& c : cases) {
        for (BOOL bBanding : {FALSE, TRUE}) {
            SCOPED_TRACE(std::string(c.orientation == DMORIENT_LANDSCAPE ? "landscape" : "portrait") +
                         (bBanding ? ", banding" : ", vector"));
            DRVDEVMODE dm = JobDevmode(600, bBanding);
            dm.dm.dmOrientation = c.orientation;
            dm.dm.dmFields |= DM_ORIENTATION;
            HDC hdc = CreateDCW(nullptr, u"ZEV Quillstream K4A40 QRIX", nullptr, &dm.dm);
            ASSERT_NE(hdc, nullptr) << "CreateDCW, error " << GetLastError();
            EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), c.horzRes);
            EXPECT_EQ(GetDeviceCaps(hdc, VERTRES), c.vertRes);
            EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALWIDTH), c.physWidth);
            EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALHEIGHT), c.physHeight);
            EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALOFFSETX), c.offX);
            EXPECT_EQ(GetDeviceCaps(hdc, PHYSICALOFFSETY), c.offY);
            EXPECT_TRUE(DeleteDC(hdc));
        }
    }
}

}  // namespace
