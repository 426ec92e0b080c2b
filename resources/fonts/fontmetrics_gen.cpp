// fontmetrics_gen: writes the 29 font-metrics resources (type 200) of the
// rendering module, one file per device font, from the resident fonts'
// values below and the width and kerning tables of the proportional families.
//   fontmetrics_gen HELV.metrics TMSRMN.metrics OUTDIR
// writes OUTDIR/fontmetrics_01.bin .. fontmetrics_29.bin (the module's
// resource script names them). A host tool run by the build.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <winddi.h>

#include "../../render/text/device_fonts.h"
#include "sbcs_glyphs.h"

namespace {

using fontgen::kSbcsGlyphs;
using fontgen::kSbcsGlyphTable;

// Ends the program with code 1, so callers carry on without an error path of their own. Font files
// written before the failure stay in the output directory.
[[noreturn]] void Fail(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fprintf(stderr, "fontmetrics_gen: ");
    vfprintf(stderr, fmt, ap);
    fprintf(stderr, "\n");
    va_end(ap);
    exit(1);
}

// Metrics of one variant, in 1/1000 em.
struct Metrics {
    // Heights are measured upward from the baseline, so boxBottom and ulPos are negative in the
    // tables below.
    int boxTop, boxBottom, lineGap, aveWidth, maxWidth, capHeight, xHeight, ulPos, soPos;
};

// In all these tables the line gap fills box height up to 1196 and is 0 where the box is taller
// already: 795 + 290 + 111 = 1196 here, 855 + 350 = 1205 with gap 0 for the bold.
const Metrics kCourier = {795, -290, 111, 600, 600, 583, 437, -82, 265};
const Metrics kCourierBold = {855, -350, 0, 600, 600, 633, 487, -85, 285};
const Metrics kHelv[4] = {{944, -220, 32, 518, 1000, 729, 525, -97, 314},
                          {936, -221, 39, 527, 1000, 729, 542, -106, 312},
                          {944, -220, 32, 518, 1000, 729, 525, -106, 314},
                          {936, -221, 39, 527, 1000, 729, 542, -106, 312}};
const Metrics kTmsRmn[4] = {{896, -223, 77, 509, 1000, 662, 448, -109, 298},
                            {965, -256, 0, 520, 1000, 681, 460, -99, 321},
                            {930, -252, 14, 509, 1000, 660, 446, -96, 310},
                            {894, -232, 70, 514, 1000, 662, 458, -98, 298}};
const Metrics kDbcs = {850, -150, 196, 500, 1000, 1000, 0, -93, 283};

// The kind picks the metrics in MetricsOf and the width table in main, and kDbcsFamily switches
// MakeFont and MakeIfiMetrics to their double-byte values.
enum Kind { kOcrB, kCourierFamily, kHelvFamily, kTmsRmnFamily, kDbcsFamily };

// One family of device fonts: four variants (regular, bold, italic, bold
// italic) except OCR-B, which has the regular one only.
struct FamilyDef {
    Kind kind;
    const char* face;    // header face name of the regular variant
    const char* family;  // header family name
    // Must be exactly eight characters; MakeFont fails otherwise.
    const char* selectCode;
    // The same for every variant of the family; bold and italic show in the unique name, weight,
    // selection flags and caret instead.
    const char16_t* ifiName;  // IFIMETRICS family, style and face name
    BYTE pitchAndFamily;
    ULONG flInfo;
    int variants;
};

// The order fixes the file numbers: OCR-B is 1, Courier 2-5, Helv 6-9, TmsRmn 10-13, Minchou
// 14-17, Minchou v 18-21, Gothic 22-25 and Gothic v 26-29. A row put in between renumbers all
// fonts after it. The @ before a name is the Windows mark of a face for vertical writing.
const FamilyDef kFamilyDefs[] = {
    {kOcrB, "OCR-B", "OCR-B", "06F1-004", u"OCR-B", 0x31, 0x00483038, 1},
    {kCourierFamily, "Courier", "Courier", "06F1-002", u"Courier", 0x31, 0x08483038, 4},
    {kHelvFamily, "Helv", "Helv", "06F1-003", u"Helv", 0x22, 0x08082038, 4},
    {kTmsRmnFamily, "TmsRmn", "TmsRmn", "06F1-000", u"TmsRmn", 0x12, 0x08082038, 4},
    {kDbcsFamily, "Minchou", "Minchou", "06F2-031", u"明朝", 0x11, 0x10482038, 4},
    {kDbcsFamily, "Minchou v", "Minchou", "06F2-031", u"@明朝", 0x11, 0x10482038, 4},
    {kDbcsFamily, "Gothic", "Gothic", "06F2-251", u"ｺﾞｼｯｸ", 0x31, 0x10482038, 4},
    {kDbcsFamily, "Gothic v", "Gothic", "06F2-251", u"@ｺﾞｼｯｸ", 0x31, 0x10482038, 4},
};

const char* const kVariantSuffix[4] = {"", " Bold", " Italic", " Bold Italic"};
const char* const kVariantKey[4] = {"regular", "bold", "italic", "bolditalic"};

// A proportional family's table (helv.metrics, tmsrmn.metrics).
struct Table {
    // The second index is the row in kSbcsGlyphTable, not a character code, since codes 0x27 and
    // 0x60 occur twice there.
    WORD widths[4][kSbcsGlyphs];
    std::vector<FD_KERNINGPAIR> kerns[4];
};

// Fills a table from its text form and ends the program at the first line that does not fit. Pairs
// are appended, so the table must come in with empty kern lists.
void ReadTable(const char* path, Table* t) {
    std::ifstream in(path);
    if (!in) Fail("cannot read %s", path);
    int row = 0, lineNo = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream f(line);
        std::string what;
        f >> what;
        if (what.empty() || what[0] == '#') continue;
        if (what == "width") {
            std::string code, glyph;
            int w[4];
            f >> code >> glyph >> w[0] >> w[1] >> w[2] >> w[3];
            if (!f || row >= kSbcsGlyphs) Fail("%s:%d: bad width line", path, lineNo);
            // The row position decides which glyph a width belongs to; code and name only confirm
            // it. Both are needed: quoteright and quotesingle share the code 0x27. The "printer"
            // mark at the end of a line is not read.
            if (strtoul(code.c_str(), nullptr, 16) != kSbcsGlyphTable[row].code || glyph != kSbcsGlyphTable[row].name)
                Fail("%s:%d: expected glyph %s (0x%02X)", path, lineNo, kSbcsGlyphTable[row].name,
                     kSbcsGlyphTable[row].code);
            for (int v = 0; v < 4; ++v) {
                // Refuses zero, negative values and anything above two ems, so the cast to WORD
                // loses nothing.
                if (w[v] <= 0 || w[v] > 2000) Fail("%s:%d: width out of range", path, lineNo);
                t->widths[v][row] = static_cast<WORD>(w[v]);
            }
            ++row;
        } else if (what == "kern") {
            std::string variant, first, second;
            int value;
            f >> variant >> first >> second >> value;
            // v stops at 4 when no key matches, which the next check reports together with missing
            // fields.
            int v = 0;
            while (v < 4 && variant != kVariantKey[v]) ++v;
            if (!f || v == 4) Fail("%s:%d: bad kern line", path, lineNo);
            FD_KERNINGPAIR kp;
            kp.wcFirst = static_cast<WCHAR>(strtoul(first.c_str(), nullptr, 16));
            kp.wcSecond = static_cast<WCHAR>(strtoul(second.c_str(), nullptr, 16));
            kp.fwdKern = static_cast<FWORD>(value);
            // Also catches a code that is no hexadecimal number, since strtoul gives 0 for it.
            if (kp.wcFirst < 0x20 || kp.wcFirst > 0x7E || kp.wcSecond < 0x20 || kp.wcSecond > 0x7E)
                Fail("%s:%d: kerning characters must lie in 0x20-0x7E", path, lineNo);
            // File order is kept and MakeFont writes the pairs in it, so the sorting done by
            // afm_table carries through to the resource.
            t->kerns[v].push_back(kp);
        } else {
            Fail("%s:%d: unknown line '%s'", path, lineNo, what.c_str());
        }
    }
    // Catches a table that ends early; one row too many already fails at its own line.
    if (row != kSbcsGlyphs) Fail("%s: %d widths, %d expected", path, row, kSbcsGlyphs);
}

