// IsLayoutPaper over named forms, output papers and custom sizes, for a model
// of generation 4 and one of generation 3; and the zoom of two printable areas.
#include "constraints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model_data.h"

namespace {

struct ModelBlock {
    explicit ModelBlock(const std::u16string& text) {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        p = CompileModelBuffer(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    }
    ~ModelBlock() { GlobalFree(p); }
    MODELDATA* p;
};

DRVDEVMODE Paper(const char16_t* form, int width, int length, const char16_t* out = nullptr, int outWidth = 0,
                 int outLength = 0) {
    DRVDEVMODE dm = {};
    std::u16string f = form;
    std::memcpy(dm.dm.dmFormName, f.c_str(), (f.size() + 1) * 2);
    dm.dm.dmPaperWidth = static_cast<SHORT>(width);
    dm.dm.dmPaperLength = static_cast<SHORT>(length);
    if (out != nullptr) {
        std::u16string o = out;
        std::memcpy(dm.ext.szOutPaperName, o.c_str(), (o.size() + 1) * 2);
        dm.ext.wOutPaperIndex = 8;
        dm.ext.wOutPaperWidth = static_cast<WORD>(outWidth);
        dm.ext.wOutPaperLength = static_cast<WORD>(outLength);
    }
    return dm;
}

}  // namespace

TEST(ResolveLayoutPaperTest, NamesAndSizes) {
    ModelBlock v4(u"*Version 4\r\n");
    ModelBlock v3(u"*Version 3\r\n");
    ASSERT_NE(v4.p, nullptr);
    ASSERT_NE(v3.p, nullptr);
    struct Case {
        const char* what;
        DRVDEVMODE dm;
        BOOL v4, v3;
    };
    const Case cases[] = {
        {"A4", Paper(u"A4", 0, 0), TRUE, TRUE},
        {"往復はがき", Paper(u"往復はがき", 0, 0), TRUE, TRUE},
        {"envelope, even inside the custom window", Paper(u"封筒 洋形 4 号", 1050, 2350), FALSE, FALSE},
        {"envelope turned", Paper(u"封筒 洋形 4 号 横", 2350, 1050), FALSE, FALSE},
        {"A4 横 named only from generation 4", Paper(u"A4 横", 4400, 2100), TRUE, FALSE},
        {"Note", Paper(u"Note", 0, 0), TRUE, FALSE},
        // A conversion form name without an output paper is judged by size.
        {"A4->A3 as a form of A4 size", Paper(u"A4->A3", 2100, 2970), TRUE, TRUE},
        {"A4->A3 as a form of 300 mm width", Paper(u"A4->A3", 3000, 2970), FALSE, FALSE},
        // Output papers: rule-2 names and the conversion names except A3->A4.
        {"output A4->A3", Paper(u"X", 0, 0, u"A4->A3", 0, 0), TRUE, TRUE},
        {"output A3->A4", Paper(u"X", 0, 0, u"A3->A4", 0, 0), FALSE, FALSE},
        {"output B5 (JIS)", Paper(u"X", 0, 0, u"B5 (JIS)", 0, 0), TRUE, TRUE},
        {"output size decides over the form's", Paper(u"A4", 2100, 2970, u"Custom", 5000, 5000), FALSE, FALSE},
        {"output custom inside", Paper(u"X", 5000, 5000, u"Custom", 2000, 3000), TRUE, TRUE},
        // Custom sizes: 750..2970 wide, 1480..4320 long (0.1 mm).
        {"custom 750 x 1480", Paper(u"Custom", 750, 1480), TRUE, TRUE},
        {"custom 749 x 1480", Paper(u"Custom", 749, 1480), FALSE, FALSE},
        {"custom 2970 x 4320", Paper(u"Custom", 2970, 4320), TRUE, TRUE},
        {"custom 2970 x 4321", Paper(u"Custom", 2970, 4321), FALSE, FALSE},
        {"custom 750 x 1479", Paper(u"Custom", 750, 1479), FALSE, FALSE},
        {"long paper", Paper(u"長尺紙", 2970, 9000), FALSE, FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLayoutPaper(&c.dm, v4.p), c.v4) << c.what << " (generation 4)";
        EXPECT_EQ(IsLayoutPaper(&c.dm, v3.p), c.v3) << c.what << " (generation 3)";
    }
}

TEST(ResolveZoomTest, RatiosOfPrintableExtents) {
    // Without table rows every paper has 5 mm margins all round.
    ModelBlock model(u"*Version 4\r\n*FormPort \"Zero\" 0 0 0 0 0 0\r\n");
    ASSERT_NE(model.p, nullptr);
    // 210 x 297 mm on 297 x 420 mm: extents in 240 dpi units rounded up:
    // form 200 mm -> 1890, 287 mm -> 2712; output 287 mm -> 2712, 410 mm -> 3875.
    // Zoom = min(3875 * 100 / 2712, 2712 * 100 / 1890) = min(142, 143) = 142.
    DRVDEVMODE dm = Paper(u"F", 2100, 2970, u"O", 2970, 4200);
    EXPECT_EQ(ComputeFormZoom(&dm, model.p), 142);
    // No output paper: the form on itself.
    dm = Paper(u"F", 2100, 2970);
    EXPECT_EQ(ComputeFormZoom(&dm, model.p), 100);
    // A zero-size form or table row has no extent: 100, not a division by zero.
    dm = Paper(u"F", 0, 0, u"O", 2970, 4200);
    EXPECT_EQ(ComputeFormZoom(&dm, model.p), 100) << "zero-size form";
    dm = Paper(u"Zero", 2100, 2970, u"O", 2970, 4200);
    EXPECT_EQ(ComputeFormZoom(&dm, model.p), 100) << "zero-size table row";
    dm = Paper(u"F", 100, 100, u"O", 2970, 4200);
    EXPECT_EQ(ComputeFormZoom(&dm, model.p), 100) << "a form smaller than its margins";
}
