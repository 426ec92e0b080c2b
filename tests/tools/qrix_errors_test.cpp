// The decoder's strictness: unknown bytes reported with their offsets and merged
// into runs, every command cut short reported as truncated at its own offset, length
// fields that reach past the data, fixed bytes that are wrong, and arbitrary input
// decoded without a fault and with a consistent listing.
#include <gtest/gtest.h>

#include <random>

#include "qrix.h"
#include "qrix_test_bytes.h"

namespace {

// One command of each form, complete, in a job as the driver lays it out.
std::vector<Bytes> AllForms() {
    // These 20 bytes are the data of the C0 command further down, which takes its length field
    // from glyph.size(). The 16 and 2 appear again in that command's own header.
    Bytes glyph = Cat(Hex("00 00 00 00"), Be16(16), Be16(2), Be32(3), Hex("00 00 00 03 FF 00 81 81"));
    // Each entry must be exactly one command, because the tests compare the number and the sizes
    // of the entries with what the decoder lists. Counts inside an entry must fit its data: CD 03
    // is followed by three characters, and CE with a count of 2 by two groups of three bytes. The
    // order is that of a job and has to decode cleanly from the start up to any entry.
    return {
        Cat(Hex("1B"), Ascii("%-12345X")),
        Ascii("@PJL JOB MODE=PRINTER\r\n"),
        Ascii("@PJL ENTER LANGUAGE=QRIX\r\n"),
        Cat(Hex("1B"), Ascii("c1")),
        Cat(Hex("1C"), Ascii("&600.")),
        Cat(Hex("1C"), Ascii("d240.")),
        Hex("1C 5A"),
        Hex("1C 66 50 43 31 41 34 2E"),
        Hex("1C 27 42 2C 46 2C 33 2C 30 2E"),
        Cat(Hex("1C"), Ascii("06F1-001")),
        Cat(Hex("1B"), Ascii("L000")),
        Cat(Hex("1B"), Ascii("T12")),
        Hex("1C 59"),
        Ascii("SU1,600,0;"),
        Ascii("IP0,0,608,608;"),
        Hex("A6 00 EE EE"),
        Hex("A5 01 10 00"),
        Hex("A5 03 10 4F"),
        Hex("A0 00 01 00 AA 55 AA 55 AA 55 AA 55"),
        Hex("A4 00 01 00"),
        Hex("A2 F0 00 10"),
        Hex("AD 00 10 4F"),
        Hex("AF 00 00 03"),
        Hex("B0 22 00 05"),
        Hex("AC 10 00 00"),
        Hex("AB 10 02 00 00 00 00 48 00 00 00 30"),
        Hex("B6 80 7F FF"),
        Hex("B7 64 01 2C"),
        Hex("B8 00 01 2C 00 00 9C 40"),
        Hex("B1 05 00 0A"),
        Hex("B2 00 01 00 00 0A 00 00"),
        Hex("B5 02 00 05 00 00 00 03 00 64 00 32 00 67 00 30 00 7B 00 30 00 00 00 00"),
        Cat(Hex("B5 04 00 05"), Be32(8), Hex("03 66 46 32 3A 61 40 00")),
        Hex("DB 0A 00 14 00 64 00 C8"),
        Hex("DE 00 01 00 00 0B 00 0A 00 14 00 00"),
        Hex("E0 00 00 01 00 14 00 0A"),
        Cat(Hex("E0 04 00 03"), Be32(6), Hex("66 46 32 3A 61 40")),
        Hex("E8 01 00 01 00 0B 00 0B"),
        Cat(Hex("E9 20 00 03"), Be32(6), Hex("66 46 32 3A 61 40")),
        Hex("EA 00 00 04 00 00 00 01 00 00 00 02 00 00 00 00 00 0A 00 0A"),
        Ascii("NP;"),
        Ascii("MA100,100;"),
        Ascii("BR10,0,10,10,0,10;"),
        Ascii("FL1;"),
        Hex("BC 21 00 00"),
        Hex("BD 00 10 00"),
        Hex("C2 00 00 02"),
        Hex("CA 00 00 20"),
        Hex("C3 00 00 43"),
        Hex("C7 00 00 5A"),
        Hex("CD 03 41 42 43"),
        Hex("CC 00 41"),
        Hex("CE 00 00 02 41 01 00 42 00 00"),
        Cat(Hex("C0 00 F0 00 00 01 00 00"), Be16(16), Be16(2), Bytes(6, 0), Be16(glyph.size()), glyph),
        Cat(Hex("F2 00 00 20"), Be16(32), Be16(1), Be32(6), Hex("42 41 42 82 43 80")),
        Cat(Hex("F4 00 00 00"), Be16(8), Be16(1), Be16(16), Be16(2), Be32(1), Hex("81")),
        Hex("0D 0C"),
        Cat(Hex("1C"), Ascii("u2,1,E.")),
        Cat(Hex("1B"), Ascii("%-12345X")),
        Ascii("@PJL EOJ\r\n"),
    };
}

TEST(QrixErrors, TheWholeSetDecodesCleanly) {
    std::vector<Bytes> forms = AllForms();
    Bytes all;
    for (const Bytes& f : forms) all = Cat(all, f);
    QrixStream s = QrixDecode(all);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    // An ASSERT, since the loop indexes commands by the position in forms.
    ASSERT_EQ(s.commands.size(), forms.size());
    // Running sum of the sizes, which is where each command must start. The first form has 9 bytes
    // and the second 23, so the second command is due at 9 and the third at 32.
    size_t at = 0;
    for (size_t i = 0; i < forms.size(); ++i) {
        EXPECT_EQ(s.commands[i].offset, at) << "command " << i << " " << s.commands[i].name;
        EXPECT_EQ(s.commands[i].length, forms[i].size()) << "command " << i << " " << s.commands[i].name;
        EXPECT_TRUE(s.commands[i].error.empty()) << s.commands[i].name;
        at += forms[i].size();
    }
}

TEST(QrixErrors, EveryCutCommandIsTruncatedAtItsOffset) {
    std::vector<Bytes> forms = AllForms();
    Bytes all;
    std::vector<size_t> starts;
    for (const Bytes& f : forms) {
        // Taken before the form is appended, so it is the offset of the form's first byte.
        starts.push_back(all.size());
        all = Cat(all, f);
    }
    for (size_t i = 0; i < forms.size(); ++i) {
        // Cuts run from one byte to one short of the whole; at either end the stream would stop
        // between two commands and be no error.
        for (size_t cut = 1; cut < forms[i].size(); ++cut) {
            size_t n = starts[i] + cut;
            // Decodes a prefix of the full job, so the commands before the cut one are whole and
            // set up whatever state it needs. For command 1 cut after 4 bytes, n is 9 + 4 = 13:
            // the error must be at 9, where the command starts, and not at 13, where the data
            // ends.
            QrixStream s = QrixDecode(all.data(), n);
            ASSERT_EQ(s.errors.size(), 1u) << "command " << i << " cut after " << cut << " bytes: " << s.ErrorText();
            EXPECT_EQ(s.errors[0].kind, QrixErrorKind::Truncated)
                << "command " << i << " (" << HexText(forms[i]) << ") cut after " << cut << ": " << s.ErrorText();
            EXPECT_EQ(s.errors[0].offset, starts[i]) << "command " << i << " cut after " << cut;
            // The i whole commands plus one entry for the cut one. The remaining bytes must not be
            // listed as further commands or unknown runs.
            EXPECT_EQ(s.commands.size(), i + 1) << "command " << i << " cut after " << cut;
        }
    }
}

TEST(QrixErrors, UnknownBytesAreReportedWithTheirOffsets) {
    // 01 02 03 between two commands, 0x99 at the end; 0xA1 is no opcode.
    Bytes b = Cat(Hex("A6 00 EE EE 01 02 03 B7 64 01 2C A1 B7 00 00 05 99"));
    // By offset: a raster operation at 0, the unknown run at 4 to 6, a move at 7, the lone A1 at
    // 11, a move at 12 and 99 at 16. The three neighbouring bytes make one error of length 3,
    // while runs with a command between them stay apart.
    QrixStream s = QrixDecode(b);
    ASSERT_EQ(s.errors.size(), 3u) << s.ErrorText();
    EXPECT_EQ(s.errors[0].kind, QrixErrorKind::Unknown);
    EXPECT_EQ(s.errors[0].offset, 4u);
    EXPECT_EQ(s.errors[0].length, 3u);
    EXPECT_EQ(s.errors[1].offset, 11u);
    EXPECT_EQ(s.errors[1].length, 1u);
    EXPECT_EQ(s.errors[2].offset, 16u);
    // Unknown runs are listed in their place among the commands, so the listing still accounts for
    // every byte.
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"RasterOp", "Unknown", "Move", "Unknown", "Move", "Unknown"}));
    EXPECT_EQ(HexText(s.commands[1].bytes), "01 02 03");
}

