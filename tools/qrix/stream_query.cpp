// Queries over a decoded stream (commands by name, PJL values, raw bytes), the
// paper-selection text and paper sizes, and the cutting of a stream into sheets.
#include <cstdio>

#include "qrix.h"

// Answers questions about a decoded stream and derives its sheets, leaving the stream itself
// unchanged. The lookups scan the command list in stream order, and the pointers some of them
// return point into that list, so they hold only while it stays unmodified. Paper text goes
// through QrixParsePaperSelect, which checks named papers against the table behind QrixPaperSize.
// QrixSheets runs that parser on error-free PaperSelect commands and carries the last usable paper
// and resolution from sheet to sheet. Bitmap reads outside the image, or past the stored bytes,
// count as blank.
bool QrixBitmap::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    // Rows lie stride bytes apart and the leftmost pixel is the top bit of its byte: x = 10 reads
    // byte 1 of the row with mask 0x80 >> 2 = 0x20.
    size_t i = static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8);
    return i < bits.size() && (bits[i] & (0x80 >> (x % 8)));
}

int QrixBitmap::CountInk() const {
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) n += Get(x, y);
    return n;
}

std::string QrixBitmap::Row(int y) const {
    std::string r;
    for (int x = 0; x < width; ++x) r += Get(x, y) ? '#' : '.';
    return r;
}

std::string QrixStream::ErrorText() const {
    std::string t;
    for (const QrixError& e : errors) {
        char buf[48];
        // The longest prefix, with a 20-digit offset, takes 29 characters and a terminator; the
        // message is joined outside the buffer, so its length is not limited.
        snprintf(buf, sizeof buf, "offset %zu: ", e.offset);
        t += buf + e.message + "\n";
    }
    return t;
}

// A start at or past the end gives npos, so a caller can step through the matches by passing the
// last index plus one.
size_t QrixStream::IndexOf(std::string_view name, size_t from) const {
    for (size_t i = from; i < commands.size(); ++i)
        if (commands[i].name == name) return i;
    return std::string::npos;
}

const QrixCommand* QrixStream::Find(std::string_view name, size_t from) const {
    size_t i = IndexOf(name, from);
    return i == std::string::npos ? nullptr : &commands[i];
}

std::vector<const QrixCommand*> QrixStream::FindAll(std::string_view name) const {
    std::vector<const QrixCommand*> r;
    for (const QrixCommand& c : commands)
        if (c.name == name) r.push_back(&c);
    return r;
}

size_t QrixStream::Count(std::string_view name) const { return FindAll(name).size(); }

std::vector<std::string> QrixStream::Names() const {
    std::vector<std::string> r;
    for (const QrixCommand& c : commands) r.push_back(c.name);
    return r;
}

std::vector<uint8_t> QrixStream::Raw(const QrixCommand& c) const {
    // Comparing the length with what is left after the offset avoids a sum that could wrap. With
    // 100 bytes, offset 90 and length 10 pass, while length 11 gives an empty result.
    if (c.offset > data.size() || c.length > data.size() - c.offset) return {};
    return std::vector<uint8_t>(data.begin() + static_cast<long>(c.offset),
                                data.begin() + static_cast<long>(c.offset + c.length));
}

std::vector<std::string> QrixStream::PjlLines() const {
    std::vector<std::string> r;
    for (const QrixCommand& c : commands)
        if (c.name == "PJL") r.push_back(c.text);
    return r;
}

// The value after "prefix key=" of the first line so made.
static std::optional<std::string> PjlValue(const QrixStream& s, std::string_view prefix, std::string_view key) {
    for (const QrixCommand& c : s.commands) {
        if (c.name != "PJL") continue;
        std::string_view t = c.text;
        if (t.substr(0, prefix.size()) != prefix) continue;
        t.remove_prefix(prefix.size());
        // The '=' must follow the key directly, so a longer key that merely starts with this one
        // is passed over. For key COPIES, "@PJL SET COPIES=2" is cut to "COPIES=2" and yields "2".
        if (t.substr(0, key.size()) != key || t.size() <= key.size() || t[key.size()] != '=') continue;
        return std::string(t.substr(key.size() + 1));
    }
    return std::nullopt;
}

