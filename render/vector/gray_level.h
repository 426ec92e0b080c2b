// Colours to the printer's 64 gray levels.
#pragma once

#include <windows.h>

typedef struct _PDEV PDEV;

// Gray level 0 (black) .. 63 (white) of three bytes red, green, blue; every
// gray operand written is the level plus GRAY_OPERAND_BASE.
BYTE RgbToGrayLevel(PDEV* pPdev, const BYTE* pRgb);
#define GRAY_OPERAND_BASE 16
