// dbcs_glyphset_gen: writes the double-byte glyph set (resource type 260) of
// the rendering module: every character code page 932 can represent, in
// Unicode order, each with its Shift-JIS code as glyph handle. The table comes
// from the same conversion the system's code page 932 uses (iconv CP932).
//   dbcs_glyphset_gen OUT.bin
// A host tool run by the build; it fails when the set's counts change.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <winddi.h>

namespace {

// The set the driver was built with: its glyphs, runs and bytes.
constexpr size_t kGlyphs = 7484;
constexpr size_t kRuns = 4247;
constexpr size_t kBytes = 97904;

// The Unicode character of a code (one byte below 0x100, else lead byte x 256
// + trail byte), or -1 when the code page has none.
long Decode(iconv_t cd, unsigned code) {
    char in[2];
    size_t inLen = 0;
    if (code > 0xFF) in[inLen++] = static_cast<char>(code >> 8);
    in[inLen++] = static_cast<char>(code & 0xFF);
    uint32_t out[2];
    char* pin = in;
    char* pout = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof(out);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pin, &inLen, &pout, &outLeft) == static_cast<size_t>(-1)) return -1;
    if (sizeof(out) - outLeft != 4) return -1;
    return static_cast<long>(out[0]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: dbcs_glyphset_gen OUT.bin\n");
        return 2;
    }
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        fprintf(stderr, "dbcs_glyphset_gen: no CP932 conversion on this system\n");
        return 1;
    }
    // Codes in the order that decides which of two codes of one character is
    // its code: ascending, except that the NEC-selected IBM rows 0xED-0xEE
    // come last, so a character they share with the IBM rows 0xFA-0xFC gets
    // its 0xFA-0xFC code. The user-defined rows 0xF0-0xF9 and the single
    // bytes 0x00-0x1F, 0x7F, 0x80, 0xA0 and 0xFD-0xFF are not in the set.
    std::vector<unsigned> codes;
    for (unsigned b = 0x20; b <= 0x7E; ++b) codes.push_back(b);
    for (unsigned b = 0xA1; b <= 0xDF; ++b) codes.push_back(b);
    for (int pass = 0; pass < 2; ++pass) {
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if ((lead >= 0xA0 && lead <= 0xDF) || (lead >= 0xF0 && lead <= 0xF9)) continue;
            bool necRows = lead == 0xED || lead == 0xEE;
            if (necRows != (pass == 1)) continue;
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail)
                if (trail != 0x7F) codes.push_back(lead * 256 + trail);
        }
    }
    std::map<uint32_t, HGLYPH> set;  // Unicode -> Shift-JIS code
    for (unsigned code : codes) {
        long u = Decode(cd, code);
        if (u < 0 || u > 0xFFFF) continue;
        set.emplace(static_cast<uint32_t>(u), code);  // the first code wins
    }
    iconv_close(cd);

    // Runs of consecutive characters; a run holds at most 0xFFFF glyphs.
    std::vector<WCRUN> runs;
    for (const auto& [u, code] : set) {
        if (runs.empty() || runs.back().wcLow + runs.back().cGlyphs != u || runs.back().cGlyphs == 0xFFFF) {
            WCRUN r;
            memset(&r, 0, sizeof(r));
            r.wcLow = static_cast<WCHAR>(u);
            runs.push_back(r);
        }
        ++runs.back().cGlyphs;
    }
    size_t headerAndRuns = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * runs.size();
    size_t total = headerAndRuns + sizeof(HGLYPH) * set.size();
    if (set.size() != kGlyphs || runs.size() != kRuns || total != kBytes) {
        fprintf(stderr,
                "dbcs_glyphset_gen: the conversion gives %zu glyphs in %zu runs (%zu bytes); the driver's set has "
                "%zu glyphs in %zu runs (%zu bytes)\n",
                set.size(), runs.size(), total, kGlyphs, kRuns, kBytes);
        return 1;
    }
    for (const auto& [u, code] : set) {
        unsigned lead = code >> 8;
        if (lead == 0xED || lead == 0xEE) {
            fprintf(stderr, "dbcs_glyphset_gen: U+%04X kept its code 0x%04X of rows 0xED-0xEE\n", u, code);
            return 1;
        }
    }

    // Header, runs (their handle pointers are set by the driver when it loads
    // the set; stored as 0), then the handles of all runs in run order.
    std::vector<BYTE> out(total, 0);
    FD_GLYPHSET head;
    memset(&head, 0, sizeof(head));
    head.cjThis = static_cast<ULONG>(headerAndRuns);
    head.flAccel = 0;
    head.cGlyphsSupported = static_cast<ULONG>(set.size());
    head.cRuns = static_cast<ULONG>(runs.size());
    memcpy(out.data(), &head, offsetof(FD_GLYPHSET, awcrun));
    memcpy(out.data() + offsetof(FD_GLYPHSET, awcrun), runs.data(), sizeof(WCRUN) * runs.size());
    size_t at = headerAndRuns;
    for (const auto& entry : set) {
        HGLYPH hg = entry.second;
        memcpy(out.data() + at, &hg, sizeof(hg));
        at += sizeof(hg);
    }
    FILE* f = fopen(argv[1], "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        fprintf(stderr, "dbcs_glyphset_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
