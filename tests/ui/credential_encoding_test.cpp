// The printer form of credentials: the XOR with the printer's credential key
// and Base64, the sizes the output must have, the decoding back, and the key
// taken from printer data with its default when it is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "credential_encoding.h"
#include "ui_printer_fixture.h"

namespace {

// Byte i of the text is XORed with key byte i mod 4 before the Base64 step. For "abc", 61 62 63
// with 11 22 33 gives 70 40 50, which encodes as cEBQ. The fifth byte starts the key again: in
// "pw12345" the '3' (33) meets 11 and gives 22.
const CREDENTIALKEY kKey = {{0x11, 0x22, 0x33, 0x44}};

TEST(CredentialEncodingTest, EncodesWithTheKeyAndDecodesBack) {
    // Lengths 1 to 4 cover both paddings, a full group and the start of a second one; 7 and 12
    // take the key past its last byte. In "password1234" the '3' meets key byte 33 and becomes a
    // zero byte, which must survive the way back.
    struct Case {
        const char* clear;
        const char* printer;
    } cases[] = {{"a", "cA=="},
                 {"ab", "cEA="},
                 {"abc", "cEBQ"},
                 {"abcd", "cEBQIA=="},
                 {"pw12345", "YVUCdiIWBg=="},
                 {"password1234", "YUNAN2ZNQSAgEABw"}};
    for (const Case& c : cases) {
        const INT n = static_cast<INT>(strlen(c.clear));
        CHAR out[32];
        // The 'x' filling makes the string compare fail if the terminator is not written, and the
        // -1 shows a count that was not set. The count leaves the terminator out.
        std::memset(out, 'x', sizeof out);
        INT cch = -1;
        ASSERT_EQ(EncodeCredential(kKey, reinterpret_cast<const BYTE*>(c.clear), n, out, &cch, sizeof out),
                  CREDENTIAL_OK)
            << c.clear;
        EXPECT_STREQ(out, c.printer);
        EXPECT_EQ(cch, static_cast<INT>(strlen(c.printer)));
        BYTE back[32] = {};
        INT cb = -1;
        ASSERT_EQ(DecodeCredential(kKey, out, cch, back, &cb, sizeof back), CREDENTIAL_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), cb), c.clear);
    }
    // A 12-byte password takes 16 characters.
    CHAR out[17];
    INT cch = 0;
    ASSERT_EQ(EncodeCredential(kKey, reinterpret_cast<const BYTE*>("password1234"), 12, out, &cch, sizeof out),
              CREDENTIAL_OK);
    EXPECT_EQ(cch, 16);
}

TEST(CredentialEncodingTest, OutputMustHoldEveryCharacterAndTheTerminator) {
    const BYTE text[4] = {'a', 'b', 'c', 'd'};
    CHAR out[16];
    std::memset(out, '#', sizeof out);
    INT cch = 0;
    // 4 bytes take 8 characters: 4n/3+1 = 6 bytes of room would be overrun.
    EXPECT_EQ(EncodeCredential(kKey, text, 4, out, &cch, 6), CREDENTIAL_TOO_SMALL);
    EXPECT_EQ(EncodeCredential(kKey, text, 4, out, &cch, 8), CREDENTIAL_TOO_SMALL);
    EXPECT_EQ(out[0], '#') << "nothing is written when it does not fit";
    // Nine is the least room that works: 4 bytes make two groups of 4 characters, plus the
    // terminator. The '#' kept at index 9 shows that writing stops there.
    EXPECT_EQ(EncodeCredential(kKey, text, 4, out, &cch, 9), CREDENTIAL_OK);
    EXPECT_EQ(out[8], 0);
    EXPECT_EQ(out[9], '#');
    EXPECT_EQ(EncodeCredential(kKey, nullptr, 4, out, &cch, 9), CREDENTIAL_NO_POINTER);
    // An empty text and an output without room are both bad counts, told apart from an output that
    // is merely too small.
    EXPECT_EQ(EncodeCredential(kKey, text, 0, out, &cch, 9), CREDENTIAL_BAD_COUNT);
    EXPECT_EQ(EncodeCredential(kKey, text, 4, out, &cch, 0), CREDENTIAL_BAD_COUNT);
    BYTE back[8];
    INT cb = 0;
    EXPECT_EQ(DecodeCredential(kKey, "cEBQIA==", 8, back, &cb, 5), CREDENTIAL_TOO_SMALL);
    // The room is judged before the padding is taken off: 8 characters can stand for 6 bytes, so 5
    // is refused although only 4 come out.
    EXPECT_EQ(DecodeCredential(kKey, "cEBQIA==", 8, back, &cb, 6), CREDENTIAL_OK);
    EXPECT_EQ(cb, 4);
}

