// The two run writers: where each character of a batch goes on the printer,
// which resident code prints it (or whether it goes the glyph path), and the
// character cells handed to WritePositionedString. Also the code mapping of
// the single-byte and Shift-JIS device fonts and the glyph-path dispatch.
#include <cstring>

#include "alloc_list.h"
#include "command_mode.h"
#include "device_fonts.h"
#include "device_transform.h"
#include "glyph_download.h"
#include "job_settings.h"
#include "pdev.h"
#include "spool_stream.h"
#include "text_output.h"
#include "units.h"

namespace {

// With any of these flags set, a run steps from its previous origin; with none, placement is
// explicit and each glyph uses its own position.
const FLONG kPlacementFlags = SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL | SO_VERTICAL;

BOOL IsDoubled(const PDEV* pPdev) { return (pPdev->dwDevState & PDEVSTATE_DOUBLED) != 0; }

// The ASCII part of the glyph-name table: entries up to the first code above 0x7E.
const GLYPHNAMEMAP* FindAsciiByUnicode(WCHAR wc) {
    // The search relies on table order: the first entry with a code above 0x7E ends it, as does a
    // null name, so later entries are not found. If two entries match, the earlier one wins.
    for (const GLYPHNAMEMAP* p = g_aGlyphNameMap; p->pszName != nullptr && p->wCode <= 0x7E; ++p)
        if (p->wUnicode == wc) return p;
    return nullptr;
}

// The same bounded scan by printer code. A byte above 0x7E can't match and gives null, which
// MapSingleByteCode turns into a fallback code.
const GLYPHNAMEMAP* FindAsciiByCode(BYTE b) {
    for (const GLYPHNAMEMAP* p = g_aGlyphNameMap; p->pszName != nullptr && p->wCode <= 0x7E; ++p)
        if (p->wCode == b) return p;
    return nullptr;
}

// The two sentinels must be written after the memset, because 0 is a real attribute word and a
// real angle. Everything else starts at zero, bRelative included.
void InitCell(CHARCELL* pCell) {
    memset(pCell, 0, sizeof *pCell);
    pCell->wAttr = NO_CELL_VALUE;
    pCell->wAngle = NO_CELL_VALUE;
}

// The extra offset of a character's side bearing, turned with the text.
POINTL SideBearingOffset(PDEV* pPdev, WORD wCode) {
    const LONG s = GetSideBearing(pPdev, wCode);
    const LONG a = pPdev->text.iTextAngle;
    // The sine of a + 90 serves as the cosine. With a bearing s the offset is (s, 0) at angle 0
    // and (0, -s) at angle 90, so it follows the baseline as it turns upward.
    return POINTL{s * SinDegrees(a + 90) / 10000, -(s * SinDegrees(a)) / 10000};
}

// Sends the gathered cells (numbered n..1) and starts a new gathering.
void FlushCells(PDEV* pPdev, CHARCELL* pCells, ULONG* pcCells) {
    // The numbering waits until here because the batch length is unknown while cells are being
    // gathered. Three cells get 3, 2 and 1. An empty batch sends nothing, and resetting the count
    // lets the caller fill the same array from index 0 again.
    for (ULONG k = 0; k < *pcCells; ++k) pCells[k].wRemaining = static_cast<WORD>(*pcCells - k);
    if (*pcCells != 0) WritePositionedString(pPdev, pCells, *pcCells);
    *pcCells = 0;
}

// The lead-trail pairs a resident Shift-JIS font lacks (printed as 0x8145).
BOOL IsMissingDbcsCode(WORD wCode, BOOL bJis78) {
    const BYTE lead = static_cast<BYTE>(wCode >> 8), trail = static_cast<BYTE>(wCode);
    // The trail bytes of Shift-JIS run from 0x40 to 0xFC without 0x7F, hence the two ranges here
    // and in the cases below.
    const BOOL bAnyTrail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    // Some leads are missing as a whole and others only in part. Under lead 0xEE, for example,
    // 0xEEED and 0xEEEE fall between the ranges and are kept.
    switch (lead) {
    case 0xEB:
        if (trail >= 0x9F && trail <= 0xFC) return TRUE;
        break;
    case 0xEC:
        if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xBD)) return TRUE;
        break;
    case 0xED:
    case 0xFA:
    case 0xFB:
        if (bAnyTrail) return TRUE;
        break;
    case 0xEE:
        if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xEC) || (trail >= 0xEF && trail <= 0xFC))
            return TRUE;
        break;
    case 0xFC:
        if (trail >= 0x40 && trail <= 0x4B) return TRUE;
        break;
    default: break;
    }
    // The second list counts only when the caller asks for it. Its bounds are inclusive and
    // compare the whole code, so 0x8796 falls within 0x8795 to 0x8797.
    if (!bJis78) return FALSE;
    static const WORD kJis78Missing[][2] = {
        {0x81B8, 0x81BF}, {0x81C8, 0x81CE}, {0x81DA, 0x81E8}, {0x81F0, 0x81F7}, {0x81FC, 0x81FC},
        {0x849F, 0x84BE}, {0x8790, 0x8792}, {0x8795, 0x8797}, {0x879A, 0x879C}, {0xEA9F, 0xEAA4},
    };
    for (const auto& r : kJis78Missing)
        if (wCode >= r[0] && wCode <= r[1]) return TRUE;
    return FALSE;
}

