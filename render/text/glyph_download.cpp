// The glyph writers: a glyph downloaded into the printer's memory as a
// character of the page's download font and remembered in the glyph cache
// (1999 buckets, keyed by font, size, style, angle and character), or sent
// as an image scaled by the printer or on the host. The memory budget says
// how much glyph data the printer still takes.
#include <cstring>

#include "alloc_list.h"
#include "command_mode.h"
#include "device_fonts.h"
#include "device_transform.h"
#include "glyph_download.h"
#include "job_settings.h"
#include "last_sent.h"
#include "pdev.h"
#include "raster.h"
#include "spool_stream.h"
#include "text_output.h"

namespace {

// The bits of the glyph being printed and its printer position (page dots).
struct GLYPHATHAND {
    // Borrowed from the glyph position or the font object; nothing here frees it.
    const GLYPHBITS* pgb;
    POINTL ptl;
};

// With bOwnBits the bits that came with the glyph position are preferred, and the font object is
// asked if there are none; without it the font object is asked every time. A non-null pptlAt
// replaces the glyph's own position.
BOOL GetGlyphAtHand(FONTOBJ* pfo, GLYPHPOS* pgp, const POINTL* pptlAt, BOOL bOwnBits, GLYPHATHAND* pOut) {
    const GLYPHBITS* pgb = nullptr;
    if (bOwnBits && pgp->pgdf != nullptr) pgb = pgp->pgdf->pgb;
    if (pgb == nullptr) {
        GLYPHDATA* pgd = nullptr;
        HGLYPH hg = pgp->hg;
        if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&pgd)) == 0 || pgd == nullptr)
            return FALSE;
        pgb = pgd->gdf.pgb;
    }
    if (pgb == nullptr) return FALSE;
    const POINTL at = pptlAt ? *pptlAt : pgp->ptl;
    pOut->pgb = pgb;
    // The origin is the offset of the bitmap's top left corner from the glyph's reference point:
    // (100, 200) with an origin of (2, -30) puts the bitmap at (102, 170).
    pOut->ptl = POINTL{at.x + pgb->ptlOrigin.x, at.y + pgb->ptlOrigin.y};
    return TRUE;
}

LONG RowBytes(LONG cx) { return (cx + 7) / 8; }

// The operand goes high byte first, as do the multi-byte fields of the other headers built here.
void WriteWordCommand(PDEV* pPdev, BYTE bOp, WORD w) {
    const BYTE ab[4] = {bOp, 0x00, static_cast<BYTE>(w >> 8), static_cast<BYTE>(w)};
    WriteSpoolData(pPdev, ab, sizeof ab);
}

// The raster operation and gray every printed glyph takes.
void SendGlyphInk(PDEV* pPdev) {
    SendRasterOpPair(pPdev, 0xC0, 0xAA);
    BYTE g = pPdev->text.bTextGray;
    // With this feature set, any gray other than white prints as black.
    if ((pPdev->dm.ext.dwFeatures & DXF_WHITETEXT) && g != TEXT_GRAY_WHITE) g = TEXT_GRAY_BLACK;
    // The last gray sent is remembered, so a run of glyphs in one gray costs a single command.
    if (pPdev->cmd.LastSent.bLastTextGray != g) {
        const BYTE ab[4] = {QRX_TEXT_GRAY, 0x00, g, 0x00};
        WriteSpoolData(pPdev, ab, sizeof ab);
        pPdev->cmd.LastSent.bLastTextGray = g;
    }
}

// The download font, a move to the glyph and its code.
void PrintGlyphCode(PDEV* pPdev, WORD wFontId, WORD wCode, const POINTL& ptl) {
    LASTSENT& ls = pPdev->cmd.LastSent;
    // The font is selected again only when it differs from the one last sent; the record must
    // change together with the command or later glyphs would print from the wrong font.
    if (ls.wLastDownloadFont != wFontId) {
        WriteWordCommand(pPdev, QRX_SELECT_DB_FONT, wFontId);
        ls.wLastDownloadFont = wFontId;
    }
    PositionTextRun(pPdev, &ptl, nullptr);
    WriteWordCommand(pPdev, QRX_CHAR, wCode);
    // The stored pen no longer counts as known once a character code has gone out.
    pPdev->cmd.bPenValid = FALSE;
    pPdev->bSheetBlank = FALSE;
}

