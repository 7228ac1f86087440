// Pictures: recording drawing into a picture (OpenPicture/ClosePicture), playing one back
// (DrawPicture), and picture handles. A picture handle holds the stored picture exactly as it
// travels (clipboard, files, resources): big-endian, picSize at bytes 0-1 and picFrame at bytes
// 2-9. Read the frame with QDGetPictureBounds, not through the Picture record's fields.
//
// Recording installs itself behind the port's standard bottleneck procedures: every primitive
// that reaches them while the picture is open is recorded (version 2), with the pen, pattern,
// colour, text and clip state it was drawn with. The pen is hidden while recording.
//
// Playback goes through the port's bottleneck procedures, so a custom comment procedure sees
// the picture's comments and a null-drawing table draws nothing. The picture's frame is mapped
// onto the destination rectangle; the port's pen, text, colour, pattern and clip state are
// restored afterwards. A damaged picture draws what precedes the damage, then stops.
#pragma once

#include "platform/pictures/pictreader.h"
#include "platform/quickdraw/quickdraw.h"

#include <vector>

// The header of OpenCPicture: the source rectangle at the given resolution.
struct OpenCPicParams {
    Rect srcRect;
    Fixed hRes = 72 << 16;
    Fixed vRes = 72 << 16;
    short version = -2;
    short reserved1 = 0;
    long reserved2 = 0;
};

PicHandle OpenPicture(const Rect* picFrame);
PicHandle OpenCPicture(const OpenCPicParams* newHeader);
void ClosePicture();
void DrawPicture(PicHandle myPicture, const Rect* dstRect);
void KillPicture(PicHandle myPicture); // a resource picture is released, any other disposed
PicHandle GetPicture(short picID); // "PICT" resource
Rect* QDGetPictureBounds(PicHandle picH, Rect* outRect); // the stored picFrame

namespace qb::pictures {

// Plays picture bytes into the current port at dst. Returns how the reading ended.
pict::PictStatus PlayPicture(const uint8_t* data, size_t size, const Rect& dst);

// A new picture handle holding a copy of the bytes (null when memory runs out).
PicHandle NewPictureFromBytes(const uint8_t* data, size_t size);

// A picture of the pixels of a pixel map (any depth), frame (0, 0, height, width).
PicHandle PictureFromPixMap(const PixMap* pm);

// The text baseline a picture comment carries: kind 100 with at least 8 bytes starting
// 0xB7787072 0x0000 (the s16 at offset 6), or kind 498 with exactly 22 bytes whose bytes 14-21
// are 0x47728970 0x68AF626A (the s16 at offset 4).
bool BaselineFromComment(short kind, const uint8_t* data, size_t size, short* baseline);

} // namespace qb::pictures
