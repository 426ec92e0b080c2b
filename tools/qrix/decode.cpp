// The stream walker of the QRIX decoder: PJL lines, ESC and FS commands, the binary
// opcodes of the graphics and text layer and the mnemonic vector dialect, each
// turned into a QrixCommand with its operands (see qrix.h for the names). Unknown
// bytes, truncated commands and malformed contents become errors with offsets.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "qrix.h"

namespace {

// The letter of the ESC line-spacing command (ESC, this letter, 3 bytes).
constexpr char kEscLineSpacing = 0x4C;

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t FS = 0x1C;

std::string Hex(uint8_t b) {
    char buf[8];
    snprintf(buf, sizeof buf, "%02X", b);
    return buf;
}

std::string Num(long v) { return std::to_string(v); }

// A cursor, at_, walks the input, and one step handles the command that starts there. The usual
// order inside a step is Need to prove the bytes are present, Start to open the command at at_,
// reads through B, U16, S16 or U32, then Emit. Those readers count from at_, so operands must be
// read before Emit moves it. Mode, code width and pen position carry over from one command to the
// next.
class Decoder {
public:
    // The decoder keeps the pointer and the stream reference without copying either, so both must
    // outlive Run, and the bytes behind d must stay put while commands are appended to the stream.
    Decoder(const uint8_t* d, size_t n, const QrixDecodeOptions& o, QrixStream* s)
        : d_(d), n_(n), s_(*s), codeWidth_(o.codeWidth), imageData_(o.imageData) {
        // Input that begins with '@' or ESC % starts in PJL mode. Anything else, such as a
        // fragment beginning with ESC c or a binary opcode, is read as QRIX from its first byte.
        if (n && (d[0] == '@' || (d[0] == ESC && n > 1 && d[1] == '%'))) pjl_ = true;
    }

    // pjl_ is tested again on every turn because a step may switch it: an ENTER LANGUAGE line
    // clears it and a universal exit sets it.
    void Run() {
        while (at_ < n_) {
            size_t before = at_;
            if (pjl_)
                StepPjl();
            else
                StepQrix();
            if (at_ == before) ++at_;  // never stall
        }
    }

private:
    // ---- output helpers -------------------------------------------------------

    uint8_t B(size_t i) const { return d_[at_ + i]; }
    // Operands are big-endian: bytes 12 34 give 0x1234. The readers do no bounds check, so a Need
    // covering the offset must come first.
    int U16(size_t i) const { return (d_[at_ + i] << 8) | d_[at_ + i + 1]; }
    // The value passes through 16 bits to get its sign back: FF FE reads as 65534 and becomes -2.
    int S16(size_t i) const { return static_cast<int16_t>(static_cast<uint16_t>(U16(i))); }
    uint32_t U32(size_t i) const {
        // The upper bytes are widened to unsigned before shifting, so a first byte of 0x80 or more
        // does not shift into the sign bit of an int.
        return (uint32_t(d_[at_ + i]) << 24) | (uint32_t(d_[at_ + i + 1]) << 16) | (uint32_t(d_[at_ + i + 2]) << 8) |
               d_[at_ + i + 3];
    }
    size_t Left() const { return n_ - at_; }

    // Takes a snapshot of the position and pen as they are before the command acts. It therefore
    // has to run before any SetPen and before penValid_ is cleared, or the command would show its
    // own result as its starting state.
    QrixCommand Start(QrixKind kind, const char* name, size_t length) {
        QrixCommand c;
        c.kind = kind;
        c.name = name;
        c.offset = at_;
        c.length = length;
        c.pen = pen_;
        c.penValid = penValid_;
        return c;
    }

    // The next step begins where the command's length says it ends, even if its contents were
    // malformed. That keeps the walk in step after a bad operand, and it means length must be
    // right by the time this is called.
    void Emit(QrixCommand&& c) {
        at_ = c.offset + c.length;
        s_.commands.push_back(std::move(c));
    }

    // Only the first complaint about a command is kept, so a command adds at most one Malformed
    // error and the order of the checks decides which message is reported. The name, offset and
    // length must be set beforehand, since they are copied into the error.
    void Malformed(QrixCommand* c, const std::string& why) {
        if (!c->error.empty()) return;
        c->error = why;
        s_.errors.push_back({c->offset, c->length, QrixErrorKind::Malformed, c->name + ": " + why});
    }

    // One unknown byte at at_; runs of unknown bytes merge into one error.
    void Unknown() {
        // A run grows only when the last error is an unknown one that ends exactly at at_ and the
        // last command is its counterpart. Three unknown bytes at 10, 11 and 12 thus give one
        // error and one command, both with offset 10 and length 3.
        if (!s_.errors.empty() && s_.errors.back().kind == QrixErrorKind::Unknown &&
            s_.errors.back().offset + s_.errors.back().length == at_ && !s_.commands.empty() &&
            s_.commands.back().name == "Unknown") {
            QrixError& e = s_.errors.back();
            ++e.length;
            ++s_.commands.back().length;
            s_.commands.back().bytes.push_back(d_[at_]);
            e.message = "unknown bytes (" + Num(static_cast<long>(e.length)) + ") starting with " +
                        Hex(s_.commands.back().bytes[0]);
            s_.commands.back().text = e.message;
            ++at_;
            return;
        }
        QrixCommand c = Start(QrixKind::Error, "Unknown", 1);
        c.bytes.push_back(d_[at_]);
        c.text = "unknown byte " + Hex(d_[at_]);
        s_.errors.push_back({at_, 1, QrixErrorKind::Unknown, "unknown byte " + Hex(d_[at_])});
        Emit(std::move(c));
    }

    // When fewer than `need` bytes remain, reports the command as truncated, ends
    // the decoding and returns false.
    bool Need(size_t need, const std::string& what) {
        // Callers return at once on false, because the truncated command is already listed and at_
        // stands at the end, which also ends Run. Passing Left() + 1 forces this path and is how a
        // missing terminator is reported.
        if (need <= Left()) return true;
        QrixCommand c = Start(QrixKind::Error, "Truncated", Left());
        c.text = what + " needs " + Num(static_cast<long>(need)) + " bytes, " + Num(static_cast<long>(Left())) +
                 " remain";
        s_.errors.push_back({at_, Left(), QrixErrorKind::Truncated, c.text});
        Emit(std::move(c));
        at_ = n_;
        return false;
    }

