// The model data file's grammar: the value readers, multi-line strings,
// keyword tokens, line handling, table limits and repeated keywords, each
// checked on the block the parser and packer make.
#include <gtest/gtest.h>

#include <string>

#include "model_parse.h"
#include "model_test_util.h"

namespace {

// Reads one value of the given kind from a one-line text.
struct ReaderCase {
    const char16_t* text;
    DWORD expected;
};

MODELREADER ReaderOver(const std::string& bytes) {
    MODELREADER r;
    InitModelReader(&r, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    return r;
}

// The leading 0 decides: "01B" gives 0x1B without an x, while "1B" gives 0 because it starts with
// another digit.
TEST(ModelReaders, HexadecimalTexts) {
    const ReaderCase cases[] = {
        {u"0x1b", 0x1B},
        {u"0X1B", 0x1B},
        {u"01B", 0x1B},
        {u"0x1bc", 0x1BC},
        {u"1B", 0},
        {u"  \"  0x20", 0x20},         // a closing quote of a string before the value is skipped
        {u"0xfFz9", 0xFF},             // digits end at the first other character
        {u"0x123456789", 0x23456789},  // only the low 32 bits are kept
    };
    for (const ReaderCase& c : cases) {
        std::string bytes = ModelFileBytes(c.text);
        MODELREADER r = ReaderOver(bytes);
        // The value readers work on the current line, so one has to be read in first; the
        // byte-order mark in front of the text must not reach the value.
        ASSERT_TRUE(ReadModelLine(&r));
        EXPECT_EQ(ReadHex(&r), c.expected) << "hex text " << U8(c.text);
    }
}

// A fraction is cut off and not rounded, so -12.7 gives -12 and 12.9 gives 12. Blanks, tabs and a
// leftover quote before the number are passed over, a blank after it ends it ("42 7" gives 42),
// and text without digits gives 0.
TEST(ModelReaders, DecimalTexts) {
    const struct {
        const char16_t* text;
        LONG expected;
    } cases[] = {
        {u"-12.7", -12}, {u"abc", 0}, {u"12.9", 12}, {u"\"300", 300}, {u"\t 42 7", 42}, {u"-", 0},
    };
    for (const auto& c : cases) {
        std::string bytes = ModelFileBytes(c.text);
        MODELREADER r = ReaderOver(bytes);
        ASSERT_TRUE(ReadModelLine(&r));
        EXPECT_EQ(ReadDecimal(&r), c.expected) << "decimal text " << U8(c.text);
    }
}

// If reading stopped at the point and left .75 behind, the next read would begin inside the
// fraction and the length would not come out as 431800.
TEST(ModelReaders, FractionIsSkippedUpToTheNextValue) {
    ModelPtr m = CompileText(u"*MaxForm 297000.75 431800\r\n");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hdr.dwMaxFormWidth, 297000u);
    EXPECT_EQ(m->hdr.dwMaxFormLength, 431800u);
}

// The line breaks inside the quotes are not treated alike: the one after ab adds nothing, the one
// after cd becomes a single newline character.
TEST(ModelReaders, StringOverThreeLines) {
    ModelPtr m = CompileText(u"*FriendlyName \"ab\r\ncd\r\nef\"\r\n*PPM 5\r\n");
    ASSERT_TRUE(m);
    EXPECT_EQ(Str(GetModelFriendlyName(m.get())), u"abcd\nef");
    EXPECT_EQ(m->hdr.dwPPM, 5u) << "the line after the string is read as its own line";
}

// The % drops the rest of its line, blank included, but leaves the string open, so the text goes
// on with "stream" up to the closing quote.
TEST(ModelReaders, PercentEndsTheLinesText) {
    ModelPtr m = CompileText(u"*PrinterName \"Quill% ignored\r\nstream\" 12\r\n");
    ASSERT_TRUE(m);
    EXPECT_EQ(Str(GetModelPrinterName(m.get())), u"Quillstream");
}

// The faulty name does not cost the row: the table still counts one entry, whose name reads as
// empty text.
TEST(ModelReaders, StringWithoutOpeningQuoteIsEmpty) {
    ModelPtr m = CompileText(u"*InputSlot Feeder1 1\r\n*PPM 30");
    ASSERT_TRUE(m);
    ASSERT_EQ(ModelTableCount(m.get(), MT_INPUTSLOT), 1u);
    const MODELWORD* row = GetModelWord(m.get(), MT_INPUTSLOT, 0);
    EXPECT_EQ(Str(ModelString(m.get(), row->offName)), u"");
    EXPECT_EQ(m->hdr.dwPPM, 30u) << "a last line without line end is read";
}

TEST(ModelReaders, UnterminatedStringStopsAtTheEndOfTheData) {
    ModelPtr m = CompileText(u"*FriendlyName \"abc\r\ndef");
    ASSERT_TRUE(m);
    EXPECT_EQ(Str(GetModelFriendlyName(m.get())), u"abcdef");
}

// The friendly name holds 127 characters and a form name 79. Both lines are shorter than the 159
// units that fit a line (the first has 15 + 140 + 1 = 156), so the cut comes from the string's
// capacity and not from the line limit.
TEST(ModelReaders, StringsAreCutToTheirCapacity) {
    std::u16string longName(140, u'n');
    std::u16string longForm(90, u'f');
    ModelPtr m = CompileText(u"*FriendlyName \"" + longName + u"\"\r\n*FormPort \"" + longForm + u"\" 1 2 3 4 5 6\r\n");
    ASSERT_TRUE(m);
    EXPECT_EQ(Str(GetModelFriendlyName(m.get())), std::u16string(127, u'n'));
    const MODELFORM* f = GetModelForm(m.get(), MT_FORMPORT, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Str(ModelString(m.get(), f->offName)), std::u16string(79, u'f'));
    EXPECT_EQ(f->dwWidth, 1u) << "the numbers after a cut string are still read";
    EXPECT_EQ(f->dwBottom, 6u);
}

TEST(ModelFile, ByteOrderMarkIsOptional) {
    const char16_t* text = u"*Version 4\r\n*PPM 39\r\n*FormPort \"A4\" 210000 297000 1 2 3 4\r\n";
    ModelPtr with = CompileText(text, true);
    ModelPtr without = CompileText(text, false);
    ASSERT_TRUE(with && without);
    // Equal sizes are asserted first because the memcmp below reads cbSize bytes from both blocks.
    ASSERT_EQ(with->hdr.cbSize, without->hdr.cbSize);
    EXPECT_EQ(memcmp(with.get(), without.get(), with->hdr.cbSize), 0);
    EXPECT_EQ(with->hdr.dwVersion, 4u);
}

TEST(ModelFile, KeywordTokens) {
    // ':' inside a keyword is dropped; ';' ends the token; keywords are
    // case-sensitive; comment lines and unknown keywords are skipped.
    ModelPtr m = CompileText(u"; a comment *PPM 99\r\n"
                             u"*Version: 4\r\n"
                             u"*ppm 77\r\n"
                             u"*P:P:M 20\r\n"
                             u"*Flags; 0x5\r\n"
                             u"*Unknown 1 2 3\r\n"
                             u"   \t  \r\n"
                             u"\r\n"
                             u"*PresetFlags\t0x7F\n"
                             u"*PrivateID 0xA5\r");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hdr.dwVersion, 4u);
    EXPECT_EQ(m->hdr.dwPPM, 20u);
    EXPECT_EQ(m->hdr.dwFlags, 0u) << "*Flags; is not the keyword *Flags";
    // This line has a tab before its value and ends in a lone line feed; the *PrivateID line ends
    // in a lone carriage return. Both count as line ends.
    EXPECT_EQ(m->hdr.dwPresetFlags, 0x7Fu);
    EXPECT_EQ(m->hdr.dwPrivateId, 0xA5u);
}

