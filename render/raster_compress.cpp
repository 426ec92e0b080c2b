// The codings of the raster image command's data: run-length codes of a byte
// span (CompressRuns), the delta-row coding of whole images against the row
// above (CompressDeltaRows), and the scan-line copier the blit writers use.
#include "raster.h"

namespace {

// Count codes of 63 or more: the lead byte, one 0xFF per 255 beyond 63, and
// the remainder. Below 63 the count is added to the base code.
LPBYTE PutCount(LPBYTE pOut, BYTE bBase, BYTE bLong, DWORD n) {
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

DWORD CompressRuns(LPBYTE pOut, const BYTE* pIn, DWORD cb) {
    LPBYTE p = pOut;
    DWORD i = 0;
    while (i < cb) {
        if (cb - i == 1) {
            *p++ = 0x41;
            *p++ = pIn[i];
            break;
        }
        if (pIn[i] == pIn[i + 1]) {
            DWORD j = i + 2;
            while (j < cb && pIn[j] == pIn[i]) ++j;
            p = PutCount(p, 0x80, 0xBF, j - i);
            *p++ = pIn[i];
            i = j;
            continue;
        }
        // A literal ends before a pair of equal bytes, which starts the next repeat.
        DWORD j = i + 2;
        while (j < cb && pIn[j] != pIn[j - 1]) ++j;
        DWORD end = j < cb ? j - 1 : cb;
        p = PutCount(p, 0x40, 0x7F, end - i);
        for (DWORD k = i; k < end; ++k) *p++ = pIn[k];
        i = end;
    }
    return static_cast<DWORD>(p - pOut);
}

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
            while (pos < cbRow && pRow[pos] != pAbove[pos]) ++pos;
            if (pos > start) p += CompressRuns(p, pRow + start, pos - start);
            if (pos == cbRow) break;
            start = pos;
            while (pos < cbRow && pRow[pos] == pAbove[pos]) ++pos;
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
