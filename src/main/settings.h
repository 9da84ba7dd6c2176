// Start-up's part of the settings: defaults and the keys of vexlor.ini.
#pragma once

#include "protocol/settings.h"

// Resets every field to its default (buildText included).
void setDefaultSettings(EngineSettings& settings);

// Defaults, then the keys of vexlor.ini when the file can be opened (the
// options' values brought into their ranges). Returns 1 when the configuration file was found and
// is a regular file.
int loadSettings(EngineSettings& settings);
