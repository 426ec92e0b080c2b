// Whole jobs printed through the GDI layer (CreateDCW, StartDocW, StartPage,
// EndPage, EndDoc) on the installed printer, read back with the decoder: the
// header once, a page setup, raster, one sheet end per inked sheet, the
// trailer and the end of job; driver-side copies; N-up with frames; blank
// pages; a failing sink.
#include <quillctl/kernel.h>
#include <quillctl/spooler.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "page_control.h"
#include "qrix.h"
#include "render_fixture.h"

namespace {

// Prints small jobs through the GDI calls and checks the bytes the spooler captured, mostly after
// decoding them into commands. A test takes the plain devmode from Banded(), changes the fields it
// is about, hands it to Print() with a list of pages and reads the result through Decoded() or
// Captured(). The capture and the write counter are shared by the jobs of a test, so a test that
// prints again first resets the sinks and turns capturing back on. Tests of failing or short
// writes learn the number of writes from a good run and then place the fault in a second,
// identical job.
const char16_t kPrinter[] = u"ZEV Quillstream K4A20 QRIX";

// In a page list {} is an inked page and {false} a blank one. A blank page still goes through
// StartPage and EndPage; only the drawing is left out.
struct PageContent {
    bool ink = true;  // a black bar near the top of the page
};

class DocControlTest : public RenderPrinterTest {
protected:
    void SetUp() override {
        RenderPrinterTest::SetUp();
        ASSERT_TRUE(InstallModel("K4A20"));
        QuillSpoolerCaptureWrites(TRUE);
    }

    // A banded job at 600 dpi with the devmode's changes; returns EndDoc's result.
    int Print(const DRVDEVMODE& dm, const std::vector<PageContent>& pages, int* pEndPage = nullptr) {
        // The pointer is to the public member, yet the changes in dm.ext have to reach the driver
        // too, so it must point into a whole DRVDEVMODE.
        HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dm);
        EXPECT_NE(hdc, nullptr) << "CreateDCW, error " << GetLastError();
        // The expectation above has already failed the test. That matters to callers that want a
        // result of 0 or less, which -1 alone would satisfy.
        if (hdc == nullptr) return -1;
        DOCINFOW di = {};
        di.cbSize = sizeof di;
        di.lpszDocName = u"doc control";
        EXPECT_GT(StartDocW(hdc, &di), 0);
        int endPage = 1;
        // The loop goes on after a failed EndPage, so in the failing-sink test the later pages are
        // still attempted and the write count shows whether anything more was tried.
        for (const PageContent& p : pages) {
            StartPage(hdc);
            if (p.ink) PatBlt(hdc, 100, 100, 2000, 300, BLACKNESS);
            int r = EndPage(hdc);
            // Keeps the latest failing result; a good page after it does not put the value back to
            // 1.
            if (r <= 0) endPage = r;
        }
        if (pEndPage != nullptr) *pEndPage = endPage;
        int r = EndDoc(hdc);
        DeleteDC(hdc);
        return r;
    }

    // Copies, collation, blank pages and N-up are set here whatever JobDevmode chose, so a test
    // states just its own departure from one plain copy with blank pages suppressed.
    DRVDEVMODE Banded() {
        DRVDEVMODE dm = JobDevmode(600, TRUE);
        dm.dm.dmCopies = 1;
        dm.ext.dwFeatures &= ~(DXF_COLLATE | DXF_PRINTBLANKPAGES);
        dm.ext.wNup = 1;
        return dm;
    }

    // A decoding error fails the test but does not stop it; the caller goes on with what was
    // decoded.
    QrixStream Decoded() {
        QrixStream s = QrixDecode(Captured());
        EXPECT_TRUE(s.ok()) << s.ErrorText();
        return s;
    }

