// The commands a styled text pane handles itself beyond the abstract text pane's, and the
// arithmetic of superscript and subscript.
#pragma once

#include "platform/base/types.h"

enum : long {
    cmdInsertDate = 1059,
    cmdInsertTime = 1060,
    cmdShiftNone = 1067,
    cmdSuperscript = 1068,
    cmdSubscript = 1069,
    cmdShiftUp = 1070,
    cmdShiftDown = 1071,
    cmdBorderNone = 1072,
    cmdBorderSolid = 1073,
    cmdBorderDotted = 1074,
    cmdBorderThick = 1075,
    cmdOtherSpacing = 1076,
    cmdStrikeThrough = 1077,
    cmdOtherParagraphColour = 1079,
    cmdWithoutColours = 1080,
};

// Commands a pane enables for its owner's menus (when editable, and when editable and
// stylable); the pane itself does nothing with them.
constexpr long kOwnerEditCommand = 1058;
inline constexpr long kOwnerStyleCommands[] = { 1063, 1064, 1065, 1066, 1078 };

// Superscript and subscript of a size (points, Fixed): half the size but at least 9 points,
// raised by three quarters of it or lowered by half of it. 12 points: 9 raised 6.75.
void ShiftedSize(Fixed size, bool superscript, Fixed& newSize, Fixed& shift);
