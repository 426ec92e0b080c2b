// The raster data codings: run-length codes and delta-row coding byte for
// byte where the codes are given, a round trip of random rows through the
// stream decoder, and the scan-line copier.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "qrix.h"
#include "raster.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Hex(const Bytes& v) {
    std::string s;
    char buf[4];
    for (uint8_t b : v) {
        snprintf(buf, sizeof buf, "%02X", b);
        if (!s.empty()) s += ' ';
        s += buf;
    }
    return s;
}

Bytes Runs(const Bytes& in) {
    Bytes out(in.size() * 2 + 8);
    DWORD n = CompressRuns(out.data(), in.data(), static_cast<DWORD>(in.size()));
    out.resize(n);
    return out;
}

Bytes Repeat(size_t n, uint8_t b) { return Bytes(n, b); }

Bytes Cat(Bytes a, const Bytes& b) {
    for (uint8_t x : b) a.push_back(x);
    return a;
}

// The codes of a count: base + n below 63, else the long code, one 0xFF per
// 255 beyond 63 and the rest.
Bytes Count(uint8_t base, uint8_t longCode, size_t n) {
    if (n < 63) return Bytes{static_cast<uint8_t>(base + n)};
    Bytes c{longCode};
    size_t rest = n - 63;
    for (; rest >= 255; rest -= 255) c.push_back(0xFF);
    c.push_back(static_cast<uint8_t>(rest));
    return c;
}

struct RunCase {
    const char* name;
    Bytes in;
    Bytes out;
};

TEST(CompressRuns, CodesGivenForLiteralsAndRepeats) {
    Bytes distinct63;
    for (int i = 0; i < 63; ++i) distinct63.push_back(static_cast<uint8_t>(i));
    const RunCase cases[] = {
        {"literal of two then repeat of two", {0x41, 0x42, 0x43, 0x43}, {0x42, 0x41, 0x42, 0x82, 0x43}},
        {"single byte", {0x41}, {0x41, 0x41}},
        {"repeat of 2", {0x07, 0x07}, {0x82, 0x07}},
        {"repeat of 62", Repeat(62, 0x55), {0xBE, 0x55}},
        {"repeat of 63", Repeat(63, 0x55), {0xBF, 0x00, 0x55}},
        {"repeat of 317", Repeat(317, 0x55), {0xBF, 0xFE, 0x55}},
        {"repeat of 318", Repeat(318, 0x55), {0xBF, 0xFF, 0x00, 0x55}},
        {"literal to the end", {1, 2, 3}, {0x43, 1, 2, 3}},
        {"literal of 63", distinct63, Cat({0x7F, 0x00}, distinct63)},
        {"literal gives its last byte to the repeat", {9, 8, 8, 8, 7}, {0x41, 9, 0x83, 8, 0x41, 7}},
    };
    for (const RunCase& c : cases) {
        EXPECT_EQ(Hex(Runs(c.in)), Hex(c.out)) << c.name;
    }
}

TEST(CompressRuns, CodesAreTheSameWhereverRunsFallInAWord) {
    // A literal of k distinct bytes, a repeat of m, then a literal of 3: the
    // codes are the literal's, the repeat's and the tail's, for every k and m
    // around the edges of an 8-byte word.
    for (size_t k = 1; k <= 19; ++k) {
        for (size_t m : {2, 3, 7, 8, 9, 15, 16, 17, 64, 333}) {
            Bytes lit, in, want;
            for (size_t i = 0; i < k; ++i) lit.push_back(static_cast<uint8_t>(0x10 + i));
            in = Cat(Cat(lit, Repeat(m, 0xEE)), {1, 2, 3});
            want = Cat(Cat(Count(0x40, 0x7F, k), lit), Cat(Count(0x80, 0xBF, m), {0xEE}));
            want = Cat(want, {0x43, 1, 2, 3});
            EXPECT_EQ(Hex(Runs(in)), Hex(want)) << "literal " << k << ", repeat " << m;
        }
    }
}

LPBYTE Delta(const Bytes& seed, const Bytes& rows, DWORD cRows, DWORD cbRow, Bytes* out) {
    out->assign(cbRow + 2 * rows.size() + 16, 0xCC);
    LPBYTE end = CompressDeltaRows(seed.data(), rows.data(), cRows, cbRow, out->data(), cbRow, FALSE);
    if (end != nullptr) out->resize(end - out->data());
    return end;
}

TEST(CompressDeltaRows, UnchangedRowOf100BytesIsOneLongSpan) {
    Bytes row(100, 0x5A), out;
    ASSERT_NE(Delta(row, row, 1, 100, &out), nullptr);
    EXPECT_EQ(Hex(out), "3F 25 80");
}

