// What the paper page and its dialogs call on from the other document pages
// and the device query: the paper lists and their refresher, the posted
// checks and the information line, and the preview; the favorites, the
// settings summary and the device query come with their own headers.
#pragma once

#include <windows.h>

#include "device_query_dialog.h"
#include "favorites_store.h"
#include "settings_summary.h"
#include "sheet_state.h"

// The paper lists, the posted checks with the information line, and the
// preview with its zoom caption.
#include "basic_checks.h"
#include "basic_preview.h"
#include "paper_lists.h"
