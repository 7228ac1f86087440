// Reads classic picture data (version 1 and 2) and hands each drawing operation to a sink in
// picture coordinates. Every count, length and offset is checked against the data: a bad
// picture delivers the operations before the fault, then the reader stops with a status.
#pragma once

#include "platform/base/types.h"
#include "platform/pictures/pictopcodes.h"
#include "platform/pictures/pictregion.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qb::pict {

using Pattern8 = std::array<uint8_t, 8>;

// Decoded pixel data of a bits opcode. A plain bitmap stays one bit deep (set bits draw in
// the foreground colour, clear bits in the background colour); everything else becomes
// opaque 0xFFRRGGBB pixels.
struct PictImage {
    Rect bounds; // the image's own coordinate space
    int width = 0;
    int height = 0;
    bool monochrome = false;
    int rowBytes = 0; // monochrome rows, (width + 7) / 8 rounded to even
    std::vector<uint8_t> bits; // monochrome
    std::vector<uint32_t> argb; // width * height
};

// A pixel pattern opcode: the one-bit fallback, and a colour image or a plain colour.
struct PictPixPat {
    Pattern8 pattern {};
    bool hasImage = false;
    PictImage image;
    bool hasColor = false;
    RGBColor color;
};

struct PictHeader {
    Rect frame; // picFrame at bytes 2-9
    int version = 0; // 1 or 2
    Fixed hRes = IntToFixed(72);
    Fixed vRes = IntToFixed(72);
    Rect sourceRect; // coordinate space of the opcodes (the frame unless the
                     // extended version 2 header names another)
};

// Receives decoded operations. Coordinates are the picture's own, origin changes already
// applied. Defaults ignore everything.
class PictSink {
public:
    virtual ~PictSink() = default;

    virtual void header(const PictHeader&) { }
    virtual void clip(const RegionShape&) { }
    virtual void backPattern(const Pattern8&) { }
    virtual void penPattern(const Pattern8&) { }
    virtual void fillPattern(const Pattern8&) { }
    virtual void backPixPat(const PictPixPat& p) { backPattern(p.pattern); }
    virtual void penPixPat(const PictPixPat& p) { penPattern(p.pattern); }
    virtual void fillPixPat(const PictPixPat& p) { fillPattern(p.pattern); }
    virtual void penSize(Point) { }
    virtual void penMode(int16_t) { }
    virtual void textFont(int16_t) { }
    virtual void fontName(int16_t /*id*/, const std::string& /*name*/) { }
    virtual void textFace(uint8_t) { }
    virtual void textMode(int16_t) { }
    virtual void textSize(int16_t) { }
    virtual void spaceExtra(Fixed) { }
    virtual void charExtra(int16_t) { }
    virtual void textRatio(Point /*numer*/, Point /*denom*/) { }
    virtual void foreColor(const RGBColor&) { }
    virtual void backColor(const RGBColor&) { }
    virtual void hiliteColor(const RGBColor&) { }
    virtual void opColor(const RGBColor&) { }
    virtual void hiliteMode() { }
    virtual void defaultHilite() { }

    virtual void line(Point /*from*/, Point /*to*/) { }
    virtual void text(Point /*loc*/, const uint8_t* /*chars*/, size_t /*count*/) { }
    virtual void rect(Verb, const Rect&) { }
    virtual void roundRect(Verb, const Rect&, Point /*ovalSize*/) { }
    virtual void oval(Verb, const Rect&) { }
    virtual void arc(Verb, const Rect&, int16_t /*start*/, int16_t /*angle*/) { }
    virtual void polygon(Verb, const PolygonShape&) { }
    // `serial` changes whenever a new region is read, so a sink may cache its conversion.
    virtual void region(Verb, const RegionShape&, uint32_t /*serial*/) { }
    virtual void bits(const PictImage&, const Rect& /*src*/, const Rect& /*dst*/, int16_t /*mode*/,
        const RegionShape* /*mask*/)
    {
    }
    virtual void comment(int16_t /*kind*/, const uint8_t* /*data*/, size_t /*size*/) { }
};

enum class PictStatus {
    Ok, // reached OpEndPic
    Truncated, // the data ended before OpEndPic
    BadData, // a malformed record
    Unsupported, // a reserved opcode we cannot skip, or an unknown version
};

// Largest image a bits opcode may decode to, in pixels.
constexpr size_t kMaxImagePixels = size_t(1) << 25;

// The header of a picture (false when the data is too short or the version is unknown).
bool ReadPictHeader(const uint8_t* data, size_t size, PictHeader& out);

// Reads a whole picture, calling the sink for every operation.
PictStatus ReadPicture(const uint8_t* data, size_t size, PictSink& sink);

// Picture files carry a 512-byte application header before the picture data. Returns the
// offset of the picture data: 512 when the data is a picture only after that header, else 0.
size_t PictureDataOffset(const uint8_t* data, size_t size);

} // namespace qb::pict