// TRUE when an image of dw x dh printer dots at the pen touches the page.
BOOL IsPenOnPage(const PDEV* pPdev, LONG dw, LONG dh) {
    // In doubled mode the pen counts twice as many units across the page, so the page size is
    // doubled to match.
    const LONG mul = (pPdev->dwDevState & PDEVSTATE_DOUBLED) ? 2 : 1;
    const POINTL& p = pPdev->cmd.ptlPen;
    // Compares against the stored pen, so PositionTextRun has to run first. Touching an edge
    // counts as on the page: with the pen at x = -20, a width of 20 passes and 16 does not.
    return p.x <= static_cast<LONG>(pPdev->cxPrintDots) * mul && p.y <= static_cast<LONG>(pPdev->cyPrintDots) * mul &&
           p.x + dw >= 0 && p.y + dh >= 0;
}

// A host-scaled copy of a glyph bitmap at zoom Z (below 100): a new block of
// rows of ceil(cxT / 8) bytes, or null.
LPBYTE ScaleGlyph(PDEV* pPdev, const BYTE* pBits, LONG cx, LONG cy, LONG cxT, LONG cyT) {
    // Both maps use the PDEV's zoom. A zoom above 100 yields null maps, and so a null result.
    REPEATENTRY* pMapX = BuildPixelRepeatMap(pPdev, pPdev->wZoomPct, cx, cxT);
    REPEATENTRY* pMapY = BuildPixelRepeatMap(pPdev, pPdev->wZoomPct, cy, cyT);
    LPBYTE pOut = nullptr;
    if (pMapX != nullptr && pMapY != nullptr) {
        const SIZE_T cb = static_cast<SIZE_T>(RowBytes(cxT)) * cyT;
        pOut = static_cast<LPBYTE>(AllocListAlloc(pPdev->pAllocList, cb));
        if (pOut != nullptr) {
            // ScaleMonoBitmap only adds black pixels, so the block has to start white.
            memset(pOut, 0, cb);
            if (!ScaleMonoBitmap(pPdev, pBits, RowBytes(cx), cx, cy, cxT, cyT, pOut, pMapX, pMapY)) {
                AllocListFree(pPdev->pAllocList, pOut);
                pOut = nullptr;
            }
        }
    }
    // Reached on success and failure alike; one map can exist without the other, hence the
    // separate tests.
    if (pMapX) AllocListFree(pPdev->pAllocList, pMapX);
    if (pMapY) AllocListFree(pPdev->pAllocList, pMapY);
    return pOut;
}

// Accepts null, so the writers can release all their blocks in one place whichever of them were
// made.
void FreeBlock(PDEV* pPdev, LPBYTE p) {
    if (p != nullptr) AllocListFree(pPdev->pAllocList, p);
}

// Mixes the key fields by doubling and adding; overflow simply wraps, and the modulo keeps the
// result a valid bucket index. bGlyphIndex is left out, so a character and a glyph index with the
// same number share a bucket and SameKey tells them apart.
DWORD HashGlyphKey(const GLYPHKEY& k) {
    DWORD h = static_cast<DWORD>(k.iTTUniq);
    h = 2 * h + static_cast<DWORD>(k.lAngle);
    h = 2 * h + k.flStyle;
    h = 2 * h + static_cast<DWORD>(k.lHeightKey);
    h = 2 * h + static_cast<DWORD>(k.lWidthKey);
    h = 2 * h + static_cast<DWORD>(k.iFile);
    h = 2 * h + k.wChar;
    return h % GLYPH_BUCKETS;
}

// The two flags are compared through a negation, so different nonzero values count as the same.
BOOL SameKey(const GLYPHKEY& a, const GLYPHKEY& b) {
    return a.wChar == b.wChar && a.iFile == b.iFile && a.iTTUniq == b.iTTUniq && a.lWidthKey == b.lWidthKey &&
           a.lHeightKey == b.lHeightKey && a.flStyle == b.flStyle && !a.bGlyphIndex == !b.bGlyphIndex &&
           a.lAngle == b.lAngle;
}

