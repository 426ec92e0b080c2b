// The decoder on the graphics layer: state commands (raster operation, brushes,
// pattern, pen, line attributes), moves and rectangles at the limits of their short
// forms, clip rectangles and clip paths, polylines, polygons and curve paths in
// plain and nibble-packed points, and the mnemonic vector dialect.
#include <gtest/gtest.h>

#include "qrix.h"
#include "qrix_test_bytes.h"

namespace {

QrixCommand One(const Bytes& b) {
    QrixStream s = QrixDecode(b);
    EXPECT_TRUE(s.ok()) << HexText(b) << ": " << s.ErrorText();
    EXPECT_EQ(s.commands.size(), 1u) << HexText(b);
    if (!s.commands.empty()) {
        EXPECT_EQ(s.commands[0].length, b.size()) << HexText(b);
    }
    return s.commands.empty() ? QrixCommand() : s.commands[0];
}

TEST(QrixVector, StateCommands) {
    struct Case {
        const char* bytes;
        const char* name;
        std::vector<int64_t> ints;
    } cases[] = {
        {"A6 00 EE EE", "RasterOp", {0xEE, 0xEE}},   // SRCAND
        {"A6 00 F0 AA", "RasterOp", {0xF0, 0xAA}},   // a transparent pen
        {"A5 01 00 00", "SolidBrush", {0}},          // the closed-figure brush
        {"A5 01 22 00", "SolidBrush", {34}},         // pure red: level 18
        {"A5 04 10 4F", "HatchBrush", {4, 16, 79}},  // hatch style 2
        {"A4 00 01 00", "SelectPattern", {}},
        {"A2 F0 00 10", "PatternSetGray", {0xF0, 16}},
        {"A3 F0 00 4F", "PatternClearGray", {0xF0, 79}},
        {"AD 00 10 4F", "PenGray", {16, 0x4F}},  // the black pen of the N-up frame
        {"AF 00 00 01", "LineWidth", {1}},
        {"AF 00 04 B0", "LineWidth", {1200}},
        {"B0 22 00 05", "JoinCap", {0x22, 5}},  // miter, butt, miter limit 10
        {"B0 11 00 00", "JoinCap", {0x11, 0}},  // bevel, square
        {"AC 00 00 00", "LineStyle", {0, 0, 0}},
        {"AC 01 06 00", "LineStyle", {1, 6, 0}},
        {"AC 10 00 00", "LineStyle", {0x10, 0, 0}},
        {"AB 10 02 00 00 00 00 48 00 00 00 30", "DashPattern", {72, 48}},  // style {3, 2} at 600 dpi
        {"BC 21 00 00", "ResetDownload", {}},
    };
    for (const Case& c : cases) {
        QrixCommand cmd = One(Hex(c.bytes));
        EXPECT_EQ(cmd.name, c.name) << c.bytes;
        EXPECT_EQ(cmd.ints, c.ints) << c.bytes;
        EXPECT_EQ(cmd.kind, QrixKind::Binary) << c.bytes;
    }
    QrixCommand pat = One(Hex("A0 00 01 00 AA 55 AA 55 FF 00 81 7E"));
    EXPECT_EQ(pat.name, "DefinePattern");
    EXPECT_EQ(pat.ints, (std::vector<int64_t>{0}));
    EXPECT_EQ(HexText(pat.bytes), "AA 55 AA 55 FF 00 81 7E");

    // The 24 x 24 form: 24 rows of three bytes, selected with A4 00 01 01.
    std::string rows;
    for (int i = 0; i < 72; ++i) rows += i % 3 == 0 ? " F0" : " 00";
    QrixStream s = QrixDecode(Cat(Hex("A0 03 01 01" + rows), Hex("A4 00 01 01")));
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[0].name, "DefinePattern");
    ASSERT_EQ(s.commands[0].bytes.size(), 72u);
    EXPECT_EQ(s.commands[0].bytes[3], 0xF0);
    EXPECT_EQ(s.commands[1].name, "SelectPattern");
    EXPECT_EQ(s.commands[1].ints, (std::vector<int64_t>{1}));
}

