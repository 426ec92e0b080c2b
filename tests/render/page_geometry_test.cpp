// Job settings of a PDEV on the K4A20 at 600 dpi: the form and the paper
// printed on, the zoom, the N-up cells and margins, the layout shifts, the
// printable size, colour settings and the TrueType substitution table.
#include <cstring>

#include "job_settings.h"
#include "page_geometry.h"
#include "paper_table.h"
#include "render_fixture.h"

namespace {

// A4 of the model's portrait table: 210000 x 297000, printable 4233..205767
// by 4233..292767 micrometres.
const RECTL kA4Portrait = {4233, 4233, 205767, 292767};
// The landscape page: the model's landscape row turned, 297 mm across.
const RECTL kA4Landscape = {4233, 5000, 292000, 205767};

// RECTL has no equality operator, so the tests compare rectangles as text; a failed check then
// prints all four edges of both sides.
std::string Rect(const RECTL& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// The fixture holds one PDEV at a time in m_pPdev. A test that needs another must disable the
// first before calling Make again, because Make overwrites the pointer without releasing what it
// held.
class PageGeometryTest : public RenderPrinterTest {
protected:
    // The model goes in after the base fixture is up and before any PDEV is enabled. A failed
    // install is a fatal failure, so the test body does not run, but TearDown still does.
    void SetUp() override {
        RenderPrinterTest::SetUp();
        ASSERT_TRUE(InstallRenderModel("K4A20"));
    }
    // Disables the PDEV while the base fixture is still up. The null check covers a test that made
    // none or that released its own; such a test has to clear m_pPdev, or the same PDEV would be
    // disabled twice.
    void TearDown() override {
        if (m_pPdev != nullptr) DrvDisablePDEV(reinterpret_cast<DHPDEV>(m_pPdev));
        RenderPrinterTest::TearDown();
    }
    // Uses EXPECT_NE because the fatal assertions of GoogleTest cannot stand in a function that
    // returns a value. A failure here therefore does not stop the test, and callers assert on the
    // returned pointer before using it.
    PDEV* Make(WORD wOrientation = DMORIENT_PORTRAIT) {
        DRVDEVMODE dm = JobDevmode(600, FALSE);
        dm.dm.dmOrientation = static_cast<SHORT>(wOrientation);
        m_pPdev = EnablePdev(&dm.dm);
        EXPECT_NE(m_pPdev, nullptr);
        return m_pPdev;
    }
    PDEV* m_pPdev = nullptr;
};

// The landscape rectangle is not the portrait one with its axes exchanged: it leaves 5000 at the
// top and 297000 - 292000 = 5000 on the right, against 4233 on every side in portrait. That is why
// its dot counts, 6801 by 4746, are not 6819 by 4764.
TEST_F(PageGeometryTest, A4PortraitAndLandscape) {
    const struct {
        WORD wOrientation;
        DWORD cx, cy;  // the page's size, micrometres
        RECTL rclPrintable;
        MODELTABLE iTable;
        DWORD cxPrintDots, cyPrintDots;  // printable size in dots + 1
    } cases[] = {
        {DMORIENT_PORTRAIT, 210000, 297000, kA4Portrait, MT_FORMPORT, 4764, 6819},
        {DMORIENT_LANDSCAPE, 297000, 210000, kA4Landscape, MT_FORMLAND, 6801, 4746},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wOrientation == DMORIENT_PORTRAIT ? "portrait" : "landscape");
        PDEV* pPdev = Make(c.wOrientation);
        ASSERT_NE(pPdev, nullptr);
        // All the expected sizes below are those of A4, so another form name makes the rest of the
        // row meaningless and ends the test.
        ASSERT_EQ(std::u16string(pPdev->dm.dm.dmFormName), u"A4");
        EXPECT_EQ(pPdev->iPaperTable, c.iTable);
        // The form and the sheet are separate records that happen to hold the same paper in this
        // job; each is checked so that a difference between them shows.
        for (const PAPERRECORD* pr : {&pPdev->prForm, &pPdev->prSheet}) {
            EXPECT_EQ(std::u16string(pr->szName), u"A4");
            EXPECT_EQ(pr->dwPaperCode, 101u);
            EXPECT_EQ(pr->sizPaper.cx, c.cx);
            EXPECT_EQ(pr->sizPaper.cy, c.cy);
            EXPECT_EQ(Rect(pr->rclPrintable), Rect(c.rclPrintable));
        }
        EXPECT_EQ(pPdev->wZoomPct, 100);
        EXPECT_EQ(pPdev->cxPrintDots, c.cxPrintDots);
        EXPECT_EQ(pPdev->cyPrintDots, c.cyPrintDots);
        // The page rectangle starts at 0,0 in the corner of the printable area, not of the paper.
        // The casts are needed because a DWORD variable may not be narrowed to LONG inside braces.
        const RECTL rclPage = {0, 0, static_cast<LONG>(c.cxPrintDots), static_cast<LONG>(c.cyPrintDots)};
        EXPECT_EQ(Rect(pPdev->rclPageDots), Rect(rclPage)) << "rclPageDots";
        EXPECT_EQ(Rect(pPdev->rclClipBounds), Rect(rclPage)) << "rclClipBounds";
        // Released inside the loop, since the next round's Make would overwrite the pointer.
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(m_pPdev));
        m_pPdev = nullptr;
    }
}

