// afm_table: writes the readable width and kerning table of a proportional
// resident family (Helv or TmsRmn) from the AFM files of its metric-compatible
// public faces. Built as a host tool; run by hand when the tables are renewed:
//   afm_table helv|tmsrmn REGULAR.afm BOLD.afm ITALIC.afm BOLDITALIC.afm > FILE.metrics
// The build reads only the committed tables (fontmetrics_gen).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sbcs_glyphs.h"

namespace {

using fontgen::kAsciiGlyphs;
using fontgen::kSbcsGlyphs;
using fontgen::kSbcsGlyphTable;

// The index is the variant number v used throughout: argument 2 + v, pairCounts[v] and the variant
// of the known values. The words end up in the kern lines, where ReadTable in fontmetrics_gen
// looks them up in its kVariantKey, so both lists must change together.
const char* const kVariants[4] = {"regular", "bold", "italic", "bolditalic"};

struct Kern {
    std::string first, second;
    int value;
    size_t order;  // position in the AFM, to keep the selection stable
};

// One parsed AFM file. A glyph name that occurs twice keeps its last width; the pairs keep file
// order, which decides between equal adjustments when main selects them.
struct Afm {
    std::string path;
    std::map<std::string, int> widths;
    std::vector<Kern> kerns;
};

// The values the printer's own font data is known to hold, which win over
// the public faces: the pair counts and the few widths and pairs quoted for
// the resident fonts.
struct KnownWidth {
    int variant;
    const char* glyph;
    int width;
};
struct KnownKern {
    int variant;
    const char* first;
    const char* second;
    int value;
};
struct Family {
    const char* key;
    const char* title;
    const char* ids;
    // The exact number of kern lines to write for each variant, known pairs included: both the
    // limit of the selection and a requirement. Helv regular gets its 105 from 1 known pair and
    // 104 of the AFM.
    int pairCounts[4];
    std::vector<KnownWidth> widths;
    std::vector<KnownKern> kerns;
};

const Family kFamilies[] = {
    {"helv",
     "Helv",
     "6-9",
     {105, 101, 98, 99},
     {{0, "space", 278}, {0, "exclam", 278}, {0, "quotedbl", 355}},
     {{0, "A", "y", -18}}},
    {"tmsrmn",
     "TmsRmn",
     "10-13",
     {113, 124, 120, 108},
     {{0, "space", 300}, {0, "exclam", 350}, {0, "quotedbl", 400}},
     {}},
};

bool ReadAfm(const char* path, Afm* afm) {
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "afm_table: cannot read %s\n", path);
        return false;
    }
    afm->path = path;
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 tests the start of the line only, and the blank after the C keeps
        // header lines such as CapHeight out.
        if (line.rfind("C ", 0) == 0) {
            // C code ; WX width ; N name ; B ... ;
            size_t wx = line.find("WX "), n = line.find("; N ");
            if (wx == std::string::npos || n == std::string::npos) continue;
            // For "C 32 ; WX 278 ; N space ; B ..." atoi starts behind "WX " and stops at the
            // blank, giving 278; the stream then reads "space" up to the next blank.
            int width = atoi(line.c_str() + wx + 3);
            std::istringstream names(line.substr(n + 4));
            std::string name;
            names >> name;
            afm->widths[name] = width;
        } else if (line.rfind("KPX ", 0) == 0) {
            std::istringstream f(line.substr(4));
            Kern k;
            f >> k.first >> k.second >> k.value;
            k.order = afm->kerns.size();
            // A line that lacks a field or has no number leaves the stream failed and is dropped
            // without a message.
            if (f) afm->kerns.push_back(k);
        }
    }
    return true;
}

// Searches the first 95 entries only, so an extended glyph gives -1 even where it shares an ASCII
// code: "quoteright" gives 0x27, "quotesingle" gives -1. The selection in main drops AFM pairs by
// this -1.
int AsciiCode(const std::string& name) {
    for (int i = 0; i < kAsciiGlyphs; ++i)
        if (name == kSbcsGlyphTable[i].name) return kSbcsGlyphTable[i].code;
    return -1;
}

