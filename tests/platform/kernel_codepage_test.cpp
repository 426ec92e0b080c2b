// Code page conversions of the kernel: CP932 round trips, lossy characters,
// the sizing call and short buffers, lead bytes and DBCS-aware stepping.
#include <windows.h>

#include <quillctl/kernel.h>

#include <string>

#include "kernel/text.h"
#include "system_root.h"

namespace {

// Feeds literal text and byte strings to the kernel's code page calls and compares the results,
// the last error and the bytes left in the buffer. The round-trip and lossy tests go through
// ToAnsi and ToWide, which size the output with one call and fill it with a second; tests of
// lengths, short buffers and errors call the API directly so that they can choose those values.
// Calls that take no code page, such as IsDBCSLeadByte and CharNextA, depend on the process
// setting, so their tests need 932 in force when they start, although the first test switches to
// 1252.
class KernelCodePageTest : public SystemRootTest {};

// Passes the length explicitly, so the result has no terminator. A failed conversion and empty
// text both give an empty string; a test that needs the error must call the API itself.
std::string ToAnsi(UINT cp, const std::u16string& text, DWORD flags = 0, BOOL* usedDefault = nullptr,
                   const char* defChar = nullptr) {
    int n =
        WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, defChar, usedDefault);
    std::string out(n, '\0');
    // With a size of 0 this would be another sizing request instead of a fill, so it is skipped.
    if (n)
        WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), out.data(), n, defChar, usedDefault);
    return out;
}

// The input is counted in bytes but n in UTF-16 units, so a character outside the BMP takes two
// places in the result.
std::u16string ToWide(UINT cp, const std::string& bytes, DWORD flags = 0) {
    int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(n, u'\0');
    if (n) MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

}  // namespace

TEST_F(KernelCodePageTest, AnsiCodePageIs932ByDefaultAndASetting) {
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(GetOEMCP(), 932u);
    ASSERT_TRUE(QuillSetAnsiCodePage(1252));
    EXPECT_EQ(GetACP(), 1252u);
    // 0x82 is a lead byte in 932, so FALSE here shows that the call follows the setting.
    EXPECT_FALSE(IsDBCSLeadByte(0x82)) << "1252 has no lead bytes";
    EXPECT_FALSE(QuillSetAnsiCodePage(12345)) << "unknown code page accepted";
    // The refused call must leave the earlier page in force.
    EXPECT_EQ(GetACP(), 1252u);
}

TEST_F(KernelCodePageTest, Cp932RoundTripsJapaneseText) {
    // One literal is split before "A1" because a hex escape takes in the hex digits that follow,
    // and \xA0A1 would be read as one escape.
    struct Case {
        const char16_t* text;
        const char* bytes;
    } cases[] = {
        {u"日本語", "\x93\xFA\x96\x7B\x8C\xEA"},
        {u"ｱｲｳﾃｽﾄ", "\xB1\xB2\xB3\xC3\xBD\xC4"},  // half-width katakana: one byte each
        {u"あA1", "\x82\xA0"
                  "A1"},
        {u"①～", "\x87\x40\x81\x60"},  // NEC row 13 and the wave dash of Windows' table
        {u"警告", "\x8C\x78\x8D\x90"},
    };
    for (const Case& c : cases) {
        // Starts as TRUE so that a conversion which never writes the flag fails the check below.
        BOOL used = TRUE;
        std::string bytes = ToAnsi(932, c.text, 0, &used);
        EXPECT_EQ(bytes, std::string(c.bytes)) << QuillUtf16ToUtf8(c.text);
        EXPECT_FALSE(used) << QuillUtf16ToUtf8(c.text) << ": default char reported";
        EXPECT_EQ(ToWide(932, c.bytes), std::u16string(c.text)) << QuillUtf16ToUtf8(c.text);
        EXPECT_EQ(ToWide(CP_ACP, c.bytes), std::u16string(c.text)) << "CP_ACP is 932";
    }
}

