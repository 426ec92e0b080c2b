// Paths and paint as an application sends them: lines, rectangles, filled
// boxes and an ellipse drawn on a printer device context in vector mode
// arrive as the printer's vector commands, and the rendering of the vector
// job agrees with the rendering of the same page printed in banding mode.
#include <quillctl/spooler.h>

#include <cstdio>
#include <string>

#include "qrix.h"
#include "render_fixture.h"

namespace {

class PathGdiTest : public RenderPrinterTest {};

void DrawShapes(HDC hdc) {
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    HPEN frame = CreatePen(PS_SOLID, 7, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(hdc, frame);
    EXPECT_TRUE(Rectangle(hdc, 50, 50, 2000, 1500));
    SelectObject(hdc, oldPen);
    DeleteObject(frame);
    for (int i = 0; i < 5; ++i) {
        HPEN pen = CreatePen(PS_SOLID, 1 + i * 6, RGB(0, 0, 0));
        oldPen = SelectObject(hdc, pen);
        EXPECT_TRUE(MoveToEx(hdc, 200, 200 + i * 100, nullptr));
        EXPECT_TRUE(LineTo(hdc, 1200, 200 + i * 100));
        SelectObject(hdc, oldPen);
        DeleteObject(pen);
    }
    for (int i = 0; i < 6; ++i) {
        HBRUSH brush = CreateSolidBrush(RGB(255 - i * 51, 255 - i * 51, 255 - i * 51));
        HGDIOBJ old = SelectObject(hdc, brush);
        EXPECT_TRUE(Rectangle(hdc, 200 + i * 250, 800, 400 + i * 250, 1000));
        SelectObject(hdc, old);
        DeleteObject(brush);
    }
    SelectObject(hdc, GetStockObject(NULL_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
    oldPen = SelectObject(hdc, pen);
    EXPECT_TRUE(Ellipse(hdc, 1300, 150, 1800, 650));
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
    SelectObject(hdc, oldBrush);
}

TEST_F(PathGdiTest, ShapesArriveAsVectorCommandsAndRenderAsInBandingMode) {
    ASSERT_TRUE(InstallModel("K4A40"));
    const std::vector<BYTE> vec = PrintGdiPage(FALSE, u"paths", DrawShapes);
    const std::vector<BYTE> band = PrintGdiPage(TRUE, u"paths", DrawShapes);
    QrixStream sv = QrixDecode(vec), sb = QrixDecode(band);
    ASSERT_TRUE(sv.ok()) << sv.ErrorText();
    ASSERT_TRUE(sb.ok()) << sb.ErrorText();
    // Rules, boxes and the circle are vector commands; nothing is a raster image.
    EXPECT_EQ(sv.Count("Image"), 0u);
    EXPECT_EQ(sv.Count("Polyline"), 5u);
    EXPECT_EQ(sv.Count("FillOutlineRect"), 7u);
    EXPECT_EQ(sv.Count("Path"), 1u);
    EXPECT_LT(vec.size() * 5, band.size()) << "the vector job is much smaller";

    // The two renderings agree dot for dot but at the edges of the strokes
    // (the engine's wide lines and curves round a little differently); the
    // grey boxes print as the printer's gray levels in vector mode and as the
    // engine's halftone in banding mode, so inside them the ink coverage is
    // compared, each within a few percent of its level.
    QrixCanvas cv = QrixRenderSheet(sv, 0), cb = QrixRenderSheet(sb, 0);
    ASSERT_EQ(cv.width, cb.width);
    ASSERT_EQ(cv.height, cb.height);
    // The frame's corner (a 7-dot pen about (50, 50)) places the page.
    int ox = -1, oy = -1;
    for (int y = 0; y < cv.height / 2 && oy < 0; ++y)
        for (int x = 0; x < cv.width / 2; ++x)
            if (cv.Ink(x, y)) {
                ox = x - 47, oy = y - 47;
                break;
            }
    ASSERT_GE(oy, 0);
    auto InBox = [&](int x, int y) {
        const int px = x - ox, py = y - oy;
        if (py < 800 - 6 || py >= 1000 + 6 || px < 200 - 6) return -1;
        const int i = (px - 200 + 6) / 250;
        if (i > 5 || px >= 400 + i * 250 + 6) return -1;
        return (px >= 200 + i * 250 + 6 && px < 400 + i * 250 - 6 && py >= 800 + 6 && py < 1000 - 6) ? i : 6;
    };
    long inkV = 0, inkB = 0, differ = 0;
    double darkV[6] = {}, darkB[6] = {};
    long dots[6] = {};
    for (int y = 0; y < cv.height; ++y) {
        for (int x = 0; x < cv.width; ++x) {
            const int box = InBox(x, y);
            if (box >= 0 && box < 6) {
                darkV[box] += (255 - cv.At(x, y)) / 255.0;
                darkB[box] += (255 - cb.At(x, y)) / 255.0;
                ++dots[box];
                continue;
            }
            if (box == 6) continue;  // the boxes' outlines
            const bool v = cv.Ink(x, y), b = cb.Ink(x, y);
            inkV += v;
            inkB += b;
            differ += v != b;
        }
    }
    const double share = static_cast<double>(differ) / static_cast<double>(inkB);
    printf("vector job %zu bytes, banded job %zu bytes; ink %ld vs %ld dots, %ld differ (%.2f %% of the banded ink)\n",
           vec.size(), band.size(), inkV, inkB, differ, 100.0 * share);
    EXPECT_GT(inkB, 0);
    EXPECT_LT(share, 0.01);
    for (int i = 0; i < 6; ++i) {
        ASSERT_GT(dots[i], 0);
        const double level = i * 0.2, v = darkV[i] / dots[i], b = darkB[i] / dots[i];
        printf("box %d: level %.2f, vector %.3f, banded %.3f\n", i, level, v, b);
        EXPECT_NEAR(v, level, 0.03) << "box " << i << " in vector mode";
        EXPECT_NEAR(b, level, 0.03) << "box " << i << " in banding mode";
    }
}

}  // namespace