// The default input slot is replaced as a whole: AutoSelect comes with its own 7, not with the 1
// of Feeder1.
TEST(ModelFile, LaterValueOfASingleKeywordWins) {
    ModelPtr m = CompileText(u"*PPM 39\r\n*PPM 45\r\n*FriendlyName \"first\"\r\n*FriendlyName \"second\"\r\n"
                             u"*DefaultInputSlot \"Feeder1\" 1\r\n*DefaultInputSlot \"AutoSelect\" 7\r\n");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hdr.dwPPM, 45u);
    EXPECT_EQ(Str(GetModelFriendlyName(m.get())), u"second");
    const MODELWORD* slot = GetModelDefaultInputSlot(m.get());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(Str(ModelString(m.get(), slot->offName)), u"AutoSelect");
    EXPECT_EQ(slot->dwValue, 7u);
}

TEST(ModelFile, MissingValuesConsumeTheNextLine) {
    // *MaxForm lacks its length: the reader goes on to the next line, reads 0
    // at its keyword, and that line is consumed with the faulty one.
    ModelPtr m = CompileText(u"*MaxForm 297000\r\n*PPM 45\r\n*Version 4\r\n");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hdr.dwMaxFormWidth, 297000u);
    EXPECT_EQ(m->hdr.dwMaxFormLength, 0u);
    EXPECT_EQ(m->hdr.dwPPM, 0u);
    EXPECT_EQ(m->hdr.dwVersion, 4u);
}

