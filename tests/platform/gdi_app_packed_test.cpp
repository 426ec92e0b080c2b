// The packed form of a banded page's source bitmaps: the code stream for runs
// and literals at their limits, a round trip of page-like and random bytes,
// refused streams that do not fill the bitmap, a bitmap's format, colours and
// rows coming back whole, and ranges of rows coming back on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gdi/app/packed_pixels.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Pack(const Bytes& in) {
    Bytes code;
    gdi::PackBytes(in.data(), in.size(), &code);
    return code;
}

// The expected bytes show the whole code. A count byte of 0x00 to 0x7F precedes count + 1 literal
// bytes; 0x80 to 0xFE repeats the next byte count - 0x80 + 3 times, so four fives are 0x81, 5.
// 0xFF takes a four-byte length, low byte first, and then the value.
TEST(PackedPixels, CodesForRunsAndLiterals) {
    struct Case {
        const char* name;
        Bytes in, code;
    };
    // 129 is the last length the one-byte form can hold, as 0x80 + 129 - 3 = 0xFE. One more would
    // give 0xFF, which is the mark of the long form.
    Bytes long130(130, 0xFF), long129(129, 0x00);
    Bytes distinct128, distinct129;
    // Steps of 3 modulo 256 do not repeat within 129 values, so no run can form and the packer has
    // to write literals.
    for (int i = 0; i < 129; ++i) distinct129.push_back(static_cast<BYTE>(i * 3));
    distinct128.assign(distinct129.begin(), distinct129.begin() + 128);
    Bytes lit128 = {0x7F};
    for (BYTE b : distinct128) lit128.push_back(b);
    // The first 128 bytes fill one literal, and the byte left over gets its own count byte 0x00.
    Bytes lit129 = lit128;
    lit129.push_back(0x00);
    lit129.push_back(distinct129.back());
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one byte", {7}, {0x00, 7}},
        {"a pair is a literal", {7, 7}, {0x01, 7, 7}},
        {"three make a run", {7, 7, 7}, {0x80, 7}},
        {"a literal stops before a run", {1, 2, 5, 5, 5, 5}, {0x01, 1, 2, 0x81, 5}},
        {"the longest short run", long129, {0xFE, 0x00}},
        {"a long run", long130, {0xFF, 130, 0, 0, 0, 0xFF}},
        {"the longest literal", distinct128, lit128},
        {"a literal of 129 goes in two", distinct129, lit129},
    };
    for (const Case& c : cases) EXPECT_EQ(Pack(c.in), c.code) << c.name;
}

TEST(PackedPixels, BytesComeBackAsTheyWere) {
    // A fixed seed makes a failing round repeatable. It is not reset between rounds, so the 40
    // rounds get different bytes.
    uint32_t seed = 5;
    auto next = [&seed] {
        // The low bits of such a generator repeat after very few steps, so the result is taken
        // from the bits above them.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 40; ++round) {
        // Runs of every length around the code limits and at every offset in
        // a word, between literals of random bytes.
        Bytes in;
        while (in.size() < 3000) {
            const uint32_t kind = next() % 3;
            // Kind 0 makes runs of up to 300 bytes, on both sides of the 129 limit. Kind 1 makes
            // short runs, some of them too short to be coded as runs, and kind 2 makes literals.
            const size_t n = 1 + next() % (kind == 0 ? 300 : 20);
            const BYTE v = static_cast<BYTE>(next());
            for (size_t i = 0; i < n; ++i) in.push_back(kind == 2 ? static_cast<BYTE>(next()) : v);
        }
        const Bytes code = Pack(in);
        // The filler is not zero, so a byte that unpacking left unwritten would most likely show
        // up as a difference from the input.
        Bytes out(in.size(), 0xA5);
        ASSERT_TRUE(gdi::UnpackBytes(code.data(), code.size(), out.data(), out.size())) << "round " << round;
        EXPECT_EQ(out, in) << "round " << round;
        // A run of three or more costs two bytes in the short form, so it cannot grow the data;
        // only literal counts can. For 3000 bytes the bound is 3000 + 23 + 1 = 3024.
        EXPECT_LE(code.size(), in.size() + in.size() / 128 + 1) << "literals cost one byte in 128 at most";
    }
}

TEST(PackedPixels, StreamsThatDoNotFillTheBitmapAreRefused) {
    // This packs to a literal of three, a run of six and a literal of one: 0x02, 1, 2, 3, 0x83, 9,
    // 0x00, 4. Dropping the last byte leaves a count without its literal.
    const Bytes in = {1, 2, 3, 9, 9, 9, 9, 9, 9, 4};
    const Bytes code = Pack(in);
    Bytes out(in.size());
    EXPECT_TRUE(gdi::UnpackBytes(code.data(), code.size(), out.data(), out.size()));
    EXPECT_FALSE(gdi::UnpackBytes(code.data(), code.size(), out.data(), out.size() - 1)) << "too much";
    Bytes big(in.size() + 1);
    EXPECT_FALSE(gdi::UnpackBytes(code.data(), code.size(), big.data(), big.size())) << "too little";
    EXPECT_FALSE(gdi::UnpackBytes(code.data(), code.size() - 1, out.data(), out.size())) << "cut short";
    // The long form needs four length bytes and a value, but the stream ends after two length
    // bytes.
    const Bytes longRunCut = {0xFF, 10, 0};
    EXPECT_FALSE(gdi::UnpackBytes(longRunCut.data(), longRunCut.size(), out.data(), out.size()));
}

