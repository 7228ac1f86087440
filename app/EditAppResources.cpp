// The application's colour resources: the cache of colour cursors and the colour-menu icons
// whose colour follows the text.
#include "app/AppGlobals.h"
#include "app/EditApp.h"
#include "framework/Exceptions.h"
#include "framework/ToolboxCalls.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

namespace {

constexpr ResType kColourIconType = FourCC("cicn");
constexpr short kColourIconTemplate = 310;
constexpr short kColourMenuIcon = 319, kAlternateColourMenuIcon = 329;
constexpr uint32_t kFullColourMarker = 0xDEADDEAD, kHalfShadeMarker = 0xBEEFBEEF;

// The offset of a four-byte marker in the first size − 6 bytes of the handle, or -1.
int16_t FindMarker(Handle h, uint32_t marker)
{
    long size = GetHandleSize(h) - 6;
    const auto* p = reinterpret_cast<const uint8_t*>(*h);
    for (long i = 0; i < size; ++i) {
        uint32_t v
            = (uint32_t(p[i]) << 24) | (uint32_t(p[i + 1]) << 16) | (uint32_t(p[i + 2]) << 8) | p[i + 3];
        if (v == marker)
            return int16_t(i);
    }
    return -1;
}

void PutColour(Handle h, int16_t offset, const RGBColor& c)
{
    if (offset < 0 || offset + 6 > GetHandleSize(h))
        return;
    auto* p = reinterpret_cast<uint8_t*>(*h) + offset;
    const uint16_t parts[3] = { c.red, c.green, c.blue };
    for (int i = 0; i < 3; ++i) {
        p[2 * i] = uint8_t(parts[i] >> 8);
        p[2 * i + 1] = uint8_t(parts[i]);
    }
}

} // namespace

void CEditApp::SetColorCursor(short id)
{
    if (!gHasColour) {
        fw::SetArrowCursor();
        return;
    }
    for (long i = 1; cursors && i <= cursors->GetNumItems(); ++i)
        if (cursors->ItemAt(i)->id == id) {
            SetCCursor(cursors->ItemAt(i)->cursor);
            return;
        }
    CCrsrHandle cursor = GetCCursor(id);
    RaiseOnNilResource(reinterpret_cast<Handle>(cursor));
    if (cursors)
        cursors->AppendItem(new CachedCursor { cursor, id });
    SetCCursor(cursor);
}

void CEditApp::PatchIconColor(const RGBColor& colour, bool alternate)
{
    if (colourIconLight < 0 || colourIconDark < 0) {
        Handle model = GetResource(kColourIconType, kColourIconTemplate);
        RaiseOnNilResource(model);
        colourIconLight = FindMarker(model, kFullColourMarker);
        colourIconDark = FindMarker(model, kHalfShadeMarker);
    }
    Handle icon = GetResource(kColourIconType, alternate ? kAlternateColourMenuIcon : kColourMenuIcon);
    RaiseOnNilResource(icon);
    PutColour(icon, colourIconLight, colour);
    PutColour(icon, colourIconDark, LighterTone(colour));
}
