// The path writers: a path is checked against the 16-bit range of the
// printer's coordinates and the model's point limits, then sent as an
// axis-parallel rectangle, a polyline or polygon of one sub-path (E0, E8,
// E9), several polygons or polylines, or a curve path (EA), packed whenever
// memory allows; curve paths fall back to the mnemonic dialect when memory
// runs short, and strokes beyond 16 bits are clipped on the host.
#include "device_transform.h"
#include "path_paint.h"
#include "qrix_opcodes.h"

#include <initializer_list>

#include "alloc_list.h"
#include "clip_region.h"
#include "command_mode.h"
#include "last_sent.h"
#include "mnemonic_vector.h"
#include "pdev.h"
#include "spool_stream.h"

namespace {

// The first three values are set by the DDI functions. kClosedStroke is set only by
// WritePathObject, when a stroke has a figure to close, and selects the writers' branches that add
// a closing point.
enum PathMode : DWORD { kStroke = 1, kFill = 2, kFillStroke = 3, kClosedStroke = 4 };

// Refused sends the path to the engine, while OutOfMemory makes WritePathObject try the mnemonic
// dialect, which needs no block for its points.
enum class Written { Yes, Refused, OutOfMemory };

BOOL HasState(const PDEV* pPdev, DWORD dw) { return (pPdev->dwDevState & dw) != 0; }

LONG Mul(const PDEV* pPdev) { return HasState(pPdev, PDEVSTATE_DOUBLED) ? 2 : 1; }

// A 28.4 point as page dots, doubled when the job doubles.
POINTL PagePoint(const PDEV* pPdev, const POINTFIX& fx) {
    // The fraction is dropped before the doubling, so doubled coordinates are even: 0x35 (3 5/16)
    // becomes 3, then 6. The shift rounds down, so -8 (half a dot left of zero) becomes -1.
    const LONG m = Mul(pPdev);
    return POINTL{(fx.x >> 4) * m, (fx.y >> 4) * m};
}

// Packed records take these transformed points. The unpacked branches give PagePoint values to
// EmitDevicePoint instead and transform only the remembered pen position.
POINTL DevicePoint(PDEV* pPdev, const POINTFIX& fx) {
    POINTL ptl = PagePoint(pPdev, fx);
    TransformDevicePoint(pPdev, &ptl);
    return ptl;
}

BOOL Fits16(LONG v) { return v >= -32768 && v <= 32767; }

// Walks a path batch by batch. Batches without points are reported too.
struct PathWalk {
    PATHOBJ* ppo;
    PATHDATA pd;
    BOOL bMore = TRUE;
    BOOL bPending = FALSE;  // PD_BEGINSUBPATH seen, its first point not yet
    DWORD cSub = 0;         // sub-paths opened so far
    BOOL bNewSub = FALSE;   // this batch's first point opens a sub-path

