// Copying devmodes of other sizes and versions into one another, writing a
// devmode to a caller's buffer, and the size conversion the spooler asks for
// through DrvConvertDevMode.
#include "devmode.h"

#include <cstddef>
#include <cstring>

// The three known sizes decide the version and override the stored dmSpecVersion; at another size
// the stored value is taken as it stands. A result of 0 makes CopyDevmode refuse the record.
WORD DevmodeSpecVersion(const DEVMODEW* pdm) {
    if (pdm == nullptr) {
        return 0;
    }
    switch (pdm->dmSize) {
    case 188: return 0x320;
    case 212: return 0x400;
    case 220: return 0x401;
    default: return pdm->dmSpecVersion;
    }
}

// The standard and private parts must both end inside the block. With a 1000-byte block and pdm at
// offset 200, 800 bytes are held, so sizes 220 + 580 pass and 220 + 581 fail.
BOOL DevmodeWithinBlock(const DEVMODEW* pdm, const void* pBlock, SIZE_T cbBlock) {
    if (pdm == nullptr || pBlock == nullptr) {
        return FALSE;
    }
    const BYTE* pb = reinterpret_cast<const BYTE*>(pdm);
    const BYTE* pbBlock = static_cast<const BYTE*>(pBlock);
    if (pb < pbBlock || pb > pbBlock + cbBlock) {
        return FALSE;
    }
    const SIZE_T cbHeld = cbBlock - static_cast<SIZE_T>(pb - pbBlock);
    // The sizes themselves are read only once they are known to be inside.
    if (cbHeld < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
        return FALSE;
    }
    return static_cast<SIZE_T>(pdm->dmSize) + pdm->dmDriverExtra <= cbHeld;
}

// Each part is cut to the smaller of the two sizes, and the private part is found behind each
// record's own dmSize. A 188 + 100 source into a 220 + 40 destination copies 188 bytes, then 40
// from offset 188 to offset 220, and returns 228; destination bytes 188 to 219 keep what they
// held. pDst must arrive with dmSize and dmDriverExtra filled in.
INT CopyDevmode(const DEVMODEW* pSrc, DEVMODEW* pDst) {
    if (DevmodeSpecVersion(pSrc) == 0 || DevmodeSpecVersion(pDst) == 0) {
        return -1;
    }
    // The destination keeps its own header; remember it before the copy.
    const WORD wDstDriverVersion = pDst->dmDriverVersion;
    const WORD wDstSize = pDst->dmSize;
    const WORD wDstExtra = pDst->dmDriverExtra;

    const WORD cbStandard = pSrc->dmSize < wDstSize ? pSrc->dmSize : wDstSize;
    const WORD cbPrivate = pSrc->dmDriverExtra < wDstExtra ? pSrc->dmDriverExtra : wDstExtra;
    const BYTE* pbSrc = reinterpret_cast<const BYTE*>(pSrc);
    BYTE* pbDst = reinterpret_cast<BYTE*>(pDst);
    // memmove: a caller may hand the same record as source and destination.
    std::memmove(pbDst, pbSrc, cbStandard);
    std::memmove(pbDst + wDstSize, pbSrc + pSrc->dmSize, cbPrivate);

    // The standard copy has just laid the source's header over these fields.
    pDst->dmDriverVersion = wDstDriverVersion;
    pDst->dmSize = wDstSize;
    pDst->dmDriverExtra = wDstExtra;
    // Comes after dmSize is restored, since the version is derived from it.
    pDst->dmSpecVersion = DevmodeSpecVersion(pDst);
    return cbStandard + cbPrivate;
}

BOOL ConvertDevmodeOut(const DEVMODEW* pSrc, const DEVMODEW* pReference, DEVMODEW* pOut) {
    if (pSrc == nullptr || pOut == nullptr) {
        return FALSE;
    }
    if (pReference == nullptr) {
        std::memmove(pOut, pSrc, static_cast<size_t>(pSrc->dmSize) + pSrc->dmDriverExtra);
        return TRUE;
    }
    // The smaller standard part brings its version and the smaller private part its driver
    // version; ties go to the source. Source 220 + 500 and reference 212 + 1000 give 212 + 500.
    // This header goes into pOut before the copy because CopyDevmode takes its limits from there.
    const DEVMODEW* pBySize = pReference->dmSize < pSrc->dmSize ? pReference : pSrc;
    const DEVMODEW* pByExtra = pReference->dmDriverExtra < pSrc->dmDriverExtra ? pReference : pSrc;
    const WORD wSpecVersion = pBySize->dmSpecVersion;
    const WORD wSize = pBySize->dmSize;
    const WORD wDriverVersion = pByExtra->dmDriverVersion;
    const WORD wExtra = pByExtra->dmDriverExtra;
    pOut->dmSpecVersion = wSpecVersion;
    pOut->dmSize = wSize;
    pOut->dmDriverVersion = wDriverVersion;
    pOut->dmDriverExtra = wExtra;
    return CopyDevmode(pSrc, pOut) > 0;
}

INT ConvertDevModeForSpooler(const DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbSize, DWORD dwMode,
                             const DRVCONVERTINFO* pInfo) {
    if (pcbSize == nullptr || pInfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return CONVERT_FAILED;
    }
    switch (dwMode) {
    case CDM_CONVERT: {
        // The header already in pdmOut names the layout wanted, so the null test must precede the
        // reading of its sizes.
        if (pdmOut == nullptr || *pcbSize < static_cast<LONG>(pdmOut->dmSize) + pdmOut->dmDriverExtra ||
            CopyDevmode(pdmIn, pdmOut) <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return CONVERT_FAILED;
        }
        *pcbSize = static_cast<LONG>(pdmOut->dmSize) + pdmOut->dmDriverExtra;
        return CONVERT_DONE;
    }
    case CDM_CONVERT351: {
        const LONG cbNeeded = 188 + static_cast<LONG>(pInfo->wDriverExtra351);
        // A null or short buffer is answered with the size needed, 288 for a private part of 100
        // bytes.
        if (pdmOut == nullptr || *pcbSize < cbNeeded) {
            *pcbSize = cbNeeded;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return CONVERT_FAILED;
        }
        pdmOut->dmSpecVersion = 0x320;
        pdmOut->dmSize = 188;
        pdmOut->dmDriverVersion = pInfo->wDriverVersion351;
        pdmOut->dmDriverExtra = pInfo->wDriverExtra351;
        *pcbSize = cbNeeded;
        if (CopyDevmode(pdmIn, pdmOut) <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return CONVERT_FAILED;
        }
        return CONVERT_DONE;
    }
    case CDM_DRIVER_DEFAULT: {
        const LONG cbNeeded = 220 + static_cast<LONG>(pInfo->wDriverExtra);
        if (pdmOut == nullptr || *pcbSize < cbNeeded) {
            *pcbSize = cbNeeded;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return CONVERT_FAILED;
        }
        *pcbSize = cbNeeded;
        // Nothing has been written to pdmOut at this point, only the size reported.
        return CONVERT_FILLDEFAULTS;
    }
    default: return CONVERT_UNHANDLED;
    }
}
