// The download memory around pages: a reset returns every cached glyph to
// the allocation list, and the download font ids end before they would wrap
// onto fonts still in use.
#include <quillctl/kernel.h>

#include "alloc_list.h"
#include "glyph_download.h"
#include "page_control.h"
#include "pjl_job_fixture.h"

namespace {

class GlyphMemoryTest : public JobStreamTest {
protected:
    void SetUp() override {
        JobStreamTest::SetUp();
        SetSheet(PAPER_A4);
        pdev->dm.ext.wNup = 1;
        pdev->dm.dm.dmDuplex = DMDUP_SIMPLEX;
        pdev->dm.dm.dmOrientation = DMORIENT_PORTRAIT;
        pdev->wCurOrient = DMORIENT_PORTRAIT;
        pdev->bSheetBlank = TRUE;
        if (pdev->pAllocList == nullptr) pdev->pAllocList = m_pList = CreateAllocList();
        so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        so.iType = STYPE_DEVICE;
        ASSERT_TRUE(IsGlyphDownloadJob(pdev)) << "the model takes downloaded glyphs";
    }
    void TearDown() override {
        if (m_pList) {
            pdev->pAllocList = nullptr;
            DestroyAllocList(m_pList);
        }
        JobStreamTest::TearDown();
    }
    void AddNodes(int n) {
        for (int i = 0; i < n; ++i) {
            auto* p = static_cast<GLYPHCACHENODE*>(AllocListAlloc(pdev->pAllocList, sizeof(GLYPHCACHENODE)));
            ASSERT_NE(p, nullptr);
            p->pNext = pdev->glyphs.apGlyphBucket[i % 7];
            pdev->glyphs.apGlyphBucket[i % 7] = p;
        }
    }
    SURFOBJ so = {};
    PALLOCLIST m_pList = nullptr;
};

TEST_F(GlyphMemoryTest, AResetFreesTheCachedGlyphs) {
    const size_t before = QuillHeapLiveBlocks();
    AddNodes(40);
    ASSERT_TRUE(ResetDownloadMemory(pdev));
    EXPECT_EQ(QuillHeapLiveBlocks(), before) << "every node back to the heap";
    for (int i = 0; i < 7; ++i) EXPECT_EQ(pdev->glyphs.apGlyphBucket[i], nullptr);
    EXPECT_EQ(pdev->glyphs.wDownloadFontId, DOWNLOAD_FONT_FIRST);
    EXPECT_EQ(DecodeOutput().Count("ResetDownload"), 1u);
}

TEST_F(GlyphMemoryTest, DownloadFontIdsEndBeforeTheyWrap) {
    pdev->dwJobState |= JOBSTATE_PAGENOTSET;
    BeginPageIfNeeded(pdev);
    Output();
    pdev->glyphs.wDownloadFontId = 0xFFFD;
    AddNodes(10);
    const size_t before = QuillHeapLiveBlocks();
    // Two pages: the second ends with the last id, 0xFFFF.
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(DrvStartPage(&so));
        pdev->bSheetBlank = FALSE;
        ASSERT_TRUE(DrvSendPage(&so));
    }
    EXPECT_EQ(pdev->glyphs.wDownloadFontId, 0xFFFF);
    EXPECT_TRUE(pdev->bGlyphMemFull) << "the next page must reset before a new font is needed";
    Output();
    // The next page starts with the download memory reset and the ids from the first again.
    ASSERT_TRUE(DrvStartPage(&so));
    BeginPageIfNeeded(pdev);
    EXPECT_EQ(DecodeOutput().Count("ResetDownload"), 1u);
    EXPECT_EQ(pdev->glyphs.wDownloadFontId, DOWNLOAD_FONT_FIRST);
    EXPECT_FALSE(pdev->bGlyphMemFull);
    EXPECT_LT(QuillHeapLiveBlocks(), before) << "the cached glyphs are freed";
}

}  // namespace