// The code tells where a size came from. Papers of the model's table have their own codes, while a
// spooler form gets 124. An unknown name also gets 124, although it takes the name and size of A4,
// whose own code is 101. "B4" is an alias, and the record returns the full name "B4 (JIS)".
TEST_F(PageGeometryTest, FormNamesThroughThePaperTableTheSpoolerOrA4) {
    PDEV* pPdev = Make();
    ASSERT_NE(pPdev, nullptr);
    AddSpoolerForm(u"Custom 250x300", 250000, 300000);
    const struct {
        const char16_t* pszName;
        const char16_t* pszResult;
        DWORD dwCode;
        DWORD cx, cy;
        RECTL rcl;
    } cases[] = {
        {u"B4", u"B4 (JIS)", 103, 257000, 364000, {4233, 4233, 252767, 359767}},
        {u"B4 (JIS)", u"B4 (JIS)", 103, 257000, 364000, {4233, 4233, 252767, 359767}},
        {u"A3->A4", u"A3->A4", 109, 297000, 420000, {4233, 4233, 292767, 415767}},
        {u"Letter", u"Letter", 105, 215900, 279400, {4233, 4233, 211667, 275167}},
        {u"Custom 250x300", u"Custom 250x300", 124, 250000, 300000, {5000, 5000, 245000, 295000}},
        {u"No Such Paper", u"A4", 124, 210000, 297000, kA4Portrait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.pszName));
        PAPERRECORD pr = {};
        // The spooler form was added after the PDEV was enabled and is still found, so the lookup
        // cannot depend on a list taken when the PDEV was made.
        LookupFormSize(pPdev, &pr, c.pszName);
        EXPECT_EQ(std::u16string(pr.szName), c.pszResult);
        EXPECT_EQ(pr.dwPaperCode, c.dwCode);
        EXPECT_EQ(pr.sizPaper.cx, c.cx);
        EXPECT_EQ(pr.sizPaper.cy, c.cy);
        EXPECT_EQ(Rect(pr.rclPrintable), Rect(c.rcl));
    }
    // A spooler form turns with a landscape job.
    pPdev->dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
    // The orientation is read from the PDEV at the time of the call. The 250000 x 300000 form
    // comes back as 300000 x 250000, and with a margin of 5000 on each side its printable area
    // ends at 295000 and 245000.
    PAPERRECORD pr = {};
    LookupFormSize(pPdev, &pr, u"Custom 250x300");
    EXPECT_EQ(pr.sizPaper.cx, 300000u);
    EXPECT_EQ(pr.sizPaper.cy, 250000u);
    EXPECT_EQ(Rect(pr.rclPrintable), Rect(RECTL{5000, 5000, 295000, 245000}));
}

