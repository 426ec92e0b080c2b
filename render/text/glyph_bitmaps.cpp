// Glyph bitmaps on the host: the column coding (image data type 0x10) that
// downloads and glyph images share, the pixel doubling of the 200 and 300
// dpi grids, scaling down by pixel repeat maps, and the quarter turn of a
// glyph for a turned N-up cell. Every block comes from the PDEV's ALLOCLIST.
#include <cstring>

#include "alloc_list.h"
#include "glyph_download.h"
#include "pdev.h"

namespace {

// Converts 1-bit glyph bitmaps, whose leftmost pixel is the high bit of a byte, into the forms the
// glyph writers send. Scaling comes first, with BuildPixelRepeatMap called once per axis and both
// maps given to ScaleMonoBitmap; DoubleGlyphBitmap or TurnGlyphBitmap may follow, and
// CodeGlyphColumns is last because its output is no longer a plain bitmap. The functions that
// return a block hand it to the caller, who frees it through the same ALLOCLIST. Null means
// failure and leaves nothing to free.
void PutBigEndian32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}

void PutBigEndian16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}

// The two bitmap bytes of column c in a row of b bytes (the last column of
// an odd b is padded with 0).
WORD ColumnWord(const BYTE* pRow, LONG b, LONG c) {
    // The caller keeps 2 * c below b. With b = 3, column 1 has byte 2 as its high half and the
    // padding 0 as its low half.
    const BYTE hi = pRow[2 * c];
    const BYTE lo = 2 * c + 1 < b ? pRow[2 * c + 1] : 0;
    return static_cast<WORD>(hi << 8 | lo);
}

// For x = 10 this tests 0x20 in byte 1.
BOOL GetBit(const BYTE* pRow, LONG x) { return (pRow[x >> 3] & (0x80 >> (x & 7))) != 0; }

}  // namespace

// Cuts the bitmap into columns 16 pixels wide and stores a row's word only where it differs from
// the row above; mask bits mark the stored rows. The block is four zero bytes, width and height,
// one offset per column, then the columns. One pass measures and a second writes, and both must
// apply the same test for a stored row or the writes would outgrow the block.
LPBYTE CodeGlyphColumns(PDEV* pPdev, const BYTE* pBits, LONG cx, LONG cy, LONG cbRow, DWORD* pcb, DWORD* pcColumns) {
    if (cx < 1 || cy < 1 || cy > 0xFFFF || pBits == nullptr) return nullptr;
    // For 20 x 40 pixels: 3 bytes a row, 2 columns and 2 masks per column.
    const LONG b = (cx + 7) / 8, c = (b + 1) / 2, masks = (cy + 31) / 32;
    // The width sent is the rounded 16 * c, so that is what must fit in 16 bits. A row shorter
    // than b would make the reads run on into the next one.
    if (16 * c > 0xFFFF || b > cbRow) return nullptr;
    // Sizes first: a column holds its masks, its stored rows and a pad.
    ULONGLONG cbAll = 8 + 4ULL * c;
    for (LONG col = 0; col < c; ++col) {
        LONG stored = 0;
        WORD wPrev = 0;
        for (LONG y = 0; y < cy; ++y) {
            const WORD w = ColumnWord(pBits + static_cast<size_t>(y) * cbRow, b, col);
            // Row 0 is stored regardless: wPrev starts at 0, and a blank first row would otherwise
            // count as a repeat.
            if (y == 0 || w != wPrev) ++stored;
            wPrev = w;
        }
        // An odd number of words gets two bytes more, which keeps the next column on a 4-byte
        // boundary.
        cbAll += 4ULL * masks + 2ULL * stored + ((stored & 1) ? 2 : 0);
    }
    if (cbAll > 0x7FFFFFFF) return nullptr;
    LPBYTE pOut = static_cast<LPBYTE>(AllocListAlloc(pPdev->pAllocList, static_cast<DWORD>(cbAll)));
    if (pOut == nullptr) return nullptr;
    // The masks are built with OR, and the first four bytes and the pads are not written later, so
    // the block must start as zeros.
    memset(pOut, 0, static_cast<size_t>(cbAll));
    PutBigEndian16(pOut + 4, static_cast<WORD>(16 * c));
    PutBigEndian16(pOut + 6, static_cast<WORD>(cy));
    DWORD at = 8 + 4 * static_cast<DWORD>(c);
    for (LONG col = 0; col < c; ++col) {
        // Offsets count 4-byte units from the start of the block: with 2 columns the first lies at
        // byte 16 and is entered as 4.
        PutBigEndian32(pOut + 8 + 4 * col, at / 4);
        BYTE* pMasks = pOut + at;
        at += 4 * masks;
        LONG stored = 0;
        WORD wPrev = 0;
        for (LONG y = 0; y < cy; ++y) {
            const WORD w = ColumnWord(pBits + static_cast<size_t>(y) * cbRow, b, col);
            if (y != 0 && w == wPrev) continue;
            wPrev = w;
            // Bit (r mod 32) of mask r div 32, the masks big-endian.
            BYTE* pMask = pMasks + 4 * (y / 32);
            // Row 35 falls in mask 1 as bit 3, so the last byte of that mask gets 0x08; row 9 sets
            // 0x02 in the third byte of mask 0.
            const int bit = y % 32;
            pMask[3 - bit / 8] |= static_cast<BYTE>(1 << (bit % 8));
            PutBigEndian16(pOut + at, w);
            at += 2;
            ++stored;
        }
        if (stored & 1) at += 2;
    }
    *pcb = at;
    if (pcColumns) *pcColumns = static_cast<DWORD>(c);
    return pOut;
}

