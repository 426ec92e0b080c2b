// Operations of other pieces of the rendering module that building or
// carrying over a PDEV calls: the form-overlay settings of page setup, the
// page-label text of the escapes, the text transform of text output and the
// cover-source switch of page control. Each piece's own header declares the
// same functions; the command-state reset is in command_mode.h.
#pragma once

#include <windows.h>

#include "devmode.h"
#include "model_data.h"

typedef struct _PDEV PDEV;

// The overlay file's settings laid into the job's devmode before it is
// resolved; overlay printing is switched off when the file's head is not valid.
void ApplyOverlayFileSettings(PDEV* pPdev, HANDLE hPrinter, DRVDEVMODE* pdm, MODELDATA* pModel);
// The page-label state of the PDEV from the job's devmode.
void BuildPageLabelText(PDEV* pPdev);
// The text transform and the text position back to their start.
void ResetTextTransform(PDEV* pPdev);
// The cover-sheet source of the current side into the job's devmode and the
// page settings being built.
void SwitchCoverSource(PDEV* pPdev);
