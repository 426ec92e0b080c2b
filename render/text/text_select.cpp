// Font selection for text in a device font: which device font stands in for
// a TrueType face, the angle of the font transform, the character sizes in
// the printer's size words, bold, italic and vertical attributes, and the
// font-select commands, each sent only when the printer does not hold it.
#include <cstring>

#include "device_fonts.h"
#include "job_settings.h"
#include "pdev.h"
#include "spool_stream.h"
#include "text_output.h"

namespace {

// Bytes of a 4-byte text command: op 00 and a big-endian word.
void SendWordCommand(PDEV* pPdev, BYTE bOp, WORD w) {
    // The word goes out high byte first: 300 is 0x012C and follows the zero byte as 01 2C.
    const BYTE ab[4] = {bOp, 0x00, static_cast<BYTE>(w >> 8), static_cast<BYTE>(w)};
    WriteSpoolData(pPdev, ab, sizeof ab);
}

// The command with the size word w unless the printer holds it.
void SendCharSize(PDEV* pPdev, BYTE bOp, int iSlot, WORD w) {
    // Each size command has its own slot, so the caller must pair bOp with the matching index, or
    // a needed command would be held back.
    WORD& wLast = pPdev->cmd.LastSent.awLastCharSize[iSlot];
    if (wLast == w) return;
    SendWordCommand(pPdev, bOp, w);
    wLast = w;
}

LONG AbsL(LONG v) { return v < 0 ? -v : v; }

BOOL Transform(XFORMOBJ* pxo, LONG x, LONG y, POINTL* pOut) {
    POINTL in = {x, y};
    return XFORMOBJ_bApplyXform(pxo, XF_LTOL, 1, &in, pOut);
}

// Limits a computed size to 1-12500, so a tiny font never yields a zero size word.
WORD ClampSizeWord(LONG v) {
    if (v < 1) v = 1;
    if (v > 12500) v = 12500;
    return static_cast<WORD>(v);
}

// Applied after ClampSizeWord, so the result may exceed 12500: 12500 at 200 percent is 25000. It
// has its own limits of 1 and 0xFFFF, which keep the cast from wrapping.
WORD ZoomWord(const PDEV* pPdev, WORD w) {
    if (pPdev->wZoomPct == 100) return w;
    LONG z = static_cast<LONG>(w) * pPdev->wZoomPct / 100;
    return static_cast<WORD>(z < 1 ? 1 : (z > 0xFFFF ? 0xFFFF : z));
}

// The fixed y offset of OCR-B standing in for a TrueType face.
LONG OcrCellOffsetY(LONG dpi) {
    switch (dpi) {
    case 240: return 32;
    case 200:
    case 400: return 54;
    case 1200: return 160;
    default: return 80;
    }
}

// SelectTextFont gives these fonts a fixed size at 100 percent zoom and takes away bold and
// italic.
BOOL IsOcrCode(char c7) { return c7 == '4' || c7 == '9'; }

}  // namespace