TEST(QrixVector, PenStyleAndFrameExamples) {
    // A miter limit of 0.5 raised to 1.0 with a round cap; the cosmetic style {3, 2}
    // at 240 dpi; the third frame line style; a corner mark of the N-up frame.
    Bytes b = Cat(Hex("B0 02 00 01"), Hex("AB 10 02 00 00 00 00 1B 00 00 00 12 AC 10 00 00"), Hex("AC 02 02 00"),
                  Hex("B6 0A 00 46 E0 00 00 02 00 0A 00 0A 00 46 00 0A"));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.Names(),
              (std::vector<std::string>{"JoinCap", "DashPattern", "LineStyle", "LineStyle", "Move", "Polyline"}));
    EXPECT_EQ(s.commands[0].ints, (std::vector<int64_t>{0x02, 1}));
    EXPECT_EQ(s.commands[1].ints, (std::vector<int64_t>{27, 18}));
    EXPECT_EQ(s.commands[3].ints, (std::vector<int64_t>{2, 2, 0}));
    const QrixCommand& mark = s.commands[5];
    ASSERT_EQ(mark.subpaths.size(), 1u);
    EXPECT_EQ(mark.subpaths[0].points, (std::vector<QrixPoint>{{10, 70}, {10, 10}, {70, 10}}))
        << "from the move through the two points";
    // The coordinate set-up texts of the other resolutions.
    QrixStream su = QrixDecode(Ascii("SU1,240,0;IP0,0,243,243;SU1,400,0;IP0,0,405,405;"));
    ASSERT_TRUE(su.ok()) << su.ErrorText();
    EXPECT_EQ(su.commands[2].ints, (std::vector<int64_t>{1, 400, 0}));
    EXPECT_EQ(su.commands[3].ints, (std::vector<int64_t>{0, 0, 405, 405}));
    EXPECT_EQ(su.commands[0].length + su.commands[1].length, 24u);
}

TEST(QrixVector, MovesAtTheLimitsOfTheirForms) {
    struct Case {
        const char* bytes;
        QrixPoint p;
    } cases[] = {
        {"B6 80 7F FF", {-128, 32767}},
        {"B6 7F 80 00", {127, -32768}},
        {"B7 64 01 2C", {300, 100}},
        {"B7 80 80 00", {-32768, -128}},
        {"B8 00 01 2C 00 00 9C 40", {300, 40000}},
        {"B8 00 FF FF FF FF FF FE", {-1, -2}},
    };
    for (const Case& c : cases) {
        QrixCommand m = One(Hex(c.bytes));
        EXPECT_EQ(m.name, "Move") << c.bytes;
        ASSERT_EQ(m.points.size(), 1u) << c.bytes;
        EXPECT_EQ(m.points[0], c.p) << c.bytes << ": got (" << m.points[0].x << ", " << m.points[0].y << ")";
    }
    // The pen position carries to the next command.
    QrixStream s = QrixDecode(Hex("B7 64 01 2C B1 05 00 0A"));
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_TRUE(s.commands[1].penValid);
    EXPECT_EQ(s.commands[1].pen, (QrixPoint{300, 100}));
}

