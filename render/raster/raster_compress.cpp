// The codings of the raster image command's data: run-length codes of a byte
// span (CompressRuns), the delta-row coding of whole images against the row
// above (CompressDeltaRows), the scan-line copier the blit writers use, and
// the inversion of image bytes.
//
// Both codings work from bit masks of 64 bytes at a time, made 16 bytes per
// instruction where the machine has them: which bytes equal the byte above
// them, and which equal the byte after them. A span's end is then a bit scan,
// not a byte loop, and a row's changed and unchanged spans are read off the
// edges of its mask words.
#include "raster.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The inverse of n bytes at s written to d, a word at a time; d may be s.
inline void InvertInto(LPBYTE d, const BYTE* s, DWORD n) {
    DWORD k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t w;
        memcpy(&w, s + k, 8);
        w = ~w;
        memcpy(d + k, &w, 8);
    }
    for (; k < n; ++k) d[k] = static_cast<BYTE>(~s[k]);
}

}  // namespace

void InvertBytes(LPBYTE pb, DWORD cb) { InvertInto(pb, pb, cb); }

namespace {

// Bit j: a[k0 + j] == b[k0 + j], for the k0 + j below n; the bits from n on
// are 0.
inline uint64_t EqualBits(const BYTE* a, const BYTE* b, DWORD k0, DWORD n) {
    const DWORD m = n - k0 < 64 ? n - k0 : 64;
    uint64_t bits = 0;
    DWORD j = 0;
#if defined(__SSE2__)
    for (; j + 16 <= m; j += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k0 + j));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k0 + j));
        bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)))) << j;
    }
#endif
    for (; j < m; ++j) bits |= static_cast<uint64_t>(a[k0 + j] == b[k0 + j]) << j;
    return bits;
}

// Bit j: p[j + 1] == p[j], for j below 16 (p[16] is read).
inline uint64_t PairBits16(const BYTE* p) {
#if defined(__SSE2__)
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
#else
    return EqualBits(p + 1, p, 0, 16);
#endif
}

// A forward scan of the bytes where a[k] == b[k], k below n, one block of 64
// bytes of the mask held at a time. Positions asked for should not go back
// by more than a block, or the block is made again.
struct EqualScan {
    const BYTE* a;
    const BYTE* b;
    DWORD n;
    DWORD k0 = 0xFFFFFFFF;
    uint64_t bits = 0;

    // The first k >= i below limit (at most n) where a[k] == b[k] is bEqual;
    // limit when there is none.
    inline __attribute__((always_inline)) DWORD Next(DWORD i, bool bEqual, DWORD limit) {
        while (i < limit) {
            const DWORD base = i & ~63u;
            if (base != k0) {
                k0 = base;
                bits = EqualBits(a, b, base, n);
            }
            const uint64_t x = (bEqual ? bits : ~bits) & (~0ull << (i - base));
            if (x != 0) {
                const DWORD k = base + static_cast<DWORD>(__builtin_ctzll(x));
                return k < limit ? k : limit;
            }
            i = base + 64;
        }
        return limit;
    }
};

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

// n bytes from s to d (which do not overlap), in a few whole-word moves that
// write nothing beyond d + n.
inline void CopyBytes(LPBYTE d, const BYTE* s, DWORD n) {
    if (n >= 8) {
        for (DWORD k = 0; k + 8 < n; k += 8) memcpy(d + k, s + k, 8);
        memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        memcpy(d, s, 4);
        memcpy(d + n - 4, s + n - 4, 4);
    } else if (n > 0) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
}

// n bytes of the input as the codes carry them: the bytes themselves, or
// their inverse when the input holds white as 1.
template <bool bInvert>
inline BYTE Coded(BYTE b) {
    return bInvert ? static_cast<BYTE>(~b) : b;
}
template <bool bInvert>
inline void Put16(LPBYTE d, const BYTE* s) {
    uint64_t w[2];
    memcpy(w, s, 16);
    if (bInvert) w[0] = ~w[0], w[1] = ~w[1];
    memcpy(d, w, 16);
}
template <bool bInvert>
inline void PutBytes(LPBYTE d, const BYTE* s, DWORD n) {
    if (bInvert)
        InvertInto(d, s, n);
    else
        CopyBytes(d, s, n);
}

// The run-length codes of pIn[s, e) at p; the position after them. pairs
// scans pIn[k + 1] == pIn[k]; the input may be read up to cbIn, and output
// before pRoomy has 17 bytes of room after it.
template <bool bInvert>
inline __attribute__((always_inline)) LPBYTE PutRuns(LPBYTE p, const BYTE* pIn, DWORD cbIn, EqualScan& pairs, DWORD s,
                                                     DWORD e, const BYTE* pRoomy) {
    DWORD i = s;
    while (i < e) {
        if (e - i == 1) {
            *p++ = 0x41;
            *p++ = Coded<bInvert>(pIn[i]);
            break;
        }
        if (pIn[i] == pIn[i + 1]) {
            // A repeat to the first byte that differs from the one before it.
            const DWORD j = pairs.Next(i + 1, false, e - 1) + 1;
            p = PutCount(p, 0x80, 0xBF, j - i);
            *p++ = Coded<bInvert>(pIn[i]);
            i = j;
            continue;
        }
        // A literal ends before a pair of equal bytes, which starts the next
        // repeat.
        const DWORD k = pairs.Next(i + 1, true, e - 1);
        const DWORD end = k < e - 1 ? k : e;
        const DWORD n = end - i;
        if (n <= 16 && p < pRoomy && i + 16 <= cbIn) {
            // Mostly a few bytes: one 16-byte move, its excess written over by
            // the codes that follow.
            *p = static_cast<BYTE>(0x40 + n);
            Put16<bInvert>(p + 1, pIn + i);
            p += 1 + n;
        } else {
            p = PutCount(p, 0x40, 0x7F, n);
            PutBytes<bInvert>(p, pIn + i, n);
            p += n;
        }
        i = end;
    }
    return p;
}

}  // namespace