// Makes each pixel a 2 x 2 square, so the result has twice the row bytes and twice the rows. The
// input rows must be packed at cbRow bytes.
LPBYTE DoubleGlyphBitmap(PDEV* pPdev, const BYTE* pBits, LONG cbRow, LONG cy) {
    if (cbRow < 1 || cy < 1) return nullptr;
    const ULONGLONG cb = 4ULL * cbRow * cy;
    if (cb > 0x7FFFFFFF) return nullptr;
    LPBYTE pOut = static_cast<LPBYTE>(AllocListAlloc(pPdev->pAllocList, static_cast<DWORD>(cb)));
    if (pOut == nullptr) return nullptr;
    for (LONG y = 0; y < cy; ++y) {
        BYTE* pRow = pOut + static_cast<size_t>(2 * y) * 2 * cbRow;
        for (LONG i = 0; i < cbRow; ++i) {
            const BYTE v = pBits[static_cast<size_t>(y) * cbRow + i];
            BYTE hi = 0, lo = 0;
            // The high four bits fill the first output byte and the low four the second, each bit
            // becoming a pair: 0xA0 gives 0xCC and 0x00.
            for (int k = 0; k < 4; ++k) {
                if (v & (0x80 >> k)) hi |= static_cast<BYTE>(0xC0 >> (2 * k));
                if (v & (0x08 >> k)) lo |= static_cast<BYTE>(0xC0 >> (2 * k));
            }
            pRow[2 * i] = hi;
            pRow[2 * i + 1] = lo;
        }
        memcpy(pRow + 2 * cbRow, pRow, static_cast<size_t>(2 * cbRow));
    }
    return pOut;
}

// Says for each target pixel where its source pixels start and how many there are. The remainder
// is carried along, so uneven zooms spread out: at 75 percent, 8 source pixels go to 6 targets as
// 1, 1, 2, 1, 1, 2. Zooms above 100 are refused, since a target takes at least one source pixel.
REPEATENTRY* BuildPixelRepeatMap(PDEV* pPdev, WORD wZoom, LONG lSource, LONG lTarget) {
    if (wZoom == 0 || wZoom > 100 || lTarget < 1 || lSource < 1 || lTarget > 0xFFFF || lSource > 0xFFFF) return nullptr;
    REPEATENTRY* pMap = static_cast<REPEATENTRY*>(
        AllocListAlloc(pPdev->pAllocList, static_cast<DWORD>((lTarget + 1) * sizeof(REPEATENTRY))));
    if (pMap == nullptr) return nullptr;
    LONG carry = 100 - wZoom, sum = 0;
    for (LONG i = 0; i < lTarget; ++i) {
        LONG count = carry / wZoom + 1;
        carry += 100 - count * wZoom;
        pMap[i].count = static_cast<WORD>(count);
        pMap[i].start = static_cast<WORD>(sum < 0xFFFF ? sum : 0xFFFF);
        sum += count;
    }
    // The last target pixel takes what is left, so the counts add up to the
    // source (at least one pixel, and never past its end).
    LONG last = pMap[lTarget - 1].count + (lSource - sum);
    // At 50 percent with 11 source and 5 target pixels the five counts of 2 reach 10, and the last
    // becomes 3.
    if (last < 1) last = 1;
    pMap[lTarget - 1].count = static_cast<WORD>(last);
    // The extra entry with count 0 ends the map; ScaleMonoBitmap stops at it.
    pMap[lTarget].count = 0;
    pMap[lTarget].start = 0;
    return pMap;
}

