// Raster operations. The printer's pixels are 1 for black, the opposite of
// the Windows convention, so its codes are the Windows ROP3 codes with both
// inputs and the output inverted: the bit-reversed complement.
#include "command_mode.h"
#include "last_sent.h"
#include "pdev.h"

namespace {

// Printer codes of the ROP2 mixes R2_BLACK..R2_WHITE: the rule above applied
// to the ROP3 each mix stands for (0x00, 0x05, 0x0A, ... 0xFF).
const BYTE kRop2Codes[16] = {0xFF, 0x5F, 0xAF, 0x0F, 0xF5, 0x55, 0xA5, 0x05,
                             0xFA, 0x5A, 0xAA, 0x0A, 0xF0, 0x50, 0xA0, 0x00};

}  // namespace

BYTE PrinterRopCode(BYTE bRop3) {
    BYTE bReversed = 0;
    for (int i = 0; i < 8; i++)
        if (bRop3 & (1u << i)) bReversed |= static_cast<BYTE>(0x80u >> i);
    return static_cast<BYTE>(~bReversed);
}

BYTE PrinterRop2Code(DWORD dwRop2) {
    // Outside the table the destination is left as it is.
    if (dwRop2 < R2_BLACK || dwRop2 > R2_WHITE) return 0xAA;
    return kRop2Codes[dwRop2 - 1];
}

void SelectMixRop(PDEV* pPdev, DWORD dwRop4) {
    BYTE c = PrinterRopCode(static_cast<BYTE>(dwRop4 >> 8));
    SendRasterOpPair(pPdev, c, c);
}
