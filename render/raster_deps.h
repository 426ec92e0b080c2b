// What the raster writers take from the clip and vector-scale emitters: the
// clip rectangle of an image and the coordinate set-up of the job's
// resolution. raster_deps.cpp holds stand-ins until those emitters are in.
#pragma once

#include <windows.h>

#include "clip_region.h"

typedef struct _PDEV PDEV;

// Leaves command mode and sends the coordinate set-up of the job's
// resolution; sets cCoordMul and PDEVSTATE_DOUBLED (200 and 300 dpi).
void SelectVectorScale(PDEV* pPdev);