// A paper outside the window is replaced by the table's A4 with code 101, not by the 124 that a
// failed name lookup gives. The 298 mm wide form is refused although it is shorter than the 900 mm
// banner, which is 297 mm wide and accepted.
TEST_F(PageGeometryTest, OutputPaperWithinItsWindowElseA4) {
    PDEV* pPdev = Make();
    ASSERT_NE(pPdev, nullptr);
    AddSpoolerForm(u"Banner 297x900", 297000, 900000);
    AddSpoolerForm(u"Wide 298x500", 298000, 500000);
    AddSpoolerForm(u"Near 296x508", 296000, 508000);
    const struct {
        const char16_t* pszOut;
        const char16_t* pszSheet;
        DWORD dwCode;
    } cases[] = {
        {u"Banner 297x900", u"Banner 297x900", 124},
        {u"Wide 298x500", u"A4", 101},
        {u"Near 296x508", u"Near 296x508", 124},
        {u"B5 (JIS)", u"B5 (JIS)", 104},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.pszOut));
        pPdev->dm.ext.dwFeatures |= DXF_USEROUTPAPER;
        pPdev->dm.ext.wOutPaperIndex = 1;
        CopyDevmodeText(pPdev->dm.ext.szOutPaperName, 32, c.pszOut);
        PAPERRECORD pr = {};
        SelectOutputPaper(pPdev, &pr);
        EXPECT_EQ(std::u16string(pr.szName), c.pszSheet);
        EXPECT_EQ(pr.dwPaperCode, c.dwCode);
    }

    // Without a chosen output paper the printer's output-paper table pairs it.
    pPdev->dm.ext.dwFeatures &= ~DXF_USEROUTPAPER;
    // The list alternates form and output paper: B5 (JIS) prints on A4, and A4 prints on A3. The
    // name left over from the loop is B5 (JIS), so a result of A3 shows that without the flag the
    // name is ignored and the form, A4, is the key.
    const char16_t table[] = u"B5 (JIS)\0A4\0A4\0A3\0";
    // The size in bytes has to include the closing NULs: the written \0 ends the last string and
    // the literal's own NUL ends the list.
    ASSERT_TRUE(PutPrinterData(u"TBL_OutPaperTable", REG_MULTI_SZ, table, sizeof table));
    PAPERRECORD pr = {};
    SelectOutputPaper(pPdev, &pr);
    EXPECT_EQ(std::u16string(pr.szName), u"A3") << "TBL_OutPaperTable pairs A4 with A3";
    EXPECT_EQ(pr.dwPaperCode, 100u);
    pPdev->dm.ext.dwOptions |= DXO_CONVERSIONFORM;
    // The table entry that pairs A4 with A3 is still in place, so only the new option can account
    // for A4. The record still holds A3 from the call before, which means the name must be written
    // afresh.
    SelectOutputPaper(pPdev, &pr);
    EXPECT_EQ(std::u16string(pr.szName), u"A4") << "a conversion form prints on itself";
}