    void SetPen(QrixPoint p) {
        pen_ = p;
        penValid_ = true;
    }

    // ---- PJL mode -------------------------------------------------------------

    bool MatchUel() {
        // True means the bytes were dealt with, either as a whole universal exit or as a cut one
        // at the end of the input; on false nothing has been consumed. Only the available bytes
        // are compared, so an input ending in ESC %-12 is reported as truncated and not as unknown
        // bytes.
        static const char kUel[] = "\x1b%-12345X";
        size_t avail = Left() < 9 ? Left() : 9;
        if (memcmp(d_ + at_, kUel, avail) != 0) return false;
        if (!Need(9, "universal exit")) return true;
        QrixCommand c = Start(QrixKind::Pjl, "UniversalExit", 9);
        Emit(std::move(c));
        // Whatever mode was active, the bytes after a universal exit are read as PJL lines until
        // one enters a language.
        pjl_ = true;
        return true;
    }

    void StepPjl() {
        if (B(0) == ESC) {
            if (!MatchUel()) Unknown();
            return;
        }
        static const char kPjl[] = "@PJL";
        // Comparing only what remains lets an input that ends in "@P" pass as the start of a PJL
        // line, so it is reported as truncated further down.
        size_t avail = Left() < 4 ? Left() : 4;
        if (memcmp(d_ + at_, kPjl, avail) != 0) {
            Unknown();
            return;
        }
        const uint8_t* lf = static_cast<const uint8_t*>(memchr(d_ + at_, '\n', Left()));
        // The search for ESC stops at the line feed, so an ESC that opens the command after this
        // line does not count as breaking it. Without a line feed the whole rest is searched.
        const uint8_t* esc = static_cast<const uint8_t*>(memchr(d_ + at_, ESC, lf ? lf - (d_ + at_) : Left()));
        if (esc) {
            // A line broken off by an ESC (a new job's universal exit): listed as
            // far as it goes, and reported.
            size_t len = static_cast<size_t>(esc - (d_ + at_));
            // The length excludes the ESC, which leaves it as the first byte of the next step,
            // where MatchUel can recognise the universal exit.
            QrixCommand c = Start(QrixKind::Pjl, "PJL", len);
            c.text.assign(reinterpret_cast<const char*>(d_ + at_), len);
            Malformed(&c, "line broken off by ESC before its CR LF");
            Emit(std::move(c));
            return;
        }
        if (!lf) {
            Need(Left() + 1, "PJL line without its CR LF");
            return;
        }
        size_t len = static_cast<size_t>(lf - (d_ + at_)) + 1;
        QrixCommand c = Start(QrixKind::Pjl, "PJL", len);
        // The length test keeps lf[-1] inside the line. The stored text drops the line end but the
        // length includes it: "@PJL" CR LF has length 6 and a text of 4 characters.
        bool cr = len >= 2 && lf[-1] == '\r';
        c.text.assign(reinterpret_cast<const char*>(d_ + at_), len - (cr ? 2 : 1));
        if (!cr) Malformed(&c, "line ends with LF without CR");
        if (c.text.compare(0, 4, "@PJL") == 0 && c.text.size() > 4 && c.text[4] != ' ')
            Malformed(&c, "no space after @PJL");
        // The mode changes for the bytes after this line. Only the prefix is compared, so the name
        // of the language has no influence.
        if (c.text.rfind("@PJL ENTER LANGUAGE", 0) == 0) pjl_ = false;
        Emit(std::move(c));
    }

    // ---- QRIX mode ------------------------------------------------------------

    void StepQrix() {
        // The first byte picks the handler. The order matters for 'N', which may begin the overlay
        // message or the mnemonic NP, so the message is tried before the capital letters.
        uint8_t b = B(0);
        if (b == ESC) return StepEscape();
        if (b == FS) return StepFs();
        if (b == 0x0D) {
            // A carriage return has meaning here only as the first half of the form feed pair. As
            // the last byte of the input it is a cut pair; before any other byte it is unknown.
            if (Left() >= 2 && B(1) == 0x0C) {
                Emit(Start(QrixKind::Control, "FormFeed", 2));
                return;
            }
            if (Left() < 2) {
                Need(2, "FormFeed");
                return;
            }
            return Unknown();
        }
        // The comparison covers what is left, so a message cut short is reported as truncated. A
        // lone final N fits this message and NP alike and is left to StepMnemonic.
        if (b == 'N' && memcmp(d_ + at_, "NOT Create", Left() < 10 ? Left() : 10) == 0 && Left() > 1) {
            if (!Need(10, "OverlayMissing")) return;
            QrixCommand c = Start(QrixKind::Control, "OverlayMissing", 10);
            c.text = "NOT Create";
            Emit(std::move(c));
            return;
        }
        if (b >= 'A' && b <= 'Z') {
            if (StepMnemonic()) return;
            return Unknown();
        }
        if (b >= 0xA0) return StepBinary();
        Unknown();
    }

    void StepEscape() {
        if (!Need(2, "ESC command")) return;
        uint8_t k = B(1);
        if (k == '%') {
            if (!MatchUel()) Unknown();
            return;
        }
        // extra counts the operand bytes after the letter. It has to be settled for each letter
        // here, since these commands carry no length or terminator of their own.
        size_t extra = 0;
        const char* name = nullptr;
        std::string n;
        switch (k) {
        case 'c': extra = 1, name = "Reset"; break;
        case kEscLineSpacing: extra = 3; break;
        case '/': extra = 3; break;
        case 'T': extra = 2; break;
        case 'E':
        case 'Q':
        case 'H': break;
        default: Unknown(); return;
        }
        if (!name) {
            // n is declared outside this block because name points into its buffer, and Need and
            // Start still use that pointer below.
            n = std::string("ESC ") + static_cast<char>(k);
            name = n.c_str();
        }
        if (!Need(2 + extra, name)) return;
        QrixCommand c = Start(QrixKind::Escape, name, 2 + extra);
        c.opcode = k;
        c.text.assign(reinterpret_cast<const char*>(d_ + at_ + 2), extra);
        if (k == 'c') {
            if (B(2) >= '0' && B(2) <= '9')
                c.ints.push_back(B(2) - '0');
            else
                Malformed(&c, "ESC c without a digit");
        }
        Emit(std::move(c));
    }

