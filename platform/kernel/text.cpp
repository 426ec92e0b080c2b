// UTF-16 <-> UTF-8 conversion and case folding used by every service that
// hands Windows text to the POSIX side.
#include "kernel/text.h"

namespace {

// Converts text both ways between UTF-16 and UTF-8 and compares UTF-16 names unit by unit, keeping
// no state between calls. Both decoders turn their input into one code point at a time, put U+FFFD
// in place of what is malformed, and carry on, so a conversion does not stop at bad input. The
// optional hadInvalid flag is cleared on entry and is the way to tell a replacement from a U+FFFD
// that was in the source. Comparison goes through the case table only when asked to ignore case.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

size_t QuillU16Length(const char16_t* s) {
    if (!s) return 0;
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

std::string QuillUtf16ToUtf8(const char16_t* s, size_t n) { return QuillUtf16ToUtf8(s, n, nullptr); }

std::u16string QuillUtf8ToUtf16(std::string_view s) { return QuillUtf8ToUtf16(s, nullptr); }

// n counts UTF-16 units, and npos means the text ends at its NUL. With an explicit n, embedded
// NULs are converted like other units.
std::string QuillUtf16ToUtf8(const char16_t* s, size_t n, bool* hadInvalid) {
    if (hadInvalid) *hadInvalid = false;
    std::string out;
    if (!s) return out;
    if (n == std::string::npos) n = QuillU16Length(s);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        // The test i + 1 < n comes before s[i + 1] is read, so a high surrogate in last place is
        // treated as unpaired. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
            if (hadInvalid) *hadInvalid = true;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string QuillUtf8ToUtf16(std::string_view s, bool* hadInvalid) {
    if (hadInvalid) *hadInvalid = false;
    std::u16string out;
    // Enough for the whole result: one to three bytes give one unit, four give two, and a
    // replacement uses up at least one byte.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t len;
        char32_t min;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // min is the smallest code point that needs this length; a smaller result is an
            // overlong form and is refused below.
            cp = b & 0x1F, len = 2, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F, len = 3, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07, len = 4, min = 0x10000;
        } else {
            // Stray continuation bytes, C0, C1 and F5 to FF cannot start a sequence. Each gives
            // its own U+FFFD.
            out.push_back(0xFFFD);
            if (hadInvalid) *hadInvalid = true;
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < len && i + k < s.size(); ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) break;
            cp = (cp << 6) | (t & 0x3F);
        }
        // k < len means the sequence broke off early. E2 82 41 stops with k = 2, gives one U+FFFD,
        // and the 41 is then read afresh as "A".
        if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            if (hadInvalid) *hadInvalid = true;
            i += k;  // skip the lead and the continuation bytes that were read
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

char16_t QuillUpcaseChar(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? c - 0x20 : c;
    // 0xF7 is the division sign; subtracting 0x20 would turn it into the multiplication sign,
    // 0xD7.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    // The capital of this letter lies outside Latin-1, so no fixed offset reaches it.
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A: pairs (upper, lower), with the run 0x139-0x148 and
        // 0x179-0x17E shifted by one.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
        // These have no partner in the pairing: 0x131, for one, would otherwise become 0x130.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c & 1) ? c - 1 : c;
    }
    // 0x3C2, the final sigma, is left alone because 0x3A2 is not a letter.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
    return c;
}

int QuillCompareU16(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t x = ignoreCase ? QuillUpcaseChar(a[i]) : a[i];
        char16_t y = ignoreCase ? QuillUpcaseChar(b[i]) : b[i];
        if (x != y) return x < y ? -1 : 1;
    }
    // All shared units are equal here, so a string that is a prefix of the other sorts first.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}
