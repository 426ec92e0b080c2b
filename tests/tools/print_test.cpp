// quill print, run as the built binary against a fresh system root: the test
// page on a root without printers, -o, a two-page PDF written by the test, the
// devmode the host passes (vector or banding mode, --set, --copies) as the driver's
// stream shows it, and one-line errors. The stream is read back with the QRIX
// decoder.
#include <quillctl/root.h>
#include <windows.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "artefacts.h"
#include "pdf_objects.h"
#include "process.h"
#include "qrix.h"
#include "system_root.h"

namespace fs = std::filesystem;

namespace {

using Result = ProcessResult;

std::string Slurp(const fs::path& p) { return ReadWholeFile(p); }

// A PDF of pages of the given size in points, each drawn by its content
// stream, with a correct cross-reference table.
std::string MakePdfPages(const std::vector<std::string>& contents, int width = 595, int height = 842) {
    std::vector<std::string> objects;
    std::string kids;
    const size_t pages = contents.size();
    for (size_t i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (size_t i = 0; i < pages; ++i) {
        const std::string& content = contents[i];
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
                          std::to_string(height) + "] /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    return PdfFromObjects(objects);
}

// A rectangle (x, y, w, h in points from the bottom left) in a content stream.
std::string Rect(int x, int y, int w, int h) {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) + " re f\n";
}

// A PDF of A4 pages, each with one filled black rectangle.
std::string MakePdf(const std::vector<std::vector<int>>& rects) {
    std::vector<std::string> contents;
    for (const std::vector<int>& r : rects) contents.push_back(Rect(r[0], r[1], r[2], r[3]));
    return MakePdfPages(contents);
}

// Ink coverage (0..1) of a canvas over w x h pixels from (x, y).
double Coverage(const QrixCanvas& c, int x, int y, int w, int h) {
    int ink = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) ink += c.Ink(i, j);
    return static_cast<double>(ink) / (static_cast<double>(w) * h);
}

class PrintTest : public SystemRootTest {
protected:
    void SetUp() override {
        SystemRootTest::SetUp();
        m_bin = fs::path(QUILL_BINARY_DIR) / "bin" / "quill";
        if (SkipOrFailWhenMissing(m_bin, "quill is not built")) return;
        for (const char* m : {"qv7TK4d", "qv7TK4u"}) {
            fs::path mod = fs::path(QUILL_BINARY_DIR) / "modules" / (std::string(m) + ".so");
            if (SkipOrFailWhenMissing(mod, "the driver is not built")) return;
        }
        fs::path model = fs::path(QUILL_BINARY_DIR) / "models" / "QVK4A40.QMD";
        if (SkipOrFailWhenMissing(model, "the model data is not built")) return;
        m_work = fs::path(RootPath()) / "work";
        fs::create_directories(m_work);
        m_windowsRoot = fs::path(RootPath()) / "win";
    }

    // Runs quill in the work folder. With useRoot, QUILL_ROOT names the test's
    // Windows root; without, the system root is var/ in the work folder.
    Result Quill(const std::vector<std::string>& args, bool useRoot = true) {
        return Wait(Start(args, useRoot, ""), "");
    }

    // Starts quill without waiting; its output goes to files named by `tag`.
    pid_t Start(const std::vector<std::string>& args, bool useRoot, const std::string& tag) {
        return StartProcess(Launch(args, useRoot, tag));
    }

    Result Wait(pid_t pid, const std::string& tag) { return WaitProcess(pid, Launch({}, true, tag)); }

    ProcessLaunch Launch(const std::vector<std::string>& args, bool useRoot, const std::string& tag) {
        ProcessLaunch launch;
        launch.program = m_bin;
        launch.args = args;
        launch.outFile = fs::path(RootPath()) / ("out" + tag + ".txt");
        launch.errFile = fs::path(RootPath()) / ("err" + tag + ".txt");
        launch.workDir = m_work;
        launch.usualUmask = true;
        if (useRoot)
            launch.setEnv = {{"QUILL_ROOT", m_windowsRoot.string()}};
        else
            launch.unsetEnv = {"QUILL_ROOT"};
        return launch;
    }