BOOL IsVerticalFont(const PDEV* pPdev) { return (pPdev->text.fsTextKind & TEXTKIND_VERTICAL) != 0; }

// The attribute switch of a vertical font between upright half-width
// characters (bit 15 off) and full-width ones set in the column (bit 15 on).
void SwitchVerticalRun(PDEV* pPdev, CHARCELL* pCell, BOOL bVertical) {
    // The shadow changes while cells are being mapped, before any of them is sent, so the next
    // character already sees the new orientation. Only bit 15 is touched; bold and italic carry
    // over into the word stored in the cell.
    WORD& wShadow = pPdev->cmd.LastSent.awLastCharAttr[CHARATTR_SHADOW];
    wShadow =
        bVertical ? static_cast<WORD>(wShadow | CHARATTR_VERTICAL) : static_cast<WORD>(wShadow & ~CHARATTR_VERTICAL);
    pCell->wAttr = wShadow;
    pPdev->text.bVerticalRun = bVertical;
    // This must run once for each real change of orientation, since it flips a state bit. Callers
    // compare bVerticalRun first for that reason.
    pCell->bSwapCell = ToggleCellOrientation(pPdev);
}

// Half-width codes of a Shift-JIS font; bytes outside print as 0xA5.
WORD HalfWidthCode(WORD wCode) {
    // What passes is 0x20-0x7E and 0xA1-0xDF. Both 0x7F and 0xE0, for instance, come out as 0xA5.
    if (wCode < 0x20 || (wCode >= 0x7F && wCode <= 0xA0) || wCode > 0xDF) return 0xA5;
    return wCode;
}

// The code mapping of a Shift-JIS code (from the glyph set or the code
// page), vertical switches included.
void MapShiftJisCode(PDEV* pPdev, WORD wCode, CHARCELL* pCell) {
    TEXTSTATE& t = pPdev->text;
    // A switch is made only when the orientation differs from the one in force, so it sits on the
    // first cell of a stretch. In a vertical font, which SelectTextFont starts with bVerticalRun
    // on, the sequence full, half, half, full puts switches on the second and fourth cells only.
    if (wCode < 0x100) {
        if (IsVerticalFont(pPdev) && t.bVerticalRun) SwitchVerticalRun(pPdev, pCell, FALSE);
        pCell->wCode = HalfWidthCode(wCode);
        pCell->bDoubleByte = FALSE;
    } else {
        if (IsVerticalFont(pPdev) && !t.bVerticalRun) SwitchVerticalRun(pPdev, pCell, TRUE);
        const BOOL bJis78 = pPdev->cmd.LastSent.bLastTextMode == 0;
        // Text mode 0 widens the missing set: 0x81B8 prints as 0x8145 in that mode and as itself
        // in the others. The replacement is a two-byte code too, so bDoubleByte holds either way.
        pCell->wCode = IsMissingDbcsCode(wCode, bJis78) ? 0x8145 : wCode;
        pCell->bDoubleByte = TRUE;
    }
    // The vertical bit in force for this character: the shadow follows the
    // switches of the cells mapped so far.
    pCell->bVertical = (pPdev->cmd.LastSent.awLastCharAttr[CHARATTR_SHADOW] & CHARATTR_VERTICAL) != 0;
}

