// The job trailer: its closing bytes, the end of a partly filled N-up sheet
// and the blank tail sheet from its own source.
#include "job_trailer.h"
#include "page_setup.h"

#include "pjl_job_fixture.h"

namespace {

class JobTrailerTest : public JobStreamTest {
protected:
    std::string ModelName() const override { return "QVK4A40"; }

    // Sets up the plainest job, one page per sheet and simplex, so that ClosingBytes sees only the
    // fixed end of the trailer. Tests that want more output change single fields afterwards.
    void SetUp() override {
        JobStreamTest::SetUp();
        pdev->dm.ext.dwFeatures = 0;
        pdev->dm.ext.wNup = 1;
        pdev->dm.dm.dmOrientation = DMORIENT_PORTRAIT;
        pdev->dm.dm.dmDuplex = DMDUP_SIMPLEX;
        pdev->dm.ext.aDevSlots[SLOT_DUPLEX].wFlags = DEVSLOT_PRESENT | DEVSLOT_INSTALLED;
    }
};

TEST_F(JobTrailerTest, ClosingBytes) {
    ASSERT_TRUE(WriteJobTrailer(pdev));
    const std::vector<uint8_t> out = Output();
    // Three commands: 1C 66 "PC0." selects the paper, 1C 26 "0." is the resolution 0, and 1B 63
    // "1" is the reset.
    EXPECT_EQ(Hex(out), "1C 66 50 43 30 2E 1C 26 30 2E 1B 63 31");
    const QrixStream s = QrixDecode(out);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"PaperSelect", "Resolution", "Reset"}));
    EXPECT_EQ(s.Find("Resolution")->Int(0), 0);
    EXPECT_EQ(s.Find("Reset")->text, "1");
}

TEST_F(JobTrailerTest, EntersCommandModeFirst) {
    pdev->dwDevState &= ~PDEVSTATE_COMMANDMODE;
    WriteJobTrailer(pdev);
    // The literal is split because f and c are hex digits: written in one piece, \x1Cf would be
    // read as a single escape.
    EXPECT_EQ(Text(Output()), "\x1CZ\x1C"
                              "fPC0.\x1C&0.\x1B"
                              "c1");
}

TEST_F(JobTrailerTest, PartlyFilledSheetIsEnded) {
    pdev->dm.ext.wNup = 4;
    // Two of four cells are used, so the sheet needs a form feed. Ending it sets the cell back to
    // 0 and moves the sheet from 3 to 4.
    pdev->psCur.iCell = 2;
    pdev->psCur.iSheet = 3;
    pdev->bSheetBlank = FALSE;
    WriteJobTrailer(pdev);
    const QrixStream s = DecodeOutput();
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"FormFeed", "PaperSelect", "Resolution", "Reset"}));
    EXPECT_EQ(pdev->psCur.iCell, 0u);
    EXPECT_EQ(pdev->psCur.iSheet, 4u);
    EXPECT_TRUE(pdev->bSheetBlank) << "re-armed: dwFeatures bit 0x10000000 is clear";

    // With that bit set, a new sheet does not count as blank.
    pdev->psCur.iCell = 1;
    pdev->dm.ext.dwFeatures = 0x10000000;
    WriteJobTrailer(pdev);
    Output();
    EXPECT_FALSE(pdev->bSheetBlank);
}

TEST_F(JobTrailerTest, TailSheetFromItsSource) {
    pdev->bTailSheet = TRUE;
    pdev->wTailSheetSource = 1;  // Feeder1
    pdev->dm.dm.dmDuplex = 2;
    // The page settings of the last page: duplex in force.
    PAGESETTINGS& cur = pdev->psCur;
    cur.wPaperCode = 101;
    cur.wOrientation = 1;
    cur.wSource = 7;
    cur.wDuplex = 2;
    cur.wNup = 1;
    // Makes duplex the setting last sent, so the blank sheet has to switch to one-sided first.
    pdev->psLast = cur;
    WriteJobTrailer(pdev);
    const std::vector<uint8_t> out = Output();
    EXPECT_EQ(Text(out), "\x1C'S.\x1C"
                         "fPC1A4.\r\x0C\x1C"
                         "fPC0.\x1C&0.\x1B"
                         "c1");
    const QrixStream s = QrixDecode(out);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.Names(),
              (std::vector<std::string>{"OneSided", "PaperSelect", "FormFeed", "PaperSelect", "Resolution", "Reset"}));
    // 255 matches no duplex setting, so the comparison with the next page's value must find a
    // difference.
    EXPECT_EQ(pdev->psLast.wDuplex, 255) << "the next page setup sends the duplex command again";
}

}  // namespace