    // The file named after `label` in quill print's output ("spool file: PATH").
    static std::string NamedFile(const std::string& out, const std::string& label) {
        size_t at = out.find(label);
        if (at == std::string::npos) return std::string();
        at += label.size();
        size_t end = out.find_first_of(" \n", at);
        return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    static QrixStream Decode(const fs::path& p) {
        QrixStream s;
        std::string error;
        EXPECT_TRUE(QrixDecodeFile(p.string(), &s, &error)) << error;
        EXPECT_TRUE(s.ok()) << s.ErrorText();
        return s;
    }

    fs::path WritePdf(const std::string& name, const std::string& bytes) {
        fs::path p = m_work / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    fs::path m_bin, m_work, m_windowsRoot;
};

TEST_F(PrintTest, TheTestPageOnAFreshRootInstallsTheK4A40AndWritesAJobUnderVar) {
    Result r = Quill({"print"}, false);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("installed printer 'ZEV Quillstream K4A40 QRIX'"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("printed 1 page on 'ZEV Quillstream K4A40 QRIX'"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "") << "no progress line when stderr is not a terminal";

    // The spool file is under the default system root, var/ in the working folder.
    const std::string spool = NamedFile(r.out, "spool file: ");
    ASSERT_FALSE(spool.empty()) << r.out;
    const fs::path spoolPath = fs::path(spool).is_absolute() ? fs::path(spool) : m_work / spool;
    ASSERT_TRUE(fs::is_regular_file(spoolPath)) << spool;
    EXPECT_EQ(fs::weakly_canonical(spoolPath).parent_path(), fs::weakly_canonical(m_work / "var" / "spool"));
    EXPECT_NE(r.out.find("./quill render " + spool + " -o page-%d.png"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("./quill dump " + spool), std::string::npos) << r.out;

    // One PJL job of one sheet, the page sent as banded images with ink.
    QrixStream s = Decode(spoolPath);
    EXPECT_EQ(s.PjlComment("DNAME").value_or("(none)"), "Test page");
    std::vector<QrixSheet> sheets = QrixSheets(s);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_TRUE(sheets[0].ended);
    EXPECT_GT(s.Count("Image"), 0u) << "a banded page is sent as images";
    QrixCanvas page = QrixRenderSheet(s, 0);
    int ink = 0;
    for (int y = 0; y < page.height; y += 4)
        for (int x = 0; x < page.width; x += 4) ink += page.At(x, y) < 128;
    EXPECT_GT(ink, 1000) << "the test page is nearly blank";

    // A second print uses the printer installed by the first (a small PDF: the
    // test page is slow under the sanitizers).
    fs::path pdf = WritePdf("one.pdf", MakePdf({{72, 650, 200, 100}}));
    Result again = Quill({"print", pdf.string()}, false);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out.find("installed printer"), std::string::npos) << again.out;
}

TEST_F(PrintTest, DashOCopiesTheSpoolFileThere) {
    WritePdf("one.pdf", MakePdf({{72, 650, 200, 100}}));
    Result r = Quill({"print", "one.pdf", "-o", "job.prn"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string spool = NamedFile(r.out, "(spool file ");
    ASSERT_FALSE(spool.empty()) << r.out;
    const std::string copy = Slurp(m_work / "job.prn");
    EXPECT_FALSE(copy.empty());
    EXPECT_EQ(copy, Slurp(spool.substr(0, spool.find(')')))) << "-o is not the spool file's bytes";
    EXPECT_NE(r.out.find("./quill render job.prn -o page-%d.png"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("./quill dump job.prn"), std::string::npos) << r.out;
}

TEST_F(PrintTest, ATwoPagePdfPrintsTwoSheetsInBandingMode) {
    // Page 1: a box near the top left; page 2: a box near the bottom left.
    fs::path pdf = WritePdf("two.pdf", MakePdf({{72, 650, 200, 100}, {72, 72, 200, 100}}));
    Result r = Quill({"print", pdf.string(), "--set", "bitmapmode=on", "--trace"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("printed 2 pages"), std::string::npos) << r.out;
    // Banding mode is what the host asked for in the devmode's private part.
    size_t bands = 0;
    for (size_t at = r.err.find("gdi: DrvStartBanding"); at != std::string::npos;
         at = r.err.find("gdi: DrvStartBanding", at + 1))
        ++bands;
    EXPECT_EQ(bands, 2u) << "each page is banded once";

    QrixStream s = Decode(NamedFile(r.out, "spool file: "));
    EXPECT_EQ(s.PjlComment("DNAME").value_or("(none)"), "two.pdf");
    std::vector<QrixSheet> sheets = QrixSheets(s);
    ASSERT_EQ(sheets.size(), 2u);
    ASSERT_EQ(sheets[0].dpi, 600);
    // The boxes' centres in dots from the paper's top left at 600 dpi.
    const int x = (72 + 100) * 600 / 72;
    const int yTop = (842 - 700) * 600 / 72, yBottom = (842 - 122) * 600 / 72;
    QrixCanvas first = QrixRenderSheet(s, 0), second = QrixRenderSheet(s, 1);
    EXPECT_LT(first.At(x, yTop), 128) << "page 1's box is missing";
    EXPECT_GT(first.At(x, yBottom), 128) << "page 2's box is on page 1";
    EXPECT_LT(second.At(x, yBottom), 128) << "page 2's box is missing";
    EXPECT_GT(second.At(x, yTop), 128) << "page 1's box is on page 2";
}

TEST_F(PrintTest, PagesRenderedAheadPrintInOrderAsOneAtATime) {
    // Four pages, each with its box at its own height: with three workers
    // the sheets come out in page order, and the stream is the one a single
    // worker makes but for the time it was made.
    fs::path pdf =
        WritePdf("four.pdf", MakePdf({{72, 700, 100, 50}, {72, 550, 100, 50}, {72, 250, 100, 50}, {72, 100, 100, 50}}));
    Result one = Quill({"print", pdf.string(), "-o", "one.prn", "--jobs", "1"});
    Result three = Quill({"print", pdf.string(), "-o", "three.prn", "--jobs", "3"});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(three.status, 0) << three.err;
    QrixStream a = Decode((m_work / "one.prn").string()), b = Decode((m_work / "three.prn").string());
    std::vector<QrixSheet> sa = QrixSheets(a), sb = QrixSheets(b);
    ASSERT_EQ(sa.size(), 4u);
    ASSERT_EQ(sb.size(), 4u);
    const int x = (72 + 50) * 600 / 72;
    const int heights[] = {700, 550, 250, 100};
    for (int i = 0; i < 4; ++i) {
        QrixCanvas c = QrixRenderSheet(b, i);
        for (int j = 0; j < 4; ++j) {
            const int y = (842 - heights[j] - 25) * 600 / 72;
            if (i == j)
                EXPECT_LT(c.At(x, y), 128) << "page " << i + 1 << "'s box is missing with three workers";
            else
                EXPECT_GT(c.At(x, y), 128) << "page " << j + 1 << "'s box is on sheet " << i + 1;
        }
    }
    auto timeless = [](std::string s) {
        for (const char* line : {"@PJL COMMENT DATE=", "@PJL COMMENT TIME="}) {
            size_t at = s.find(line);
            if (at != std::string::npos) s.erase(at, s.find('\n', at) - at);
        }
        return s;
    };
    EXPECT_EQ(timeless(Slurp(m_work / "one.prn")), timeless(Slurp(m_work / "three.prn")));
}

TEST_F(PrintTest, ABoxAcrossTheRenderedBandsPrintsWhole) {
    // A page is rendered in bands of rows on several workers: a box from near
    // the top of the page to near its bottom has no row missing or doubled at
    // the bands' seams, and its edges are where the page puts them.
    fs::path pdf = WritePdf("tall.pdf", MakePdf({{72, 40, 100, 762}}));
    Result r = Quill({"print", pdf.string(), "-o", "tall.prn", "--jobs", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    QrixStream s = Decode((m_work / "tall.prn").string());
    ASSERT_EQ(QrixSheets(s).size(), 1u);
    QrixCanvas c = QrixRenderSheet(s, 0);
    const int x = (72 + 50) * 600 / 72;
    const int top = (842 - 802) * 600 / 72, bottom = (842 - 40) * 600 / 72;
    for (int y = top + 2; y < bottom - 2; ++y) ASSERT_LT(c.At(x, y), 128) << "row " << y << " of the box is white";
    EXPECT_GT(c.At(x, top - 3), 128) << "the box starts too high";
    EXPECT_GT(c.At(x, bottom + 3), 128) << "the box ends too low";
}

TEST_F(PrintTest, SetAndCopiesReachTheDriver) {
    fs::path pdf = WritePdf("one.pdf", MakePdf({{72, 650, 200, 100}}));
    Result r =
        Quill({"print", pdf.string(), "--set", "orientation=landscape", "--set", "dmCollate=1", "--copies", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    QrixStream s = Decode(NamedFile(r.out, "spool file: "));
    std::vector<QrixSheet> sheets = QrixSheets(s);
    ASSERT_FALSE(sheets.empty());
    EXPECT_EQ(sheets[0].paper.orientation, kQrixLandscape) << "orientation=landscape did not reach the page setup";
    // Collated copies of a one-page document: the printer is asked for two
    // copies, or the driver sends the page twice itself.
    const std::string copies = s.PjlSet("COPIES").value_or("1");
    EXPECT_TRUE((copies == "2" && sheets.size() == 1) || (copies == "1" && sheets.size() == 2))
        << "COPIES=" << copies << " with " << sheets.size() << " sheets";

    // The printer's devmode prints in vector mode (its default), as does
    // bitmapmode=off; bitmapmode=on bands.
    const struct {
        std::vector<std::string> sets;
        bool bands;
    } modes[] = {{{}, false}, {{"--set", "bitmapmode=off"}, false}, {{"--set", "bitmapmode=on"}, true}};
    for (const auto& m : modes) {
        std::vector<std::string> args = {"print", pdf.string(), "--trace"};
        args.insert(args.end(), m.sets.begin(), m.sets.end());
        Result mode = Quill(args);
        ASSERT_EQ(mode.status, 0) << mode.err;
        EXPECT_NE(mode.err.find("gdi: DrvStartPage"), std::string::npos) << mode.err;
        EXPECT_EQ(mode.err.find("gdi: DrvStartBanding") != std::string::npos, m.bands)
            << (m.sets.empty() ? "default" : m.sets[1]) << (m.bands ? " does not band" : " bands");
    }
}

TEST_F(PrintTest, GreyStepsPrintAsHalftonesOfTheirCoverage) {
    // Five squares of 100 pt in the greys 0.1 to 0.9 (PDF grey: 1 is white).
    const double greys[] = {0.1, 0.3, 0.5, 0.7, 0.9};
    std::string content;
    for (int i = 0; i < 5; ++i) {
        char g[32];
        snprintf(g, sizeof g, "%.1f g\n", greys[i]);
        content += g + Rect(40 + 105 * i, 600, 100, 100);
    }
    fs::path pdf = WritePdf("greys.pdf", MakePdfPages({content}));
    Result r = Quill({"print", pdf.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    QrixStream s = Decode(NamedFile(r.out, "spool file: "));
    ASSERT_EQ(QrixSheets(s).size(), 1u);
    ASSERT_EQ(QrixSheets(s)[0].dpi, 600);
    QrixCanvas page = QrixRenderSheet(s, 0);
    // Each square measured over whole halftone cells well inside it: 224 dots
    // is a whole number of 14- and 16-dot cells. The canvas is the sheet, so
    // page dots are canvas pixels.
    for (int i = 0; i < 5; ++i) {
        const int x = (40 + 105 * i) * 600 / 72 + 100, y = (842 - 700) * 600 / 72 + 100;
        const double ink = Coverage(page, x, y, 224, 224);
        EXPECT_NEAR(ink, 1.0 - greys[i], 0.03) << "grey " << greys[i];
    }
    // Between the squares the paper stays white.
    EXPECT_EQ(Coverage(page, (40 + 100) * 600 / 72 + 8, (842 - 650) * 600 / 72, 20, 100), 0.0);
}

TEST_F(PrintTest, ALandscapePagePrintsWholeOnALandscapeSheet) {
    // An A4 landscape page (842 x 595 pt) with a 20 pt mark 30 pt in from
    // each corner, at 300 dpi.
    const int marks[4][2] = {{30, 30}, {792, 30}, {30, 545}, {792, 545}};
    std::string content;
    for (const auto& m : marks) content += Rect(m[0], m[1], 20, 20);
    fs::path pdf = WritePdf("landscape.pdf", MakePdfPages({content}, 842, 595));
    Result r = Quill({"print", pdf.string(), "--set", "orientation=landscape", "--set", "printquality=300"});
    ASSERT_EQ(r.status, 0) << r.err;
    QrixStream s = Decode(NamedFile(r.out, "spool file: "));
    std::vector<QrixSheet> sheets = QrixSheets(s);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].paper.orientation, kQrixLandscape);
    EXPECT_EQ(sheets[0].paper.paper, "A4");
    // A 300-dpi job declares 600 dpi and sends its images doubled.
    ASSERT_EQ(sheets[0].dpi, 600);
    // The page goes out in rows as wide as the landscape printable area
    // (297 mm less 4233 um and 5 mm: 3400 dots; a portrait band has 2381).
    for (const QrixCommand* c : s.FindAll("Image")) {
        EXPECT_GE(c->bitmap.width, 3400) << "image at " << c->offset;
        EXPECT_EQ(c->Int(3), 2 * c->bitmap.width) << "image at " << c->offset;
    }
    QrixCanvas page = QrixRenderSheet(s, 0);
    ASSERT_EQ(page.width, 7016) << "297 mm across at 600 dpi";
    ASSERT_EQ(page.height, 4961);
    // Each mark where the page has it (page dots are canvas pixels), whole.
    // The default layout margins are the portrait printable area's (4.3 mm
    // from the top), so the image stands 0.7 mm (9 dots of 300 dpi) above the
    // landscape printable top of 5 mm.
    const int layoutShiftY = -18, side = 20 * 600 / 72;
    for (const auto& m : marks) {
        const int x = m[0] * 600 / 72, y = (595 - m[1] - 20) * 600 / 72 + layoutShiftY;
        EXPECT_GT(Coverage(page, x + 3, y + 3, side - 6, side - 6), 0.99) << "mark at " << m[0] << ", " << m[1];
        EXPECT_EQ(Coverage(page, x - 12, y + 3, 8, side - 6), 0.0) << "left of the mark at " << m[0] << ", " << m[1];
        EXPECT_EQ(Coverage(page, x + 3, y - 12, side - 6, 8), 0.0) << "above the mark at " << m[0] << ", " << m[1];
    }
    EXPECT_NEAR(page.CountInk(), 4 * side * side, 4 * 4 * (side + 2)) << "nothing but the marks";
}

TEST_F(PrintTest, TheMessageSaysPagesSheetsAndBlankPagesLeftOut) {
    const struct {
        std::vector<std::string> pages;
        const char* says;
        size_t sheets;
    } cases[] = {
        {{"", Rect(72, 650, 200, 100), ""}, "printed 3 pages on 'ZEV Quillstream K4A40 QRIX' (job ", 1},
        {{""}, "sent 1 page to 'ZEV Quillstream K4A40 QRIX' (job ", 0},
    };
    const char* tails[] = {"): 1 sheet, 2 blank pages left out\n", "): no sheet printed, 1 blank page left out\n"};
    for (size_t i = 0; i < 2; ++i) {
        const auto& c = cases[i];
        fs::path pdf = WritePdf("blank.pdf", MakePdfPages(c.pages));
        Result r = Quill({"print", pdf.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const size_t at = r.out.find(c.says);
        ASSERT_NE(at, std::string::npos) << r.out;
        const size_t close = r.out.find(')', at);
        ASSERT_NE(close, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(close, r.out.find('\n', close) + 1 - close), tails[i]) << r.out;
        EXPECT_EQ(QrixSheets(Decode(NamedFile(r.out, "spool file: "))).size(), c.sheets) << r.out;
    }
}

TEST_F(PrintTest, CollateSetsWhatThePropertyPageSets) {
    // Two copies of a one-page document: collated, the driver sends the page
    // twice itself and asks the printer for one copy; not collated, the
    // printer makes the two copies of the one page.
    fs::path pdf = WritePdf("one.pdf", MakePdf({{72, 650, 200, 100}}));
    const struct {
        const char* value;
        const char* copies;
        size_t sheets;
    } cases[] = {{"on", "1", 2}, {"off", "2", 1}, {"1", "1", 2}, {"0", "2", 1}};
    for (const auto& c : cases) {
        Result r = Quill({"print", pdf.string(), "--copies", "2", "--set", std::string("collate=") + c.value});
        ASSERT_EQ(r.status, 0) << r.err;
        QrixStream s = Decode(NamedFile(r.out, "spool file: "));
        EXPECT_EQ(s.PjlSet("COPIES").value_or("(none)"), c.copies) << "collate=" << c.value;
        EXPECT_EQ(QrixSheets(s).size(), c.sheets) << "collate=" << c.value;
    }
}

TEST_F(PrintTest, AResolutionTheModelLacksIsAnError) {
    fs::path pdf = WritePdf("one.pdf", MakePdf({{72, 650, 200, 100}}));
    Result r = Quill({"print", pdf.string(), "--set", "printquality=450"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("450"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("200, 240, 300, 400, 600, 1200"), std::string::npos)
        << "lists what the K4A40 offers: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out.find("printed"), std::string::npos) << r.out;
    // One the model offers prints at it (300 dpi is declared as 600, doubled).
    Result ok = Quill({"print", pdf.string(), "--set", "printquality=1200"});
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(QrixSheets(Decode(NamedFile(ok.out, "spool file: ")))[0].dpi, 1200);
}

TEST_F(PrintTest, TheModelsPapersAreFormsAChosenOnePrints) {
    // The install that the first print makes registers the model's papers as
    // spooler forms: a conversion form and the long paper can be chosen by
    // name and are printed as themselves, not on A4.
    fs::path pdf = WritePdf("one.pdf", MakePdf({{72, 650, 200, 100}}));
    const struct {
        const char* form;
        const char* paper;
        int width, length;
    } cases[] = {{"A4->A3", "A4A3", 0, 0}, {"長尺紙", ",", 2970, 9000}, {"A4", "A4", 0, 0}};
    for (const auto& c : cases) {
        Result r = Quill({"print", pdf.string(), "--set", std::string("formname=") + c.form});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<QrixSheet> sheets = QrixSheets(Decode(NamedFile(r.out, "spool file: ")));
        ASSERT_EQ(sheets.size(), 1u) << c.form;
        EXPECT_EQ(sheets[0].paper.paper, c.paper) << c.form;
        EXPECT_EQ(sheets[0].paper.width, c.width) << c.form;
        EXPECT_EQ(sheets[0].paper.length, c.length) << c.form;
    }
}

TEST_F(PrintTest, EnvelopesPrintOnTheEnvelopeWithTheirSize) {
    // The envelope (105 x 235 mm, 298 x 666 pt) in portrait, and the turned
    // envelope in portrait, which is the same sheet landscape-shaped: both
    // name their size, so the paper command is closed and what follows it
    // decodes; each page's mark lands on a sheet of its shape.
    const struct {
        const char* form;
        int width, height;  // the page in points
        char letter;
        int canvasW, canvasH;
    } cases[] = {
        {"封筒 洋形 4 号", 298, 666, kQrixLandscape, 2480, 5551},
        {"封筒 洋形 4 号 横", 666, 298, 'P', 5551, 2480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        // A 20 pt mark 40 pt in from the top-left corner.
        fs::path pdf = WritePdf("envelope.pdf", MakePdfPages({Rect(40, c.height - 60, 20, 20)}, c.width, c.height));
        Result r = Quill({"print", pdf.string(), "--set", std::string("formname=") + c.form});
        ASSERT_EQ(r.status, 0) << r.err;
        QrixStream s = Decode(NamedFile(r.out, "spool file: "));
        std::vector<QrixSheet> sheets = QrixSheets(s);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].paper.paper, ",") << "a sized paper";
        EXPECT_EQ(sheets[0].paper.orientation, c.letter);
        EXPECT_EQ(sheets[0].paper.width, 2350);
        EXPECT_EQ(sheets[0].paper.length, 1050);
        EXPECT_GT(s.Count("Image"), 0u) << "the commands after the paper command decode";
        QrixCanvas page = QrixRenderSheet(s, 0);
        EXPECT_EQ(page.width, c.canvasW);
        EXPECT_EQ(page.height, c.canvasH);
        const int x = 40 * 600 / 72, y = 40 * 600 / 72, side = 20 * 600 / 72;
        // Within the layout shift of a dot or two of where the page has it.
        EXPECT_GT(Coverage(page, x + 24, y + 24, side - 48, side - 48), 0.99);
        EXPECT_NEAR(page.CountInk(), side * side, 4 * (side + 2));
    }
}

TEST_F(PrintTest, ErrorsAreOneLineAndANonZeroStatus) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"print", "missing.pdf"}, "missing.pdf"},
        {{"print", "--set", "colour=1"}, "colour"},
        {{"print", "--set", "orientation=sideways"}, "sideways"},
        {{"print", "--set", "copies=1000"}, "1000"},
        {{"print", "--set", "nup=3"}, "nup"},
        {{"print", "--set", "orientation"}, "FIELD=VALUE"},
        {{"print", "--copies", "0"}, "--copies"},
        {{"print", "--copies"}, "--copies"},
        {{"print", "--jobs", "0"}, "--jobs"},
        {{"print", "--jobs", "many"}, "many"},
        {{"print", "--colour"}, "--colour"},
        {{"print", "a.pdf", "b.pdf"}, "b.pdf"},
        {{"print", "notes.pdf"}, "notes.pdf"},  // a file that is no PDF
        {{"print", "--printer", "Nowhere"}, "Nowhere"},
    };
    std::ofstream(m_work / "notes.pdf") << "not a PDF at all\n";
    for (const Case& c : cases) {
        Result r = Quill(c.args);
        EXPECT_NE(r.status, 0) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "not one line: " << r.err;
        EXPECT_EQ(r.err.rfind("quill: print: ", 0), 0u) << r.err;
    }
    // None of them installed a printer or started a job.
    QuillSetSystemRoot(m_windowsRoot.c_str());
    char16_t def[256];
    DWORD cch = 256;
    EXPECT_FALSE(GetDefaultPrinterW(def, &cch)) << "a failed print installed a printer";
}

TEST_F(PrintTest, DashORefusesTheDocumentItselfAndTheSpoolFolder) {
    const std::string pdfBytes = MakePdf({{72, 650, 200, 100}});
    fs::path pdf = WritePdf("doc.pdf", pdfBytes);
    fs::create_directories(m_work / "sub");
    fs::create_hard_link(pdf, m_work / "hard.pdf");
    fs::path spool = m_windowsRoot / "spool";
    fs::create_directories(spool);
    fs::create_directory_symlink(spool, m_work / "to-spool");
    struct Case {
        std::string output, what;
    } cases[] = {
        {"doc.pdf", "the document"},
        {"sub/../doc.pdf", "the document by another path"},
        {"hard.pdf", "a hard link to the document"},
        {(spool / "00001.SPL").string(), "a spool file"},
        {(spool / "copy.prn").string(), "a new file in the spool folder"},
        {"to-spool/copy.prn", "the spool folder through a link"},
    };
    for (const Case& c : cases) {
        Result r = Quill({"print", pdf.string(), "-o", c.output});
        EXPECT_NE(r.status, 0) << c.what;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.rfind("quill: print: ", 0), 0u) << c.what << ": " << r.err;
    }
    EXPECT_EQ(Slurp(pdf), pdfBytes) << "the document was overwritten";
    EXPECT_TRUE(fs::is_empty(spool)) << "something was written into the spool folder";
}

TEST_F(PrintTest, AfterAnInstallAndAPrintNoFileOfTheRootIsOpenToOthers) {
    fs::path pdf = WritePdf("one.pdf", MakePdf({{72, 650, 200, 100}}));
    Result r = Quill({"print", pdf.string(), "--copies", "2", "--set", "dmCollate=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // What holds the users' data (the registry and spooler database, the jobs,
    // the keys, temporary files) is the owner's alone; nothing is writable by others.
    const std::string root = fs::canonical(m_windowsRoot).string();
    auto holdsUserData = [&](const std::string& rel) {
        return rel.rfind("registry.sqlite", 0) == 0 || rel.rfind("spool/", 0) == 0 || rel.rfind("keys/", 0) == 0 ||
               rel == "spool" || rel == "keys" || rel.rfind("drive_c/Windows/Temp/", 0) == 0;
    };
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st = {};
        ASSERT_EQ(lstat(e.path().c_str(), &st), 0) << e.path();
        const std::string rel = e.path().string().substr(root.size() + 1);
        const unsigned mode = st.st_mode & 0777;
        EXPECT_EQ(mode & 022, 0u) << rel << " is writable by others (mode " << std::oct << mode << ")";
        if (holdsUserData(rel)) {
            EXPECT_EQ(mode & 077, 0u) << rel << " is readable by others (mode " << std::oct << mode << ")";
        }
        ++files;
    }
    EXPECT_TRUE(fs::exists(m_windowsRoot / "registry.sqlite"));
    EXPECT_FALSE(fs::is_empty(m_windowsRoot / "spool")) << "the job's spool file";
    EXPECT_GT(files, 10u);
}

TEST_F(PrintTest, PrintsStartedAtOnceOnAFreshRootAllSucceedInJobsOfTheirOwn) {
    fs::path pdf = WritePdf("one.pdf", MakePdf({{72, 650, 200, 100}}));
    const int kRuns = 3;
    std::vector<pid_t> pids;
    for (int i = 0; i < kRuns; ++i) pids.push_back(Start({"print", pdf.string()}, true, std::to_string(i)));
    std::vector<std::string> spoolFiles;
    for (int i = 0; i < kRuns; ++i) {
        Result r = Wait(pids[static_cast<size_t>(i)], std::to_string(i));
        EXPECT_EQ(r.status, 0) << "print " << i << ": " << r.err;
        spoolFiles.push_back(NamedFile(r.out, "spool file: "));
    }
    std::sort(spoolFiles.begin(), spoolFiles.end());
    EXPECT_EQ(std::unique(spoolFiles.begin(), spoolFiles.end()), spoolFiles.end()) << "two prints shared a job";
    for (const std::string& f : spoolFiles) {
        if (f.empty()) continue;
        QrixStream s = Decode(f);
        EXPECT_EQ(QrixSheets(s).size(), 1u) << f;
    }
}

}  // namespace

namespace {

// True when a file under dir holds the bytes.
bool AnyFileHolds(const fs::path& dir, const std::string& bytes) {
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && Slurp(e.path()).find(bytes) != std::string::npos) return true;
    return false;
}

TEST_F(PrintTest, TheJobAccountingPromptIsAnsweredThroughDo) {
    const std::string printer = "ZEV Quillstream K4A40 QRIX";
    ASSERT_EQ(Quill({"install", "--model", "K4A40"}).status, 0);
    // Credentials typed at print time, remembered, with a credential key of the site's own.
    Result set = Quill({"printer-data", "--printer", printer, "DAT_Account_Mode=0", "DAT_Qka_Type=0",
                        "DAT_Dsp_Beforeset=0x800000", "DAT_CredentialKey=hex:11223344"});
    ASSERT_EQ(set.status, 0) << set.err;

    // Unanswered, the prompt cancels the job.
    Result none = Quill({"print", "--printer", printer, "--test-page"});
    EXPECT_NE(none.status, 0);
    EXPECT_NE(none.err.find("the job was cancelled at its start"), std::string::npos) << none.err;

    Result r = Quill({"print", "--printer", printer, "--test-page", "-o", "acc.prn", "--do",
                      "type 1343 alice; type 1347 pw12345; click 1092"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string stream = Slurp(m_work / "acc.prn");
    EXPECT_NE(stream.find("@PJL SET JOBATTR=\"@JOAU=alice\""), std::string::npos);
    EXPECT_NE(stream.find("@PJL SET JOBATTR=\"@JOEP=YVUCdiIWBg==\""), std::string::npos);
    // The clear password is nowhere: not in the stream, the registry, the spooler's store or any log.
    EXPECT_FALSE(AnyFileHolds(m_windowsRoot, "pw12345"));
    EXPECT_FALSE(AnyFileHolds(m_work, "pw12345"));
    EXPECT_EQ(r.out.find("pw12345"), std::string::npos);
    EXPECT_EQ(r.err.find("pw12345"), std::string::npos);

    Result bad = Quill({"print", "--printer", printer, "--test-page", "--do", "press 1092"});
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("unknown action 'press'"), std::string::npos) << bad.err;
}

}  // namespace