TEST(QrixErrors, LengthFieldsThatReachPastTheData) {
    // Each count or length promises more than follows: the polyline's 5 points need 20 bytes and 8
    // are there. The largest values also test the arithmetic: 0xFFFFFFFF added to the image's 12
    // header bytes would wrap to 11 in 32 bits and seem to fit.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"polyline of 5 points with 2", Hex("E0 00 00 05 00 01 00 01 00 02 00 02")},
        {"dash pattern of 3 with 2", Hex("AB 10 03 00 00 00 00 01 00 00 00 02")},
        {"packed polyline whose byte count is past the end", Cat(Hex("E0 04 00 03"), Be32(0x7FFFFFFF), Hex("66"))},
        {"clip path of 100 records", Hex("B5 02 00 64 00 00 00 01")},
        {"glyph whose data length is past the end",
         Cat(Hex("C1 00 F0 00 00 01 00 00"), Be16(8), Be16(8), Bytes(6, 0), Be16(0xFFFF), Hex("00 00"))},
        {"run of 5 characters with 3", Cat(Hex("CA 00 00 20 CD 05 41 42 43"))},
        {"positioned run of 2 with 1", Cat(Hex("CA 00 00 20 CE 00 00 02 41 00 00"))},
        {"image of 4 GB", Cat(Hex("F2 00 00 00 00 08 00 01"), Be32(0xFFFFFFFF), Hex("FF"))},
        {"path of 9 records with 1", Hex("EA 00 00 09 00 00 00 01")},
    };
    for (const Case& c : cases) {
        QrixStream s = QrixDecode(c.bytes);
        ASSERT_EQ(s.errors.size(), 1u) << c.what << ": " << s.ErrorText();
        EXPECT_EQ(s.errors[0].kind, QrixErrorKind::Truncated) << c.what;
        // The last entry is checked, not the first, because the two character runs come after a
        // complete CA command. The truncated entry takes all the bytes that are left, so it ends
        // where the data ends.
        EXPECT_EQ(s.commands.back().name, "Truncated") << c.what;
        EXPECT_EQ(s.commands.back().offset + s.commands.back().length, c.bytes.size()) << c.what;
    }
}

