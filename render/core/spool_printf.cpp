// SpoolPrintf: the small printf-style writer through which the PJL text and
// the text-shaped QRIX commands go. Output is staged in 256 bytes and handed
// to WriteSpoolData whenever the stage fills and at the end.
#include "pjl_header.h"

#include <cstdarg>

#include "spool_stream.h"

namespace {

constexpr DWORD kStageSize = 256;

struct PRINTFSTAGE {
    PDEV* pPdev;
    BYTE ab[kStageSize];
    DWORD cb;
    INT cbTotal;
    BOOL fFailed;
};

void FlushStage(PRINTFSTAGE* pStage) {
    if (pStage->cb == 0) {
        return;
    }
    if (!WriteSpoolData(pStage->pPdev, pStage->ab, pStage->cb)) {
        pStage->fFailed = TRUE;
    }
    pStage->cbTotal += static_cast<INT>(pStage->cb);
    pStage->cb = 0;
}

void PutByte(PRINTFSTAGE* pStage, BYTE b) {
    if (pStage->cb == kStageSize) {
        FlushStage(pStage);
    }
    pStage->ab[pStage->cb++] = b;
}

void PutText(PRINTFSTAGE* pStage, LPCSTR psz) {
    for (; psz != nullptr && *psz != '\0'; ++psz) {
        PutByte(pStage, static_cast<BYTE>(*psz));
    }
}

// Decimal digits of a magnitude, most significant first.
void PutUnsigned(PRINTFSTAGE* pStage, unsigned long long v) {
    CHAR digits[24];
    INT n = 0;
    do {
        digits[n++] = static_cast<CHAR>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) {
        PutByte(pStage, static_cast<BYTE>(digits[--n]));
    }
}

void PutSigned(PRINTFSTAGE* pStage, long long v) {
    if (v < 0) {
        PutByte(pStage, '-');
        PutUnsigned(pStage, static_cast<unsigned long long>(-(v + 1)) + 1);
    } else {
        PutUnsigned(pStage, static_cast<unsigned long long>(v));
    }
}

}  // namespace

INT SpoolPrintf(PDEV* pPdev, LPCSTR pszFormat, ...) {
    if (pPdev == nullptr || pszFormat == nullptr) {
        return 0;
    }
    PRINTFSTAGE stage;
    stage.pPdev = pPdev;
    stage.cb = 0;
    stage.cbTotal = 0;
    stage.fFailed = FALSE;

    va_list args;
    va_start(args, pszFormat);
    for (LPCSTR p = pszFormat; *p != '\0'; ++p) {
        if (*p != '%') {
            PutByte(&stage, static_cast<BYTE>(*p));
            continue;
        }
        const CHAR conv = *++p;
        if (conv == '\0') {
            break;  // a lone per-cent sign at the end writes nothing
        }
        switch (conv) {
        case 'd': PutSigned(&stage, va_arg(args, INT)); break;
        case 'l':
            // LONG is 32 bits; "%ld" and "%lu" are one conversion each.
            if (p[1] == 'u') {
                ++p;
                PutUnsigned(&stage, va_arg(args, UINT));
            } else {
                if (p[1] == 'd') {
                    ++p;
                }
                PutSigned(&stage, va_arg(args, LONG));
            }
            break;
        case 'u': PutUnsigned(&stage, va_arg(args, UINT)); break;
        case 's': PutText(&stage, va_arg(args, LPCSTR)); break;
        case 'c': PutByte(&stage, static_cast<BYTE>(va_arg(args, INT))); break;
        case 'b': PutText(&stage, va_arg(args, BOOL) ? "true" : "false"); break;
        default: PutByte(&stage, static_cast<BYTE>(conv)); break;
        }
    }
    va_end(args);
    FlushStage(&stage);
    return stage.fFailed ? -stage.cbTotal : stage.cbTotal;
}