// The key of the glyph at hand: font, em size at the job's resolution,
// style and angle.
BOOL RealizeGlyphKey(PDEV* pPdev, FONTOBJ* pfo, XFORMOBJ* pxo, WCHAR wc) {
    // The key is built in the PDEV, where PrintCachedGlyph and DrawDownloadedGlyph read it. After
    // a FALSE it is only partly filled and must not be used.
    GLYPHKEY& k = pPdev->glyphs.gkCurrent;
    memset(&k, 0, sizeof k);
    k.iFile = pfo->iFile;
    k.iTTUniq = pfo->iTTUniq;
    k.wChar = wc;
    k.bGlyphIndex = pPdev->text.bGlyphIndexText;
    const IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    const LONG dpi = JobDpi(pPdev);
    if (pifi == nullptr || pxo == nullptr || dpi <= 0) return FALSE;
    // Weight 700 is the usual bold weight; a face that GDI emboldens itself has to count as bold
    // too, as its bitmaps differ from the regular ones.
    if (pifi->usWinWeight >= 700 || (pfo->flFontType & FO_SIM_BOLD)) k.flStyle |= GLYPHSTYLE_BOLD;
    // A caret with a horizontal part belongs to a slanted face; simulated italics are added by the
    // flag.
    if (pifi->ptlCaret.x != 0 || (pfo->flFontType & FO_SIM_ITALIC)) k.flStyle |= GLYPHSTYLE_ITALIC;
    // A vertical face turns its full-width glyphs: they are other bitmaps
    // than the same characters of the horizontal face in the same file.
    if (pfo->flFontType & FO_VERT_FACE) k.flStyle |= GLYPHSTYLE_VERTICAL;
    // Must come before the angle, which is computed from this stored copy.
    XFORMOBJ_iGetFloatObjXform(pxo, &pPdev->text.xfText);
    if (!ComputeTextAngle(&pPdev->text.xfText, dpi, 1.0, &k.lAngle)) return FALSE;
    const BOOL bDbcs = pifi->jWinCharSet == SHIFTJIS_CHARSET;
    const LONG em = bDbcs && pifi->fwdUnitsPerEm > 0 ? pifi->fwdUnitsPerEm : 1000;
    // The first vector measures the height and the second the width; taking lengths afterwards
    // makes both sizes independent of the rotation.
    POINTL in[2] = {{0, em}, {em, 0}}, out[2] = {};
    if (!XFORMOBJ_bApplyXform(pxo, XF_LTOL, 2, in, out)) return FALSE;
    const LONGLONG lh = GetVectorLength(out[0].x < 0 ? -out[0].x : out[0].x, out[0].y < 0 ? -out[0].y : out[0].y);
    const LONGLONG lw = GetVectorLength(out[1].x < 0 ? -out[1].x : out[1].x, out[1].y < 0 ? -out[1].y : out[1].y);
    if (bDbcs) {
        // Normalises the size by the resolution, in 1/720 inch: 100 pixels at 600 dpi give 120.
        // The 64-bit operands keep the product from overflowing.
        k.lHeightKey = static_cast<LONG>(lh * 720 / dpi);
        k.lWidthKey = static_cast<LONG>(lw * 720 / dpi);
    } else {
        // Other fonts use another scale, and the inner division drops its fraction first: 100
        // pixels at 600 dpi give 363, then 242.
        k.lHeightKey = static_cast<LONG>(((lh * 120) / 33) * 400 / dpi);
        k.lWidthKey = static_cast<LONG>(((lw * 120) / 33) * 400 / dpi);
    }
    return TRUE;
}

