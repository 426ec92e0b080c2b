// The nibble-packed point coding of clip paths and paths: each step between
// two points costs one to five nibbles per axis, by its size.
#include "clip_region.h"
#include "pdev.h"

namespace {

void PutNibble(CLIPSTATE* pc, BYTE bNibble) {
    if (!pc->bPackHalf) {
        *pc->pPackOut |= static_cast<BYTE>(bNibble << 4);
        pc->bPackHalf = TRUE;
    } else {
        *pc->pPackOut++ |= bNibble & 0x0F;
        pc->bPackHalf = FALSE;
    }
}

// One axis: the difference as a signed 16-bit value, by its magnitude one
// nibble (0-4), or a lead nibble 5, 6 or 7 and one, two or four nibbles;
// 8 is added to the first nibble for a negative difference. A difference of
// -32768 is coded as 15 and the four nibbles 8 0 0 0.
DWORD PackAxis(CLIPSTATE* pc, LONG lTo, LONG lFrom) {
    const LONG d = static_cast<SHORT>(static_cast<WORD>(lTo - lFrom));
    const BYTE bSign = d < 0 ? 8 : 0;
    const DWORD m = static_cast<DWORD>(d < 0 ? -d : d);
    if (m <= 4) {
        PutNibble(pc, static_cast<BYTE>(bSign | m));
        return 4;
    }
    if (m <= 15) {
        PutNibble(pc, static_cast<BYTE>(bSign | 5));
        PutNibble(pc, static_cast<BYTE>(m));
        return 8;
    }
    if (m <= 255) {
        PutNibble(pc, static_cast<BYTE>(bSign | 6));
        PutNibble(pc, static_cast<BYTE>(m >> 4));
        PutNibble(pc, static_cast<BYTE>(m & 0xF));
        return 12;
    }
    PutNibble(pc, static_cast<BYTE>(bSign | 7));
    for (int iShift = 12; iShift >= 0; iShift -= 4) PutNibble(pc, static_cast<BYTE>((m >> iShift) & 0xF));
    return 20;
}

}  // namespace

DWORD PackPointDelta(PDEV* pPdev, POINTL ptl, POINTL ptlPrev) {
    CLIPSTATE* pc = &pPdev->clip;
    DWORD cBits = PackAxis(pc, ptl.x, ptlPrev.x);
    return cBits + PackAxis(pc, ptl.y, ptlPrev.y);
}

DWORD PackPathPoints(PDEV* pPdev, DWORD cRecords) {
    CLIPSTATE* pc = &pPdev->clip;
    pc->bPackHalf = FALSE;
    const POINTL ptlZero = {0, 0};
    POINTL ptlCur = ptlZero;
    DWORD cBits = 0;
    for (DWORD i = 0; i < cRecords; ++i) {
        const PACKREC& r = pc->pPackRec[i];
        const POINTL ptl = {r.x, r.y};
        switch (r.bFlag) {
        case PACKREC_FIRST:
            cBits += PackPointDelta(pPdev, ptl, ptlZero);
            ptlCur = ptl;
            break;
        case PACKREC_HEADER:
        case PACKREC_HEADER2: cBits += PackPointDelta(pPdev, ptl, ptlZero); break;
        case PACKREC_END: cBits += PackPointDelta(pPdev, ptlZero, ptlZero); break;
        default:
            cBits += PackPointDelta(pPdev, ptl, ptlCur);
            ptlCur = ptl;
            break;
        }
    }
    pPdev->cmd.ptlPen = ptlCur;
    pc->bPackHalf = FALSE;
    return cBits;
}
