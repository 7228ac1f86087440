// JPEG payloads of compressed-image picture opcodes, decoded with libjpeg.
#pragma once

#include "platform/pictures/pictreader.h"

namespace qb::pict {

// Decodes a baseline or progressive JPEG stream into opaque pixels. False on any decoder error
// or when the image would exceed kMaxImagePixels.
bool DecodeJpeg(const uint8_t* data, size_t size, PictImage& out);

// Encodes opaque pixels (0xFFRRGGBB, width * height) as JPEG at quality 1-100.
bool EncodeJpeg(const uint32_t* argb, int width, int height, int quality, std::vector<uint8_t>& out);

} // namespace qb::pict