// Expects the key in gkCurrent and iBucket computed from it. Different keys can share a bucket, so
// the full key decides; a hit needs no new definition, just the ink, the font and the stored code.
BOOL PrintCachedGlyph(PDEV* pPdev, DWORD iBucket, const POINTL& ptl) {
    for (GLYPHCACHENODE* p = pPdev->glyphs.apGlyphBucket[iBucket]; p != nullptr; p = p->pNext) {
        if (!SameKey(p->key, pPdev->glyphs.gkCurrent)) continue;
        SendGlyphInk(pPdev);
        PrintGlyphCode(pPdev, p->wFontId, p->wCode, ptl);
        return TRUE;
    }
    return FALSE;
}

// Scales, doubles and codes the glyph, then defines it in the printer and prints it. TRUE means
// the node now belongs to the cache; on FALSE nothing was written or linked, and the node is still
// the caller's to free.
BOOL DownloadGlyph(PDEV* pPdev, GLYPHCACHENODE* pNode, DWORD iBucket, const GLYPHATHAND& g) {
    const LONG cx = g.pgb->sizlBitmap.cx, cy = g.pgb->sizlBitmap.cy;
    // The percentage truncates, so a 1-pixel side at 50 percent becomes 0 and the glyph is refused
    // on the next line.
    const LONG w = cx * pPdev->wZoomPct / 100, h = cy * pPdev->wZoomPct / 100;
    if (w <= 0 || h <= 0) return FALSE;
    const BOOL bDoubled = (pPdev->dwDevState & PDEVSTATE_DOUBLED) != 0;
    const LONGLONG side = pPdev->limits.cMaxGlyphSide, area = pPdev->limits.cMaxGlyphArea;
    const LONG mul = bDoubled ? 2 : 1;
    // The limits apply to the printed size after doubling, and the area is multiplied in 64 bits.
    // Checking here saves the work on a glyph the printer would not take.
    if (mul * w > side || mul * h > side || static_cast<LONGLONG>(mul * w) * (mul * h) > area) return FALSE;

    LPBYTE pScaled = nullptr, pDoubled = nullptr, pCoded = nullptr;
    const BYTE* pBits = g.pgb->aj;
    // Zooms over 100 come in here too, and fail because ScaleGlyph returns null for them.
    if (pPdev->wZoomPct != 100) {
        pScaled = ScaleGlyph(pPdev, pBits, cx, cy, w, h);
        if (pScaled == nullptr) return FALSE;
        pBits = pScaled;
    }
    LONG codedW = w, codedH = h, cbRow = RowBytes(w);
    if (bDoubled) {
        pDoubled = DoubleGlyphBitmap(pPdev, pBits, cbRow, h);
        if (pDoubled == nullptr) {
            FreeBlock(pPdev, pScaled);
            return FALSE;
        }
        pBits = pDoubled;
        // Doubling works on whole bytes, so the coded width includes the padding: w = 20 has 3
        // bytes a row and becomes 48 pixels in 6 bytes, not 40.
        codedW = 16 * cbRow;
        codedH = 2 * h;
        cbRow *= 2;
    }
    DWORD cbCoded = 0;
    pCoded = CodeGlyphColumns(pPdev, pBits, codedW, codedH, cbRow, &cbCoded, nullptr);
    BOOL bOk = pCoded != nullptr;
    // The definition's length is a 16-bit field: larger glyphs go as images.
    if (bOk && cbCoded > 0xFFFF) bOk = FALSE;
    // A node's fixed cost is charged along with the data. The first glyph that does not fit marks
    // the memory as full, which stops later downloads even of smaller glyphs.
    if (bOk && static_cast<LONGLONG>(cbCoded) + GLYPH_NODE_COST > pPdev->glyphs.cbGlyphMemFree) {
        pPdev->bGlyphMemFull = TRUE;
        bOk = FALSE;
    }
    if (bOk) {
        GLYPHCACHESTATE& gc = pPdev->glyphs;
        // The same sum as tested above, so the budget does not fall below zero here.
        gc.cbGlyphMemFree -= static_cast<LONG>(cbCoded) + GLYPH_NODE_COST;
        pNode->wCode = gc.wNextGlyphCode++;
        // Replaces the font id the caller put into the node, so a later cache hit selects the font
        // this code was defined in.
        pNode->wFontId = gc.wDownloadFontId;
        // Appends at the end of the chain, which relies on the node's pNext being null already.
        GLYPHCACHENODE** pp = &gc.apGlyphBucket[iBucket];
        while (*pp != nullptr) pp = &(*pp)->pNext;
        *pp = pNode;

        SendGlyphInk(pPdev);
        // The first definition has its own opcode. The flag is read before it is set, or no glyph
        // would ever count as the first.
        const BOOL bFirst = !(pPdev->dwDevState & PDEVSTATE_GLYPHDEFINED);
        pPdev->dwDevState |= PDEVSTATE_GLYPHDEFINED;
        // The header carries the glyph's real size and the coded data its own padded one: w = 20
        // doubled is 40 here and 48 in the data.
        const WORD gw = static_cast<WORD>(mul * w), gh = static_cast<WORD>(mul * h);
        const BYTE hdr[20] = {static_cast<BYTE>(bFirst ? QRX_DEFINE_GLYPH_FIRST : QRX_DEFINE_GLYPH_NEXT), 0x00,
                              static_cast<BYTE>(pNode->wFontId >> 8), static_cast<BYTE>(pNode->wFontId),
                              0x00, 0x01, 0x00, 0x00,
                              static_cast<BYTE>(gw >> 8), static_cast<BYTE>(gw),
                              static_cast<BYTE>(gh >> 8), static_cast<BYTE>(gh),
                              0, 0, 0, 0, 0, 0,
                              static_cast<BYTE>(cbCoded >> 8), static_cast<BYTE>(cbCoded)};
        WriteSpoolData(pPdev, hdr, sizeof hdr);
        WriteSpoolData(pPdev, pCoded, cbCoded);
        // Defining alone prints nothing; the new code is used at once for this glyph.
        PrintGlyphCode(pPdev, pNode->wFontId, pNode->wCode, g.ptl);
    }
    FreeBlock(pPdev, pCoded);
    FreeBlock(pPdev, pDoubled);
    FreeBlock(pPdev, pScaled);
    return bOk;
}

}  // namespace

