// Operations of other document pieces that the settings summary and the
// layout preview call. Until each piece is in, a weak stand-in
// (pending_pieces.cpp) answers as a driver without it would; the piece's own
// definition replaces it at link time.
#pragma once

#include <windows.h>

#include "devmode.h"
#include "model_data.h"

// The paper lists: TRUE when the devmode's paper can be laid out as pages per
// sheet in the usual order.
BOOL IsLayoutPaperUi(const DRVDEVMODE* pdm, const MODELDATA* pModel);
