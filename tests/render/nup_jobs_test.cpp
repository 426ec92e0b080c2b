// N-up jobs through the GDI layer, as an application prints them, read back
// with the QRIX decoder: a 2-up document reset to 1-up in the middle of a
// sheet, two N-up documents on one device context, and an N-up page whose
// zoom is above 100.
#include <quillctl/spooler.h>

#include <fstream>
#include <iterator>

#include "qrix.h"
#include "render_fixture.h"

namespace {

const char16_t kPrinter[] = u"ZEV Quillstream K4A40 QRIX";

class NupJobTest : public RenderPrinterTest {
protected:
    void SetUp() override {
        RenderPrinterTest::SetUp();
        ASSERT_TRUE(InstallModel("K4A40"));
    }
    // A banded job devmode with the page count.
    DRVDEVMODE Devmode(WORD wNup) {
        DRVDEVMODE dm = JobDevmode(600, TRUE);
        dm.ext.wNup = wNup;
        return dm;
    }
    // One page: a black box of w x h dots at (x, y) of the printable area.
    static void Page(HDC hdc, int x, int y, int w, int h) {
        ASSERT_GT(StartPage(hdc), 0);
        EXPECT_TRUE(PatBlt(hdc, x, y, w, h, BLACKNESS));
        ASSERT_GT(EndPage(hdc), 0);
    }
    static int StartDocument(HDC hdc) {
        DOCINFOW di = {sizeof(DOCINFOW), u"N-up", nullptr, nullptr, 0};
        return StartDocW(hdc, &di);
    }
    // The decoded spool file of a job.
    static QrixStream Job(int job) {
        char path[4096];
        QrixStream s;
        EXPECT_TRUE(QuillSpoolerJobFile(static_cast<DWORD>(job), path, sizeof path)) << "job " << job;
        std::string error;
        EXPECT_TRUE(QrixDecodeFile(path, &s, &error)) << error;
        EXPECT_TRUE(s.ok()) << s.ErrorText();
        return s;
    }
    // The images of a sheet: where they stand and their size on the sheet.
    struct Placed {
        int x, y, w, h;
        bool operator==(const Placed&) const = default;
    };
    static std::vector<Placed> Images(const QrixStream& s, const QrixSheet& sh) {
        std::vector<Placed> out;
        for (size_t i = sh.first; i < sh.end; ++i) {
            const QrixCommand& c = s.commands[i];
            if (c.name != "Image") continue;
            EXPECT_TRUE(c.penValid) << "image at " << c.offset << " has no position";
            out.push_back({c.pen.x, c.pen.y, static_cast<int>(c.Int(3)), static_cast<int>(c.Int(4))});
        }
        return out;
    }
};

TEST_F(NupJobTest, A2UpDocumentResetTo1UpMidSheetEndsTheSheet) {
    DRVDEVMODE two = Devmode(2), one = Devmode(1);
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, &two.dm);
    ASSERT_NE(hdc, nullptr) << GetLastError();
    const int job = StartDocument(hdc);
    ASSERT_GT(job, 0);
    Page(hdc, 100, 100, 600, 600);  // the first cell of a 2-up sheet
    ASSERT_EQ(ResetDCW(hdc, &one.dm), hdc);
    Page(hdc, 100, 100, 600, 600);  // a page of its own, at full size
    ASSERT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);

    QrixStream s = Job(job);
    std::vector<QrixSheet> sheets = QrixSheets(s);
    ASSERT_EQ(sheets.size(), 2u) << "the 1-up page shares the 2-up sheet";
    EXPECT_TRUE(sheets[0].ended);
    // The 2-up page is scaled into its cell; the 1-up page is not.
    std::vector<Placed> first = Images(s, sheets[0]), second = Images(s, sheets[1]);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    int ink1 = QrixRenderSheet(s, 0).CountInk(), ink2 = QrixRenderSheet(s, 1).CountInk();
    EXPECT_EQ(ink2, 600 * 600);
    EXPECT_LT(ink1, ink2 * 6 / 10) << "the 2-up page is drawn at about 70 %";
    EXPECT_GT(ink1, ink2 * 4 / 10);
}

