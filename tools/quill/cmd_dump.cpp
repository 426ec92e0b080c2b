// quill dump: the print stream as a readable listing, one line per command with
// its offset, name and operands (see tools/qrix/qrix.h for the names), followed by
// the decoding errors. `--bitmaps` also draws decoded raster images and glyphs.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "qrix.h"

namespace {

// Decodes one print stream file and prints a line per command, then the totals and any decoding
// errors. Run reads the arguments, lets QrixDecodeFile fill the stream and asks Operands for the
// text after each command name; QrixSheets supplies the sheet count. Operands sends command text
// through the escaping done here, so a line break or control byte in the data cannot disturb the
// listing. Decoding errors do not stop the listing, but they make the command end in failure.
std::string Printable(const std::string& t) {
    std::string r;
    for (unsigned char ch : t) {
        if (ch >= 0x20 && ch < 0x7F && ch != '\\') {
            r += static_cast<char>(ch);
        } else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02X", ch);
            r += buf;
        }
    }
    return r;
}

std::string Operands(const QrixCommand& c) {
    std::string r;
    char buf[64];
    if (c.kind == QrixKind::Binary && c.opcode) {
        snprintf(buf, sizeof buf, "[%02X] ", c.opcode);
        r += buf;
    }
    // Text of a binary command is held back here; it is printed after the character codes further
    // down, if there are any.
    if (!c.text.empty() && c.kind != QrixKind::Binary) r += "\"" + Printable(c.text) + "\" ";
    if (!c.ints.empty() && c.kind != QrixKind::Mnemonic) {
        for (size_t i = 0; i < c.ints.size(); ++i) r += (i ? "," : "") + std::to_string(c.ints[i]);
        r += " ";
    }
    if (!c.chars.empty()) {
        r += "chars";
        size_t shown = 0;
        for (const QrixChar& ch : c.chars) {
            // The count is tested before it is raised, so 16 codes are printed and only a 17th
            // brings the dots.
            if (shown++ == 16) {
                r += " ...";
                break;
            }
            snprintf(buf, sizeof buf, " %X", ch.code);
            r += buf;
            // Only this opcode's characters are listed with their offsets, always signed, as in
            // (+12,-3).
            if (c.opcode == 0xCE) {
                snprintf(buf, sizeof buf, "(%+d,%+d)", ch.dx, ch.dy);
                r += buf;
            }
        }
        r += " \"" + Printable(c.text) + "\" ";
    }
    if (!c.subpaths.empty()) {
        r += c.packed ? "packed " : "";
        for (size_t s = 0; s < c.subpaths.size(); ++s) {
            const QrixSubpath& sp = c.subpaths[s];
            r += s ? " | " : "";
            if (c.name == "Path") r += sp.kind ? "cubic " : "lines ";
            size_t shown = 0;
            for (const QrixPoint& p : sp.points) {
                // A subpath of nine points shows eight and then "... (9 points)"; one of exactly
                // eight is shown whole.
                if (shown++ == 8) {
                    r += " ... (" + std::to_string(sp.points.size()) + " points)";
                    break;
                }
                snprintf(buf, sizeof buf, "(%d,%d)", p.x, p.y);
                r += buf;
            }
        }
        r += " ";
    } else if (c.name == "Move" || c.name == "ClipRect" || c.name == "FillRect" || c.name == "FillOutlineRect") {
        // the operands say it all
    } else if (!c.points.empty() && c.kind == QrixKind::Mnemonic) {
        // Only the last of the points is shown, as the position the command arrives at.
        snprintf(buf, sizeof buf, "-> (%d,%d) ", c.points.back().x, c.points.back().y);
        r += buf;
    }
    if (!c.bytes.empty() && c.name == "DefinePattern") {
        for (uint8_t b : c.bytes) {
            snprintf(buf, sizeof buf, "%02X", b);
            r += buf;
        }
        r += " ";
    }
    if (c.hasBitmap) {
        snprintf(buf, sizeof buf, "bitmap %dx%d ink %d ", c.bitmap.width, c.bitmap.height, c.bitmap.CountInk());
        r += buf;
    }
    // The pen position is printed only when it is known, and only for commands where it adds a
    // place the operands above do not give.
    if (c.penValid && (c.name == "Image" || c.name == "ClipRect" || (c.kind == QrixKind::Binary && !c.chars.empty()))) {
        snprintf(buf, sizeof buf, "at (%d,%d) ", c.pen.x, c.pen.y);
        r += buf;
    }
    if (!c.error.empty()) r += "!! " + c.error;
    return r;
}

int Run(const std::vector<std::string>& args) {
    std::string path;
    bool bitmaps = false;
    for (const std::string& a : args) {
        if (a == "--bitmaps")
            bitmaps = true;
        else if (!a.empty() && a[0] == '-')
            return QuillFail("dump: unknown option '%s' (usage: quill dump JOB.prn [--bitmaps])", a.c_str());
        else if (path.empty())
            path = a;
        else
            return QuillFail("dump: one stream at a time (usage: quill dump JOB.prn [--bitmaps])");
    }
    if (path.empty()) return QuillFail("dump: no stream given (usage: quill dump JOB.prn [--bitmaps])");
    QrixStream s;
    std::string why;
    // False here means there is no stream to list. Errors found inside a stream are collected in
    // s.errors and reported after the listing.
    if (!QrixDecodeFile(path, &s, &why)) return QuillFail("dump: %s", why.c_str());
    for (const QrixCommand& c : s.commands) {
        printf("%08zx %5zu  %-18s %s\n", c.offset, c.length, c.name.c_str(), Operands(c).c_str());
        // Bitmaps over 200 pixels in either direction are not drawn; their size and ink count
        // still appear on the command's line.
        if (bitmaps && c.hasBitmap && c.bitmap.width <= 200 && c.bitmap.height <= 200)
            for (int y = 0; y < c.bitmap.height; ++y) printf("%26s|%s|\n", "", c.bitmap.Row(y).c_str());
    }
    std::vector<QrixSheet> sheets = QrixSheets(s);
    printf("%zu bytes, %zu commands, %zu sheets, %zu errors\n", s.data.size(), s.commands.size(), sheets.size(),
           s.errors.size());
    for (const QrixError& e : s.errors) printf("error at %08zx: %s\n", e.offset, e.message.c_str());
    // Flushes the listing before the failure message, which repeats the first error.
    fflush(stdout);
    if (!s.errors.empty())
        return QuillFail("dump: %s: %zu decoding errors, the first at offset %zu: %s", path.c_str(), s.errors.size(),
                         s.errors[0].offset, s.errors[0].message.c_str());
    return 0;
}

QuillCommand cmd("dump", "the print stream as a listing: dump JOB.prn [--bitmaps]", Run);

}  // namespace
