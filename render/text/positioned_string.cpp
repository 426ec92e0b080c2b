// WritePositionedString: the character cells of a run as the printer's
// character commands. Cells whose spacing the font's own pitch gives go out
// as one CD run (at most 255 characters), cells with small offsets as one CE
// run, and a cell with attributes or an angle of its own as a lone CC.
#include "command_mode.h"
#include "device_fonts.h"
#include "device_transform.h"
#include "pdev.h"
#include "spool_stream.h"
#include "text_output.h"

namespace {

// The tests below read the eighth character of the select code, so the code must already hold the
// selected font when a cell is measured or written.
BOOL IsCode9(const PDEV* pPdev) { return pPdev->text.szSelectCode[7] == '9'; }
BOOL IsOcrFont(const PDEV* pPdev) {
    const char c7 = pPdev->text.szSelectCode[7];
    return c7 == '4' || c7 == '9';
}

void SendWord(PDEV* pPdev, BYTE bOp, WORD w) {
    const BYTE ab[4] = {bOp, 0x00, static_cast<BYTE>(w >> 8), static_cast<BYTE>(w)};
    WriteSpoolData(pPdev, ab, sizeof ab);
}

// A character code as the selected font takes it.
void WriteCode(PDEV* pPdev, WORD wCode) {
    if (pPdev->text.wCodeWidth == 2) {
        const BYTE ab[2] = {static_cast<BYTE>(wCode >> 8), static_cast<BYTE>(wCode)};
        WriteSpoolData(pPdev, ab, sizeof ab);
        return;
    }
    // A one-byte font keeps the low byte of the code. On a '9' font a code from 0x100 up becomes
    // 0xA5 instead: 0x20AC would otherwise go out as 0xAC.
    BYTE b = static_cast<BYTE>(wCode);
    if (IsCode9(pPdev) && wCode >= 0x100) b = 0xA5;
    WriteSpoolData(pPdev, &b, 1);
}

// 0x8140 is the double-byte space of Shift JIS and counts just where codes are two bytes wide.
// Spaces leave no ink, so the writer below can drop them at the ends of a group.
BOOL IsSpace(const PDEV* pPdev, WORD wCode) {
    return wCode == 0x20 || (pPdev->text.wCodeWidth == 2 && wCode == 0x8140);
}

// The advance of a cell along the text, in size-word units (x and y parts).
void CellAdvance(const PDEV* pPdev, const CHARCELL& c, LONG* pAx, LONG* pAy) {
    // The result must match how far the printer itself moves after the character, because the
    // offsets of a run are measured against it. Both parts are set without regard to the angle;
    // the caller multiplies them by cosine and sine.
    const TEXTSTATE& t = pPdev->text;
    if (t.bSingleByteFont) {
        *pAx = *pAy = t.wSbCellWidth;
        return;
    }
    const BOOL bVerticalFont = (t.fsTextKind & TEXTKIND_VERTICAL) != 0;
    if (IsCode9(pPdev)) {
        if (!c.bDoubleByte && bVerticalFont) {
            *pAx = *pAy = t.wSbCellHeight;
        } else if (c.bDoubleByte && c.bVertical) {
            *pAx = t.wSbCellHeight;
            *pAy = t.wSbCellWidth;
        } else {
            *pAx = t.wSbCellWidth;
            *pAy = t.wSbCellHeight;
        }
        return;
    }
    // A single-byte character in a double-byte font takes half a cell, rounded down: a cell of 49
    // gives 24.
    LONG a;
    if (!c.bDoubleByte)
        a = (bVerticalFont ? t.wDbCellY : t.wDbCellX) / 2;
    else
        a = c.bVertical ? t.wDbCellY : t.wDbCellX;
    *pAx = *pAy = a;
}

// The doubling flag is taken off for the move and put back as it was, otherwise the position would
// be doubled a second time.
void MoveToCell(PDEV* pPdev, const POINTL& ptl) {
    // Cell positions are already doubled.
    const DWORD dwDoubled = pPdev->dwDevState & PDEVSTATE_DOUBLED;
    pPdev->dwDevState &= ~PDEVSTATE_DOUBLED;
    MoveToPoint(pPdev, &ptl);
    pPdev->dwDevState |= dwDoubled;
}

// After characters the printer's pen has moved on by their widths.
void AfterCharacters(PDEV* pPdev) {
    pPdev->cmd.bPenValid = FALSE;
    pPdev->bSheetBlank = FALSE;
}

}  // namespace

