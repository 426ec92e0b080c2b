// Page control on a PDEV of its own: the side numbers of cover switching, the
// lazy page start (header, lead sheet, page setup, the sheet a changed page
// setup ends), what counts as a page change, blank and inked pages in vector
// mode, and the store file with the data that bypass the print stream.
#include <winddi.h>

#include "page_control.h"
#include "pjl_job_fixture.h"
#include "store_file.h"

namespace {

// Fixture with a plain starting state: one page per sheet, one-sided, portrait, no binding,
// nothing drawn yet. Tests either call the page functions on pdev directly or go through the Drv
// entry points with so, which leads back to the same pdev.
class PageControlTest : public JobStreamTest {
protected:
    void SetUp() override {
        JobStreamTest::SetUp();
        SetSheet(PAPER_A4);
        pdev->dm.ext.wNup = 1;
        pdev->dm.dm.dmDuplex = DMDUP_SIMPLEX;
        pdev->dm.dm.dmOrientation = DMORIENT_PORTRAIT;
        // Binding is switched off because it shifts the side numbers of the covers.
        pdev->dm.ext.dwFeatures &= ~(DXF_BINDING | DXF_PRINTBLANKPAGES);
        pdev->wCurOrient = DMORIENT_PORTRAIT;
        pdev->bSheetBlank = TRUE;
        so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        so.iType = STYPE_DEVICE;
    }
    // The header and the first page setup out of the way.
    void StartJobOutput() {
        // BeginPageIfNeeded acts on this flag and clears it, so a test sets it again for each page
        // start it wants. Output() then takes the bytes written so far, and later checks see only
        // what follows.
        pdev->dwJobState |= JOBSTATE_PAGENOTSET;
        BeginPageIfNeeded(pdev);
        Output();
    }
    SURFOBJ so = {};
};

// S is the current side counted from 1, so iSheet 4 gives 5. F and B depend on the sides one sheet
// takes: one-sided A4 has 1 and gives 1 and 2, duplex has 2 and gives 2 and 4, and duplex with a
// two-on-one form has 4 and gives 4 and 8. Duplex with binding gives 1 and 3, the first sides of
// sheets one and two.
TEST_F(PageControlTest, SheetPageNumbersFollowDuplexBindingAndTwoOnOneForms) {
    struct Case {
        WORD wDuplex;
        BOOL bBinding;
        DWORD dwForm;
        DWORD F, B;
    } cases[] = {
        {DMDUP_SIMPLEX, FALSE, PAPER_A4, 1, 2},         {DMDUP_VERTICAL, FALSE, PAPER_A4, 2, 4},
        {DMDUP_VERTICAL, TRUE, PAPER_A4, 1, 3},         {DMDUP_SIMPLEX, FALSE, PAPER_A4X2_A4, 2, 4},
        {DMDUP_HORIZONTAL, FALSE, PAPER_B5X2_B5, 4, 8},
    };
    for (const Case& c : cases) {
        pdev->psCur.wDuplex = c.wDuplex;
        pdev->dm.ext.dwFeatures = c.bBinding ? DXF_BINDING : 0;
        pdev->prForm.dwPaperCode = c.dwForm;
        pdev->psCur.iSheet = 4;
        DWORD S = 0, F = 0, B = 0;
        GetSheetPageNumbers(pdev, &S, &F, &B);
        EXPECT_EQ(S, 5u);
        EXPECT_EQ(F, c.F) << "duplex " << c.wDuplex << " binding " << c.bBinding << " form " << c.dwForm;
        EXPECT_EQ(B, c.B) << "duplex " << c.wDuplex << " binding " << c.bBinding << " form " << c.dwForm;
    }
}

TEST_F(PageControlTest, CoverSheetsTakeTheirSourcesByTheSideNumber) {
    // Simplex: F = 1, B = 2. First cover from source 7, second from source 8,
    // the job's own source 15.
    pdev->wJobSource = 15;
    pdev->bFirstCover = TRUE;
    pdev->wFirstCoverSource = 7;
    pdev->bSecondCover = TRUE;
    pdev->wSecondCoverSource = 8;
    pdev->psCur.wDuplex = DMDUP_SIMPLEX;
    const WORD expected[] = {7, 8, 15};
    for (DWORD side = 0; side < 3; ++side) {
        pdev->psCur.iSheet = side;
        // No side expects source 1, so each pass shows that the switch really wrote the source,
        // both into the devmode and into psCur.
        pdev->dm.dm.dmDefaultSource = 1;
        SwitchCoverSource(pdev);
        EXPECT_EQ(pdev->dm.dm.dmDefaultSource, expected[side]) << "side " << side + 1;
        EXPECT_EQ(pdev->psCur.wSource, expected[side]) << "side " << side + 1;
    }
    // Past the covers the source is left as it is.
    pdev->psCur.iSheet = 5;
    pdev->dm.dm.dmDefaultSource = 1;
    SwitchCoverSource(pdev);
    EXPECT_EQ(pdev->dm.dm.dmDefaultSource, 1);
    // A first cover alone: side 2 returns to the job's source.
    pdev->bSecondCover = FALSE;
    pdev->psCur.iSheet = 1;
    SwitchCoverSource(pdev);
    EXPECT_EQ(pdev->dm.dm.dmDefaultSource, 15);
}

// The header waits until the first page start, which then marks the trailer as owed. The second
// start sets only the flag; its settings match the ones last sent, so not even the header is
// written again.
TEST_F(PageControlTest, TheFirstPageStartWritesTheHeaderAndAPageSetupOnce) {
    pdev->dwJobState |= JOBSTATE_PAGENOTSET;
    BeginPageIfNeeded(pdev);
    EXPECT_FALSE(pdev->dwJobState & JOBSTATE_HEADEROWED);
    EXPECT_TRUE(pdev->dwJobState & JOBSTATE_TRAILEROWED);
    EXPECT_FALSE(pdev->dwJobState & JOBSTATE_PAGENOTSET);
    const QrixStream s = DecodeOutput();
    EXPECT_EQ(s.Count("UniversalExit"), 1u);
    EXPECT_EQ(s.Count("PaperSelect"), 1u);
    // The next page with the same settings sends nothing.
    pdev->dwJobState |= JOBSTATE_PAGENOTSET;
    BeginPageIfNeeded(pdev);
    EXPECT_TRUE(Output().empty());
}

TEST_F(PageControlTest, ALeadSheetMakesTheNextPageSetupSendTheDuplexCommandAgain) {
    pdev->dm.ext.aDevSlots[SLOT_DUPLEX].wFlags = DEVSLOT_PRESENT | DEVSLOT_INSTALLED;
    pdev->bLeadSheet = TRUE;
    pdev->wLeadSheetSource = pdev->dm.dm.dmDefaultSource;
    // The job is one-sided too, so a page setup that trusted this value would send no duplex
    // command. The lead sheet must make the known state invalid to get the second OneSided.
    pdev->psLast.wDuplex = DMDUP_SIMPLEX;  // as if the duplex state were known
    pdev->dwJobState |= JOBSTATE_PAGENOTSET;
    BeginPageIfNeeded(pdev);
    const QrixStream s = DecodeOutput();
    const size_t iFf = s.IndexOf("FormFeed");
    ASSERT_NE(iFf, std::string::npos) << "the blank lead sheet";
    // A missing command has the index npos, the largest value, so this check also fails when there
    // is no OneSided at all.
    EXPECT_LT(s.IndexOf("OneSided"), iFf) << "the lead sheet is one-sided";
    EXPECT_NE(s.IndexOf("OneSided", iFf), std::string::npos) << "the page setup after it sends duplex again";
    EXPECT_NE(s.IndexOf("PaperSelect", iFf), std::string::npos);
}

TEST_F(PageControlTest, AChangedPageSetupEndsThePartlyFilledSheetFirst) {
    pdev->dm.ext.wNup = 2;
    StartJobOutput();
    // One of the two cells is used and two sheets are done. The changed resolution cannot share
    // the sheet, so it is ended first: the cell goes back to 0 and the sheet count from 2 to 3.
    pdev->psCur.iCell = 1;
    pdev->psCur.iSheet = 2;
    pdev->dm.dm.dmPrintQuality = 300;  // the new PDEV's resolution
    pdev->dwJobState |= JOBSTATE_NEWSHEET | JOBSTATE_PAGENOTSET;
    BeginPageIfNeeded(pdev);
    const QrixStream s = DecodeOutput();
    ASSERT_NE(s.IndexOf("FormFeed"), std::string::npos);
    EXPECT_LT(s.IndexOf("FormFeed"), s.IndexOf("PaperSelect")) << "the sheet ends before the new setup";
    EXPECT_EQ(pdev->psCur.iCell, 0u);
    EXPECT_EQ(pdev->psCur.iSheet, 3u);
    EXPECT_FALSE(pdev->dwJobState & JOBSTATE_NEWSHEET);
}

TEST_F(PageControlTest, OrientationAloneIsAChangeOnlyWithNupOff) {
    StartJobOutput();
    pdev->dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
    EXPECT_TRUE(ComparePageSettings(pdev));
    pdev->dm.ext.wNup = 4;
    // The last settings get the same N-up value, so the orientation is the only difference left
    // and must not count while N-up is on.
    pdev->psLast.wNup = 4;
    EXPECT_FALSE(ComparePageSettings(pdev));
    pdev->dm.dm.dmDefaultSource = static_cast<SHORT>(pdev->psLast.wSource + 1);
    EXPECT_TRUE(ComparePageSettings(pdev)) << "a new source";
}

// bSheetBlank decides at DrvSendPage whether the sheet is ended. The page count iPage goes up
// either way, but iSheet only for an inked page.
TEST_F(PageControlTest, ABlankPageEndsNoSheetAndCountsNothingAnInkedPageDoes) {
    StartJobOutput();
    ASSERT_TRUE(DrvStartPage(&so));
    ASSERT_TRUE(DrvSendPage(&so));
    EXPECT_EQ(DecodeOutput().Count("FormFeed"), 0u);
    EXPECT_EQ(pdev->psCur.iPage, 1u);
    EXPECT_EQ(pdev->psCur.iSheet, 0u);

    ASSERT_TRUE(DrvStartPage(&so));
    pdev->bSheetBlank = FALSE;  // a drawing call put ink on the page
    ASSERT_TRUE(DrvSendPage(&so));
    const QrixStream s = DecodeOutput();
    EXPECT_EQ(s.Count("FormFeed"), 1u);
    EXPECT_EQ(pdev->psCur.iPage, 2u);
    EXPECT_EQ(pdev->psCur.iSheet, 1u);
    EXPECT_TRUE(pdev->bSheetBlank) << "re-armed after the sheet end";
}

// Pages one and three are inked, so three pages use two of the four cells and the sheet stays
// open.
TEST_F(PageControlTest, NupCellsCountOnlyInkedPages) {
    pdev->dm.ext.wNup = 4;
    StartJobOutput();
    for (int i = 0; i < 3; ++i) {
        DrvStartPage(&so);
        pdev->bSheetBlank = (i == 1);  // the second page is blank
        DrvSendPage(&so);
    }
    EXPECT_EQ(pdev->psCur.iCell, 2u) << "two inked pages used two cells";
    EXPECT_EQ(pdev->psCur.iPage, 3u);
    EXPECT_EQ(DecodeOutput().Count("FormFeed"), 0u) << "the sheet is not full";
}

TEST_F(PageControlTest, AfterAnAbortThePageCallsFailWithoutOutput) {
    StartJobOutput();
    pdev->dwDevState |= PDEVSTATE_ABORTED;
    EXPECT_FALSE(DrvStartPage(&so));
    EXPECT_FALSE(DrvSendPage(&so));
    EXPECT_FALSE(DrvEndDoc(&so, 0));
    EXPECT_TRUE(Output().empty());
    // A zeroed surface has no PDEV behind it. The last error is cleared first so that the code
    // checked below must come from this call.
    SURFOBJ bad = {};
    SetLastError(0);
    EXPECT_FALSE(DrvStartPage(&bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PageControlTest, StartDocKeepsTheDocumentNameWithin64AnsiBytesAndWritesNothing) {
    // 70 letters of one ANSI byte each, cut to 64. The null name further down must also clear the
    // name kept from the call before.
    std::u16string name(70, u'a');
    ASSERT_TRUE(DrvStartDoc(&so, name.data(), 1));
    EXPECT_EQ(std::u16string(pdev->szDocName), std::u16string(64, u'a'));
    std::u16string shortName = u"report";
    ASSERT_TRUE(DrvStartDoc(&so, shortName.data(), 1));
    EXPECT_EQ(std::u16string(pdev->szDocName), u"report");
    ASSERT_TRUE(DrvStartDoc(&so, nullptr, 1));
    EXPECT_EQ(pdev->szDocName[0], 0);
    EXPECT_TRUE(Output().empty());
    // DrvStartDoc leaves the header owed; it goes out with the first page start.
    EXPECT_TRUE(pdev->dwJobState & JOBSTATE_HEADEROWED);
}

TEST_F(PageControlTest, PassthroughDataReachTheStoreFileAndEveryCopy) {
    pdev->bStoreMode = TRUE;
    ASSERT_TRUE(CreateStoreFile(pdev));
    // Copied so that the path can still be checked after DeleteStoreFile.
    const std::u16string path(pdev->szStorePath);
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(path.find(u"SFN"), path.rfind(u'\\') + 1) << "the temporary file's prefix";

    ASSERT_TRUE(WriteSpoolData(pdev, "body", 4));
    // Flushed before the raw data are stored, so that "body" comes ahead of "RAW" in every copy.
    FlushSpoolData(pdev);
    // Goes to the store file only: the first output is "body" alone, while each copy sent again is
    // "bodyRAW".
    WriteStoreData(pdev, "RAW", 3);  // the escape's own WritePrinter is not part of this test
    EXPECT_EQ(Text(Output()), "body");
    ASSERT_TRUE(ResendStoreFile(pdev, 2));
    EXPECT_EQ(Text(Output()), "bodyRAWbodyRAW");
    DeleteStoreFile(pdev);
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "the store file is deleted";
    EXPECT_EQ(pdev->hStoreFile, nullptr);
}

TEST_F(PageControlTest, AFailedStoreWriteSendsNoCopies) {
    pdev->bStoreMode = TRUE;
    ASSERT_TRUE(CreateStoreFile(pdev));
    WriteSpoolData(pdev, "body", 4);
    FlushSpoolData(pdev);
    // Set after a good write, so the store file does hold data and only this flag keeps the copies
    // back. ResendStoreFile still returns TRUE, so its result does not mean that copies were sent.
    pdev->bStoreFailed = TRUE;
    // Takes the first "body" out of the output, which leaves the check below to see only what the
    // resend writes.
    Output();
    EXPECT_TRUE(ResendStoreFile(pdev, 2));
    EXPECT_TRUE(Output().empty());
    DeleteStoreFile(pdev);
}

}  // namespace
