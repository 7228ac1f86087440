// How a media pane draws a picture: the one call to change when pictures get a drawer of
// their own.
#pragma once

#include "platform/quickdraw/quickdraw.h"

// Draws the picture scaled into the destination (port coordinates of the current port).
void DrawMediaPicture(PicHandle picture, const Rect& destination);
