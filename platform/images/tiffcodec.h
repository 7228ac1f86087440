// TIFF through libtiff: every depth and layout libtiff's RGBA reader knows (first page), and
// 8-bit RGB or RGBA writing with unassociated alpha, so colours under alpha survive.
#pragma once

#include "platform/images/imagecodec.h"

namespace qb::images {

OSErr DecodeTiff(const uint8_t* data, size_t size, Raster& out);
OSErr EncodeTiff(const Raster& image, std::vector<uint8_t>& out);

} // namespace qb::images
