// Build-time encoder of the model data files: reads a UTF-8 source and writes
// the installed form, UTF-16LE with a byte-order mark and CR LF line ends.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Appends one UTF-16 unit, low byte first: 0xFEFF becomes FF FE. Only 16 bits survive, so larger
// code points must be split before the call.
void Put(std::string& out, unsigned u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qmd_encode SOURCE.qmd.txt OUT.QMD\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets failbit without eofbit and stops here; an empty source passes and yields
    // just the byte-order mark.
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "qmd_encode: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string out;
    Put(out, 0xFEFF);
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned cp;
        size_t n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
        else { std::fprintf(stderr, "qmd_encode: %s: bad UTF-8 at byte %zu\n", argv[1], i); return 1; }
        // Keeps the s[i + k] reads below inside the string.
        if (i + n > s.size()) { std::fprintf(stderr, "qmd_encode: %s: cut UTF-8 at the end\n", argv[1]); return 1; }
        for (size_t k = 1; k < n; k++) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) { std::fprintf(stderr, "qmd_encode: %s: bad UTF-8 at byte %zu\n", argv[1], i); return 1; }
            // Each continuation byte adds six bits: E3 81 82 goes 0x3, 0xC1, 0x3042.
            cp = (cp << 6) | (t & 0x3F);
        }
        i += n;
        // Dropping every CR keeps a CR LF source from gaining a second one; a lone CR vanishes.
        if (cp == '\r') continue;  // line ends are written as CR LF below
        if (cp == '\n') { Put(out, '\r'); Put(out, '\n'); continue; }
        if (cp >= 0x10000) {
            // Surrogate pair: U+1F600 leaves 0xF600, giving D83D then DE00.
            cp -= 0x10000;
            Put(out, 0xD800 | (cp >> 10));
            Put(out, 0xDC00 | (cp & 0x3FF));
        } else {
            Put(out, cp);
        }
    }
    // Opened only after the whole source has decoded, so bad input leaves an existing output file
    // untouched.
    std::ofstream f(argv[2], std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!f) { std::fprintf(stderr, "qmd_encode: cannot write %s\n", argv[2]); return 1; }
    return 0;
}
