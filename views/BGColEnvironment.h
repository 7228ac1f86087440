// The background environment of dialog items: while an item draws, the back colour and the
// background pattern are its own (white for text fields and scroll bars, the dialog background
// for buttons). Environments are applied and restored in nested order; a class-wide stack of
// their ids checks the order.
#pragma once

#include "platform/quickdraw/qdtypes.h"
#include "views/Environs.h"

#include <cstdint>

// The shared background colour of resource dialogs (light grey until the application changes it).
extern RGBColor gDialogBackgroundColour;

class CBGColEnvironment : public CEnvironment {
public:
    // `pattern`: the background pattern while applied (not owned), or null for plain white.
    CBGColEnvironment(const RGBColor& colour, PixPatHandle pattern);
    CEnvirons* Duplicate() override;
    void ApplySettings() override;
    void RestoreSettings() override;

    bool IsApplied() const { return applied; }
    // The number of ids on the class-wide stack.
    static int16_t StackDepth() { return lastIndex; }

    static constexpr int16_t kStackSize = 256;

private:
    RGBColor colour;
    RGBColor savedColour { 0xFFFF, 0xFFFF, 0xFFFF };
    PixPatHandle pattern = nullptr;
    PixPatHandle savedPattern = nullptr;
    bool applied = false;
    bool pushed = false; // its id went on the stack (not when the stack was full)
    int16_t id = 0;

    static int16_t nextID;
    static int16_t lastEnvironment[kStackSize];
    static int16_t lastIndex;
};