    // FS and a letter, then printable bytes up to '.'.
    void FsDotted(uint8_t k) {
        // The scan stops at the '.', at a byte that is not printable, or at the end of the input.
        // For FS & 600 . it stops with i = 5, giving the text "600" and a length of 6.
        size_t i = 2;
        while (i < Left() && B(i) != '.' && B(i) >= 0x20 && B(i) <= 0x7E) ++i;
        std::string letter(1, static_cast<char>(k));
        if (i >= Left()) {
            Need(Left() + 1, "FS " + letter + " without its final '.'");
            return;
        }
        // A stop byte other than '.' is not part of the command. It stays in place for the next
        // step, so an ESC or FS that interrupts the text is still decoded as a command.
        bool dot = B(i) == '.';
        const char* name = "FS ?";
        std::string tmp;
        switch (k) {
        case '&': name = "Resolution"; break;
        case 'd': name = "Units"; break;
        case 'f': name = "PaperSelect"; break;
        // i == 3 means exactly one byte of text, so only a lone S counts as one-sided. Other texts
        // become Duplex and must pass the "B," test below.
        case '\'': name = (i == 3 && B(2) == 'S') ? "OneSided" : "Duplex"; break;
        default: tmp = "FS " + letter, name = tmp.c_str(); break;
        }
        QrixCommand c = Start(QrixKind::Fs, name, dot ? i + 1 : i);
        c.opcode = k;
        c.text.assign(reinterpret_cast<const char*>(d_ + at_ + 2), i - 2);
        if (!dot) Malformed(&c, "byte " + Hex(B(i)) + " before the final '.'");
        if (k == '&' || k == 'd') {
            // At most nine digits are accepted, so the largest value is 999999999 and std::stol
            // cannot overflow even where long has 32 bits. An empty text is refused, which stol
            // would answer with an exception.
            bool digits = !c.text.empty() && c.text.size() < 10;
            for (char ch : c.text) digits = digits && ch >= '0' && ch <= '9';
            if (digits)
                c.ints.push_back(std::stol(c.text));
            else
                Malformed(&c, "\"" + c.text + "\" is not a number");
        } else if (k == 'f') {
            QrixPaperSelect ps;
            if (!QrixParsePaperSelect(c.text, &ps))
                Malformed(&c, "\"" + c.text + "\" is not a paper selection");
            else if (ps.paper == ",") {
                // The sizes are added to ints only for the "," paper; for other papers ints stays
                // empty and the selection is in text alone.
                c.ints.push_back(ps.width);
                c.ints.push_back(ps.length);
            }
        } else if (k == '\'') {
            if (c.Is("Duplex") && c.text.rfind("B,", 0) != 0) Malformed(&c, "\"" + c.text + "\" is not a side mode");
        }
        Emit(std::move(c));
    }

    void StepFs() {
        if (!Need(2, "FS command")) return;
        uint8_t k = B(1);
        switch (k) {
        case 'Z':
        case 'Y':
        case 'R':
        case 'U': {
            const char* name = k == 'Z' ? "EnterCommandMode" : k == 'Y' ? "LeaveCommandMode" : k == 'R' ? "CloseSubMode" : "FS U";
            QrixCommand c = Start(QrixKind::Fs, name, 2);
            c.opcode = k;
            Emit(std::move(c));
            return;
        }
        case '&':
        case 'd':
        case 'f':
        case '\'':
        case 'u':
        case '<':
        case 'c':
        case 'p': FsDotted(k); return;
        default: break;
        }
        if (k >= '0' && k <= '9') {
            // The second digit can be looked at only once three bytes are known to be there, and
            // the full length only once both digits are known. FS 0 5 therefore takes 3 + 5 = 8
            // bytes, and FS 0 0 takes 3.
            if (!Need(3, "FS nn")) return;
            if (B(2) < '0' || B(2) > '9') return Unknown();
            size_t nn = static_cast<size_t>((k - '0') * 10 + (B(2) - '0'));
            if (!Need(3 + nn, "FS nn of " + Num(static_cast<long>(nn)) + " bytes")) return;
            QrixCommand c = Start(QrixKind::Fs, "FS nn", 3 + nn);
            c.opcode = k;
            c.ints.push_back(static_cast<int64_t>(nn));
            c.text.assign(reinterpret_cast<const char*>(d_ + at_ + 3), nn);
            Emit(std::move(c));
            return;
        }
        Unknown();
    }

    // ---- mnemonic vector dialect ----------------------------------------------

    static bool ParseDecimal(const std::string& t, int64_t* v) {
        // Accepts one canonical spelling per number within the signed 32-bit range. "-2147483648"
        // passes, while "", "-", "007", "-0" and "2147483648" fail, and *v is left alone on
        // failure.
        size_t i = 0;
        bool neg = false;
        if (i < t.size() && t[i] == '-') neg = true, ++i;
        // Ten digits are enough for any 32-bit value and keep the 64-bit sum far from overflow, so
        // the range test can wait until after the loop.
        if (i >= t.size() || t.size() - i > 10) return false;
        if (t[i] == '0' && (t.size() - i > 1 || neg)) return false;  // no leading zeros, no "-0"
        int64_t x = 0;
        for (; i < t.size(); ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            x = x * 10 + (t[i] - '0');
        }
        x = neg ? -x : x;
        if (x < INT32_MIN || x > INT32_MAX) return false;
        *v = x;
        return true;
    }

