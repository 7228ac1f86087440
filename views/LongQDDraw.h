// Drawing with 32-bit rectangles and points in the frame coordinates of the prepared pane: each
// call converts to the port coordinates the pane set up (clamped to 16 bits) and draws with the
// drawing routine of the same name. Without a prepared pane a check fails and nothing is drawn.
#pragma once

#include "framework/LongQD.h"
#include "platform/quickdraw/qdtypes.h"

// Conversions from the prepared pane's frame coordinates; false when no pane is prepared.
bool PaneRect32ToPortRect(const Rect32* r, Rect* out);
bool PanePoint32ToPortPoint(const Point32* p, Point* out);

void EraseRect32(const Rect32* r);
void FrameRect32(const Rect32* r);
void InvertRect32(const Rect32* r);
void PaintRect32(const Rect32* r);
void FillRect32(const Rect32* r, const Pattern* pat);

void EraseOval32(const Rect32* r);
void FrameOval32(const Rect32* r);
void InvertOval32(const Rect32* r);
void PaintOval32(const Rect32* r);
void FillOval32(const Rect32* r, const Pattern* pat);

void EraseRoundRect32(const Rect32* r, short ovalWidth, short ovalHeight);
void FrameRoundRect32(const Rect32* r, short ovalWidth, short ovalHeight);
void InvertRoundRect32(const Rect32* r, short ovalWidth, short ovalHeight);
void PaintRoundRect32(const Rect32* r, short ovalWidth, short ovalHeight);
void FillRoundRect32(const Rect32* r, short ovalWidth, short ovalHeight, const Pattern* pat);

// Both rectangles are taken as frame coordinates of the prepared pane.
void CopyBits32(const BitMap* srcBits, const BitMap* dstBits, const Rect32* srcRect, const Rect32* dstRect,
    short mode, RgnHandle maskRgn);
void MoveTo32(int32_t h, int32_t v);
void LineTo32(int32_t h, int32_t v);
void RectRgn32(RgnHandle rgn, const Rect32* r);
void ClipRect32(const Rect32* r);
