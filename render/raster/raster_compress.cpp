// The codings of the raster image command's data: run-length codes of a byte
// span (CompressRuns), the delta-row coding of whole images against the row
// above (CompressDeltaRows), and the scan-line copier the blit writers use.
#include "raster.h"

#include <cstdint>
#include <cstring>

namespace {

// Words of eight bytes: loaded from any address, compared a byte lane at a
// time. The first lane in memory is the low byte (the machines this builds
// for are little-endian).
inline uint64_t Load8(const BYTE* p) {
    uint64_t w;
    memcpy(&w, p, 8);
    return w;
}
// Lane index of the lowest non-zero lane of a non-zero word.
inline DWORD FirstNonZeroLane(uint64_t x) { return static_cast<DWORD>(__builtin_ctzll(x) >> 3); }
// Lane flags (0x80) of the zero lanes; the lowest flag is always exact.
inline uint64_t ZeroLanes(uint64_t x) { return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull; }

// The first k >= i below n with a[k] == b[k] (n when there is none).
inline __attribute__((always_inline)) DWORD FirstEqual(const BYTE* a, const BYTE* b, DWORD i, DWORD n) {
    for (; i + 8 <= n; i += 8) {
        const uint64_t z = ZeroLanes(Load8(a + i) ^ Load8(b + i));
        if (z != 0) return i + FirstNonZeroLane(z);
    }
    while (i < n && a[i] != b[i]) ++i;
    return i;
}

// The first k >= i below n with a[k] != b[k] (n when there is none).
inline __attribute__((always_inline)) DWORD FirstDifferent(const BYTE* a, const BYTE* b, DWORD i, DWORD n) {
    for (; i + 8 <= n; i += 8) {
        const uint64_t x = Load8(a + i) ^ Load8(b + i);
        if (x != 0) return i + FirstNonZeroLane(x);
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// The first k >= i below n with p[k] != v (n when there is none).
inline __attribute__((always_inline)) DWORD FirstNotValue(const BYTE* p, BYTE v, DWORD i, DWORD n) {
    const uint64_t all = 0x0101010101010101ull * v;
    for (; i + 8 <= n; i += 8) {
        const uint64_t x = Load8(p + i) ^ all;
        if (x != 0) return i + FirstNonZeroLane(x);
    }
    while (i < n && p[i] == v) ++i;
    return i;
}

// Count codes of 63 or more: the lead byte, one 0xFF per 255 beyond 63, and
// the remainder. Below 63 the count is added to the base code.
inline LPBYTE PutCount(LPBYTE pOut, BYTE bBase, BYTE bLong, DWORD n) {
    if (n < 63) {
        *pOut++ = static_cast<BYTE>(bBase + n);
        return pOut;
    }
    *pOut++ = bLong;
    DWORD rest = n - 63;
    for (; rest >= 255; rest -= 255) *pOut++ = 0xFF;
    *pOut++ = static_cast<BYTE>(rest);
    return pOut;
}

}  // namespace

namespace {

// CompressRuns's codes at p; the position after them.
inline __attribute__((always_inline)) LPBYTE PutRuns(LPBYTE p, const BYTE* pIn, DWORD cb) {
    DWORD i = 0;
    while (i < cb) {
        if (cb - i == 1) {
            *p++ = 0x41;
            *p++ = pIn[i];
            break;
        }
        if (pIn[i] == pIn[i + 1]) {
            DWORD j = FirstNotValue(pIn, pIn[i], i + 2, cb);
            p = PutCount(p, 0x80, 0xBF, j - i);
            *p++ = pIn[i];
            i = j;
            continue;
        }
        // A literal ends before a pair of equal bytes, which starts the next
        // repeat: the first j >= i + 2 with pIn[j] == pIn[j - 1].
        DWORD j = i + 2 < cb ? FirstEqual(pIn + 1, pIn, i + 1, cb - 1) + 1 : cb;
        DWORD end = j < cb ? j - 1 : cb;
        p = PutCount(p, 0x40, 0x7F, end - i);
        // Literals are mostly a few bytes: whole words, then the rest.
        DWORD k = i;
        for (; k + 8 <= end; k += 8, p += 8) memcpy(p, pIn + k, 8);
        for (; k < end; ++k) *p++ = pIn[k];
        i = end;
    }
    return p;
}

}  // namespace

DWORD CompressRuns(LPBYTE pOut, const BYTE* pIn, DWORD cb) { return static_cast<DWORD>(PutRuns(pOut, pIn, cb) - pOut); }

LPBYTE CompressDeltaRows(const BYTE* pSeed, const BYTE* pFirstRow, DWORD cRows, DWORD cbRow, LPBYTE pOut,
                         DWORD cbStride) {
    const unsigned long long cbRaw = static_cast<unsigned long long>(cRows) * cbRow;
    LPBYTE p = pOut;
    const BYTE* pAbove = pSeed;
    const BYTE* pRow = pFirstRow;
    for (DWORD r = 0; r < cRows; ++r) {
        DWORD pos = 0;
        for (;;) {
            DWORD start = pos;
            pos = FirstEqual(pRow, pAbove, pos, cbRow);
            if (pos > start) p = PutRuns(p, pRow + start, pos - start);
            if (pos == cbRow) break;
            start = pos;
            pos = FirstDifferent(pRow, pAbove, pos, cbRow);
            p = PutCount(p, 0x00, 0x3F, pos - start);
            if (pos == cbRow) break;
        }
        *p++ = RASTER_END_OF_ROW;
        if (static_cast<unsigned long long>(p - pOut) > cbRaw) return nullptr;
        // The next row is coded against this source row.
        pAbove = pRow;
        pRow += cbStride;
    }
    return p;
}

void ExtractBitLine(LPBYTE pOut, const BYTE* pRow, DWORD iBitOffset, DWORD cb, DWORD cbRow) {
    const DWORD o = iBitOffset / 8;
    const DWORD s = iBitOffset % 8;
    // Bytes the row does not have read as 0, so a count reaching past the row
    // never reads beyond it.
    auto at = [&](DWORD k) -> BYTE { return k < cbRow ? pRow[k] : 0; };
    if (s == 0) {
        for (DWORD i = 0; i < cb; ++i) pOut[i] = at(o + i);
        return;
    }
    for (DWORD i = 0; i < cb; ++i) {
        BYTE b = static_cast<BYTE>(at(o + i) << s);
        if (i + 1 < cb || o + cb < cbRow) b = static_cast<BYTE>(b | (at(o + i + 1) >> (8 - s)));
        pOut[i] = b;
    }
}
