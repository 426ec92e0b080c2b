// The feature-value engine's core: which value (a language-module string id) a
// feature has in a devmode, the values it may take in combo order, how a chosen
// value is stored, which value a feature is locked to once the settings are
// settled, and which features get a line. Plain functions over the devmode and
// the device information; the pages' list and combo handling sits on top.
#pragma once

#include <windows.h>

#include "device_info.h"
#include "devmode.h"
#include "model_data.h"

// Feature lists, ended by -1: the details page, the installable-options page
// and its tray list.
extern const INT g_aDetailsFeatures[];
extern const INT g_aOptionsFeatures[];
extern const INT g_aTrayFeatures[];

#define FEATURE_RESOLUTION 432  // its values are the model's resolutions
#define FEATURE_ACCOUNTPERUSER 774

// The feature's value ids in combo order, ended by -1 (empty for the tray
// names and the resolution); none for an unknown feature.
const INT* GetFeatureValueTable(INT nFeature);

// The value id of the feature in the devmode; 0 for an unknown feature, the
// tray names and the resolution (whose text is FormatResolutionText's).
INT GetFeatureValueIdOf(const DRVDEVMODE* pdm, const DEVICEINFO* pInfo, INT nFeature);

// Stores the value id into the devmode: bits (with their chosen-value copies
// where the bit is shadowed), option slots and trays with the trays that depend
// on them. The value already present changes nothing. FALSE when the value is
// not one of the feature's. After FEATURE_ACCOUNTPERUSER the caller loads the
// job-accounting set the new bit selects.
BOOL SetFeatureValueOf(DRVDEVMODE* pdm, const DEVICEINFO* pInfo, INT nFeature, INT nValueId);

// The resolution feature's combo text "%ddpi" read back: dmPrintQuality takes
// the number when it differs. FALSE for a text that is no such number.
BOOL SetResolutionFromText(DRVDEVMODE* pdm, LPCWSTR pszText);

// The value id a feature is locked to in a settled devmode, 0 when it is free
// (FEATURE_RESOLUTION: 1 when locked to 600 dpi).
INT GetLockedFeatureValue(const DRVDEVMODE* pdm, INT nFeature);

// The tray word of the form overlay's head, 0 when the overlay is off or its
// head cannot be read.
DWORD GetOverlayTrayWordOf(const DRVDEVMODE* pdm);

// TRUE when the feature is shown at all (the tray names of trays 2-4 only for
// installed trays or the tray the overlay asks for).
BOOL IsFeatureShownFor(const DRVDEVMODE* pdm, const DEVICEINFO* pInfo, DWORD dwOverlayTrayWord, INT nFeature);

// TRUE when a shown feature gets its line in the list: the large-capacity unit
// only when present, the hard disk unless its slot says it is fixed, trays 2-4
// only when installed or listed among the model's input slots.
BOOL IsFeatureLineKept(const DRVDEVMODE* pdm, const DEVICEINFO* pInfo, HMODULE hLang, const MODELDATA* pModel,
                       INT nFeature);
