// The decoder on raster images: raw rows, delta-row coding with run-length spans
// (the coding examples of the driver's compressor), the column coding of glyph
// bitmaps, a round trip of random rows through a small delta-row encoder written
// here, and faulty data that must be reported rather than guessed at.
#include <gtest/gtest.h>

#include <random>

#include "qrix.h"
#include "qrix_test_bytes.h"

namespace {

Bytes ImageF2(uint8_t type, unsigned w, unsigned h, const Bytes& data) {
    return Cat(Hex("F2 00 00"), Bytes{type}, Be16(w), Be16(h), Be32(static_cast<uint32_t>(data.size())), data);
}

Bytes ImageF4(uint8_t type, unsigned w, unsigned h, unsigned dw, unsigned dh, const Bytes& data) {
    return Cat(Hex("F4 00 00"), Bytes{type}, Be16(w), Be16(h), Be16(dw), Be16(dh),
               Be32(static_cast<uint32_t>(data.size())), data);
}

// Decodes one image command and returns it; fails the test when the stream does
// not hold exactly that.
QrixCommand OneImage(const Bytes& b) {
    QrixStream s = QrixDecode(b);
    EXPECT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.commands.size(), 1u);
    return s.commands.empty() ? QrixCommand() : s.commands[0];
}

Bytes RowOf(const QrixBitmap& bm, int y) {
    return Bytes(bm.bits.begin() + y * bm.stride, bm.bits.begin() + (y + 1) * bm.stride);
}

TEST(QrixRaster, RawRowsAndTheDoubledForm) {
    QrixCommand c = OneImage(ImageF2(0x00, 12, 2, Hex("FF F0 80 10")));
    EXPECT_EQ(c.name, "Image");
    EXPECT_EQ(c.opcode, 0xF2);
    EXPECT_EQ(c.ints, (std::vector<int64_t>{0x00, 12, 2, 12, 2}));
    ASSERT_TRUE(c.hasBitmap);
    EXPECT_EQ(c.bitmap.Row(0), "############");
    EXPECT_EQ(c.bitmap.Row(1), "#..........#");

    // At 300 dpi an image goes out as F4 with a destination twice its size.
    QrixCommand d = OneImage(ImageF4(0x00, 8, 1, 16, 2, Hex("81")));
    EXPECT_EQ(d.opcode, 0xF4);
    EXPECT_EQ(d.ints, (std::vector<int64_t>{0x00, 8, 1, 16, 2}));
    EXPECT_EQ(d.bitmap.Row(0), "#......#");

    // A 1 x 1 glyph that scales to nothing goes raw with a 1 x 1 destination
    // (2 x 2 when coordinates are doubled).
    QrixCommand g = OneImage(ImageF4(0x00, 1, 1, 1, 1, Hex("80")));
    EXPECT_EQ(g.ints, (std::vector<int64_t>{0x00, 1, 1, 1, 1}));
    EXPECT_TRUE(g.bitmap.Get(0, 0));
    QrixCommand g2 = OneImage(ImageF4(0x00, 1, 1, 2, 2, Hex("80")));
    EXPECT_EQ(g2.Int(3), 2);
    EXPECT_EQ(g2.Int(4), 2);
}