// The character of a glyph for the glyph path: the UTF-16 unit, or the glyph
// handle when the call passes glyph indexes.
WCHAR GlyphChar(const PDEV* pPdev, const WCHAR* pwsz, ULONG i, const GLYPHPOS* pgp) {
    // A null string also falls back to the handle, which is cut to 16 bits.
    if (pwsz != nullptr && !pPdev->text.bGlyphIndexText) return pwsz[i];
    return static_cast<WCHAR>(pgp[i].hg);
}

// A Shift-JIS conversion of one character: 1 or 2 bytes in pb; 0xF040 stands
// for a character the code page cannot give.
int ConvertToShiftJis(WCHAR wc, BYTE* pb) {
    CHAR ab[4] = {};
    int cb = WideCharToMultiByte(CP_ACP, 0, &wc, 1, ab, 2, nullptr, nullptr);
    if (cb <= 0 || (cb == 1 && ab[0] == '?' && wc != u'?')) {
        pb[0] = 0xF0;
        pb[1] = 0x40;
        return 2;
    }
    pb[0] = static_cast<BYTE>(ab[0]);
    // For a one-byte result this is 0, because the buffer starts zeroed; callers go by the
    // returned count.
    pb[1] = static_cast<BYTE>(ab[1]);
    return cb;
}

// Shift-JIS codes of substituted text that go the glyph path.
BOOL IsGlyphPathDbcsCode(const PDEV* pPdev, BYTE lead, BYTE trail) {
    const WORD w = static_cast<WORD>(lead << 8 | trail);
    const BOOL bTrail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    // Leads 0xED, 0xEE and 0xF0-0xF9 qualify whatever the trail, while 0xFA-0xFC also need a valid
    // trail byte.
    if ((lead >= 0xED && lead <= 0xEE) || (lead >= 0xF0 && lead <= 0xF9) || (lead >= 0xFA && lead <= 0xFC && bTrail))
        return TRUE;
    if (w == 0x8780 || w == 0x8781) return TRUE;
    // These marks take the glyph path in a vertical font only: 0x8181 is printed by the device
    // font in a horizontal one.
    if (IsVerticalFont(pPdev)) {
        if (w == 0x814A || w == 0x814B || w == 0x8150 || w == 0x8151 || (w >= 0x8165 && w <= 0x8168) || w == 0x8181 ||
            (w >= 0x818B && w <= 0x818D) || (w >= 0x81A8 && w <= 0x81AB))
            return TRUE;
    }
    return FALSE;
}

// The step from one glyph's origin to the next under the placement flags.
LONG PlacementStep(const STROBJ* pstro, const TEXTCALL* ptc, const GLYPHPOS* pgp, ULONG i, LONG lSbPrev, LONG lSbThis) {
    // A nonzero ulCharInc gives one fixed step for the whole run. It turns negative for reversed
    // text unless default placement is set: 12 becomes -12.
    if (pstro->ulCharInc != 0) {
        LONG step = static_cast<LONG>(pstro->ulCharInc);
        if ((ptc->flAccel & SO_REVERSED) && !(ptc->flAccel & SO_FLAG_DEFAULT_PLACEMENT)) step = -step;
        return step;
    }
    // The previous origin already contains the previous bearing, so only the difference is added.
    // Positions 100 and 130 with bearings 2 and then 5 give a step of 33. The index must be at
    // least 1.
    return pgp[i].ptl.x - pgp[i - 1].ptl.x + lSbThis - lSbPrev;
}