TEST_F(KernelCodePageTest, LossyCharacterBecomesDefaultChar) {
    BOOL used = FALSE;
    EXPECT_EQ(ToAnsi(932, u"a한b", 0, &used), "a?b");
    EXPECT_TRUE(used) << "lpUsedDefaultChar not set for an unmappable character";
    used = FALSE;
    EXPECT_EQ(ToAnsi(932, u"a한b", 0, &used, "*"), "a*b") << "caller's default char";
    EXPECT_TRUE(used);
    // A character outside the BMP is one character, so one default char.
    EXPECT_EQ(ToAnsi(932, u"x\U0001F600y", 0, &used), "x?y");

    // U+00A5 is sent as 0x5C by best fit; WC_NO_BEST_FIT_CHARS refuses
    // anything that would not come back as the same character.
    used = TRUE;
    EXPECT_EQ(ToAnsi(932, u"\u00A5", 0, &used), "\x5C");
    EXPECT_FALSE(used);
    // 0x5C would come back as U+005C, not U+00A5, so the strict flag puts the default character in
    // its place.
    EXPECT_EQ(ToAnsi(932, u"\u00A5", WC_NO_BEST_FIT_CHARS, &used), "?");
    EXPECT_TRUE(used);
    EXPECT_EQ(ToAnsi(932, u"日", WC_NO_BEST_FIT_CHARS, &used), "\x93\xFA") << "exact mapping refused";
}

TEST_F(KernelCodePageTest, SizingCallAndShortBuffers) {
    // Sizing counts the terminator when the length is -1.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"日本語", -1, nullptr, 0, nullptr, nullptr), 7);
    // Three characters of two bytes each make 6; the length of -1 above adds the terminator and
    // makes 7.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"日本語", 3, nullptr, 0, nullptr, nullptr), 6);
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x93\xFA\x96\x7B\x8C\xEA", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x93\xFA\x96\x7B\x8C\xEA", 6, nullptr, 0), 3);

    char buf[8];
    // The filler makes a byte that the call did not write recognisable.
    memset(buf, 'Z', sizeof buf);
    SetLastError(0);
    // Room for 5 holds two whole characters, 4 bytes, and half of the third. The call fails, yet
    // the part that fits is written and the fifth byte stays untouched.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"日本語", -1, buf, 5, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(buf, 4), "\x93\xFA\x96\x7B");
    EXPECT_EQ(buf[4], 'Z') << "a double-byte character was split at the buffer's end";

    WCHAR wbuf[3];
    SetLastError(0);
    // Three characters and the terminator need 4 units, one more than there is.
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x93\xFA\x96\x7B\x8C\xEA", -1, wbuf, 3), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x93\xFA\x96\x7B\x8C\xEA", 6, wbuf, 3), 3) << "exact fit without terminator";

    // Each row has one bad value: a length of 0, a negative length other than -1, and a negative
    // buffer size.
    struct Bad {
        int cb;
        int cch;
    } bad[] = {{0, 4}, {-2, 4}, {3, -1}};
    for (const Bad& b : bad) {
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(932, 0, "abc", b.cb, wbuf, b.cch), 0) << b.cb << "," << b.cch;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << b.cb << "," << b.cch;
    }
}

