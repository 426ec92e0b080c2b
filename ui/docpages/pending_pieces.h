// Operations of other document pieces that the settings summary calls. Until
// each piece is in, a weak stand-in (pending_pieces.cpp) answers as a driver
// without it would; the piece's own definition replaces it at link time.
#pragma once

#include <windows.h>

#include "devmode.h"
#include "model_data.h"

// The stamp store: the name (UTF-16, at most 65 units with the terminator) of
// the stored stamp with the number; the buffer is left as it was when no
// stamp has it.
BOOL GetStampName(HANDLE hPrinter, INT nNumber, LPWSTR pszName);

// The paper lists: TRUE when the devmode's paper can be laid out as pages per
// sheet in the usual order.
BOOL IsLayoutPaperUi(const DRVDEVMODE* pdm, const MODELDATA* pModel);
