// Notices the program's dialog panes send to their dialog. Their codes lie outside the
// database notices' range ('DAB0' to 'DABO'), so that no listener of a database reads them as
// database change records.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

// A press on a format list pane may change the current format: what was typed for it is stored
// first. No value.
constexpr uint32_t kFormatPressedNotice = FourCC("FMS0");
// A format list pane's selection changed; the value points to the selected record's pointer.
constexpr uint32_t kFormatSelectedNotice = FourCC("FMS1");
// A format list pane deleted a record; the value is the record.
constexpr uint32_t kFormatDeletedNotice = FourCC("FMS2");
// The margins pane's page was dragged; the value is the new page area in paper points.
constexpr uint32_t kMarginsDraggedNotice = FourCC("MRG1");