BOOL IsGlyphDownloadJob(const PDEV* pPdev) {
    // Needs model data with this flag set, and leaves out jobs at 240 dpi.
    return pPdev->pModelData != nullptr && (pPdev->pModelData->hdr.dwFlags & 0x1) && JobDpi(pPdev) != 240;
}

// Tries the cache first and downloads on a miss. FALSE comes back before any of the glyph's bytes
// are written, so the glyph can still be drawn another way, though the stored key and text
// transform may have changed.
BOOL DrawDownloadedGlyph(PDEV* pPdev, FONTOBJ* pfo, XFORMOBJ* pxo, const WCHAR* pwc, GLYPHPOS* pgp,
                         const POINTL* pptlAt) {
    if (IsFontTransformed(pfo)) return FALSE;
    GLYPHATHAND g;
    if (!GetGlyphAtHand(pfo, pgp, pptlAt, TRUE, &g)) return FALSE;
    // Without a character the low 16 bits of the glyph handle stand in; bGlyphIndex in the key
    // keeps the two kinds of number apart.
    const WCHAR wc = pwc != nullptr ? *pwc : static_cast<WCHAR>(pgp->hg);
    if (!RealizeGlyphKey(pPdev, pfo, pxo, wc)) return FALSE;
    const DWORD iBucket = HashGlyphKey(pPdev->glyphs.gkCurrent);
    // Looked up before the memory-full test, so glyphs already in the printer go on printing when
    // no more fit.
    if (PrintCachedGlyph(pPdev, iBucket, g.ptl)) return TRUE;
    if (pPdev->bGlyphMemFull) return FALSE;  // until the next page resets the memory
    GLYPHCACHENODE* pNode =
        static_cast<GLYPHCACHENODE*>(AllocListAlloc(pPdev->pAllocList, sizeof(GLYPHCACHENODE)));
    if (pNode == nullptr) return FALSE;
    // Also clears pNext, which ends the chain once the node is linked.
    memset(pNode, 0, sizeof *pNode);
    pNode->key = pPdev->glyphs.gkCurrent;
    pNode->wFontId = DOWNLOAD_FONT_FIRST;
    if (DownloadGlyph(pPdev, pNode, iBucket, g)) return TRUE;
    // The download did not link the node, so freeing it leaves no pointer behind in the bucket.
    AllocListFree(pPdev->pAllocList, pNode);
    return FALSE;
}

