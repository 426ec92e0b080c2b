// The rendering module's font resources as stored: the 29 font-metrics
// resources (type 200) field by field, the double-byte glyph set (type 260)
// and the face strings. Read through the module's resource directory.
#include <map>
#include <vector>

#include "font_fixture.h"

namespace {

// One row holds the expected values of one resource and drives three of the tests below, so a
// changed value can fail in more than one place. The rows use designated initializers, which must
// follow the declaration order here. A field left out of a row becomes zero or null without an
// error. A null face or ifiName would then reach std::string construction or strlen.
struct FontCase {
    WORD id;
    // Compared twice: as the byte string at dpszFaceName and, widened character by character, as
    // the wide dpwszUniqueName. The widening is correct just for ASCII text, so keep these names
    // ASCII.
    const char* face;
    const char* unique;
    const char* family;
    const char* selectCode;
    ULONG cGlyphs;
    ULONG cKernPairs;
    // Expected for the family, style and face names of the IFIMETRICS block alike. A leading @ is
    // the Windows mark of a face for vertical writing.
    const char16_t* ifiName;
    // charSet also selects expectations: 128, the Shift-JIS character set, switches the default
    // and last characters, the code list and the fixed width to the double-byte variants.
    BYTE charSet, pitchAndFamily;
    ULONG flInfo;
    // In the table, bold rows carry weight 700 and selection 0x20, italic rows 0x01, and bold
    // italic rows 0x21. The weight also decides the expected PANOSE weight byte.
    USHORT weight, fsSelection;
    // The caret direction as run and rise. Upright single-byte fonts have 0 and 1, upright
    // double-byte fonts 0 and 0, and the italic rows share kItX and kItY.
    LONG caretX, caretY;
    // box top/bottom, line gap, average/maximum width, cap/x height,
    // underscore size/position, strike-out size/position
    SHORT top, bottom, gap, ave, max, cap, xh, ulSize, ulPos, soSize, soPos;
};

// The slant of the italic rows: 3153 / 10000 is the tangent of about 17.5 degrees.
constexpr LONG kItX = 3153, kItY = 10000;
// clang-format off
const FontCase kFonts[] = {
    {.id = 1, .face = "OCR-B", .unique = "OCR-B", .family = "OCR-B", .selectCode = "06F1-004",
     .cGlyphs = 226, .cKernPairs = 0, .ifiName = u"OCR-B", .charSet = 0, .pitchAndFamily = 0x31, .flInfo = 0x00483038,
     .weight = 400, .fsSelection = 0x00, .caretX = 0, .caretY = 1,
     .top = 795, .bottom = -290, .gap = 111, .ave = 600, .max = 600, .cap = 583, .xh = 437, .ulSize = 40, .ulPos = -82, .soSize = 40, .soPos = 265},
    {.id = 2, .face = "Courier", .unique = "Courier", .family = "Courier", .selectCode = "06F1-002",
     .cGlyphs = 226, .cKernPairs = 0, .ifiName = u"Courier", .charSet = 0, .pitchAndFamily = 0x31, .flInfo = 0x08483038,
     .weight = 400, .fsSelection = 0x00, .caretX = 0, .caretY = 1,
     .top = 795, .bottom = -290, .gap = 111, .ave = 600, .max = 600, .cap = 583, .xh = 437, .ulSize = 40, .ulPos = -82, .soSize = 40, .soPos = 265},
    {.id = 3, .face = "Courier Bold", .unique = "Courier-Bold", .family = "Courier", .selectCode = "06F1-002",
     .cGlyphs = 226, .cKernPairs = 0, .ifiName = u"Courier", .charSet = 0, .pitchAndFamily = 0x31, .flInfo = 0x08483038,
     .weight = 700, .fsSelection = 0x20, .caretX = 0, .caretY = 1,
     .top = 855, .bottom = -350, .gap = 0, .ave = 600, .max = 600, .cap = 633, .xh = 487, .ulSize = 40, .ulPos = -85, .soSize = 40, .soPos = 285},
    {.id = 4, .face = "Courier Italic", .unique = "Courier-Italic", .family = "Courier", .selectCode = "06F1-002",
     .cGlyphs = 226, .cKernPairs = 0, .ifiName = u"Courier", .charSet = 0, .pitchAndFamily = 0x31, .flInfo = 0x08483038,
     .weight = 400, .fsSelection = 0x01, .caretX = kItX, .caretY = kItY,
     .top = 795, .bottom = -290, .gap = 111, .ave = 600, .max = 600, .cap = 583, .xh = 437, .ulSize = 40, .ulPos = -82, .soSize = 40, .soPos = 265},
    {.id = 5, .face = "Courier Bold Italic", .unique = "Courier-BoldItalic", .family = "Courier", .selectCode = "06F1-002",
     .cGlyphs = 226, .cKernPairs = 0, .ifiName = u"Courier", .charSet = 0, .pitchAndFamily = 0x31, .flInfo = 0x08483038,
     .weight = 700, .fsSelection = 0x21, .caretX = kItX, .caretY = kItY,
     .top = 855, .bottom = -350, .gap = 0, .ave = 600, .max = 600, .cap = 633, .xh = 487, .ulSize = 40, .ulPos = -85, .soSize = 40, .soPos = 285},
    {.id = 6, .face = "Helv", .unique = "Helv", .family = "Helv", .selectCode = "06F1-003",
     .cGlyphs = 226, .cKernPairs = 105, .ifiName = u"Helv", .charSet = 0, .pitchAndFamily = 0x22, .flInfo = 0x08082038,
     .weight = 400, .fsSelection = 0x00, .caretX = 0, .caretY = 1,
     .top = 944, .bottom = -220, .gap = 32, .ave = 518, .max = 1000, .cap = 729, .xh = 525, .ulSize = 40, .ulPos = -97, .soSize = 40, .soPos = 314},
    {.id = 7, .face = "Helv Bold", .unique = "Helv-Bold", .family = "Helv", .selectCode = "06F1-003",
     .cGlyphs = 226, .cKernPairs = 101, .ifiName = u"Helv", .charSet = 0, .pitchAndFamily = 0x22, .flInfo = 0x08082038,
     .weight = 700, .fsSelection = 0x20, .caretX = 0, .caretY = 1,
     .top = 936, .bottom = -221, .gap = 39, .ave = 527, .max = 1000, .cap = 729, .xh = 542, .ulSize = 40, .ulPos = -106, .soSize = 40, .soPos = 312},
    {.id = 8, .face = "Helv Italic", .unique = "Helv-Italic", .family = "Helv", .selectCode = "06F1-003",
     .cGlyphs = 226, .cKernPairs = 98, .ifiName = u"Helv", .charSet = 0, .pitchAndFamily = 0x22, .flInfo = 0x08082038,
     .weight = 400, .fsSelection = 0x01, .caretX = kItX, .caretY = kItY,
     .top = 944, .bottom = -220, .gap = 32, .ave = 518, .max = 1000, .cap = 729, .xh = 525, .ulSize = 40, .ulPos = -106, .soSize = 40, .soPos = 314},
    {.id = 9, .face = "Helv Bold Italic", .unique = "Helv-BoldItalic", .family = "Helv", .selectCode = "06F1-003",
     .cGlyphs = 226, .cKernPairs = 99, .ifiName = u"Helv", .charSet = 0, .pitchAndFamily = 0x22, .flInfo = 0x08082038,
     .weight = 700, .fsSelection = 0x21, .caretX = kItX, .caretY = kItY,
     .top = 936, .bottom = -221, .gap = 39, .ave = 527, .max = 1000, .cap = 729, .xh = 542, .ulSize = 40, .ulPos = -106, .soSize = 40, .soPos = 312},
    {.id = 10, .face = "TmsRmn", .unique = "TmsRmn", .family = "TmsRmn", .selectCode = "06F1-000",
     .cGlyphs = 226, .cKernPairs = 113, .ifiName = u"TmsRmn", .charSet = 0, .pitchAndFamily = 0x12, .flInfo = 0x08082038,
     .weight = 400, .fsSelection = 0x00, .caretX = 0, .caretY = 1,
     .top = 896, .bottom = -223, .gap = 77, .ave = 509, .max = 1000, .cap = 662, .xh = 448, .ulSize = 40, .ulPos = -109, .soSize = 40, .soPos = 298},
    {.id = 11, .face = "TmsRmn Bold", .unique = "TmsRmn-Bold", .family = "TmsRmn", .selectCode = "06F1-000",
     .cGlyphs = 226, .cKernPairs = 124, .ifiName = u"TmsRmn", .charSet = 0, .pitchAndFamily = 0x12, .flInfo = 0x08082038,
     .weight = 700, .fsSelection = 0x20, .caretX = 0, .caretY = 1,
     .top = 965, .bottom = -256, .gap = 0, .ave = 520, .max = 1000, .cap = 681, .xh = 460, .ulSize = 40, .ulPos = -99, .soSize = 40, .soPos = 321},
    {.id = 12, .face = "TmsRmn Italic", .unique = "TmsRmn-Italic", .family = "TmsRmn", .selectCode = "06F1-000",
     .cGlyphs = 226, .cKernPairs = 120, .ifiName = u"TmsRmn", .charSet = 0, .pitchAndFamily = 0x12, .flInfo = 0x08082038,
     .weight = 400, .fsSelection = 0x01, .caretX = kItX, .caretY = kItY,
     .top = 930, .bottom = -252, .gap = 14, .ave = 509, .max = 1000, .cap = 660, .xh = 446, .ulSize = 40, .ulPos = -96, .soSize = 40, .soPos = 310},
    {.id = 13, .face = "TmsRmn Bold Italic", .unique = "TmsRmn-BoldItalic", .family = "TmsRmn", .selectCode = "06F1-000",
     .cGlyphs = 226, .cKernPairs = 108, .ifiName = u"TmsRmn", .charSet = 0, .pitchAndFamily = 0x12, .flInfo = 0x08082038,
     .weight = 700, .fsSelection = 0x21, .caretX = kItX, .caretY = kItY,
     .top = 894, .bottom = -232, .gap = 70, .ave = 514, .max = 1000, .cap = 662, .xh = 458, .ulSize = 40, .ulPos = -98, .soSize = 40, .soPos = 298},
    {.id = 14, .face = "Minchou", .unique = "Minchou", .family = "Minchou", .selectCode = "06F2-031",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"明朝", .charSet = 128, .pitchAndFamily = 0x11, .flInfo = 0x10482038,
     .weight = 400, .fsSelection = 0x00, .caretX = 0, .caretY = 0,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 15, .face = "Minchou Bold", .unique = "Minchou-Bold", .family = "Minchou", .selectCode = "06F2-031",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"明朝", .charSet = 128, .pitchAndFamily = 0x11, .flInfo = 0x10482038,
     .weight = 700, .fsSelection = 0x20, .caretX = 0, .caretY = 0,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 16, .face = "Minchou Italic", .unique = "Minchou-Italic", .family = "Minchou", .selectCode = "06F2-031",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"明朝", .charSet = 128, .pitchAndFamily = 0x11, .flInfo = 0x10482038,
     .weight = 400, .fsSelection = 0x01, .caretX = kItX, .caretY = kItY,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 17, .face = "Minchou Bold Italic", .unique = "Minchou-BoldItalic", .family = "Minchou", .selectCode = "06F2-031",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"明朝", .charSet = 128, .pitchAndFamily = 0x11, .flInfo = 0x10482038,
     .weight = 700, .fsSelection = 0x21, .caretX = kItX, .caretY = kItY,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 18, .face = "Minchou v", .unique = "Minchou-v", .family = "Minchou", .selectCode = "06F2-031",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"@明朝", .charSet = 128, .pitchAndFamily = 0x11, .flInfo = 0x10482038,
     .weight = 400, .fsSelection = 0x00, .caretX = 0, .caretY = 0,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 19, .face = "Minchou v Bold", .unique = "Minchou-v-Bold", .family = "Minchou", .selectCode = "06F2-031",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"@明朝", .charSet = 128, .pitchAndFamily = 0x11, .flInfo = 0x10482038,
     .weight = 700, .fsSelection = 0x20, .caretX = 0, .caretY = 0,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 20, .face = "Minchou v Italic", .unique = "Minchou-v-Italic", .family = "Minchou", .selectCode = "06F2-031",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"@明朝", .charSet = 128, .pitchAndFamily = 0x11, .flInfo = 0x10482038,
     .weight = 400, .fsSelection = 0x01, .caretX = kItX, .caretY = kItY,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 21, .face = "Minchou v Bold Italic", .unique = "Minchou-v-BoldItalic", .family = "Minchou", .selectCode = "06F2-031",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"@明朝", .charSet = 128, .pitchAndFamily = 0x11, .flInfo = 0x10482038,
     .weight = 700, .fsSelection = 0x21, .caretX = kItX, .caretY = kItY,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 22, .face = "Gothic", .unique = "Gothic", .family = "Gothic", .selectCode = "06F2-251",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"ｺﾞｼｯｸ", .charSet = 128, .pitchAndFamily = 0x31, .flInfo = 0x10482038,
     .weight = 400, .fsSelection = 0x00, .caretX = 0, .caretY = 0,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 23, .face = "Gothic Bold", .unique = "Gothic-Bold", .family = "Gothic", .selectCode = "06F2-251",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"ｺﾞｼｯｸ", .charSet = 128, .pitchAndFamily = 0x31, .flInfo = 0x10482038,
     .weight = 700, .fsSelection = 0x20, .caretX = 0, .caretY = 0,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 24, .face = "Gothic Italic", .unique = "Gothic-Italic", .family = "Gothic", .selectCode = "06F2-251",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"ｺﾞｼｯｸ", .charSet = 128, .pitchAndFamily = 0x31, .flInfo = 0x10482038,
     .weight = 400, .fsSelection = 0x01, .caretX = kItX, .caretY = kItY,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 25, .face = "Gothic Bold Italic", .unique = "Gothic-BoldItalic", .family = "Gothic", .selectCode = "06F2-251",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"ｺﾞｼｯｸ", .charSet = 128, .pitchAndFamily = 0x31, .flInfo = 0x10482038,
     .weight = 700, .fsSelection = 0x21, .caretX = kItX, .caretY = kItY,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 26, .face = "Gothic v", .unique = "Gothic-v", .family = "Gothic", .selectCode = "06F2-251",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"@ｺﾞｼｯｸ", .charSet = 128, .pitchAndFamily = 0x31, .flInfo = 0x10482038,
     .weight = 400, .fsSelection = 0x00, .caretX = 0, .caretY = 0,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 27, .face = "Gothic v Bold", .unique = "Gothic-v-Bold", .family = "Gothic", .selectCode = "06F2-251",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"@ｺﾞｼｯｸ", .charSet = 128, .pitchAndFamily = 0x31, .flInfo = 0x10482038,
     .weight = 700, .fsSelection = 0x20, .caretX = 0, .caretY = 0,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 28, .face = "Gothic v Italic", .unique = "Gothic-v-Italic", .family = "Gothic", .selectCode = "06F2-251",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"@ｺﾞｼｯｸ", .charSet = 128, .pitchAndFamily = 0x31, .flInfo = 0x10482038,
     .weight = 400, .fsSelection = 0x01, .caretX = kItX, .caretY = kItY,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
    {.id = 29, .face = "Gothic v Bold Italic", .unique = "Gothic-v-BoldItalic", .family = "Gothic", .selectCode = "06F2-251",
     .cGlyphs = 95, .cKernPairs = 0, .ifiName = u"@ｺﾞｼｯｸ", .charSet = 128, .pitchAndFamily = 0x31, .flInfo = 0x10482038,
     .weight = 700, .fsSelection = 0x21, .caretX = kItX, .caretY = kItY,
     .top = 850, .bottom = -150, .gap = 196, .ave = 500, .max = 1000, .cap = 1000, .xh = 0, .ulSize = 46, .ulPos = -93, .soSize = 46, .soPos = 283},
};
// clang-format on

// The printer's codes of the single-byte glyphs after 0x20-0x7E, in table order.
const BYTE kExtendedCodes[131] = {
    0xA1, 0xA2, 0xA3, 0x80, 0xA5, 0x81, 0xA7, 0xA4, 0x27, 0x82, 0xAB, 0x84, 0x85, 0x88, 0x8A, 0x8B, 0xB7, 0xB6, 0x8C,
    0x8D, 0x8E, 0x83, 0xBB, 0x90, 0x91, 0xBF, 0x60, 0x01, 0x02, 0x03, 0x04, 0x05, 0x0A, 0x0B, 0x06, 0x07, 0x0D, 0x08,
    0x09, 0x89, 0xC6, 0xAA, 0x92, 0xD8, 0x93, 0xBA, 0xE6, 0x0C, 0x9B, 0xF8, 0x94, 0xDF, 0xC1, 0xC2, 0xC4, 0xC0, 0xC5,
    0xC3, 0xC7, 0xC9, 0xCA, 0xCB, 0xC8, 0xD0, 0xCD, 0xCE, 0xCF, 0xCC, 0xD1, 0xD3, 0xD4, 0xD6, 0xD2, 0xD5, 0x95, 0xDE,
    0xDA, 0xDB, 0xDC, 0xD9, 0xDD, 0x9C, 0x98, 0xE1, 0xE2, 0xE4, 0xE0, 0xE5, 0xE3, 0xA6, 0xE7, 0xA9, 0xB0, 0xF7, 0xE9,
    0xEA, 0xEB, 0xE8, 0xF0, 0xED, 0xEE, 0xEF, 0xEC, 0xAC, 0x9A, 0xB5, 0xD7, 0xF1, 0xF3, 0xF4, 0xF6, 0xF2, 0xBD, 0xBC,
    0xB9, 0xF5, 0xB1, 0xAE, 0x96, 0xFE, 0xBE, 0xB3, 0x97, 0xB2, 0xFA, 0xFB, 0xFC, 0xF9, 0xFD, 0xFF, 0x99,
};

// Reads a zero-terminated byte string at an offset from the start of the resource. An offset at or
// past the end yields a descriptive text instead of a read out of bounds, so the caller's
// comparison fails and shows the bad offset: offset 80 in 76 bytes gives "<offset 80 outside>". A
// string without a terminator ends at the end of res, because c_str() adds a zero there.
std::string CString(const std::string& res, ULONG off) {
    if (off >= res.size()) return "<offset " + std::to_string(off) + " outside>";
    return std::string(res.c_str() + off);
}

// The offset counts bytes, not characters. Reading stops at a zero character or when fewer than
// two bytes are left, so in a 10-byte buffer offset 8 is the last one read. An offset beyond the
// buffer gives an empty string, which then differs from the expected name.
std::u16string WString(const std::string& res, size_t off) {
    std::u16string s;
    for (; off + 1 < res.size(); off += 2) {
        char16_t c = FieldAt<char16_t>(res, off);
        if (!c) break;
        s.push_back(c);
    }
    return s;
}

// The class name is the suite name that the tests report under; set-up is that of DeviceFontTest.
class FontResourceTest : public DeviceFontTest {};

// Checks the 76-byte header and then the order of the parts its offsets point to: strings, kerning
// pairs, widths, code list and, as the last part, the IFIMETRICS block. The offsets are relative
// to the start of the resource.
TEST_F(FontResourceTest, HeaderOfEveryFont) {
    for (const FontCase& f : kFonts) {
        // The same expectations run for each row, so the line of a failure alone would not tell
        // which font it belongs to.
        SCOPED_TRACE("font metrics resource " + std::to_string(f.id) + " (" + f.face + ")");
        std::string res = ResourceBytes(RT_FONTMETRICS, f.id);
        // The last header field starts at 72 and takes four bytes, so this bound covers the fixed
        // offsets read below. ASSERT leaves the whole test, so the fonts after a too short
        // resource are not checked.
        ASSERT_GE(res.size(), 76u);
        const ULONG cjThis = FieldAt<ULONG>(res, 0);
        EXPECT_EQ(cjThis, res.size()) << "cjThis";
        EXPECT_EQ(FieldAt<ULONG>(res, 4), 0x00010000u) << "ulVersion";
        EXPECT_EQ(FieldAt<ULONG>(res, 8), 0u) << "aulReserved[0]";
        EXPECT_EQ(FieldAt<ULONG>(res, 12), 0u) << "aulReserved[1]";
        // Together with the next check this fixes the face name as the first string, directly
        // behind the last header field.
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
        // The widths and kerning pairs are read as 16-bit values and the IFIMETRICS block holds
        // 32-bit fields, so a start on a multiple of four keeps them naturally aligned.
        for (ULONG off : {dpKern, dpWidths, dpIfi}) EXPECT_EQ(off % 4, 0u) << "part at " << off << " not 4-aligned";
        // Without pairs nothing is stored between the two offsets, not even a closing zero pair,
        // so both must name the same position.
        if (f.cKernPairs == 0) {
            EXPECT_EQ(dpKern, dpWidths) << "dpKernPairs of a font without pairs";
        }
        // A pair takes six bytes, so the 105 pairs of font 6 need at least 630 bytes before the
        // widths. The zero pair that closes the list is checked in
        // KerningPairsOfTheProportionalFonts.
        EXPECT_GE(dpWidths, dpKern + 6 * f.cKernPairs) << "width table overlaps the kerning pairs";
        // No header field checked here gives the position of the code list; it is derived as the
        // end of the 16-bit widths rounded up to a multiple of four. With 95 glyphs and widths at
        // 400, the widths end at 590 and the codes start at 592. With 226 glyphs the widths take
        // 452 bytes, so aligned widths need no padding.
        const ULONG codes = (dpWidths + 2 * f.cGlyphs + 3) & ~3u;
        EXPECT_LE(codes + f.cGlyphs, dpIfi) << "code list runs into the IFIMETRICS block";
        // The IFIMETRICS block begins with its own size. Adding that to its offset must give the
        // size of the whole resource, so nothing may follow the block.
        EXPECT_EQ(dpIfi + FieldAt<ULONG>(res, dpIfi), cjThis) << "cjThis ends with the IFIMETRICS block";
    }
}

// Copies the IFIMETRICS structure out of each resource and compares it with the row. Values
// written as literals are the same for all 29 fonts; values that differ come from FontCase or are
// derived from its charSet and weight.
TEST_F(FontResourceTest, IfiMetricsOfEveryFont) {
    for (const FontCase& f : kFonts) {
        SCOPED_TRACE("IFIMETRICS of font " + std::to_string(f.id) + " (" + f.face + ")");
        std::string res = ResourceBytes(RT_FONTMETRICS, f.id);
        ASSERT_GE(res.size(), 76u);
        const ULONG dpIfi = FieldAt<ULONG>(res, 72);
        // The copy below takes the full structure, so its end must lie inside the resource. This
        // also keeps the start position valid for substr, which throws when the position is past
        // the end.
        ASSERT_LE(dpIfi + sizeof(IFIMETRICS), res.size());
        IFIMETRICS ifi;
        // Copying avoids reading the structure in place, where the string's buffer promises
        // neither its type nor its alignment.
        memcpy(&ifi, res.data() + dpIfi, sizeof(ifi));
        // The name offsets in IFIMETRICS count from the start of the structure, not of the
        // resource, so the names are looked up in a string that begins there. Cutting it at cjThis
        // also stops an unterminated name at the end of the block.
        std::string block = res.substr(dpIfi, ifi.cjThis);
        EXPECT_EQ(ifi.cjIfiExtra, 0u);
        // The family, style and face names are equal within a font, so bold and italic variants of
        // a family cannot be told apart by them; weight, fsSelection and the unique name do that.
        EXPECT_EQ(WString(block, ifi.dpwszFamilyName), f.ifiName) << "dpwszFamilyName";
        EXPECT_EQ(WString(block, ifi.dpwszStyleName), f.ifiName) << "dpwszStyleName";
        EXPECT_EQ(WString(block, ifi.dpwszFaceName), f.ifiName) << "dpwszFaceName";
        // This matches the header's face name, with spaces, and not its unique name: font 3 has
        // "Courier Bold" here and "Courier-Bold" at dpszUniqueName.
        EXPECT_EQ(WString(block, ifi.dpwszUniqueName), std::u16string(f.face, f.face + strlen(f.face)))
            << "dpwszUniqueName";
        EXPECT_EQ(ifi.dpFontSim, 0) << "dpFontSim";
        EXPECT_EQ(ifi.dpCharSets, 0) << "dpCharSets";
        EXPECT_EQ(ifi.lEmbedId, 0);
        // Zero for the italic fonts too; their slant is carried by ptlCaret.
        EXPECT_EQ(ifi.lItalicAngle, 0);
        EXPECT_EQ(ifi.lCharBias, 0);
        EXPECT_EQ(ifi.jWinCharSet, f.charSet) << "jWinCharSet";
        EXPECT_EQ(ifi.jWinPitchAndFamily, f.pitchAndFamily) << "jWinPitchAndFamily";
        EXPECT_EQ(ifi.usWinWeight, f.weight) << "usWinWeight";
        EXPECT_EQ(ifi.flInfo, f.flInfo) << "flInfo";
        EXPECT_EQ(ifi.fsSelection, f.fsSelection) << "fsSelection";
        EXPECT_EQ(ifi.fsType, 2) << "fsType";
        // This sets the unit of the metrics in the table: a width of 600 is 0.6 of the em.
        EXPECT_EQ(ifi.fwdUnitsPerEm, 1000);
        EXPECT_EQ(ifi.fwdLowestPPEm, 1);
        EXPECT_EQ(ifi.fwdWinAscender, f.top) << "fwdWinAscender";
        // The Win descender is a positive distance below the baseline, while the Mac and Typo
        // descenders are signed. A bottom of -290 is therefore expected as 290 here and as -290 in
        // the other two.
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
        // True for fonts 14 to 29, the rows with charSet 128.
        const bool dbcs = f.charSet == 128;
        EXPECT_EQ(ifi.chFirstChar, 0x20);
        EXPECT_EQ(ifi.chLastChar, 0xFF);
        // For the single-byte fonts this byte and wcDefaultChar below name one character: 0x95 is
        // U+2022, the bullet, in code page 1252.
        EXPECT_EQ(ifi.chDefaultChar, dbcs ? 0xA5 : 0x95) << "chDefaultChar";
        EXPECT_EQ(ifi.chBreakChar, 0x20);
        EXPECT_EQ(ifi.wcFirstChar, 0);
        // U+FF9F is the last half-width katakana, which DoubleByteGlyphSet expects at handle 0xDF.
        // U+2122 is the trademark sign.
        EXPECT_EQ(ifi.wcLastChar, dbcs ? 0xFF9F : 0x2122) << "wcLastChar";
        EXPECT_EQ(ifi.wcDefaultChar, dbcs ? 0xA5 : 0x2022) << "wcDefaultChar";
        EXPECT_EQ(ifi.wcBreakChar, 0x20);
        // The baseline direction is horizontal for the @ faces as well.
        EXPECT_EQ(ifi.ptlBaseline.x, 1);
        EXPECT_EQ(ifi.ptlBaseline.y, 0);
        EXPECT_EQ(ifi.ptlAspect.x, 300);
        EXPECT_EQ(ifi.ptlAspect.y, 300);
        EXPECT_EQ(ifi.ptlCaret.x, f.caretX) << "ptlCaret.x";
        EXPECT_EQ(ifi.ptlCaret.y, f.caretY) << "ptlCaret.y";
        // The box follows from other metrics: it starts at 0, is as wide as the widest character
        // and reaches from the descender to the ascender. The y axis points up, so top is positive
        // and bottom negative.
        EXPECT_EQ(ifi.rclFontBox.left, 0) << "font box left";
        EXPECT_EQ(ifi.rclFontBox.top, f.top) << "font box top";
        EXPECT_EQ(ifi.rclFontBox.right, f.max) << "font box right";
        EXPECT_EQ(ifi.rclFontBox.bottom, f.bottom) << "font box bottom";
        // achVendId is four characters without a terminator, hence the explicit length.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ifi.achVendId), 4), "Unkn");
        // The number of pairs is stored twice, here and in the header at offset 52, and both
        // copies are held to the same row value.
        EXPECT_EQ(ifi.cKerningPairs, f.cKernPairs) << "cKerningPairs";
        // PANOSE is a row of ten single bytes, and index 2 is its weight digit. It must be 8 for
        // the fonts of weight 700 and 6 for the others, with the remaining nine bytes zero.
        const BYTE* panose = reinterpret_cast<const BYTE*>(&ifi.panose);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(panose[i], i == 2 ? (f.weight == 700 ? 8 : 6) : 0) << "PANOSE byte " << i;
    }
}

// The font box in the header of font 1 is wider than the one in its IFIMETRICS block: -40 to 640
// instead of 0 to 600, with the same top 795 and bottom -290. A change to one must not be copied
// to the other.
TEST_F(FontResourceTest, OcrBKeepsItsOwnFontBox) {
    std::string res = ResourceBytes(RT_FONTMETRICS, 1);
    const LONG expected[5] = {-40, 795, 640, -290, 624};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(FieldAt<LONG>(res, 16 + 4 * i), expected[i]) << "alFontBox[" << i << "]";
}

// The code list and the width table run in parallel: entry i of one belongs to entry i of the
// other.
TEST_F(FontResourceTest, CodeListsAndWidths) {
    // The expected single-byte list is the 95 codes 0x20 to 0x7E followed by the 131 extended
    // ones, 226 in all. That equals cGlyphs of fonts 1 to 13, and the loop below indexes this
    // vector up to cGlyphs, so a larger count in a row needs a longer list first.
    std::vector<BYTE> sbcsCodes;
    for (int c = 0x20; c <= 0x7E; ++c) sbcsCodes.push_back(static_cast<BYTE>(c));
    sbcsCodes.insert(sbcsCodes.end(), kExtendedCodes, kExtendedCodes + 131);
    for (const FontCase& f : kFonts) {
        SCOPED_TRACE("font " + std::to_string(f.id) + " (" + f.face + ")");
        std::string res = ResourceBytes(RT_FONTMETRICS, f.id);
        const ULONG dpWidths = FieldAt<ULONG>(res, 64);
        // The same derivation as in HeaderOfEveryFont; the two must change together.
        const ULONG codes = (dpWidths + 2 * f.cGlyphs + 3) & ~3u;
        for (ULONG i = 0; i < f.cGlyphs; ++i) {
            // The double-byte fonts list just their 95 single-byte codes here, from 0x20 at entry
            // 0 to 0x7E at entry 94.
            BYTE expected = f.charSet == 128 ? static_cast<BYTE>(0x20 + i) : sbcsCodes[i];
            // ASSERT, because one missing code shifts the rest of the list and would otherwise
            // report a failure for nearly every later entry.
            ASSERT_EQ(FieldAt<BYTE>(res, codes + i), expected) << "code list entry " << i;
        }
        // The first three entries belong to the codes 0x20, 0x21 and 0x22, as the code list check
        // above has established.
        const WORD space = FieldAt<WORD>(res, dpWidths), exclam = FieldAt<WORD>(res, dpWidths + 2),
                   quotedbl = FieldAt<WORD>(res, dpWidths + 4);
        // A maximum width of 600 picks out fonts 1 to 5. The double-byte fonts need the charSet
        // test: their maximum is 1000, yet the listed single-byte glyphs are all half an em wide,
        // 500.
        if (f.charSet == 128 || f.max == 600) {
            // Fixed pitch: every width the same.
            const WORD w = f.charSet == 128 ? 500 : 600;
            for (ULONG i = 0; i < f.cGlyphs; ++i) ASSERT_EQ(FieldAt<WORD>(res, dpWidths + 2 * i), w) << "width " << i;
        } else if (f.id == 6) {
            // Fonts 6 and 10 stand for the proportional fonts with three sample widths each; the
            // widths of 7 to 9 and 11 to 13 are not compared in this test.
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

// A pair is two 16-bit characters and a signed 16-bit adjustment, six bytes in all. The list has
// cKernPairs entries and then six zero bytes: with the 105 pairs of font 6 the end pair starts 630
// bytes after dpKernPairs.
TEST_F(FontResourceTest, KerningPairsOfTheProportionalFonts) {
    std::string helv = ResourceBytes(RT_FONTMETRICS, 6);
    const ULONG dpKern = FieldAt<ULONG>(helv, 56);
    EXPECT_EQ(FieldAt<WCHAR>(helv, dpKern), u'A') << "first Helv pair, first character";
    EXPECT_EQ(FieldAt<WCHAR>(helv, dpKern + 2), u'y') << "first Helv pair, second character";
    // Negative values move the characters closer together: -18 is 18 thousandths of an em.
    EXPECT_EQ(FieldAt<SHORT>(helv, dpKern + 4), -18) << "first Helv pair, adjustment";
    for (const FontCase& f : kFonts) {
        // Fonts without pairs have no end pair either. Their offset is that of the width table, so
        // the zero check below would read widths.
        if (!f.cKernPairs) continue;
        SCOPED_TRACE("font " + std::to_string(f.id) + " (" + f.face + ")");
        std::string res = ResourceBytes(RT_FONTMETRICS, f.id);
        const ULONG at = FieldAt<ULONG>(res, 56);
        for (ULONG i = 0; i < f.cKernPairs; ++i) {
            WCHAR a = FieldAt<WCHAR>(res, at + 6 * i), b = FieldAt<WCHAR>(res, at + 6 * i + 2);
            // Both characters must be printable ASCII, so neither is zero, and the next check does
            // the same for the adjustment. No real pair can therefore be mistaken for the end
            // pair.
            ASSERT_TRUE(a >= 0x20 && a <= 0x7E && b >= 0x20 && b <= 0x7E) << "pair " << i << " outside the codes";
            ASSERT_NE(FieldAt<SHORT>(res, at + 6 * i + 4), 0) << "pair " << i << " adjusts nothing";
        }
        // A reader that walks the pairs stops at a zeroed pair.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(FieldAt<BYTE>(res, at + 6 * f.cKernPairs + k), 0) << "end pair byte " << k;
    }
}

// The resource has three parts: a 16-byte header, the runs of consecutive Unicode characters at 16
// bytes each, and one 32-bit handle per glyph. With 4247 runs the first two take 16 + 67952 =
// 67968 bytes, the value of cjThis. The 7484 handles add 29936 bytes, which gives the full size of
// 97904.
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
    // The handles start directly behind the last run, at 16 + 16 * 4247 = 67968.
    size_t hgAt = 16 + 16 * cRuns;
    // prevEnd is wider than a character, so a run ending at U+FFFF gives 0x10000 instead of
    // wrapping to 0. total counts the handles used by earlier runs and so is the index of the
    // current run's first handle.
    ULONG prevEnd = 0, total = 0;
    for (ULONG r = 0; r < cRuns; ++r) {
        const char16_t wcLow = FieldAt<char16_t>(gs, 16 + 16 * r);
        const USHORT count = FieldAt<USHORT>(gs, 16 + 16 * r + 2);
        ASSERT_GT(count, 0) << "run " << r << " is empty";
        // Strictly greater means that runs neither overlap nor touch: after a run of 95 characters
        // from 0x20, prevEnd is 0x7F, so a run at 0x7F fails and one at 0x80 passes. Characters
        // without a gap between them must share a run. The first run has no predecessor and is
        // exempt.
        ASSERT_TRUE(r == 0 || wcLow > prevEnd) << "run " << r << " does not follow the run before it in Unicode order";
        // Handles have no character of their own; they are matched by position, the k-th character
        // of this run with entry total + k.
        for (USHORT k = 0; k < count; ++k)
            handles[static_cast<char16_t>(wcLow + k)] = FieldAt<ULONG>(gs, hgAt + 4 * (total + k));
        prevEnd = wcLow + count;  // one past the run: the next run starts after a gap
        total += count;
    }
    // The run lengths must add up to cGlyphsSupported, so each stored handle belongs to exactly
    // one character.
    EXPECT_EQ(total, 7484u);
    for (const auto& [wc, hg] : handles) {
        // The handles are Shift-JIS codes as numbers. For a double-byte code this is the lead byte
        // (0x82 for 0x82A0); for a single-byte code it is 0.
        const ULONG lead = hg >> 8;
        // Permits printable ASCII, the half-width katakana 0xA1 to 0xDF, and double-byte codes
        // from 0x8140, the first of them.
        ASSERT_TRUE(hg >= 0x8140 || (hg >= 0x20 && hg <= 0x7E) || (hg >= 0xA1 && hg <= 0xDF))
            << "handle 0x" << std::hex << hg << " of U+" << static_cast<unsigned>(wc);
        // Code page 932 has some characters twice, under lead bytes 0xED and 0xEE and again from
        // 0xFA on. The set must use the second form: U+2170 and U+7E8A are expected below as
        // 0xFA40 and 0xFA5C.
        ASSERT_TRUE(lead != 0xED && lead != 0xEE) << "U+" << std::hex << static_cast<unsigned>(wc) << " kept 0x" << hg;
        // Lead bytes 0xF0 to 0xF9 are the user-defined area of code page 932, which Windows maps
        // to private-use characters from U+E000. That character is accordingly among the absent
        // ones below.
        ASSERT_FALSE(lead >= 0xF0 && lead <= 0xF9) << "user-defined code 0x" << std::hex << hg;
    }
    struct Known {
        char16_t wc;
        ULONG hg;
    };
    // Mostly the edges of the code ranges: both ends of ASCII and of the half-width katakana, the
    // first double-byte code, and two characters that code page 932 encodes twice.
    const Known known[] = {
        {u' ', 0x20},    {u'A', 0x41},    {u'~', 0x7E},    {0xFF61, 0xA1},   {0xFF9F, 0xDF},
        {u'あ', 0x82A0}, {u'亜', 0x889F}, {u'　', 0x8140}, {0x2170, 0xFA40}, {0x7E8A, 0xFA5C},
    };
    for (const Known& k : known) {
        auto it = handles.find(k.wc);
        // Must be ASSERT: the next line dereferences the iterator, which is invalid for a missing
        // character.
        ASSERT_NE(it, handles.end()) << "U+" << std::hex << static_cast<unsigned>(k.wc) << " missing";
        EXPECT_EQ(it->second, k.hg) << "handle of U+" << std::hex << static_cast<unsigned>(k.wc);
    }
    // U+001F and U+007F lie directly outside printable ASCII, so a run that is one character too
    // long at either end shows up here. count() is used because indexing the map would insert the
    // character.
    for (char16_t absent : {char16_t(0x7F), char16_t(0x80), char16_t(0xE000), char16_t(0x1F)})
        EXPECT_EQ(handles.count(absent), 0u)
            << "U+" << std::hex << static_cast<unsigned>(absent) << " is not in the set";
}

// Strings 150 and 164 to 167 repeat the ifiName values of kFonts, so a renamed face has to change
// in both. The strings from 5200 on name faces that have no row in the table.
TEST_F(FontResourceTest, FaceStrings) {
    struct Str {
        UINT id;
        const char16_t* text;
    };
    const Str strings[] = {{150, u"OCR-B"},       {164, u"明朝"},           {165, u"@明朝"},
                           {166, u"ｺﾞｼｯｸ"},       {167, u"@ｺﾞｼｯｸ"},         {5200, u"ＭＳ 明朝"},
                           {5201, u"@ＭＳ 明朝"}, {5202, u"ＭＳ ゴシック"}, {5203, u"@ＭＳ ゴシック"}};
    for (const Str& s : strings) {
        WCHAR buf[64] = {};
        // The size counts characters including the terminator, so at most 63 are returned. The
        // result is the length without the terminator, or 0 when the string does not exist.
        int n = LoadStringW(m_hModule, s.id, buf, 64);
        // A missing string becomes an empty one and fails against the expected text, and EXPECT
        // lets the remaining strings be checked.
        EXPECT_EQ(std::u16string(buf, n > 0 ? n : 0), s.text) << "string " << s.id;
    }
}

}  // namespace
