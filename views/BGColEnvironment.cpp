/*
 * Gives an item its own back colour and background pattern while it draws, and puts a background
 * back afterwards. Applying saves the port's back colour and pushes the environment's id on a
 * class-wide stack; restoring pops the id and checks it, so environments have to be restored in
 * the reverse order of applying.
 */
#include "views/BGColEnvironment.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/quickdraw/quickdraw.h"

RGBColor gDialogBackgroundColour { 0xDDDD, 0xDDDD, 0xDDDD };

int16_t CBGColEnvironment::nextID = 0;
int16_t CBGColEnvironment::lastEnvironment[CBGColEnvironment::kStackSize] = {};
int16_t CBGColEnvironment::lastIndex = 0;

namespace {

void UsePattern(PixPatHandle pattern)
{
    if (pattern) {
        BackPixPat(pattern);
    } else {
        Pattern white;
        BackPat(GetQDGlobalsWhite(&white));
    }
}

} // namespace

CBGColEnvironment::CBGColEnvironment(const RGBColor& colour, PixPatHandle pattern)
    : colour(colour)
    , pattern(pattern)
    , id(nextID++)
{
}

CEnvirons* CBGColEnvironment::Duplicate()
{
    // The copy takes a fresh id and starts unapplied, with copies of the environments chained
    // after this one.
    auto* copy = new CBGColEnvironment(colour, pattern);
    if (itsNext)
        copy->AppendEnvironment(itsNext->Duplicate());
    return copy;
}

void CBGColEnvironment::ApplySettings()
{
    CEnvironment::ApplySettings();
    // A second apply would overwrite savedColour with this environment's own colour.
    if (!gEnvFlags.HasColorQuickDraw() || applied)
        return;
    GetBackColor(&savedColour);
    savedPattern = nullptr;
    applied = true;
    RGBBackColor(&colour);
    UsePattern(pattern);
    pushed = lastIndex < kStackSize;
    if (pushed)
        lastEnvironment[lastIndex++] = id;
    else
        FW_CHECK(0, "CBGColEnvironment");
}

void CBGColEnvironment::RestoreSettings()
{
    if (!gEnvFlags.HasColorQuickDraw() || !applied)
        return;
    RGBBackColor(&savedColour);
    UsePattern(savedPattern);
    applied = false;
    // Only what this environment pushed is taken off, so that a full stack empties again.
    if (pushed && lastIndex > 0) {
        pushed = false;
        FW_CHECK(lastEnvironment[--lastIndex] == id, "CBGColEnvironment");
    }
}
