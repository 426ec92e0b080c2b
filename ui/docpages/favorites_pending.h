// Operations of other document pieces that the favorites dialogs call. Until
// each piece is in, a weak stand-in (favorites_pending.cpp) answers as a
// driver without it would; the piece's own definition replaces it at link
// time, and the stand-in is then removed.
#pragma once

#include <windows.h>

#include "paper_lists.h"
#include "sheet_state.h"

// The settings summary.
#include "settings_summary.h"

// Settings export and import.
#include "settings_file.h"