// The origin of glyph i of a device-font run: its own position (first glyph,
// explicit placement, or after a glyph-path character), else the previous
// origin stepped along x.
void NextOrigin(PDEV* pPdev, const STROBJ* pstro, const TEXTCALL* ptc, const GLYPHPOS* pgp, ULONG i, BOOL bOwn,
                const POINTL& ptlExtra, LONG lSbPrev, LONG lSbThis, LONG lFirstY) {
    if (bOwn || i == 0 || !(ptc->flAccel & kPlacementFlags)) {
        ComputeRunOrigin(pPdev, &pgp[i].ptl, &ptlExtra);
        return;
    }
    LONG x = pPdev->text.ptlRunOrigin.x;
    // ComputeRunOrigin doubles its input, so the stored origin is halved first; otherwise the run
    // would spread further with each character.
    if (IsDoubled(pPdev)) x /= 2;
    // y restarts from the first glyph's own position, not from the stored origin, because
    // ComputeRunOrigin applies the vertical cell offset again.
    const POINTL pt = {x + PlacementStep(pstro, ptc, pgp, i, lSbPrev, lSbThis), lFirstY};
    // No extra offset is passed: the stored origin already has a bearing in it, and for ulCharInc
    // 0 PlacementStep supplies the change.
    const POINTL zero = {0, 0};
    ComputeRunOrigin(pPdev, &pt, &zero);
}

}  // namespace

// ---------------------------------------------------------------------------
// Positions
// ---------------------------------------------------------------------------

void ComputeRunOrigin(PDEV* pPdev, const POINTL* pptl, const POINTL* pptlExtra) {
    const TEXTSTATE& t = pPdev->text;
    const LONG mul = IsDoubled(pPdev) ? 2 : 1;
    LONG X = pptl->x * mul, Y = pptl->y * mul;
    const LONG ex = (pptlExtra ? pptlExtra->x : 0) * mul, ey = (pptlExtra ? pptlExtra->y : 0) * mul;
    // Outside device text only the doubling and the extra offset apply. DrawGlyphPathChar clears
    // this flag, so a device-font run has to set it again before its next origin is computed.
    if (!(pPdev->dwDevState & PDEVSTATE_DEVICETEXT)) {
        pPdev->text.ptlRunOrigin = POINTL{X + ex, Y + ey};
        return;
    }
    // SelectTextFont stores the cell offset as magnitudes, so the quadrant of the angle supplies
    // the signs. The exact angles 90, 180 and 270 belong to the quadrant they close. At angle 0 an
    // offset of (0, 40) moves the character up by 40.
    const LONG a = t.iTextAngle, cx = t.ptlCellOffset.x, cy = t.ptlCellOffset.y;
    if (a <= 90)
        X -= cx, Y -= cy;
    else if (a <= 180)
        X -= cx, Y += cy;
    else if (a <= 270)
        X += cx, Y += cy;
    else
        X += cx, Y -= cy;
    const LONG d = OriginDivisor(pPdev);
    LONG ox = ex, oy = ey;
    // A further correction of the cell size divided by d depends on the resolution: a height of
    // 120 with d = 10 shifts by 12. Double-byte cells have a case for right angles and for the
    // slanted ranges between them. At 270 the horizontal font uses its width and the vertical font
    // its height.
    if (!t.bSingleByteFont) {
        const LONG Wd = t.lDbWidth / d, Hd = t.lDbHeight / d;
        if (a == 0)
            oy += Hd;
        else if (a < 90)
            ox += Wd, oy += Hd;
        else if (a == 90)
            ox += Wd;
        else if (a < 180)
            ox += Wd, oy -= Hd;
        else if (a == 180)
            oy -= Hd;
        else if (a < 270)
            ox -= Wd, oy -= Hd;
        else if (a == 270)
            ox -= (pPdev->dwDevState & PDEVSTATE_DBCSHORIZ) ? Wd : Hd;
        else
            ox -= Wd, oy += Hd;
    } else {
        // Single-byte cells are corrected at exactly 0, 90 and 270 degrees; at other angles the
        // cell offset and the extra offset alone place them.
        const LONG Ws = t.lSbWidth / d, Hs = t.lSbHeight / d;
        if (a == 0)
            oy += Hs;
        else if (a == 90)
            ox += Ws;
        else if (a == 270)
            ox -= Ws;
    }
    pPdev->text.ptlRunOrigin = POINTL{X + ox, Y + oy};
}

void PositionTextRun(PDEV* pPdev, const POINTL* pptl, const POINTL* pptlExtra) {
    // Unlike ComputeRunOrigin, this adds neither doubling nor cell offset. A null extra offset
    // counts as zero.
    POINTL pt = {pptl->x + (pptlExtra ? pptlExtra->x : 0), pptl->y + (pptlExtra ? pptlExtra->y : 0)};
    MoveToPoint(pPdev, &pt);
    pPdev->text.ptlRunOrigin = pt;
}