TEST_F(NupJobTest, TwoNupDocumentsOnOneDcPrintAlike) {
    DRVDEVMODE four = Devmode(4);
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, &four.dm);
    ASSERT_NE(hdc, nullptr) << GetLastError();
    int jobs[2] = {};
    for (int& job : jobs) {
        job = StartDocument(hdc);
        ASSERT_GT(job, 0);
        // One page in the first cell, inked from its top row: the second
        // document's first position is where the first document's printer
        // position was left.
        Page(hdc, 200, 0, 400, 500);
        ASSERT_GT(EndDoc(hdc), 0);
    }
    DeleteDC(hdc);
    // Each document is a job of its own, whose printer starts without a
    // position: the second one places its clip and image itself, where the
    // first one's stood, on a fresh sheet.
    QrixStream a = Job(jobs[0]), b = Job(jobs[1]);
    std::vector<QrixSheet> sa = QrixSheets(a), sb = QrixSheets(b);
    ASSERT_EQ(sa.size(), 1u);
    ASSERT_EQ(sb.size(), 1u);
    for (const QrixStream* s : {&a, &b})
        for (const QrixCommand* c : s->FindAll("ClipRect")) EXPECT_TRUE(c->penValid) << "clip at " << c->offset;
    std::vector<Placed> ia = Images(a, sa[0]), ib = Images(b, sb[0]);
    ASSERT_FALSE(ia.empty());
    EXPECT_EQ(ib, ia) << "the second document's images stand elsewhere";
    QrixCanvas ca = QrixRenderSheet(a, 0), cb = QrixRenderSheet(b, 0);
    EXPECT_EQ(cb.gray, ca.gray) << "the two documents' sheets differ";
}

TEST_F(NupJobTest, AnNupPageWithAZoomAbove100StaysInItsCell) {
    // Postcards 2-up on A4: each card's cell is larger than the card, so the
    // card is enlarged into it.
    DRVDEVMODE dm = Devmode(2);
    lstrcpynW(dm.dm.dmFormName, u"はがき", CCHFORMNAME);
    dm.dm.dmFields = (dm.dm.dmFields & ~(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_FORMNAME;
    dm.ext.dwFeatures |= DXF_USEROUTPAPER;
    lstrcpynW(dm.ext.szOutPaperName, u"A4", 32);
    dm.ext.wOutPaperIndex = static_cast<WORD>(FormPosition(u"A4"));
    HDC hdc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dm);
    ASSERT_NE(hdc, nullptr) << GetLastError();
    const int cx = GetDeviceCaps(hdc, HORZRES), cy = GetDeviceCaps(hdc, VERTRES);
    ASSERT_LT(cx, 2400) << "a postcard's printable width";
    const int job = StartDocument(hdc);
    ASSERT_GT(job, 0);
    // Each page: a frame of boxes at its four corners.
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(hdc), 0);
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_TRUE(PatBlt(hdc, corner & 1 ? cx - 100 : 0, corner & 2 ? cy - 100 : 0, 100, 100, BLACKNESS));
        ASSERT_GT(EndPage(hdc), 0);
    }
    ASSERT_GT(EndDoc(hdc), 0);
    DeleteDC(hdc);

    QrixStream s = Job(job);
    std::vector<QrixSheet> sheets = QrixSheets(s);
    ASSERT_EQ(sheets.size(), 1u) << "two pages, one 2-up sheet";
    EXPECT_EQ(sheets[0].paper.paper, "A4");
    // A 2-up sheet turns its cells: the sheet goes landscape, the cards side by side.
    EXPECT_EQ(sheets[0].paper.orientation, kQrixLandscape);
    QrixCanvas c = QrixRenderSheet(s, 0);
    ASSERT_EQ(c.width, 7016);
    ASSERT_EQ(c.height, 4961);
    // Eight corner boxes, each enlarged above 100 x 100 dots, all on the sheet.
    const int ink = c.CountInk();
    EXPECT_GT(ink, 8 * 100 * 100 * 11 / 10) << "enlarged";
    EXPECT_LT(ink, 8 * 100 * 100 * 2) << "at most the zoom's 141 % on each axis";
    // Ink in both halves, the same in each: the two pages share the sheet.
    int left = 0, right = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.Ink(x, y)) (x < c.width / 2 ? left : right) += 1;
    EXPECT_EQ(left, right) << "the two pages share the sheet";
}

}  // namespace
