// What text panes read of the application's preferences: the settings record of the
// preferences file, which the application points at once it has read the file (null before,
// when the defaults hold).
#pragma once

#include "database/PreferenceRecords.h"

inline const prefrecords::Settings* gTextPaneSettings = nullptr;

// Cut, copy, paste and moves by drag adjust the spaces at word boundaries.
inline bool SmartCutAndPastePreferred() { return gTextPaneSettings && gTextPaneSettings->smartCutAndPaste; }