// Sends source size, target size and a 32-bit data length, then the data. The sizes are 16-bit
// fields, so callers limit the target to 0xFFFF before the cast.
void WriteGlyphImage(PDEV* pPdev, BYTE bMode, BYTE bType, WORD wSrcW, WORD wSrcH, WORD wDstW, WORD wDstH,
                     DWORD cbData, const BYTE* pData) {
    const BYTE hdr[16] = {QRX_IMAGE_SCALED, 0x00, bMode, bType,
                          static_cast<BYTE>(wSrcW >> 8), static_cast<BYTE>(wSrcW),
                          static_cast<BYTE>(wSrcH >> 8), static_cast<BYTE>(wSrcH),
                          static_cast<BYTE>(wDstW >> 8), static_cast<BYTE>(wDstW),
                          static_cast<BYTE>(wDstH >> 8), static_cast<BYTE>(wDstH),
                          static_cast<BYTE>(cbData >> 24), static_cast<BYTE>(cbData >> 16),
                          static_cast<BYTE>(cbData >> 8), static_cast<BYTE>(cbData)};
    WriteSpoolData(pPdev, hdr, sizeof hdr);
    WriteSpoolData(pPdev, pData, cbData);
}

// Sends the bitmap at its original resolution with a target size and leaves the scaling to the
// printer. TRUE does not mean that something was printed: an image off the page is skipped and
// still counts as done.
BOOL DrawPrinterScaledGlyph(PDEV* pPdev, GLYPHPOS* pgp, const POINTL* pptlAt, FONTOBJ* pfo) {
    GLYPHATHAND g;
    if (!GetGlyphAtHand(pfo, pgp, pptlAt, FALSE, &g)) return FALSE;
    LONG cx = g.pgb->sizlBitmap.cx, cy = g.pgb->sizlBitmap.cy;
    const BOOL bTurned = IsTurnedCell(pPdev);
    POINTL at = g.ptl;
    // A turned glyph starts one glyph width further along x. This uses the unturned width, so it
    // has to happen before cx and cy change places.
    if (bTurned) at.x += cx;
    // The move precedes the size check, so an empty glyph still positions the pen before FALSE is
    // returned.
    PositionTextRun(pPdev, &at, nullptr);
    if (cx < 1 || cy < 1) return FALSE;
    LPBYTE pTurned = nullptr;
    const BYTE* pBits = g.pgb->aj;
    if (bTurned) {
        // A glyph that cannot be turned fails with its call, rather than
        // vanishing from a page that reports success.
        pTurned = TurnGlyphBitmap(pPdev, pBits, cx, cy);
        if (pTurned == nullptr) return FALSE;
        pBits = pTurned;
        // Matches the padded height TurnGlyphBitmap produces, and must be taken before cx is
        // overwritten: a 10 x 20 glyph becomes 20 wide and 16 high.
        const LONG rows = 8 * RowBytes(cx);
        cx = cy;
        cy = rows;
    }
    DWORD cbCoded = 0, cColumns = 0;
    LPBYTE pCoded = CodeGlyphColumns(pPdev, pBits, cx, cy, RowBytes(cx), &cbCoded, &cColumns);
    if (pCoded == nullptr) {
        FreeBlock(pPdev, pTurned);
        return FALSE;
    }
    const LONG mul = (pPdev->dwDevState & PDEVSTATE_DOUBLED) ? 2 : 1;
    // The target is computed from the padded column width, so the pixels keep their proportions:
    // 20 pixels take 2 columns, 32 wide, which is 16 at 50 percent and 32 when doubled.
    LONG dw = static_cast<LONG>(16 * cColumns) * pPdev->wZoomPct / 100 * mul;
    LONG dh = cy * pPdev->wZoomPct / 100 * mul;
    if (dw < 1) dw = 1;
    if (dh < 1) dh = 1;
    if (dw > 0xFFFF) dw = 0xFFFF;
    if (dh > 0xFFFF) dh = 0xFFFF;
    if (IsPenOnPage(pPdev, dw, dh)) {
        WriteGlyphImage(pPdev, 0x00, GLYPH_DATA_COLUMNS, static_cast<WORD>(16 * cColumns), static_cast<WORD>(cy),
                        static_cast<WORD>(dw), static_cast<WORD>(dh), cbCoded, pCoded);
        pPdev->bSheetBlank = FALSE;
    }
    FreeBlock(pPdev, pCoded);
    FreeBlock(pPdev, pTurned);
    return TRUE;
}