TEST(QrixRaster, DeltaRowCodingExamples) {
    struct Case {
        const char* what;
        unsigned rowBytes, rows;
        Bytes data;
        std::vector<Bytes> expect;
    } cases[] = {
        {"literal of two, repeat of two", 4, 1, Hex("42 41 42 82 43 80"), {Hex("41 42 43 43")}},
        {"a single byte as a literal", 1, 1, Hex("41 41 80"), {Hex("41")}},
        {"repeat of exactly 63", 63, 1, Hex("BF 00 AA 80"), {Bytes(63, 0xAA)}},
        {"repeat of 317", 317, 1, Hex("BF FE AA 80"), {Bytes(317, 0xAA)}},
        {"repeat of 318", 318, 1, Hex("BF FF 00 AA 80"), {Bytes(318, 0xAA)}},
        {"a 100-byte row equal to the row above", 100, 2, Hex("BF 25 5A 80 3F 25 80"), {Bytes(100, 0x5A), Bytes(100, 0x5A)}},
        {"unchanged bytes of the first row are zero", 3, 1, Hex("02 41 FF 80"), {Hex("00 00 FF")}},
        {"unchanged, changed, unchanged to the end", 6, 2, Hex("86 11 80 02 82 22 02 80"),
         {Hex("11 11 11 11 11 11"), Hex("11 11 22 22 11 11")}},
    };
    for (const Case& c : cases) {
        QrixCommand img = OneImage(ImageF2(0x20, c.rowBytes * 8, c.rows, c.data));
        ASSERT_TRUE(img.hasBitmap) << c.what << ": " << img.error;
        for (unsigned r = 0; r < c.rows; ++r)
            EXPECT_EQ(HexText(RowOf(img.bitmap, static_cast<int>(r))), HexText(c.expect[r])) << c.what << ", row " << r;
    }

    // A literal of 63 or more bytes (0x7F and its extension).
    Bytes lit;
    for (int i = 0; i < 70; ++i) lit.push_back(static_cast<uint8_t>(i * 3 + 1));
    QrixCommand img = OneImage(ImageF2(0x20, 70 * 8, 1, Cat(Hex("7F 07"), lit, Hex("80"))));
    ASSERT_TRUE(img.hasBitmap) << img.error;
    EXPECT_EQ(RowOf(img.bitmap, 0), lit);
}

// The driver's coding as its compressor is described: changed spans run-length
// coded (repeats of two or more, literals otherwise), unchanged spans as counts,
// each row ended by 0x80 and coded against the row above (zeros for the first).
void PutCount(Bytes* out, uint8_t shortBase, uint8_t longCode, size_t n) {
    if (n <= 62) {
        out->push_back(static_cast<uint8_t>(shortBase + n));
        return;
    }
    out->push_back(longCode);
    for (size_t k = (n - 63) / 255; k; --k) out->push_back(0xFF);
    out->push_back(static_cast<uint8_t>((n - 63) % 255));
}

void CompressRuns(Bytes* out, const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        if (n - i == 1) {
            out->push_back(0x41);
            out->push_back(p[i]);
            return;
        }
        if (p[i] == p[i + 1]) {
            size_t j = i + 2;
            while (j < n && p[j] == p[i]) ++j;
            PutCount(out, 0x80, 0xBF, j - i);
            out->push_back(p[i]);
            i = j;
            continue;
        }
        size_t j = i + 2;
        while (j < n && p[j] != p[j - 1]) ++j;
        if (j < n) --j;  // give the predecessor back to the repeat that follows
        PutCount(out, 0x40, 0x7F, j - i);
        out->insert(out->end(), p + i, p + j);
        i = j;
    }
}

Bytes EncodeDeltaRows(const std::vector<Bytes>& rows) {
    Bytes out;
    Bytes above(rows.empty() ? 0 : rows[0].size(), 0);
    for (const Bytes& row : rows) {
        size_t x = 0, n = row.size();
        while (true) {
            size_t s = x;
            while (x < n && row[x] != above[x]) ++x;
            CompressRuns(&out, row.data() + s, x - s);
            if (x >= n) break;
            s = x;
            while (x < n && row[x] == above[x]) ++x;
            PutCount(&out, 0x00, 0x3F, x - s);
            if (x >= n) break;
        }
        out.push_back(0x80);
        above = row;
    }
    return out;
}

TEST(QrixRaster, TestEncoderMatchesTheCodingExamples) {
    // The encoder above must itself give the documented bytes before it is trusted
    // for the round trip.
    EXPECT_EQ(HexText(EncodeDeltaRows({Hex("41 42 43 43")})), "42 41 42 82 43 80");
    EXPECT_EQ(HexText(EncodeDeltaRows({Hex("41")})), "41 41 80");
    EXPECT_EQ(HexText(EncodeDeltaRows({Bytes(317, 7)})), "BF FE 07 80");
    EXPECT_EQ(HexText(EncodeDeltaRows({Bytes(318, 7)})), "BF FF 00 07 80");
    EXPECT_EQ(HexText(EncodeDeltaRows({Bytes(100, 9), Bytes(100, 9)})), "BF 25 09 80 3F 25 80");
}