// A growing byte buffer addressed by offsets from its start. Offsets stay valid while it grows,
// pointers into it do not.
class Blob {
public:
    size_t Size() const { return m_bytes.size(); }
    // Pads with zeros up to the next multiple of n: size 10 with n = 4 becomes 12, and a size of
    // 12 stays.
    void Align(size_t n) {
        while (m_bytes.size() % n) m_bytes.push_back(0);
    }
    // Returns the offset at which the data starts. It adds no padding, so a caller that needs
    // alignment calls Align first. The source must not lie in this buffer, which may move while it
    // grows.
    ULONG Put(const void* p, size_t n) {
        size_t at = m_bytes.size();
        const BYTE* b = static_cast<const BYTE*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
        return static_cast<ULONG>(at);
    }
    ULONG PutString(const std::string& s) { return Put(s.c_str(), s.size() + 1); }
    // The pointer holds only until the next Put, PutString or Align.
    BYTE* At(size_t off) { return m_bytes.data() + off; }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

// Widens byte by byte without decoding, which is right for ASCII only; the face names passed in
// are all ASCII.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The IFIMETRICS block with its four names behind it.
std::vector<BYTE> MakeIfiMetrics(const FamilyDef& fam, int v, const std::string& face, const Metrics& m,
                                 ULONG cKernPairs) {
    const bool dbcs = fam.kind == kDbcsFamily;
    const bool bold = v == 1 || v == 3, italic = v == 2 || v == 3;
    // Only the unique name, in last place, tells the variants apart: the bold Helv has "Helv"
    // three times and then "Helv Bold".
    const std::u16string names[4] = {fam.ifiName, fam.ifiName, fam.ifiName, Widen(face)};
    IFIMETRICS ifi;
    memset(&ifi, 0, sizeof(ifi));
    // Reserves room for the structure at the front. The names are appended behind it, and the
    // structure is copied in at the end, once its offsets and total size are known.
    std::vector<BYTE> out(sizeof(IFIMETRICS));
    PTRDIFF* offsets[4] = {&ifi.dpwszFamilyName, &ifi.dpwszStyleName, &ifi.dpwszFaceName, &ifi.dpwszUniqueName};
    for (int i = 0; i < 4; ++i) {
        *offsets[i] = static_cast<PTRDIFF>(out.size());
        // Two bytes for each UTF-16 unit, the closing zero included: "Helv" takes 2 * 5 = 10
        // bytes.
        const BYTE* p = reinterpret_cast<const BYTE*>(names[i].c_str());
        out.insert(out.end(), p, p + 2 * (names[i].size() + 1));
    }
    while (out.size() % 4) out.push_back(0);
    // Taken after the padding, so the size covers the structure, the names and the fill bytes.
    ifi.cjThis = static_cast<ULONG>(out.size());
    ifi.cjIfiExtra = 0;
    ifi.dpFontSim = 0;
    ifi.lEmbedId = 0;
    ifi.lItalicAngle = 0;
    ifi.lCharBias = 0;
    ifi.dpCharSets = 0;
    // 128 is SHIFTJIS_CHARSET, 0 is ANSI_CHARSET.
    ifi.jWinCharSet = dbcs ? 128 : 0;
    ifi.jWinPitchAndFamily = fam.pitchAndFamily;
    ifi.usWinWeight = bold ? 700 : 400;
    ifi.flInfo = fam.flInfo;
    ifi.fsSelection = static_cast<USHORT>((bold ? FM_SEL_BOLD : 0) | (italic ? FM_SEL_ITALIC : 0));
    ifi.fsType = FM_TYPE_LICENSED;
    ifi.fwdUnitsPerEm = 1000;
    ifi.fwdLowestPPEm = 1;
    ifi.fwdWinAscender = static_cast<FWORD>(m.boxTop);
    // The Win descender counts downward as a positive number, while the Mac and Typo ones keep the
    // sign: a boxBottom of -220 gives 220 here and -220 there.
    ifi.fwdWinDescender = static_cast<FWORD>(-m.boxBottom);
    ifi.fwdMacAscender = static_cast<FWORD>(m.boxTop);
    ifi.fwdMacDescender = static_cast<FWORD>(m.boxBottom);
    ifi.fwdMacLineGap = static_cast<FWORD>(m.lineGap);
    ifi.fwdTypoAscender = static_cast<FWORD>(m.boxTop);
    ifi.fwdTypoDescender = static_cast<FWORD>(m.boxBottom);
    ifi.fwdTypoLineGap = static_cast<FWORD>(m.lineGap);
    ifi.fwdAveCharWidth = static_cast<FWORD>(m.aveWidth);
    ifi.fwdMaxCharInc = static_cast<FWORD>(m.maxWidth);
    ifi.fwdCapHeight = static_cast<FWORD>(m.capHeight);
    ifi.fwdXHeight = static_cast<FWORD>(m.xHeight);
    ifi.fwdSubscriptXSize = 0;
    ifi.fwdSubscriptYSize = 500;
    ifi.fwdSubscriptXOffset = 0;
    ifi.fwdSubscriptYOffset = 250;
    ifi.fwdSuperscriptXSize = 0;
    ifi.fwdSuperscriptYSize = 500;
    ifi.fwdSuperscriptXOffset = 0;
    ifi.fwdSuperscriptYOffset = -500;
    ifi.fwdUnderscoreSize = dbcs ? 46 : 40;
    ifi.fwdUnderscorePosition = static_cast<FWORD>(m.ulPos);
    ifi.fwdStrikeoutSize = dbcs ? 46 : 40;
    ifi.fwdStrikeoutPosition = static_cast<FWORD>(m.soPos);
    ifi.chFirstChar = 0x20;
    ifi.chLastChar = 0xFF;
    // For single-byte fonts this is a Windows-1252 code, not the printer's: 0x95 is the bullet,
    // U+2022 as in wcDefaultChar, whereas kSbcsGlyphTable has the bullet at 0x8C and Scaron at
    // 0x95.
    ifi.chDefaultChar = dbcs ? 0xA5 : 0x95;
    ifi.chBreakChar = 0x20;
    ifi.wcFirstChar = 0;
    ifi.wcLastChar = dbcs ? 0xFF9F : 0x2122;
    ifi.wcDefaultChar = dbcs ? 0xA5 : 0x2022;
    ifi.wcBreakChar = 0x20;
    ifi.ptlBaseline = {1, 0};
    ifi.ptlAspect = {300, 300};
    if (italic) {
        // A run of 3153 on a rise of 10000, a slant of about 17.5 degrees.
        ifi.ptlCaret = {3153, 10000};
    } else {
        ifi.ptlCaret = {0, dbcs ? 0 : 1};
    }
    ifi.rclFontBox = {0, m.boxTop, m.maxWidth, m.boxBottom};
    memcpy(ifi.achVendId, "Unkn", 4);
    ifi.cKerningPairs = cKernPairs;
    ifi.ulPanoseCulture = FM_PANOSE_CULTURE_LATIN;
    ifi.panose.bWeight = bold ? 8 : 6;
    memcpy(out.data(), &ifi, sizeof(ifi));
    return out;
}

// Expects v in 0..3. Courier has two sets for its four variants, so italic shares the regular one
// and bold italic the bold one; the double-byte fonts share a single set.
const Metrics& MetricsOf(Kind kind, int v) {
    switch (kind) {
    case kOcrB: return kCourier;
    case kCourierFamily: return (v == 1 || v == 3) ? kCourierBold : kCourier;
    case kHelvFamily: return kHelv[v];
    case kTmsRmnFamily: return kTmsRmn[v];
    case kDbcsFamily: break;
    }
    return kDbcs;
}

// Builds one resource in this order: header, four strings, kerning pairs, widths, character codes,
// IFIMETRICS. Each offset is noted in hdr as its part is appended. A null table means fixed widths
// and no kerning pairs.
std::vector<BYTE> MakeFont(const FamilyDef& fam, int v, const Table* table) {
    const bool dbcs = fam.kind == kDbcsFamily;
    const Metrics& m = MetricsOf(fam.kind, v);
    const std::string face = std::string(fam.face) + kVariantSuffix[v];
    std::string unique = face;
    // "Courier Bold Italic" -> "Courier-BoldItalic", "Minchou v Bold" -> "Minchou-v-Bold".
    size_t bi = unique.find("Bold Italic");
    // Has to run before blanks turn into hyphens, or the search text would no longer match. Offset
    // 4 is the blank behind "Bold".
    if (bi != std::string::npos) unique.erase(bi + 4, 1);
    for (char& c : unique)
        if (c == ' ') c = '-';

    FONTMETRICSRES hdr;
    memset(&hdr, 0, sizeof(hdr));
    hdr.ulVersion = FONTMETRICS_VERSION;
    // The header box is read by nothing. OCR-B keeps the printer's own box;
    // the others carry the IFIMETRICS box with the cap height as reference.
    if (fam.kind == kOcrB) {
        const LONG box[5] = {-40, 795, 640, -290, 624};
        memcpy(hdr.alFontBox, box, sizeof(box));
    } else {
        const LONG box[5] = {0, m.boxTop, m.maxWidth, m.boxBottom, m.capHeight};
        memcpy(hdr.alFontBox, box, sizeof(box));
    }
    Blob b;
    // Holds the place of the header at offset 0; the finished hdr overwrites it at the end.
    b.Put(&hdr, sizeof(hdr));
    hdr.dpszFaceName = b.PutString(face);
    hdr.dpszUniqueName = b.PutString(unique);
    hdr.dpszFamilyName = b.PutString(fam.family);
    if (strlen(fam.selectCode) != 8) Fail("selection code %s is not eight characters", fam.selectCode);
    hdr.dpszSelectCode = b.PutString(fam.selectCode);
    b.Align(4);
    // Set even for a font without pairs, where it equals dpWidths and cKernPairs stays 0.
    hdr.dpKernPairs = static_cast<ULONG>(b.Size());
    if (table) {
        const auto& kerns = table->kerns[v];
        // Counts the real pairs only: 105 pairs are stored as 106 records with the closing one.
        hdr.cKernPairs = static_cast<ULONG>(kerns.size());
        for (const FD_KERNINGPAIR& kp : kerns) b.Put(&kp, sizeof(kp));
        // GDI reads kerning pairs up to a zeroed pair; cKernPairs leaves it out.
        if (!kerns.empty()) {
            const FD_KERNINGPAIR end = {0, 0, 0};
            b.Put(&end, sizeof(end));
        }
        b.Align(4);
    }
    // For single-byte fonts the loops below index tables of kSbcsGlyphs entries, so
    // SBCS_FONT_GLYPHS must not be larger than that.
    hdr.cGlyphs = dbcs ? DBCS_FONT_GLYPHS : SBCS_FONT_GLYPHS;
    hdr.dpWidths = static_cast<ULONG>(b.Size());
    for (ULONG i = 0; i < hdr.cGlyphs; ++i) {
        // Half an em for double-byte fonts, the table's width for Helv and TmsRmn, and 600 for the
        // fixed-pitch OCR-B and Courier.
        WORD w = dbcs ? 500 : table ? table->widths[v][i] : 600;
        b.Put(&w, sizeof(w));
    }
    b.Align(4);
    for (ULONG i = 0; i < hdr.cGlyphs; ++i) {
        // Entry i belongs to width i above. Double-byte fonts simply count up from 0x20, while the
        // others follow the glyph table, where a code may repeat.
        BYTE code = dbcs ? static_cast<BYTE>(0x20 + i) : kSbcsGlyphTable[i].code;
        b.Put(&code, 1);
    }
    // IFIMETRICS holds a pointer-sized member in its 64-bit layout, so its
    // block starts on an 8-byte boundary (which is also a 4-byte one).
    b.Align(8);
    // Needs the final cKernPairs, so it comes after the kerning part.
    std::vector<BYTE> ifi = MakeIfiMetrics(fam, v, face, m, hdr.cKernPairs);
    hdr.dpIfiMetrics = b.Put(ifi.data(), ifi.size());
    hdr.cjThis = static_cast<ULONG>(b.Size());
    if (hdr.cjThis > 0xFFFF) Fail("%s: %u bytes, more than a font resource may hold", face.c_str(), hdr.cjThis);
    // Done last because only now are all offsets and the size known, and no later append can move
    // the buffer.
    memcpy(b.At(0), &hdr, sizeof(hdr));
    return b.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: fontmetrics_gen HELV.metrics TMSRMN.metrics OUTDIR\n");
        return 2;
    }
    // Static storage starts the tables out zeroed with empty kern lists, as ReadTable needs, and
    // keeps them off the stack.
    static Table helv, tmsrmn;
    ReadTable(argv[1], &helv);
    ReadTable(argv[2], &tmsrmn);
    int id = 1;
    for (const FamilyDef& fam : kFamilyDefs) {
        // Stays null for OCR-B, Courier and the double-byte families, whose widths are constant.
        const Table* table = fam.kind == kHelvFamily ? &helv : fam.kind == kTmsRmnFamily ? &tmsrmn : nullptr;
        for (int v = 0; v < fam.variants; ++v, ++id) {
            std::vector<BYTE> res = MakeFont(fam, v, table);
            char path[4096];
            snprintf(path, sizeof(path), "%s/fontmetrics_%02d.bin", argv[3], id);
            FILE* f = fopen(path, "wb");
            // fclose is part of the test because buffered data may reach the disk only then, so a
            // late write error still counts.
            if (!f || fwrite(res.data(), 1, res.size(), f) != res.size() || fclose(f) != 0)
                Fail("cannot write %s", path);
        }
    }
    // id has moved one past the last font. The check runs after the files are written, so a wrong
    // count shows in the exit code and message, not in missing files.
    if (id - 1 != DEVICE_FONT_COUNT) Fail("%d fonts written, %d expected", id - 1, DEVICE_FONT_COUNT);
    return 0;
}