LONG GetSideBearing(PDEV* pPdev, WORD wCode) {
    // The range test keeps the index within the 96 table entries. It also gives no bearing to code
    // 0, which WriteSingleByteRun passes for a character without a printer code.
    if (wCode < 0x20 || wCode > 0x7F) return 0;
    const char c7 = pPdev->text.szSelectCode[7];
    if (c7 == '2' || c7 == '4') return 0;
    const LONG t = g_abSideBearing[wCode - 0x20];
    // The table value is a percentage of the character width, then scaled from a base of 240 dpi.
    // A value of 10 with width 120 at 600 dpi gives 12, then 30, returned as -30. Both divisions
    // truncate, so their order matters for small values.
    return -(t * pPdev->text.lSbWidth / 100) * JobDpi(pPdev) / 240;
}

// ---------------------------------------------------------------------------
// Code mapping
// ---------------------------------------------------------------------------

BOOL IsResidentSingleByteChar(PDEV* pPdev, WCHAR wc) {
    (void)pPdev;
    // The yen sign is accepted ahead of the table search because the writer prints it as 0x5C. The
    // bar and the tilde go the glyph path even when the table has them.
    if (wc == 0x00A5) return TRUE;
    const GLYPHNAMEMAP* p = FindAsciiByUnicode(wc);
    return p != nullptr && wc != u'|' && wc != u'~';
}

void MapSingleByteCode(PDEV* pPdev, HGLYPH hg, CHARCELL* pCell) {
    (void)pPdev;
    // Only the low byte of the glyph handle counts. A byte found in the table gives its code, 0xA5
    // gives 0x5C, and any other, such as 0x90, prints as 0xA5.
    const BYTE b = static_cast<BYTE>(hg & 0xFF);
    const GLYPHNAMEMAP* p = FindAsciiByCode(b);
    pCell->wCode = p != nullptr ? p->wCode : (b == 0xA5 ? 0x5C : 0xA5);
    pCell->wAttr = NO_CELL_VALUE;
    pCell->bVertical = FALSE;
    pCell->wAngle = NO_CELL_VALUE;
}

void MapDoubleByteCode(PDEV* pPdev, HGLYPH hg, CHARCELL* pCell) {
    MapShiftJisCode(pPdev, static_cast<WORD>(hg & 0xFFFF), pCell);
    // The test uses the mapped code, so a code replaced by 0x8145 gets no angle of its own. For
    // the listed codes in a column the angle turns by 270: text at 0 gives 270, text at 90 gives
    // 0.
    const BYTE lead = static_cast<BYTE>(pCell->wCode >> 8), trail = static_cast<BYTE>(pCell->wCode);
    if (pCell->bDoubleByte && pCell->bVertical && lead == 0x81 &&
        (trail == 0x50 || trail == 0x51 || trail == 0x81 || (trail >= 0xA8 && trail <= 0xAB)))
        pCell->wAngle = static_cast<WORD>((pPdev->text.iTextAngle + 270) % 360);
}

BOOL ToggleCellOrientation(PDEV* pPdev) {
    // The state bit flips on each call, even when the result is FALSE. The result tells whether
    // the sizes must be sent swapped: with equal C5 and C6 sizes the swap would change nothing.
    pPdev->dwDevState ^= PDEVSTATE_CELLSWAPPED;
    const WORD* w = pPdev->cmd.LastSent.awLastCharSize;
    return w[CHARSIZE_C5] != w[CHARSIZE_C6];
}

BOOL IsResidentDoubleByteChar(PDEV* pPdev, WCHAR wc) {
    BYTE ab[2];
    // WriteDoubleByteRun makes the same test on bytes it has already converted, so a change here
    // belongs there too.
    if (ConvertToShiftJis(wc, ab) == 1) return ab[0] != '~';
    return !IsGlyphPathDbcsCode(pPdev, ab[0], ab[1]);
}

// ---------------------------------------------------------------------------
// Glyph path
// ---------------------------------------------------------------------------

