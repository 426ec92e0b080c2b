// The rendering module's font resources as stored: the 29 font-metrics
// resources (type 200) field by field, the double-byte glyph set (type 260)
// and the face strings. Read through the module's resource directory.
#include <map>
#include <vector>

#include "font_fixture.h"

namespace {

struct FontCase {
    WORD id;
    const char* face;
    const char* unique;
    const char* family;
    const char* selectCode;
    ULONG cGlyphs;
    ULONG cKernPairs;
    const char16_t* ifiName;
    BYTE charSet, pitchAndFamily;
    ULONG flInfo;
    USHORT weight, fsSelection;
    LONG caretX, caretY;
    // box top/bottom, line gap, average/maximum width, cap/x height,
    // underscore size/position, strike-out size/position
    SHORT top, bottom, gap, ave, max, cap, xh, ulSize, ulPos, soSize, soPos;
};

constexpr LONG kItX = 3153, kItY = 10000;
// clang-format off
const FontCase kFonts[] = {
    {1, "OCR-B", "OCR-B", "OCR-B", "06F1-004", 226, 0, u"OCR-B", 0, 0x31, 0x00483038, 400, 0x00, 0, 1, 795, -290, 111, 600, 600, 583, 437, 40, -82, 40, 265},
    {2, "Courier", "Courier", "Courier", "06F1-002", 226, 0, u"Courier", 0, 0x31, 0x08483038, 400, 0x00, 0, 1, 795, -290, 111, 600, 600, 583, 437, 40, -82, 40, 265},
    {3, "Courier Bold", "Courier-Bold", "Courier", "06F1-002", 226, 0, u"Courier", 0, 0x31, 0x08483038, 700, 0x20, 0, 1, 855, -350, 0, 600, 600, 633, 487, 40, -85, 40, 285},
    {4, "Courier Italic", "Courier-Italic", "Courier", "06F1-002", 226, 0, u"Courier", 0, 0x31, 0x08483038, 400, 0x01, kItX, kItY, 795, -290, 111, 600, 600, 583, 437, 40, -82, 40, 265},
    {5, "Courier Bold Italic", "Courier-BoldItalic", "Courier", "06F1-002", 226, 0, u"Courier", 0, 0x31, 0x08483038, 700, 0x21, kItX, kItY, 855, -350, 0, 600, 600, 633, 487, 40, -85, 40, 285},
    {6, "Helv", "Helv", "Helv", "06F1-003", 226, 105, u"Helv", 0, 0x22, 0x08082038, 400, 0x00, 0, 1, 944, -220, 32, 518, 1000, 729, 525, 40, -97, 40, 314},
    {7, "Helv Bold", "Helv-Bold", "Helv", "06F1-003", 226, 101, u"Helv", 0, 0x22, 0x08082038, 700, 0x20, 0, 1, 936, -221, 39, 527, 1000, 729, 542, 40, -106, 40, 312},
    {8, "Helv Italic", "Helv-Italic", "Helv", "06F1-003", 226, 98, u"Helv", 0, 0x22, 0x08082038, 400, 0x01, kItX, kItY, 944, -220, 32, 518, 1000, 729, 525, 40, -106, 40, 314},
    {9, "Helv Bold Italic", "Helv-BoldItalic", "Helv", "06F1-003", 226, 99, u"Helv", 0, 0x22, 0x08082038, 700, 0x21, kItX, kItY, 936, -221, 39, 527, 1000, 729, 542, 40, -106, 40, 312},
    {10, "TmsRmn", "TmsRmn", "TmsRmn", "06F1-000", 226, 113, u"TmsRmn", 0, 0x12, 0x08082038, 400, 0x00, 0, 1, 896, -223, 77, 509, 1000, 662, 448, 40, -109, 40, 298},
    {11, "TmsRmn Bold", "TmsRmn-Bold", "TmsRmn", "06F1-000", 226, 124, u"TmsRmn", 0, 0x12, 0x08082038, 700, 0x20, 0, 1, 965, -256, 0, 520, 1000, 681, 460, 40, -99, 40, 321},
    {12, "TmsRmn Italic", "TmsRmn-Italic", "TmsRmn", "06F1-000", 226, 120, u"TmsRmn", 0, 0x12, 0x08082038, 400, 0x01, kItX, kItY, 930, -252, 14, 509, 1000, 660, 446, 40, -96, 40, 310},
    {13, "TmsRmn Bold Italic", "TmsRmn-BoldItalic", "TmsRmn", "06F1-000", 226, 108, u"TmsRmn", 0, 0x12, 0x08082038, 700, 0x21, kItX, kItY, 894, -232, 70, 514, 1000, 662, 458, 40, -98, 40, 298},
    {14, "Minchou", "Minchou", "Minchou", "06F2-031", 95, 0, u"明朝", 128, 0x11, 0x10482038, 400, 0x00, 0, 0, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {15, "Minchou Bold", "Minchou-Bold", "Minchou", "06F2-031", 95, 0, u"明朝", 128, 0x11, 0x10482038, 700, 0x20, 0, 0, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {16, "Minchou Italic", "Minchou-Italic", "Minchou", "06F2-031", 95, 0, u"明朝", 128, 0x11, 0x10482038, 400, 0x01, kItX, kItY, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {17, "Minchou Bold Italic", "Minchou-BoldItalic", "Minchou", "06F2-031", 95, 0, u"明朝", 128, 0x11, 0x10482038, 700, 0x21, kItX, kItY, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {18, "Minchou v", "Minchou-v", "Minchou", "06F2-031", 95, 0, u"@明朝", 128, 0x11, 0x10482038, 400, 0x00, 0, 0, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {19, "Minchou v Bold", "Minchou-v-Bold", "Minchou", "06F2-031", 95, 0, u"@明朝", 128, 0x11, 0x10482038, 700, 0x20, 0, 0, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {20, "Minchou v Italic", "Minchou-v-Italic", "Minchou", "06F2-031", 95, 0, u"@明朝", 128, 0x11, 0x10482038, 400, 0x01, kItX, kItY, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {21, "Minchou v Bold Italic", "Minchou-v-BoldItalic", "Minchou", "06F2-031", 95, 0, u"@明朝", 128, 0x11, 0x10482038, 700, 0x21, kItX, kItY, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {22, "Gothic", "Gothic", "Gothic", "06F2-251", 95, 0, u"ｺﾞｼｯｸ", 128, 0x31, 0x10482038, 400, 0x00, 0, 0, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {23, "Gothic Bold", "Gothic-Bold", "Gothic", "06F2-251", 95, 0, u"ｺﾞｼｯｸ", 128, 0x31, 0x10482038, 700, 0x20, 0, 0, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {24, "Gothic Italic", "Gothic-Italic", "Gothic", "06F2-251", 95, 0, u"ｺﾞｼｯｸ", 128, 0x31, 0x10482038, 400, 0x01, kItX, kItY, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {25, "Gothic Bold Italic", "Gothic-BoldItalic", "Gothic", "06F2-251", 95, 0, u"ｺﾞｼｯｸ", 128, 0x31, 0x10482038, 700, 0x21, kItX, kItY, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {26, "Gothic v", "Gothic-v", "Gothic", "06F2-251", 95, 0, u"@ｺﾞｼｯｸ", 128, 0x31, 0x10482038, 400, 0x00, 0, 0, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {27, "Gothic v Bold", "Gothic-v-Bold", "Gothic", "06F2-251", 95, 0, u"@ｺﾞｼｯｸ", 128, 0x31, 0x10482038, 700, 0x20, 0, 0, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {28, "Gothic v Italic", "Gothic-v-Italic", "Gothic", "06F2-251", 95, 0, u"@ｺﾞｼｯｸ", 128, 0x31, 0x10482038, 400, 0x01, kItX, kItY, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
    {29, "Gothic v Bold Italic", "Gothic-v-BoldItalic", "Gothic", "06F2-251", 95, 0, u"@ｺﾞｼｯｸ", 128, 0x31, 0x10482038, 700, 0x21, kItX, kItY, 850, -150, 196, 500, 1000, 1000, 0, 46, -93, 46, 283},
};
// clang-format on

// The printer's codes of the single-byte glyphs after 0x20-0x7E, in table order.
const BYTE kExtendedCodes[131] = {
    0xA1, 0xA2, 0xA3, 0x80, 0xA5, 0x81, 0xA7, 0xA4, 0x27, 0x82, 0xAB, 0x84, 0x85, 0x88, 0x8A, 0x8B, 0xB7, 0xB6,
    0x8C, 0x8D, 0x8E, 0x83, 0xBB, 0x90, 0x91, 0xBF, 0x60, 0x01, 0x02, 0x03, 0x04, 0x05, 0x0A, 0x0B, 0x06, 0x07,
    0x0D, 0x08, 0x09, 0x89, 0xC6, 0xAA, 0x92, 0xD8, 0x93, 0xBA, 0xE6, 0x0C, 0x9B, 0xF8, 0x94, 0xDF, 0xC1, 0xC2,
    0xC4, 0xC0, 0xC5, 0xC3, 0xC7, 0xC9, 0xCA, 0xCB, 0xC8, 0xD0, 0xCD, 0xCE, 0xCF, 0xCC, 0xD1, 0xD3, 0xD4, 0xD6,
    0xD2, 0xD5, 0x95, 0xDE, 0xDA, 0xDB, 0xDC, 0xD9, 0xDD, 0x9C, 0x98, 0xE1, 0xE2, 0xE4, 0xE0, 0xE5, 0xE3, 0xA6,
    0xE7, 0xA9, 0xB0, 0xF7, 0xE9, 0xEA, 0xEB, 0xE8, 0xF0, 0xED, 0xEE, 0xEF, 0xEC, 0xAC, 0x9A, 0xB5, 0xD7, 0xF1,
    0xF3, 0xF4, 0xF6, 0xF2, 0xBD, 0xBC, 0xB9, 0xF5, 0xB1, 0xAE, 0x96, 0xFE, 0xBE, 0xB3, 0x97, 0xB2, 0xFA, 0xFB,
    0xFC, 0xF9, 0xFD, 0xFF, 0x99,
};

std::string CString(const std::string& res, ULONG off) {
    if (off >= res.size()) return "<offset " + std::to_string(off) + " outside>";
    return std::string(res.c_str() + off);
}

std::u16string WString(const std::string& res, size_t off) {
    std::u16string s;
    for (; off + 1 < res.size(); off += 2) {
        char16_t c = FieldAt<char16_t>(res, off);
        if (!c) break;
        s.push_back(c);
    }
    return s;
}

class FontResourceTest : public DeviceFontTest {};

TEST_F(FontResourceTest, HeaderOfEveryFont) {
    for (const FontCase& f : kFonts) {
        SCOPED_TRACE("font metrics resource " + std::to_string(f.id) + " (" + f.face + ")");
        std::string res = ResourceBytes(RT_FONTMETRICS, f.id);
        ASSERT_GE(res.size(), 76u);
        const ULONG cjThis = FieldAt<ULONG>(res, 0);
        EXPECT_EQ(cjThis, res.size()) << "cjThis";
        EXPECT_EQ(FieldAt<ULONG>(res, 4), 0x00010000u) << "ulVersion";
        EXPECT_EQ(FieldAt<ULONG>(res, 8), 0u) << "aulReserved[0]";
        EXPECT_EQ(FieldAt<ULONG>(res, 12), 0u) << "aulReserved[1]";
        EXPECT_EQ(FieldAt<ULONG>(res, 36), 76u) << "the strings start right after the header";
        EXPECT_EQ(CString(res, FieldAt<ULONG>(res, 36)), f.face) << "dpszFaceName";
        EXPECT_EQ(CString(res, FieldAt<ULONG>(res, 40)), f.unique) << "dpszUniqueName";
        EXPECT_EQ(CString(res, FieldAt<ULONG>(res, 44)), f.family) << "dpszFamilyName";
        EXPECT_EQ(CString(res, FieldAt<ULONG>(res, 48)), f.selectCode) << "dpszSelectCode";
        EXPECT_EQ(FieldAt<ULONG>(res, 52), f.cKernPairs) << "cKernPairs";
        EXPECT_EQ(FieldAt<ULONG>(res, 60), f.cGlyphs) << "cGlyphs";
        EXPECT_EQ(FieldAt<ULONG>(res, 68), 0u) << "ulReserved";
        const ULONG dpKern = FieldAt<ULONG>(res, 56), dpWidths = FieldAt<ULONG>(res, 64);
        const ULONG dpIfi = FieldAt<ULONG>(res, 72);
        for (ULONG off : {dpKern, dpWidths, dpIfi}) EXPECT_EQ(off % 4, 0u) << "part at " << off << " not 4-aligned";
        if (f.cKernPairs == 0) {
            EXPECT_EQ(dpKern, dpWidths) << "dpKernPairs of a font without pairs";
        }
        EXPECT_GE(dpWidths, dpKern + 6 * f.cKernPairs) << "width table overlaps the kerning pairs";
        const ULONG codes = (dpWidths + 2 * f.cGlyphs + 3) & ~3u;
        EXPECT_LE(codes + f.cGlyphs, dpIfi) << "code list runs into the IFIMETRICS block";
        EXPECT_EQ(dpIfi + FieldAt<ULONG>(res, dpIfi), cjThis) << "cjThis ends with the IFIMETRICS block";
    }
}

TEST_F(FontResourceTest, IfiMetricsOfEveryFont) {
    for (const FontCase& f : kFonts) {
        SCOPED_TRACE("IFIMETRICS of font " + std::to_string(f.id) + " (" + f.face + ")");
        std::string res = ResourceBytes(RT_FONTMETRICS, f.id);
        ASSERT_GE(res.size(), 76u);
        const ULONG dpIfi = FieldAt<ULONG>(res, 72);
        ASSERT_LE(dpIfi + sizeof(IFIMETRICS), res.size());
        IFIMETRICS ifi;
        memcpy(&ifi, res.data() + dpIfi, sizeof(ifi));
        std::string block = res.substr(dpIfi, ifi.cjThis);
        EXPECT_EQ(ifi.cjIfiExtra, 0u);
        EXPECT_EQ(WString(block, ifi.dpwszFamilyName), f.ifiName) << "dpwszFamilyName";
        EXPECT_EQ(WString(block, ifi.dpwszStyleName), f.ifiName) << "dpwszStyleName";
        EXPECT_EQ(WString(block, ifi.dpwszFaceName), f.ifiName) << "dpwszFaceName";
        EXPECT_EQ(WString(block, ifi.dpwszUniqueName), std::u16string(f.face, f.face + strlen(f.face)))
            << "dpwszUniqueName";
        EXPECT_EQ(ifi.dpFontSim, 0) << "dpFontSim";
        EXPECT_EQ(ifi.dpCharSets, 0) << "dpCharSets";
        EXPECT_EQ(ifi.lEmbedId, 0);
        EXPECT_EQ(ifi.lItalicAngle, 0);
        EXPECT_EQ(ifi.lCharBias, 0);
        EXPECT_EQ(ifi.jWinCharSet, f.charSet) << "jWinCharSet";
        EXPECT_EQ(ifi.jWinPitchAndFamily, f.pitchAndFamily) << "jWinPitchAndFamily";
        EXPECT_EQ(ifi.usWinWeight, f.weight) << "usWinWeight";
        EXPECT_EQ(ifi.flInfo, f.flInfo) << "flInfo";
        EXPECT_EQ(ifi.fsSelection, f.fsSelection) << "fsSelection";
        EXPECT_EQ(ifi.fsType, 2) << "fsType";
        EXPECT_EQ(ifi.fwdUnitsPerEm, 1000);
        EXPECT_EQ(ifi.fwdLowestPPEm, 1);
        EXPECT_EQ(ifi.fwdWinAscender, f.top) << "fwdWinAscender";
        EXPECT_EQ(ifi.fwdWinDescender, -f.bottom) << "fwdWinDescender";
        EXPECT_EQ(ifi.fwdMacAscender, f.top) << "fwdMacAscender";
        EXPECT_EQ(ifi.fwdMacDescender, f.bottom) << "fwdMacDescender";
        EXPECT_EQ(ifi.fwdMacLineGap, f.gap) << "fwdMacLineGap";
        EXPECT_EQ(ifi.fwdTypoAscender, f.top) << "fwdTypoAscender";
        EXPECT_EQ(ifi.fwdTypoDescender, f.bottom) << "fwdTypoDescender";
        EXPECT_EQ(ifi.fwdTypoLineGap, f.gap) << "fwdTypoLineGap";
        EXPECT_EQ(ifi.fwdAveCharWidth, f.ave) << "fwdAveCharWidth";
        EXPECT_EQ(ifi.fwdMaxCharInc, f.max) << "fwdMaxCharInc";
        EXPECT_EQ(ifi.fwdCapHeight, f.cap) << "fwdCapHeight";
        EXPECT_EQ(ifi.fwdXHeight, f.xh) << "fwdXHeight";
        EXPECT_EQ(ifi.fwdSubscriptXSize, 0);
        EXPECT_EQ(ifi.fwdSubscriptYSize, 500);
        EXPECT_EQ(ifi.fwdSubscriptXOffset, 0);
        EXPECT_EQ(ifi.fwdSubscriptYOffset, 250);
        EXPECT_EQ(ifi.fwdSuperscriptXSize, 0);
        EXPECT_EQ(ifi.fwdSuperscriptYSize, 500);
        EXPECT_EQ(ifi.fwdSuperscriptXOffset, 0);
        EXPECT_EQ(ifi.fwdSuperscriptYOffset, -500);
        EXPECT_EQ(ifi.fwdUnderscoreSize, f.ulSize) << "fwdUnderscoreSize";
        EXPECT_EQ(ifi.fwdUnderscorePosition, f.ulPos) << "fwdUnderscorePosition";
        EXPECT_EQ(ifi.fwdStrikeoutSize, f.soSize) << "fwdStrikeoutSize";
        EXPECT_EQ(ifi.fwdStrikeoutPosition, f.soPos) << "fwdStrikeoutPosition";
        const bool dbcs = f.charSet == 128;
        EXPECT_EQ(ifi.chFirstChar, 0x20);
        EXPECT_EQ(ifi.chLastChar, 0xFF);
        EXPECT_EQ(ifi.chDefaultChar, dbcs ? 0xA5 : 0x95) << "chDefaultChar";
        EXPECT_EQ(ifi.chBreakChar, 0x20);
        EXPECT_EQ(ifi.wcFirstChar, 0);
        EXPECT_EQ(ifi.wcLastChar, dbcs ? 0xFF9F : 0x2122) << "wcLastChar";
        EXPECT_EQ(ifi.wcDefaultChar, dbcs ? 0xA5 : 0x2022) << "wcDefaultChar";
        EXPECT_EQ(ifi.wcBreakChar, 0x20);
        EXPECT_EQ(ifi.ptlBaseline.x, 1);
        EXPECT_EQ(ifi.ptlBaseline.y, 0);
        EXPECT_EQ(ifi.ptlAspect.x, 300);
        EXPECT_EQ(ifi.ptlAspect.y, 300);
        EXPECT_EQ(ifi.ptlCaret.x, f.caretX) << "ptlCaret.x";
        EXPECT_EQ(ifi.ptlCaret.y, f.caretY) << "ptlCaret.y";
        EXPECT_EQ(ifi.rclFontBox.left, 0) << "font box left";
        EXPECT_EQ(ifi.rclFontBox.top, f.top) << "font box top";
        EXPECT_EQ(ifi.rclFontBox.right, f.max) << "font box right";
        EXPECT_EQ(ifi.rclFontBox.bottom, f.bottom) << "font box bottom";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ifi.achVendId), 4), "Unkn");
        EXPECT_EQ(ifi.cKerningPairs, f.cKernPairs) << "cKerningPairs";
        const BYTE* panose = reinterpret_cast<const BYTE*>(&ifi.panose);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(panose[i], i == 2 ? (f.weight == 700 ? 8 : 6) : 0) << "PANOSE byte " << i;
    }
}

TEST_F(FontResourceTest, OcrBKeepsItsOwnFontBox) {
    std::string res = ResourceBytes(RT_FONTMETRICS, 1);
    const LONG expected[5] = {-40, 795, 640, -290, 624};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(FieldAt<LONG>(res, 16 + 4 * i), expected[i]) << "alFontBox[" << i << "]";
}

TEST_F(FontResourceTest, CodeListsAndWidths) {
    std::vector<BYTE> sbcsCodes;
    for (int c = 0x20; c <= 0x7E; ++c) sbcsCodes.push_back(static_cast<BYTE>(c));
    sbcsCodes.insert(sbcsCodes.end(), kExtendedCodes, kExtendedCodes + 131);
    for (const FontCase& f : kFonts) {
        SCOPED_TRACE("font " + std::to_string(f.id) + " (" + f.face + ")");
        std::string res = ResourceBytes(RT_FONTMETRICS, f.id);
        const ULONG dpWidths = FieldAt<ULONG>(res, 64);
        const ULONG codes = (dpWidths + 2 * f.cGlyphs + 3) & ~3u;
        for (ULONG i = 0; i < f.cGlyphs; ++i) {
            BYTE expected = f.charSet == 128 ? static_cast<BYTE>(0x20 + i) : sbcsCodes[i];
            ASSERT_EQ(FieldAt<BYTE>(res, codes + i), expected) << "code list entry " << i;
        }
        const WORD space = FieldAt<WORD>(res, dpWidths), exclam = FieldAt<WORD>(res, dpWidths + 2),
                   quotedbl = FieldAt<WORD>(res, dpWidths + 4);
        if (f.charSet == 128 || f.max == 600) {
            // Fixed pitch: every width the same.
            const WORD w = f.charSet == 128 ? 500 : 600;
            for (ULONG i = 0; i < f.cGlyphs; ++i) ASSERT_EQ(FieldAt<WORD>(res, dpWidths + 2 * i), w) << "width " << i;
        } else if (f.id == 6) {
            EXPECT_EQ(space, 278);
            EXPECT_EQ(exclam, 278);
            EXPECT_EQ(quotedbl, 355);
        } else if (f.id == 10) {
            EXPECT_EQ(space, 300);
            EXPECT_EQ(exclam, 350);
            EXPECT_EQ(quotedbl, 400);
        }
    }
}

TEST_F(FontResourceTest, KerningPairsOfTheProportionalFonts) {
    std::string helv = ResourceBytes(RT_FONTMETRICS, 6);
    const ULONG dpKern = FieldAt<ULONG>(helv, 56);
    EXPECT_EQ(FieldAt<WCHAR>(helv, dpKern), u'A') << "first Helv pair, first character";
    EXPECT_EQ(FieldAt<WCHAR>(helv, dpKern + 2), u'y') << "first Helv pair, second character";
    EXPECT_EQ(FieldAt<SHORT>(helv, dpKern + 4), -18) << "first Helv pair, adjustment";
    for (const FontCase& f : kFonts) {
        if (!f.cKernPairs) continue;
        SCOPED_TRACE("font " + std::to_string(f.id) + " (" + f.face + ")");
        std::string res = ResourceBytes(RT_FONTMETRICS, f.id);
        const ULONG at = FieldAt<ULONG>(res, 56);
        for (ULONG i = 0; i < f.cKernPairs; ++i) {
            WCHAR a = FieldAt<WCHAR>(res, at + 6 * i), b = FieldAt<WCHAR>(res, at + 6 * i + 2);
            ASSERT_TRUE(a >= 0x20 && a <= 0x7E && b >= 0x20 && b <= 0x7E) << "pair " << i << " outside the codes";
            ASSERT_NE(FieldAt<SHORT>(res, at + 6 * i + 4), 0) << "pair " << i << " adjusts nothing";
        }
        // A reader that walks the pairs stops at a zeroed pair.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(FieldAt<BYTE>(res, at + 6 * f.cKernPairs + k), 0) << "end pair byte " << k;
    }
}

TEST_F(FontResourceTest, DoubleByteGlyphSet) {
    std::string gs = ResourceBytes(RT_DBCSGLYPHSET, 1);
    ASSERT_EQ(gs.size(), 97904u) << "size of the type-260 resource";
    EXPECT_EQ(FieldAt<ULONG>(gs, 0), 67968u) << "cjThis: the header and the runs";
    EXPECT_EQ(FieldAt<ULONG>(gs, 4), 0u) << "flAccel";
    EXPECT_EQ(FieldAt<ULONG>(gs, 8), 7484u) << "cGlyphsSupported";
    const ULONG cRuns = FieldAt<ULONG>(gs, 12);
    ASSERT_EQ(cRuns, 4247u) << "cRuns";

    // Unicode -> handle, walking the runs and their handles in order.
    std::map<char16_t, ULONG> handles;
    size_t hgAt = 16 + 16 * cRuns;
    ULONG prevEnd = 0, total = 0;
    for (ULONG r = 0; r < cRuns; ++r) {
        const char16_t wcLow = FieldAt<char16_t>(gs, 16 + 16 * r);
        const USHORT count = FieldAt<USHORT>(gs, 16 + 16 * r + 2);
        ASSERT_GT(count, 0) << "run " << r << " is empty";
        ASSERT_TRUE(r == 0 || wcLow > prevEnd) << "run " << r << " does not follow the run before it in Unicode order";
        for (USHORT k = 0; k < count; ++k) handles[static_cast<char16_t>(wcLow + k)] = FieldAt<ULONG>(gs, hgAt + 4 * (total + k));
        prevEnd = wcLow + count;  // one past the run: the next run starts after a gap
        total += count;
    }
    EXPECT_EQ(total, 7484u);
    for (const auto& [wc, hg] : handles) {
        const ULONG lead = hg >> 8;
        ASSERT_TRUE(hg >= 0x8140 || (hg >= 0x20 && hg <= 0x7E) || (hg >= 0xA1 && hg <= 0xDF))
            << "handle 0x" << std::hex << hg << " of U+" << static_cast<unsigned>(wc);
        ASSERT_TRUE(lead != 0xED && lead != 0xEE) << "U+" << std::hex << static_cast<unsigned>(wc) << " kept 0x" << hg;
        ASSERT_FALSE(lead >= 0xF0 && lead <= 0xF9) << "user-defined code 0x" << std::hex << hg;
    }
    struct Known {
        char16_t wc;
        ULONG hg;
    };
    const Known known[] = {
        {u' ', 0x20},      {u'A', 0x41},      {u'~', 0x7E},      {0xFF61, 0xA1},    {0xFF9F, 0xDF},
        {u'あ', 0x82A0},   {u'亜', 0x889F},   {u'　', 0x8140},   {0x2170, 0xFA40},  {0x7E8A, 0xFA5C},
    };
    for (const Known& k : known) {
        auto it = handles.find(k.wc);
        ASSERT_NE(it, handles.end()) << "U+" << std::hex << static_cast<unsigned>(k.wc) << " missing";
        EXPECT_EQ(it->second, k.hg) << "handle of U+" << std::hex << static_cast<unsigned>(k.wc);
    }
    for (char16_t absent : {char16_t(0x7F), char16_t(0x80), char16_t(0xE000), char16_t(0x1F)})
        EXPECT_EQ(handles.count(absent), 0u) << "U+" << std::hex << static_cast<unsigned>(absent) << " is not in the set";
}

TEST_F(FontResourceTest, FaceStrings) {
    struct Str {
        UINT id;
        const char16_t* text;
    };
    const Str strings[] = {{150, u"OCR-B"},         {164, u"明朝"},          {165, u"@明朝"},
                           {166, u"ｺﾞｼｯｸ"},         {167, u"@ｺﾞｼｯｸ"},        {5200, u"ＭＳ 明朝"},
                           {5201, u"@ＭＳ 明朝"},   {5202, u"ＭＳ ゴシック"}, {5203, u"@ＭＳ ゴシック"}};
    for (const Str& s : strings) {
        WCHAR buf[64] = {};
        int n = LoadStringW(m_hModule, s.id, buf, 64);
        EXPECT_EQ(std::u16string(buf, n > 0 ? n : 0), s.text) << "string " << s.id;
    }
}

}  // namespace