DWORD CompressRuns(LPBYTE pOut, const BYTE* pIn, DWORD cb) {
    EqualScan pairs{pIn + 1, pIn, cb > 0 ? cb - 1 : 0};
    return static_cast<DWORD>(PutRuns<false>(pOut, pIn, cb, pairs, 0, cb, nullptr) - pOut);
}

namespace {

// The codes of one row against the row above: its spans between the places
// where a byte starts or stops being equal to the one above, found a mask
// word (64 bytes) at a time. Changed spans of up to 16 bytes with no two
// equal bytes side by side, most of them in text, are a literal written with
// one 16-byte move; the rest go through PutRuns.
template <bool bInvert>
LPBYTE PutDeltaRow(LPBYTE p, const BYTE* pRow, const BYTE* pAbove, DWORD cbRow, const BYTE* pRoomy) {
    EqualScan pairs{pRow + 1, pRow, cbRow > 0 ? cbRow - 1 : 0};
    DWORD start = 0;        // of the span being gathered
    bool bChanged = false;  // it differs from the row above; before the row counts as unchanged
    uint64_t carry = 1;     // the mask bit before the word
    for (DWORD k0 = 0; k0 < cbRow; k0 += 64) {
        const uint64_t same = EqualBits(pRow, pAbove, k0, cbRow);
        uint64_t edges = same ^ ((same << 1) | carry);
        carry = same >> 63;
        if (cbRow - k0 < 64) edges &= (1ull << (cbRow - k0)) - 1;
        while (edges != 0) {
            const DWORD q = k0 + static_cast<DWORD>(__builtin_ctzll(edges));
            edges &= edges - 1;
            if (!bChanged) {
                if (q > start) p = PutCount(p, 0x00, 0x3F, q - start);
            } else {
                const DWORD n = q - start;
                uint64_t pairsIn = 1;
                if (n <= 16 && start + 17 <= cbRow && p < pRoomy) {
                    pairsIn = PairBits16(pRow + start) & ((1ull << (n - 1)) - 1);
                }
                if (pairsIn == 0) {
                    *p = static_cast<BYTE>(0x40 + n);
                    Put16<bInvert>(p + 1, pRow + start);
                    p += 1 + n;
                } else {
                    p = PutRuns<bInvert>(p, pRow, cbRow, pairs, start, q, pRoomy);
                }
            }
            start = q;
            bChanged = !bChanged;
        }
    }
    if (cbRow > start) {
        p = bChanged ? PutRuns<bInvert>(p, pRow, cbRow, pairs, start, cbRow, pRoomy)
                     : PutCount(p, 0x00, 0x3F, cbRow - start);
    }
    *p++ = RASTER_END_OF_ROW;
    return p;
}

}  // namespace

LPBYTE CompressDeltaRows(const BYTE* pSeed, const BYTE* pFirstRow, DWORD cRows, DWORD cbRow, LPBYTE pOut,
                         DWORD cbStride, BOOL bInvert) {
    const unsigned long long cbRaw = static_cast<unsigned long long>(cRows) * cbRow;
    // The output holds cbRow + 2 x cbRaw bytes: below pRoomy, 17 bytes may be
    // written at once.
    const unsigned long long cbOut = cbRow + 2 * cbRaw;
    const BYTE* pRoomy = cbOut > 17 ? pOut + (cbOut - 17) : pOut;
    LPBYTE p = pOut;
    const BYTE* pAbove = pSeed;
    const BYTE* pRow = pFirstRow;
    for (DWORD r = 0; r < cRows; ++r) {
        p = bInvert ? PutDeltaRow<true>(p, pRow, pAbove, cbRow, pRoomy)
                    : PutDeltaRow<false>(p, pRow, pAbove, cbRow, pRoomy);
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
    const DWORD have = o < cbRow ? cbRow - o : 0;  // row bytes from o on
    const BYTE* p = have > 0 ? pRow + o : pRow;
    if (s == 0) {
        const DWORD n = cb < have ? cb : have;
        if (n > 0) memcpy(pOut, p, n);
        if (cb > n) memset(pOut + n, 0, cb - n);
        return;
    }
    // Each output byte from two row bytes; plain loops over the bytes that
    // have both, then the ones at the row's end.
    const DWORD both = have > 0 ? (cb < have - 1 ? cb : have - 1) : 0;
    for (DWORD i = 0; i < both; ++i) pOut[i] = static_cast<BYTE>((p[i] << s) | (p[i + 1] >> (8 - s)));
    for (DWORD i = both; i < cb; ++i) pOut[i] = static_cast<BYTE>(i < have ? p[i] << s : 0);
}