BOOL DrawGlyphPathChar(PDEV* pPdev, FONTOBJ* pfo, XFORMOBJ* pxo, const WCHAR* pwc, GLYPHPOS* pgp,
                       const POINTL* pptlAt) {
    // Clearing the flag makes ComputeRunOrigin leave out the device-font cell offsets for this
    // character. The run writers set it again afterwards.
    pPdev->dwDevState &= ~PDEVSTATE_DEVICETEXT;
    // Enlarged output and turned cells are settled first and never reach the download.
    if (pPdev->wZoomPct > 100 || IsTurnedCell(pPdev)) return DrawPrinterScaledGlyph(pPdev, pgp, pptlAt, pfo);
    // A download that returns FALSE is no failure of the call; the character is then drawn by host
    // scaling.
    if (IsGlyphDownloadJob(pPdev) && DrawDownloadedGlyph(pPdev, pfo, pxo, pwc, pgp, pptlAt)) return TRUE;
    return DrawHostScaledGlyph(pPdev, pgp, pptlAt, pfo);
}

void SendTextAngle(PDEV* pPdev, WORD wAngle) {
    WORD& wLast = pPdev->cmd.LastSent.wLastTextAngle;
    if (wLast == wAngle) return;
    const BYTE ab[2] = {QRX_TEXT_ANGLE, 0x00};
    WriteSpoolData(pPdev, ab, sizeof ab);
    // The two command bytes are already out, so exactly one form of the operand must follow. The
    // turned form needs all three conditions.
    if (pPdev->dm.ext.wNup != 1 && !(pPdev->dwDevState & PDEVSTATE_BANDING) && IsTurnedCell(pPdev))
        WriteCellAngle(pPdev, wAngle);
    else
        WriteBigEndian16(pPdev, wAngle);
    // The angle asked for is remembered, not the turned form, so the comparison at the top stays
    // valid for later callers.
    wLast = wAngle;
}

// ---------------------------------------------------------------------------
// Run writers
// ---------------------------------------------------------------------------