bool IsLetter(int code) { return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'); }

// The result points into the given string, so it holds only while that string lives unchanged. A
// path without a slash comes back whole.
const char* BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

// Returns 2 for wrong arguments and 1 for unusable data. Lines go to stdout as they are made, so a
// failure after the header leaves a partial table there and only the exit code tells.
int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: afm_table helv|tmsrmn REGULAR.afm BOLD.afm ITALIC.afm BOLDITALIC.afm\n");
        return 2;
    }
    const Family* fam = nullptr;
    for (const Family& f : kFamilies)
        if (strcmp(argv[1], f.key) == 0) fam = &f;
    if (!fam) {
        fprintf(stderr, "afm_table: unknown family %s\n", argv[1]);
        return 2;
    }
    Afm afm[4];
    for (int v = 0; v < 4; ++v)
        if (!ReadAfm(argv[2 + v], &afm[v])) return 1;

    printf("# %s device fonts (ids %s): advance widths and kerning pairs, in 1/1000 em.\n", fam->title, fam->ids);
    printf("# Source: the metric-compatible public faces %s, %s,\n", BaseName(afm[0].path), BaseName(afm[1].path));
    printf("# %s and %s (Debian package fonts-urw-base35,\n", BaseName(afm[2].path), BaseName(afm[3].path));
    printf("# /usr/share/fonts/type1/urw-base35), written by resources/fonts/afm_table.\n");
    printf("# A width line marked \"printer\" holds the resident regular font's own value in\n");
    printf("# its regular column; a kern line so marked is the resident font's own pair.\n");
    printf("# Kerning pairs: of the pairs whose first glyph is a letter and whose second\n");
    printf("# glyph has a code 0x20-0x7E, those with the largest adjustments, as many as\n");
    printf("# the resident font holds; listed by first code ascending, second descending.\n");
    printf("#\n# width code glyph regular bold italic bolditalic\n");
    // The rows must stay in the order of kSbcsGlyphTable, because ReadTable checks each width line
    // against the entry at the same position.
    for (int i = 0; i < kSbcsGlyphs; ++i) {
        const char* name = kSbcsGlyphTable[i].name;
        int w[4];
        bool known = false;
        for (int v = 0; v < 4; ++v) {
            auto it = afm[v].widths.find(name);
            if (it == afm[v].widths.end()) {
                fprintf(stderr, "afm_table: %s has no glyph %s\n", afm[v].path.c_str(), name);
                return 1;
            }
            w[v] = it->second;
            // The known width replaces the AFM value in its own variant's column only, yet marks
            // the whole line: TmsRmn's space gets 300 under regular and the AFM widths elsewhere.
            // The glyph must still exist in all four AFM files.
            for (const KnownWidth& k : fam->widths)
                if (k.variant == v && strcmp(k.glyph, name) == 0) {
                    w[v] = k.width;
                    known = true;
                }
        }
        printf("width 0x%02X %-15s %4d %4d %4d %4d%s\n", kSbcsGlyphTable[i].code, name, w[0], w[1], w[2], w[3],
               known ? "  printer" : "");
    }
    printf("#\n# kern variant first second adjustment glyphs\n");
    for (int v = 0; v < 4; ++v) {
        struct Pick {
            int first, second, value;
            bool known;
        };
        std::vector<Pick> picks;
        // Known pairs go in first, so they count towards the total and keep the AFM's value for
        // the same pair out.
        for (const KnownKern& k : fam->kerns)
            if (k.variant == v) picks.push_back({AsciiCode(k.first), AsciiCode(k.second), k.value, true});
        std::vector<Kern> cand;
        for (const Kern& k : afm[v].kerns) {
            int a = AsciiCode(k.first), b = AsciiCode(k.second);
            // Drops pairs with a glyph outside 0x20-0x7E, with a first glyph that is no letter, or
            // without effect. "quoteright s" goes, "A quoteright" stays.
            if (a < 0 || b < 0 || !IsLetter(a) || k.value == 0) continue;
            bool taken = false;
            for (const Pick& p : picks) taken |= p.first == a && p.second == b;
            if (!taken) cand.push_back(k);
        }
        // Sorted by size regardless of sign, so 20 and -20 are equal. The stable sort leaves
        // equals in AFM order, which makes the cut at the pair count repeatable.
        std::stable_sort(cand.begin(), cand.end(),
                         [](const Kern& x, const Kern& y) { return abs(x.value) > abs(y.value); });
        for (const Kern& k : cand) {
            if (static_cast<int>(picks.size()) >= fam->pairCounts[v]) break;
            picks.push_back({AsciiCode(k.first), AsciiCode(k.second), k.value, false});
        }
        // Too few usable pairs end the run instead of giving a shorter list.
        if (static_cast<int>(picks.size()) != fam->pairCounts[v]) {
            fprintf(stderr, "afm_table: %s has only %zu pairs\n", afm[v].path.c_str(), picks.size());
            return 1;
        }
        // Order of output, independent of the selection: 0x41 0x79 comes before 0x41 0x56, and
        // both before any pair that starts with 0x42.
        std::sort(picks.begin(), picks.end(), [](const Pick& x, const Pick& y) {
            return x.first != y.first ? x.first < y.first : x.second > y.second;
        });
        // Code minus 0x20 is the table index because the first 95 entries run from 0x20 to 0x7E
        // without a gap: 0x41 - 0x20 = 33, the entry "A".
        for (const Pick& p : picks)
            printf("kern %-10s 0x%02X 0x%02X %4d  %s %s%s\n", kVariants[v], p.first, p.second, p.value,
                   kSbcsGlyphTable[p.first - 0x20].name, kSbcsGlyphTable[p.second - 0x20].name,
                   p.known ? "  printer" : "");
    }
    return 0;
}