// A target pixel is black when a black source pixel is found in its share, so thin strokes survive
// the reduction. Bits are set and not cleared here, so pTarget must arrive zeroed, with rows of
// (cxTarget + 7) / 8 bytes.
BOOL ScaleMonoBitmap(PDEV* pPdev, const BYTE* pSrc, LONG cbSrcRow, LONG cxSrc, LONG cySrc, LONG cxTarget, LONG cyTarget,
                     BYTE* pTarget, const REPEATENTRY* pMapX, const REPEATENTRY* pMapY) {
    BYTE* pOr = static_cast<BYTE*>(AllocListAlloc(pPdev->pAllocList, static_cast<DWORD>(cbSrcRow)));
    if (pOr == nullptr) return FALSE;
    const LONG cbTarget = (cxTarget + 7) / 8;
    for (LONG ty = 0; ty < cyTarget && pMapY[ty].count != 0; ++ty) {
        // Gathers the source rows of this target row into one, so the horizontal step below reads
        // a single row.
        memset(pOr, 0, static_cast<size_t>(cbSrcRow));
        for (LONG k = 0; k < pMapY[ty].count; ++k) {
            const LONG sy = pMapY[ty].start + k;
            // A map can point beyond the source when its last entry was raised to one pixel; such
            // rows are not read.
            if (sy >= cySrc) break;
            for (LONG i = 0; i < cbSrcRow; ++i) pOr[i] |= pSrc[static_cast<size_t>(sy) * cbSrcRow + i];
        }
        BYTE* pRow = pTarget + static_cast<size_t>(ty) * cbTarget;
        for (LONG tx = 0; tx < cxTarget && pMapX[tx].count != 0; ++tx) {
            BOOL bOn = FALSE;
            // The search ends at the first black pixel and looks at no more than 16 source pixels.
            for (LONG k = 0; k < pMapX[tx].count && k < 16 && !bOn; ++k) {
                const LONG sx = pMapX[tx].start + k;
                if (sx >= cxSrc) break;
                bOn = GetBit(pOr, sx);
            }
            if (bOn) pRow[tx >> 3] |= static_cast<BYTE>(0x80 >> (tx & 7));
        }
    }
    AllocListFree(pPdev->pAllocList, pOr);
    return TRUE;
}

// Turns the glyph a quarter counterclockwise: the top left corner goes to the bottom left. The
// source rows must be packed at (cx + 7) / 8 bytes.
LPBYTE TurnGlyphBitmap(PDEV* pPdev, const BYTE* pBits, LONG cx, LONG cy) {
    if (cx < 1 || cy < 1) return nullptr;
    const LONG b = (cx + 7) / 8, cbOut = (cy + 7) / 8, rows = 8 * b;
    const ULONGLONG cb = static_cast<ULONGLONG>(rows) * cbOut;
    if (cb > 0x7FFFFFFF) return nullptr;
    LPBYTE pOut = static_cast<LPBYTE>(AllocListAlloc(pPdev->pAllocList, static_cast<DWORD>(cb)));
    if (pOut == nullptr) return nullptr;
    memset(pOut, 0, static_cast<size_t>(cb));
    for (LONG y = 0; y < cy; ++y)
        for (LONG x = 0; x < cx; ++x)
            if (GetBit(pBits + static_cast<size_t>(y) * b, x)) {
                // The output height is cx rounded up to whole bytes, so padding turns into blank
                // rows at the top: with cx = 10 there are 16 rows, x = 0 lands in row 15 and x = 9
                // in row 6.
                const LONG r = rows - 1 - x;
                pOut[static_cast<size_t>(r) * cbOut + (y >> 3)] |= static_cast<BYTE>(0x80 >> (y & 7));
            }
    return pOut;
}