namespace {

// The glyph-path part of a call printed without a device font.
BOOL WriteGlyphRun(PDEV* pPdev, ULONG cGlyphs, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro, TEXTCALL* ptc,
                   const WCHAR* pwsz, XFORMOBJ* pxo) {
    const BOOL bRunning = (ptc->flAccel & kPlacementFlags) != 0;
    // The running position advances ahead of the blank test, so a skipped space still moves the
    // characters after it.
    POINTL ptRun = pgp[0].ptl;
    BOOL bBlankBefore = FALSE;
    for (ULONG i = 0; i < cGlyphs; ++i) {
        if (pPdev->dwDevState & PDEVSTATE_ABORTED) return FALSE;
        const WCHAR wc = GlyphChar(pPdev, pwsz, i, pgp);
        if (i > 0 && bRunning) {
            if (pstro->ulCharInc != 0) {
                LONG step = static_cast<LONG>(pstro->ulCharInc);
                if ((ptc->flAccel & SO_REVERSED) && !(ptc->flAccel & SO_FLAG_DEFAULT_PLACEMENT)) step = -step;
                ptRun.x += step;
            } else {
                // The step between GDI's positions, across the baseline too:
                // a run at an angle (a turned stamp) climbs as it goes, and
                // a step in x alone would print it along a level line.
                ptRun.x += pgp[i].ptl.x - pgp[i - 1].ptl.x;
                ptRun.y += pgp[i].ptl.y - pgp[i - 1].ptl.y;
            }
        }
        // A blank space (and an ideographic space right after one) has
        // nothing to print.
        BOOL bBlank = FALSE;
        // With glyph indexes wc is a handle, and the value 0x0020 would not mean a space.
        if (wc == 0x0020 && !pPdev->text.bGlyphIndexText) {
            GLYPHDATA* pgd = nullptr;
            HGLYPH hg = pgp[i].hg;
            if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&pgd)) == 0 || !pgd ||
                !pgd->gdf.pgb)
                return FALSE;
            // A space counts as blank only if its bitmap is at most one pixel wide and one high; a
            // larger one is drawn. Failing to get the bitmap fails the whole call.
            bBlank = pgd->gdf.pgb->sizlBitmap.cx <= 1 && pgd->gdf.pgb->sizlBitmap.cy < 2;
        } else if (wc == 0x3000 && bBlankBefore && !pPdev->text.bGlyphIndexText) {
            bBlank = TRUE;
        }
        // Only an ordinary space sets this, so of two ideographic spaces after it the first is
        // skipped and the second is drawn.
        bBlankBefore = bBlank && wc == 0x0020;
        if (bBlank) continue;
        if (!DrawGlyphPathChar(pPdev, pfo, pxo, &wc, &pgp[i], bRunning ? &ptRun : nullptr)) return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL WriteSingleByteRun(PDEV* pPdev, ULONG cGlyphs, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro, TEXTCALL* ptc,
                        const WCHAR* pwsz, XFORMOBJ* pxo) {
    // The change stays in the caller's record. A run with no other placement flag becomes
    // explicit, and one that is also horizontal and reversed now steps by a negative ulCharInc.
    if (ptc->bSubstituted) ptc->flAccel &= ~SO_FLAG_DEFAULT_PLACEMENT;
    if (cGlyphs == 0) return TRUE;
    if (pgp == nullptr) return FALSE;
    pPdev->text.wCodeWidth = 1;
    if (!ptc->bDeviceFont) return WriteGlyphRun(pPdev, cGlyphs, pgp, pfo, pstro, ptc, pwsz, pxo);

    // One cell per glyph is the most a batch can need, so the array cannot overflow. Every exit
    // after this point must reach the free at the end, which is why the loop uses bOk and not a
    // return.
    CHARCELL* pCells = static_cast<CHARCELL*>(AllocListAlloc(pPdev->pAllocList, cGlyphs * sizeof(CHARCELL)));
    if (pCells == nullptr) return FALSE;
    const BOOL bExplicit = !(ptc->flAccel & kPlacementFlags);
    if (bExplicit && pPdev->text.iTextAngle != 0) SendTextAngle(pPdev, static_cast<WORD>(pPdev->text.iTextAngle));
    ULONG cCells = 0;
    BOOL bOwn = FALSE, bOk = TRUE;
    LONG lSbPrev = 0;
    for (ULONG i = 0; i < cGlyphs && bOk; ++i) {
        if (pPdev->dwDevState & PDEVSTATE_ABORTED) {
            bOk = FALSE;
            break;
        }
        const WCHAR wc = pwsz != nullptr ? pwsz[i] : 0;
        // Characters of a real device font are all taken as resident; only substituted text can
        // mix in glyph-path characters.
        const BOOL bResident = !ptc->bSubstituted || IsResidentSingleByteChar(pPdev, wc);
        WORD wCode = 0;
        if (!ptc->bSubstituted) {
            // This code serves the side bearing only; the cell gets its code from
            // MapSingleByteCode, which has fallbacks for a missing entry.
            const GLYPHNAMEMAP* p = FindAsciiByCode(static_cast<BYTE>(pgp[i].hg));
            wCode = p ? p->wCode : 0;
        } else if (bResident) {
            // The search result is used without a null test. That holds because
            // IsResidentSingleByteChar says TRUE only for the yen sign or a character found by
            // this same search.
            wCode = wc == 0x00A5 ? 0x5C : FindAsciiByUnicode(wc)->wCode;
        }
        const LONG lSbThis = GetSideBearing(pPdev, wCode);
        NextOrigin(pPdev, pstro, ptc, pgp, i, bOwn, SideBearingOffset(pPdev, wCode), lSbPrev, lSbThis, pgp[0].ptl.y);
        lSbPrev = lSbThis;
        bOwn = FALSE;
        if (!bResident) {
            // The gathered cells go out first, so the commands keep the order of the text and are
            // written while device text is still in force.
            FlushCells(pPdev, pCells, &cCells);
            bOk = DrawGlyphPathChar(pPdev, pfo, pxo, &wc, &pgp[i], nullptr);
            // The call stays a device-font call: the characters after this one
            // take their cell offsets again, from their own positions.
            pPdev->dwDevState |= PDEVSTATE_DEVICETEXT;
            bOwn = TRUE;
            continue;
        }
        CHARCELL* pCell = &pCells[cCells++];
        InitCell(pCell);
        if (ptc->bSubstituted)
            pCell->wCode = wCode;
        else
            MapSingleByteCode(pPdev, pgp[i].hg, pCell);
        pCell->ptl = pPdev->text.ptlRunOrigin;
    }
    // After an abort or a failed glyph the gathered cells are dropped unsent, but the array is
    // released either way.
    if (bOk) FlushCells(pPdev, pCells, &cCells);
    AllocListFree(pPdev->pAllocList, pCells);
    return bOk;
}