    static size_t CountLinesStarting(const QrixStream& s, const std::string& prefix) {
        size_t n = 0;
        // rfind with position 0 can match only at the start of the line, so this is a starts-with
        // test and a line with more text after the prefix counts too.
        for (const std::string& l : s.PjlLines()) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(DocControlTest, TwoPagesGiveHeaderSetupRasterTwoSheetEndsTrailerAndEndOfJob) {
    ASSERT_GT(Print(Banded(), {{}, {}}), 0);
    const QrixStream s = Decoded();
    EXPECT_EQ(s.Count("UniversalExit"), 2u) << "one at the header, one at the end of job";
    EXPECT_EQ(CountLinesStarting(s, "@PJL EOJ"), 1u);
    EXPECT_EQ(s.Count("FormFeed"), 2u) << "one sheet end per page";
    EXPECT_EQ(s.Count("PaperSelect"), 2u) << "the first page's setup and the trailer's return to the tray";
    EXPECT_GE(s.Count("Image"), 2u) << "each page's bar";
    // Order: the page setup before the first image, the images of a page
    // before its sheet end, the trailer's reset after the last sheet end.
    const size_t iSetup = s.IndexOf("PaperSelect");
    const size_t iImage = s.IndexOf("Image");
    const size_t iFf1 = s.IndexOf("FormFeed");
    // Searching from the first sheet end finds the second page's bar. The next search needs the +
    // 1, or it could return the same sheet end again.
    const size_t iImage2 = s.IndexOf("Image", iFf1);
    const size_t iFf2 = s.IndexOf("FormFeed", iFf1 + 1);
    const size_t iReset = s.IndexOf("Reset", iFf2);
    ASSERT_NE(iImage2, std::string::npos);
    // A missing command gives npos, the largest size_t, which would pass on the right of a
    // less-than; the counts checked above catch that case.
    EXPECT_LT(iSetup, iImage);
    EXPECT_LT(iImage, iFf1);
    EXPECT_LT(iImage2, iFf2);
    EXPECT_NE(iReset, std::string::npos) << "the trailer's ESC c1 after the last sheet";
    EXPECT_EQ(s.commands.back().name, "PJL") << "the job ends with the EOJ line";
}

TEST_F(DocControlTest, ADocumentWithoutPagesSendsOnlyTheEndOfJob) {
    ASSERT_GT(Print(Banded(), {}), 0);
    const QrixStream s = Decoded();
    // The header waits for a first page: the single UniversalExit here is the closing one, where a
    // job with pages has two.
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"UniversalExit", "PJL"}));
    EXPECT_EQ(CountLinesStarting(s, "@PJL EOJ"), 1u);
}

TEST_F(DocControlTest, ABlankPageIsSuppressed) {
    ASSERT_GT(Print(Banded(), {{}, {false}, {}}), 0);
    const QrixStream s = Decoded();
    EXPECT_EQ(s.Count("FormFeed"), 2u) << "the blank middle page ends no sheet";
    // With blank pages printed (dwFeatures bit 0x10000000) every page ends a sheet.
    QuillSpoolerResetSinks();
    QuillSpoolerCaptureWrites(TRUE);
    DRVDEVMODE dm = Banded();
    dm.ext.dwFeatures |= DXF_PRINTBLANKPAGES;
    ASSERT_GT(Print(dm, {{}, {false}, {}}), 0);
    EXPECT_EQ(Decoded().Count("FormFeed"), 3u);
}

TEST_F(DocControlTest, EachBandedPageEndsItsSheetOnceEvenWhenBlankPagesPrint) {
    // DrvNextBand ends the sheet; DrvSendPage must not add a second one.
    DRVDEVMODE dm = Banded();
    dm.ext.dwFeatures |= DXF_PRINTBLANKPAGES;
    ASSERT_GT(Print(dm, {{}, {}}), 0);
    const QrixStream s = Decoded();
    EXPECT_EQ(s.Count("FormFeed"), 2u);
    // Written as i + 1 < size() because size() - 1 would wrap round on an empty stream.
    for (size_t i = 0; i + 1 < s.commands.size(); ++i) {
        EXPECT_FALSE(s.commands[i].Is("FormFeed") && s.commands[i + 1].Is("FormFeed"))
            << "two sheet ends in a row at command " << i;
    }
}

