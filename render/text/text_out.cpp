// DrvTextOut: how a text call is printed (a resident device font, a device
// font standing in for a TrueType face, or glyphs downloaded or sent as
// images), the text mode, raster operation and gray, the opaque background,
// the underline and strike-out rectangles, and the characters, drawn once in
// every clip region the text touches.
#include "color_adjust.h"
#include "command_mode.h"
#include "device_fonts.h"
#include "gray_level.h"
#include "job_settings.h"
#include "last_sent.h"
#include "mnemonic_vector.h"
#include "page_control.h"
#include "path_paint.h"
#include "pdev.h"
#include "spool_stream.h"
#include "text_clip.h"
#include "text_output.h"

namespace {

void Unite(RECTL* pAll, BOOL* pbAny, const RECTL& r) {
    // Empty rectangles are skipped, and the first real one is copied whole; merging it with the
    // zeroed start value would stretch the union to the page origin.
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (!*pbAny) {
        *pAll = r;
        *pbAny = TRUE;
        return;
    }
    if (r.left < pAll->left) pAll->left = r.left;
    if (r.top < pAll->top) pAll->top = r.top;
    if (r.right > pAll->right) pAll->right = r.right;
    if (r.bottom > pAll->bottom) pAll->bottom = r.bottom;
}

// The text gray of the call: the foreground colour's level, black for the
// black-text setting and the OCR fonts, white kept white.
BYTE ComputeTextGray(PDEV* pPdev, BRUSHOBJ* pboFore) {
    // Black stands when there is no brush or the brush is not a solid colour, which GDI marks with
    // 0xFFFFFFFF.
    BYTE g = TEXT_GRAY_BLACK;
    if (pboFore != nullptr && pboFore->iSolidColor != 0xFFFFFFFF) {
        BYTE rgb[3] = {};
        AdjustTextColor(&pPdev->color.cms, pboFore->iSolidColor, rgb);
        g = static_cast<BYTE>(TEXT_GRAY_BLACK + RgbToGrayLevel(pPdev, rgb));
    }
    // White is exempt from the forced black, so white text on a dark ground stays visible. The
    // select code tested here is that of the font now selected.
    if (g != TEXT_GRAY_WHITE) {
        const char c7 = pPdev->text.szSelectCode[7];
        if ((pPdev->dm.ext.dwFeatures & DXF_WHITETEXT) || c7 == '4' || c7 == '9') g = TEXT_GRAY_BLACK;
    }
    return g;
}

// The characters of the call, batch by batch, through the run writer of
// the selected font.
BOOL WriteCharacters(PDEV* pPdev, STROBJ* pstro, FONTOBJ* pfo, TEXTCALL* ptc, XFORMOBJ* pxo) {
    const BOOL bSingle = pPdev->text.bSingleByteFont;
    // A string with its positions in one array is written in one call. Otherwise the enumeration
    // is restarted first, because this function runs again for each clip region and must begin at
    // the first glyph.
    if (pstro->pgp != nullptr) {
        return bSingle ? WriteSingleByteRun(pPdev, pstro->cGlyphs, pstro->pgp, pfo, pstro, ptc, pstro->pwszOrg, pxo)
                       : WriteDoubleByteRun(pPdev, pstro->cGlyphs, pstro->pgp, pfo, pstro, ptc, pstro->pwszOrg, pxo);
    }
    STROBJ_vEnumStart(pstro);
    const WCHAR* pwsz = pstro->pwszOrg;
    BOOL bMore;
    do {
        ULONG c = 0;
        GLYPHPOS* pgp = nullptr;
        bMore = STROBJ_bEnum(pstro, &c, &pgp);
        // In a do-while loop this jumps to the test of bMore, so an empty batch neither ends the
        // enumeration nor moves the text pointer.
        if (c == 0) continue;
        const BOOL bOk = bSingle ? WriteSingleByteRun(pPdev, c, pgp, pfo, pstro, ptc, pwsz, pxo)
                                 : WriteDoubleByteRun(pPdev, c, pgp, pfo, pstro, ptc, pwsz, pxo);
        if (!bOk) return FALSE;
        // The text pointer advances with the glyphs, so a batch is paired with its own characters.
        if (pwsz != nullptr) pwsz += c;
    } while (bMore);
    return TRUE;
}

}  // namespace