    bool StepMnemonic() {
        static const char* const kNames[] = {"SU", "IP", "NP", "MA", "PR", "BR", "CP", "EP", "ST", "FL", "EF"};
        if (Left() < 2) {
            // A lone last letter that begins a command name is a cut command.
            if (!strchr("SINMPBCEF", B(0))) return false;
            // The string tested above holds the first letters of the names in kNames, so a name
            // with a new first letter has to be added there too.
            Need(2, "mnemonic command");
            return true;
        }
        std::string name(reinterpret_cast<const char*>(d_ + at_), 2);
        bool known = false;
        for (const char* k : kNames) known = known || name == k;
        if (!known) return false;
        size_t i = 2;
        while (i < Left() && ((B(i) >= '0' && B(i) <= '9') || B(i) == '-' || B(i) == ',')) ++i;
        bool semi = i < Left() && B(i) == ';';
        // PR may stand without numbers and without ';' when a capital letter follows or the input
        // ends. "PRCP;" is thus an empty PR followed by CP, and a PR at the very end is complete,
        // not truncated.
        bool bare = !semi && i == 2 && name == "PR" && (i >= Left() || (B(i) >= 'A' && B(i) <= 'Z'));
        if (!semi && !bare && i >= Left()) {
            Need(Left() + 1, name + " without its ';'");
            return true;
        }
        // With a ';' the command includes it. Otherwise it ends before the stop byte, which the
        // next step reads afresh.
        QrixCommand c = Start(QrixKind::Mnemonic, name.c_str(), semi ? i + 1 : i);
        c.text.assign(reinterpret_cast<const char*>(d_ + at_), c.length);
        if (!semi && !bare) Malformed(&c, "byte " + Hex(B(i)) + " in place of ';'");
        std::string params(reinterpret_cast<const char*>(d_ + at_ + 2), i - 2);
        if (!params.empty()) {
            // The list is cut at each comma and every piece must be a number, so "1,,2" and a
            // trailing comma both fail on an empty piece. Numbers before the bad piece stay in
            // ints.
            size_t from = 0;
            for (;;) {
                size_t comma = params.find(',', from);
                std::string one = params.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
                int64_t v = 0;
                if (!ParseDecimal(one, &v)) {
                    Malformed(&c, "\"" + one + "\" is not a decimal number");
                    break;
                }
                c.ints.push_back(v);
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
        }
        size_t k = c.ints.size();
        // The count must suit the name: BR takes groups of six numbers, that is three points each,
        // PR takes whole pairs including none, and FL and EF take nothing or a single 1.
        bool arity = true;
        if (name == "SU") arity = k == 3;
        else if (name == "IP") arity = k == 4;
        else if (name == "MA") arity = k == 2;
        else if (name == "PR") arity = k % 2 == 0;
        else if (name == "BR") arity = k >= 6 && k % 6 == 0;
        else if (name == "FL" || name == "EF") arity = k == 0 || (k == 1 && c.ints[0] == 1);
        else arity = k == 0;
        if (!arity && c.error.empty()) Malformed(&c, Num(static_cast<long>(k)) + " numbers do not fit " + name);
        // A command that already has an error does not move the pen, so later relative points do
        // not build on doubtful numbers.
        if (c.error.empty()) {
            if (name == "MA") {
                SetPen({static_cast<int32_t>(c.ints[0]), static_cast<int32_t>(c.ints[1])});
                c.points.push_back(pen_);
            } else if ((name == "PR" || name == "BR") && k) {
                if (!penValid_) {
                    Malformed(&c, "relative points without a current position");
                } else {
                    // Each pair is a step from the point before it, for BR as well as PR. From a
                    // pen at (100, 200), "PR10,0,0,5;" gives (110, 200) and (110, 205). The sums
                    // are held in 64 bits so that leaving the 32-bit range can be seen before
                    // narrowing.
                    int64_t x = pen_.x, y = pen_.y;
                    for (size_t j = 0; j + 1 < k; j += 2) {
                        x += c.ints[j];
                        y += c.ints[j + 1];
                        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
                            Malformed(&c, "a step leaves the 32-bit coordinate range");
                            break;
                        }
                        c.points.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
                    }
                    // The pen moves only when all steps fit. After a failed one the points before
                    // it stay listed, but the pen keeps its old place. The test for k above
                    // guarantees that back() has a point here.
                    if (c.error.empty()) SetPen(c.points.back());
                }
            }
        }
        Emit(std::move(c));
        return true;
    }

    // ---- binary commands ------------------------------------------------------

    // Checks that bytes at the given offsets of the command hold fixed values.
    void Fixed(QrixCommand* c, std::initializer_list<std::pair<size_t, uint8_t>> want) {
        // Offsets count from the opcode at at_, so this must run before Emit. A mismatch marks the
        // command malformed without changing its length, and the caller goes on to read the
        // remaining operands.
        for (auto [i, v] : want) {
            if (B(i) != v) {
                Malformed(c, "byte " + Num(static_cast<long>(i)) + " is " + Hex(B(i)) + ", expected " + Hex(v));
                return;
            }
        }
    }

    // Fixed-size command with its length checked; returns false when truncated.
    bool Fixed4(const char* name, size_t len, QrixCommand* c) {
        // The length is whatever the caller passes, not just 4. On false the truncated command has
        // already been emitted, so the caller must return without emitting c.
        if (!Need(len, name)) return false;
        *c = Start(QrixKind::Binary, name, len);
        c->opcode = B(0);
        return true;
    }

    // Reads records of the plain point form: count pairs of signed 16-bit values.
    std::vector<QrixPoint> PlainRecords(size_t from, size_t count) const {
        // Record i lies at from + 4 x i, x before y. The caller must have checked that from + 4 x
        // count bytes are present.
        std::vector<QrixPoint> r;
        r.reserve(count);
        for (size_t i = 0; i < count; ++i) r.push_back({S16(from + 4 * i), S16(from + 4 * i + 2)});
        return r;
    }

    // Keeps the low 16 bits and reads them as signed, so 32767 + 1 becomes -32768. Packed steps
    // are 16-bit differences, and only this wrap lets them reach points across that boundary.
    static int32_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

    // The points of one sub-path: in packed data the first is absolute and the
    // others are steps from the previous point, in 16-bit arithmetic.
    static std::vector<QrixPoint> SubpathPoints(const std::vector<QrixPoint>& rec, size_t from, size_t count,
                                                bool packed) {
        // Packed records (100, 100), (5, 0), (0, -5) become (100, 100), (105, 100), (105, 95);
        // plain records are taken as they are. The range from, count must lie inside rec, which
        // BuildSubpaths checks before it calls.
        std::vector<QrixPoint> pts;
        QrixPoint cur;
        for (size_t i = 0; i < count; ++i) {
            QrixPoint r = rec[from + i];
            if (!packed || i == 0)
                cur = r;
            else
                cur = {Wrap16(cur.x + r.x), Wrap16(cur.y + r.y)};
            pts.push_back(cur);
        }
        return pts;
    }

    // Single takes all records as one sub-path. Headed puts (0, count) before each sub-path and
    // closes with (0, 0). EaPath puts (0, 1) and (kind, count) before each sub-path and has no end
    // record; it stops when the records run out.
    enum class Layout { Single, Headed, EaPath };

