// printf-style formatting of the kernel: wsprintfW/wsprintfA (the Windows
// subset: no floating point, no '*'), and the fuller C-runtime subset that
// the StringCchPrintf family uses (adds %f %e %g, '*', ll/z/I64 sizes).
#include "kernel/format.h"

#include <cstdio>
#include <string>

#include "kernel/text.h"
#include <windows.h>

namespace {

// Formats printf-style text for narrow and wide output from one template. The exported functions
// and the QuillFormat helpers pass a va_list to FormatImpl, which parses each conversion into a
// fresh Spec, takes its argument, turns it into text through StringArg, CharArg or its own digit
// loop, and lets Pad apply the width. The crt flag switches on the larger C-runtime syntax. The
// wsprintf family runs without it and sends the result through CopyLimited, which cuts it to a
// fixed maximum.
template <typename Ch>
struct Spec {
    bool left = false, zero = false, alt = false, plus = false, space = false;
    // -1 means not given. That differs from a precision of 0, which makes a zero integer print no
    // digits.
    int width = -1, precision = -1;
    int size = 0;  // 'h' = -1, 'l' = 1, 'll'/'I64' = 2, 'z'/'I' = 3
    Ch conv = 0;
};

// Width is a minimum, so a longer body is never cut. Left alignment beats zero fill, and zeros are
// used for numbers alone. With width 6 and zero fill, "-42" has a prefix of 1 and becomes
// "-00042"; with width 8, "0x1f" has a prefix of 2 and becomes "0x00001f".
template <typename Ch>
void Pad(std::basic_string<Ch>& out, const std::basic_string<Ch>& body, const Spec<Ch>& s, bool numeric) {
    int w = s.width;
    if (w < 0 || static_cast<int>(body.size()) >= w) {
        out += body;
        return;
    }
    size_t fill = w - body.size();
    if (s.left) {
        out += body;
        out.append(fill, Ch(' '));
    } else if (s.zero && numeric) {
        // Zeros go after a sign or a 0x prefix.
        size_t prefix = 0;
        if (!body.empty() && (body[0] == Ch('-') || body[0] == Ch('+') || body[0] == Ch(' '))) prefix = 1;
        if (body.size() >= prefix + 2 && body[prefix] == Ch('0') && (body[prefix + 1] == Ch('x') || body[prefix + 1] == Ch('X')))
            prefix += 2;
        out.append(body, 0, prefix);
        out.append(fill, Ch('0'));
        out.append(body, prefix, std::basic_string<Ch>::npos);
    } else {
        out.append(fill, Ch(' '));
        out += body;
    }
}

// Copies character by character without a code page, which is enough for the digits, signs and
// float text built here.
template <typename Ch>
std::basic_string<Ch> Widen(const std::string& ascii) {
    return std::basic_string<Ch>(ascii.begin(), ascii.end());
}

// A string argument in the output's character type. Narrow strings given to
// a wide output (and the reverse) go through the ANSI code page.
template <typename Ch>
std::basic_string<Ch> StringArg(const void* p, bool wide, int precision);

// A null pointer prints as "(null)" whatever the precision. For a wide source the precision bounds
// the scan, so a string with at least that many units needs no terminator. A narrow source is
// converted whole first, so it must be terminated, and the precision then counts converted units.
template <>
std::u16string StringArg<char16_t>(const void* p, bool wide, int precision) {
    if (!p) return u"(null)";
    if (wide) {
        const char16_t* s = static_cast<const char16_t*>(p);
        size_t n = 0;
        while ((precision < 0 || n < static_cast<size_t>(precision)) && s[n]) ++n;
        return std::u16string(s, n);
    }
    const char* s = static_cast<const char*>(p);
    std::u16string w = QuillAnsiToU16(s);
    if (precision >= 0 && w.size() > static_cast<size_t>(precision)) w.resize(precision);
    return w;
}

// Mirror of the wide version: here the narrow source is scanned within the precision, and the wide
// one is converted whole and then cut to that many bytes.
template <>
std::string StringArg<char>(const void* p, bool wide, int precision) {
    if (!p) return "(null)";
    if (!wide) {
        const char* s = static_cast<const char*>(p);
        size_t n = 0;
        while ((precision < 0 || n < static_cast<size_t>(precision)) && s[n]) ++n;
        return std::string(s, n);
    }
    std::string a = QuillU16ToAnsi(static_cast<const char16_t*>(p));
    if (precision >= 0 && a.size() > static_cast<size_t>(precision)) a.resize(precision);
    return a;
}

// The argument arrives as int because char and 16-bit characters are promoted when passed through
// "...". It is cut back to its own width before any conversion.
template <typename Ch>
std::basic_string<Ch> CharArg(int c, bool wide) {
    if constexpr (sizeof(Ch) == 2) {
        if (wide) return std::u16string(1, static_cast<char16_t>(c));
        char b = static_cast<char>(c);
        return QuillAnsiToU16(std::string_view(&b, 1));
    } else {
        if (!wide) return std::string(1, static_cast<char>(c));
        char16_t w = static_cast<char16_t>(c);
        return QuillU16ToAnsi(std::u16string_view(&w, 1));
    }
}

// Arguments are taken strictly in the order of the conversions, so reading one with the wrong size
// would shift those after it. For "%05d" and -42 the flag loop sets zero, the width becomes 5, the
// number text is "-42" and Pad yields "-0042".
template <typename Ch>
std::basic_string<Ch> FormatImpl(const Ch* fmt, va_list args, bool crt) {
    std::basic_string<Ch> out;
    if (!fmt) return out;
    const bool wideOut = sizeof(Ch) == 2;
    for (const Ch* p = fmt; *p;) {
        if (*p != Ch('%')) {
            out.push_back(*p++);
            continue;
        }
        // start keeps the position of the percent sign, so that an unknown conversion can be
        // copied out whole.
        const Ch* start = p++;
        if (*p == Ch('%')) {
            out.push_back(Ch('%'));
            ++p;
            continue;
        }
        Spec<Ch> s;
        // Runs before the width is read, so in "%08x" the 0 is a flag and 8 the width, while in
        // "%10d" the loop stops at 1 and the 0 belongs to the width.
        for (;; ++p) {
            if (*p == Ch('-')) s.left = true;
            else if (*p == Ch('0')) s.zero = true;
            else if (*p == Ch('#')) s.alt = true;
            else if (crt && *p == Ch('+')) s.plus = true;
            else if (crt && *p == Ch(' ')) s.space = true;
            else break;
        }
        if (crt && *p == Ch('*')) {
            s.width = va_arg(args, int);
            // A negative width argument means left alignment: -6 acts like "-6" written in the
            // format.
            if (s.width < 0) s.left = true, s.width = -s.width;
            ++p;
        } else if (*p >= Ch('0') && *p <= Ch('9')) {
            s.width = 0;
            while (*p >= Ch('0') && *p <= Ch('9')) s.width = s.width * 10 + (*p++ - Ch('0'));
        }
        if (*p == Ch('.')) {
            ++p;
            s.precision = 0;
            if (crt && *p == Ch('*')) {
                // A negative value stays negative and so counts as no precision in the tests
                // below.
                s.precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= Ch('0') && *p <= Ch('9')) s.precision = s.precision * 10 + (*p++ - Ch('0'));
            }
        }
        // I64 and I32 are tested before the bare I, which would otherwise leave the 6 or 3 to be
        // taken as the conversion. A single l keeps integers at 32 bits, as long is on Windows,
        // but makes strings and characters wide.
        if (*p == Ch('l')) {
            s.size = 1, ++p;
            if (*p == Ch('l')) s.size = 2, ++p;
        } else if (*p == Ch('h')) {
            s.size = -1, ++p;
        } else if (*p == Ch('w')) {
            s.size = 1, ++p;
        } else if (*p == Ch('I') && p[1] == Ch('6') && p[2] == Ch('4')) {
            s.size = 2, p += 3;
        } else if (*p == Ch('I') && p[1] == Ch('3') && p[2] == Ch('2')) {
            s.size = 0, p += 3;
        } else if (crt && (*p == Ch('z') || *p == Ch('I'))) {
            s.size = 3, ++p;
        }
        s.conv = *p;
        // The format ended inside a conversion: "abc%5" gives "abc".
        if (!*p) break;
        ++p;
        switch (s.conv) {
        case Ch('s'):
        case Ch('S'): {
            // %s is the output's own width; %S the other; h and l force narrow and wide.
            bool wide = s.size == 1 ? true : s.size == -1 ? false : ((s.conv == Ch('s')) == wideOut);
            Pad(out, StringArg<Ch>(va_arg(args, const void*), wide, s.precision), s, false);
            break;
        }
        case Ch('c'):
        case Ch('C'): {
            bool wide = s.size == 1 ? true : s.size == -1 ? false : ((s.conv == Ch('c')) == wideOut);
            Pad(out, CharArg<Ch>(va_arg(args, int), wide), s, false);
            break;
        }
        case Ch('d'):
        case Ch('i'):
        case Ch('u'):
        case Ch('x'):
        case Ch('X'):
        case Ch('o'):
        case Ch('p'): {
            bool isSigned = s.conv == Ch('d') || s.conv == Ch('i');
            unsigned long long v;
            long long sv = 0;
            int size = s.size;
            if (s.conv == Ch('p')) {
                // Makes the argument be read as 64 bits.
                size = 3;
                if (s.precision < 0) s.precision = 16;  // pointers print as 16 hex digits
            }
            if (isSigned) {
                if (size >= 2) sv = va_arg(args, long long);
                else if (size == 3) sv = va_arg(args, long long);
                else sv = va_arg(args, int);
                // A short is passed as int, so it is read as int and cut afterwards: 65535 with
                // %hd prints -1.
                if (size == -1) sv = static_cast<short>(sv);
                // Subtracting as unsigned gives the magnitude even for the lowest long long, whose
                // negation would overflow.
                v = sv < 0 ? 0ULL - static_cast<unsigned long long>(sv) : static_cast<unsigned long long>(sv);
            } else {
                if (size >= 2) v = va_arg(args, unsigned long long);
                else v = va_arg(args, unsigned int);
                if (size == -1) v = static_cast<unsigned short>(v);
            }
            unsigned base = (s.conv == Ch('x') || s.conv == Ch('X') || s.conv == Ch('p')) ? 16 : s.conv == Ch('o') ? 8 : 10;
            const char* digits = (s.conv == Ch('x')) ? "0123456789abcdef" : "0123456789ABCDEF";
            std::string num;
            unsigned long long t = v;
            // Digits come out lowest first, hence the insertion at the front. The body runs at
            // least once, so 0 gives "0".
            do {
                num.insert(num.begin(), digits[t % base]);
                t /= base;
            } while (t);
            if (s.precision == 0 && v == 0) num.clear();
            while (s.precision > 0 && static_cast<int>(num.size()) < s.precision) num.insert(num.begin(), '0');
            // Added after the precision zeros, which must stand between prefix and digits: "%#.4x"
            // of 255 gives "0x00ff". The sign goes in last for the same reason.
            if (s.alt && v != 0 && base == 16 && s.conv != Ch('p')) num.insert(0, s.conv == Ch('x') ? "0x" : "0X");
            if (s.alt && base == 8 && (num.empty() || num[0] != '0')) num.insert(num.begin(), '0');
            if (isSigned) {
                if (sv < 0) num.insert(num.begin(), '-');
                else if (s.plus) num.insert(num.begin(), '+');
                else if (s.space) num.insert(num.begin(), ' ');
            }
            // With "%08.3d" and 7 the number is "007" and the fill is five spaces. %p keeps its
            // zero flag, since its precision may be the default set above.
            Spec<Ch> padSpec = s;
            if (s.precision >= 0 && s.conv != Ch('p')) padSpec.zero = false;  // C rule: precision beats '0'
            Pad(out, Widen<Ch>(num), padSpec, true);
            break;
        }
        case Ch('f'):
        case Ch('F'):
        case Ch('e'):
        case Ch('E'):
        case Ch('g'):
        case Ch('G'):
            if (crt) {
                double d = va_arg(args, double);
                // Rebuilds the conversion for snprintf, which applies width and flags itself, so
                // Pad isn't called. Text beyond 511 characters is cut by the buffer size.
                std::string f = "%";
                if (s.left) f += '-';
                if (s.zero) f += '0';
                if (s.alt) f += '#';
                if (s.plus) f += '+';
                if (s.space) f += ' ';
                if (s.width >= 0) f += std::to_string(s.width);
                if (s.precision >= 0) f += "." + std::to_string(s.precision);
                f += static_cast<char>(s.conv);
                char buf[512];
                snprintf(buf, sizeof buf, f.c_str(), d);
                out += Widen<Ch>(buf);
                break;
            }
            // Without crt no argument is taken, and the conversion is copied as text.
            [[fallthrough]];
        default:
            // Not a conversion this formatter knows: the text stands as written.
            out.append(start, p);
            break;
        }
    }
    return out;
}

