// 16-bit string helpers of the kernel: lstr* functions and wsprintfW.
#include <strsafe.h>
#include <windows.h>

#include <string>

#include "kernel/text.h"
#include "system_root.h"

namespace {

// Checks string copying, comparison, formatting and code page conversion, together with MulDiv,
// against fixed results. The tests share no data: each calls functions with literal input and
// compares the buffer, the count or the status code that comes back. Several cases size the buffer
// so that the text just fits or is cut, because the functions differ in whether a limit counts
// characters or bytes and whether it includes the terminator. The Japanese narrow strings depend
// on the ANSI code page in effect, which no test here sets.
class KernelStringsTest : public SystemRootTest {};

}  // namespace

TEST_F(KernelStringsTest, LstrFunctions) {
    EXPECT_EQ(lstrlenW(u"abc"), 3);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    WCHAR buf[8];
    // buf starts uninitialised, so the copy must come first: lstrcatW looks for the terminator
    // that lstrcpyW wrote.
    lstrcpyW(buf, u"ab");
    lstrcatW(buf, u"cd");
    EXPECT_EQ(std::u16string(buf), u"abcd");
    // lstrcpynW copies at most n-1 characters and always terminates.
    WCHAR small[4] = {u'x', u'x', u'x', u'x'};
    lstrcpynW(small, u"abcdef", 4);
    EXPECT_EQ(std::u16string(small), u"abc");
    // A count of 1 leaves room for the terminator alone, so the result is an empty string.
    lstrcpynW(small, u"abcdef", 1);
    EXPECT_EQ(small[0], 0);
    char a[4];
    lstrcpynA(a, "abcdef", 4);
    EXPECT_EQ(std::string(a), "abc");

    EXPECT_EQ(lstrcmpW(u"abc", u"abc"), 0);
    EXPECT_LT(lstrcmpW(u"abc", u"abd"), 0);
    EXPECT_GT(lstrcmpW(u"abcd", u"abc"), 0);
    EXPECT_EQ(lstrcmpiW(u"Printer", u"PRINTER"), 0);
    EXPECT_EQ(lstrcmpiW(u"ÄÖ", u"äö"), 0) << "Latin-1 letters compare without case";
    EXPECT_EQ(lstrcmpiW(u"ＡＢ", u"ａｂ"), 0) << "full-width letters compare without case";
    // With case ignored, c sorts before D. Comparing raw character codes would give the opposite
    // sign, since a (0x61) is greater than A (0x41).
    EXPECT_LT(lstrcmpiW(u"abc", u"ABD"), 0);
}

