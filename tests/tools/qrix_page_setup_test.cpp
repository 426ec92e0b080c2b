// The decoder on page-setup blocks: paper selection with its tray and paper words
// and sized papers, the one-sided and duplex commands, the form-overlay embedding
// with its header-driven commands, the overlay end, and the sheet cut at CR FF.
#include <gtest/gtest.h>

#include "qrix.h"
#include "qrix_test_bytes.h"

// The printer's line-spacing command, as the decoder names it: ESC and its letter.
static const std::string kEscLineSpacing = std::string("ESC ") + static_cast<char>(0x4C);

namespace {

// Checks paper selection at two levels: QrixDecode must find the commands in the bytes and keep
// their text without the FS, the 0x66 and the final '.', and QrixParsePaperSelect must then split
// such a text into its fields.
TEST(QrixPageSetup, PaperSelectExamples) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> texts;  // one per PaperSelect
    } cases[] = {
        {"A4 portrait from FEEDER1", Hex("1C 66 50 43 31 41 34 2E"), {"PC1A4"}},
        {"A4 landscape from the automatic tray", Hex("1C 66 4C 43 30 2E 1C 66 4C 41 34 2E"), {"LC0", "LA4"}},
        {"100 x 200 mm custom paper, automatic tray",
         Cat(Hex("1C 66 50 43 30 2E 1C 66 50"), Ascii("UNDF,1000,2000,1/10,m.")),
         {"PC0", "PUNDF,1000,2000,1/10,m"}},
    };
    for (const Case& c : cases) {
        QrixStream s = QrixDecode(c.bytes);
        ASSERT_TRUE(s.ok()) << c.what << ": " << s.ErrorText();
        std::vector<const QrixCommand*> ps = s.FindAll("PaperSelect");
        // The sizes must match before the loop below indexes both lists by the same i.
        ASSERT_EQ(ps.size(), c.texts.size()) << c.what;
        for (size_t i = 0; i < ps.size(); ++i) EXPECT_EQ(ps[i]->text, c.texts[i]) << c.what;
    }

    // One p serves all the parses below, so a field left over from an earlier text would show.
    // After "PC1A4" sets the paper to "A4", for example, "LC0" must bring it back to "".
    QrixPaperSelect p;
    ASSERT_TRUE(QrixParsePaperSelect("PC1A4", &p));
    EXPECT_EQ(p.orientation, 'P');
    EXPECT_EQ(p.tray, "C1");
    EXPECT_EQ(p.paper, "A4");
    ASSERT_TRUE(QrixParsePaperSelect("LC0", &p));
    EXPECT_EQ(p.tray, "C0");
    EXPECT_EQ(p.paper, "");
    // The size counts in tenths of a millimetre, so 1000 by 2000 is the 100 x 200 mm paper of the
    // last case above. The paper word of a sized paper reads back as "," and not as the letters
    // before the numbers.
    ASSERT_TRUE(QrixParsePaperSelect("PUNDF,1000,2000,1/10,m", &p));
    EXPECT_TRUE(p.undefinedSize);
    EXPECT_EQ(p.paper, ",");
    EXPECT_EQ(p.width, 1000);
    EXPECT_EQ(p.length, 2000);
    ASSERT_TRUE(QrixParsePaperSelect("LA3A4", &p)) << "paper sort on: no tray word";
    EXPECT_EQ(p.tray, "");
    EXPECT_EQ(p.paper, "A3A4");
    ASSERT_TRUE(QrixParsePaperSelect("PMPB5", &p));
    EXPECT_EQ(p.tray, "MP");
    EXPECT_EQ(p.paper, "B5");
    // Each rejected text has one bad part and is otherwise of an accepted shape: "PC1Z9" has a
    // valid orientation and tray, so only its paper word can make it fail.
    EXPECT_FALSE(QrixParsePaperSelect("XC1A4", &p)) << "orientation letter";
    EXPECT_FALSE(QrixParsePaperSelect("PC1Z9", &p)) << "unknown paper word";
    EXPECT_FALSE(QrixParsePaperSelect("P,1000,2000,1/10,mm", &p)) << "size unit";

    // The sized paper's numbers are operands of the command too.
    QrixStream s = QrixDecode(cases[2].bytes);
    // Index 1 is needed because this stream selects the tray first with "PC0". The 1/10 of the
    // unit is not among the operands.
    EXPECT_EQ(s.FindAll("PaperSelect")[1]->ints, (std::vector<int64_t>{1000, 2000}));
}