TEST(QrixVector, RectanglesAndClipRectanglesAtTheirSizeLimits) {
    struct Case {
        const char* bytes;
        const char* name;
        std::vector<int64_t> ints;
    } cases[] = {
        {"DB FF 00 0B 00 0A 00 14", "FillRect", {255, 11, 10, 20}},
        {"DC FF 00 0B 00 0A 00 14", "FillOutlineRect", {255, 11, 10, 20}},
        {"DD 00 01 00 00 0B 00 0A 00 14 00 00", "FillRect", {256, 11, 10, 20}},
        {"DE 00 01 00 00 0B FF F6 00 14 00 00", "FillOutlineRect", {256, 11, -10, 20}},
        {"DB 01 00 01 00 00 00 00", "FillRect", {1, 1, 0, 0}},  // a zero size goes out as 1
        {"B1 FF 12 34", "ClipRect", {255, 0x1234}},
        {"B2 00 01 00 12 34 00 00", "ClipRect", {256, 0x1234}},
    };
    for (const Case& c : cases) {
        QrixCommand r = One(Hex(c.bytes));
        EXPECT_EQ(r.name, c.name) << c.bytes;
        EXPECT_EQ(r.ints, c.ints) << c.bytes;
    }
    // A rectangle leaves the pen at its position.
    QrixStream s = QrixDecode(Hex("DB 0A 00 14 00 64 00 C8 A4 00 01 00"));
    EXPECT_EQ(s.commands[1].pen, (QrixPoint{100, 200}));
    // The long forms must end with 00 00.
    QrixStream bad = QrixDecode(Hex("DD 00 01 00 00 0B 00 0A 00 14 00 01"));
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_EQ(bad.errors[0].kind, QrixErrorKind::Malformed);
}

TEST(QrixVector, PackedStepExamples) {
    struct Case {
        const char* bytes;
        size_t records;
        std::vector<QrixPoint> expect;
    } cases[] = {
        {"3A", 1, {{3, -2}}},
        {"61 40", 1, {{20, 0}}},
        {"F0 12 C5 50", 1, {{-300, 5}}},  // 28 bits: the last nibble is padding
        {"03", 1, {{0, 3}}},              // a sub-path header of 3 points
        {"00", 1, {{0, 0}}},              // the end record
        {"77 FF F0", 1, {{32767, 0}}},
        {"F7 FF F0", 1, {{-32767, 0}}},
        {"F8 00 00", 1, {{-32768, 0}}},
        {"4D 90", 1, {{4, -9}}},
    };
    for (const Case& c : cases) {
        Bytes b = Hex(c.bytes);
        std::vector<QrixPoint> got;
        std::string why;
        ASSERT_TRUE(QrixUnpackRecords(b.data(), b.size(), c.records, &got, &why)) << c.bytes << ": " << why;
        EXPECT_EQ(got, c.expect) << c.bytes;
    }
    // Codes the packer never makes, and lengths that do not fit the records.
    const char* refused[][2] = {
        {"50", "a long form for a magnitude below 5"},
        {"60 50", "a two-nibble form for a magnitude below 16"},
        {"80", "a negative zero"},
        {"3A 00", "a byte more than the records fill"},
        {"F0 12 C5 57", "padding that is not zero"},
        {"6", "data that end inside a step"},
        {"78 00 10", "a magnitude beyond any 16-bit step"},
    };
    for (auto& r : refused) {
        Bytes b = Hex(r[0]);
        std::vector<QrixPoint> got;
        std::string why;
        EXPECT_FALSE(QrixUnpackRecords(b.data(), b.size(), 1, &got, &why)) << r[1];
    }
}

TEST(QrixVector, PolylinesPlainAndPacked) {
    // A three-point stroke from (100, 50): steps (3, -2) and (20, 0).
    QrixCommand p = One(Cat(Hex("E0 04 00 03"), Be32(6), Hex("66 46 32 3A 61 40")));
    EXPECT_EQ(p.name, "Polyline");
    EXPECT_TRUE(p.packed);
    EXPECT_EQ(p.ints, (std::vector<int64_t>{3}));
    EXPECT_EQ(p.points, (std::vector<QrixPoint>{{100, 50}, {103, 48}, {123, 48}}));
    // The closed form repeats the first point at the end.
    QrixCommand closed = One(Cat(Hex("E0 04 00 04"), Be32(8), Hex("66 46 32 3A 61 40 E1 72")));
    ASSERT_EQ(closed.points.size(), 4u);
    EXPECT_EQ(closed.points.back(), closed.points.front());
    // The plain form draws from the current position.
    QrixStream s = QrixDecode(Hex("B7 0A 00 0A E0 00 00 02 00 14 00 0A 00 14 00 1E"));
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    const QrixCommand& pl = s.commands[1];
    EXPECT_EQ(pl.points, (std::vector<QrixPoint>{{20, 10}, {20, 30}}));
    ASSERT_EQ(pl.subpaths.size(), 1u);
    EXPECT_EQ(pl.subpaths[0].points, (std::vector<QrixPoint>{{10, 10}, {20, 10}, {20, 30}}));
}