TEST(CompressDeltaRows, SpansAlternateChangedAndUnchangedAgainstTheRowAbove) {
    // Row 0 against zeros: changed 2, unchanged 2, changed 4 (a repeat).
    // Row 1 against row 0: unchanged 3, changed 1, unchanged to the end (4).
    Bytes seed(8, 0);
    Bytes rows = {1, 2, 0, 0, 9, 9, 9, 9, 1, 2, 0, 5, 9, 9, 9, 9};
    Bytes out;
    ASSERT_NE(Delta(seed, rows, 2, 8, &out), nullptr);
    EXPECT_EQ(Hex(out), "42 01 02 02 84 09 80 03 41 05 04 80");
}

TEST(CompressDeltaRows, SpansAreTheSameWhereverTheyFallInAWord) {
    // One row of 140 bytes against zeros, changed in [a, b) only: an unchanged
    // span of a, the changed bytes coded as CompressRuns codes them, the
    // unchanged rest. The spans start and end around the edges of 8-byte
    // words and 64-byte mask words, near the row's end, and hold two equal
    // bytes side by side or none.
    const DWORD cb = 140;
    std::vector<DWORD> starts;
    for (DWORD a = 0; a < 18; ++a) starts.push_back(a);
    for (DWORD a = 56; a < 72; ++a) starts.push_back(a);
    for (DWORD a = 118; a < cb; ++a) starts.push_back(a);
    for (DWORD a : starts) {
        for (DWORD len = 1; len < 20 && a + len <= cb; ++len) {
            for (bool bPair : {false, true}) {
                Bytes seed(cb, 0), row(cb, 0), lit;
                for (DWORD i = 0; i < len; ++i) lit.push_back(static_cast<uint8_t>(0x20 + i));
                if (bPair && len >= 2) lit[len / 2] = lit[len / 2 - 1];
                for (DWORD i = 0; i < len; ++i) row[a + i] = lit[i];
                Bytes want;
                if (a > 0) want = Count(0x00, 0x3F, a);
                want = Cat(want, Runs(lit));
                if (a + len < cb) want = Cat(want, Count(0x00, 0x3F, cb - a - len));
                want.push_back(0x80);
                Bytes out;
                ASSERT_NE(Delta(seed, row, 1, cb, &out), nullptr);
                EXPECT_EQ(Hex(out), Hex(want)) << "changed from " << a << ", " << len << " bytes, pair " << bPair;
            }
        }
    }
}

TEST(CompressDeltaRows, NoRowsGiveTheOutputPointer) {
    Bytes seed(4, 0), rows(4, 0), out(16);
    EXPECT_EQ(CompressDeltaRows(seed.data(), rows.data(), 0, 4, out.data(), 4, FALSE), out.data());
}

TEST(CompressDeltaRows, CodingLongerThanTheRawRowsIsAbandoned) {
    // Alternating changed and unchanged bytes cost 1.5 bytes each plus the end of row.
    Bytes seed(4, 0), rows = {1, 0, 1, 0}, out;
    EXPECT_EQ(Delta(seed, rows, 1, 4, &out), nullptr);
}

TEST(CompressDeltaRows, RandomRowsRoundTripThroughTheDecoder) {
    std::mt19937 rng(20261219);
    for (int trial = 0; trial < 200; ++trial) {
        const DWORD cbRow = 1 + rng() % 700;
        const DWORD cRows = 1 + rng() % 40;
        Bytes rows(cbRow * cRows);
        // Rows that change a little from one to the next, with runs and noise,
        // so that both long spans and short literals occur.
        for (DWORD r = 0; r < cRows; ++r) {
            for (DWORD i = 0; i < cbRow; ++i) {
                uint8_t above = r > 0 ? rows[(r - 1) * cbRow + i] : 0;
                uint32_t k = rng() % 100;
                uint8_t b = k < 70   ? above
                            : k < 85 ? static_cast<uint8_t>(i > 0 ? rows[r * cbRow + i - 1] : 0)
                                     : static_cast<uint8_t>(rng());
                rows[r * cbRow + i] = b;
            }
        }
        Bytes seed(cbRow, 0), out;
        LPBYTE end = Delta(seed, rows, cRows, cbRow, &out);
        if (end == nullptr) continue;  // more than raw: the writers send raw rows
        EXPECT_LE(out.size(), rows.size()) << "trial " << trial;
        std::vector<uint8_t> decoded;
        std::string why;
        ASSERT_TRUE(QrixDecodeDeltaRows(out.data(), out.size(), static_cast<int>(cbRow), static_cast<int>(cRows),
                                        &decoded, &why))
            << "trial " << trial << " (" << cRows << " rows of " << cbRow << " bytes): " << why;
        EXPECT_EQ(decoded, rows) << "trial " << trial;
    }
}

