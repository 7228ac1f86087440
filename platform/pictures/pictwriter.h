// Writes version 2 picture data opcode by opcode (every opcode on an even offset), and whole
// pictures from 32-bit pixels.
#pragma once

#include "platform/base/byteio.h"
#include "platform/base/types.h"
#include "platform/pictures/pictopcodes.h"
#include "platform/pictures/pictregion.h"

#include <array>
#include <vector>

namespace qb::pict {

class PictWriter {
public:
    // Starts a picture with the extended version 2 header. The opcodes are in `source`
    // coordinates (the frame when null) at the given resolution.
    explicit PictWriter(const Rect& frame, Fixed hRes = IntToFixed(72), Fixed vRes = IntToFixed(72),
        const Rect* source = nullptr);

    // Starts an opcode: pads the previous data to an even length and writes the opcode word.
    void opcode(uint16_t op);
    ByteWriter& data() { return w_; }
    size_t size() const { return bytes_.size(); }

    void clip(const RegionShape& r);
    void rgb(uint16_t op, const RGBColor& c);
    void pattern(uint16_t op, const std::array<uint8_t, 8>& p);
    void point(uint16_t op, Point p);
    void word(uint16_t op, int16_t v);
    void rect(uint16_t op, const Rect& r); // rect, oval and round-rect opcodes
    void arc(uint16_t op, const Rect& r, int16_t start, int16_t angle);
    void polygon(uint16_t op, const PolygonShape& p);
    void region(uint16_t op, const RegionShape& r);
    void line(Point from, Point to);
    void longText(Point loc, const uint8_t* chars, size_t count); // at most 255 bytes
    void fontName(int16_t id, const unsigned char* name, size_t length);
    void comment(int16_t kind, const uint8_t* data, size_t size); // short when size is 0

    // Pixels 0x??RRGGBB, `stride` pixels per row: DirectBitsRect (or Rgn with a mask), 32 bits,
    // packed by component. False
    // (nothing written) when the rows would not fit a pixel map.
    bool directBits(const uint32_t* pixels, int width, int height, size_t stride, const Rect& src,
        const Rect& dst, int16_t mode, const RegionShape* mask = nullptr);
    // A one-bit bitmap (set bits are foreground): PackBitsRect (or Rgn with a mask).
    bool bitmap(const uint8_t* bits, int rowBytes, const Rect& bounds, const Rect& src, const Rect& dst,
        int16_t mode, const RegionShape* mask = nullptr);

    // A JPEG stream drawn into dst, as a compressed-image opcode (the image is not recoded).
    bool jpeg(const uint8_t* data, size_t size, int width, int height, const Rect& dst);

    // Ends the picture with OpEndPic and stores the low 16 bits of the size in picSize.
    std::vector<uint8_t> finish();

private:
    std::vector<uint8_t> bytes_;
    ByteWriter w_;
};

// A whole picture of one image: header, clip to the frame, DirectBitsRect, end. The frame is
// (0, 0, height, width).
std::vector<uint8_t> PictureFromPixels(const uint32_t* pixels, int width, int height, size_t stride);

// A whole picture of one JPEG image, frame (0, 0, height, width).
std::vector<uint8_t> PictureFromJpeg(const uint8_t* data, size_t size, int width, int height);

} // namespace qb::pict
