// The decoder on text: font selection and character sizes, attributes, angle and
// gray, character commands whose code width follows the selected font, and glyph
// download with the selection of the download font and its characters.
#include <gtest/gtest.h>

#include "qrix.h"
#include "qrix_test_bytes.h"

namespace {

TEST(QrixText, CourierSelectionAndARun) {
    // Courier at H = W = 100 (1/720 inch) at 600 dpi, the run "ABC" at the font's
    // own pitch, and the same text 1 dot wider per character. The positioned run is
    // CE 00, the count as 16 bits, then code, dx, dy per character (the short form
    // "CE 00 03 41 ..." would lack the count's high byte).
    Bytes b = Cat(Hex("C2 00 00 02 A6 00 C0 AA BD 00 10 00"), Hex("CA 00 00 20 C3 00 00 43 C4 00 00 32 C8 00 00 00"),
                  Hex("B7 64 01 2C"), Hex("CD 03 41 42 43"), Hex("B7 64 01 90"),
                  Hex("CE 00 00 03 41 01 00 42 01 00 43 00 00"));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.Names(),
              (std::vector<std::string>{"TextMode", "RasterOp", "TextGray", "SelectSbFont", "SbCharHeight",
                                        "SbCharWidth", "CharAttributes", "Move", "CharRun", "Move", "PositionedRun"}));
    EXPECT_EQ(s.Find("TextMode")->Int(0), 2);
    EXPECT_EQ(s.Find("TextGray")->Int(0), 16);
    EXPECT_EQ(s.Find("SelectSbFont")->Int(0), 0x20);
    EXPECT_EQ(s.Find("SbCharHeight")->Int(0), 67);
    EXPECT_EQ(s.Find("SbCharWidth")->Int(0), 50);
    EXPECT_EQ(s.Find("CharAttributes")->Int(0), 0);
    const QrixCommand* run = s.Find("CharRun");
    EXPECT_EQ(run->text, "ABC");
    ASSERT_EQ(run->chars.size(), 3u);
    EXPECT_EQ(run->chars[2].code, 0x43u);
    EXPECT_EQ(run->pen, (QrixPoint{300, 100})) << "the run starts at the move";
    const QrixCommand* pos = s.Find("PositionedRun");
    EXPECT_EQ(pos->text, "ABC");
    ASSERT_EQ(pos->chars.size(), 3u);
    EXPECT_EQ(pos->chars[0].dx, 1);
    EXPECT_EQ(pos->chars[1].dx, 1);
    EXPECT_EQ(pos->chars[2].dx, 0);
    EXPECT_EQ(pos->chars[0].dy, 0);
}

TEST(QrixText, DoubleByteFontsUseTwoByteCodes) {
    // Minchou at 120/720 inch, 600 dpi: CB 00 03 10, C5 and C6 of 100; then a
    // vertical run, a half-width character, an angle and a single character.
    Bytes b = Cat(Hex("CB 00 03 10 C5 00 00 64 C6 00 00 64 C8 00 80 00 C7 00 00 5A"), Hex("B6 0A 00 14"),
                  Hex("CD 02 88 9F 82 A0"), Hex("CC 00 00 41"), Hex("CE 00 00 01 81 45 FE 02"));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.Find("SelectDbFont")->Int(0), 0x0310);
    EXPECT_EQ(s.Find("DbCharHeight")->Int(0), 100);
    EXPECT_EQ(s.Find("DbCharWidth")->Int(0), 100);
    EXPECT_EQ(s.Find("CharAttributes")->Int(0), 0x8000) << "the vertical bit";
    EXPECT_EQ(s.Find("TextAngle")->Int(0), 90);
    const QrixCommand* run = s.Find("CharRun");
    ASSERT_EQ(run->chars.size(), 2u);
    EXPECT_EQ(run->chars[0].code, 0x889Fu);
    EXPECT_EQ(run->chars[1].code, 0x82A0u);
    EXPECT_EQ(run->text, std::string("\x88\x9F\x82\xA0"));
    EXPECT_EQ(s.Find("Char")->chars[0].code, 0x41u) << "a half-width code still takes two bytes";
    const QrixCommand* pos = s.Find("PositionedRun");
    EXPECT_EQ(pos->chars[0].code, 0x8145u);
    EXPECT_EQ(pos->chars[0].dx, -2);
    EXPECT_EQ(pos->chars[0].dy, 2);

    // A font selection back to a single-byte font makes codes one byte again.
    QrixStream back = QrixDecode(Cat(Hex("CB 00 03 10 CA 00 00 20 CC 00 41 CD 01 42")));
    ASSERT_TRUE(back.ok()) << back.ErrorText();
    EXPECT_EQ(back.Find("Char")->chars[0].code, 0x41u);
    EXPECT_EQ(back.Find("CharRun")->text, "B");
}