TEST_F(DocControlTest, TwoCopiesCollatedResendTheStoredBodyInsideOneJob) {
    ASSERT_GT(Print(Banded(), {{}, {}}), 0);
    const std::vector<BYTE> one = Captured();
    const QrixStream s1 = QrixDecode(one);

    QuillSpoolerResetSinks();
    QuillSpoolerCaptureWrites(TRUE);
    DRVDEVMODE dm = Banded();
    dm.dm.dmCopies = 2;
    dm.ext.dwFeatures |= DXF_COLLATE;
    // With no hard disk installed the driver repeats the body itself; with one, the body goes out
    // once and QTY carries the count. The cast is there because ~ works on an int.
    dm.ext.aDevSlots[SLOT_HDD].wFlags &= static_cast<WORD>(~DEVSLOT_INSTALLED);
    ASSERT_GT(Print(dm, {{}, {}}), 0);
    const QrixStream s = Decoded();
    EXPECT_EQ(s.Count("UniversalExit"), 2u) << "one job";
    EXPECT_EQ(CountLinesStarting(s, "@PJL EOJ"), 1u);
    EXPECT_EQ(s.Count("FormFeed"), 4u) << "two sheets per copy";
    EXPECT_EQ(s.PjlSet("COPIES").value_or("(none)"), "1") << "the header asks for one copy";
    EXPECT_EQ(s.PjlSet("QTY").value_or("(none)"), "1");
    EXPECT_EQ(s.Count("Image"), 2 * s1.Count("Image"));
    EXPECT_EQ(s.Count("Reset"), 2 * s1.Count("Reset")) << "each copy starts and ends with the printer reset";

    // The body (from the first QRIX command after ENTER LANGUAGE up to the
    // trailer's last byte) stands twice, byte for byte.
    const size_t iEnter = s.IndexOf("PJL", 0);
    // Steps over the PJL commands by kind, so iFirst lands on the body however many header lines
    // there are.
    size_t iFirst = iEnter;
    while (iFirst < s.commands.size() && s.commands[iFirst].kind == QrixKind::Pjl) ++iFirst;
    // The EOJ line is the last command, so the universal exit that closes the body is the one
    // before it.
    const size_t iEnd = s.commands.size() - 2;  // the closing universal exit
    ASSERT_TRUE(s.commands[iEnd].Is("UniversalExit"));
    const size_t from = s.commands[iFirst].offset, to = s.commands[iEnd].offset;
    // An odd length cannot be two equal copies, and halving it would drop a byte unnoticed. For a
    // span of 2000 bytes, the first 1000 are compared with the second 1000.
    ASSERT_EQ((to - from) % 2, 0u);
    const size_t half = (to - from) / 2;
    EXPECT_TRUE(std::equal(s.data.begin() + from, s.data.begin() + from + half, s.data.begin() + from + half))
        << "the second copy repeats the first";
}

