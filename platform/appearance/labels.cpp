// The eight labels: a fixed palette and names of our own.
#include "platform/appearance/appearance.h"

#include <cstring>

namespace {

struct Label {
    RGBColor color;
    const char* name;
};

// The label number is the index, so reordering rows renumbers the labels. The bound in GetLabel
// must follow the array size.
const Label kLabels[8] = {
    { { 0x0000, 0x0000, 0x0000 }, "None" },
    { { 0xE0E0, 0x3A3A, 0x3A3A }, "Red" },
    { { 0xF2F2, 0x8C8C, 0x2020 }, "Orange" },
    { { 0xE6E6, 0xC3C3, 0x0000 }, "Yellow" },
    { { 0x3C3C, 0xA8A8, 0x3C3C }, "Green" },
    { { 0x2E2E, 0x7373, 0xD8D8 }, "Blue" },
    { { 0x9494, 0x4F4F, 0xC6C6 }, "Purple" },
    { { 0x8C8C, 0x8C8C, 0x8C8C }, "Grey" },
};

} // namespace

OSErr GetLabel(short labelNumber, RGBColor* labelColor, Str255 labelString)
{
    if (labelNumber < 0 || labelNumber > 7)
        return paramErr;
    const Label& l = kLabels[labelNumber];
    // Either output may be null when the caller wants just the other.
    if (labelColor)
        *labelColor = l.color;
    if (labelString) {
        size_t n = std::strlen(l.name);
        // Builds a Pascal string: a length byte, then the characters without a closing zero. "Red"
        // is stored as 3, 'R', 'e', 'd'.
        labelString[0] = static_cast<unsigned char>(n);
        std::memcpy(labelString + 1, l.name, n);
    }
    return noErr;
}
