// Colour matrices of the brightness and contrast settings. Each matrix keeps
// the luminance weights 0.3, 0.59, 0.11 scaled by the contrast factor,
// stretches about the gray (1 - C) x 255 and adds half the brightness.
#include "color_adjust.h"

#include <cstdint>
#include <cstring>

namespace {

// An all-zero triple would build an identity matrix. Treating it as not adjusted leaves the class
// without a matrix, so its colours take the plain copy path in ApplyColorMatrix.
BOOL IsZeroTriple(const COLORTRIPLE& ct) { return ct.sBrightness == 0 && ct.sSaturation == 0 && ct.sContrast == 0; }

LONG Clamp100(LONG v) { return v < -100 ? -100 : (v > 100 ? 100 : v); }

// 16.16 fixed point, truncated toward zero.
LONG ToFixed(double v) { return static_cast<LONG>(v * 65536.0); }

BYTE ClampByte(int64_t v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One output channel: the row's three coefficients (quartered, so that the
// products of a 16-bit channel stay within 32 bits) and the offset's integer part.
BYTE ApplyRow(const LONG* m, LONG offset, LONG r, LONG g, LONG b) {
    // The coefficients keep 14 fraction bits after the quartering and the widened channel adds 8,
    // so the shift by 22 returns to byte scale. Identity on 255: 16384 x 65535 >> 22 = 255. The
    // offset shift rounds down, so -76.5 counts as -77.
    int64_t sum =
        static_cast<int64_t>(m[0] >> 2) * r + static_cast<int64_t>(m[1] >> 2) * g + static_cast<int64_t>(m[2] >> 2) * b;
    return ClampByte((sum >> 22) + (offset >> 16));
}

void AdjustOne(const COLORMATRIX* pcm, COLORREF cr, BYTE* pRgbOut) {
    // A COLORREF holds red in its lowest byte: 0x00332211 becomes 0x11, 0x22, 0x33.
    const BYTE rgb[3] = {static_cast<BYTE>(cr), static_cast<BYTE>(cr >> 8), static_cast<BYTE>(cr >> 16)};
    ApplyColorMatrix(pcm, rgb, pRgbOut, 1);
}

}  // namespace

INT GetColorAdjustFlags(WORD* pwFlags, const COLORSETTINGS* pcs) {
    if (!pwFlags || !pcs) return -1;
    WORD w = 0;
    // Mode 1 tests each class bit against that class's own triple. Every other mode uses the
    // common triple for all three classes as soon as one class bit is set.
    if (pcs->dwMode == 1) {
        if ((pcs->flClasses & 0x1) && !IsZeroTriple(pcs->ctText)) w |= CMS_TEXT;
        if ((pcs->flClasses & 0x2) && !IsZeroTriple(pcs->ctGraphics)) w |= CMS_GRAPHICS;
        if ((pcs->flClasses & 0x4) && !IsZeroTriple(pcs->ctImage)) w |= CMS_IMAGE;
    } else if ((pcs->flClasses & 0x7) && !IsZeroTriple(pcs->ctAll)) {
        w |= CMS_ALL;
    }
    *pwFlags |= w;
    return 0;
}

// The class pointers refer to slots inside the set itself, so a byte copy of the set would still
// point into the original. A pointer left null means that class is not adjusted.
INT InitColorAdjust(COLORMATRIXSET* pcms, const COLORSETTINGS* pcs) {
    if (!pcms || !pcs) return -1;
    // Each document gets the classes of its own settings only.
    memset(pcms, 0, sizeof *pcms);
    GetColorAdjustFlags(&pcms->wFlags, pcs);
    if (pcms->wFlags & CMS_TEXT) {
        BuildColorMatrix(&pcms->aSlot[0], pcs->ctText.sBrightness, pcs->ctText.sSaturation, pcs->ctText.sContrast);
        pcms->pText = &pcms->aSlot[0];
    }
    if (pcms->wFlags & CMS_GRAPHICS) {
        BuildColorMatrix(&pcms->aSlot[1], pcs->ctGraphics.sBrightness, pcs->ctGraphics.sSaturation,
                         pcs->ctGraphics.sContrast);
        pcms->pGraphics = &pcms->aSlot[1];
    }
    if (pcms->wFlags & CMS_IMAGE) {
        BuildColorMatrix(&pcms->aSlot[2], pcs->ctImage.sBrightness, pcs->ctImage.sSaturation, pcs->ctImage.sContrast);
        pcms->pImage = &pcms->aSlot[2];
    }
    // One matrix in slot 0 serves all three classes here.
    if (pcms->wFlags & CMS_ALL) {
        BuildColorMatrix(&pcms->aSlot[0], pcs->ctAll.sBrightness, pcs->ctAll.sSaturation, pcs->ctAll.sContrast);
        pcms->pText = pcms->pGraphics = pcms->pImage = &pcms->aSlot[0];
    }
    return 0;
}

// Each row's coefficients sum to C, the S parts cancelling, so grays stay gray apart from
// rounding. Contrast 100 alone gives C = 1.3 and offset -76.5: gray 128 becomes 167 - 77 = 90,
// while white stays 255.
INT BuildColorMatrix(COLORMATRIX* pcm, LONG lBrightness, LONG lSaturation, LONG lContrast) {
    if (!pcm) return -1;
    double b = Clamp100(lBrightness), s = Clamp100(lSaturation), k = Clamp100(lContrast);
    double C = 1.0 + 0.003 * k;
    // Saturation spans 0.5 to 2.0: the slope below zero is half that above, so even -100 keeps
    // some colour.
    double S = s >= 0 ? 1.0 + 0.01 * s : 1.0 + 0.005 * s;
    double m1 = 0.59 * C - 0.59 * S, m2 = 0.11 * C - 0.11 * S, m3 = 0.3 * C - 0.3 * S;
    double offset = (1.0 - C) * 255.0 + 0.5 * b;
    pcm->m[0] = ToFixed(0.7 * S + 0.3 * C);
    pcm->m[1] = ToFixed(m1);
    pcm->m[2] = ToFixed(m2);
    pcm->m[3] = ToFixed(m3);
    pcm->m[4] = ToFixed(0.41 * S + 0.59 * C);
    pcm->m[5] = ToFixed(m2);
    pcm->m[6] = ToFixed(m3);
    pcm->m[7] = ToFixed(m1);
    pcm->m[8] = ToFixed(0.89 * S + 0.11 * C);
    pcm->m[9] = pcm->m[10] = pcm->m[11] = ToFixed(offset);
    return 0;
}

// The buffers may coincide because each triple is read in full before it is written. With a
// matrix, an output starting partway into the input would overwrite triples not yet read; only the
// copy path handles such overlap.
void ApplyColorMatrix(const COLORMATRIX* pcm, const BYTE* pIn, BYTE* pOut, DWORD cTriples) {
    if (!pIn || !pOut) return;
    if (!pcm) {
        if (pIn != pOut) memmove(pOut, pIn, static_cast<size_t>(cTriples) * 3);
        return;
    }
    for (DWORD i = 0; i < cTriples; i++, pIn += 3, pOut += 3) {
        // Each byte widened to 16 bits by repeating it (255 becomes 65535).
        LONG r = pIn[0] * 257, g = pIn[1] * 257, b = pIn[2] * 257;
        const LONG* m = pcm->m;
        BYTE ro = ApplyRow(&m[0], m[9], r, g, b);
        BYTE go = ApplyRow(&m[3], m[10], r, g, b);
        BYTE bo = ApplyRow(&m[6], m[11], r, g, b);
        pOut[0] = ro;
        pOut[1] = go;
        pOut[2] = bo;
    }
}

// A null set acts like a class without adjustment: the colour is only split into bytes.
BOOL AdjustTextColor(const COLORMATRIXSET* pcms, COLORREF cr, BYTE* pRgbOut) {
    AdjustOne(pcms ? pcms->pText : nullptr, cr, pRgbOut);
    return TRUE;
}

BOOL AdjustBrushColor(const COLORMATRIXSET* pcms, COLORREF cr, BYTE* pRgbOut) {
    AdjustOne(pcms ? pcms->pGraphics : nullptr, cr, pRgbOut);
    return TRUE;
}

// Neither the class bits nor zero values are looked at, so the caller may get an all-zero triple.
// The pointer leads into pcs, which must not be null and must outlive its use.
const COLORTRIPLE* GetImageColorTriple(const COLORSETTINGS* pcs) {
    return pcs->dwMode == 1 ? &pcs->ctImage : &pcs->ctAll;
}