TEST(QrixText, LongRunsSplitAt255) {
    Bytes b = Cat(Hex("CA 00 00 20"), Hex("CD FF"), Bytes(255, 'x'), Hex("CD 2D"), Bytes(45, 'y'));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    std::vector<const QrixCommand*> runs = s.FindAll("CharRun");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->chars.size(), 255u);
    EXPECT_EQ(runs[1]->chars.size(), 45u);
}

TEST(QrixText, CodeWidthMustBeKnown) {
    // A character before any font selection has no known code width.
    QrixStream s = QrixDecode(Hex("CD 01 41"));
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0].kind, QrixErrorKind::Malformed);
    // A fragment can state the width of its codes.
    QrixDecodeOptions two;
    two.codeWidth = 2;
    QrixStream f = QrixDecode(Hex("CD 01 82 A0"), two);
    ASSERT_TRUE(f.ok()) << f.ErrorText();
    EXPECT_EQ(f.commands[0].chars[0].code, 0x82A0u);
}

// A 16 x 2 glyph: the first row 0xFF 0x00, the second 0x81 0x81, column coded.
Bytes GlyphBlock() { return Cat(Hex("00 00 00 00"), Be16(16), Be16(2), Be32(3), Hex("00 00 00 03 FF 00 81 81")); }

TEST(QrixText, GlyphDownloadAndItsCharacters) {
    Bytes block = GlyphBlock();
    Bytes define1 = Cat(Hex("C0 00 F0 00 00 01 00 00"), Be16(16), Be16(2), Bytes(6, 0), Be16(block.size()), block);
    Bytes define2 = Cat(Hex("C1 00 F0 00 00 01 00 00"), Be16(9), Be16(2), Bytes(6, 0), Be16(block.size()), block);
    Bytes b = Cat(Hex("BC 21 00 00"), Hex("A6 00 C0 AA BD 00 10 00"), define1, define2, Hex("CB 00 F0 00"),
                  Hex("B7 05 00 64"), Hex("CC 00 00 00"), Hex("B7 05 00 78"), Hex("CC 00 00 01"));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    std::vector<const QrixCommand*> defs = s.FindAll("DefineGlyph");
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0]->opcode, 0xC0) << "the first glyph of the download font";
    EXPECT_EQ(defs[1]->opcode, 0xC1);
    EXPECT_EQ(defs[0]->ints, (std::vector<int64_t>{0xF000, 16, 2, 20}));
    EXPECT_EQ(defs[1]->Int(1), 9) << "a 9-pixel glyph in one 16-pixel column";
    EXPECT_EQ(defs[0]->bitmap.Row(0), "########........");
    EXPECT_EQ(defs[0]->bitmap.Row(1), "#......##......#");
    std::vector<const QrixCommand*> chars = s.FindAll("Char");
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0]->chars[0].code, 0u);
    EXPECT_EQ(chars[1]->chars[0].code, 1u);
    EXPECT_EQ(s.commands.back().length, 4u) << "CC 00 code16";

    // A glyph whose size does not match its coded block is reported.
    Bytes wrong = Cat(Hex("C0 00 F0 00 00 01 00 00"), Be16(17), Be16(2), Bytes(6, 0), Be16(block.size()), block);
    QrixStream w = QrixDecode(wrong);
    ASSERT_EQ(w.errors.size(), 1u);
    EXPECT_EQ(w.errors[0].kind, QrixErrorKind::Malformed);
    EXPECT_FALSE(w.commands[0].hasBitmap);
}

}  // namespace