TEST(CompressDeltaRows, RowsHoldingWhiteAsOneCodeAsTheirInverse) {
    // Coding with bInvert gives the codes of the inverted rows and seed, for
    // rows read at a stride wider than the coded width.
    std::mt19937 rng(4711);
    for (int trial = 0; trial < 100; ++trial) {
        const DWORD cbRow = 1 + rng() % 90, cbStride = cbRow + rng() % 5, cRows = 1 + rng() % 12;
        Bytes rows(static_cast<size_t>(cbStride) * cRows), seed(cbRow);
        for (uint8_t& b : rows) b = rng() % 3 == 0 ? static_cast<uint8_t>(rng()) : 0xFF;
        for (uint8_t& b : seed) b = rng() % 2 == 0 ? 0xFF : static_cast<uint8_t>(rng());
        Bytes flipped(static_cast<size_t>(cbRow) * cRows), flippedSeed(cbRow);
        for (DWORD r = 0; r < cRows; ++r)
            for (DWORD i = 0; i < cbRow; ++i) flipped[r * cbRow + i] = static_cast<uint8_t>(~rows[r * cbStride + i]);
        for (DWORD i = 0; i < cbRow; ++i) flippedSeed[i] = static_cast<uint8_t>(~seed[i]);
        Bytes a(cbRow + 2 * flipped.size(), 0xCC), b(a.size(), 0xCC);
        LPBYTE endA = CompressDeltaRows(seed.data(), rows.data(), cRows, cbRow, a.data(), cbStride, TRUE);
        LPBYTE endB = CompressDeltaRows(flippedSeed.data(), flipped.data(), cRows, cbRow, b.data(), cbRow, FALSE);
        ASSERT_EQ(endA == nullptr, endB == nullptr) << "trial " << trial;
        if (endA == nullptr) continue;
        a.resize(endA - a.data());
        b.resize(endB - b.data());
        EXPECT_EQ(Hex(a), Hex(b)) << "trial " << trial << ": " << cRows << " rows of " << cbRow << " bytes";
    }
}

TEST(ExtractBitLine, ShiftsTheLineToAByteBoundary) {
    const Bytes row = {0xA5, 0x3C, 0xF0, 0x0F};
    Bytes out(4, 0xEE);
    // s = 0: a plain copy.
    ExtractBitLine(out.data(), row.data(), 8, 2, 4);
    EXPECT_EQ(Hex(Bytes(out.begin(), out.begin() + 2)), "3C F0");
    // o = 0, s = 4: A5 << 4 | 3C >> 4, and the last byte takes the high bits
    // of the byte after it because the row has one.
    ExtractBitLine(out.data(), row.data(), 4, 2, 4);
    EXPECT_EQ(Hex(Bytes(out.begin(), out.begin() + 2)), "53 CF");
    // o = 1, s = 4, three bytes: the last one has no byte after it in the row.
    ExtractBitLine(out.data(), row.data(), 12, 3, 4);
    EXPECT_EQ(Hex(Bytes(out.begin(), out.begin() + 3)), "CF 00 F0");
}

TEST(ExtractBitLine, NeverReadsPastTheRow) {
    // A count reaching beyond the row reads the missing bytes as 0.
    const Bytes row = {0xFF, 0x81};
    Bytes out(3, 0xEE);
    ExtractBitLine(out.data(), row.data(), 9, 3, 2);
    EXPECT_EQ(Hex(out), "02 00 00");
}

TEST(ExtractBitLine, EveryBitIsTheRowsBitAtTheOffset) {
    // Bit k of the output is bit offset + k of the row, 0 past the row's end,
    // for every bit offset and count over a row of 21 bytes.
    std::mt19937 rng(7);
    Bytes row(21);
    for (uint8_t& b : row) b = static_cast<uint8_t>(rng());
    auto bit = [&](DWORD k) { return k / 8 < row.size() && (row[k / 8] & (0x80 >> (k % 8))) != 0; };
    for (DWORD offset = 0; offset < 8 * 23; ++offset) {
        for (DWORD cb = 1; cb <= 24; ++cb) {
            Bytes out(cb, 0xEE);
            ExtractBitLine(out.data(), row.data(), offset, cb, static_cast<DWORD>(row.size()));
            for (DWORD k = 0; k < 8 * cb; ++k) {
                ASSERT_EQ((out[k / 8] & (0x80 >> (k % 8))) != 0, bit(offset + k))
                    << "offset " << offset << ", " << cb << " bytes, bit " << k;
            }
        }
    }
}

}  // namespace