// Up to 100 percent the glyph is scaled and doubled here and sent at its final size. Larger zooms,
// and glyphs that would shrink to nothing, go out unscaled with a target size, as delta rows or
// raw.
BOOL DrawHostScaledGlyph(PDEV* pPdev, GLYPHPOS* pgp, const POINTL* pptlAt, FONTOBJ* pfo) {
    GLYPHATHAND g;
    if (!GetGlyphAtHand(pfo, pgp, pptlAt, FALSE, &g)) return FALSE;
    PositionTextRun(pPdev, &g.ptl, nullptr);
    const LONG cx = g.pgb->sizlBitmap.cx, cy = g.pgb->sizlBitmap.cy;
    if (cx < 1 || cy < 1) return FALSE;
    const WORD z = pPdev->wZoomPct;
    const LONG w = cx * z / 100, h = cy * z / 100;
    const BOOL bDoubled = (pPdev->dwDevState & PDEVSTATE_DOUBLED) != 0;
    if (z <= 100 && w >= 1 && h >= 1) {
        LPBYTE pScaled = nullptr, pDoubled = nullptr;
        const BYTE* pBits = g.pgb->aj;
        // At exactly 100 percent the font's own bits are coded directly, without a copy.
        if (z < 100) {
            pScaled = ScaleGlyph(pPdev, pBits, cx, cy, w, h);
            if (pScaled == nullptr) return FALSE;
            pBits = pScaled;
        }
        LONG codedW = w, codedH = h, cbRow = RowBytes(w);
        if (bDoubled) {
            pDoubled = DoubleGlyphBitmap(pPdev, pBits, cbRow, h);
            if (pDoubled == nullptr) {
                FreeBlock(pPdev, pScaled);
                return FALSE;
            }
            pBits = pDoubled;
            codedW = 16 * cbRow;
            codedH = 2 * h;
            cbRow *= 2;
        }
        DWORD cbCoded = 0, cColumns = 0;
        LPBYTE pCoded = CodeGlyphColumns(pPdev, pBits, codedW, codedH, cbRow, &cbCoded, &cColumns);
        const BOOL bOk = pCoded != nullptr;
        // This header has no target size, so the coded size is also the printed one and is what
        // the page test uses.
        if (bOk && IsPenOnPage(pPdev, static_cast<LONG>(16 * cColumns), codedH)) {
            const WORD cw = static_cast<WORD>(16 * cColumns), ch = static_cast<WORD>(codedH);
            const BYTE hdr[12] = {QRX_IMAGE, 0x00, 0x00, GLYPH_DATA_COLUMNS,
                                  static_cast<BYTE>(cw >> 8), static_cast<BYTE>(cw),
                                  static_cast<BYTE>(ch >> 8), static_cast<BYTE>(ch),
                                  static_cast<BYTE>(cbCoded >> 24), static_cast<BYTE>(cbCoded >> 16),
                                  static_cast<BYTE>(cbCoded >> 8), static_cast<BYTE>(cbCoded)};
            WriteSpoolData(pPdev, hdr, sizeof hdr);
            WriteSpoolData(pPdev, pCoded, cbCoded);
            pPdev->bSheetBlank = FALSE;
        }
        // The coded data is complete by now, so the intermediate bitmaps go with it; the absent
        // ones are null.
        FreeBlock(pPdev, pCoded);
        FreeBlock(pPdev, pDoubled);
        FreeBlock(pPdev, pScaled);
        // FALSE only if the coding failed; a glyph off the page counts as drawn.
        return bOk;
    }
    // Enlarged (or scaled to nothing): the printer scales the bitmap.
    const LONG mul = pPdev->cCoordMul > 0 ? pPdev->cCoordMul : 1;
    // A side that scaled to 0 is printed one unit wide instead of vanishing. With a multiplier of
    // 2, 10 pixels at 150 percent give 15 and then 30.
    LONG dw = mul * (w > 1 ? w : 1), dh = mul * (h > 1 ? h : 1);
    if (dw > 0xFFFF) dw = 0xFFFF;
    if (dh > 0xFFFF) dh = 0xFFFF;
    if (!IsPenOnPage(pPdev, dw, dh)) return TRUE;
    const LONG b = RowBytes(cx);
    const DWORD cbRaw = static_cast<DWORD>(b) * static_cast<DWORD>(cy);
    // Bitmaps under 3 bytes a row or 4 rows skip the compression and go raw.
    if (b >= 3 && cy >= 4) {
        // Room for twice the raw data and one row more: 3 bytes by 4 rows get 3 + 24 = 27 bytes.
        const SIZE_T cbBuf = static_cast<SIZE_T>(b) + 2 * static_cast<SIZE_T>(cbRaw);
        LPBYTE pSeed = static_cast<LPBYTE>(AllocListAlloc(pPdev->pAllocList, static_cast<SIZE_T>(b)));
        LPBYTE pOut = static_cast<LPBYTE>(AllocListAlloc(pPdev->pAllocList, cbBuf));
        LPBYTE pEnd = nullptr;
        // If either block is missing, pEnd stays null and the raw form below is sent, so lack of
        // memory here does not lose the glyph.
        if (pSeed != nullptr && pOut != nullptr) {
            // The first row is coded against this seed row, so it starts out blank.
            memset(pSeed, 0, static_cast<size_t>(b));
            pEnd = CompressDeltaRows(pSeed, g.pgb->aj, static_cast<DWORD>(cy), static_cast<DWORD>(b), pOut,
                                     static_cast<DWORD>(b), FALSE);
        }
        if (pEnd != nullptr) {
            WriteGlyphImage(pPdev, 0x00, GLYPH_DATA_DELTAROWS, static_cast<WORD>(cx), static_cast<WORD>(cy),
                            static_cast<WORD>(dw), static_cast<WORD>(dh), static_cast<DWORD>(pEnd - pOut), pOut);
        }
        // Both blocks are released before the outcome is looked at; after this pEnd is only
        // compared with null and not read through.
        FreeBlock(pPdev, pSeed);
        FreeBlock(pPdev, pOut);
        if (pEnd != nullptr) {
            pPdev->bSheetBlank = FALSE;
            return TRUE;
        }
    }
    // The raw form gives the true pixel width cx, and the data length counts the row padding.
    WriteGlyphImage(pPdev, 0x00, GLYPH_DATA_RAW, static_cast<WORD>(cx), static_cast<WORD>(cy), static_cast<WORD>(dw),
                    static_cast<WORD>(dh), cbRaw, g.pgb->aj);
    pPdev->bSheetBlank = FALSE;
    return TRUE;
}

void FreeGlyphBucket(PDEV* pPdev, GLYPHCACHENODE* pNode) {
    // Iterative: a chain has no length limit.
    while (pNode != nullptr) {
        // The link is read before the node is freed, as the node's memory is gone afterwards.
        GLYPHCACHENODE* pNext = pNode->pNext;
        AllocListFree(pPdev->pAllocList, pNode);
        pNode = pNext;
    }
}

// Clearing the heads means later lookups find nothing and a second call frees nothing twice. The
// memory budget, the next code and the first-definition flag are not reset here.
void FreeGlyphCache(PDEV* pPdev) {
    for (DWORD i = 0; i < GLYPH_BUCKETS; ++i) {
        FreeGlyphBucket(pPdev, pPdev->glyphs.apGlyphBucket[i]);
        pPdev->glyphs.apGlyphBucket[i] = nullptr;
    }
}