    // Turns the records of a path or clip path into sub-paths; false (with the
    // command marked malformed) when they do not follow the layout.
    bool BuildSubpaths(QrixCommand* c, const std::vector<QrixPoint>& rec, Layout layout, bool packed) {
        size_t n = rec.size();
        if (layout == Layout::Single) {
            QrixSubpath sp;
            sp.points = SubpathPoints(rec, 0, n, packed);
            c->subpaths.push_back(std::move(sp));
        } else if (layout == Layout::Headed) {
            // Headers are read as they stand, even in packed data, and each sub-path starts again
            // from an absolute point. The records (0, 2), a, b, (0, 0) read a header at 0, two
            // points, and the end record at 3, the last of 4.
            size_t i = 0;
            for (;;) {
                if (i >= n) {
                    Malformed(c, "records end without the end record");
                    return false;
                }
                QrixPoint h = rec[i];
                if (h.x != 0 || h.y < 0) {
                    Malformed(c, "record " + Num(static_cast<long>(i)) + " is not a sub-path header");
                    return false;
                }
                if (h.y == 0) {
                    // The end record must be the last one; records behind it would mean that the
                    // count in the command and the headers disagree.
                    if (i + 1 != n) {
                        Malformed(c, "end record at " + Num(static_cast<long>(i)) + " of " +
                                         Num(static_cast<long>(n)) + " records");
                        return false;
                    }
                    break;
                }
                size_t count = static_cast<size_t>(h.y);
                // Since i < n here, the subtraction cannot wrap, and a count taken from the data
                // is held to what is left before any point is read.
                if (count > n - i - 1) {
                    Malformed(c, "sub-path of " + Num(static_cast<long>(count)) + " points runs past the records");
                    return false;
                }
                QrixSubpath sp;
                sp.points = SubpathPoints(rec, i + 1, count, packed);
                c->subpaths.push_back(std::move(sp));
                i += 1 + count;
            }
        } else {
            size_t i = 0;
            while (i < n) {
                // The test for two remaining records comes first, so that both rec[i] and rec[i +
                // 1] may be read.
                if (n - i < 2 || rec[i].x != 0 || rec[i].y != 1) {
                    Malformed(c, "record " + Num(static_cast<long>(i)) + " is not the sub-path mark (0, 1)");
                    return false;
                }
                QrixPoint kc = rec[i + 1];
                if ((kc.x != 0 && kc.x != 1) || kc.y < 1) {
                    Malformed(c, "record " + Num(static_cast<long>(i + 1)) + " is not a (kind, count) pair");
                    return false;
                }
                size_t count = static_cast<size_t>(kc.y);
                if (count > n - i - 2) {
                    Malformed(c, "sub-path of " + Num(static_cast<long>(count)) + " points runs past the records");
                    return false;
                }
                // Kind 1 is a start point followed by three points per cubic segment: 7 points
                // make two segments, while 6 leave (6 - 1) % 3 = 2 and are refused.
                if (kc.x == 1 && (count - 1) % 3) {
                    Malformed(c, "cubic run of " + Num(static_cast<long>(count)) + " points is not 1 + 3k");
                    return false;
                }
                QrixSubpath sp;
                sp.kind = kc.x;
                sp.points = SubpathPoints(rec, i + 2, count, packed);
                c->subpaths.push_back(std::move(sp));
                i += 2 + count;
            }
        }
        // points is the flat list of all sub-paths in order, without headers, and its last entry
        // becomes the pen. A layout error returns earlier, leaving the pen as it was and only the
        // finished sub-paths in the command.
        for (const QrixSubpath& sp : c->subpaths) c->points.insert(c->points.end(), sp.points.begin(), sp.points.end());
        if (!c->points.empty()) SetPen(c->points.back());
        return true;
    }

    // A point-list command: N16 at offset 2, then either N plain records from offset
    // 4 or len32 at offset 4 and packed data from offset 8.
    void PointList(const char* name, bool packed, Layout layout, std::vector<int64_t> ints) {
        size_t head = packed ? 8 : 4;
        if (!Need(head, name)) return;
        size_t count = static_cast<size_t>(U16(2));
        // Plain data have a length that follows from the count, so 3 records make a command of 4 +
        // 12 = 16 bytes. Packed records vary in size and state their own length, which
        // QrixUnpackRecords then requires the records to fill exactly.
        size_t dataLen = packed ? U32(4) : 4 * count;
        if (!Need(head + dataLen, std::string(name) + " with " + Num(static_cast<long>(count)) + " records")) return;
        QrixCommand c = Start(QrixKind::Binary, name, head + dataLen);
        c.opcode = B(0);
        c.packed = packed;
        c.ints = std::move(ints);
        // The count goes behind the caller's numbers, so it is the last entry of ints: Polygon and
        // PathCommand have theirs at index 0, and ClipPath has the count there.
        c.ints.push_back(static_cast<int64_t>(count));
        std::vector<QrixPoint> rec;
        bool good = true;
        if (packed) {
            std::string why;
            if (!QrixUnpackRecords(d_ + at_ + 8, dataLen, count, &rec, &why)) {
                Malformed(&c, why);
                good = false;
            }
        } else {
            rec = PlainRecords(4, count);
        }
        if (good) {
            // An empty list is refused here because BuildSubpaths would take it for a valid path
            // in the Single and EaPath layouts.
            if (count == 0)
                Malformed(&c, "no records");
            else
                BuildSubpaths(&c, rec, layout, packed);
        }
        Emit(std::move(c));
    }

    void Polyline() {
        if (!Need(2, "Polyline")) return;
        // The packed form starts at its own first, absolute point. The plain form below continues
        // from the pen instead, which is why it does not go through PointList.
        if (B(1) == 0x04) return PointList("Polyline", true, Layout::Single, {});
        if (B(1) != 0x00) return Unknown();
        if (!Need(4, "Polyline")) return;
        size_t count = static_cast<size_t>(U16(2));
        if (!Need(4 + 4 * count, "Polyline with " + Num(static_cast<long>(count)) + " points")) return;
        QrixCommand c = Start(QrixKind::Binary, "Polyline", 4 + 4 * count);
        c.opcode = B(0);
        c.ints.push_back(static_cast<int64_t>(count));
        c.points = PlainRecords(4, count);
        QrixSubpath sp;
        // The line starts at the current position when that is known. The pen is added to the
        // sub-path only; points holds just what the command itself carries.
        if (penValid_) sp.points.push_back(pen_);
        sp.points.insert(sp.points.end(), c.points.begin(), c.points.end());
        c.subpaths.push_back(std::move(sp));
        if (count == 0) Malformed(&c, "no points");
        if (!c.points.empty()) SetPen(c.points.back());
        Emit(std::move(c));
    }