// 4-up on A4 portrait at 600 dpi: 10 mm margins (238 dots), a 2 x 2 grid of
// (4487 / 2) x (6542 / 2) dots from the origin 238 - 100 = 138.
TEST_F(PageGeometryTest, FourUpCellsInEachOrder) {
    // The 100 dots taken off the 238 are the printable edge, 4233 x 600 / 25400, because cells are
    // measured from the printable corner and margins from the paper's. Halving 4487 drops a dot,
    // so the columns start at 138 and 2381 and the last one ends at 4624.
    PDEV* pPdev = Make();
    ASSERT_NE(pPdev, nullptr);
    pPdev->dm.ext.wNup = 4;
    const RECTL tl = {138, 138, 2381, 3409}, tr = {2381, 138, 4624, 3409};
    const RECTL bl = {138, 3409, 2381, 6680}, br = {2381, 3409, 4624, 6680};
    const struct {
        WORD wOrder;
        RECTL cells[4];
    } cases[] = {
        {0, {tl, tr, bl, br}},
        {1, {tl, bl, tr, br}},
        {2, {tr, tl, br, bl}},
        {3, {tr, br, tl, bl}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("wNupOrder " + std::to_string(c.wOrder));
        pPdev->dm.ext.wNupOrder = c.wOrder;
        // One PDEV serves all the orders, so each call must overwrite all four cells of the order
        // before it.
        SelectNupZoom(pPdev);
        // Cells of 95 x 138.5 mm for a printable page of 201.534 x 288.534 mm:
        // 47 and 48 percent, each less one.
        EXPECT_EQ(pPdev->wZoomPct, 46);
        EXPECT_EQ(Rect(pPdev->rclMargin), Rect(RECTL{238, 238, 4725, 6780}));
        // The index is the position in the printing order and the rectangle is the place on the
        // sheet. Order 2, for example, puts the first page at the top right.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Rect(pPdev->arcCell[i]), Rect(c.cells[i])) << "cell " << i;
        // The page at 46 percent is 2190 x 3138 dots in a 2243 x 3271 cell.
        EXPECT_EQ(pPdev->ptlMargin.x, 26);
        EXPECT_EQ(pPdev->ptlMargin.y, 66);
    }
    // An order without a meaning leaves the cells as they were.
    pPdev->dm.ext.wNupOrder = 7;
    SelectNupZoom(pPdev);
    // The top right cell is what order 3, the last valid one in the loop, put first.
    EXPECT_EQ(Rect(pPdev->arcCell[0]), Rect(tr));
}

// 2-up lays its two cells along the sheet's length, each half of 277 mm by
// 190 mm, and the printable size turns with them.
TEST_F(PageGeometryTest, TwoUpCellsRunAlongTheSheetsLength) {
    PDEV* pPdev = Make();
    ASSERT_NE(pPdev, nullptr);
    pPdev->dm.ext.wNup = 2;
    pPdev->dm.ext.wNupOrder = 0;
    // The 6542 dots of the sheet's length are halved to 3271, giving edges at 138, 3409 and 6680.
    // The 4487 dots across are not halved, so the cells end at 138 + 4487 = 4625, one dot past the
    // 4624 of 4-up.
    SelectNupZoom(pPdev);
    EXPECT_EQ(pPdev->wZoomPct, 64) << "138.5 x 190 mm cells: 68 and 65 percent, each less one";
    EXPECT_EQ(Rect(pPdev->arcCell[0]), Rect(RECTL{138, 138, 3409, 4625}));
    EXPECT_EQ(Rect(pPdev->arcCell[1]), Rect(RECTL{3409, 138, 6680, 4625}));
    pPdev->dm.ext.wNupOrder = 1;  // the one row right to left
    SelectNupZoom(pPdev);
    EXPECT_EQ(Rect(pPdev->arcCell[0]), Rect(RECTL{3409, 138, 6680, 4625}));
    EXPECT_EQ(Rect(pPdev->arcCell[1]), Rect(RECTL{138, 138, 3409, 4625}));
    // The exchange happens in this call and depends on wNup being 2, so it has to follow the
    // choice of layout.
    ComputePrintableDots(pPdev);
    EXPECT_EQ(pPdev->cxPrintDots, 6819u) << "exchanged for 2-up";
    EXPECT_EQ(pPdev->cyPrintDots, 4764u);
}

TEST_F(PageGeometryTest, ZoomOf70AndConversionForms) {
    PDEV* pPdev = Make();
    ASSERT_NE(pPdev, nullptr);
    pPdev->dm.ext.wNup = 1;
    pPdev->dm.ext.wZoom = 70;
    SelectNupZoom(pPdev);
    EXPECT_EQ(pPdev->wZoomPct, 70);
    // The requested zoom of 70 stays in the devmode all through the loop. Codes 109, 115 and 122
    // override it with 100, and 123, the code right after 122, lets it through again.
    for (DWORD dwCode : {109u, 115u, 122u}) {
        pPdev->prForm.dwPaperCode = dwCode;
        SelectNupZoom(pPdev);
        EXPECT_EQ(pPdev->wZoomPct, 100) << "conversion code " << dwCode;
    }
    pPdev->prForm.dwPaperCode = 123;
    SelectNupZoom(pPdev);
    EXPECT_EQ(pPdev->wZoomPct, 70);
}

TEST_F(PageGeometryTest, NupZoomLimitsAndTheHundredRule) {
    PDEV* pPdev = Make();
    ASSERT_NE(pPdev, nullptr);
    // Sheet 220 x 420 mm, 4-up: cells of 100 x 200 mm.
    PAPERRECORD sheet = {};
    // The cells come from taking 10 mm off each side and halving: (220 - 20) / 2 = 100 and (420 -
    // 20) / 2 = 200.
    sheet.sizPaper = {220000, 420000};
    sheet.rclPrintable = {0, 0, 220000, 420000};
    const struct {
        const char* what;
        LONG cx, cy;  // form printable size
        WORD wZoom;
    } cases[] = {
        {"quotients of 101 on both axes give 100", 99000, 198000, 100},
        {"a quotient of exactly 100 counts as 99", 100000, 150000, 99},
        {"a tiny form is held to 400", 1000, 1000, 400},
        {"a huge form is held to 10", 5000000, 5000000, 10},
    };
    pPdev->dm.ext.wNup = 4;
    // The smaller axis decides, after each quotient has lost one. For 100000 x 150000 the
    // quotients are 100 and 133, which become 99 and 132, so the result is 99. The huge form gives
    // 2 and 4 percent, below the lower limit.
    for (const auto& c : cases) {
        PAPERRECORD form = {};
        form.rclPrintable = {0, 0, c.cx, c.cy};
        EXPECT_EQ(ComputeScalePercent(pPdev, &form, &sheet), c.wZoom) << c.what;
    }
    // SelectNupZoom turns an N-up zoom of exactly 100 into 99.
    pPdev->prSheet = sheet;
    // ComputeScalePercent answers 100 for this form and sheet, as the first row shows, so the 99
    // checked here is made by SelectNupZoom itself.
    pPdev->prForm.rclPrintable = {0, 0, 99000, 198000};
    SelectNupZoom(pPdev);
    EXPECT_EQ(pPdev->wZoomPct, 99);
}

TEST_F(PageGeometryTest, LayoutShiftsOfFrontAndBackPages) {
    PDEV* pPdev = Make();
    ASSERT_NE(pPdev, nullptr);
    DWORD* m = pPdev->dm.ext.aLayoutMargins;  // top, left, top, left in 0.1 mm
    m[0] = 150, m[1] = 80, m[2] = 100, m[3] = 100;

    // N-up off: against the printable edge 4233 um, 43 in 0.1 mm.
    pPdev->dm.ext.wNup = 1;
    // Each shift is the margin less the printable edge: 80 - 43 = 37 across and 150 - 43 = 107
    // down on the front, 100 - 43 = 57 both ways on the back. The array holds top before left, so
    // m[1] feeds x and m[0] feeds y.
    ComputePageGeometry(pPdev);
    EXPECT_EQ(pPdev->ptlShiftFront.x, 88) << "3.7 mm";
    EXPECT_EQ(pPdev->ptlShiftFront.y, 255) << "10.7 mm";
    EXPECT_EQ(pPdev->ptlShiftBack.x, 135) << "5.7 mm";
    EXPECT_EQ(pPdev->ptlShiftBack.y, 135);

    // N-up on: against 10 mm; a margin below it shifts left.
    pPdev->dm.ext.wNup = 4;
    // The reference is now 100 in 0.1 mm: 80 - 100 = -20 and 150 - 100 = 50, while the back's
    // margins of 100 leave no shift at all.
    ComputePageGeometry(pPdev);
    EXPECT_EQ(pPdev->ptlShiftFront.x, -48) << "-2 mm";
    EXPECT_EQ(pPdev->ptlShiftFront.y, 120) << "5 mm";
    EXPECT_EQ(pPdev->ptlShiftBack.x, 0);
    EXPECT_EQ(pPdev->ptlShiftBack.y, 0);

    // At 300 dpi the shifts are doubled for the declared 600 dpi.
    pPdev->dm.dm.dmPrintQuality = 300;
    ComputePageGeometry(pPdev);
    EXPECT_EQ(pPdev->ptlShiftFront.x, -48);
    EXPECT_EQ(pPdev->ptlShiftFront.y, 120);
    pPdev->dm.dm.dmPrintQuality = 600;

    // No shift with overlay printing or on a conversion paper.
    pPdev->dm.ext.wOverlayFlags |= OVERLAY_ON;
    ComputePageGeometry(pPdev);
    EXPECT_EQ(pPdev->ptlShiftFront.x, 0);
    EXPECT_EQ(pPdev->ptlShiftFront.y, 0);
    pPdev->dm.ext.wOverlayFlags &= ~OVERLAY_ON;
    pPdev->prSheet.dwPaperCode = 109;
    ComputePageGeometry(pPdev);
    EXPECT_EQ(pPdev->ptlShiftFront.y, 0);
    pPdev->prSheet.dwPaperCode = 129;  // a turned paper of a *Version 4 model
    ComputePageGeometry(pPdev);
    EXPECT_EQ(pPdev->ptlShiftFront.y, 120);
}

TEST_F(PageGeometryTest, LayoutMarginsBeyondThePaperShiftAsFarAsItsEdge) {
    PDEV* pPdev = Make();
    ASSERT_NE(pPdev, nullptr);
    DWORD* m = pPdev->dm.ext.aLayoutMargins;
    // A4 is 210 x 297 mm: a margin of the paper's whole width or height.
    const DWORD kTop = 2970, kLeft = 2100;
    for (WORD nup : {1, 4}) {
        pPdev->dm.ext.wNup = nup;
        m[0] = kTop, m[1] = kLeft, m[2] = kTop, m[3] = kLeft;
        ComputePageGeometry(pPdev);
        // The shift of a margin equal to the paper's size is the reference for both loops. It
        // differs between the two N-up settings because each measures from another edge, hence the
        // loose lower bounds.
        const POINTL edge = pPdev->ptlShiftFront;
        EXPECT_GT(edge.x, 4000) << "N-up " << nup;
        EXPECT_GT(edge.y, 6000) << "N-up " << nup;
        // 2971 is one past the height. The others probe 32-bit limits: 0x80000000 and 0xFFFFFFFF
        // are negative if read as signed, and 21474837 is the first value whose product with 100,
        // the step from 0.1 mm to micrometres, exceeds 0x7FFFFFFF.
        for (DWORD huge : {2971u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 21474837u}) {
            m[0] = huge, m[1] = huge, m[2] = huge, m[3] = huge;
            ComputePageGeometry(pPdev);
            EXPECT_EQ(pPdev->ptlShiftFront.x, edge.x) << "N-up " << nup << " margin " << huge;
            EXPECT_EQ(pPdev->ptlShiftFront.y, edge.y) << "N-up " << nup << " margin " << huge;
            EXPECT_EQ(pPdev->ptlShiftBack.x, edge.x) << "N-up " << nup << " margin " << huge;
            EXPECT_EQ(pPdev->ptlShiftBack.y, edge.y) << "N-up " << nup << " margin " << huge;
        }
    }
}

TEST_F(PageGeometryTest, TheSubstitutionTableIsBuiltInUnlessPrinterDataGivesOne) {
    // The table is a run of NUL-terminated strings closed by an empty one, so the walk steps over
    // each string and its NUL. Names and their substitutes alternate in the flat result, and a
    // null table gives an empty list.
    const auto Pairs = [](const PDEV* pPdev) {
        std::vector<std::u16string> v;
        for (const WCHAR* p = pPdev->pTTSubst; p != nullptr && *p; p += std::u16string(p).size() + 1) v.push_back(p);
        return v;
    };
    PDEV* pPdev = Make();
    ASSERT_NE(pPdev, nullptr);
    EXPECT_EQ(Pairs(pPdev), (std::vector<std::u16string>{u"ＭＳ 明朝", u"明朝", u"@ＭＳ 明朝", u"@明朝",
                                                         u"ＭＳ ゴシック", u"ｺﾞｼｯｸ", u"@ＭＳ ゴシック", u"@ｺﾞｼｯｸ"}));
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(m_pPdev));
    m_pPdev = nullptr;

    const char16_t table[] = u"Arial\0Helv\0Times New Roman\0TmsRmn\0";
    ASSERT_TRUE(PutPrinterData(u"TBL_TTSubstTable", REG_MULTI_SZ, table, sizeof table));
    DWORD dwDefault = 0;
    ASSERT_TRUE(PutPrinterData(u"TBL_TTSubstDefault", REG_DWORD, &dwDefault, 4));
    // The registry values are set before the PDEV is made, and each variation gets a new PDEV.
    pPdev = Make();
    ASSERT_NE(pPdev, nullptr);
    EXPECT_EQ(Pairs(pPdev), (std::vector<std::u16string>{u"Arial", u"Helv", u"Times New Roman", u"TmsRmn"}));
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(m_pPdev));
    m_pPdev = nullptr;

    dwDefault = 1;  // the default table is asked for
    ASSERT_TRUE(PutPrinterData(u"TBL_TTSubstDefault", REG_DWORD, &dwDefault, 4));
    pPdev = Make();
    ASSERT_NE(pPdev, nullptr);
    // Four pairs make eight strings. The printer's own table is still stored, so the nonzero
    // TBL_TTSubstDefault alone brings the built-in one back.
    EXPECT_EQ(Pairs(pPdev).size(), 8u);
    EXPECT_EQ(Pairs(pPdev)[0], u"ＭＳ 明朝");
}

