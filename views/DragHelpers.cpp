/*
 * Reads facts about a drag from Drag Manager data and reduces them to plain values for callers.
 * File queries go through one flavor reader that tries a real file first and a promised one
 * second. Modifier queries use the drag's own record, or the live keyboard when the drag reference
 * is null. Nothing is kept between calls.
 */
#include "views/DragHelpers.h"

#include "views/DragDrop.h"

#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"

namespace {

// A key map holds one bit per key code: code 55 is byte 6, bit 7.
bool KeyDown(const KeyMap keys, int code) { return keys[code / 8] & (1 << (code % 8)); }

// Reads the first two 32-bit fields of a flavor; false when it is missing or shorter.
bool ReadTypeAndCreator(
    DragRef drag, DragItemRef item, FlavorType flavor, Size maxBytes, OSType* fileType, OSType* creator)
{
    uint8_t buffer[80] = {};
    // Goes in as the room offered and comes back as the bytes delivered, so maxBytes may not
    // exceed the 80-byte buffer.
    Size size = maxBytes;
    if (GetFlavorData(drag, item, flavor, buffer, &size, 0) != noErr || size < 8)
        return false;
    qb::ByteReader r(buffer, size_t(size));
    OSType type = r.u32(), made = r.u32();
    if (fileType)
        *fileType = type;
    if (creator)
        *creator = made;
    return true;
}

} // namespace

void DragGetModifiers(DragRef drag, SInt16* modifiers, SInt16* mouseDownModifiers, SInt16* mouseUpModifiers)
{
    if (drag) {
        SInt16 now = 0, down = 0, up = 0;
        RaiseOnOSErr(GetDragModifiers(drag, &now, &down, &up));
        if (modifiers)
            *modifiers = now;
        if (mouseDownModifiers)
            *mouseDownModifiers = down;
        if (mouseUpModifiers)
            *mouseUpModifiers = up;
        return;
    }
    KeyMap keys = {};
    GetKeys(keys);
    SInt16 value = 0;
    if (KeyDown(keys, 55))
        value |= 0x0100; // command
    if (KeyDown(keys, 58))
        value |= 0x0800; // option
    if (KeyDown(keys, 56))
        value |= 0x0200; // shift
    if (KeyDown(keys, 59))
        value |= 0x1000; // control
    for (SInt16* out : { modifiers, mouseDownModifiers, mouseUpModifiers })
        if (out)
            *out = value;
}

bool DragGetFileTypeCreator(DragRef drag, DragItemRef item, OSType* fileType, OSType* creator)
{
    if (!drag)
        return false;
    return ReadTypeAndCreator(drag, item, kDragFlavorTypeHFS, 80, fileType, creator)
        || ReadTypeAndCreator(drag, item, kDragFlavorTypePromiseHFS, 14, fileType, creator);
}

bool IsSpaceTypedDuringDrag(long command, const EventRecord* event)
{
    // Only under this command does the event pointer really address a DragStatus, so the test must
    // precede the cast.
    if (command != cmdDragStatus || !event)
        return false;
    const auto* status = reinterpret_cast<const DragStatus*>(event);
    return (status->kind == kDragStatusKey || status->kind == kDragStatusKeyRepeat)
        && uint8_t(status->value & 0xFF) == ' ';
}

void MoveRegionToGlobal(RgnHandle region)
{
    // The shift is how far the corner moves: a left edge of 10 that becomes 110 moves the region
    // by 100.
    Rect bounds;
    GetRegionBounds(region, &bounds);
    Point topLeft { bounds.top, bounds.left };
    LocalToGlobal(&topLeft);
    OffsetRgn(region, short(topLeft.h - bounds.left), short(topLeft.v - bounds.top));
}