// Both commands open with the same two bytes, 1C 27, so the name has to come from the text: "S"
// gives OneSided and a leading "B" gives Duplex.
TEST(QrixPageSetup, SideCommands) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* name;
        const char* text;
    } cases[] = {
        {"one-sided", Hex("1C 27 53 2E"), "OneSided", "S"},
        {"duplex, portrait, dmDuplex 2, no binding", Hex("1C 27 42 2C 46 2C 33 2C 30 2E"), "Duplex", "B,F,3,0"},
        {"the same with binding", Hex("1C 27 42 2C 42 2C 33 2C 30 2E"), "Duplex", "B,B,3,0"},
    };
    for (const Case& c : cases) {
        QrixStream s = QrixDecode(c.bytes);
        ASSERT_TRUE(s.ok()) << c.what << ": " << s.ErrorText();
        ASSERT_EQ(s.commands.size(), 1u) << c.what;
        EXPECT_EQ(s.commands[0].name, c.name) << c.what;
        EXPECT_EQ(s.commands[0].text, c.text) << c.what;
        // The length counts the whole command while the text leaves out its frame: the one-sided
        // case is 4 bytes long, but its text is the single letter "S".
        EXPECT_EQ(s.commands[0].length, c.bytes.size()) << c.what;
    }
}

TEST(QrixPageSetup, OverlayEmbeddingAndEnd) {
    // Overlay start, the form body (here a rectangle), then the header-driven
    // commands and the overlay's own start mark; later the overlay end.
    Bytes body = Hex("A5 01 10 00 DB 0A 00 14 00 64 00 C8");
    // Many of these commands follow each other with no separator, so one operand read too long or
    // too short would shift everything after it and upset the list of names below.
    Bytes b = Cat(Hex("1C"), Ascii("<1/240,i."), Hex("1B"), Ascii("L000"), Hex("1C"), Ascii("u1,1."), body, Hex("1C"),
                  Ascii("U"), Hex("1B"), Ascii("L006"), Hex("1B"), Ascii("/010"), Hex("1B"), Ascii("T12"), Hex("1B"),
                  Ascii("E"), Hex("1C"), Ascii("06F1-002"), Hex("1C"), Ascii("07S2-0100"), Hex("1C"), Ascii("p2,1205."),
                  Hex("1C"), Ascii("06F2-200"), Hex("1C 63 2C 2C 30 2C 31 2C 33 2E"), Hex("1C"), Ascii("u2,1,S."),
                  Hex("0D 0C"), Hex("1C"), Ascii("Z"), Hex("1C"), Ascii("u2,1,E."), Hex("1B"), Ascii("c8"), Hex("1C"),
                  Ascii("05F2-02"));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    // The form body yields two commands, SolidBrush and FillRect, at indexes 3 and 4, and CR FF
    // yields a single FormFeed. The indexes used below count from this list.
    EXPECT_EQ(s.Names(), (std::vector<std::string>{
                             "FS <",          kEscLineSpacing, "FS u",  "SolidBrush", "FillRect", "FS U",
                             kEscLineSpacing, "ESC /",         "ESC T", "ESC E",      "FS nn",    "FS nn",
                             "FS p",          "FS nn",         "FS c",  "FS u",       "FormFeed", "EnterCommandMode",
                             "FS u",          "Reset",         "FS nn"}));
    EXPECT_EQ(s.commands[0].text, "1/240,i");
    // The ESC commands here have no '.' to end them, so the decoder must know each operand's
    // width: three characters after the line-spacing letter and after '/', two after 'T', none
    // after 'E'.
    EXPECT_EQ(s.commands[1].text, "000");
    EXPECT_EQ(s.commands[2].text, "1,1");
    EXPECT_EQ(s.commands[7].text, "010");
    EXPECT_EQ(s.commands[8].text, "12");
    // The two digits after FS are a byte count and are left out of the text: "06" is followed by
    // the six bytes "F1-002". The count alone ends the command.
    EXPECT_EQ(s.commands[10].text, "F1-002");
    EXPECT_EQ(s.commands[11].text, "S2-0100") << "07: seven bytes follow";
    EXPECT_EQ(s.commands[12].text, "2,1205");
    EXPECT_EQ(s.commands[13].text, "F2-200");
    // Empty operands keep their commas, so the two leading ones stay in the text.
    EXPECT_EQ(s.commands[14].text, ",,0,1,3") << "byte 216 of 0xA0";
    EXPECT_EQ(s.commands[15].text, "2,1,S");
    EXPECT_EQ(s.commands[18].text, "2,1,E");
    EXPECT_EQ(s.commands[19].text, "8");
    EXPECT_EQ(s.commands[20].text, "F2-02") << "the overlay end's font command has no final '.'";
}

TEST(QrixPageSetup, OverlayThatCouldNotBeMapped) {
    // The words "NOT Create" stand where the form body would be. They must become one
    // OverlayMissing command without an error, and the FS "U" after them must still be read.
    Bytes b = Cat(Hex("1C"), Ascii("u1,1."), Ascii("NOT Create"), Hex("1C"), Ascii("U"));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"FS u", "OverlayMissing", "FS U"}));
}