TEST_F(DocControlTest, TheStoreFileIsItsOwnersAloneAndStoreFilesOfDeadJobsAreRemoved) {
    // A store file a killed job left behind, holding its pages.
    const std::filesystem::path temp = std::filesystem::path(RootPath()) / "drive_c" / "Windows" / "Temp";
    std::filesystem::create_directories(temp);
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the job starts.
    std::ofstream(temp / "SFN1234.TMP") << "pages of a dead job";
    // Reads the directory anew at each call and matches by the SFN prefix, which takes in the dead
    // job's file as well as the new one.
    auto storeFiles = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::directory_iterator(temp))
            if (e.path().filename().string().rfind("SFN", 0) == 0) found.push_back(e.path());
        return found;
    };

    DRVDEVMODE dm = Banded();
    // Collated copies without the hard disk make the driver keep the body for sending again, which
    // is what calls for a store file.
    dm.dm.dmCopies = 2;
    dm.ext.dwFeatures |= DXF_COLLATE;
    dm.ext.aDevSlots[SLOT_HDD].wFlags &= static_cast<WORD>(~DEVSLOT_INSTALLED);
    // The calls are made one by one instead of through Print() because the directory has to be
    // looked at while the job is still open.
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dm);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW di = {};
    di.cbSize = sizeof di;
    ASSERT_GT(StartDocW(hdc, &di), 0);
    ASSERT_GT(StartPage(hdc), 0);
    PatBlt(hdc, 100, 100, 2000, 300, BLACKNESS);
    std::vector<std::filesystem::path> during = storeFiles();
    ASSERT_EQ(during.size(), 1u) << "the dead job's file is removed, this job's is there";
    EXPECT_NE(during[0].filename(), "SFN1234.TMP");
    struct stat st = {};
    ASSERT_EQ(stat(during[0].c_str(), &st), 0);
    // The mask takes off the file type bits; 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the store file holds the document's pages";
    EXPECT_GT(EndPage(hdc), 0);
    EXPECT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);
    EXPECT_TRUE(storeFiles().empty()) << "the job removes its own store file";
}

TEST_F(DocControlTest, WithTheHardDiskThePrinterMakesTheCopies) {
    DRVDEVMODE dm = Banded();
    dm.dm.dmCopies = 3;
    dm.ext.dwFeatures |= DXF_COLLATE;
    dm.ext.aDevSlots[SLOT_HDD].wFlags |= DEVSLOT_PRESENT | DEVSLOT_INSTALLED;
    ASSERT_GT(Print(dm, {{}}), 0);
    const QrixStream s = Decoded();
    EXPECT_EQ(s.Count("FormFeed"), 1u) << "the body goes out once";
    // In PJL, QTY counts collated sets and COPIES the copies of each page, so three collated
    // copies are 3 and 1.
    EXPECT_EQ(s.PjlSet("COPIES").value_or("(none)"), "1");
    EXPECT_EQ(s.PjlSet("QTY").value_or("(none)"), "3");
}

TEST_F(DocControlTest, AShortSinkDuringTheResendStillGetsTheWholeCopy) {
    // The two jobs are compared byte for byte: the time in their headers
    // must not move on between them.
    const SYSTEMTIME st = {2026, 3, 2, 17, 10, 20, 30, 0};
    QuillSetTestLocalTime(&st);
    DRVDEVMODE dm = Banded();
    dm.dm.dmCopies = 2;
    dm.ext.dwFeatures |= DXF_COLLATE;
    ASSERT_GT(Print(dm, {{}}), 0);
    const std::vector<BYTE> whole = Captured();
    const size_t cWrites = QuillSpoolerWriteCount();
    // The next job lets cWrites - 2 writes through whole, so at least three are needed for one
    // write to go out before the short ones begin.
    ASSERT_GE(cWrites, 3u);

    // The same job with every write from the re-sent body on taking at most 100 bytes.
    QuillSpoolerResetSinks();
    QuillSpoolerCaptureWrites(TRUE);
    // The last two writes are the repeated body and the end of job. With 5 writes in the good run,
    // 3 pass whole and the limit starts at the 4th, the body; a body of 250 bytes then needs
    // writes of 100, 100 and 50.
    QuillSpoolerShortWritesAfter(static_cast<unsigned>(cWrites - 2), 100);
    ASSERT_GT(Print(dm, {{}}), 0);
    EXPECT_EQ(Captured(), whole) << "the copy is written on until every byte is out";
}

