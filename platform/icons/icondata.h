// Decoders for the classic icon and cursor data: one-bit icons with masks ("ICN#", "ics#"),
// unmasked one-bit icons ("ICON", "SICN"), 4- and 8-bit family members ("icl4", "icl8",
// "ics4", "ics8") over the standard system colour tables, colour icons ("cicn") and cursors
// ("CURS", "crsr"). Everything decodes to 0xAARRGGBB pixels with alpha 0 or 0xFF. Every size
// and offset in the data is checked; bad data decodes to nothing.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qb::icons {

struct IconPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    bool empty() const { return argb.empty(); }
    uint32_t at(int x, int y) const { return argb[size_t(y) * width + x]; }
};

// The standard 16- and 256-entry system colour tables, as 16-bit colours.
RGBColor StandardColor4(unsigned index);
RGBColor StandardColor8(unsigned index);
uint32_t ToARGB(const RGBColor& c);

// Byte sizes of the icon family members.
constexpr size_t kLargeListBytes = 256; // "ICN#": 32 x 32 image then mask
constexpr size_t kSmallListBytes = 64; // "ics#": 16 x 16 image then mask
constexpr size_t kSICNBytes = 32; // one 16 x 16 "SICN" entry
constexpr size_t kIconBytes = 128; // "ICON": 32 x 32, no mask

// An icon list: the image (set bits black, clear bits white) masked by the list's second entry.
bool DecodeIconList(const uint8_t* data, size_t size, int dimension, IconPixels& out);

// An unmasked one-bit square icon (entry `index` of a list of them). The icon is its own mask:
// set bits black and opaque, clear bits transparent.
bool DecodeOneBitIcon(const uint8_t* data, size_t size, int dimension, int index, IconPixels& out);
int CountSICN(size_t size);

// A 4- or 8-bit family member; `mask` (an icon list of the same size, or null for none) gives
// the alpha.
bool DecodeDeepIcon(const uint8_t* data, size_t size, int dimension, int depth, const uint8_t* mask,
    size_t maskSize, IconPixels& out);

// The stored layout of a colour icon: pixel map, mask and bitmap headers, then mask bits,
// bitmap bits, the colour table and the pixels.
struct CIconLayout {
    Rect pixBounds;
    int pixRowBytes = 0;
    int pixelSize = 0;
    Rect maskBounds;
    int maskRowBytes = 0;
    Rect bmapBounds;
    int bmapRowBytes = 0;
    size_t maskOffset = 0, maskBytes = 0;
    size_t bmapOffset = 0, bmapBytes = 0;
    size_t tableOffset = 0;
    int tableFlags = 0;
    int tableEntries = 0;
    size_t pixelOffset = 0, pixelBytes = 0;
};
constexpr size_t kCIconHeaderBytes = 82;

bool ParseCIcon(const uint8_t* data, size_t size, CIconLayout& out);

// Indexed pixels through a colour table (value -> colour; `byPosition` for device tables).
struct ColorEntry {
    uint16_t value = 0;
    RGBColor rgb;
};
void IndexedToARGB(const uint8_t* pixels, int rowBytes, int width, int height, int depth,
    const ColorEntry* table, int entries, bool byPosition, uint32_t* out);

// Applies a one-bit mask (set = opaque) to decoded pixels; pixels outside the mask's rows or
// columns become transparent. A mask with rowBytes 0 leaves everything opaque.
void ApplyMask(IconPixels& img, const uint8_t* mask, int rowBytes, int maskWidth, int maskHeight);

// A whole colour icon: its pixel map through its colour table, or its one-bit image when the
// pixel map is empty, masked by its mask.
bool DecodeCIcon(const uint8_t* data, size_t size, IconPixels& out);

// Cursors: 16 x 16 images with a hot spot. Where the mask is set, data bits are black and clear
// bits white (or the colour cursor's pixels); where only the data bit is set the classic cursor
// inverts the screen, drawn here as black; elsewhere transparent.
struct CursorImage {
    IconPixels pixels;
    Point hotSpot;
};
constexpr size_t kCURSBytes = 68;
bool DecodeCURS(const uint8_t* data, size_t size, CursorImage& out);
bool DecodeCursorBits(const uint16_t data[16], const uint16_t mask[16], Point hotSpot, CursorImage& out);
bool DecodeCrsr(const uint8_t* data, size_t size, CursorImage& out);

} // namespace qb::icons
