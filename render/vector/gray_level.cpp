// Colours to the printer's 64 gray levels (0 black .. 63 white), with the
// optional per-resolution gray map that darkens light grays.
#include "command_mode.h"
#include "gray_level.h"
#include "pdev.h"

namespace {

// Indexed by the linear level 0..63, so each map needs exactly 64 entries. Values never fall as
// the index rises and never exceed it: black and white stay put, while level 31 becomes 17 here.
const BYTE kGrayMap600[64] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  1,  2,  2,  2,  2,  2,  3,  3,  3,  6,  6,
                              10, 10, 11, 12, 14, 14, 14, 15, 15, 17, 18, 22, 22, 24, 24, 26, 27, 28, 28, 28, 32, 32,
                              35, 36, 38, 38, 42, 43, 45, 45, 46, 48, 49, 51, 51, 54, 54, 57, 57, 58, 61, 63};
const BYTE kGrayMap1200[64] = {0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  4,  5,  7,  9,
                               10, 12, 12, 13, 13, 14, 14, 15, 15, 16, 18, 18, 19, 19, 20, 23, 23, 25, 27, 29, 31, 35,
                               36, 36, 38, 39, 41, 41, 42, 44, 45, 46, 49, 50, 52, 52, 53, 54, 60, 61, 62, 63};
const BYTE kGrayMapOther[64] = {0,  0,  0,  0,  1,  1,  1,  2,  2,  2,  3,  3,  4,  4,  4,  5,  5,  6,  7,  9,  10, 12,
                                12, 13, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                33, 34, 36, 36, 37, 38, 38, 42, 44, 46, 47, 49, 49, 52, 52, 55, 58, 60, 61, 63};

}  // namespace

BYTE RgbToGrayLevel(PDEV* pPdev, const BYTE* pRgb) {
    // The weights add up to 100, so white gives exactly 255 and level 63, the last index of the
    // maps below. Both divisions round down: RGB 128, 128, 128 gives luminance 128, then 8064 /
    // 255 = level 31.
    DWORD luminance = (pRgb[0] * 30u + pRgb[1] * 59u + pRgb[2] * 11u) / 100;  // 0..255
    DWORD level = luminance * 63 / 255;
    if (pPdev->dm.ext.dwOptions & DXO_GRAYMAP) {
        switch (pPdev->dm.dm.dmPrintQuality) {
        case 300:
        case 600: level = kGrayMap600[level]; break;
        case 1200: level = kGrayMap1200[level]; break;
        // Takes 200, 240 and 400 dpi as well as unlisted resolutions.
        default: level = kGrayMapOther[level]; break;
        }
    }
    // Still without GRAY_OPERAND_BASE, which callers add: level 17 is sent as 33.
    return static_cast<BYTE>(level);
}