TEST(CredentialEncodingTest, DecodingSkipsBlanksAndStopsAtTheEnd) {
    struct Case {
        const char* text;
        // The length is given by hand because strlen would stop at the zero inside the second
        // text. Ending early is no error: each case expects CREDENTIAL_OK and the bytes decoded so
        // far.
        INT cch;
        const char* clear;
    } cases[] = {
        {"cE BQ\r\n", 7, "abc"},       // blanks and line ends between characters
        {"cEBQ\0cEBQ", 9, "abc"},      // a zero byte ends the text
        {"cEBQIA==cEBQ", 12, "abcd"},  // so does '='
        {"cEBQ!cEBQ", 9, "abc"},       // and a character outside the alphabet
    };
    for (const Case& c : cases) {
        BYTE back[16] = {};
        INT cb = -1;
        ASSERT_EQ(DecodeCredential(kKey, c.text, c.cch, back, &cb, sizeof back), CREDENTIAL_OK) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), cb), c.clear) << c.text;
    }
}

class CredentialKeyTest : public UiPrinterTest {};

TEST_F(CredentialKeyTest, TheKeyIsAPrinterSettingWithADefault) {
    ASSERT_TRUE(InstallUiModel("K4A40", false));
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(m_printerName.c_str()), &h, nullptr));
    const CREDENTIALKEY def = ReadCredentialKey(h);
    const BYTE want[4] = CREDENTIAL_KEY_DEFAULT;
    EXPECT_EQ(std::memcmp(def.ab, want, 4), 0);
    // Another key, of the wrong size: the default stays.
    BYTE three[3] = {1, 2, 3};
    // Setting printer data needs administer access, which a handle opened without defaults does
    // not ask for. Writes therefore go through admin and reads through h.
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(m_printerName.c_str()), &admin, &all));
    ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(CREDENTIAL_KEY_VALUE), REG_BINARY, three, 3),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(std::memcmp(ReadCredentialKey(h).ab, want, 4), 0);
    ASSERT_EQ(
        SetPrinterDataW(admin, const_cast<LPWSTR>(CREDENTIAL_KEY_VALUE), REG_BINARY, const_cast<BYTE*>(kKey.ab), 4),
        static_cast<DWORD>(ERROR_SUCCESS));
    // h was opened before the key was written, so this also shows that the key is read afresh and
    // not kept from the first call.
    EXPECT_EQ(std::memcmp(ReadCredentialKey(h).ab, kKey.ab, 4), 0);
    WCHAR field[26];
    ASSERT_TRUE(EncodeCredentialField(ReadCredentialKey(h), "pw12345", field, 26));
    EXPECT_EQ(std::u16string(field), u"YVUCdiIWBg==");
    CHAR clear[16];
    // All 26 units are passed although the text takes 12, so decoding has to end at the
    // terminator.
    ASSERT_TRUE(DecodeCredentialField(ReadCredentialKey(h), field, 26, clear, sizeof clear));
    EXPECT_STREQ(clear, "pw12345");
    ClosePrinter(admin);
    ClosePrinter(h);
}

}  // namespace
