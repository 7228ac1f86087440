// The colour picker: a small modal dialog with the prompt and the colour as "#RRGGBB" in an
// edit field (item 4), with OK (1) and Cancel (2). Headless it is answered like any modal
// dialog (qb::dialogs responders and queued answers).
#pragma once

#include "platform/base/types.h"
#include "platform/quickdraw/qdtypes.h"

#include <optional>
#include <string>

// True with the colour chosen when the user confirms a valid colour; `where` (global) is the
// dialog's top-left, or (-1, -1) for the default place.
Boolean GetColor(Point where, ConstStr255Param prompt, const RGBColor* inColor, RGBColor* outColor);

namespace qb::dialogs {

enum : SInt16 { kColorPickerField = 4 };
// "#RRGGBB" of a colour (each component's high byte) and back (a leading "#" is optional).
std::string ColorToHex(const RGBColor& colour);
std::optional<RGBColor> HexToColor(const std::string& text);

} // namespace qb::dialogs