    void Polygon() {
        if (!Need(2, "polygon")) return;
        const char* name = B(0) == 0xE8 ? "FillPolygon" : "FillOutlinePolygon";
        uint8_t rule = B(1);
        // In the accepted values 0x20 marks packed records and 0x80 marks sub-path headers, so
        // 0xA1 is both. The whole byte is kept as the first number, so the low bit stays available
        // to the reader of the command.
        switch (rule) {
        case 0x00:
        case 0x01: return PointList(name, false, Layout::Single, {rule});
        case 0x20:
        case 0x21: return PointList(name, true, Layout::Single, {rule});
        case 0x80:
        case 0x81: return PointList(name, false, Layout::Headed, {rule});
        case 0xA0:
        case 0xA1: return PointList(name, true, Layout::Headed, {rule});
        default: return Unknown();
        }
    }

    void PathCommand() {
        if (!Need(2, "Path")) return;
        // The top bit selects packed data and the other seven are the mode. 0x92 is therefore mode
        // 0x12 with packed records, and only the mode part is stored.
        uint8_t mode = B(1) & 0x7F;
        if (mode != 0x00 && mode != 0x10 && mode != 0x02 && mode != 0x12 && mode != 0x01 && mode != 0x11)
            return Unknown();
        PointList("Path", (B(1) & 0x80) != 0, Layout::EaPath, {mode});
    }

    void ClipPath() {
        if (!Need(2, "ClipPath")) return;
        if (B(1) == 0x02) return PointList("ClipPath", false, Layout::Headed, {});
        if (B(1) == 0x04) return PointList("ClipPath", true, Layout::Headed, {});
        Unknown();
    }

    bool CodeWidthKnown(QrixCommand* c) {
        // The width comes from the options or from the last font selection; values other than 1
        // and 2 mean that neither has supplied it.
        if (codeWidth_ == 1 || codeWidth_ == 2) return true;
        return false;
    }

    // An unknown width counts as one byte, so that Characters can still work out a length to step
    // over after marking the command malformed.
    int Width() const { return codeWidth_ == 2 ? 2 : 1; }

    uint32_t Code(size_t i) const { return Width() == 2 ? static_cast<uint32_t>(U16(i)) : B(i); }

    void AppendCode(QrixCommand* c, uint32_t code) {
        // Two-byte codes go into text high byte first, as they stand in the stream: 0x8140 adds
        // the bytes 81 and 40.
        if (Width() == 2) c->text.push_back(static_cast<char>(code >> 8));
        c->text.push_back(static_cast<char>(code & 0xFF));
    }

    void Characters() {
        uint8_t op = B(0);
        const char* name = op == 0xCC ? "Char" : op == 0xCD ? "CharRun" : "PositionedRun";
        int w = Width();
        // The three forms differ in where the count sits, where the codes begin and how far apart
        // they are. A positioned run adds two offset bytes to each code, so 3 two-byte characters
        // have step 4 and length 4 + 12 = 16.
        size_t len = 0, count = 0, first = 0, step = static_cast<size_t>(w);
        if (op == 0xCC) {
            len = 2 + w, count = 1, first = 2;
        } else if (op == 0xCD) {
            if (!Need(2, name)) return;
            count = B(1), first = 2, len = 2 + count * w;
        } else {
            if (!Need(4, name)) return;
            count = static_cast<size_t>(U16(2)), first = 4, step = w + 2, len = 4 + count * step;
        }
        if (!Need(len, std::string(name) + " of " + Num(static_cast<long>(count)) + " characters")) return;
        QrixCommand c = Start(QrixKind::Binary, name, len);
        c.opcode = op;
        if (!CodeWidthKnown(&c)) Malformed(&c, "character codes before a font selection (code width unknown)");
        if (op == 0xCC) Fixed(&c, {{1, 0x00}});
        if (op == 0xCE) Fixed(&c, {{1, 0x00}});
        for (size_t i = 0; i < count; ++i) {
            size_t o = first + i * step;
            QrixChar ch;
            ch.code = Code(o);
            if (op == 0xCE) {
                // The offsets are signed bytes that follow their own code: FF means -1.
                ch.dx = static_cast<int8_t>(B(o + w));
                ch.dy = static_cast<int8_t>(B(o + w + 1));
            }
            c.chars.push_back(ch);
            AppendCode(&c, ch.code);
        }
        if (count == 0) Malformed(&c, "no characters");
        // From here until a command sets the pen again, PR and BR with numbers are malformed and
        // ClipRect lists no point. The command itself keeps the earlier state, because Start has
        // already copied it.
        penValid_ = false;  // the printer advances by the characters
        Emit(std::move(c));
    }

    void DefineGlyph() {
        if (!Need(20, "DefineGlyph")) return;
        // The data length sits in the last two bytes of the 20-byte head, so the head must be
        // complete before the full length can be checked.
        size_t len = 20 + static_cast<size_t>(U16(18));
        if (!Need(len, "DefineGlyph with " + Num(U16(18)) + " data bytes")) return;
        QrixCommand c = Start(QrixKind::Binary, "DefineGlyph", len);
        c.opcode = B(0);
        Fixed(&c, {{1, 0}, {4, 0}, {5, 1}, {6, 0}, {7, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}});
        int w = U16(8), h = U16(10);
        c.ints = {U16(2), w, h, U16(18)};
        std::string why;
        if (!QrixDecodeColumns(d_ + at_ + 20, len - 20, &c.bitmap, &why)) {
            Malformed(&c, why);
        } else {
            // The column coding works in units of 16 pixels, so the block must have the glyph's
            // width rounded up: a glyph 20 wide needs a block 32 wide. The height must match
            // exactly, and ints keeps the unrounded width.
            c.hasBitmap = c.bitmap.width == (w + 15) / 16 * 16 && c.bitmap.height == h;
            if (!c.hasBitmap)
                Malformed(&c, "glyph " + Num(w) + " x " + Num(h) + " coded as " + Num(c.bitmap.width) + " x " +
                                  Num(c.bitmap.height));
        }
        Emit(std::move(c));
    }