std::optional<std::string> QrixStream::PjlSet(std::string_view key) const { return PjlValue(*this, "@PJL SET ", key); }

std::optional<std::string> QrixStream::PjlComment(std::string_view key) const {
    return PjlValue(*this, "@PJL COMMENT ", key);
}

// Looks inside the quotes, where PjlSet("JOBATTR") would return the whole quoted value: the line
// @PJL SET JOBATTR="NAME=abc" asked for NAME gives abc.
std::optional<std::string> QrixStream::JobAttr(std::string_view key) const {
    for (const QrixCommand& c : commands) {
        if (c.name != "PJL") continue;
        std::string_view t = c.text;
        std::string_view head = "@PJL SET JOBATTR=\"";
        if (t.substr(0, head.size()) != head || t.back() != '"') continue;
        t.remove_prefix(head.size());
        t.remove_suffix(1);
        if (t.substr(0, key.size()) != key || t.size() <= key.size() || t[key.size()] != '=') continue;
        return std::string(t.substr(key.size() + 1));
    }
    return std::nullopt;
}

// ---- paper selection ----------------------------------------------------------

namespace {

struct PaperWord {
    const char* word;
    int width, length;  // 0.1 mm, portrait, of the sheet printed on
};

// The named papers; a conversion word names the form and then the sheet it is
// printed on ("A3A4": A3 onto A4), UP and LP words the sheet after them.
const PaperWord kPapers[] = {
    {"A3", 2970, 4200},   {"A4", 2100, 2970},   {"A5", 1480, 2100},   {"B4", 2570, 3640},   {"B5", 1820, 2570},
    {"LT", 2159, 2794},   {"PC", 1000, 1480},   {"UPPC", 2000, 1480}, {"A3A4", 2100, 2970}, {"A3B4", 2570, 3640},
    {"A4A3", 2970, 4200}, {"UPA4", 2100, 2970}, {"A4B4", 2570, 3640}, {"A4B5", 1820, 2570}, {"B4A3", 2970, 4200},
    {"B4A4", 2100, 2970}, {"B4B5", 1820, 2570}, {"B5A4", 2100, 2970}, {"B5B4", 2570, 3640}, {"UPB5", 1820, 2570},
    {"LPA4", 2100, 2970}, {"LPB4", 2570, 3640},
};

bool IsTray(std::string_view t) {
    if (t.size() != 2) return false;
    if (t[0] == 'C') return t[1] >= '0' && t[1] <= '5';
    return t == "M0" || t == "MP" || t == "GA" || t == "GB";
}

bool ParseCount(std::string_view t, int* v) {
    // Nine digits reach at most 999999999, which fits an int, so the sum below cannot overflow.
    // The result is stored only when the whole text is digits.
    if (t.empty() || t.size() > 9) return false;
    int x = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        x = x * 10 + (c - '0');
    }
    *v = x;
    return true;
}

}  // namespace

// The match is exact, and the outputs stay untouched for an unknown word; QrixSheets counts on
// that to keep its zeros.
bool QrixPaperSize(std::string_view paper, int* width, int* length) {
    for (const PaperWord& p : kPapers) {
        if (paper == p.word) {
            *width = p.width;
            *length = p.length;
            return true;
        }
    }
    return false;
}

// Reads orientation, optional tray, optional UNDF and then the paper, in that fixed order. The
// output is reset first and may be partly filled when false is returned.
bool QrixParsePaperSelect(std::string_view t, QrixPaperSelect* out) {
    *out = QrixPaperSelect();
    if (t.empty() || (t[0] != kQrixPortrait && t[0] != kQrixLandscape)) return false;
    out->orientation = t[0];
    t.remove_prefix(1);
    // No word in kPapers begins with a tray code, so taking the tray first cannot eat into a paper
    // name: "C1A4" splits into C1 and A4.
    if (t.size() >= 2 && IsTray(t.substr(0, 2))) {
        out->tray = std::string(t.substr(0, 2));
        t.remove_prefix(2);
    }
    if (t.substr(0, 4) == "UNDF") {
        out->undefinedSize = true;
        t.remove_prefix(4);
    }
    if (t.empty()) return true;
    if (t[0] == ',') {
        // ",width,length,1/10,m" in 0.1 mm
        std::string_view r = t.substr(1);
        size_t a = r.find(',');
        if (a == std::string_view::npos) return false;
        size_t b = r.find(',', a + 1);
        if (b == std::string_view::npos) return false;
        // For "2100,2970,1/10,m" the commas are at a = 4 and b = 9, the tail matches, and the two
        // counts are 2100 and 2970.
        if (r.substr(b) != ",1/10,m") return false;
        if (!ParseCount(r.substr(0, a), &out->width) || !ParseCount(r.substr(a + 1, b - a - 1), &out->length))
            return false;
        // A lone comma marks a size given in numbers; QrixSheets tests for it to take width and
        // length from the selection instead of the table.
        out->paper.assign(1, ',');
        return true;
    }
    int w, l;
    if (!QrixPaperSize(t, &w, &l)) return false;
    out->paper = std::string(t);
    return true;
}

