// Colour adjustment of the job's brightness and contrast settings: a 3 x 3
// colour matrix with offsets per object class (text, graphics, images), built
// at each document start and applied to solid colours before they become grays.
#pragma once

#include <windows.h>

#include "pdev.h"  // COLORSETTINGS, COLORMATRIX, COLORMATRIXSET

// Fills the flag word from the settings and builds the matrix of every class
// that is adjusted. The set is rebuilt from nothing: classes of an earlier
// document do not carry over. 0, or -1 for a null argument.
INT InitColorAdjust(COLORMATRIXSET* pcms, const COLORSETTINGS* pcs);
// ORs the class flags (CMS_) the settings ask for into *pwFlags; 0, or -1
// for a null argument.
INT GetColorAdjustFlags(WORD* pwFlags, const COLORSETTINGS* pcs);
// The matrix for brightness, saturation and contrast (each clamped to
// -100..100); 0, or -1 for a null matrix.
INT BuildColorMatrix(COLORMATRIX* pcm, LONG lBrightness, LONG lSaturation, LONG lContrast);
// Adjusts cTriples red, green, blue byte triples from pIn into pOut (which
// may be the same); with no matrix they are copied unchanged. Nothing happens
// when pIn or pOut is null.
void ApplyColorMatrix(const COLORMATRIX* pcm, const BYTE* pIn, BYTE* pOut, DWORD cTriples);
// One colour 0x00BBGGRR through the text or the graphics matrix (copied when
// that class is not adjusted) into red, green, blue bytes; TRUE.
BOOL AdjustTextColor(const COLORMATRIXSET* pcms, COLORREF cr, BYTE* pRgbOut);
BOOL AdjustBrushColor(const COLORMATRIXSET* pcms, COLORREF cr, BYTE* pRgbOut);
// The brightness, saturation and contrast that image halftoning takes: the
// image triple with a setting per class, else the one for all classes.
const COLORTRIPLE* GetImageColorTriple(const COLORSETTINGS* pcs);