    void Image() {
        bool scaled = B(0) == 0xF4;
        // The scaled form has two more 16-bit numbers, the target width and height. In both forms
        // the data length is the last four bytes of the head, at offset 12 or 8.
        size_t head = scaled ? 16 : 12;
        if (!Need(head, "Image")) return;
        size_t dataLen = U32(head - 4);
        if (!Need(head + dataLen, "Image with " + Num(static_cast<long>(dataLen)) + " data bytes")) return;
        QrixCommand c = Start(QrixKind::Binary, "Image", head + dataLen);
        c.opcode = B(0);
        Fixed(&c, {{1, 0}, {2, 0}});
        uint8_t t = B(3);
        int w = U16(4), h = U16(6);
        int dw = scaled ? U16(8) : w, dh = scaled ? U16(10) : h;
        c.ints = {t, w, h, dw, dh};
        const uint8_t* p = d_ + at_ + head;
        // Rows are one bit per pixel, padded to whole bytes: a width of 17 needs 3 bytes.
        int rowBytes = (w + 7) / 8;
        std::string why;
        QrixBitmap& bm = c.bitmap;
        // With image data switched off, the head is still checked and the length still counts
        // towards the command, but the contents are neither tested nor copied and hasBitmap stays
        // as Start left it.
        if (!imageData_) {
            // Stepped over.
        } else if (t == 0x00) {
            size_t want = static_cast<size_t>(rowBytes) * static_cast<size_t>(h);
            if (dataLen != want) {
                Malformed(&c, "raw data of " + Num(static_cast<long>(dataLen)) + " bytes for " + Num(w) + " x " +
                                  Num(h) + " (" + Num(static_cast<long>(want)) + " expected)");
            } else {
                bm.width = w, bm.height = h, bm.stride = rowBytes;
                bm.bits.assign(p, p + dataLen);
                c.hasBitmap = true;
            }
            // Raw data are kept even if their size is wrong, so the bytes can still be examined
            // when no bitmap could be made.
            c.bytes.assign(p, p + dataLen);
        } else if (t == 0x20) {
            std::vector<uint8_t> rows;
            if (!QrixDecodeDeltaRows(p, dataLen, rowBytes, h, &rows, &why)) {
                Malformed(&c, why);
            } else {
                bm.width = w, bm.height = h, bm.stride = rowBytes;
                bm.bits = std::move(rows);
                c.hasBitmap = true;
            }
        } else if (t == 0x10) {
            if (!QrixDecodeColumns(p, dataLen, &bm, &why)) {
                Malformed(&c, why);
            } else {
                // Unlike a glyph, the image width is not rounded here: it must equal the width of
                // the block, which QrixDecodeColumns accepts only as a multiple of 16.
                c.hasBitmap = bm.width == w && bm.height == h;
                if (!c.hasBitmap)
                    Malformed(&c, "image " + Num(w) + " x " + Num(h) + " holds a column block of " + Num(bm.width) +
                                      " x " + Num(bm.height));
            }
        } else {
            Malformed(&c, "data type " + Hex(t) + " is not 00, 10 or 20");
        }
        if (w == 0 || h == 0) Malformed(&c, "empty image " + Num(w) + " x " + Num(h));
        Emit(std::move(c));
    }