TEST_F(KernelStringsTest, WsprintfFormats) {
    struct Case {
        const char16_t* expected;
        std::u16string got;
    };
    WCHAR b[1100];
    // Returns a copy because b is shared: the next call overwrites it, and the table below is
    // filled completely before anything is compared.
    auto f = [&](const char16_t* fmt, auto... args) {
        wsprintfW(b, fmt, args...);
        return std::u16string(b);
    };
    // Width and precision count differently: %05d pads -42 to five characters including the sign,
    // %.4d asks for four digits, and %8.3s cuts abcdef to abc and then pads it with five spaces.
    Case cases[] = {
        {u"-5", f(u"%d", -5)},
        {u"   42", f(u"%5d", 42)},
        {u"42   |", f(u"%-5d|", 42)},
        {u"-0042", f(u"%05d", -42)},
        {u"0007", f(u"%.4d", 7)},
        {u"4294967295", f(u"%u", 0xFFFFFFFFu)},
        {u"ff FF 0xff", f(u"%x %X %#x", 255, 255, 255)},
        {u"00ab", f(u"%04x", 0xAB)},
        {u"-2147483648", f(u"%ld", (LONG)0x80000000)},
        {u"12345678901", f(u"%I64d", (LONGLONG)12345678901LL)},
        {u"A", f(u"%c", u'A')},
        {u"[abc]", f(u"[%s]", u"abc")},
        {u"[abc]", f(u"[%ls]", u"abc")},
        {u"[narrow]", f(u"[%hs]", "narrow")},
        {u"[日本]", f(u"[%hs]", "\x93\xFA\x96\x7B")},  // narrow text widened from the ANSI code page
        {u"ab", f(u"%.2s", u"abcdef")},
        {u"     abc|", f(u"%8.3s|", u"abcdef")},
        {u"abc  |", f(u"%-5s|", u"abc")},
        {u"100%", f(u"%d%%", 100)},
        {u"(null)", f(u"%s", (const WCHAR*)nullptr)},
        {u"v1.2 ZEV", f(u"v%d.%d %s", 1, 2, u"ZEV")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << QuillUtf16ToUtf8(c.expected);
    EXPECT_EQ(wsprintfW(b, u"%d-%s", 12, u"ab"), 5) << "count excludes the terminator";
}

TEST_F(KernelStringsTest, WsprintfStopsAt1024Characters) {
    std::u16string longText(2000, u'x');
    // The buffer is larger than the limit under test, so characters written too far still land
    // inside it and can be noticed.
    WCHAR b[1100];
    // Index 1024 is the first place past the limit and serves as a marker.
    b[1024] = u'!';
    // 1023 characters and the terminator make up the 1024.
    EXPECT_EQ(wsprintfW(b, u"%s", longText.c_str()), 1023);
    EXPECT_EQ(b[1023], 0);
    EXPECT_EQ(b[1024], u'!') << "wsprintfW wrote past its 1024-character limit";
}

TEST_F(KernelStringsTest, WsprintfA) {
    char b[64];
    // In the narrow version %ls takes a wide string and converts it. "n=005 w" has 7 characters.
    EXPECT_EQ(wsprintfA(b, "%s=%03d %ls", "n", 5, u"w"), 7);
    EXPECT_EQ(std::string(b), "n=005 w");
}

TEST_F(KernelStringsTest, U16Helpers) {
    EXPECT_EQ(QuillFormatU16(u"%s:%d", u"port", 9100), u"port:9100");
    // 1500 is chosen to lie above the 1024 characters at which wsprintfW stops.
    std::u16string longText(1500, u'y');
    EXPECT_EQ(QuillFormatU16(u"%s", longText.c_str()).size(), 1500u) << "u16string formatting is not limited";
    // The third argument asks for a comparison without case.
    EXPECT_EQ(QuillCompareU16(u"abc", u"ABC", true), 0);
    EXPECT_EQ(QuillUtf8ToUtf16("日本"), u"日本");
    EXPECT_EQ(QuillAnsiToU16("\x93\xFA"), u"日");
    EXPECT_EQ(QuillU16ToAnsi(u"日"), "\x93\xFA");
}

// The product is formed in 64 bits and the quotient rounded to the nearest integer, halves away
// from zero: 10 * 3 / 4 = 7.5 gives 8. A zero divisor or a quotient beyond 32 bits gives -1, which
// is also a valid quotient, so the result alone does not prove an error.
TEST_F(KernelStringsTest, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {10, 3, 4, 8},         // 7.5
        {-10, 3, 4, -8},       // -7.5
        {5, 1, 2, 3},          // 2.5
        {7, 1, 3, 2},          // 2.33
        {300, 600, 72, 2500},  // dots from points
        {1, 1, 0, -1},         // no denominator
        {0x7FFFFFFF, 2, 1, -1},
        {0x40000000, 4, 2, -1},                            // 2^31 overflows
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF},  // 64-bit product
    };
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(KernelStringsTest, StrSafeFunctions) {
    WCHAR b[6];
    EXPECT_EQ(StringCchCopyW(b, 6, u"abc"), S_OK);
    EXPECT_EQ(std::u16string(b), u"abc");
    // abc and defg need 8 places with the terminator, but b has 6, so five characters are kept.
    EXPECT_EQ(StringCchCatW(b, 6, u"defg"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(b), u"abcde") << "truncated and terminated";
    EXPECT_EQ(StringCchCopyW(b, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
    // The Cb functions count bytes: sizeof b is 12, which is 6 characters, so five digits and the
    // terminator fit.
    EXPECT_EQ(StringCbCopyW(b, sizeof b, u"123456789"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(b), u"12345");
    EXPECT_EQ(StringCchCopyNW(b, 6, u"abcdef", 2), S_OK);
    EXPECT_EQ(std::u16string(b), u"ab");
    size_t n = 99;
    EXPECT_EQ(StringCchLengthW(u"abcd", 10, &n), S_OK);
    EXPECT_EQ(n, 4u);
    // The limit includes the terminator: abcd needs 5 places, so 4 is too few.
    EXPECT_EQ(StringCchLengthW(u"abcd", 4, &n), STRSAFE_E_INVALID_PARAMETER) << "no terminator within the limit";
    // 10 bytes are just enough for four characters and the terminator. The length comes back in
    // bytes without the terminator: 4 * 2 = 8.
    EXPECT_EQ(StringCbLengthW(u"abcd", 10, &n), S_OK);
    EXPECT_EQ(n, 8u);

    WCHAR p[32];
    // %*d takes its width from the arguments, here 4 for the value 7. The padding and the blank in
    // the format give four spaces.
    EXPECT_EQ(StringCchPrintfW(p, 32, u"%s %hs %d %.2f %*d", u"w", "n", -3, 2.5, 4, 7), S_OK);
    EXPECT_EQ(std::u16string(p), u"w n -3 2.50    7");
    EXPECT_EQ(StringCchPrintfW(p, 4, u"%d", 123456), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(p), u"123");
    char a[8];
    EXPECT_EQ(StringCchPrintfA(a, sizeof a, "%s-%02u", "ab", 5u), S_OK);
    EXPECT_EQ(std::string(a), "ab-05");
}
