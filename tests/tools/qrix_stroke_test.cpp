// The renderer's pen: line width, caps, joins and dash patterns as the stroke
// commands set them, checked dot by dot on small canvases.
#include <gtest/gtest.h>

#include <string>

#include "qrix.h"
#include "qrix_test_bytes.h"

namespace {

// A stroke from (x0, y0) through the points, with the pen state commands first.
Bytes Stroke(const std::string& state, std::vector<std::pair<int, int>> pts) {
    Bytes b = Cat(Hex("A6 00 F0 F0 AD 00 10 4F"), Hex(state), Hex("B8 00"), Be16(pts[0].first), Be32(pts[0].second),
                  Hex("E0 00"), Be16(pts.size() - 1));
    for (size_t i = 1; i < pts.size(); ++i) b = Cat(b, Be16(pts[i].first), Be16(pts[i].second));
    return b;
}

QrixCanvas Render(const Bytes& b) {
    QrixStream s = QrixDecode(b);
    EXPECT_TRUE(s.ok()) << s.ErrorText();
    QrixRenderOptions opt;
    opt.canvasWidth = 48;
    opt.canvasHeight = 40;
    return QrixRenderSheet(s, 0, opt);
}

// The dots of row y from x0 to x1 as '#' and '.'.
std::string Row(const QrixCanvas& c, int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; ++x) s += c.Ink(x, y) ? '#' : '.';
    return s;
}

TEST(QrixStroke, CapsOfAWideLine) {
    struct Case {
        const char* joinCap;
        const char* row;  // row 9, x 5..34
        int rows;         // ink rows at x 20
    };
    // A 5-dot line from (10, 10) to (30, 10) covers rows 7 to 11.
    const Case cases[] = {
        {"B0 20 00 00", ".....####################.....", 5},  // butt: the segment only
        {"B0 10 00 00", "..#########################...", 5},  // square: half the width beyond each end
        {"B0 00 00 00", "...########################...", 5},  // round: half the width on the line's axis
    };
    for (const Case& c : cases) {
        QrixCanvas cv = Render(Stroke(std::string("AF 00 00 05 ") + c.joinCap, {{10, 10}, {30, 10}}));
        EXPECT_EQ(Row(cv, 9, 5, 34), c.row) << c.joinCap;
        int n = 0;
        for (int y = 0; y < 40; ++y) n += cv.Ink(20, y);
        EXPECT_EQ(n, c.rows) << c.joinCap;
        // A round end is rounded: its corner dot stays white, a square one's is black.
        if (c.joinCap[3] == '0') {
            EXPECT_FALSE(cv.Ink(7, 7));
        } else if (c.joinCap[3] == '1') {
            EXPECT_TRUE(cv.Ink(7, 7));
        }
    }
}

TEST(QrixStroke, JoinsOfAWideCorner) {
    struct Case {
        const char* joinCap;
        bool outer, inner;  // dots (31, 7) and (31, 8) near the outer corner
    };
    const Case cases[] = {
        {"B0 22 00 05", true, true},    // miter, limit 10
        {"B0 20 00 00", false, true},   // round
        {"B0 21 00 00", false, false},  // bevel
    };
    for (const Case& c : cases) {
        QrixCanvas cv = Render(Stroke(std::string("AF 00 00 05 ") + c.joinCap, {{10, 10}, {30, 10}, {30, 30}}));
        EXPECT_EQ(cv.Ink(31, 7), c.outer) << c.joinCap;
        EXPECT_EQ(cv.Ink(31, 8), c.inner) << c.joinCap;
        EXPECT_TRUE(cv.Ink(29, 11)) << c.joinCap << ": inside the corner";
    }
}

TEST(QrixStroke, DashPatternsAndAlternateLines) {
    struct Case {
        const char* style;
        const char* row;  // row 5, x 0..23
    };
    const Case cases[] = {
        {"AC 00 00 00", "########################"},
        {"AB 10 02 00 00 00 00 04 00 00 00 02 AC 10 00 00", "####..####..####..####.."},
        {"AB 10 02 00 00 00 00 04 00 00 00 02 AC 10 00 03", "#..####..####..####..###"},  // phase 3
        {"AC 01 06 00", "#.#.#.#.#.#.#.#.#.#.#.#."},
    };
    for (const Case& c : cases) {
        QrixCanvas cv = Render(Stroke(std::string("AF 00 00 01 ") + c.style, {{0, 5}, {40, 5}}));
        EXPECT_EQ(Row(cv, 5, 0, 23), c.row) << c.style;
    }
    // A wide dashed line: each dash with the pen's caps (butt here).
    QrixCanvas cv =
        Render(Stroke("AF 00 00 03 B0 20 00 00 AB 10 02 00 00 00 00 06 00 00 00 04 AC 10 00 00", {{0, 20}, {40, 20}}));
    EXPECT_EQ(Row(cv, 19, 0, 23), "######....######....####");
}

}  // namespace
