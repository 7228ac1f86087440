// The application's colour resources: the cache of colour cursors and the colour-menu icons
// whose colour follows the text.
#include "app/AppGlobals.h"
#include "app/EditApp.h"
#include "app/IconMarkers.h"
#include "framework/Exceptions.h"
#include "framework/ToolboxCalls.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

namespace {

constexpr ResType kColourIconType = FourCC("cicn");
constexpr short kColourIconTemplate = 310;
constexpr short kColourMenuIcon = 319, kAlternateColourMenuIcon = 329;
constexpr uint32_t kFullColourMarker = 0xDEADDEAD, kHalfShadeMarker = 0xBEEFBEEF;

} // namespace

// A cursor is loaded at most once per id while the `cursors` list exists. Without the list, the
// call still sets the cursor but remembers nothing, so the next call asks for it again.
void CEditApp::SetColorCursor(short id)
{
    if (!gHasColour) {
        fw::SetArrowCursor();
        return;
    }
    // List positions count from 1, so the last valid index equals GetNumItems().
    for (long i = 1; cursors && i <= cursors->GetNumItems(); ++i)
        if (cursors->ItemAt(i)->id == id) {
            SetCCursor(cursors->ItemAt(i)->cursor);
            return;
        }
    CCrsrHandle cursor = GetCCursor(id);
    // Checked before the append, so a nil handle never enters the cache.
    RaiseOnNilResource(reinterpret_cast<Handle>(cursor));
    if (cursors)
        cursors->AppendItem(new CachedCursor { cursor, id });
    SetCCursor(cursor);
}

void CEditApp::PatchIconColor(const RGBColor& colour, bool alternate)
{
    // A negative offset means the template has not been searched yet. Both offsets are then kept
    // and applied to icons 319 and 329, which must therefore have the same layout as template 310.
    if (colourIconLight < 0 || colourIconDark < 0) {
        Handle model = GetResource(kColourIconType, kColourIconTemplate);
        RaiseOnNilResource(model);
        colourIconLight = int16_t(FindIconMarker(model, kFullColourMarker));
        colourIconDark = int16_t(FindIconMarker(model, kHalfShadeMarker));
    }
    Handle icon = GetResource(kColourIconType, alternate ? kAlternateColourMenuIcon : kColourMenuIcon);
    RaiseOnNilResource(icon);
    PutIconColour(icon, colourIconLight, colour);
    PutIconColour(icon, colourIconDark, LighterTone(colour));
}

void CEditApp::PatchOtherColourIcon(const RGBColor& colour)
{
    // Only a CException is absorbed; anything else thrown still reaches the caller.
    try {
        PatchIconColor(colour, false);
    } catch (const CException&) {
        // A colour menu without its icon keeps the colour all the same.
    }
}
