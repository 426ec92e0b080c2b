// The spacing analysis of a horizontal device-font run placed by GDI: each
// glyph's distance to the next against its own advance, spaces and other
// characters apart. A run whose deviations agree within one pixel in each
// class is evenly spaced, and the mean extra per space and per character is
// kept in the text-call record.
#include <cstring>

#include "alloc_list.h"
#include "device_fonts.h"
#include "job_settings.h"
#include "pdev.h"
#include "text_output.h"

namespace {

struct SPACINGCLASS {
    BOOL bSeen;
    LONG lRefX, lRefY;  // deviations of the first glyph of the class, 28.4
    LONGLONG llSumX, llSumY;
    LONG n;
};

// The Unicode of a device-font glyph handle: the first table entry whose
// code has the handle's low byte; 0 when none has.
WCHAR MapGlyphToUnicode(HGLYPH hg) {
    const BYTE b = static_cast<BYTE>(hg);
    for (const GLYPHNAMEMAP* p = g_aGlyphNameMap; p->pszName != nullptr; ++p)
        if (static_cast<BYTE>(p->wCode) == b) return p->wUnicode;
    return 0;
}

// The advance of a glyph in device 28.4.
BOOL GlyphAdvance(const PDEV* pPdev, FONTOBJ* pfo, XFORMOBJ* pxo, const FONTMETRICSRES* pfm, HGLYPH hg, LONG* pax,
                  LONG* pay) {
    if (pfm != nullptr) {
        POINTL in = {static_cast<LONG>(GetDeviceCharWidth(pfm, hg)), 0}, out = {};
        if (!XFORMOBJ_bApplyXform(pxo, XF_LTOFX, 1, &in, &out)) return FALSE;
        *pax = out.x;
        *pay = out.y;
        return TRUE;
    }
    (void)pPdev;
    GLYPHDATA* pgd = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_HGLYPHS, 1, &hg, reinterpret_cast<PVOID*>(&pgd)) == 0 &&
        FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&pgd)) == 0)
        return FALSE;
    if (pgd == nullptr) return FALSE;
    *pax = static_cast<LONG>(pgd->ptqD.x.QuadPart >> 28);
    *pay = static_cast<LONG>(pgd->ptqD.y.QuadPart >> 28);
    return TRUE;
}

}  // namespace

BOOL AnalyzeRunSpacing(PDEV* pPdev, FONTOBJ* pfo, STROBJ* pstro, TEXTCALL* ptc) {
    ptc->lSpaceExtraX = ptc->lSpaceExtraY = ptc->lCharExtraX = ptc->lCharExtraY = 0;
    if (!(ptc->flAccel & SO_HORIZONTAL) || (ptc->flAccel & SO_FLAG_DEFAULT_PLACEMENT) || ptc->bSubstituted ||
        pstro->cGlyphs < 2)
        return FALSE;
    pPdev->text.wSpaceChar = 0x0020;
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    const LONG dpi = JobDpi(pPdev);
    if (pxo == nullptr || dpi <= 0) return FALSE;
    const FONTMETRICSRES* pfm = (pfo->flFontType & FO_TYPE_DEVICE) ? GetDeviceFont(pPdev, pfo->iFace) : nullptr;

    // All glyph positions of the call in one array.
    const ULONG n = pstro->cGlyphs;
    GLYPHPOS* pgp = pstro->pgp;
    GLYPHPOS* pCopy = nullptr;
    if (pgp == nullptr) {
        pCopy = static_cast<GLYPHPOS*>(AllocListAlloc(pPdev->pAllocList, n * sizeof(GLYPHPOS)));
        if (pCopy == nullptr) return FALSE;
        ULONG at = 0;
        STROBJ_vEnumStart(pstro);
        BOOL bMore;
        do {
            ULONG c = 0;
            GLYPHPOS* p = nullptr;
            bMore = STROBJ_bEnum(pstro, &c, &p);
            for (ULONG i = 0; i < c && at < n; ++i) pCopy[at++] = p[i];
        } while (bMore);
        STROBJ_vEnumStart(pstro);
        if (at < 2) {
            AllocListFree(pPdev->pAllocList, pCopy);
            return FALSE;
        }
        pgp = pCopy;
    }

    SPACINGCLASS cls[2] = {};  // 0 spaces, 1 other characters
    BOOL bEven = TRUE;
    for (ULONG i = 0; i + 1 < n && bEven; ++i) {
        const WCHAR wc = pfm != nullptr ? MapGlyphToUnicode(pgp[i].hg) : (pstro->pwszOrg ? pstro->pwszOrg[i] : 0);
        LONG ax = 0, ay = 0;
        if (!GlyphAdvance(pPdev, pfo, pxo, pfm, pgp[i].hg, &ax, &ay)) {
            bEven = FALSE;
            break;
        }
        const LONG devX = 16 * (pgp[i + 1].ptl.x - pgp[i].ptl.x) - ax;
        const LONG devY = 16 * (pgp[i + 1].ptl.y - pgp[i].ptl.y) - ay;
        SPACINGCLASS& c = cls[wc == pPdev->text.wSpaceChar ? 0 : 1];
        if (!c.bSeen) {
            c.bSeen = TRUE;
            c.lRefX = devX;
            c.lRefY = devY;
        } else if (devX - c.lRefX > 16 || c.lRefX - devX > 16 || devY - c.lRefY > 16 || c.lRefY - devY > 16) {
            bEven = FALSE;
        }
        c.llSumX += devX;
        c.llSumY += devY;
        ++c.n;
    }
    if (pCopy) AllocListFree(pPdev->pAllocList, pCopy);
    if (!bEven) return FALSE;
    if (cls[0].n) {
        ptc->lSpaceExtraX = static_cast<LONG>(cls[0].llSumX * 1152 / (static_cast<LONGLONG>(dpi) * cls[0].n));
        ptc->lSpaceExtraY = static_cast<LONG>(cls[0].llSumY * 1152 / (static_cast<LONGLONG>(dpi) * cls[0].n));
    }
    if (cls[1].n) {
        ptc->lCharExtraX = static_cast<LONG>(cls[1].llSumX * 1152 / (static_cast<LONGLONG>(dpi) * cls[1].n));
        ptc->lCharExtraY = static_cast<LONG>(cls[1].llSumY * 1152 / (static_cast<LONGLONG>(dpi) * cls[1].n));
    }
    return TRUE;
}