BOOL WriteDoubleByteRun(PDEV* pPdev, ULONG cGlyphs, GLYPHPOS* pgp, FONTOBJ* pfo, STROBJ* pstro, TEXTCALL* ptc,
                        const WCHAR* pwsz, XFORMOBJ* pxo) {
    if (cGlyphs == 0) return TRUE;
    if (pgp == nullptr) return FALSE;
    pPdev->text.wCodeWidth = 2;
    CHARCELL* pCells = static_cast<CHARCELL*>(AllocListAlloc(pPdev->pAllocList, cGlyphs * sizeof(CHARCELL)));
    if (pCells == nullptr) return FALSE;
    // Here angle 0 is sent as well if the printer holds another one, whatever the placement flags.
    SendTextAngle(pPdev, static_cast<WORD>(pPdev->text.iTextAngle));
    const POINTL zero = {0, 0};
    ULONG cCells = 0;
    BOOL bOwn = FALSE, bOk = TRUE;
    LONG lStepLast = 0;
    for (ULONG i = 0; i < cGlyphs && bOk; ++i) {
        if (pPdev->dwDevState & PDEVSTATE_ABORTED) {
            bOk = FALSE;
            break;
        }
        if (i > 0 && (ptc->flAccel & kPlacementFlags) && pstro->ulCharInc == 0) {
            const LONG step = pgp[i].ptl.x - pgp[i - 1].ptl.x;
            // The third glyph is the first with two steps to compare. Positions 0, 20, 40, 70 give
            // steps 20, 20, 30, so the angle is requested again at the fourth; nothing is written
            // if the printer still holds it.
            if (i > 1 && step != lStepLast) SendTextAngle(pPdev, static_cast<WORD>(pPdev->text.iTextAngle));
            lStepLast = step;
        }
        NextOrigin(pPdev, pstro, ptc, pgp, i, bOwn, zero, 0, 0, pgp[0].ptl.y);
        bOwn = FALSE;
        const WCHAR wc = pwsz != nullptr ? pwsz[i] : 0;
        // The cell is built locally and stored only once it is known to be resident, so a
        // glyph-path character leaves no gap in the array.
        CHARCELL cell;
        InitCell(&cell);
        if (ptc->bSubstituted) {
            SendTextAngle(pPdev, static_cast<WORD>(pPdev->text.iTextAngle));
            BYTE ab[2];
            const int cb = ConvertToShiftJis(wc, ab);
            const BOOL bResident = cb == 1 ? ab[0] != '~' : !IsGlyphPathDbcsCode(pPdev, ab[0], ab[1]);
            if (!bResident) {
                FlushCells(pPdev, pCells, &cCells);
                bOk = DrawGlyphPathChar(pPdev, pfo, pxo, &wc, &pgp[i], nullptr);
                pPdev->dwDevState |= PDEVSTATE_DEVICETEXT;
                bOwn = TRUE;
                continue;
            }
            // Two bytes are joined with the lead on top: 0x82 and 0xA0 make 0x82A0.
            MapShiftJisCode(pPdev, cb == 1 ? ab[0] : static_cast<WORD>(ab[0] << 8 | ab[1]), &cell);
            if (cb == 1 && !((ab[0] >= 0x20 && ab[0] <= 0x7E) || (ab[0] >= 0xA1 && ab[0] <= 0xDF))) cell.wCode = 0xA5;
            cell.wAngle = NO_CELL_VALUE;
        } else {
            MapDoubleByteCode(pPdev, pgp[i].hg, &cell);
        }
        cell.ptl = pPdev->text.ptlRunOrigin;
        pCells[cCells++] = cell;
    }
    if (bOk) FlushCells(pPdev, pCells, &cCells);
    AllocListFree(pPdev->pAllocList, pCells);
    return bOk;
}
