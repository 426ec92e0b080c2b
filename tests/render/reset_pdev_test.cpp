// DrvResetPDEV: a running job moves into a new PDEV with its buffered output,
// its counters, store file and credentials; a changed page setup in the
// middle of an N-up sheet asks for a new sheet; the sheet shift is kept or
// renewed.
#include <cstring>

#include "job_settings.h"
#include "render_fixture.h"
#include "spool_stream.h"

namespace {

class ResetPdevTest : public RenderPrinterTest {
protected:
    void SetUp() override {
        RenderPrinterTest::SetUp();
        ASSERT_TRUE(InstallRenderModel("K4A20"));
        ASSERT_TRUE(StartJob());
    }
    void TearDown() override {
        for (PDEV* p : m_made) {
            if (p != nullptr) DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
        }
        RenderPrinterTest::TearDown();
    }
    PDEV* Make(const DRVDEVMODE& dm) {
        PDEV* p = EnablePdev(&dm.dm);
        EXPECT_NE(p, nullptr);
        m_made.push_back(p);
        return p;
    }
    PDEV* Make(WORD wDpi = 600, WORD wNup = 1) {
        DRVDEVMODE dm = JobDevmode(wDpi, FALSE);
        dm.ext.wNup = wNup;
        return Make(dm);
    }
    void Disable(PDEV* p) {
        for (PDEV*& q : m_made) {
            if (q == p) q = nullptr;
        }
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(p));
    }
    BOOL Reset(PDEV* pOld, PDEV* pNew) {
        return DrvResetPDEV(reinterpret_cast<DHPDEV>(pOld), reinterpret_cast<DHPDEV>(pNew));
    }
    std::vector<PDEV*> m_made;
};

// The buffered bytes move with their fill, and the buffer pointer is rebased
// onto the new record: the old record may be gone before the next write.
TEST_F(ResetPdevTest, TheBufferedOutputMovesIntoTheNewRecord) {
    PDEV* pOld = Make();
    PDEV* pNew = Make();
    ASSERT_TRUE(pOld && pNew);
    std::vector<BYTE> first(100), second(50);
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<BYTE>(i);
    for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<BYTE>(200 + i);
    ASSERT_TRUE(WriteSpoolData(pOld, first.data(), 100));

    ASSERT_TRUE(Reset(pOld, pNew));
    EXPECT_EQ(pNew->cbOutBufUsed, 100u);
    EXPECT_EQ(pNew->pOutBufPtr, pNew->abOutBuf + 100) << "pOutBufPtr points into the new record";
    EXPECT_EQ(pOld->cbOutBufUsed, 0u) << "the old record holds nothing to send";
    Disable(pOld);

    ASSERT_TRUE(WriteSpoolData(pNew, second.data(), 50));
    ASSERT_TRUE(FlushSpoolData(pNew));
    std::vector<BYTE> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(Captured(), expected) << "the stream keeps its bytes and their order";
}