TEST(PackedPixels, ABitmapComesBackWithItsFormatAndColours) {
    gdi::PixelBuffer px;
    px.Colors().assign(256, RGBQUAD{});
    // Blue rises while red falls, so swapped channels would be noticed: entry 7 has blue 7 and red
    // 248.
    for (int i = 0; i < 256; ++i) px.Colors()[i] = RGBQUAD{static_cast<BYTE>(i), 0, static_cast<BYTE>(255 - i), 0};
    ASSERT_TRUE(px.Allocate(1000, 40, 8, false));
    // Stretches of 100 pixels hold either a ramp, which packs as literals, or the single index
    // 255, which packs as runs. About a third of the pixels are ramp, which keeps the result below
    // half the size.
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 1000; ++x) px.Set(x, y, (x / 100 + y) % 3 == 0 ? static_cast<DWORD>(x % 256) : 255);
    auto packed = gdi::PackedPixels::Pack(px);
    ASSERT_NE(packed, nullptr);
    EXPECT_LT(packed->PackedBytes(), px.ByteSize() / 2) << "a mostly plain bitmap packs small";
    std::vector<BYTE> storage;
    gdi::PixelBuffer back;
    ASSERT_TRUE(packed->Unpack(&storage, &back));
    EXPECT_EQ(back.Width(), 1000);
    EXPECT_EQ(back.Height(), 40);
    EXPECT_EQ(back.Bpp(), 8);
    EXPECT_FALSE(back.TopDown());
    EXPECT_EQ(back.Stride(), px.Stride());
    ASSERT_EQ(back.Colors().size(), 256u);
    EXPECT_EQ(back.Colors()[7].rgbBlue, 7);
    EXPECT_EQ(back.Colors()[7].rgbRed, 248);
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 1000; x += 7) ASSERT_EQ(back.Get(x, y), px.Get(x, y)) << x << "," << y;
    EXPECT_EQ(gdi::PackedPixels::Pack(gdi::PixelBuffer()), nullptr) << "no pixels, nothing packed";
}

TEST(PackedPixels, RowsComeBackOnTheirOwnInEitherRowOrder) {
    // 24-bpp rows of 3 KB: groups of about 85 rows, so the ranges below start
    // and end inside groups and span several.
    for (bool topDown : {true, false}) {
        gdi::PixelBuffer px;
        ASSERT_TRUE(px.Allocate(1000, 300, 24, topDown));
        // The values differ between rows because 4099 is larger than the width, and the largest,
        // 299 * 4099 + 999, fits in 24 bits. A row fetched from the wrong place therefore cannot
        // match.
        for (LONG y = 0; y < 300; ++y)
            for (LONG x = 0; x < 1000; x += 3) px.Set(x, y, static_cast<DWORD>(y * 4099 + x) & 0xFFFFFF);
        auto packed = gdi::PackedPixels::Pack(px);
        ASSERT_NE(packed, nullptr);
        // With fewer than 150 rows in a group, the 300 rows need at least three groups, so the
        // full range has to join several.
        ASSERT_GT(packed->GroupRows(), 1);
        ASSERT_LT(packed->GroupRows(), 150);
        // One storage vector serves all the ranges, so a short range also has to work in storage
        // last used for a longer one.
        std::vector<BYTE> storage;
        // The end row is not included. With groups of 85 rows, 84..86 takes one row from each side
        // of a group border and 85..170 is exactly one group.
        const LONG ranges[][2] = {{0, 300}, {0, 1}, {299, 300}, {10, 250}, {85, 170}, {84, 86}};
        for (const auto& r : ranges) {
            gdi::PixelBuffer part;
            ASSERT_TRUE(packed->UnpackRows(r[0], r[1], &storage, &part)) << r[0] << ".." << r[1];
            EXPECT_EQ(part.Height(), r[1] - r[0]);
            EXPECT_EQ(part.TopDown(), topDown);
            // Row numbers in the part start at zero: for the range 10..250, row 10 of the page is
            // compared with row 0 of the part.
            for (LONG y = r[0]; y < r[1]; ++y)
                for (LONG x = 0; x < 1000; x += 3)
                    ASSERT_EQ(part.Get(x, y - r[0]), px.Get(x, y))
                        << (topDown ? "top-down" : "bottom-up") << " row " << y << " of " << r[0] << ".." << r[1];
        }
        gdi::PixelBuffer none;
        EXPECT_FALSE(packed->UnpackRows(5, 5, &storage, &none)) << "no rows";
        // Rows 290 to 299 exist, but the range is refused as a whole and not cut to the bitmap's
        // height.
        EXPECT_FALSE(packed->UnpackRows(290, 301, &storage, &none)) << "past the bottom";
    }
}

}  // namespace