TEST(QrixPageSetup, SheetsCutAtFormFeedWithTheirPaper) {
    // Sheet 1: A4 portrait at 600 dpi with a rectangle; sheet 2: A3 landscape with a
    // rectangle; then the trailer, which draws nothing and makes no sheet.
    Bytes rect = Hex("A5 01 10 00 DB 0A 00 14 00 64 00 C8");
    // The resolution is sent once, ahead of the first sheet, so the size of the second sheet also
    // depends on it being carried over the form feed. Each rectangle is binary data and comes
    // after FS 0x59; FS "Z" goes back to command mode for the next text commands.
    Bytes b = Cat(Hex("1C"), Ascii("&600."), Hex("1C"), Ascii("Z"), Hex("1C 66 50 43 31 41 34 2E"), Hex("1C 59"), rect,
                  Hex("0D 0C"), Hex("1C"), Ascii("Z"), Hex("1C"), Ascii("fLC2A3."), Hex("1C 59"), rect, Hex("0D 0C"),
                  Hex("1C"), Ascii("Z"), Hex("1C"), Ascii("fPC0."), Hex("1C"), Ascii("&0."));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    std::vector<QrixSheet> sheets = QrixSheets(s);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_TRUE(sheets[0].ended);
    EXPECT_EQ(sheets[0].paper.paper, "A4");
    EXPECT_EQ(sheets[0].dpi, 600);
    // Sizes are rounded to the nearest dot: 210 / 25.4 * 600 is 4960.6, which gives 4961.
    EXPECT_EQ(sheets[0].widthDots, 4961) << "210 mm at 600 dpi";
    EXPECT_EQ(sheets[0].heightDots, 7016) << "297 mm at 600 dpi";
    EXPECT_EQ(sheets[1].paper.paper, "A3");
    EXPECT_EQ(sheets[1].paper.orientation, kQrixLandscape);
    // Landscape swaps the sides of A3, so the 420 mm side becomes the width: 420 / 25.4 * 600 is
    // 9921.3, which gives 9921.
    EXPECT_EQ(sheets[1].widthDots, 9921) << "420 mm across in landscape";
    EXPECT_EQ(sheets[1].heightDots, 7016);
    // A sheet's end is the index one past its last command, and the form feed belongs to the sheet
    // it closes. The next sheet therefore starts at exactly that index, with no command between
    // the two.
    EXPECT_EQ(s.commands[sheets[0].end - 1].name, "FormFeed");
    EXPECT_EQ(sheets[1].first, sheets[0].end);
}

TEST(QrixPageSetup, FaultsInFsCommands) {
    struct Case {
        const char* what;
        Bytes bytes;
        QrixErrorKind kind;
        // The offset is where the faulty command starts, not the byte that breaks it. The unknown
        // letter is reported at 4, the position of its FS after a complete four-byte command.
        size_t offset;
    } cases[] = {
        {"paper selection cut before its '.'", Cat(Hex("1C"), Ascii("fPC1A4")), QrixErrorKind::Truncated, 0},
        {"resolution that is not a number", Cat(Hex("1C"), Ascii("&6x0.")), QrixErrorKind::Malformed, 0},
        {"paper selection with an unknown word", Cat(Hex("1C"), Ascii("fPC1Q7.")), QrixErrorKind::Malformed, 0},
        {"paper selection broken by a control byte", Cat(Hex("1C"), Ascii("fPC1"), Hex("0D 0C")),
         QrixErrorKind::Malformed, 0},
        {"FS followed by an unknown letter", Cat(Hex("A4 00 01 00"), Hex("1C"), Ascii("q")), QrixErrorKind::Unknown, 4},
        {"FS nn shorter than its count", Cat(Hex("1C"), Ascii("07S2-")), QrixErrorKind::Truncated, 0},
        {"lone CR", Cat(Hex("0D 41 41")), QrixErrorKind::Unknown, 0},
    };
    for (const Case& c : cases) {
        QrixStream s = QrixDecode(c.bytes);
        // Only the first error is compared, so a case may report further ones.
        ASSERT_FALSE(s.errors.empty()) << c.what;
        EXPECT_EQ(s.errors[0].kind, c.kind) << c.what << ": " << s.ErrorText();
        EXPECT_EQ(s.errors[0].offset, c.offset) << c.what << ": " << s.ErrorText();
    }
    // After a broken paper selection the decoder goes on with the next command.
    QrixStream s = QrixDecode(cases[3].bytes);
    // The broken selection still counts as a command, and the CR FF that broke it is not swallowed
    // but read again as a form feed.
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[1].name, "FormFeed");
}

}  // namespace
