// The built-in test page printed in vector mode: every line of its text
// reaches the page (each line's box on the decoder's picture holds ink), in
// downloaded glyphs or, with substitution on, the Japanese lines in the
// double-byte device fonts; and the vector job is a fraction of the banded one.
#include <cmath>
#include <string>
#include <vector>

#include "test_page.h"
#include "text_fixture.h"

namespace {

struct TextLine {
    std::string what;
    double xmm, ymm, pt;  // where the test page puts it (printable area, mm)
};

// The text lines of the test page, in the places its drawing code gives them.
std::vector<TextLine> TestPageLines() {
    std::vector<TextLine> v = {{"heading", 10, 8, 24}, {"printer line", 10, 20, 10}, {"centimetres", 10, 42, 7}};
    for (int cm = 1; cm <= 15; ++cm) v.push_back({"scale " + std::to_string(cm), 10 + cm * 10 - 1.5, 31, 6});
    for (int i = 0; i < 5; ++i) v.push_back({"rule label " + std::to_string(i), 95, 52 + 6 * i - 1.5, 7});
    for (int i = 0; i < 6; ++i) v.push_back({"grey label " + std::to_string(i), 16.0 + 25 * i, 107, 7});
    double y = 118;
    for (double pt : {6.0, 8.0, 10.0, 12.0, 16.0, 24.0}) {
        v.push_back({"size " + std::to_string(static_cast<int>(pt)), 10, y, pt});
        y += pt * 25.4 / 72 * 1.4;
    }
    v.push_back({"Minchou line", 10, y, 12});
    v.push_back({"Gothic line", 10, y + 7, 12});
    return v;
}

class TestPageTextTest : public TextJobTest {
protected:
    std::string Model() const override { return "K4A40"; }

    // The test page's job in vector or banding mode.
    std::vector<BYTE> PrintTestPage(BOOL bBanding, BOOL bSubst) {
        Clear();
        DRVDEVMODE dm = VectorDevmode();
        if (bBanding) dm.ext.dwFeatures |= DXF_BITMAPMODE;
        dm.ext.dwFeatures = bSubst ? (dm.ext.dwFeatures | DXF_TTSUBST) : (dm.ext.dwFeatures & ~DXF_TTSUBST);
        // Only the text is judged here; the page's picture goes as one raster
        // image in either mode.
        std::string error;
        PrintPages(dm, {[&](HDC hdc) { DrawTestPage(hdc, PrinterName(), &error); }});
        return Captured();
    }
};

TEST_F(TestPageTextTest, EveryTextLineInksThePageInVectorMode) {
    for (BOOL bSubst : {FALSE, TRUE}) {
        SCOPED_TRACE(bSubst ? "substitution on" : "substitution off");
        const std::vector<BYTE> job = PrintTestPage(FALSE, bSubst);
        const QrixStream s = QrixDecode(job);
        ASSERT_TRUE(s.ok()) << s.ErrorText();
        EXPECT_EQ(s.Count("Image"), 1u) << "one raster image, the picture: text and rules are vector commands";
        const QrixCanvas page = QrixRenderSheet(s, 0);
        ASSERT_GT(page.width, 0);
        // The page frame's corner (2 mm into the printable area) gives the
        // printable area's place on the sheet.
        const double dpmm = 600 / 25.4;
        int fx = -1, fy = -1;
        for (int y = 0; y < page.height / 4 && fy < 0; ++y)
            for (int x = 0; x < page.width / 4; ++x)
                if (page.Ink(x, y)) {
                    fx = x, fy = y;
                    break;
                }
        ASSERT_GE(fy, 0) << "the frame is on the page";
        const int ox = fx - static_cast<int>(std::lround(2 * dpmm)), oy = fy - static_cast<int>(std::lround(2 * dpmm));
        for (const TextLine& l : TestPageLines()) {
            const int x0 = ox + static_cast<int>(l.xmm * dpmm), y0 = oy + static_cast<int>(l.ymm * dpmm);
            const int w = static_cast<int>(8 * dpmm), h = static_cast<int>(l.pt * 600 / 72);
            int ink = 0;
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x) ink += page.Ink(x, y);
            EXPECT_GT(ink, 0) << l.what << ": its box at (" << x0 << ", " << y0 << ") holds no ink";
        }
        // Which fonts print the Japanese lines.
        bool dbcsFont = false;
        for (const QrixCommand& c : s.commands)
            if (c.Is("SelectDbFont") && (c.Int(0) == 0x0310 || c.Int(0) == 0x2510)) dbcsFont = true;
        EXPECT_EQ(dbcsFont, bSubst != FALSE) << "Minchou and Gothic resident fonts only with substitution";
        EXPECT_GT(s.Count("DefineGlyph"), 0u) << "the Latin faces go as downloaded glyphs";
    }
}

// The picture is a raster image in both jobs; the rest of the page is
// compared: what the vector job sends besides its image against the banded
// job less the same picture's bytes.
TEST_F(TestPageTextTest, TheVectorJobIsAFractionOfTheBandedOne) {
    const std::vector<BYTE> vector = PrintTestPage(FALSE, FALSE);
    const size_t cbBanded = PrintTestPage(TRUE, FALSE).size();
    const QrixStream s = QrixDecode(vector);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    size_t cbImages = 0;
    for (const QrixCommand& c : s.commands)
        if (c.Is("Image")) cbImages += c.length;
    ASSERT_LT(cbImages, cbBanded);
    const size_t cbVector = vector.size() - cbImages;
    EXPECT_LT(cbVector * 2, cbBanded - cbImages)
        << "vector " << cbVector << " bytes besides its " << cbImages << " of image, banded " << cbBanded << " bytes";
}

}  // namespace