// kWsprintfMax counts the terminator, and the result doesn't. The destination's size isn't known
// here, so the caller must provide room for the text up to that limit.
template <typename Ch>
int CopyLimited(Ch* dst, const std::basic_string<Ch>& s) {
    if (!dst) return 0;
    size_t n = s.size() < kWsprintfMax - 1 ? s.size() : kWsprintfMax - 1;
    for (size_t i = 0; i < n; ++i) dst[i] = s[i];
    dst[n] = 0;
    return static_cast<int>(n);
}

}  // namespace

std::u16string QuillFormatW(const char16_t* format, va_list args, bool crt) {
    va_list copy;
    // Formatting consumes the copy, so the caller's list stays where it was and can be used again.
    va_copy(copy, args);
    std::u16string r = FormatImpl<char16_t>(format, copy, crt);
    va_end(copy);
    return r;
}

std::string QuillFormatA(const char* format, va_list args, bool crt) {
    va_list copy;
    va_copy(copy, args);
    std::string r = FormatImpl<char>(format, copy, crt);
    va_end(copy);
    return r;
}

std::u16string QuillFormatU16V(const char16_t* format, va_list args) { return QuillFormatW(format, args, false); }

std::u16string QuillFormatU16(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string r = QuillFormatW(format, args, false);
    va_end(args);
    return r;
}

WINBASEAPI int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) {
    return CopyLimited(lpOut, QuillFormatW(lpFmt, arglist, false));
}

WINBASEAPI int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
    va_list args;
    va_start(args, lpFmt);
    int n = CopyLimited(lpOut, QuillFormatW(lpFmt, args, false));
    va_end(args);
    return n;
}

WINBASEAPI int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
    return CopyLimited(lpOut, QuillFormatA(lpFmt, arglist, false));
}

WINBASEAPI int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list args;
    va_start(args, lpFmt);
    int n = CopyLimited(lpOut, QuillFormatA(lpFmt, args, false));
    va_end(args);
    return n;
}