TEST(QrixRaster, RandomRowsRoundTripThroughDeltaRowCoding) {
    std::mt19937 rng(12345);
    for (int image = 0; image < 200; ++image) {
        int rowBytes = 1 + static_cast<int>(rng() % 700);
        int rowCount = 1 + static_cast<int>(rng() % 12);
        std::vector<Bytes> rows;
        for (int r = 0; r < rowCount; ++r) {
            Bytes row = r && rng() % 3 == 0 ? rows.back() : Bytes(static_cast<size_t>(rowBytes), 0);
            // Runs, noise and copies of the row above in random places.
            int pieces = static_cast<int>(rng() % 8);
            for (int k = 0; k < pieces; ++k) {
                size_t at = rng() % row.size(), len = 1 + rng() % (row.size() - at);
                int style = static_cast<int>(rng() % 3);
                uint8_t v = static_cast<uint8_t>(rng());
                for (size_t i = at; i < at + len; ++i) row[i] = style == 0 ? v : style == 1 ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(rng() % 2 ? 0xFF : 0);
            }
            rows.push_back(row);
        }
        Bytes data = EncodeDeltaRows(rows);
        Bytes stream = ImageF2(0x20, static_cast<unsigned>(rowBytes * 8), static_cast<unsigned>(rowCount), data);
        QrixStream s = QrixDecode(stream);
        ASSERT_TRUE(s.ok()) << "image " << image << ": " << s.ErrorText();
        const QrixBitmap& bm = s.commands[0].bitmap;
        ASSERT_EQ(bm.height, rowCount);
        for (int r = 0; r < rowCount; ++r)
            ASSERT_EQ(RowOf(bm, r), rows[static_cast<size_t>(r)]) << "image " << image << ", row " << r;
    }
}

// A glyph of 24 x 5 pixels whose rows are all equal: two columns, each the mask
// 00 00 00 01, row 0's two bytes and two zero bytes; the odd third byte is
// followed by 00 in the last column.
Bytes EqualRowsGlyph() {
    return Cat(Hex("00 00 00 00"), Be16(32), Be16(5), Be32(4), Be32(6), Hex("00 00 00 01 F0 0F 00 00"),
               Hex("00 00 00 01 A5 00 00 00"));
}

TEST(QrixRaster, ColumnCodedGlyphs) {
    Bytes block = EqualRowsGlyph();
    ASSERT_EQ(block.size(), 32u);
    QrixBitmap bm;
    std::string why;
    ASSERT_TRUE(QrixDecodeColumns(block.data(), block.size(), &bm, &why)) << why;
    EXPECT_EQ(bm.width, 32);
    EXPECT_EQ(bm.height, 5);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(bm.Row(y), "####........#####.#..#.#........") << "row " << y;

    // Rows stored only where they change: rows 0 and 1 stored, rows 2-33 repeat
    // row 1, row 34 stored (a second mask word), an odd count padded.
    Bytes changes = Cat(Hex("00 00 00 00"), Be16(16), Be16(35), Be32(3), Hex("00 00 00 03"), Hex("00 00 00 04"),
                        Hex("80 00 40 00 20 01 00 00"));
    ASSERT_TRUE(QrixDecodeColumns(changes.data(), changes.size(), &bm, &why)) << why;
    EXPECT_EQ(bm.Row(0), "#...............");
    EXPECT_EQ(bm.Row(1), ".#..............");
    EXPECT_EQ(bm.Row(33), ".#..............");
    EXPECT_EQ(bm.Row(34), "..#............#");

    // As a glyph image at its natural size and as a downloaded glyph.
    QrixCommand img = OneImage(ImageF2(0x10, 32, 5, block));
    ASSERT_TRUE(img.hasBitmap) << img.error;
    EXPECT_EQ(img.bitmap.Row(4), "####........#####.#..#.#........");
    Bytes define = Cat(Hex("C0 00 F0 00 00 01 00 00"), Be16(24), Be16(5), Bytes(6, 0), Be16(32), block);
    QrixStream s = QrixDecode(define);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    const QrixCommand& g = s.commands[0];
    EXPECT_EQ(g.name, "DefineGlyph");
    EXPECT_EQ(g.opcode, 0xC0);
    EXPECT_EQ(g.ints, (std::vector<int64_t>{0xF000, 24, 5, 32}));
    EXPECT_EQ(g.bitmap.CountInk(), 5 * 12);
}