// ---- sheets -------------------------------------------------------------------

static bool Draws(const QrixCommand& c) {
    if (c.kind == QrixKind::Mnemonic) return c.name == "ST" || c.name == "FL" || c.name == "EF";
    if (c.kind != QrixKind::Binary) return false;
    static const char* const kDrawing[] = {
        "FillRect", "FillOutlineRect", "Polyline",      "FillPolygon", "FillOutlinePolygon", "Path",
        "Char",     "CharRun",         "PositionedRun", "Image"};
    for (const char* n : kDrawing)
        if (c.name == n) return true;
    return false;
}

std::vector<QrixSheet> QrixSheets(const QrixStream& s) {
    std::vector<QrixSheet> sheets;
    QrixSheet cur;
    int dpi = 0;
    QrixPaperSelect paper;
    bool hasPaper = false;
    bool drew = false;
    // The end index is exclusive and becomes the start of the next sheet. Resolution and paper
    // live outside cur, so resetting cur does not lose them.
    auto close = [&](size_t end, bool ended) {
        cur.end = end;
        cur.ended = ended;
        cur.dpi = dpi;
        cur.paper = paper;
        cur.hasPaper = hasPaper;
        cur.widthDots = cur.heightDots = 0;
        if (hasPaper && dpi > 0) {
            int w = 0, l = 0;
            // A sized paper is sent as a named one's size is known: as fed,
            // turned by landscape.
            if (paper.paper == ",") {
                w = paper.width, l = paper.length;
                if (paper.orientation == kQrixLandscape) std::swap(w, l);
            } else if (QrixPaperSize(paper.paper, &w, &l)) {
                if (paper.orientation == kQrixLandscape) std::swap(w, l);
            }
            // 0.1 mm to dots, rounded to the nearest dot.
            cur.widthDots = static_cast<int>((static_cast<int64_t>(w) * dpi + 127) / 254);
            // An inch is 254 tenths of a millimetre and 127 is half of that. At 600 dpi a length
            // of 2970 gives (1782000 + 127) / 254 = 7016, where plain division would give 7015.
            // The product is 64-bit because a nine-digit length times the resolution can exceed an
            // int.
            cur.heightDots = static_cast<int>((static_cast<int64_t>(l) * dpi + 127) / 254);
        }
        cur.index = static_cast<int>(sheets.size());
        sheets.push_back(cur);
        cur = QrixSheet();
        cur.first = end;
        drew = false;
    };
    for (size_t i = 0; i < s.commands.size(); ++i) {
        const QrixCommand& c = s.commands[i];
        if (c.name == "Resolution" && c.error.empty() && c.Int(0) > 0) dpi = static_cast<int>(c.Int(0));
        if (c.name == "PaperSelect" && c.error.empty()) {
            QrixPaperSelect p;
            // A selection that names no paper leaves the earlier one in force, including its
            // orientation and tray.
            if (QrixParsePaperSelect(c.text, &p) && !p.paper.empty()) {
                paper = p;
                hasPaper = true;
            }
        }
        drew = drew || Draws(c);
        // The FormFeed belongs to the sheet it ends, and it ends one even when nothing was drawn,
        // so blank pages are counted.
        if (c.name == "FormFeed") close(i + 1, true);
    }
    // Commands after the last FormFeed form a sheet only if one of them draws; closing commands
    // alone add none.
    if (drew) close(s.commands.size(), false);
    return sheets;
}
