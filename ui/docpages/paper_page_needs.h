// What the paper page and its dialogs call on from the other document pages
// and the device query: the paper lists and their refresher, the posted
// checks and the information line, the preview and the settings summary;
// the favorites come with their own header. Declared here as those pieces
// name them.
#pragma once

#include <windows.h>

#include "favorites_store.h"
#include "device_query_dialog.h"
#include "settings_summary.h"
#include "sheet_state.h"

// The paper lists, the posted checks with the information line, and the
// preview with its zoom caption.
#include "basic_checks.h"
#include "basic_preview.h"
#include "paper_lists.h"
