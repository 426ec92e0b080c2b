// SetPenAttributes: the join and cap, the width of cosmetic and geometric
// lines under the stroke's transform, and solid, alternate and styled lines
// with their dash pattern in dots of the job's resolution.
#include "pen_attributes.h"
#include "qrix_opcodes.h"

#include <cmath>

#include "command_mode.h"
#include "pdev.h"
#include "spool_stream.h"

namespace {

BOOL IsDoublingDpi(SHORT sDpi) { return sDpi == 200 || sDpi == 300; }

void SendJoinCap(PDEV* pPdev, BYTE bJoinCap, WORD wMiter) {
    LASTSENT& ls = pPdev->cmd.LastSent;
    if (ls.bLastJoinCap == bJoinCap && ls.wLastMiter == wMiter) return;
    const BYTE ab[] = {QRX_JOIN_CAP, bJoinCap, static_cast<BYTE>(wMiter >> 8), static_cast<BYTE>(wMiter)};
    WriteSpoolData(pPdev, ab, sizeof ab);
    ls.bLastJoinCap = bJoinCap;
    ls.wLastMiter = wMiter;
}

void SendLineStyle(PDEV* pPdev, BYTE bStyle, BYTE bA, BYTE bB) {
    const BYTE ab[] = {QRX_LINE_STYLE, bStyle, bA, bB};
    WriteSpoolData(pPdev, ab, sizeof ab);
    pPdev->cmd.LastSent.bLastLineStyle = bStyle;
}

}  // namespace

BOOL SetPenAttributes(PDEV* pPdev, LINEATTRS* pla, XFORMOBJ* pxo) {
    LASTSENT& ls = pPdev->cmd.LastSent;
    if (!pla) {
        // A stroke without attributes: round join and cap, as GDI's default pen.
        SendJoinCap(pPdev, 0, 0);
        return TRUE;
    }

    // Join and cap.
    BYTE bJoinCap = pla->iJoin == JOIN_ROUND ? 0 : pla->iJoin == JOIN_BEVEL ? 1 : 2;
    if (pla->iEndCap == ENDCAP_SQUARE)
        bJoinCap |= 0x10;
    else if (pla->iEndCap != ENDCAP_ROUND)
        bJoinCap |= 0x20;
    WORD wMiter = 0;
    if ((bJoinCap & 0x0F) == 2) {
        if (!(pla->eMiterLimit > 1.0f)) pla->eMiterLimit = 1.0f;
        wMiter = static_cast<WORD>(static_cast<WORD>(static_cast<LONG>(pla->eMiterLimit * 256.0f)) >> 9);
        if (wMiter == 0) wMiter = 1;
    }
    SendJoinCap(pPdev, bJoinCap, wMiter);

    // The transform's scale.
    XFORML& xf = pPdev->cmd.xfmPen;
    xf = XFORML{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    const ULONG iXform = pxo ? XFORMOBJ_iGetXform(pxo, &xf) : GX_IDENTITY;
    double f = 1.0;
    if (iXform == GX_GENERAL)
        f = std::sqrt(static_cast<double>(xf.eM11) * xf.eM11 + static_cast<double>(xf.eM12) * xf.eM12);
    else if (iXform != GX_IDENTITY)
        f = xf.eM11;

    // Width.
    const BOOL bGeometric = (pla->fl & LA_GEOMETRIC) != 0;
    const SHORT sDpi = pPdev->dm.dm.dmPrintQuality;
    WORD wWidth;
    if (!bGeometric) {
        wWidth = static_cast<WORD>(pla->elWidth.l);
    } else {
        LONG l = static_cast<LONG>(pla->elWidth.e * f);
        if (iXform != GX_IDENTITY && l < 2) l = 2;
        wWidth = static_cast<WORD>(l);
        if (IsDoublingDpi(sDpi)) wWidth = static_cast<WORD>(wWidth * 2);
    }
    SetLineWidth(pPdev, wWidth);

    // Style. An alternate line needs no style array.
    if (pla->fl & LA_ALTERNATE) {
        if (ls.bLastLineStyle != 1) SendLineStyle(pPdev, 1, 0x06, 0x00);
        return TRUE;
    }
    if (!pla->pstyle || pla->cstyle == 0) {
        if (ls.bLastLineStyle != 0) SendLineStyle(pPdev, 0, 0x00, 0x00);
        return TRUE;
    }
    const DWORD n = pla->cstyle < DASH_LENGTHS_MAX ? pla->cstyle : DASH_LENGTHS_MAX;
    DWORD adw[DASH_LENGTHS_MAX];
    // Cosmetic style units are 1/25 inch of the stream's resolution.
    const LONG lUnit = (IsDoublingDpi(sDpi) ? sDpi * 2 : sDpi) / 25;
    for (DWORD k = 0; k < n; ++k) {
        LONG d = bGeometric ? static_cast<LONG>(pla->pstyle[k].e * f) : pla->pstyle[k].l * lUnit;
        adw[k] = d == 0 ? 1 : static_cast<DWORD>(d);
    }
    BOOL bSame = ls.bLastDashCount == n;
    for (DWORD k = 0; bSame && k < n; ++k) bSame = adw[k] == ls.adwLastDash[k];
    if (bSame && ls.bLastLineStyle == 0x10) return TRUE;
    if (!bSame) {
        const BYTE ab[] = {QRX_DASH_PATTERN, 0x10, static_cast<BYTE>(n), 0x00};
        WriteSpoolData(pPdev, ab, sizeof ab);
        for (DWORD k = 0; k < n; ++k) {
            WriteBigEndian32(pPdev, adw[k]);
            ls.adwLastDash[k] = adw[k];
        }
        ls.bLastDashCount = static_cast<BYTE>(n);
    }
    // The phase: a distance for geometric lines; cosmetic lines keep their
    // style state as an integer.
    const BYTE bPhase = bGeometric ? static_cast<BYTE>(static_cast<LONG>(pla->elStyleState.e + 0.5f))
                                   : static_cast<BYTE>(pla->elStyleState.l);
    SendLineStyle(pPdev, 0x10, 0x00, bPhase);
    return TRUE;
}