TEST(QrixRaster, FaultyImageDataIsReported) {
    struct Case {
        const char* what;
        Bytes bytes;
        QrixErrorKind kind;
    } cases[] = {
        {"row ended before its last byte", ImageF2(0x20, 32, 1, Hex("82 11 80")), QrixErrorKind::Malformed},
        {"code running past the row", ImageF2(0x20, 16, 1, Hex("83 11 80")), QrixErrorKind::Malformed},
        {"code 0xC0 is never written", ImageF2(0x20, 8, 1, Hex("C0 80")), QrixErrorKind::Malformed},
        {"code 0x40 is never written", ImageF2(0x20, 8, 1, Hex("40 80")), QrixErrorKind::Malformed},
        {"data after the last row", ImageF2(0x20, 8, 1, Hex("41 11 80 80")), QrixErrorKind::Malformed},
        {"row without its end code", ImageF2(0x20, 8, 2, Hex("41 11 80 01")), QrixErrorKind::Malformed},
        {"literal past the data", ImageF2(0x20, 32, 1, Hex("44 11 22")), QrixErrorKind::Malformed},
        {"raw data of the wrong length", ImageF2(0x00, 12, 2, Hex("FF F0 80")), QrixErrorKind::Malformed},
        {"unknown data type", ImageF2(0x30, 8, 1, Hex("FF")), QrixErrorKind::Malformed},
        {"column block whose column offset is wrong",
         ImageF2(0x10, 16, 1, Cat(Hex("00 00 00 00"), Be16(16), Be16(1), Be32(4), Hex("00 00 00 01 80 00 00 00"))),
         QrixErrorKind::Malformed},
        {"column block without row 0", ImageF2(0x10, 16, 1, Cat(Hex("00 00 00 00"), Be16(16), Be16(1), Be32(3),
                                                                  Hex("00 00 00 00"))),
         QrixErrorKind::Malformed},
        {"column glyph image whose size differs from the block", ImageF2(0x10, 16, 5, EqualRowsGlyph()),
         QrixErrorKind::Malformed},
        {"data length past the end", Cat(Hex("F2 00 00 00"), Be16(8), Be16(2), Be32(3), Hex("FF")),
         QrixErrorKind::Truncated},
        {"header cut short", Hex("F4 00 00 20 00 08 00 01"), QrixErrorKind::Truncated},
    };
    for (const Case& c : cases) {
        QrixStream s = QrixDecode(c.bytes);
        ASSERT_FALSE(s.errors.empty()) << c.what;
        EXPECT_EQ(s.errors[0].kind, c.kind) << c.what << ": " << s.ErrorText();
        EXPECT_EQ(s.errors[0].offset, 0u) << c.what;
        if (c.kind == QrixErrorKind::Malformed) {
            ASSERT_EQ(s.commands.size(), 1u) << c.what;
            EXPECT_FALSE(s.commands[0].hasBitmap) << c.what << ": no picture is guessed";
            EXPECT_FALSE(s.commands[0].error.empty()) << c.what;
        }
    }
    // A malformed image does not stop the decoding: the next command is read.
    QrixStream s = QrixDecode(Cat(cases[0].bytes, Hex("A4 00 01 00")));
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[1].name, "SelectPattern");
}

TEST(QrixRaster, ImageDataCanBeSteppedOver) {
    // Without image data the commands are the same, with their fields, and
    // no bitmap is made; data of any kind, even faulty, is stepped over.
    const Bytes stream = Cat(Cat(ImageF2(0x20, 8, 1, Hex("41 11 80")), ImageF2(0x20, 16, 1, Hex("83 11 80"))),
                             Cat(ImageF4(0x00, 8, 1, 16, 2, Hex("81")), Hex("A4 00 01 00")));
    QrixDecodeOptions options;
    options.imageData = false;
    const QrixStream quick = QrixDecode(stream, options), full = QrixDecode(stream);
    EXPECT_TRUE(quick.ok()) << quick.ErrorText();
    ASSERT_EQ(quick.commands.size(), full.commands.size());
    for (size_t i = 0; i < quick.commands.size(); ++i) {
        EXPECT_EQ(quick.commands[i].name, full.commands[i].name) << i;
        EXPECT_EQ(quick.commands[i].ints, full.commands[i].ints) << i;
        EXPECT_FALSE(quick.commands[i].hasBitmap) << i;
    }
    EXPECT_TRUE(full.commands[0].hasBitmap);
}

}  // namespace