// The printer state that does not depend on the region is settled first, then background,
// characters and lines are drawn in that order within each region. A failing step ends the call
// with FALSE, and what was already sent remains in the spool data.
BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    if (pso == nullptr || pstro == nullptr || pfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PDEV* pPdev = PdevFromSurface(pso);
    if (pPdev == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pPdev->dwDevState & PDEVSTATE_ABORTED) return FALSE;
    BeginPageIfNeeded(pPdev);
    const BOOL bDeviceType = (pfo->flFontType & FO_TYPE_DEVICE) != 0;
    // Device faces are numbered from 1; 0 is kept for "no device font" in the call record.
    if (bDeviceType && (pfo->iFace == 0 || pfo->iFace > pPdev->cDevFonts)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    TEXTSTATE& t = pPdev->text;
    TEXTCALL tc = {};
    t.ptlRunOrigin = POINTL{-1, -1};
    tc.flAccel = pstro->flAccel;
    tc.iFont = bDeviceType ? pfo->iFace : 0;
    t.bDbcsTTSubst = FALSE;
    // Substitution needs character codes, so strings passed as glyph indices are excluded. A match
    // result of 0 means no device font fits.
    if ((pfo->flFontType & FO_TYPE_TRUETYPE) && (pPdev->dm.ext.dwFeatures & DXF_TTSUBST) &&
        !(tc.flAccel & SO_GLYPHINDEX_TEXTOUT)) {
        tc.iFont = MatchDeviceFontFace(pPdev, pfo);
        tc.bSubstituted = tc.iFont != 0;
    }
    // A transformed font cancels the substitution, and a TrueType face then goes back to font 0. A
    // true device font keeps its face number.
    if (IsFontTransformed(pfo)) {
        tc.bSubstituted = FALSE;
        tc.bDeviceFont = bDeviceType;
        if (!bDeviceType) tc.iFont = 0;
    } else {
        tc.bDeviceFont = tc.bSubstituted || bDeviceType;
    }
    t.bGlyphIndexText = (tc.flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;

    LeaveCommandMode(pPdev);
    // The scale is selected again just when the job resolution differs from the one last recorded.
    if (JobDpi(pPdev) != pPdev->wScaleDpi) {
        pPdev->wScaleDpi = static_cast<WORD>(JobDpi(pPdev));
        SelectVectorScale(pPdev);
    }
    // The flag makes the download memory reset happen once, until other code clears it; repeating
    // it for each text call would discard glyphs already downloaded.
    if (!pPdev->bDownloadReset) {
        ResetDownloadMemory(pPdev);
        pPdev->bDownloadReset = TRUE;
    }
    const BYTE bMode = (pPdev->dm.ext.dwOptions & DXO_JIS78FONT) ? 0 : 2;
    if (pPdev->cmd.LastSent.bLastTextMode != bMode) {
        const BYTE ab[4] = {QRX_TEXT_MODE, 0x00, 0x00, bMode};
        WriteSpoolData(pPdev, ab, sizeof ab);
        pPdev->cmd.LastSent.bLastTextMode = bMode;
    }
    pPdev->dwDevState |= PDEVSTATE_CLIPPATH;
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    if (pxo == nullptr) return FALSE;
    // FALSE here is no error: it means uneven spacing or a run the analysis does not handle, and
    // printing goes on.
    tc.bEvenSpacing = tc.bDeviceFont ? AnalyzeRunSpacing(pPdev, pfo, pstro, &tc) : FALSE;

    // What the call paints: regions it does not touch are skipped.
    RECTL rclAll = {};
    // If no rectangle has an area, bAny stays FALSE and the loop below accepts every region
    // instead of skipping them all.
    BOOL bAny = FALSE;
    Unite(&rclAll, &bAny, pstro->rclBkGround);
    if (prclOpaque) Unite(&rclAll, &bAny, *prclOpaque);
    // The extra rectangles form an array ended by one whose four sides are all 0.
    if (prclExtra)
        for (const RECTL* r = prclExtra; r->left || r->top || r->right || r->bottom; ++r) Unite(&rclAll, &bAny, *r);

    BOOL bFontSelected = FALSE;
    TEXTCLIPITER it;
    StartTextClip(pPdev, pco, &it);
    RECTL rclRegion;
    while (NextTextClip(pPdev, &it, bAny ? &rclAll : nullptr, &rclRegion)) {
        // The background goes first so that it does not cover the characters. The fill flag is
        // cleared before the result is tested, so a failure does not leave it set.
        if (prclOpaque != nullptr) {
            pPdev->dwDevState |= PDEVSTATE_TEXTFILL;
            const BOOL bFilled = SelectBrushAndFillRect(pPdev, pso, pboOpaque, pptlOrg, mix, prclOpaque);
            pPdev->dwDevState &= ~PDEVSTATE_TEXTFILL;
            if (!bFilled) return FALSE;
        }
        // Selection waits for the first region touched and is done once; a call that touches none
        // selects no font. The gray must follow it, since it depends on the select code of the
        // font.
        if (!bFontSelected) {
            if (!SelectTextFont(pPdev, pfo, pxo, &tc)) return FALSE;
            t.bTextGray = ComputeTextGray(pPdev, pboFore);
            bFontSelected = TRUE;
        }
        // Set again in each region, after the background fill and before the characters.
        SendRasterOpPair(pPdev, 0xC0, 0xAA);
        if (pPdev->cmd.LastSent.bLastTextGray != t.bTextGray) {
            const BYTE ab[4] = {QRX_TEXT_GRAY, 0x00, t.bTextGray, 0x00};
            WriteSpoolData(pPdev, ab, sizeof ab);
            pPdev->cmd.LastSent.bLastTextGray = t.bTextGray;
        }
        if (!WriteCharacters(pPdev, pstro, pfo, &tc, pxo)) return FALSE;
        // Underline and strike-out use the foreground brush and are drawn after the characters,
        // again inside the current clip region.
        if (prclExtra != nullptr) {
            pPdev->dwDevState |= PDEVSTATE_TEXTFILL;
            for (RECTL* r = prclExtra; r->left || r->top || r->right || r->bottom; ++r) {
                if (!SelectBrushAndFillRect(pPdev, pso, pboFore, pptlOrg, mix, r)) {
                    pPdev->dwDevState &= ~PDEVSTATE_TEXTFILL;
                    return FALSE;
                }
            }
            pPdev->dwDevState &= ~PDEVSTATE_TEXTFILL;
        }
    }
    // A job aborted while the text was being drawn is reported as failure; a call whose regions
    // were all skipped still succeeds.
    return (pPdev->dwDevState & PDEVSTATE_ABORTED) ? FALSE : TRUE;
}