TEST_F(PageGeometryTest, ImageAdjustmentBecomesColourSettings) {
    DRVDEVMODE dm = JobDevmode(600, FALSE);
    dm.ext.wImageAdjustMode = 1;
    // Index 0 is the setting for everything, 1 text, 2 graphics and 3 images, with contrast four
    // places after brightness. Text thus reads al[1] and al[5], 10 and 0, and images al[3] and
    // al[7], -20 and 30.
    const LONG al[8] = {5, 10, 0, -20, 7, 0, 0, 30};  // brightness 0-3, contrast 0-3
    memcpy(dm.ext.alImageAdjust, al, sizeof al);
    m_pPdev = EnablePdev(&dm.dm);
    ASSERT_NE(m_pPdev, nullptr);
    ASSERT_EQ(memcmp(m_pPdev->dm.ext.alImageAdjust, al, sizeof al), 0) << "the job keeps the values";
    const COLORSETTINGS& cs = m_pPdev->color.cs;
    EXPECT_EQ(cs.dwMode, 1u);
    EXPECT_EQ(cs.flClasses, 1u | 4u) << "text (10, 0) and images (-20, 30) are adjusted, graphics not";
    EXPECT_EQ(cs.ctText.sBrightness, 10);
    EXPECT_EQ(cs.ctText.sSaturation, 0);
    EXPECT_EQ(cs.ctText.sContrast, 0);
    EXPECT_EQ(cs.ctImage.sBrightness, -20);
    EXPECT_EQ(cs.ctImage.sContrast, 30);

    m_pPdev->dm.ext.wImageAdjustMode = 0;
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(m_pPdev));
    dm.ext.wImageAdjustMode = 0;
    m_pPdev = EnablePdev(&dm.dm);
    ASSERT_NE(m_pPdev, nullptr);
    EXPECT_EQ(m_pPdev->color.cs.dwMode, 0u);
    // In mode 0 all three class bits are set and the values come from index 0, 5 and 7. The
    // separate text and image values in the same array play no part in ctAll.
    EXPECT_EQ(m_pPdev->color.cs.flClasses, 7u);
    EXPECT_EQ(m_pPdev->color.cs.ctAll.sBrightness, 5);
    EXPECT_EQ(m_pPdev->color.cs.ctAll.sContrast, 7);
}

}  // namespace