TEST_F(KernelCodePageTest, InvalidInputAndFlags) {
    WCHAR out[8];
    // A lead byte without its trail byte: refused with MB_ERR_INVALID_CHARS,
    // and never swallowing the terminator otherwise.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x82", -1, out, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
    int n = MultiByteToWideChar(932, 0, "a\x82", -1, out, 8);
    // One unit for 'a', one for the dangling byte and one for the terminator. What out[1] holds is
    // left open.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(out[0], u'a');
    EXPECT_EQ(out[2], 0) << "terminator lost after a dangling lead byte";

    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3\x28", 2, out, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
    // 0x28 cannot continue the sequence that 0xC3 opens, so 0xC3 alone becomes U+FFFD and 0x28 is
    // decoded afresh as '('.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\x28", 2, out, 8), 2);
    EXPECT_EQ(out[0], 0xFFFD);
    EXPECT_EQ(out[1], u'(');

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, out, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
    BOOL used;
    char b[8];
    SetLastError(0);
    // Passing the pointer is the error in itself; the flag is never read here.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, b, 8, nullptr, &used), 0) << "UTF-8 takes no lpUsedDefaultChar";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // The same flag is an invalid flag for 932 but valid for UTF-8, where it turns the lone
    // surrogate below into a translation error.
    EXPECT_EQ(WideCharToMultiByte(932, WC_ERR_INVALID_CHARS, u"a", 1, b, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"a\xD800", 2, b, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
}

TEST_F(KernelCodePageTest, Utf8RoundTrip) {
    // One character for each UTF-8 length from one to four bytes: 5 UTF-16 units become 1 + 2 + 3
    // + 4 = 10 bytes.
    std::u16string text = u"Aé日\U0001F600";
    std::string utf8 = ToAnsi(CP_UTF8, text);
    EXPECT_EQ(utf8, "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80");
    EXPECT_EQ(ToWide(CP_UTF8, utf8), text);
    EXPECT_EQ(QuillUtf16ToUtf8(u"x\xDC00"), "x\xEF\xBF\xBD") << "unpaired surrogate";
}

TEST_F(KernelCodePageTest, LeadBytesOf932) {
    // The counter is an int because a BYTE would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        // The gap from 0xA0 to 0xDF holds the single-byte half-width katakana, such as 0xB1 in the
        // round-trip test.
        bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsDBCSLeadByte(static_cast<BYTE>(b)) != FALSE, expected) << "byte 0x" << std::hex << b;
        EXPECT_EQ(IsDBCSLeadByteEx(932, static_cast<BYTE>(b)) != FALSE, expected) << "byte 0x" << std::hex << b;
    }
    // 0xE3 is a lead byte in 932 and also starts a UTF-8 sequence, but UTF-8 is not a double-byte
    // code page.
    EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, 0xE3));
    CPINFO info;
    ASSERT_TRUE(GetCPInfo(932, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    EXPECT_EQ(info.DefaultChar[0], '?');
    // Pairs of first and last lead byte, ended by a pair of zeros.
    const BYTE ranges[] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
    EXPECT_EQ(memcmp(info.LeadByte, ranges, sizeof ranges), 0) << "lead byte ranges";
    EXPECT_FALSE(GetCPInfo(12345, &info));
    EXPECT_TRUE(IsValidCodePage(932));
    EXPECT_TRUE(IsValidCodePage(CP_UTF8));
    EXPECT_FALSE(IsValidCodePage(12345));
}

TEST_F(KernelCodePageTest, CharNextAndCharPrevStepOverDoubleByteCharacters) {
    // Offsets: 'a' at 0, the double-byte character at 1 and 2, 'b' at 3, the terminator at 4. The
    // literal is split because 'b' is a hex digit and would join the escape.
    const char s[] = "a\x93\xFA"
                     "b";
    EXPECT_EQ(CharNextA(s), s + 1);
    EXPECT_EQ(CharNextA(s + 1), s + 3);
    EXPECT_EQ(CharNextA(s + 4), s + 4) << "CharNextA moved past the terminator";
    EXPECT_EQ(CharPrevA(s, s + 3), s + 1);
    EXPECT_EQ(CharPrevA(s, s + 1), s);
    EXPECT_EQ(CharPrevA(s, s), s);
    // 0x81 is a lead byte by value, but here it is the trail of 0x93 0x81.
    const char t[] = "\x93\x81"
                     "A";
    // Looking just at the byte before 'A' would give t + 1; the characters have to be followed
    // from the start of the string.
    EXPECT_EQ(CharPrevA(t, t + 2), t);
    // A dangling lead byte before the terminator is one character.
    const char u[] = "\x93";
    // A step of two would jump over the terminator.
    EXPECT_EQ(CharNextA(u), u + 1);
}

TEST_F(KernelCodePageTest, AnsiComparisonsAreDbcsAware) {
    // The trail bytes 0x41 and 0x61 look like 'A' and 'a' but belong to two
    // different katakana.
    EXPECT_NE(lstrcmpiA("\x83\x41", "\x83\x61"), 0);
    // The single-byte letters still fold case when a double-byte character follows them.
    EXPECT_EQ(lstrcmpiA("Abc\x93\xFA", "aBC\x93\xFA"), 0);
    EXPECT_LT(lstrcmpA("abc", "abd"), 0);
}