TEST(ModelFile, TableLimits) {
    std::u16string text;
    for (int i = 1; i <= 17; i++) text += u"*InputSlot \"S" + U16Num(i) + u"\" " + U16Num(i) + u"\r\n";
    for (int i = 1; i <= 65; i++) text += u"*FormPort \"F" + U16Num(i) + u"\" " + U16Num(i) + u" 2 3 4 5 6\r\n";
    text += u"*PPM 45\r\n";
    ModelPtr m = CompileText(text);
    ASSERT_TRUE(m);
    ASSERT_EQ(ModelTableCount(m.get(), MT_INPUTSLOT), 16u) << "the 17th *InputSlot is ignored";
    ASSERT_EQ(ModelTableCount(m.get(), MT_FORMPORT), 64u) << "the 65th *FormPort is ignored";
    // The loops count from 1 and rows from 0, so the last kept rows, 15 and 63, hold 16 and 64:
    // the first rows stay and the surplus is dropped.
    EXPECT_EQ(GetModelWord(m.get(), MT_INPUTSLOT, 15)->dwValue, 16u);
    EXPECT_EQ(GetModelForm(m.get(), MT_FORMPORT, 63)->dwWidth, 64u);
    EXPECT_EQ(FindModelWord(m.get(), MT_INPUTSLOT, u"S17"), nullptr);
    EXPECT_EQ(FindModelForm(m.get(), MT_FORMPORT, u"F65"), nullptr);
    EXPECT_EQ(m->hdr.dwPPM, 45u) << "the lines after the ignored ones are read";
    EXPECT_TRUE(ValidateModelBlock(reinterpret_cast<const BYTE*>(m.get()), m->hdr.cbSize));
}

TEST(ModelFile, LongLineIsCutAndItsRestReadAsALine) {
    // 159 units fit a line; the rest of a longer physical line is a line of
    // its own, here a keyword line.
    std::u16string pad = u"*Unknown" + std::u16string(151, u' ');  // 159 units
    // The pad is 8 + 151 = 159 units, so *PPM starts exactly where the next line begins. Were the
    // rest joined to the unknown keyword or dropped, dwPPM would stay 0.
    ModelPtr m = CompileText(pad + u"*PPM 33\r\n");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hdr.dwPPM, 33u);
}

// The data is 2 + 18 + 1 = 21 bytes. The last byte, the low half of a '*', has no partner to form
// a UTF-16 unit with.
TEST(ModelFile, OddTrailingByteIsIgnored) {
    std::string bytes = ModelFileBytes(u"*PPM 12\r\n") + "\x2A";
    ModelPtr m(CompileModelBuffer(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->hdr.dwPPM, 12u);
}

TEST(ModelFile, EmptyDataGivesAnEmptyBlock) {
    ModelPtr m(CompileModelBuffer(nullptr, 0));
    ASSERT_TRUE(m);
    // With no strings or rows the block is just its header, 43 slots of 4 bytes. A string offset
    // of 0 means the string is absent, whereas empty tables still carry a position.
    EXPECT_EQ(m->hdr.cbSize, 172u);
    EXPECT_EQ(m->hdr.offFriendlyName, 0u);
    EXPECT_EQ(m->hdr.offApplication, 172u) << "empty tables stand at the packing position";
    EXPECT_EQ(GetModelDefaultForm(m.get()), nullptr);
    EXPECT_EQ(GetModelDefaultMemory(m.get()), nullptr);
    EXPECT_EQ(GetModelDefaultInputSlot(m.get()), nullptr);
}

}  // namespace