void WritePositionedString(PDEV* pPdev, CHARCELL* pCells, ULONG cCells) {
    if (cCells == 0) return;
    TEXTSTATE& t = pPdev->text;
    LASTSENT& ls = pPdev->cmd.LastSent;

    // The run's own font again, when a downloaded glyph selected another.
    const BOOL bDbSelect = t.wCodeWidth == 2 && !IsCode9(pPdev);
    // A '9' font is selected through the single-byte command even when its codes are two bytes
    // wide, so the font to restore comes from the single-byte record.
    const WORD wFont = bDbSelect ? ls.wLastDbFont : ls.wLastSbFont;
    if (ls.wLastDownloadFont != wFont) {
        SendWord(pPdev, bDbSelect ? QRX_SELECT_DB_FONT : QRX_SELECT_SB_FONT, wFont);
        ls.wLastDownloadFont = wFont;
    }

    const LONG a = t.iTextAngle;
    const WORD wZoom = pPdev->wZoomPct;
    const BOOL bOcrPitch = (pPdev->dm.ext.dwFeatures & DXF_OCRPITCH) && IsOcrFont(pPdev);
    for (ULONG k = 0; k < cCells; ++k) {
        CHARCELL& c = pCells[k];
        // Offsets left by an earlier use of the cell are cleared. The last cell, or one with at
        // most one character remaining, stays non-relative, which ends its group there.
        c.dx = c.dy = 0;
        c.bRelative = FALSE;
        if (k + 1 == cCells || c.wRemaining <= 1) continue;
        LONG ax, ay;
        CellAdvance(pPdev, c, &ax, &ay);
        // The offset is what remains between the next cell and the point the pen reaches by
        // itself. At angle 0 with an advance of 50, cells at x 100 and 153 give 153 - 50 - 100 =
        // 3. Cosine and sine are scaled by 10000, and the product is 64 bits wide.
        LONGLONG dx = pCells[k + 1].ptl.x - CosDegrees(a) * static_cast<LONGLONG>(ax) / 10000 - c.ptl.x;
        LONGLONG dy = pCells[k + 1].ptl.y - NegSinDegrees(a) * static_cast<LONGLONG>(ay) / 10000 - c.ptl.y;
        if (wZoom != 100) {
            dx = dx * wZoom / 100;
            dy = dy * wZoom / 100;
        }
        // An offset travels as one signed byte, so a larger one makes the next cell start a new
        // group with its own move. Below 100 percent zoom cells are not joined by offsets at all.
        if (dx >= -128 && dx <= 127 && dy >= -128 && dy <= 127 && wZoom >= 100) {
            c.dx = static_cast<signed char>(dx);
            c.dy = static_cast<signed char>(dy);
            c.bRelative = TRUE;
        } else if (bOcrPitch) {
            // With the OCR pitch setting the cell is joined anyway and its offset stays 0, leaving
            // the spacing to the font.
            c.bRelative = TRUE;
        }
    }

    const BOOL bTurned = IsTurnedCell(pPdev);
    ULONG s = 0;
    while (s < cCells) {
        // The group: cells joined by their offsets, none with its own angle,
        // none after the first with its own attributes.
        ULONG e = s;
        // The flag decides which limit applies while the group grows. With s = 0 and e = 254 the
        // next cell would be the 256th, so a group without offsets stops at 255; one nonzero
        // offset lifts the limit to 65535.
        BOOL bZero = TRUE;  // every offset inside the group is 0
        while (e + 1 < cCells && pCells[e].bRelative && pCells[e].wAngle == NO_CELL_VALUE &&
               pCells[e + 1].wAttr == NO_CELL_VALUE && pCells[e + 1].wAngle == NO_CELL_VALUE) {
            const BOOL bZeroNext = bZero && pCells[e].dx == 0 && pCells[e].dy == 0;
            if (bZeroNext && e + 1 - s + 1 > 255) break;  // a CD run holds 255 characters
            if (e + 1 - s + 1 > 0xFFFF) break;            // a CE run 65535
            bZero = bZeroNext;
            ++e;
        }
        CHARCELL& first = pCells[s];
        // Sent even if the group turns out to be all spaces, since the attributes stay in force
        // for later cells. Both records are updated to match the printer.
        if (first.wAttr != NO_CELL_VALUE && first.wAttr != ls.awLastCharAttr[CHARATTR_SENT]) {
            SendWord(pPdev, QRX_CHAR_ATTRIBUTES, first.wAttr);
            ls.awLastCharAttr[CHARATTR_SENT] = first.wAttr;
            ls.awLastCharAttr[CHARATTR_SHADOW] = first.wAttr;
        }
        // The two size words change places on the printer, and the cell size in the text state
        // follows. Sizes 40 and 20 go out as 20 and 40; a zero is replaced by 1. The offsets above
        // were already computed with the old size.
        if (first.bSwapCell) {
            WORD& w5 = ls.awLastCharSize[CHARSIZE_C5];
            WORD& w6 = ls.awLastCharSize[CHARSIZE_C6];
            const WORD n5 = w6 ? w6 : 1, n6 = w5 ? w5 : 1;
            SendWord(pPdev, QRX_DB_SIZE1, n5);
            SendWord(pPdev, QRX_DB_SIZE2, n6);
            w5 = n5;
            w6 = n6;
            const WORD wx = t.wDbCellX;
            t.wDbCellX = t.wDbCellY;
            t.wDbCellY = wx;
        }
        if (e == s) {
            if (!IsSpace(pPdev, first.wCode)) {
                SendTextAngle(pPdev, first.wAngle != NO_CELL_VALUE ? first.wAngle : static_cast<WORD>(a));
                POINTL ptl = first.ptl;
                // A cell with its own angle starts one C5 size further along the run's direction:
                // at run angle 0 and size 40, x grows by 40. The size is read after any swap
                // above.
                if (first.wAngle != NO_CELL_VALUE) {
                    const LONG c5 = ls.awLastCharSize[CHARSIZE_C5];
                    ptl.x += CosDegrees(a) * c5 / 10000;
                    ptl.y += NegSinDegrees(a) * c5 / 10000;
                }
                MoveToCell(pPdev, ptl);
                const BYTE ab[2] = {QRX_CHAR, 0x00};
                WriteSpoolData(pPdev, ab, sizeof ab);
                WriteCode(pPdev, first.wCode);
                AfterCharacters(pPdev);
            }
        } else {
            // Spaces are trimmed from both ends, and the move goes straight to the first inked
            // cell. Inner spaces stay, because the characters after them count on their advance.
            // In a group of spaces b passes z and nothing is drawn.
            ULONG b = s, z = e;
            while (b <= z && IsSpace(pPdev, pCells[b].wCode)) ++b;
            while (z > b && IsSpace(pPdev, pCells[z].wCode)) --z;
            if (b <= z && !IsSpace(pPdev, pCells[b].wCode)) {
                SendTextAngle(pPdev, static_cast<WORD>(a));
                MoveToCell(pPdev, pCells[b].ptl);
                BOOL bOffsets = FALSE;
                // Checked again over the trimmed cells, since the offsets that mattered may have
                // belonged to dropped spaces. The offset of cell z is left out because no
                // character follows it.
                for (ULONG k = b; k < z; ++k) bOffsets |= pCells[k].dx != 0 || pCells[k].dy != 0;
                const ULONG n = z - b + 1;
                if (bOffsets && !bOcrPitch) {
                    const BYTE ab[4] = {QRX_POSITIONED_RUN, 0x00, static_cast<BYTE>(n >> 8), static_cast<BYTE>(n)};
                    WriteSpoolData(pPdev, ab, sizeof ab);
                    for (ULONG k = b; k <= z; ++k) {
                        WriteCode(pPdev, pCells[k].wCode);
                        // The last character's offset leads nowhere.
                        const signed char dx = k < z ? pCells[k].dx : 0, dy = k < z ? pCells[k].dy : 0;
                        // In a turned cell the offset is expressed in the cell's own axes: (3, -2)
                        // becomes (-2, -3).
                        const BYTE off[2] = {static_cast<BYTE>(bTurned ? dy : dx),
                                             static_cast<BYTE>(bTurned ? -dx : dy)};
                        WriteSpoolData(pPdev, off, sizeof off);
                    }
                } else {
                    const BYTE ab[2] = {QRX_CHAR_RUN, static_cast<BYTE>(n)};
                    WriteSpoolData(pPdev, ab, sizeof ab);
                    for (ULONG k = b; k <= z; ++k) WriteCode(pPdev, pCells[k].wCode);
                }
                AfterCharacters(pPdev);
            }
        }
        s = e + 1;
    }
}