    // Restarts the enumeration, which belongs to the PATHOBJ and not to the walk. Two walks over
    // one path therefore cannot be interleaved; one has to be finished or given up before the next
    // begins.
    explicit PathWalk(PATHOBJ* p) : ppo(p), pd() { PATHOBJ_vEnumStart(ppo); }
    BOOL Next() {
        // PATHOBJ_bEnum returns FALSE together with the last batch, which still holds data. Next
        // therefore reports that batch and stops only on the following call.
        if (!bMore) return FALSE;
        pd = PATHDATA{};
        bMore = PATHOBJ_bEnum(ppo, &pd);
        if (!pd.pptfx) pd.count = 0;
        // The flag can arrive on a batch without points and is then kept. Batch 1 with the flag
        // and 0 points, then batch 2 with 3 points: bNewSub is set on batch 2 and cSub becomes 1.
        if (pd.flags & PD_BEGINSUBPATH) bPending = TRUE;
        bNewSub = FALSE;
        // The very first point opens a sub-path even without the flag, so cSub is at least 1
        // whenever a batch has points.
        if (pd.count && (bPending || cSub == 0)) {
            bNewSub = TRUE;
            bPending = FALSE;
            ++cSub;
        }
        return TRUE;
    }
    BOOL Curves() const { return (pd.flags & PD_BEZIERS) != 0; }
};

// n is the number of points and s the number of sub-paths. WritePathObject picks the writer from
// these facts, and the writers size their blocks from n and s.
struct PathFacts {
    DWORD n = 0, s = 0;
    BOOL bCurves = FALSE, bClosed = FALSE, bOpen = FALSE, bCloseFlag = FALSE;
    BOOL bOneBatch = FALSE;  // every point is in the first batch
};

PathFacts CountPath(PATHOBJ* ppo) {
    PathFacts f;
    PathWalk w(ppo);
    DWORD cBatches = 0;
    while (w.Next()) {
        if (w.pd.count) ++cBatches;
        f.n += w.pd.count;
        if (w.Curves()) f.bCurves = TRUE;
        if (w.pd.flags & PD_CLOSEFIGURE) f.bCloseFlag = TRUE;
        // Open or closed is judged where a sub-path ends. bCloseFlag is wider: it notes the close
        // flag on any batch.
        if (w.pd.flags & PD_ENDSUBPATH) {
            if (w.pd.flags & PD_CLOSEFIGURE)
                f.bClosed = TRUE;
            else
                f.bOpen = TRUE;
        }
    }
    f.s = w.cSub;
    f.bOneBatch = cBatches == 1;
    return f;
}

void WriteBytes(PDEV* pPdev, std::initializer_list<BYTE> il) {
    // Eight bytes are the limit of a list; the longest one passed in this file has six.
    BYTE ab[8];
    DWORD c = 0;
    for (BYTE b : il) ab[c++] = b;
    WriteSpoolData(pPdev, ab, c);
}

// The command byte of a drawing command: the sheet carries ink from here.
void WriteCommand(PDEV* pPdev, std::initializer_list<BYTE> il) {
    WriteBytes(pPdev, il);
    pPdev->bSheetBlank = FALSE;
}

// A writer clears these bits when it takes charge of the clip. After WriteRectanglePath a
// CLIPTOREGION bit that is still set has a meaning of its own: the rectangle has yet to be filled.
void ClearRegionBits(PDEV* pPdev) { pPdev->dwDevState &= ~(PDEVSTATE_FILLONLY | PDEVSTATE_CLIPTOREGION); }

// The printer clips to the region, unless a clip path does.
void ClipToBounds(PDEV* pPdev) {
    if (!HasState(pPdev, PDEVSTATE_CLIPPATH)) SetClipRectangle(pPdev, &pPdev->rclClipBounds);
}

// The packing blocks of N records; both or neither (a block that was made is
// freed when the other is missing).
struct PackBlocks {
    PDEV* pPdev;
    LPBYTE pOut = nullptr;
    PACKREC* pRec = nullptr;
    PackBlocks(PDEV* p, DWORD N) : pPdev(p) {
        // Each record gets room for its longest coding, so N must count header and end records as
        // well as points.
        pOut = static_cast<LPBYTE>(AllocListAlloc(p->pAllocList, static_cast<SIZE_T>(N) * PACKREC_MAX_BYTES));
        pRec = static_cast<PACKREC*>(AllocListAlloc(p->pAllocList, static_cast<SIZE_T>(N) * sizeof(PACKREC)));
        if (!pOut || !pRec) Free();
    }
    ~PackBlocks() { Free(); }
    // One pointer is enough to test, because the constructor frees both blocks when either is
    // missing.
    BOOL Ok() const { return pOut != nullptr; }
    // May be called more than once: the pointers are cleared, so the destructor does nothing after
    // an early call.
    void Free() {
        if (pOut) AllocListFree(pPdev->pAllocList, pOut);
        if (pRec) AllocListFree(pPdev->pAllocList, pRec);
        pOut = nullptr;
        pRec = nullptr;
    }
    // Codes r records and writes len32 and the bytes.
    void WritePacked(DWORD r) {
        // The coder finds the blocks through the PDEV. They are lent for this one call and taken
        // back at once, since they are freed when the PackBlocks object ends.
        pPdev->clip.pPackRec = pRec;
        pPdev->clip.pPackOut = pOut;
        const DWORD cb = PackedBytes(PackPathPoints(pPdev, r));
        pPdev->clip.pPackRec = nullptr;
        pPdev->clip.pPackOut = nullptr;
        // The length stands before the data, so all records must be coded before the first of
        // these bytes is written.
        WriteBigEndian32(pPdev, cb);
        WriteSpoolData(pPdev, pOut, cb);
        pPdev->cmd.bPenValid = TRUE;
    }
};

// The narrowing to SHORT loses nothing only because CheckRange has already tested every
// transformed point of the path.
PACKREC Rec(POINTL ptl, BYTE bFlag) { return PACKREC{static_cast<SHORT>(ptl.x), static_cast<SHORT>(ptl.y), bFlag}; }

// A zero-filled list of cWords 16-bit values from the ALLOCLIST.
WORD* AllocWords(PDEV* pPdev, DWORD cWords) {
    return static_cast<WORD*>(AllocListAlloc(pPdev->pAllocList, static_cast<SIZE_T>(cWords) * sizeof(WORD)));
}

// Points per sub-path (cSub entries); FALSE when a batch without points
// comes before the end.
BOOL CountSubpathPoints(PATHOBJ* ppo, WORD* pCounts, DWORD cSub) {
    PathWalk w(ppo);
    while (w.Next()) {
        // Only the last batch may be empty. The counts are added to what the list holds, so it
        // must start as zeros.
        if (w.pd.count == 0 && w.bMore) return FALSE;
        if (w.cSub >= 1 && w.cSub <= cSub) pCounts[w.cSub - 1] = static_cast<WORD>(pCounts[w.cSub - 1] + w.pd.count);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------

BOOL WriteRectanglePath(PDEV* pPdev, PATHOBJ* ppo) {
    PathWalk w(ppo);
    // FALSE means "not a rectangle" and leads to WriteSinglePath. TRUE with CLIPTOREGION still set
    // leaves a rectangle in rclPathRect for WritePathObject to fill; with the bit cleared here
    // nothing more is to be done.
    if (!w.Next() || (w.pd.count != 4 && w.pd.count != 5)) return FALSE;
    POINTL p[5];
    // Page dots without the doubling, the unit that MoveToPoint, FillRectangle and the clip bounds
    // use.
    for (ULONG i = 0; i < w.pd.count; ++i) p[i] = POINTL{w.pd.pptfx[i].x >> 4, w.pd.pptfx[i].y >> 4};
    if (w.pd.count == 5 && (p[4].x != p[0].x || p[4].y != p[0].y)) return FALSE;
    // bUpright has its first edge vertical, bAcross its first edge horizontal. Together they cover
    // both directions round the rectangle from any starting corner.
    const BOOL bUpright = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    const BOOL bAcross = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    if (!bUpright && !bAcross) return FALSE;

    LONG as[4];
    // The sum x + y is smallest at the top left corner and largest at the bottom right, wherever
    // the path starts. Corners (10,20) (10,50) (40,50) (40,20) give 30, 60, 90, 60, so T is
    // (10,20), B is (40,50) and rcl is 10, 20, 41, 51.
    for (int i = 0; i < 4; ++i) as[i] = p[i].x + p[i].y;
    int iMax = 0, iMin = 0;
    for (int i = 1; i < 4; ++i) {
        if (as[i] > as[iMax]) iMax = i;
        if (as[i] < as[iMin]) iMin = i;
    }
    // Both extremes are unique only when width and height are not zero. A flat rectangle has its
    // sums in equal pairs, and a single point has four equal sums.
    BOOL bUniqueMax = TRUE, bUniqueMin = TRUE;
    for (int i = 0; i < 4; ++i) {
        if (i != iMax && as[i] == as[iMax]) bUniqueMax = FALSE;
        if (i != iMin && as[i] == as[iMin]) bUniqueMin = FALSE;
    }
    POINTL T = {}, B = {};
    RECTL rcl = {};
    if (bUniqueMax && bUniqueMin) {
        T = p[iMin];
        B = p[iMax];
        rcl = RECTL{T.x, T.y, B.x + 1, B.y + 1};
    } else if (as[0] == as[1] && as[1] == as[2] && as[2] == as[3]) {
        // A point: one dot, drawn from it to the dot below and to the right.
        pPdev->path.bRectClipSet = 1;
        SetClipRectangle(pPdev, &pPdev->rclClipBounds);
        const POINTL ptl = {p[0].x, p[0].y};
        MoveToPoint(pPdev, &ptl);
        if (!pPdev->path.bFillStroke)
            WriteCommand(pPdev, {QRX_FILL_POLYGON, 0x01, 0x00, 0x01});
        else
            WriteCommand(pPdev, {QRX_POLYLINE, 0x00, 0x00, 0x01});
        // The move takes page dots, but the emitted point must be doubled here. Point (10,20)
        // gives (21,41) when the job doubles and (11,21) otherwise. The pen is recorded only after
        // the transform, as it is kept in printer coordinates.
        POINTL q = {ptl.x * Mul(pPdev) + 1, ptl.y * Mul(pPdev) + 1};
        EmitDevicePoint(pPdev, static_cast<SHORT>(q.x), static_cast<SHORT>(q.y));
        TransformDevicePoint(pPdev, &q);
        pPdev->cmd.ptlPen = q;
        pPdev->cmd.bPenValid = TRUE;
        // Tells WritePathObject that the dot has been drawn and no rectangle waits for a fill.
        pPdev->dwDevState &= ~PDEVSTATE_CLIPTOREGION;
        return TRUE;
    } else {
        // A line: two pairs of equal corner sums.
        int iLow, iHigh;
        // Corners (10,20) (10,20) (40,20) (40,20) give sums 30, 30, 60, 60: iLow is 0 and iHigh is
        // 2, so the line runs from (10,20) to (40,20).
        if (as[0] == as[1] && as[2] == as[3]) {
            iLow = as[0] < as[2] ? 0 : 2;
            iHigh = as[0] < as[2] ? 2 : 0;
        } else if (as[0] == as[3] && as[1] == as[2]) {
            iLow = as[0] < as[1] ? 0 : 1;
            iHigh = as[0] < as[1] ? 1 : 0;
        } else {
            return FALSE;
        }
        T = p[iLow];
        B = p[iHigh];
        rcl = RECTL{T.x, T.y, B.x, B.y};
    }
    // A clip path does the clipping in the printer, so the rectangle stays whole and is not
    // compared with the region's bounds.
    if (HasState(pPdev, PDEVSTATE_CLIPPATH)) {
        pPdev->path.rclPathRect = rcl;
        return TRUE;
    }
    const RECTL& bd = pPdev->rclClipBounds;
    // The bounds' right and bottom are exclusive.
    if (!(bd.left <= B.x && bd.top <= B.y && T.x < bd.right && T.y < bd.bottom)) {
        // The rectangle misses this region. That counts as success, and the cleared bit keeps
        // WritePathObject from filling it.
        pPdev->dwDevState &= ~PDEVSTATE_CLIPTOREGION;
        return TRUE;
    }
    // A plain fill is cut to the region here, so the printer's clip can stay at the whole page and
    // need not change for each region.
    if (pPdev->path.iPathMode == kFill) {
        pPdev->path.rclPathRect =
            RECTL{rcl.left > bd.left ? rcl.left : bd.left, rcl.top > bd.top ? rcl.top : bd.top,
                  rcl.right < bd.right ? rcl.right : bd.right, rcl.bottom < bd.bottom ? rcl.bottom : bd.bottom};
    } else {
        // An outline must not be cut, or edges would appear along the region's border. The printer
        // clips it instead. A line width other than 1 needs that clip even inside the bounds,
        // since a thick edge reaches beyond the rectangle.
        pPdev->path.rclPathRect = rcl;
        const BOOL bInside =
            rcl.left >= bd.left && rcl.top >= bd.top && rcl.right <= bd.right && rcl.bottom <= bd.bottom;
        if (!bInside || pPdev->cmd.LastSent.wLastLineWidth != 1) {
            pPdev->path.bRectClipSet = 1;
            SetClipRectangle(pPdev, &pPdev->rclClipBounds);
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Several sub-paths without curves
// ---------------------------------------------------------------------------

BOOL WriteMultiPolygon(PDEV* pPdev, PATHOBJ* ppo, DWORD s, DWORD n, FLONG flOptions) {
    // One header record for each sub-path and one end record are added to the points: two
    // triangles give 6 + 2 + 1 = 9. The count travels as 16 bits, hence the second limit.
    const DWORD N = n + s + 1;
    if (N > pPdev->limits.cMaxPathPoints || N > 0xFFFF) return FALSE;
    WORD* pCounts = AllocWords(pPdev, s);
    if (!pCounts) {
        ClearRegionBits(pPdev);
        return FALSE;
    }
    if (!CountSubpathPoints(ppo, pCounts, s)) {
        AllocListFree(pPdev->pAllocList, pCounts);
        return FALSE;
    }
    ClearRegionBits(pPdev);
    ClipToBounds(pPdev);
    const BOOL bWinding = (flOptions & FP_WINDINGMODE) != 0;
    const BYTE bOp = pPdev->path.iPathMode == kFill ? QRX_FILL_POLYGON : QRX_FILL_OUTLINE_POLYGON;
    PackBlocks pb(pPdev, N);
    if (pb.Ok()) {
        DWORD r = 0;
        PathWalk w(ppo);
        while (w.Next()) {
            for (ULONG i = 0; i < w.pd.count; ++i) {
                // bNewSub holds for the whole batch, so the index is tested too; otherwise every
                // point would get a header.
                if (i == 0 && w.bNewSub)
                    pb.pRec[r++] = PACKREC{0, static_cast<SHORT>(pCounts[w.cSub - 1]), PACKREC_HEADER};
                const BOOL bFirst = i == 0 && w.bNewSub;
                pb.pRec[r++] = Rec(DevicePoint(pPdev, w.pd.pptfx[i]), bFirst ? PACKREC_FIRST : PACKREC_POINT);
            }
        }
        pb.pRec[r++] = PACKREC{0, 0, PACKREC_END};
        // Bit 0x80 marks several sub-paths, 0x20 packed data and 0x01 the winding rule.
        // WriteSinglePath uses the same bytes without 0x80.
        WriteCommand(pPdev, {bOp, static_cast<BYTE>(bWinding ? 0xA1 : 0xA0)});
        WriteBigEndian16(pPdev, static_cast<WORD>(N));
        pb.WritePacked(r);
    } else {
        WriteCommand(pPdev, {bOp, static_cast<BYTE>(bWinding ? 0x81 : 0x80)});
        WriteBigEndian16(pPdev, static_cast<WORD>(N));
        PathWalk w(ppo);
        POINTL ptlLast = {};
        while (w.Next()) {
            for (ULONG i = 0; i < w.pd.count; ++i) {
                if (i == 0 && w.bNewSub) {
                    // The unpacked layout mirrors the records: a zero word and the count before
                    // each sub-path, then four zero bytes at the end. For two triangles that is
                    // again nine pairs of words, so N is right for both forms.
                    WriteBigEndian16(pPdev, 0);
                    WriteBigEndian16(pPdev, pCounts[w.cSub - 1]);
                }
                ptlLast = PagePoint(pPdev, w.pd.pptfx[i]);
                EmitDevicePoint(pPdev, static_cast<SHORT>(ptlLast.x), static_cast<SHORT>(ptlLast.y));
            }
        }
        WriteBigEndian32(pPdev, 0);
        // TransformPenPosition works on the stored pen, so the last page point is stored first and
        // turned into printer coordinates in place.
        pPdev->cmd.ptlPen = ptlLast;
        TransformPenPosition(pPdev);
        pPdev->cmd.bPenValid = TRUE;
    }
    AllocListFree(pPdev->pAllocList, pCounts);
    return TRUE;
}

BOOL WriteMultiPolyline(PDEV* pPdev, PATHOBJ* ppo, DWORD s, DWORD n) {
    if (3 * s + n > 65536) return FALSE;
    const BOOL bClosed = pPdev->path.iPathMode == kClosedStroke;
    // Each sub-path has two header records, and a closed stroke adds one closing point to each.
    // Two closed triangles give 6 + 4 + 2 = 12.
    const DWORD N = n + 2 * s + (bClosed ? s : 0);
    WORD* pCounts = AllocWords(pPdev, s);
    if (!pCounts) {
        ClearRegionBits(pPdev);
        return FALSE;
    }
    CountSubpathPoints(ppo, pCounts, s);
    // Too many records for one command is no refusal here: the other branch sends each sub-path as
    // a polyline command of its own.
    const BOOL bPackable = N <= pPdev->limits.cMaxCurvePoints && N <= 0xFFFF;
    ClearRegionBits(pPdev);
    ClipToBounds(pPdev);
    PackBlocks pb(pPdev, bPackable ? N : 0);
    BOOL bOk = TRUE;
    if (bPackable && pb.Ok()) {
        DWORD r = 0;
        PathWalk w(ppo);
        POINTL ptlFirst = {}, ptlLast = {};
        while (w.Next()) {
            for (ULONG i = 0; i < w.pd.count; ++i) {
                const POINTL ptl = DevicePoint(pPdev, w.pd.pptfx[i]);
                if (i == 0 && w.bNewSub) {
                    // The announced count includes the closing point added after the sub-path's
                    // last batch.
                    const DWORD c = pCounts[w.cSub - 1] + (bClosed ? 1u : 0u);
                    pb.pRec[r++] = PACKREC{0, 1, PACKREC_HEADER};
                    pb.pRec[r++] = PACKREC{0, static_cast<SHORT>(c), PACKREC_HEADER2};
                    pb.pRec[r++] = Rec(ptl, PACKREC_FIRST);
                    ptlFirst = ptl;
                } else {
                    pb.pRec[r++] = Rec(ptl, PACKREC_POINT);
                }
                ptlLast = ptl;
            }
            // The closing point of a closed stroke's sub-path.
            if (bClosed && (w.pd.flags & (PD_CLOSEFIGURE | PD_ENDSUBPATH)) && w.cSub)
                pb.pRec[r++] = Rec((w.pd.flags & PD_CLOSEFIGURE) ? ptlFirst : ptlLast, PACKREC_POINT);
        }
        // N has been fixed as the count to send, and no command byte has gone out yet. This is the
        // last place to back out without leaving a partial command in the spool.
        if (r != N) {
            // An enumeration that ended early, or a sub-path that was not ended.
            bOk = FALSE;
        } else {
            WriteCommand(pPdev, {QRX_PATH, 0x80});
            WriteBigEndian16(pPdev, static_cast<WORD>(N));
            pb.WritePacked(r);
        }
    } else {
        // The unpacked branch needs neither block; a lone block has been freed by the constructor
        // already.
        pb.Free();
        PathWalk w(ppo);
        POINTL ptlFirst = {}, ptlPage = {};
        while (w.Next()) {
            for (ULONG i = 0; i < w.pd.count; ++i) {
                ptlPage = PagePoint(pPdev, w.pd.pptfx[i]);
                if (i == 0 && w.bNewSub) {
                    ptlFirst = ptlPage;
                    const POINTL ptlMove = {w.pd.pptfx[i].x >> 4, w.pd.pptfx[i].y >> 4};
                    MoveToPoint(pPdev, &ptlMove);
                    // The move supplies the start point, so it is not counted. A triangle gives 2
                    // when open and 3 when closed.
                    const WORD c = static_cast<WORD>(pCounts[w.cSub - 1] - 1 + (bClosed ? 1 : 0));
                    WriteCommand(pPdev, {QRX_POLYLINE, 0x00});
                    WriteBigEndian16(pPdev, c);
                    continue;
                }
                EmitDevicePoint(pPdev, static_cast<SHORT>(ptlPage.x), static_cast<SHORT>(ptlPage.y));
                // The pen follows every point, so it is up to date when the next sub-path's move
                // is made.
                pPdev->cmd.ptlPen = ptlPage;
                TransformPenPosition(pPdev);
            }
            if (bClosed && (w.pd.flags & (PD_CLOSEFIGURE | PD_ENDSUBPATH)) && w.cSub) {
                // Every sub-path was announced with one point more. One that ends without the
                // close flag repeats its last point, which keeps the count true and adds no
                // visible edge.
                const POINTL q = (w.pd.flags & PD_CLOSEFIGURE) ? ptlFirst : ptlPage;
                EmitDevicePoint(pPdev, static_cast<SHORT>(q.x), static_cast<SHORT>(q.y));
                pPdev->cmd.ptlPen = q;
                TransformPenPosition(pPdev);
            }
        }
        pPdev->cmd.bPenValid = TRUE;
    }
    AllocListFree(pPdev->pAllocList, pCounts);
    return bOk;
}

// ---------------------------------------------------------------------------
// Curve paths
// ---------------------------------------------------------------------------

BYTE PathModeByte(const PDEV* pPdev, FLONG flOptions) {
    // The codes differ from iPathMode: a fill is 2, but a fill with stroke is 1. The winding bit
    // is left to the fills; a closed stroke has 0x10 whatever flOptions says. WriteBezierPath adds
    // 0x80 for packed data.
    const BYTE bWinding = (flOptions & FP_WINDINGMODE) ? 0x10 : 0x00;
    switch (pPdev->path.iPathMode) {
    case kClosedStroke: return 0x10;
    case kFill: return static_cast<BYTE>(0x02 | bWinding);
    case kFillStroke: return static_cast<BYTE>(0x01 | bWinding);
    default: return 0x00;
    }
}

Written WriteBezierPath(PDEV* pPdev, PATHOBJ* ppo, DWORD s, FLONG flOptions) {
    // Coded points of each sub-path: its first point, each further curve
    // point once and each further line point three times (a straight cubic).
    DWORD cCoded = 0;
    {
        PathWalk w(ppo);
        while (w.Next()) {
            if (w.pd.count == 0) continue;
            // The opening point is counted by itself. A sub-path of a start point, two line points
            // and three curve points gives 1 + 2 * 3 + 3 = 10 coded points, and N is 12 with its
            // two headers.
            const DWORD k = w.bNewSub ? w.pd.count - 1 : w.pd.count;
            cCoded += (w.bNewSub ? 1 : 0) + k * (w.Curves() ? 1 : 3);
        }
    }
    const DWORD N = 2 * s + cCoded;
    // Too large a path goes to the engine, since no fallback is tried for Refused. A missing count
    // list goes to the mnemonic writer instead.
    if (N > pPdev->limits.cMaxCurvePoints || N > 0xFFFF) return Written::Refused;
    WORD* pCounts = AllocWords(pPdev, s);
    if (!pCounts) return Written::OutOfMemory;
    {
        PathWalk w(ppo);
        while (w.Next()) {
            if (w.pd.count == 0 || w.cSub == 0 || w.cSub > s) continue;
            const DWORD k = w.bNewSub ? w.pd.count - 1 : w.pd.count;
            // The same sum as for cCoded, split by sub-path. Both must change together, or the
            // header counts no longer add up to N.
            pCounts[w.cSub - 1] =
                static_cast<WORD>(pCounts[w.cSub - 1] + (w.bNewSub ? 1 : 0) + k * (w.Curves() ? 1 : 3));
        }
    }
    ClearRegionBits(pPdev);
    ClipToBounds(pPdev);
    const BYTE bMode = PathModeByte(pPdev, flOptions);
    PackBlocks pb(pPdev, N);
    if (pb.Ok()) {
        DWORD r = 0;
        PathWalk w(ppo);
        // The tests against N keep a second enumeration that yields more points from running past
        // the block. One that yields fewer is caught by the comparison after the loop.
        while (w.Next() && r < N) {
            for (ULONG i = 0; i < w.pd.count && r < N; ++i) {
                const POINTL ptl = DevicePoint(pPdev, w.pd.pptfx[i]);
                if (i == 0 && w.bNewSub) {
                    pb.pRec[r++] = PACKREC{0, 1, PACKREC_HEADER};
                    // The first value is 1 for a sub-path of curves and 0 for the lines of
                    // WriteMultiPolyline.
                    pb.pRec[r++] = PACKREC{1, static_cast<SHORT>(pCounts[w.cSub - 1]), PACKREC_HEADER2};
                    pb.pRec[r++] = Rec(ptl, PACKREC_FIRST);
                    continue;
                }
                const int cTimes = w.Curves() ? 1 : 3;
                // A line's end point stands for both control points and the end of a cubic, so the
                // curve lies on the straight line.
                for (int t = 0; t < cTimes && r < N; ++t) pb.pRec[r++] = Rec(ptl, PACKREC_POINT);
            }
        }
        if (r != N) {
            // The count list has no owner that frees it, so each way out after its allocation must
            // do so. The packing blocks free themselves.
            AllocListFree(pPdev->pAllocList, pCounts);
            return Written::Refused;
        }
        WriteCommand(pPdev, {QRX_PATH, static_cast<BYTE>(bMode | 0x80)});
        WriteBigEndian16(pPdev, static_cast<WORD>(N));
        pb.WritePacked(r);
    } else {
        WriteCommand(pPdev, {QRX_PATH, bMode});
        WriteBigEndian16(pPdev, static_cast<WORD>(N));
        PathWalk w(ppo);
        POINTL ptlLast = {};
        while (w.Next()) {
            for (ULONG i = 0; i < w.pd.count; ++i) {
                ptlLast = PagePoint(pPdev, w.pd.pptfx[i]);
                if (i == 0 && w.bNewSub) {
                    // The same two headers as in the packed form, written as words: 0, 1, then 1
                    // and the sub-path's count.
                    WriteBytes(pPdev, {0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
                    WriteBigEndian16(pPdev, pCounts[w.cSub - 1]);
                    EmitDevicePoint(pPdev, static_cast<SHORT>(ptlLast.x), static_cast<SHORT>(ptlLast.y));
                    continue;
                }
                for (int t = 0; t < (w.Curves() ? 1 : 3); ++t)
                    EmitDevicePoint(pPdev, static_cast<SHORT>(ptlLast.x), static_cast<SHORT>(ptlLast.y));
            }
        }
        pPdev->cmd.ptlPen = ptlLast;
        TransformPenPosition(pPdev);
        pPdev->cmd.bPenValid = TRUE;
    }
    AllocListFree(pPdev->pAllocList, pCounts);
    return Written::Yes;
}

// The path in the mnemonic dialect; the DDI function writes its ending.
BOOL WriteMnemonicPath(PDEV* pPdev, PATHOBJ* ppo) {
    // The DDI functions test this bit after the return and then add the fill or stroke that the
    // path still lacks.
    pPdev->dwDevState |= PDEVSTATE_MNEMONICPATH;
    WriteNewPath(pPdev);
    PathWalk w(ppo);
    BOOL bEnded = FALSE;
    while (w.Next()) {
        bEnded = (w.pd.flags & PD_ENDSUBPATH) != 0;
        if (w.pd.count == 0) {
            if (!w.bMore) {
                WriteMnemonic(pPdev, "EP;");
                return FALSE;
            }
            continue;
        }
        ULONG iFrom = 0;
        if (w.bNewSub) {
            // Moves and line steps are passed on as raw 28.4 values; WriteMoveAbsolute and
            // WritePolylineRelative do the shift, the doubling and the transform.
            const POINTL ptfx = {w.pd.pptfx[0].x, w.pd.pptfx[0].y};
            WriteMoveAbsolute(pPdev, &ptfx);
            iFrom = 1;
        }
        if (!w.Curves()) {
            WriteMnemonic(pPdev, "PR");
            for (ULONG i = iFrom; i < w.pd.count; ++i) {
                // Each call writes one pair with only its inner comma, so the comma between pairs
                // is added here.
                if (i > iFrom) WriteMnemonic(pPdev, ",");
                const POINTL ptfx = {w.pd.pptfx[i].x, w.pd.pptfx[i].y};
                WritePolylineRelative(pPdev, &ptfx);
            }
            if (iFrom < w.pd.count) WriteMnemonic(pPdev, ";");
        } else {
            // Each cubic takes three points after the pen position. A first batch of 7 points
            // leaves 6 after the move, which makes two curves.
            if ((w.pd.count - iFrom) % 3) return FALSE;
            pPdev->bSheetBlank = FALSE;
            WriteMnemonic(pPdev, "BR");
            for (ULONG i = iFrom; i + 2 < w.pd.count; i += 3) {
                if (i > iFrom) WriteMnemonic(pPdev, ",");
                // WriteBezierRelative only transforms, so unlike the line points these must be
                // shifted and doubled before the call.
                const POINTL a = PagePoint(pPdev, w.pd.pptfx[i]);
                const POINTL b = PagePoint(pPdev, w.pd.pptfx[i + 1]);
                const POINTL c = PagePoint(pPdev, w.pd.pptfx[i + 2]);
                WriteBezierRelative(pPdev, &a, &b, &c);
            }
            WriteMnemonic(pPdev, ";");
        }
        if (w.pd.flags & PD_CLOSEFIGURE) WriteMnemonic(pPdev, "CP;");
    }
    if (bEnded) WriteMnemonic(pPdev, "EP;");
    return TRUE;
}

// ---------------------------------------------------------------------------
// Strokes beyond 16 bits
// ---------------------------------------------------------------------------

void WriteClippedSegment(PDEV* pPdev, POINTL a, POINTL b, const RECTL& rclBounds) {
    // a and b are copies, so the cut does not move the caller's points and the next segment starts
    // from the true end point. A segment wholly outside sends nothing.
    if (!ClipLineToRect(&a, &b, &rclBounds)) return;
    const LONG m = Mul(pPdev);
    const POINTL ptlMove = {a.x / m, a.y / m};  // the move doubles again
    MoveToPoint(pPdev, &ptlMove);
    WriteCommand(pPdev, {QRX_POLYLINE, 0x00, 0x00, 0x01});
    EmitDevicePoint(pPdev, static_cast<SHORT>(b.x), static_cast<SHORT>(b.y));
    // The point is emitted before the transform and remembered after it, because the pen is kept
    // in printer coordinates.
    TransformDevicePoint(pPdev, &b);
    pPdev->cmd.ptlPen = b;
    pPdev->cmd.bPenValid = TRUE;
}

BOOL WriteClippedPolyline(PDEV* pPdev, PATHOBJ* ppo) {
    const LONG m = Mul(pPdev);
    const RECTL& bd = pPdev->rclClipBounds;
    // The points are doubled when the job doubles, so the bounds are scaled alike: a right edge of
    // 4000 becomes 8000.
    const RECTL rclBounds = {bd.left * m, bd.top * m, bd.right * m, bd.bottom * m};
    PathWalk w(ppo);
    POINTL ptlFirst = {}, ptlPrev = {};
    BOOL bHavePrev = FALSE;
    while (w.Next()) {
        for (ULONG i = 0; i < w.pd.count; ++i) {
            const POINTL ptl = PagePoint(pPdev, w.pd.pptfx[i]);
            // The first point of a sub-path draws nothing, so no line joins two sub-paths. The
            // previous point is kept across batches, so an edge that spans two batches is drawn.
            if (i == 0 && w.bNewSub) {
                ptlFirst = ptl;
            } else if (bHavePrev) {
                WriteClippedSegment(pPdev, ptlPrev, ptl, rclBounds);
            }
            ptlPrev = ptl;
            bHavePrev = TRUE;
        }
        // A closed figure's closing edge.
        if ((w.pd.flags & PD_CLOSEFIGURE) && bHavePrev) WriteClippedSegment(pPdev, ptlPrev, ptlFirst, rclBounds);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// One sub-path without curves
// ---------------------------------------------------------------------------

BOOL WriteSinglePath(PDEV* pPdev, PATHOBJ* ppo, DWORD n, FLONG flOptions) {
    const DWORD iMode = pPdev->path.iPathMode;
    const BOOL bStroke = iMode == kStroke || iMode == kClosedStroke;
    const BOOL bClosed = iMode == kClosedStroke;
    const BOOL bWinding = (flOptions & FP_WINDINGMODE) != 0;
    const BYTE bOp = iMode == kFill ? QRX_FILL_POLYGON : QRX_FILL_OUTLINE_POLYGON;
    pPdev->dwDevState &= ~PDEVSTATE_MNEMONICPATH;
    // The closing point of a closed stroke is part of the count and of the block, so there is room
    // for the extra record.
    const DWORD N = n + (bClosed ? 1 : 0);
    if (N > 0xFFFF) return FALSE;
    if (iMode == kStroke && n < 2) return TRUE;  // a lone point strokes nothing
    PackBlocks pb(pPdev, N);
    if (pb.Ok()) {
        DWORD r = 0;
        PathWalk w(ppo);
        while (w.Next()) {
            for (ULONG i = 0; i < w.pd.count && r < n; ++i) {
                const BYTE bFlag = r == 0 ? PACKREC_FIRST : PACKREC_POINT;
                pb.pRec[r++] = Rec(DevicePoint(pPdev, w.pd.pptfx[i]), bFlag);
            }
        }
        // Checked before the command byte, so a short enumeration leaves no command with too few
        // points.
        if (r != n) return FALSE;
        // Copies record 0, whose coordinates have been transformed already.
        if (bClosed) pb.pRec[r++] = PACKREC{pb.pRec[0].x, pb.pRec[0].y, PACKREC_POINT};
        // The packed polyline holds its start point as a record, so its count is N: 3 for an open
        // line of three points. The unpacked form reaches that point by a move and counts only 2.
        if (bStroke)
            WriteCommand(pPdev, {QRX_POLYLINE, 0x04});
        else
            WriteCommand(pPdev, {bOp, static_cast<BYTE>(bWinding ? 0x21 : 0x20)});
        WriteBigEndian16(pPdev, static_cast<WORD>(N));
        pb.WritePacked(r);
        return TRUE;
    }
    PathWalk w(ppo);
    DWORD k = 0;
    POINTL ptlFirst = {}, ptlLast = {};
    while (w.Next()) {
        for (ULONG i = 0; i < w.pd.count && k < n; ++i, ++k) {
            ptlLast = PagePoint(pPdev, w.pd.pptfx[i]);
            if (k == 0) {
                ptlFirst = ptlLast;
                if (bStroke) {
                    const POINTL ptlMove = {w.pd.pptfx[i].x >> 4, w.pd.pptfx[i].y >> 4};
                    MoveToPoint(pPdev, &ptlMove);
                    WriteCommand(pPdev, {QRX_POLYLINE, 0x00});
                    WriteBigEndian16(pPdev, static_cast<WORD>(bClosed ? n : n - 1));
                    // The move has taken the pen to the start point. A polygon has no move, so its
                    // first point is counted and falls through to be emitted.
                    continue;
                }
                WriteCommand(pPdev, {bOp, static_cast<BYTE>(bWinding ? 0x01 : 0x00)});
                WriteBigEndian16(pPdev, static_cast<WORD>(n));
            }
            EmitDevicePoint(pPdev, static_cast<SHORT>(ptlLast.x), static_cast<SHORT>(ptlLast.y));
        }
    }
    if (bClosed) {
        EmitDevicePoint(pPdev, static_cast<SHORT>(ptlFirst.x), static_cast<SHORT>(ptlFirst.y));
        ptlLast = ptlFirst;
    }
    pPdev->cmd.ptlPen = ptlLast;
    TransformPenPosition(pPdev);
    pPdev->cmd.bPenValid = TRUE;
    return TRUE;
}

// The range check: every point's printer coordinates must be 16-bit values.
// Returns 1 when the path fits, 0 when it does not, 2 when a plain stroke
// was clipped and drawn on the host.
int CheckRange(PDEV* pPdev, PATHOBJ* ppo) {
    const DWORD iMode = pPdev->path.iPathMode;
    PathWalk w(ppo);
    POINTL ptlSubFirst = {};
    BOOL bSubOneDot = TRUE;
    while (w.Next()) {
        for (ULONG i = 0; i < w.pd.count; ++i) {
            // Tested after doubling and transform, since either can push a point out of range:
            // page dot 20000 becomes 40000 when doubled, beyond 32767.
            const POINTL ptl = DevicePoint(pPdev, w.pd.pptfx[i]);
            if (!Fits16(ptl.x) || !Fits16(ptl.y)) {
                if (iMode != kStroke || w.Curves()) return 0;
                // Draws the whole path from its start and restarts the enumeration this walk
                // depends on, so the function must return here.
                WriteClippedPolyline(pPdev, ppo);
                return 2;
            }
            if (i == 0 && w.bNewSub) {
                ptlSubFirst = ptl;
                bSubOneDot = TRUE;
            } else if (ptl.x != ptlSubFirst.x || ptl.y != ptlSubFirst.y) {
                bSubOneDot = FALSE;
            }
        }
        // A fill whose sub-path collapses to a dot is the engine's.
        if (iMode != kStroke && (w.pd.flags & PD_ENDSUBPATH) && w.cSub && bSubOneDot) return 0;
    }
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry of the path DDI functions
// ---------------------------------------------------------------------------

BOOL WritePathObject(PDEV* pPdev, PATHOBJ* ppo, CLIPOBJ* pco, FLONG flOptions) {
    (void)pco;
    // Comes first because every writer below narrows coordinates to 16 bits.
    const int iRange = CheckRange(pPdev, ppo);
    if (iRange == 0) return FALSE;
    if (iRange == 2) return TRUE;

    const PathFacts f = CountPath(ppo);
    if (pPdev->path.iPathMode == kStroke) {
        // The curve command has one mode byte for the whole path, 0x10 for closed and 0x00 for
        // open strokes, so it cannot carry both kinds.
        if (f.bCurves && f.bClosed && f.bOpen) return FALSE;
        // One closed figure makes the whole stroke a closed one; WriteMultiPolyline then ends open
        // sub-paths by repeating their last point.
        if (f.bCloseFlag) pPdev->path.iPathMode = kClosedStroke;
    }
    const DWORD iMode = pPdev->path.iPathMode;
    if (f.n == 0) return TRUE;

    const DWORD cLimit = f.bCurves ? pPdev->limits.cMaxCurvePoints : pPdev->limits.cMaxPathPoints;
    if (f.s + f.n > cLimit) {
        ClearRegionBits(pPdev);
        // A stroke of straight lines goes on although it is over the limit, because the polyline
        // writers do without the packed multi-path form when they must.
        if (f.bCurves || iMode == kFill || iMode == kFillStroke) return FALSE;
    }

    BOOL bMnemonic = FALSE;
    if (f.bCurves) {
        const Written wr = WriteBezierPath(pPdev, ppo, f.s, flOptions);
        if (wr == Written::Yes) return TRUE;
        // Only a lack of memory gets past this line, and it selects the mnemonic writer further
        // down.
        if (wr == Written::Refused) return FALSE;
        bMnemonic = TRUE;
    } else if (f.s >= 2) {
        if (iMode == kStroke || iMode == kClosedStroke) return WriteMultiPolyline(pPdev, ppo, f.s, f.n);
        return WriteMultiPolygon(pPdev, ppo, f.s, f.n, flOptions);
    }

    if (iMode == kStroke) {
        pPdev->path.bFillStroke = FALSE;
    } else if (iMode == kClosedStroke) {
        // The outline of a closed stroke is drawn without a fill.
        pPdev->path.bFillStroke = TRUE;
        // The polygon command used for a closed outline also takes the brush, so the brush is set
        // to 0 first. The cache must record it, or a later fill in the former brush would be taken
        // as already selected.
        LASTSENT& ls = pPdev->cmd.LastSent;
        if (ls.wLastBrushFg != 0 || ls.wLastBrushBg != 0 || ls.wLastBrushKind != BRUSHKIND_SOLID) {
            WriteBytes(pPdev, {QRX_BRUSH, 0x01, 0x00, 0x00});
            ls.wLastBrushFg = 0;
            ls.wLastBrushBg = 0;
            ls.wLastBrushKind = BRUSHKIND_SOLID;
        }
    }
    pPdev->path.bRectClipSet = 0;

    // WriteRectanglePath comes last in the test because it can set the clip and even draw. When it
    // returns FALSE the path goes on as an ordinary polygon or polyline.
    if (!f.bCurves && (f.n == 4 || f.n == 5) && iMode != kStroke && f.bOneBatch && WriteRectanglePath(pPdev, ppo)) {
        pPdev->dwDevState &= ~PDEVSTATE_FILLONLY;
        if (HasState(pPdev, PDEVSTATE_CLIPTOREGION)) {
            // A rectangle already cut to the region needs no narrower clip, so the page is set.
            // bRectClipSet means WriteRectanglePath has set the region's clip for an outline,
            // which must stay.
            if (!HasState(pPdev, PDEVSTATE_CLIPPATH) && !pPdev->path.bRectClipSet)
                SetClipRectangle(pPdev, &pPdev->rclPageDots);
            FillRectangle(pPdev, &pPdev->path.rclPathRect, pPdev->path.bFillStroke);
            pPdev->dwDevState &= ~PDEVSTATE_CLIPTOREGION;
        }
        return TRUE;
    }

    pPdev->path.bRectClipSet = 0;
    ClearRegionBits(pPdev);
    ClipToBounds(pPdev);
    if (bMnemonic) return WriteMnemonicPath(pPdev, ppo);
    return WriteSinglePath(pPdev, ppo, f.n, flOptions);
}

BOOL ClipLineToRect(POINTL* pa, POINTL* pb, const RECTL* prcl) {
    // One bit for each side a point lies beyond: 1 left, 2 right, 4 above, 8 below. A point on an
    // edge counts as inside.
    auto Code = [prcl](const POINTL& p) {
        DWORD c = 0;
        if (p.x < prcl->left) c |= 1;
        if (p.x > prcl->right) c |= 2;
        if (p.y < prcl->top) c |= 4;
        if (p.y > prcl->bottom) c |= 8;
        return c;
    };
    const DWORD ca = Code(*pa), cb = Code(*pb);
    if ((ca | cb) == 0) return TRUE;
    // A shared bit means both ends lie beyond the same side, so no part of the segment can be
    // inside.
    if (ca & cb) return FALSE;
    // Intersections are taken from the segment as given; an edge is tried
    // only when the end point lies beyond it, so the run or rise divided by
    // is never zero. 64-bit products: the points may lie far off the page.
    const long long xa = pa->x, ya = pa->y, xb = pb->x, yb = pb->y;
    auto AtX = [&](long long x) { return ya + (yb - ya) * (x - xa) / (xb - xa); };
    auto AtY = [&](long long y) { return xa + (xb - xa) * (y - ya) / (yb - ya); };
    // An end beyond a corner has two edges to try, and a crossing counts only within the other
    // axis' range. In a rectangle 0..100 both ways, (-50,25) to (150,225) starts at (0,75). At the
    // far end the right edge is met at y = 175 and rejected, and the bottom edge gives (25,100).
    auto Cut = [&](DWORD c, POINTL* p) {
        if (c & 1) {
            const long long y = AtX(prcl->left);
            if (y >= prcl->top && y <= prcl->bottom) return *p = POINTL{prcl->left, static_cast<LONG>(y)}, TRUE;
        }
        if (c & 2) {
            const long long y = AtX(prcl->right);
            if (y >= prcl->top && y <= prcl->bottom) return *p = POINTL{prcl->right, static_cast<LONG>(y)}, TRUE;
        }
        if (c & 4) {
            const long long x = AtY(prcl->top);
            if (x >= prcl->left && x <= prcl->right) return *p = POINTL{static_cast<LONG>(x), prcl->top}, TRUE;
        }
        if (c & 8) {
            const long long x = AtY(prcl->bottom);
            if (x >= prcl->left && x <= prcl->right) return *p = POINTL{static_cast<LONG>(x), prcl->bottom}, TRUE;
        }
        // No edge was met within its range, so the segment passes by a corner of the rectangle.
        return FALSE;
    };
    // Both ends are cut as copies and stored only when both succeed, so a FALSE leaves the
    // caller's points as they were.
    POINTL a = *pa, b = *pb;
    if (ca && !Cut(ca, &a)) return FALSE;
    if (cb && !Cut(cb, &b)) return FALSE;
    *pa = a;
    *pb = b;
    return TRUE;
}
