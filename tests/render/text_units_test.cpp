// The pieces of text output that need no font: the integer trigonometry and
// the text angle of a font transform, the character commands of
// WritePositionedString, and the glyph bitmaps (column coding, doubling,
// scaling), each read back through the decoder.
#include <quillctl/kernel.h>

#include <random>

#include "alloc_list.h"
#include "emit_fixture.h"
#include "glyph_download.h"
#include "text_output.h"

namespace {

// Sines and cosines are integers in ten-thousandths: cos 30 is 0.8660, so 8660. NegSinDegrees must
// match -SinDegrees for each angle listed, and 360 must be accepted and give the same values as 0.
TEST(TextTrig, TablesAndInverses) {
    struct Case {
        LONG a, sin, negsin, cos;
    } cases[] = {
        {0, 0, 0, 10000},          {30, 5000, -5000, 8660},  {90, 10000, -10000, 0},
        {135, 7071, -7071, -7071}, {180, 0, 0, -10000},      {210, -5000, 5000, -8660},
        {270, -10000, 10000, 0},   {300, -8660, 8660, 5000}, {360, 0, 0, 10000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SinDegrees(c.a), c.sin) << "sin " << c.a;
        EXPECT_EQ(NegSinDegrees(c.a), c.negsin) << "-sin " << c.a;
        EXPECT_EQ(CosDegrees(c.a), c.cos) << "cos " << c.a;
    }
    EXPECT_EQ(ArcSinDegrees(0), 0);
    EXPECT_EQ(ArcSinDegrees(5000), 30);
    EXPECT_EQ(ArcSinDegrees(5001), 30) << "a value just above sin 30 is still 30 degrees";
    EXPECT_EQ(ArcSinDegrees(10000), 90);
    // A negative sine comes back as an angle of the fourth quarter, 360 - 30 = 330, so the result
    // is neither negative nor 210, which has the same sine.
    EXPECT_EQ(ArcSinDegrees(-5000), 330);
    EXPECT_EQ(IntegerSqrt(0), 0u);
    EXPECT_EQ(IntegerSqrt(1), 1u);
    // The root is rounded down: 15 lies between 9 and 16 and gives 3.
    EXPECT_EQ(IntegerSqrt(15), 3u);
    EXPECT_EQ(IntegerSqrt(16), 4u);
    // 10 to the 12th does not fit in 32 bits, so this fails if the argument is narrowed on the way
    // in.
    EXPECT_EQ(IntegerSqrt(1000000000000ULL), 1000000u);
    // With one side zero the result is the other side without its sign.
    EXPECT_EQ(GetHypotenuse(0, -7), 7);
    EXPECT_EQ(GetHypotenuse(-3, 0), 3);
    EXPECT_EQ(GetHypotenuse(3, 4), 5);
}

TEST(TextTrig, AngleOfAFontTransform) {
    // Font transforms as GDI makes them: notional x along the baseline, turned
    // counterclockwise on the page (y down), 0.1 dot per notional unit.
    struct Case {
        // The baseline runs along (m11, m12). As y points down, a negative m12 means text that
        // rises. In the 37 degree case 0.06018 of a length of 0.1 is 0.6018, the sine of 37. The
        // 30 and 150 degree cases share m12 = -0.05, so only the sign of m11 tells them apart.
        float m11, m12, m21, m22;
        LONG angle;
    } cases[] = {
        {0.1f, 0.0f, 0.0f, 0.1f, 0},
        {0.0f, -0.1f, 0.1f, 0.0f, 90},
        {-0.1f, 0.0f, 0.0f, -0.1f, 180},
        {0.0f, 0.1f, -0.1f, 0.0f, 270},
        {0.0866f, -0.05f, 0.05f, 0.0866f, 30},
        {0.07986f, -0.06018f, 0.06018f, 0.07986f, 37},
        {-0.0866f, -0.05f, 0.05f, -0.0866f, 150},
        {-0.0866f, 0.05f, -0.05f, -0.0866f, 210},
    };
    for (const Case& c : cases) {
        const FLOATOBJ_XFORM xf = {c.m11, c.m12, c.m21, c.m22, 0, 0};
        // Starts at -1, which no case expects, so a call that returns TRUE without storing an
        // angle still fails the comparison.
        LONG a = -1;
        ASSERT_TRUE(ComputeTextAngle(&xf, 600, 1.0, &a)) << c.angle;
        EXPECT_EQ(a, c.angle);
    }
    // A transform that flattens the baseline has no angle: refused, no division by 0.
    const FLOATOBJ_XFORM flat = {0.0f, 0.0f, 0.1f, 0.1f, 0, 0};
    LONG a = 0;
    EXPECT_FALSE(ComputeTextAngle(&flat, 600, 1.0, &a));
}

// WritePositionedString on a bare PDEV with a Courier-like single-byte font
// (cell width 50 dots at 600 dpi) or a Minchou-like double-byte font.
class PositionedStringTest : public EmitterTest {
protected:
    void SetUp() override {
        EmitterTest::SetUp();
        pdev->text.bSingleByteFont = TRUE;
        pdev->text.wCodeWidth = 1;
        pdev->text.wSbCellWidth = 50;
        // Nine bytes are the eight characters of the code and its terminating zero.
        memcpy(pdev->text.szSelectCode, "06F1-002", 9);
        // The font is selected already, as font selection leaves it.
        pdev->cmd.LastSent.wLastSbFont = pdev->cmd.LastSent.wLastDownloadFont = 0x0020;
    }
    // Cells at x0 + i * pitch on one line.
    std::vector<CHARCELL> Cells(const std::string& text, LONG x0, LONG pitch) {
        std::vector<CHARCELL> v(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            CHARCELL& c = v[i];
            memset(&c, 0, sizeof c);
            // The cast through BYTE keeps a character above 0x7F from being sign-extended into the
            // 16-bit code.
            c.wCode = static_cast<BYTE>(text[i]);
            c.ptl = POINTL{x0 + static_cast<LONG>(i) * pitch, 200};
            // NO_CELL_VALUE means the cell asks for no attribute or angle of its own; 0 would be a
            // real attribute value, as the double-byte test uses it.
            c.wAttr = c.wAngle = NO_CELL_VALUE;
            // Counts the cells from this one to the end, itself included: "ABC" gives 3, 2, 1.
            c.wRemaining = static_cast<WORD>(text.size() - i);
        }
        return v;
    }
    // Takes the cells by value because the writer gets a mutable pointer to them, so the caller's
    // vector stays as it was. The output is cleared first, and the stream returned holds this
    // call's commands alone.
    QrixStream Write(std::vector<CHARCELL> cells) {
        Clear();
        WritePositionedString(pdev, cells.data(), static_cast<ULONG>(cells.size()));
        QrixDecodeOptions o;
        // The decoder must be told how many bytes one character code takes, so this follows the
        // font set in pdev at the time of the call.
        o.codeWidth = pdev->text.wCodeWidth;
        QrixStream s = QrixDecode(Bytes(), o);
        // EXPECT and not ASSERT, since a gtest ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(s.ok()) << s.ErrorText();
        return s;
    }
};

TEST_F(PositionedStringTest, RunsAtTheFontsPitchAndWithOffsets) {
    const QrixStream even = Write(Cells("ABC", 100, 50));
    EXPECT_EQ(even.Names(), (std::vector<std::string>{"TextAngle", "Move", "CharRun"}));
    const ByteList b0 = Bytes();
    EXPECT_BYTES((ByteList{0xCD, 0x03, 'A', 'B', 'C'}), ByteList(b0.end() - 5, b0.end()))
        << "one move and CD 03 41 42 43 at the font's own pitch";
    std::vector<CHARCELL> wide = Cells("ABC", 100, 51);
    // Drops the pen position left by the first write, so the second text starts from the same
    // unknown position.
    pdev->cmd.bPenValid = FALSE;
    Clear();
    WritePositionedString(pdev, wide.data(), 3);
    const ByteList b = Bytes();
    // Thirteen bytes are four leading bytes and three for each character: its code and a 16-bit
    // offset, low byte first. The offset is the pitch less the cell width, 51 - 50 = 1, and the
    // last character has 0 because no cell follows it.
    const ByteList tail(b.end() - 13, b.end());
    EXPECT_BYTES((ByteList{0xCE, 0x00, 0x00, 0x03, 'A', 0x01, 0x00, 'B', 0x01, 0x00, 'C', 0x00, 0x00}), tail)
        << "one dot wider per character";
}

TEST_F(PositionedStringTest, GroupsSpacesAndLoneCharacters) {
    struct Case {
        const char* name;
        std::string text;
        WORD zoom;
        std::vector<std::string> commands;  // character commands in order (with their code counts)
        LONG firstX;                        // x of the first move, -1 for no move
    } cases[] = {
        {"lone character", "A", 100, {"Char 1"}, 100},
        {"lone space", " ", 100, {}, -1},
        {"leading and trailing spaces", "  AB ", 100, {"CharRun 2"}, 200},
        {"spaces only", "   ", 100, {}, -1},
        {"zoom 90: every character alone", "ABC", 90, {"Char 1", "Char 1", "Char 1"}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pdev->wZoomPct = c.zoom;
        // Invalidated for each case, so that none starts from the pen position the previous case
        // left.
        pdev->cmd.bPenValid = FALSE;
        const QrixStream s = Write(Cells(c.text, 100, 50));
        std::vector<std::string> got;
        for (const QrixCommand& k : s.commands)
            if (k.Is("Char") || k.Is("CharRun") || k.Is("PositionedRun"))
                got.push_back(k.name + " " + std::to_string(k.chars.size()));
        EXPECT_EQ(got, c.commands);
        const QrixCommand* m = s.Find("Move");
        // Spaces alone produce no move, so the null result is mapped to -1 before Int(0) is read.
        EXPECT_EQ(m == nullptr ? -1 : m->Int(0), c.firstX) << "x of the first move";
    }
}

// The count after CD is a single byte, so a run holds at most 255 characters and 300 split into
// 255 + 45.
TEST_F(PositionedStringTest, ThreeHundredEvenCharactersAreTwoRuns) {
    const QrixStream s = Write(Cells(std::string(300, 'x'), 100, 50));
    const std::vector<const QrixCommand*> runs = s.FindAll("CharRun");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->chars.size(), 255u);
    EXPECT_EQ(runs[1]->chars.size(), 45u);
    EXPECT_EQ(s.Count("Move"), 2u) << "each run starts with a move";
}

TEST_F(PositionedStringTest, DownloadedGlyphFontIsReplacedByTheRunsFont) {
    // wLastSbFont still names font 0x20, yet the font must be selected again: a glyph download has
    // made another font current since then.
    pdev->cmd.LastSent.wLastDownloadFont = 0xF000;
    const QrixStream s = Write(Cells("AB", 100, 50));
    ASSERT_GE(s.commands.size(), 1u);
    EXPECT_TRUE(s.commands[0].Is("SelectSbFont"));
    EXPECT_EQ(s.commands[0].Int(0), 0x20);
}

TEST_F(PositionedStringTest, DoubleByteCellsSwapSizesAndSwitchAttributes) {
    pdev->text.bSingleByteFont = FALSE;
    pdev->text.wCodeWidth = 2;
    pdev->text.fsTextKind = TEXTKIND_DBCS | TEXTKIND_VERTICAL;
    memcpy(pdev->text.szSelectCode, "06F2-031", 9);
    pdev->text.wDbCellX = 100;
    pdev->text.wDbCellY = 60;
    LASTSENT& ls = pdev->cmd.LastSent;
    ls.wLastDbFont = ls.wLastDownloadFont = 0x0310;
    // The sizes recorded as sent, 60 and 100, are the cell's Y and X before the swap. Swapping
    // makes the height 100 and the width 60, so both differ from what was sent and both commands
    // must appear.
    ls.awLastCharSize[CHARSIZE_C5] = 60;
    ls.awLastCharSize[CHARSIZE_C6] = 100;
    // The vertical attribute counts as sent already. The cell asks for 0, which differs, so
    // CharAttributes has to come before the character.
    ls.awLastCharAttr[CHARATTR_SENT] = ls.awLastCharAttr[CHARATTR_SHADOW] = CHARATTR_VERTICAL;
    std::vector<CHARCELL> cells(1);
    memset(&cells[0], 0, sizeof cells[0]);
    cells[0].wCode = 0x41;
    cells[0].wAttr = 0;
    cells[0].bSwapCell = TRUE;
    cells[0].wAngle = NO_CELL_VALUE;
    // Nothing follows this cell, so it goes out as Char and not as a run.
    cells[0].wRemaining = 1;
    const QrixStream s = Write(cells);
    EXPECT_EQ(s.Names(),
              (std::vector<std::string>{"CharAttributes", "DbCharHeight", "DbCharWidth", "TextAngle", "Move", "Char"}));
    EXPECT_EQ(s.Find("CharAttributes")->Int(0), 0) << "the half-width character stands upright";
    EXPECT_EQ(s.Find("DbCharHeight")->Int(0), 100);
    EXPECT_EQ(s.Find("DbCharWidth")->Int(0), 60);
    // The swap is kept in pdev->text as well as sent, so later code sees the turned cell size.
    EXPECT_EQ(pdev->text.wDbCellX, 60);
    EXPECT_EQ(pdev->text.wDbCellY, 100);
}

// ---------------------------------------------------------------------------
// Glyph bitmaps
// ---------------------------------------------------------------------------

class GlyphBitmapTest : public EmitterTest {
protected:
    void SetUp() override {
        EmitterTest::SetUp();
        // CodeGlyphColumns returns memory from this list, so a buffer that a test leaves unfreed
        // is released in TearDown.
        pdev->pAllocList = CreateAllocList();
        ASSERT_NE(pdev->pAllocList, nullptr);
    }
    void TearDown() override {
        // Must come before the base TearDown, while pdev can still be read. It also runs when
        // SetUp got no list, since DestroyAllocList accepts null.
        DestroyAllocList(pdev->pAllocList);
        EmitterTest::TearDown();
    }
};

TEST_F(GlyphBitmapTest, EqualRowsCodeOneRowPerColumn) {
    // 20 x 10: two bytes and a half per row, so two 16-pixel columns.
    const LONG cx = 20, cy = 10, b = 3;
    std::vector<BYTE> bits(b * cy);
    for (LONG y = 0; y < cy; ++y) bits[y * b] = 0x81, bits[y * b + 1] = 0x42, bits[y * b + 2] = 0xF0;
    DWORD cb = 0, c = 0;
    LPBYTE p = CodeGlyphColumns(pdev, bits.data(), cx, cy, b, &cb, &c);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(c, 2u);
    const ByteList got(p, p + cb);
    // The header gives the width rounded up to whole columns, 0x20 = 32, and the height 0x0A = 10.
    // The values 4 and 6, times four bytes, are 16 and 24, the offsets where the two columns
    // start. The second column has only one source byte, F0, so a zero byte fills its row.
    const ByteList want = {0, 0, 0, 0, 0x00, 0x20, 0x00, 0x0A, 0, 0, 0, 4, 0,    0,    0, 6,
                           0, 0, 0, 1, 0x81, 0x42, 0,    0,    0, 0, 0, 1, 0xF0, 0x00, 0, 0};
    EXPECT_BYTES(want, got) << "each column: mask 00 00 00 01, row 0's two bytes, two zero bytes";
}

TEST_F(GlyphBitmapTest, ColumnCodingRoundTripsThroughTheDecoder) {
    // The fixed seed gives the same glyphs on each run, so a failure can be repeated.
    std::mt19937 rng(18);
    for (int round = 0; round < 40; ++round) {
        const LONG cx = 1 + static_cast<LONG>(rng() % 70), cy = 1 + static_cast<LONG>(rng() % 90);
        const LONG b = (cx + 7) / 8;
        std::vector<BYTE> bits(static_cast<size_t>(b * cy));
        // About a third of the bytes below row 0 copy the byte above, so that some rows repeat and
        // some don't within a column. The y > 0 test comes first and keeps row 0 from reading a
        // row before the buffer.
        for (LONG y = 0; y < cy; ++y)
            for (LONG i = 0; i < b; ++i)
                bits[y * b + i] = (y > 0 && rng() % 3 == 0) ? bits[(y - 1) * b + i] : static_cast<BYTE>(rng());
        // Bits past the width are not part of the glyph.
        if (cx % 8)
            for (LONG y = 0; y < cy; ++y) bits[y * b + b - 1] &= static_cast<BYTE>(0xFF << (8 - cx % 8));
        DWORD cb = 0, c = 0;
        LPBYTE p = CodeGlyphColumns(pdev, bits.data(), cx, cy, b, &cb, &c);
        ASSERT_NE(p, nullptr);
        QrixBitmap bm;
        std::string why;
        ASSERT_TRUE(QrixDecodeColumns(p, cb, &bm, &why)) << cx << " x " << cy << ": " << why;
        ASSERT_EQ(bm.width, static_cast<int>(16 * c));
        ASSERT_EQ(bm.height, cy);
        // Runs to the decoded width, not cx, so the padding is checked as well: a glyph 20 wide
        // decodes to 32, and pixels 20 to 31 must be clear.
        for (LONG y = 0; y < cy; ++y)
            for (LONG x = 0; x < bm.width; ++x) {
                // x < cx must be tested first. For a width of 20, x = 24 would read byte 3, which
                // belongs to the next row.
                const bool want = x < cx && (bits[y * b + x / 8] & (0x80 >> (x % 8)));
                ASSERT_EQ(bm.Get(x, y), want) << cx << " x " << cy << " at " << x << "," << y;
            }
        AllocListFree(pdev->pAllocList, p);
    }
}

TEST_F(GlyphBitmapTest, DoublingAndScaling) {
    // Each nibble becomes a byte: 1010 gives CC, 0101 gives 33, 1000 gives C0 and 0000 gives 00. A
    // two-byte row thus grows to four bytes.
    const BYTE one[2] = {0xA5, 0x80};  // 9 pixels: 1010 0101 1
    LPBYTE d = DoubleGlyphBitmap(pdev, one, 2, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_BYTES((ByteList{0xCC, 0x33, 0xC0, 0x00, 0xCC, 0x33, 0xC0, 0x00}), ByteList(d, d + 8))
        << "every bit doubled, the row written twice";

    struct Case {
        WORD zoom;
        // The target is the source times the zoom, rounded down: 37 * 90 / 100 = 33.
        LONG source, target;
    } cases[] = {{50, 10, 5}, {75, 4, 3}, {90, 37, 33}, {33, 100, 33}, {99, 7, 6}};
    for (const Case& c : cases) {
        REPEATENTRY* m = BuildPixelRepeatMap(pdev, c.zoom, c.source, c.target);
        ASSERT_NE(m, nullptr);
        LONG sum = 0;
        for (LONG i = 0; i < c.target; ++i) {
            // Entries must join without gap or overlap, each starting where the one before it
            // ended. No target is larger than its source, so each entry can cover at least one
            // pixel.
            EXPECT_EQ(m[i].start, sum) << "zoom " << c.zoom << " entry " << i;
            EXPECT_GE(m[i].count, 1);
            sum += m[i].count;
        }
        // The map holds one entry more than the target has pixels, and a count of 0 marks the end.
        EXPECT_EQ(m[c.target].count, 0) << "the end entry";
        EXPECT_EQ(sum, c.source) << "zoom " << c.zoom << ": the counts cover the source";
    }
    // An 8 x 2 bitmap at 50 %: a pixel is set when any pixel it covers is.
    const BYTE src[2] = {0x90, 0x01};  // row 0: pixels 0 and 3; row 1: pixel 7
    REPEATENTRY* mx = BuildPixelRepeatMap(pdev, 50, 8, 4);
    REPEATENTRY* my = BuildPixelRepeatMap(pdev, 50, 2, 1);
    // With pairs merged, target pixel 0 covers 0-1, pixel 1 covers 2-3, pixel 2 covers 4-5 and
    // pixel 3 covers 6-7, in both rows. Only 4-5 is empty, which gives 1101 0000.
    BYTE out[1] = {0};
    ASSERT_TRUE(ScaleMonoBitmap(pdev, src, 1, 8, 2, 4, 1, out, mx, my));
    EXPECT_EQ(out[0], 0xD0) << "pixels 0, 1 and 3 of four";
}

TEST_F(GlyphBitmapTest, QuarterTurnForATurnedCell) {
    // 3 x 2: row 0 = X.., row 1 = .XX
    const BYTE bits[2] = {0x80, 0x60};
    LPBYTE t = TurnGlyphBitmap(pdev, bits, 3, 2);
    ASSERT_NE(t, nullptr);
    // (x, y) goes to row 7 - x, column y: rows 7, 6, 5 hold X., .X, .X
    EXPECT_EQ(t[7], 0x80);
    EXPECT_EQ(t[6], 0x40);
    EXPECT_EQ(t[5], 0x40);
    // The width of 3 is padded to 8, so these rows come from the padding columns 3 to 7 and must
    // stay empty.
    for (int r = 0; r < 5; ++r) EXPECT_EQ(t[r], 0) << "row " << r;
}

TEST_F(GlyphBitmapTest, FreeingTheCacheReturnsEveryNode) {
    const size_t before = QuillHeapLiveBlocks();
    for (int i = 0; i < 50; ++i) {
        auto* n = static_cast<GLYPHCACHENODE*>(AllocListAlloc(pdev->pAllocList, sizeof(GLYPHCACHENODE)));
        ASSERT_NE(n, nullptr);
        // Pushed at the front of three chains of 17, 17 and 16 nodes, so freeing just the chain
        // heads would leave 47 blocks.
        n->pNext = pdev->glyphs.apGlyphBucket[i % 3];
        pdev->glyphs.apGlyphBucket[i % 3] = n;
    }
    FreeGlyphCache(pdev);
    // Checked before TearDown, because destroying the list would free leftover nodes and hide
    // them.
    EXPECT_EQ(QuillHeapLiveBlocks(), before);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pdev->glyphs.apGlyphBucket[i], nullptr);
}

}  // namespace

namespace {

TEST(TextOutArguments, MissingObjectsOrABadPdevAreRefused) {
    SURFOBJ so = {};
    STROBJ str = {};
    FONTOBJ fo = {};
    char notPdev[64] = {};
    // In the last case all objects are present, so only the zeroed block in dhpdev can cause the
    // refusal.
    so.dhpdev = reinterpret_cast<DHPDEV>(notPdev);
    struct Case {
        const char* name;
        SURFOBJ* pso;
        STROBJ* pstro;
        FONTOBJ* pfo;
    } cases[] = {{"no surface", nullptr, &str, &fo},
                 {"no string", &so, nullptr, &fo},
                 {"no font", &so, &str, nullptr},
                 {"a surface of no PDEV", &so, &str, &fo}};
    for (const Case& c : cases) {
        // Reset for each case, or the error code of the case before could satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(DrvTextOut(c.pso, c.pstro, c.pfo, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D))
            << c.name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.name;
    }
}

}  // namespace