TEST_F(ResetPdevTest, JobStateStoreFileAndCredentialsAreCarried) {
    PDEV* pOld = Make();
    PDEV* pNew = Make();
    ASSERT_TRUE(pOld && pNew);
    pOld->dwJobState = JOBSTATE_TRAILEROWED | JOBSTATE_SHEETENDOWED;
    pOld->dwDevState |= PDEVSTATE_ABORTED | PDEVSTATE_SUBMODE;
    pOld->psCur.iPage = 4;
    pOld->psCur.iSheet = 3;
    pOld->psLast.wPaperCode = 101;
    pOld->bPjlText = TRUE;
    pOld->bDownloadReset = TRUE;
    pOld->wCurOrient = 1;
    CopyDevmodeText(pOld->szDocName, MAX_PATH, u"report.pdf");
    pOld->hdcApp = reinterpret_cast<HDC>(0x1234);
    pOld->dm.ext.dwOptions = (pOld->dm.ext.dwOptions & ~0x1F00000u) | DXO_QKATYPE;
    CopyDevmodeText(pOld->dm.ext.szPopUserId, 33, u"pop-user");
    CopyDevmodeText(pOld->dm.ext.szPopPassword, 26, u"cG9w");
    HANDLE hStore = CreateFileW(u"C:\\SFN1.tmp", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(hStore, INVALID_HANDLE_VALUE);
    pOld->bStoreMode = TRUE;
    pOld->hStoreFile = hStore;
    CopyDevmodeText(pOld->szStorePath, MAX_PATH, u"C:\\SFN1.tmp");

    ASSERT_TRUE(Reset(pOld, pNew));
    EXPECT_EQ(pNew->dwJobState, static_cast<DWORD>(JOBSTATE_TRAILEROWED | JOBSTATE_SHEETENDOWED));
    EXPECT_TRUE(pNew->dwDevState & PDEVSTATE_ABORTED) << "an abort lasts for the job";
    EXPECT_TRUE(pNew->dwDevState & PDEVSTATE_SUBMODE);
    EXPECT_EQ(pNew->psCur.iPage, 4u);
    EXPECT_EQ(pNew->psCur.iSheet, 3u);
    EXPECT_EQ(pNew->psLast.wPaperCode, 101);
    EXPECT_TRUE(pNew->bPjlText);
    EXPECT_TRUE(pNew->bDownloadReset);
    EXPECT_EQ(std::u16string(pNew->szDocName), u"report.pdf");
    EXPECT_EQ(pNew->hdcApp, reinterpret_cast<HDC>(0x1234));
    EXPECT_EQ(pNew->dm.ext.dwOptions & 0x1F00000u, static_cast<DWORD>(DXO_QKATYPE));
    EXPECT_EQ(std::u16string(pNew->dm.ext.szPopUserId), u"pop-user");
    EXPECT_EQ(std::u16string(pNew->dm.ext.szPopPassword), u"cG9w");
    EXPECT_EQ(pNew->hStoreFile, hStore) << "the store file moves";
    EXPECT_TRUE(pNew->bStoreMode);
    EXPECT_EQ(pOld->hStoreFile, nullptr) << "the old record no longer holds it";

    // Disabling the old record leaves the file; the new one closes and deletes it.
    Disable(pOld);
    EXPECT_NE(GetFileAttributesW(u"C:\\SFN1.tmp"), INVALID_FILE_ATTRIBUTES);
    Disable(pNew);
    EXPECT_EQ(GetFileAttributesW(u"C:\\SFN1.tmp"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ResetPdevTest, AChangedPageSetupInTheMiddleOfAnNupSheetAsksForANewSheet) {
    const struct {
        const char* what;
        WORD wNewDpi;
        BOOL bNewSheet;
    } cases[] = {{"a resolution change", 300, TRUE}, {"the same page setup", 600, FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PDEV* pOld = Make(600, 2);
        PDEV* pNew = Make(c.wNewDpi, 2);
        ASSERT_TRUE(pOld && pNew);
        ASSERT_EQ(pNew->dm.ext.wNup, 2);
        pOld->psCur.iPage = 2;
        pOld->psCur.iCell = 1;
        pOld->arcCell[1] = RECTL{1, 2, 3, 4};
        pOld->cxPrintDots = 1111;
        ASSERT_TRUE(Reset(pOld, pNew));
        EXPECT_EQ((pNew->dwJobState & JOBSTATE_NEWSHEET) != 0, c.bNewSheet) << "JOBSTATE_NEWSHEET";
        if (!c.bNewSheet) {
            EXPECT_EQ(pNew->arcCell[1].bottom, 4) << "the old cells go on";
            EXPECT_EQ(pNew->cxPrintDots, 1111u);
        }
    }
    // On the first page there is no sheet to end.
    PDEV* pOld = Make(600, 2);
    PDEV* pNew = Make(300, 2);
    ASSERT_TRUE(pOld && pNew);
    ASSERT_TRUE(Reset(pOld, pNew));
    EXPECT_FALSE(pNew->dwJobState & JOBSTATE_NEWSHEET);
}

// The cover switch of the new devmode counts sides with the job's counters:
// on the first side of a front-cover job the new record takes the cover
// source, and that source change ends the partly filled sheet.
TEST_F(ResetPdevTest, CoverSwitchingUsesTheJobsSideNumber) {
    PDEV* pOld = Make(600, 2);
    PDEV* pNew = Make(600, 2);
    ASSERT_TRUE(pOld && pNew);
    const SHORT sJobSource = pOld->dm.dm.dmDefaultSource;
    const WORD wCover = sJobSource == 2 ? 3 : 2;
    pNew->bFirstCover = TRUE;
    pNew->wFirstCoverSource = wCover;
    pOld->wJobSource = static_cast<WORD>(sJobSource);
    pOld->psCur.iPage = 2;
    pOld->psCur.iSheet = 0;
    pOld->psCur.iCell = 1;
    pOld->psCur.wDuplex = DMDUP_SIMPLEX;
    ASSERT_TRUE(Reset(pOld, pNew));
    EXPECT_EQ(pNew->dm.dm.dmDefaultSource, static_cast<SHORT>(wCover)) << "side 1 takes the front-cover source";
    EXPECT_TRUE(pNew->dwJobState & JOBSTATE_NEWSHEET) << "a source change is a page-setup change";

    // Past the cover the job's own source comes back.
    PDEV* pOld2 = Make(600, 2);
    PDEV* pNew2 = Make(600, 2);
    ASSERT_TRUE(pOld2 && pNew2);
    pNew2->bFirstCover = TRUE;
    pNew2->wFirstCoverSource = wCover;
    pNew2->dm.dm.dmDefaultSource = static_cast<SHORT>(wCover);
    pOld2->wJobSource = static_cast<WORD>(sJobSource);
    pOld2->psCur.iPage = 4;
    pOld2->psCur.iSheet = 1;  // side 2 = F + 1
    pOld2->psCur.wDuplex = DMDUP_SIMPLEX;
    ASSERT_TRUE(Reset(pOld2, pNew2));
    EXPECT_EQ(pNew2->dm.dm.dmDefaultSource, sJobSource);
    EXPECT_FALSE(pNew2->dwJobState & JOBSTATE_NEWSHEET);
}

TEST_F(ResetPdevTest, TheSheetShiftIsKeptWhenThePositionsAgree) {
    const struct {
        const char* what;
        POINTL ptlOldShift;
        BOOL bKeep;
    } cases[] = {{"5 dots apart", {5, -5}, TRUE}, {"11 dots apart", {11, 0}, FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PDEV* pOld = Make();
        PDEV* pNew = Make();
        ASSERT_TRUE(pOld && pNew);
        ASSERT_EQ(pNew->ptlShiftFront.x, 0);
        pOld->psCur.iPage = 3;
        pOld->ptlSheetShift[0] = c.ptlOldShift;
        pOld->ptlSheetShift[1] = c.ptlOldShift;
        pOld->wSheetOrient = DMORIENT_PORTRAIT;
        ASSERT_TRUE(Reset(pOld, pNew));
        const POINTL expected = c.bKeep ? c.ptlOldShift : POINTL{0, 0};
        EXPECT_EQ(pNew->ptlSheetShift[0].x, expected.x);
        EXPECT_EQ(pNew->ptlSheetShift[0].y, expected.y);
        EXPECT_EQ(pNew->wSheetOrient, DMORIENT_PORTRAIT);
    }
}

// A 1-up job that turns to landscape keeps its sheet: the new layout shifts
// are the old sheet shifts turned by a quarter, and the stamp is marked turned.
TEST_F(ResetPdevTest, ATurnedPageTakesTheOldShiftsTurned) {
    PDEV* pOld = Make();
    DRVDEVMODE dm = JobDevmode(600, FALSE);
    dm.dm.dmOrientation = DMORIENT_LANDSCAPE;
    PDEV* pNew = Make(dm);
    ASSERT_TRUE(pOld && pNew);
    ASSERT_EQ(pNew->dm.dm.dmOrientation, DMORIENT_LANDSCAPE);
    pOld->psCur.iPage = 2;
    pOld->wSheetOrient = DMORIENT_PORTRAIT;
    pOld->wCurOrient = DMORIENT_LANDSCAPE;
    pOld->ptlSheetShift[0] = POINTL{30, 40};
    pOld->ptlSheetShift[1] = POINTL{5, 6};
    // The landscape sheet's printable top (5000 um) lies 17 dots below the
    // portrait one (4300 um); new shifts that make up for it keep the sheet.
    pNew->ptlShiftFront = POINTL{30, 23};
    pNew->ptlShiftBack = POINTL{5, -11};
    ASSERT_TRUE(Reset(pOld, pNew));
    EXPECT_EQ(pNew->ptlSheetShift[0].x, 30);
    EXPECT_EQ(pNew->ptlSheetShift[0].y, 40);
    EXPECT_EQ(pNew->wSheetOrient, DMORIENT_PORTRAIT);
    EXPECT_EQ(pNew->ptlShiftFront.x, 40) << "front (old y, -old x)";
    EXPECT_EQ(pNew->ptlShiftFront.y, -30);
    EXPECT_EQ(pNew->ptlShiftBack.x, 6);
    EXPECT_EQ(pNew->ptlShiftBack.y, -5);
    DWORD dwTurned = 0;
    memcpy(&dwTurned, pNew->dm.ext.abStampRecord + STAMPRECORD_BYTES - 4, 4);
    EXPECT_EQ(dwTurned, 1u) << "the stamp record's turned flag";
}

TEST_F(ResetPdevTest, ALayoutSetAtPrintTimeSurvivesWhileTheHeaderIsOwed) {
    PDEV* pOld = Make();
    PDEV* pNew = Make();
    ASSERT_TRUE(pOld && pNew);
    pOld->dwJobState |= JOBSTATE_LAYOUTSET;
    pOld->dm.ext.wNup = 4;
    pOld->dm.ext.wNupOrder = 0;
    pOld->dm.dm.dmCopies = 3;
    ASSERT_TRUE(Reset(pOld, pNew));
    EXPECT_EQ(pNew->dm.ext.wNup, 4);
    EXPECT_EQ(pNew->dm.dm.dmCopies, 3);
    EXPECT_EQ(pNew->wZoomPct, 46) << "the 4-up zoom of A4, recomputed";
    EXPECT_EQ(pNew->arcCell[1].left, 2381);
    EXPECT_TRUE(pNew->dwJobState & JOBSTATE_LAYOUTSET);
}

}  // namespace