TEST(QrixVector, PolygonsPlainPackedAndOfSeveralSubpaths) {
    // A point: E8 01 with one point.
    QrixCommand dot = One(Hex("E8 01 00 01 00 0B 00 0B"));
    EXPECT_EQ(dot.name, "FillPolygon");
    EXPECT_EQ(dot.ints, (std::vector<int64_t>{0x01, 1}));
    // One sub-path, packed, winding rule.
    QrixCommand one = One(Cat(Hex("E9 21 00 03"), Be32(6), Hex("66 46 32 3A 61 40")));
    EXPECT_EQ(one.name, "FillOutlinePolygon");
    EXPECT_EQ(one.ints, (std::vector<int64_t>{0x21, 3}));
    EXPECT_EQ(one.points.size(), 3u);
    // Two sub-paths of three points, plain: N = 6 + 2 + 1.
    Bytes plain = Cat(Hex("E8 80 00 09"), Hex("00 00 00 03"), Hex("00 00 00 00 00 0A 00 00 00 0A 00 0A"),
                      Hex("00 00 00 03"), Hex("00 14 00 14 00 1E 00 14 00 1E 00 1E"), Hex("00 00 00 00"));
    QrixCommand multi = One(plain);
    ASSERT_EQ(multi.subpaths.size(), 2u);
    EXPECT_EQ(multi.subpaths[1].points, (std::vector<QrixPoint>{{20, 20}, {30, 20}, {30, 30}}));
    // The same, packed: headers (0, 3), each first point absolute, end record.
    Bytes packed = Cat(Hex("E8 A0 00 09"), Be32(11), Hex("03 00 05 A0 A5 A0 03 61 46 14 A0 5A 00"));
    // Nibbles: 0 3 | 0 0 | 5 A 0 | ... are the records below, built by hand:
    //   header (0,3); (0,0); step (10,0)=5A 0; step (0,10)=0 5A;
    //   header (0,3); (20,20)=614 614; step (10,0); step (0,10); end (0,0).
    (void)packed;
    std::vector<uint8_t> nib = {0, 3, 0, 0, 5, 0xA, 0, 0, 5, 0xA, 0, 3, 6, 1, 4, 6, 1, 4, 5, 0xA, 0, 0, 5, 0xA, 0, 0};
    Bytes data;
    for (size_t i = 0; i < nib.size(); i += 2)
        data.push_back(static_cast<uint8_t>(nib[i] << 4 | (i + 1 < nib.size() ? nib[i + 1] : 0)));
    QrixCommand mp = One(Cat(Hex("E8 A0 00 09"), Be32(static_cast<uint32_t>(data.size())), data));
    ASSERT_EQ(mp.subpaths.size(), 2u);
    EXPECT_EQ(mp.subpaths[0].points, (std::vector<QrixPoint>{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(mp.subpaths[1].points, (std::vector<QrixPoint>{{20, 20}, {30, 20}, {30, 30}}));
    EXPECT_EQ(mp.pen.x, 0) << "pen before the command";
}

TEST(QrixVector, CurvePaths) {
    // Two sub-paths: a start point with one cubic (kind 1, 4 points), and a polyline
    // of 4 points sent as a cubic run (each line point three times): N = 18.
    Bytes b =
        Cat(Hex("EA 00 00 12"), Hex("00 00 00 01 00 01 00 04"), Hex("00 00 00 00 00 0A 00 00 00 14 00 0A 00 1E 00 1E"),
            Hex("00 00 00 01 00 01 00 0A"), Hex("00 64 00 64"));
    for (int k = 0; k < 3; ++k) b = Cat(b, Hex("00 6E 00 64 00 6E 00 64 00 6E 00 64"));
    QrixCommand c = One(b);
    EXPECT_EQ(c.name, "Path");
    EXPECT_EQ(c.ints, (std::vector<int64_t>{0x00, 18}));
    ASSERT_EQ(c.subpaths.size(), 2u);
    EXPECT_EQ(c.subpaths[0].kind, 1);
    EXPECT_EQ(c.subpaths[0].points.size(), 4u);
    EXPECT_EQ(c.subpaths[1].points.size(), 10u);
    EXPECT_EQ(c.subpaths[1].points.back(), (QrixPoint{110, 100}));

    // A packed polyline path of two sub-paths (mode 0x80: stroke, packed).
    std::vector<uint8_t> nib = {0, 1, 0, 2, 0, 0, 5, 0xA, 0, /**/ 0, 1, 0, 2, 6, 1, 4, 6, 1, 4, 0, 5, 0xA};
    Bytes data;
    for (size_t i = 0; i < nib.size(); i += 2)
        data.push_back(static_cast<uint8_t>(nib[i] << 4 | (i + 1 < nib.size() ? nib[i + 1] : 0)));
    QrixCommand pk = One(Cat(Hex("EA 80 00 08"), Be32(static_cast<uint32_t>(data.size())), data));
    EXPECT_TRUE(pk.packed);
    ASSERT_EQ(pk.subpaths.size(), 2u);
    EXPECT_EQ(pk.subpaths[0].kind, 0);
    EXPECT_EQ(pk.subpaths[0].points, (std::vector<QrixPoint>{{0, 0}, {10, 0}}));
    EXPECT_EQ(pk.subpaths[1].points, (std::vector<QrixPoint>{{20, 20}, {20, 30}}));

    // Faulty structures are reported: a cubic run that is not 1 + 3k points, a
    // missing (0, 1) mark, an unknown mode.
    QrixStream odd = QrixDecode(Hex("EA 02 00 05 00 00 00 01 00 01 00 03 00 00 00 00 00 01 00 01 00 02 00 02"));
    ASSERT_EQ(odd.errors.size(), 1u);
    EXPECT_EQ(odd.errors[0].kind, QrixErrorKind::Malformed);
    QrixStream mark = QrixDecode(Hex("EA 02 00 03 00 00 00 02 00 00 00 01 00 00 00 00"));
    ASSERT_EQ(mark.errors.size(), 1u);
    QrixStream mode = QrixDecode(Hex("EA 03 00 00"));
    ASSERT_EQ(mode.errors.size(), 1u);
    EXPECT_EQ(mode.errors[0].kind, QrixErrorKind::Unknown);
}

TEST(QrixVector, ClipPathsPlainAndPacked) {
    // One sub-path of three points: N = 3 + 1 + 1.
    QrixCommand plain = One(Hex("B5 02 00 05 00 00 00 03 00 64 00 32 00 67 00 30 00 7B 00 30 00 00 00 00"));
    EXPECT_EQ(plain.name, "ClipPath");
    ASSERT_EQ(plain.subpaths.size(), 1u);
    EXPECT_EQ(plain.subpaths[0].points, (std::vector<QrixPoint>{{100, 50}, {103, 48}, {123, 48}}));
    // Packed: header 03, the points as in the polyline example, end 00.
    QrixCommand packed = One(Cat(Hex("B5 04 00 05"), Be32(8), Hex("03 66 46 32 3A 61 40 00")));
    EXPECT_TRUE(packed.packed);
    ASSERT_EQ(packed.subpaths.size(), 1u);
    EXPECT_EQ(packed.subpaths[0].points, plain.subpaths[0].points);

    struct Bad {
        const char* what;
        Bytes bytes;
    } bad[] = {
        {"records after the end record", Hex("B5 02 00 04 00 00 00 01 00 01 00 01 00 00 00 00 00 05 00 05")},
        {"no end record", Hex("B5 02 00 02 00 00 00 01 00 01 00 01")},
        {"a header whose x is not 0", Hex("B5 02 00 02 00 01 00 01 00 00 00 00")},
        {"a sub-path longer than the records", Hex("B5 02 00 02 00 00 00 05 00 00 00 00")},
        {"packed length that differs from the records",
         Cat(Hex("B5 04 00 05"), Be32(9), Hex("03 66 46 32 3A 61 40 00 00"))},
    };
    for (const Bad& b : bad) {
        QrixStream s = QrixDecode(b.bytes);
        ASSERT_EQ(s.errors.size(), 1u) << b.what << ": " << s.ErrorText();
        EXPECT_EQ(s.errors[0].kind, QrixErrorKind::Malformed) << b.what;
        EXPECT_EQ(s.commands.size(), 1u) << b.what;
    }
}

TEST(QrixVector, MnemonicDialect) {
    Bytes b = Cat(Ascii("SU1,600,0;IP0,0,608,608;"), Ascii("NP;MA100,100;BR10,0,10,10,0,10;PR-5,0,0,-7;CP;EP;"),
                  Hex("AF 00 00 03"), Ascii("ST;"), Ascii("NP;MA0,0;PRCP;EP;FL1;EF;"));
    QrixStream s = QrixDecode(b);
    ASSERT_TRUE(s.ok()) << s.ErrorText();
    EXPECT_EQ(s.Names(), (std::vector<std::string>{"SU", "IP", "NP", "MA", "BR", "PR", "CP", "EP", "LineWidth", "ST",
                                                   "NP", "MA", "PR", "CP", "EP", "FL", "EF"}));
    EXPECT_EQ(s.commands[0].ints, (std::vector<int64_t>{1, 600, 0}));
    EXPECT_EQ(s.commands[0].length, 10u);
    EXPECT_EQ(s.commands[1].ints, (std::vector<int64_t>{0, 0, 608, 608}));
    EXPECT_EQ(s.commands[0].kind, QrixKind::Mnemonic);
    // Each control point relative to the previous point; the pen ends at the last.
    EXPECT_EQ(s.commands[4].points, (std::vector<QrixPoint>{{110, 100}, {120, 110}, {120, 120}}));
    EXPECT_EQ(s.commands[5].points, (std::vector<QrixPoint>{{115, 120}, {115, 113}}));
    EXPECT_EQ(s.commands[12].text, "PR") << "a polyline without steps stands alone";
    EXPECT_EQ(s.commands[15].ints, (std::vector<int64_t>{1}));
    EXPECT_TRUE(s.commands[16].ints.empty());
    // The set-up texts of each resolution have the documented lengths.
    EXPECT_EQ(QrixDecode(Ascii("SU1,1200,0;IP0,0,1215,1215;")).commands.size(), 2u);
    EXPECT_EQ(Ascii("SU1,1200,0;IP0,0,1215,1215;").size(), 27u);

    struct Bad {
        const char* text;
        QrixErrorKind kind;
    } bad[] = {
        {"MA1;", QrixErrorKind::Malformed},      // two numbers wanted
        {"MA01,2;", QrixErrorKind::Malformed},   // no leading zeros
        {"MA-0,2;", QrixErrorKind::Malformed},   // no negative zero
        {"BR1,2,3;", QrixErrorKind::Malformed},  // six per cubic
        {"PR5,5;", QrixErrorKind::Malformed},    // a step without a current position
        {"ST", QrixErrorKind::Truncated},        // cut before its ';'
        {"MA1,2", QrixErrorKind::Truncated},    {"S", QrixErrorKind::Truncated},
        {"STX;", QrixErrorKind::Malformed},  // a letter in place of ';'
        {"QQ;", QrixErrorKind::Unknown},     // no such command
    };
    for (const Bad& c : bad) {
        QrixStream e = QrixDecode(Ascii(c.text));
        ASSERT_FALSE(e.errors.empty()) << c.text;
        EXPECT_EQ(e.errors[0].kind, c.kind) << c.text << ": " << e.ErrorText();
        EXPECT_EQ(e.errors[0].offset, 0u) << c.text;
    }
}

}  // namespace