    void StepBinary() {
        uint8_t op = B(0);
        // Cases that break leave a filled c for the Emit at the end. Cases that return have either
        // handed over to a method that emits for itself or reported the bytes as truncated or
        // unknown, so a second Emit would add a false command.
        QrixCommand c;
        switch (op) {
        case 0xA6:
            if (!Fixed4("RasterOp", 4, &c)) return;
            Fixed(&c, {{1, 0}});
            c.ints = {B(2), B(3)};
            break;
        case 0xA5:
            // Byte 1 decides between the two brushes, so the length is checked before it is read.
            // Both have four bytes, and the Fixed4 calls below cannot fail any more.
            if (!Need(4, "brush")) return;
            if (B(1) == 0x01) {
                Fixed4("SolidBrush", 4, &c);
                Fixed(&c, {{3, 0}});
                c.ints = {B(2)};
            } else if (B(1) >= 2 && B(1) <= 7) {
                Fixed4("HatchBrush", 4, &c);
                c.ints = {B(1), B(2), B(3)};
            } else {
                return Unknown();
            }
            break;
        case 0xA0: {
            // A0 r 01 00 + 8 rows of one byte, or A0 03 01 01 + 24 rows of three.
            const bool b24 = Left() >= 4 && B(3) == 0x01;
            const size_t len = b24 ? 4 + 72 : 12;
            if (!Fixed4("DefinePattern", len, &c)) return;
            if (b24)
                Fixed(&c, {{1, 3}, {2, 1}});
            else
                Fixed(&c, {{2, 1}, {3, 0}});
            c.ints = {B(1)};
            c.bytes.assign(d_ + at_ + 4, d_ + at_ + len);
            break;
        }
        case 0xA4:
            if (!Fixed4("SelectPattern", 4, &c)) return;
            Fixed(&c, {{1, 0}, {2, 1}});
            // ints holds 1 when byte 3 is 01 and stays empty when it is 00; other values are
            // malformed.
            if (B(3) == 0x01)
                c.ints = {1};
            else
                Fixed(&c, {{3, 0}});
            break;
        case 0xA2:
        case 0xA3:
            if (!Fixed4(op == 0xA2 ? "PatternSetGray" : "PatternClearGray", 4, &c)) return;
            c.ints = {B(1), U16(2)};
            break;
        case 0xAD:
            if (!Fixed4("PenGray", 4, &c)) return;
            Fixed(&c, {{1, 0}});
            c.ints = {B(2), B(3)};
            break;
        case 0xAF:
            if (!Fixed4("LineWidth", 4, &c)) return;
            Fixed(&c, {{1, 0}});
            c.ints = {U16(2)};
            break;
        case 0xB0:
            if (!Fixed4("JoinCap", 4, &c)) return;
            c.ints = {B(1), U16(2)};
            break;
        case 0xAC:
            if (!Fixed4("LineStyle", 4, &c)) return;
            c.ints = {B(1), B(2), B(3)};
            break;
        case 0xAB: {
            // The entry count is at offset 2, so the head is checked first and the whole command
            // afterwards. Two entries of four bytes make 12 bytes.
            if (!Need(4, "DashPattern")) return;
            size_t count = B(2);
            if (!Fixed4("DashPattern", 4 + 4 * count, &c)) return;
            Fixed(&c, {{1, 0x10}, {3, 0}});
            for (size_t i = 0; i < count; ++i) c.ints.push_back(U32(4 + 4 * i));
            break;
        }
        case 0xB6:
        case 0xB7:
        case 0xB8: {
            if (!Fixed4("Move", op == 0xB8 ? 8 : 4, &c)) return;
            // The three forms give one coordinate in fewer bits: 0xB6 has an 8-bit x, 0xB7 an
            // 8-bit y, and 0xB8 a 32-bit y. The result is an absolute position, so B6 FE 01 00
            // puts the pen at (-2, 256) wherever it was before.
            QrixPoint p;
            if (op == 0xB6) p = {static_cast<int8_t>(B(1)), S16(2)};
            else if (op == 0xB7) p = {S16(2), static_cast<int8_t>(B(1))};
            else {
                Fixed(&c, {{1, 0}});
                p = {S16(2), static_cast<int32_t>(U32(4))};
            }
            c.ints = {p.x, p.y};
            c.points.push_back(p);
            SetPen(p);
            break;
        }
        case 0xB1:
            if (!Fixed4("ClipRect", 4, &c)) return;
            c.ints = {B(1), U16(2)};
            // The command carries no position of its own, so the pen is listed as its point. When
            // the pen is unknown, points stays empty, which readers must allow for.
            if (penValid_) c.points.push_back(pen_);
            break;
        case 0xB2:
            if (!Fixed4("ClipRect", 8, &c)) return;
            Fixed(&c, {{1, 0}, {6, 0}, {7, 0}});
            c.ints = {U16(2), U16(4)};
            if (penValid_) c.points.push_back(pen_);
            break;
        case 0xB5: return ClipPath();
        case 0xDB:
        case 0xDC: {
            if (!Fixed4(op == 0xDB ? "FillRect" : "FillOutlineRect", 8, &c)) return;
            // The short and the long form, 0xDB or 0xDC and 0xDD or 0xDE, share their names and
            // the order of ints, so only the opcode tells them apart. Both leave the pen at the
            // rectangle's point.
            c.ints = {B(1), U16(2), S16(4), S16(6)};
            QrixPoint p{S16(4), S16(6)};
            c.points.push_back(p);
            SetPen(p);
            break;
        }
        case 0xDD:
        case 0xDE: {
            if (!Fixed4(op == 0xDD ? "FillRect" : "FillOutlineRect", 12, &c)) return;
            Fixed(&c, {{1, 0}, {10, 0}, {11, 0}});
            c.ints = {U16(2), U16(4), S16(6), S16(8)};
            QrixPoint p{S16(6), S16(8)};
            c.points.push_back(p);
            SetPen(p);
            break;
        }
        case 0xE0: return Polyline();
        case 0xE8:
        case 0xE9: return Polygon();
        case 0xEA: return PathCommand();
        case 0xBC:
            if (!Fixed4("ResetDownload", 4, &c)) return;
            Fixed(&c, {{1, 0x21}, {2, 0}, {3, 0}});
            break;
        case 0xBD:
            if (!Fixed4("TextGray", 4, &c)) return;
            Fixed(&c, {{1, 0}, {3, 0}});
            c.ints = {B(2)};
            break;
        case 0xC2:
            if (!Fixed4("TextMode", 4, &c)) return;
            Fixed(&c, {{1, 0}, {2, 0}});
            c.ints = {B(3)};
            break;
        case 0xC3:
        case 0xC4:
        case 0xC5:
        case 0xC6:
        case 0xC7:
        case 0xC8: {
            static const char* const kNames[] = {"SbCharHeight", "SbCharWidth", "DbCharHeight",
                                                 "DbCharWidth",  "TextAngle",   "CharAttributes"};
            // The names must stay in opcode order, since the opcode is the index: 0xC7 - 0xC3 = 4
            // selects TextAngle.
            if (!Fixed4(kNames[op - 0xC3], 4, &c)) return;
            Fixed(&c, {{1, 0}});
            c.ints = {U16(2)};
            break;
        }
        case 0xCA:
        case 0xCB:
            if (!Fixed4(op == 0xCA ? "SelectSbFont" : "SelectDbFont", 4, &c)) return;
            Fixed(&c, {{1, 0}});
            c.ints = {U16(2)};
            // Later character commands take their length from this width. It therefore has to
            // change with each font selection, or the bytes after the next run would be read from
            // the wrong place.
            codeWidth_ = op == 0xCA ? 1 : 2;
            break;
        case 0xCC:
        case 0xCD:
        case 0xCE: return Characters();
        case 0xC0:
        case 0xC1: return DefineGlyph();
        case 0xF2:
        case 0xF4: return Image();
        default: return Unknown();
        }
        Emit(std::move(c));
    }

    const uint8_t* d_;
    size_t n_;
    // Offset of the next undecoded byte. It is equal to n_ once the input is used up.
    size_t at_ = 0;
    QrixStream& s_;
    bool pjl_ = false;
    // 1 or 2 bytes per character code. It starts from the options, which lets a fragment without a
    // font selection be decoded.
    int codeWidth_;
    const bool imageData_;
    // Last absolute position, meaningful only while penValid_ is true.
    QrixPoint pen_;
    bool penValid_ = false;
};

}  // namespace

// Problems in the data do not make this fail; they are collected in the stream's errors beside the
// commands, so callers must look there.
QrixStream QrixDecode(const uint8_t* data, size_t size, const QrixDecodeOptions& options) {
    QrixStream s;
    // The decoder works on the stream's own copy, so the caller's buffer is no longer needed
    // afterwards and the offsets in commands and errors index s.data. The test keeps a null
    // pointer with size 0 out of the copy.
    if (size) s.data.assign(data, data + size);
    Decoder(s.data.data(), s.data.size(), options, &s).Run();
    return s;
}

QrixStream QrixDecode(const std::vector<uint8_t>& data, const QrixDecodeOptions& options) {
    return QrixDecode(data.data(), data.size(), options);
}

bool QrixDecodeFile(const std::string& path, QrixStream* out, std::string* error, const QrixDecodeOptions& options) {
    std::vector<uint8_t> bytes;
    // False means that the file could not be read within the size limit, and *out is then left as
    // it was. A file with malformed contents still returns true, with its errors in the stream.
    if (!QrixReadInputFile(path, kQrixMaxStreamBytes, &bytes, error)) return false;
    *out = QrixDecode(bytes, options);
    return true;
}
