// The devmode fields `quill print --set FIELD=VALUE` names: the standard
// DEVMODEW fields an application sets and a few of the driver's private ones,
// laid into the DRVDEVMODE the print host hands to CreateDCW.
#pragma once

#include <string>
#include <vector>

#include "devmode.h"
#include "model_data.h"

// Lays one "FIELD=VALUE" into *pdm (setting the dmFields bit of a standard
// field). FIELD is a short name ("orientation") or the `quill devmode` name
// ("dmOrientation", "wNup"), without regard to case; VALUE is a number in the
// field's range or one of its value names ("landscape"). On failure *pdm is
// unchanged and *error holds a one-line reason.
bool ApplyDevmodeSetting(DRVDEVMODE* pdm, const std::string& setting, std::string* error);

// Whether a setting asks for something the printer's model offers: a
// printquality among the model's resolutions. False with a one-line reason
// that lists what it offers. Settings of other fields pass.
bool CheckDevmodeSettingForModel(const std::string& setting, const MODELDATA* pModel, std::string* error);

// The short names, for the usage text.
std::vector<std::string> DevmodeSettingNames();