void ResetTextTransform(PDEV* pPdev) {
    TEXTSTATE& t = pPdev->text;
    t.xfText = FLOATOBJ_XFORM{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    pPdev->cmd.xfmPen.eM11 = 1.0f;
    pPdev->cmd.xfmPen.eM22 = 1.0f;
    t.lSbWidth = t.lSbHeight = t.lDbWidth = t.lDbHeight = 108;
    t.bSingleByteFont = TRUE;
    // The pen scale was just overwritten, so the pen no longer counts as valid.
    pPdev->cmd.bPenValid = FALSE;
}

BOOL IsFontTransformed(FONTOBJ* pfo) {
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (pxo == nullptr) return FALSE;
    XFORML m = {};
    XFORMOBJ_iGetXform(pxo, &m);
    // A plain rotation has off-diagonal elements of opposite sign, so equal signs mean skew or
    // mirroring. If either is zero the answer is FALSE.
    return (m.eM12 > 0 && m.eM21 > 0) || (m.eM12 < 0 && m.eM21 < 0);
}

ULONG MatchDeviceFontFace(PDEV* pPdev, FONTOBJ* pfo) {
    IFIMETRICS* pifi = FONTOBJ_pifi(pfo);
    if (pifi == nullptr) return 0;
    // Set before the early returns, so it describes the face even when no device font matches.
    // SelectTextFont reads it to choose the source of the style.
    pPdev->text.bDbcsTTSubst = pifi->jWinCharSet == SHIFTJIS_CHARSET;
    // The face name is found by its offset into the metrics, so an offset outside the structure
    // ends the search before the pointer is formed.
    if (pPdev->pTTSubst == nullptr || pifi->dpwszFaceName <= 0 ||
        static_cast<ULONG>(pifi->dpwszFaceName) >= pifi->cjThis)
        return 0;
    LPCWSTR pwszFace = reinterpret_cast<LPCWSTR>(reinterpret_cast<const BYTE*>(pifi) + pifi->dpwszFaceName);
    LPCWSTR pwszDevice = nullptr;
    // The list holds pairs of strings, TrueType face then device face, each with its own
    // terminator, and an empty string ends it. The first matching pair wins.
    for (LPCWSTR p = pPdev->pTTSubst; *p != 0;) {
        LPCWSTR pDev = p + lstrlenW(p) + 1;
        if (lstrcmpW(p, pwszFace) == 0) {
            pwszDevice = pDev;
            break;
        }
        if (*pDev == 0) break;  // a pair without its device face ends the list
        p = pDev + lstrlenW(pDev) + 1;
    }
    if (pwszDevice == nullptr) return 0;
    static const struct {
        UINT id;
        ULONG iFont;
    } kFaces[] = {{IDS_FACE_MINCHOU, 14},
                  {IDS_FACE_MINCHOU_V, 18},
                  {IDS_FACE_GOTHIC, 22},
                  {IDS_FACE_GOTHIC_V, 26},
                  {IDS_FACE_OCRB, 1}};
    for (const auto& f : kFaces) {
        WCHAR sz[128] = {};
        // The device faces are compared with resource strings. A known face still gives 0 when its
        // index is above cDevFonts, so the caller gets no font the device lacks.
        if (LoadStringW(pPdev->hModule, f.id, sz, 128) > 0 && lstrcmpW(sz, pwszDevice) == 0)
            return f.iFont <= pPdev->cDevFonts ? f.iFont : 0;
    }
    return 0;
}

BOOL ComputeTextAngle(const FLOATOBJ_XFORM* pxf, LONG lDpi, double dScale, LONG* plAngle) {
    if (lDpi <= 0) return FALSE;
    // Elements in units of 1/18.432 of a dot per thousand notional units;
    // 64-bit, so the squares below cannot overflow.
    const double k = 1000.0 * 18432.0 * (1.0 / lDpi) * dScale;
    // The casts truncate, so tiny elements vanish: at 600 dpi with dScale 1 the factor is 30720,
    // and 0.00002 becomes 0. The tests for zero below depend on this.
    const LONGLONG m11 = static_cast<LONGLONG>(pxf->eM11 * k), m12 = static_cast<LONGLONG>(pxf->eM12 * k);
    const LONGLONG m21 = static_cast<LONGLONG>(pxf->eM21 * k), m22 = static_cast<LONGLONG>(pxf->eM22 * k);
    if (m12 == 0 && m21 == 0 && m11 > 0 && m22 > 0) {
        *plAngle = 0;
        return TRUE;
    }
    // The length of the baseline vector, which turns -m12 into a sine that does not depend on the
    // font size.
    const ULONGLONG r = IntegerSqrt(static_cast<ULONGLONG>(m12 * m12 + m11 * m11));
    if (r == 0) return FALSE;  // the baseline has no length: no angle
    LONG a = ArcSinDegrees(static_cast<LONG>(-m12 * 10000 / static_cast<LONGLONG>(r)));
    // The arcsine cannot tell left from right, so a baseline pointing left is mirrored: 30 becomes
    // 150, 330 becomes 210 and 0 becomes 180.
    if (m11 < 0) {
        if (a >= 1 && a <= 179)
            a = 180 - a;
        else if (a > 180)
            a = 540 - a;
        else if (a == 0)
            a = 180;
    }
    // Quarter turns are set exactly and do not depend on the rounding of the root. m12 cannot be
    // zero here, since a zero length has already returned.
    if (m11 == 0 && m22 == 0) a = m12 < 0 ? 90 : 270;
    *plAngle = a;
    return TRUE;
}

// ComputeRunOrigin divides the cell size by this: a size of 120 shifts by 12 at the default
// divisor and by 4 at 240 dpi.
LONG OriginDivisor(const PDEV* pPdev) {
    switch (JobDpi(pPdev)) {
    case 240: return 25;
    case 200:
    case 400: return 15;
    case 1200: return 5;
    default: return 10;
    }
}

const FONTMETRICSRES* CurrentTextFont(const PDEV* pPdev, const TEXTCALL* ptc) {
    return GetDeviceFont(pPdev, ptc->iFont);
}

// Font, sizes and attributes are sent in that order, each compared with what the printer holds.
// The run writers depend on the state left here: angle, cell offset, orientation and shadow
// attributes. It must therefore run before them in each call.
BOOL SelectTextFont(PDEV* pPdev, FONTOBJ* pfo, XFORMOBJ* pxo, TEXTCALL* ptc) {
    TEXTSTATE& t = pPdev->text;
    LASTSENT& ls = pPdev->cmd.LastSent;
    // The select code is rebuilt whole for every call: a glyph-path call has
    // none, so an earlier OCR font's black-text rule cannot stay in force.
    memset(t.szSelectCode, 0, sizeof t.szSelectCode);
    if (!ptc->bDeviceFont) {
        t.bSingleByteFont = TRUE;
        t.fsTextKind = 0;
        t.pGlyphNameMap = nullptr;
        pPdev->dwDevState &= ~PDEVSTATE_DEVICETEXT;
        return TRUE;
    }
    const FONTMETRICSRES* pfm = CurrentTextFont(pPdev, ptc);
    if (pfm == nullptr || pxo == nullptr) return FALSE;
    const LONG dpi = JobDpi(pPdev);
    if (dpi <= 0) return FALSE;
    pPdev->dwDevState |= PDEVSTATE_DEVICETEXT;

    // A substituted TrueType font measures its em in its own units.
    LONG em = 1000;
    const IFIMETRICS* pifiTT = nullptr;
    if (ptc->bSubstituted) {
        pifiTT = FONTOBJ_pifi(pfo);
        if (pifiTT == nullptr) return FALSE;
        // A font that gives no positive em size keeps the default of 1000.
        if (pifiTT->fwdUnitsPerEm > 0) em = pifiTT->fwdUnitsPerEm;
    }
    XFORMOBJ_iGetFloatObjXform(pxo, &t.xfText);
    POINTL h = {}, w = {};
    // The transformed em vectors give the height and the width. Their lengths, taken below, do not
    // change when the text is turned.
    if (!Transform(pxo, 0, em, &h) || !Transform(pxo, em, 0, &w)) return FALSE;
    const LONG hx = AbsL(h.x), hy = AbsL(h.y), wx = AbsL(w.x), wy = AbsL(w.y);

    LONG lAngle = 0;
    // The scale multiplies all four elements alike, so it affects the truncation but not the
    // direction of the baseline.
    if (!ComputeTextAngle(&t.xfText, dpi, ptc->bSubstituted ? 0.2559896 : 1.0, &lAngle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t.iTextAngle = lAngle;

    const float fDpi = 1.0f / static_cast<float>(dpi);
    // Converts dots into roughly tenths of a point: 100 dots at 600 dpi give 120.
    LONG lH = static_cast<LONG>(static_cast<float>(GetHypotenuse(hx, hy)) * 720.289f * fDpi);
    LONG lW = static_cast<LONG>(static_cast<float>(GetHypotenuse(wx, wy)) * 720.289f * fDpi);

    // The select code: eight characters, 5 to 7 the font-selection digits.
    const char* pszCode = FontSelectCode(pfm);
    // A shorter code leaves the rest zero from the memset above.
    for (int i = 0; i < 8 && pszCode[i] != 0; ++i) t.szSelectCode[i] = pszCode[i];
    const char c5 = t.szSelectCode[5], c6 = t.szSelectCode[6], c7 = t.szSelectCode[7];
    const BOOL bCode9 = c7 == '9';
    // The digits are packed as hexadecimal places: 1, 2, 3 give 0x1230. When the last digit is 9,
    // only the first two count and the low byte is 0x40, so 1, 2, 9 give 0x1240.
    const WORD wFont = bCode9 ? static_cast<WORD>((((c5 - '0') * 16 + (c6 - '0')) * 256 + 0x40) & 0xFFFF)
                              : static_cast<WORD>(((((c5 - '0') * 16 + (c6 - '0')) * 16 + (c7 - '0')) * 16) & 0xFFFF);

    const IFIMETRICS* pifiDev = FontIfiMetrics(pfm);
    // Shift-JIS TrueType text keeps the weight and slant of the original face; other text takes
    // those of the device font.
    const IFIMETRICS* pifiStyle = (ptc->bSubstituted && t.bDbcsTTSubst) ? pifiTT : pifiDev;
    WORD wAttr = 0;
    // Bold and italic also apply when the system only simulates them. A caret with a horizontal
    // part marks a slanted face.
    if (pifiStyle->usWinWeight >= 700 || (pfo->flFontType & FO_SIM_BOLD)) wAttr |= CHARATTR_BOLD;
    if (pifiStyle->ptlCaret.x != 0 || (pfo->flFontType & FO_SIM_ITALIC)) wAttr |= CHARATTR_ITALIC;

    t.bSingleByteFont = pifiDev->jWinCharSet != SHIFTJIS_CHARSET;
    BOOL bVertical = FALSE;
    if (!t.bSingleByteFont) {
        const BYTE* pb = reinterpret_cast<const BYTE*>(pifiDev);
        // The first character is put together from two bytes, low byte first, after checking that
        // both lie within the metrics.
        const WCHAR wcFirst =
            (pifiDev->dpwszStyleName > 0 && static_cast<ULONG>(pifiDev->dpwszStyleName) + 1 < pifiDev->cjThis)
                ? static_cast<WCHAR>(pb[pifiDev->dpwszStyleName] | (pb[pifiDev->dpwszStyleName + 1] << 8))
                : 0;
        bVertical = wcFirst == u'@';
        t.fsTextKind = bVertical ? (TEXTKIND_DBCS | TEXTKIND_VERTICAL) : TEXTKIND_DBCS;
        if (bVertical) {
            wAttr |= CHARATTR_VERTICAL;
            // This must agree with the vertical bit in wAttr, because the code mapping switches
            // orientation by comparing against it.
            t.bVerticalRun = TRUE;
            pPdev->dwDevState &= ~PDEVSTATE_DBCSHORIZ;
        } else {
            t.bVerticalRun = FALSE;
            pPdev->dwDevState |= PDEVSTATE_DBCSHORIZ;
        }
    } else {
        t.fsTextKind = 0;
        t.bVerticalRun = FALSE;
        pPdev->dwDevState &= ~PDEVSTATE_DBCSHORIZ;
    }

    if (ls.wLastDownloadFont != wFont) {
        SendWordCommand(pPdev, (t.bSingleByteFont || bCode9) ? QRX_SELECT_SB_FONT : QRX_SELECT_DB_FONT, wFont);
        if (t.bSingleByteFont || bCode9)
            ls.wLastSbFont = wFont;
        else
            ls.wLastDbFont = wFont;
        ls.wLastDownloadFont = wFont;
    }

    // At 100 percent zoom these fonts print at one size, whatever the transform asks for.
    if (IsOcrCode(c7) && pPdev->wZoomPct == 100) lH = lW = 120;
    const BOOL bOcrSubst = ptc->bSubstituted && c7 == '4';

    if (!t.bSingleByteFont && !bCode9) {
        t.lDbWidth = lW;
        t.lDbHeight = lH;
        LONG k = 900;
        switch (dpi) {
        case 240: k = 360; break;
        case 200:
        case 400: k = 600; break;
        case 1200: k = 1800; break;
        default: break;
        }
        // The factor for the resolution turns tenths of a point into the size word, rounded to the
        // nearest: 120 with k = 900 gives 1000, then 100.
        const WORD wh = ClampSizeWord((lH * k / 108 + 5) / 10), ww = ClampSizeWord((lW * k / 108 + 5) / 10);
        t.wDbCellX = bVertical ? wh : ww;
        t.wDbCellY = bVertical ? ww : wh;
        const WORD zh = ZoomWord(pPdev, wh), zw = ZoomWord(pPdev, ww);
        // In a vertical font the two sizes trade places. CELLSWAPPED records which way they were
        // sent, and ToggleCellOrientation flips it from this starting point. Zoom affects only the
        // words sent; the stored cell sizes stay unzoomed.
        if (!bVertical) {
            SendCharSize(pPdev, QRX_DB_SIZE1, CHARSIZE_C5, zh);
            SendCharSize(pPdev, QRX_DB_SIZE2, CHARSIZE_C6, zw);
            pPdev->dwDevState &= ~PDEVSTATE_CELLSWAPPED;
        } else {
            SendCharSize(pPdev, QRX_DB_SIZE1, CHARSIZE_C5, zw);
            SendCharSize(pPdev, QRX_DB_SIZE2, CHARSIZE_C6, zh);
            pPdev->dwDevState |= PDEVSTATE_CELLSWAPPED;
        }
        const LONG mul = (pPdev->dwDevState & PDEVSTATE_DOUBLED) ? 2 : 1;
        // Doubled here because ComputeRunOrigin doubles the position but takes this offset as it
        // is.
        t.ptlCellOffset.x = hx * mul;
        t.ptlCellOffset.y = bOcrSubst ? OcrCellOffsetY(dpi) : hy * mul;
    } else {
        if (bCode9) {
            t.lDbWidth = lW;
            t.lDbHeight = lH;
        }
        t.lSbWidth = lW;
        t.lSbHeight = lH;
        LONG kh = 8000, kw = 6000;
        switch (dpi) {
        case 240: kh = 3200, kw = 2400; break;
        case 200:
        case 400: kh = 5400, kw = 4000; break;
        case 1200: kh = 16000, kw = 12000; break;
        default: break;
        }
        // Height and width have separate factors: at the default resolution 120 gives a height of
        // 80 and a width of 60.
        const WORD wh = ClampSizeWord((lH * kh / 1200 + 5) / 10), ww = ClampSizeWord((lW * kw / 1200 + 5) / 10);
        t.wSbCellHeight = wh;
        t.wSbCellWidth = ww;
        SendCharSize(pPdev, QRX_SB_HEIGHT, CHARSIZE_C3, ZoomWord(pPdev, wh));
        SendCharSize(pPdev, QRX_SB_WIDTH, CHARSIZE_C4, ZoomWord(pPdev, ww));
        const LONG lBase = bOcrSubst ? OcrCellOffsetY(dpi) : wh;
        // Splits the distance along the turned axes: a base of 80 gives (0, 80) at angle 0 and
        // (80, 0) at 90. Both parts stay positive, as ComputeRunOrigin picks the signs.
        t.ptlCellOffset.x = AbsL(NegSinDegrees(t.iTextAngle)) * lBase / 10000;
        t.ptlCellOffset.y = AbsL(CosDegrees(t.iTextAngle)) * lBase / 10000;
    }

    if (IsOcrCode(c7)) wAttr &= static_cast<WORD>(~(CHARATTR_BOLD | CHARATTR_ITALIC));
    if (ls.awLastCharAttr[CHARATTR_SENT] != wAttr) {
        SendWordCommand(pPdev, QRX_CHAR_ATTRIBUTES, wAttr);
        ls.awLastCharAttr[CHARATTR_SENT] = wAttr;
    }
    // The shadow follows the vertical switches of the run writers from here.
    ls.awLastCharAttr[CHARATTR_SHADOW] = wAttr;
    t.pGlyphNameMap = t.bSingleByteFont ? const_cast<GLYPHNAMEMAP*>(g_aGlyphNameMap) : nullptr;
    return TRUE;
}