TEST(QrixErrors, WrongFixedBytesAreMalformed) {
    // Every case has the full length of its command and a wrong value in a byte that must be
    // fixed, so Truncated would be the wrong answer.
    const char* cases[] = {
        "A6 01 EE EE",                             // raster operation's second byte
        "A5 01 10 01",                             // solid brush's last byte
        "A4 00 02 00",                             // pattern number
        "BC 22 00 00",                             // download reset
        "DD 00 01 00 00 0B 00 0A 00 14 01 00",     // the long rectangle's end
        "B8 01 00 00 00 00 00 00",                 // long move's second byte
        "F2 01 00 00 00 08 00 01 00 00 00 01 FF",  // image's reserved byte
    };
    for (const char* c : cases) {
        QrixStream s = QrixDecode(Hex(c));
        ASSERT_EQ(s.errors.size(), 1u) << c << ": " << s.ErrorText();
        EXPECT_EQ(s.errors[0].kind, QrixErrorKind::Malformed) << c;
        // The bad command stays one entry with its own error text; the decoder must not break it
        // up into unknown bytes.
        EXPECT_EQ(s.commands.size(), 1u) << c;
        EXPECT_FALSE(s.commands[0].error.empty()) << c;
    }
}

TEST(QrixErrors, ArbitraryBytesNeverBreakTheListing) {
    // The fixed seed makes a failure repeatable: the round number in the message leads back to the
    // same bytes.
    std::mt19937 rng(77);
    std::vector<Bytes> forms = AllForms();
    for (int round = 0; round < 3000; ++round) {
        Bytes b;
        int pieces = 1 + static_cast<int>(rng() % 6);
        for (int p = 0; p < pieces; ++p) {
            // Half the pieces are real commands with up to two bytes overwritten, which get past
            // the opcode and into the length and state handling. The others are 0 to 11 random
            // bytes. All pieces may come out empty, and the checks below hold for an empty stream
            // too.
            if (rng() % 2) {
                Bytes f = forms[rng() % forms.size()];
                // Flip a few bytes of a real command.
                for (int k = static_cast<int>(rng() % 3); k > 0; --k) f[rng() % f.size()] = static_cast<uint8_t>(rng());
                b = Cat(b, f);
            } else {
                for (int k = static_cast<int>(rng() % 12); k > 0; --k) b.push_back(static_cast<uint8_t>(rng()));
            }
        }
        QrixStream s = QrixDecode(b);
        size_t at = 0;
        for (const QrixCommand& c : s.commands) {
            // With the sum after the loop this shows that the entries leave no gap and don't
            // overlap. A length of 0 would mean an entry that consumed nothing.
            ASSERT_EQ(c.offset, at) << "round " << round << ": commands cover the bytes in order";
            ASSERT_GT(c.length, 0u) << "round " << round;
            at += c.length;
        }
        ASSERT_EQ(at, b.size()) << "round " << round;
        // Errors must point inside the data, so that a caller can show the bytes they name.
        for (const QrixError& e : s.errors) ASSERT_LE(e.offset + e.length, b.size()) << "round " << round;
        // The result is dropped on purpose: splitting a damaged listing into sheets only has to
        // return without a crash.
        QrixSheets(s);
    }
}

}  // namespace