TEST_F(DocControlTest, AFailingResendAbortsAndEndDocFails) {
    DRVDEVMODE dm = Banded();
    dm.dm.dmCopies = 2;
    dm.ext.dwFeatures |= DXF_COLLATE;
    ASSERT_GT(Print(dm, {{}}), 0);
    const size_t cWrites = QuillSpoolerWriteCount();

    QuillSpoolerResetSinks();
    QuillSpoolerCaptureWrites(TRUE);
    // Of 5 writes 3 succeed and the 4th, the repeated body, fails. The counter includes the failed
    // try, hence cWrites - 1 below.
    QuillSpoolerFailWritesAfter(static_cast<unsigned>(cWrites - 2));
    EXPECT_LE(Print(dm, {{}}), 0) << "DrvEndDoc reports the failed copy";
    EXPECT_EQ(QuillSpoolerWriteCount(), cWrites - 1) << "no end of job after the failed copy";
    // Decoded() would fail the test on a decoding error, and this is the output of an aborted job,
    // so the decoder is called directly.
    EXPECT_EQ(CountLinesStarting(QrixDecode(Captured()), "@PJL EOJ"), 0u);
}

TEST_F(DocControlTest, AFailingSinkMidJobAbortsAndNothingMoreIsWritten) {
    ASSERT_GT(Print(Banded(), {{}, {}, {}}), 0);
    const size_t cWrites = QuillSpoolerWriteCount();
    // A good run must need clearly more than two writes, or the count of 2 below would not show
    // that the job stopped early.
    ASSERT_GE(cWrites, 4u);

    QuillSpoolerResetSinks();
    QuillSpoolerCaptureWrites(TRUE);
    QuillSpoolerFailWritesAfter(1);
    int endPage = 1;
    EXPECT_LE(Print(Banded(), {{}, {}, {}}, &endPage), 0) << "EndDoc fails";
    EXPECT_LE(endPage, 0) << "a page end fails";
    EXPECT_EQ(QuillSpoolerWriteCount(), 2u) << "the failed write is the last one tried";
}

TEST_F(DocControlTest, NupTwoAndFourDrawFramesAndEndPartlyFilledSheetsInTheTrailer) {
    struct Case {
        WORD wNup;
        WORD wFrame;
        size_t cPages;
        size_t cFormFeeds;
        const char* what;
    } cases[] = {
        {2, 1, 3, 2, "2-up, 3 pages: one full sheet and one ended by the trailer"},
        {4, 4, 6, 2, "4-up, 6 pages: the second sheet ends in the trailer"},
        {4, 2, 4, 1, "4-up, 4 pages: one sheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuillSpoolerResetSinks();
        QuillSpoolerCaptureWrites(TRUE);
        DRVDEVMODE dm = Banded();
        dm.ext.wNup = c.wNup;
        dm.ext.wNupFrame = c.wFrame;
        // The vector's elements are built with their defaults, so these are cPages inked pages.
        ASSERT_GT(Print(dm, std::vector<PageContent>(c.cPages)), 0);
        const QrixStream s = Decoded();
        EXPECT_EQ(s.Count("FormFeed"), c.cFormFeeds);
        if (c.wFrame == 4) {
            // Frames follow the pages, not the cells of the sheet: 6 pages 4-up give 24 corner
            // marks, and the two empty cells of the second sheet get none.
            EXPECT_EQ(s.Count("Polyline"), 4 * c.cPages) << "four corner marks per cell";
        } else {
            EXPECT_EQ(s.Count("FillOutlineRect"), c.cPages) << "one frame per cell";
        }
        EXPECT_GE(s.Count("PenGray"), 1u);
        const QrixCommand* pen = s.Find("PenGray");
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(pen->Int(0), 0x10) << "the frame's pen";
        // The trailer's sheet end stands before its paper command.
        const size_t iLastFf = s.commands.size() - 1 -
                               (std::find_if(s.commands.rbegin(), s.commands.rend(),
                                             [](const QrixCommand& k) { return k.Is("FormFeed"); }) -
                                s.commands.rbegin());
        // iLastFf turns a distance from the end into an index: with 10 commands and the last sheet
        // end at 7, the reverse search stops after 2 steps and 10 - 1 - 2 = 7.
        EXPECT_NE(s.IndexOf("PaperSelect", iLastFf), std::string::npos);
    }
}

}  // namespace
