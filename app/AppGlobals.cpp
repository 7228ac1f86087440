/*
 * Defines the program's start-up values at zero or null and fills the environment ones by asking
 * Gestalt. Both functions zero what they ask for first, so a failed query or a clear 0x20 bit in
 * flags0 leaves that feature absent.
 */
#include "app/AppGlobals.h"

#include "framework/Application.h"
#include "platform/process/gestalt.h"

uint8_t gHasColour = 0;
uint8_t gHasDragManager = 0;
uint8_t gHasDragImages = 0;
int16_t gQuickTimeVersion = 0;
uint8_t gTextEditAbove3 = 0;
uint8_t gTextEditAbove4 = 0;
int16_t gHelpVersion = 0;
FindSettings gFindSettings;
CPrefFile* gPrefFile = nullptr;
CNoteDataBase* gGlobalScrapDB = nullptr;

void ReadStartUpFlags()
{
    gHasColour = gEnvFlags.HasColorQuickDraw() ? 1 : 0;
    gHasDragManager = gHasDragImages = 0;
    gTextEditAbove3 = gTextEditAbove4 = 0;
    gQuickTimeVersion = 0;
    if (!(gEnvFlags.flags0 & 0x20))
        return;
    SInt32 r = 0;
    if (Gestalt(FourCC("drag"), &r) == noErr) {
        gHasDragManager = (r & 0x01) ? 1 : 0;
        gHasDragImages = (r & 0x08) ? 1 : 0;
    }
    if (Gestalt(FourCC("te  "), &r) == noErr) {
        gTextEditAbove3 = r > 3 ? 1 : 0;
        gTextEditAbove4 = r > 4 ? 1 : 0;
    }
}

void ReadMovieToolboxVersion()
{
    gQuickTimeVersion = 0;
    SInt32 r = 0;
    // The version is the upper 16 bits of the answer: 0x02508000 gives 0x0250.
    if ((gEnvFlags.flags0 & 0x20) && Gestalt(FourCC("qtim"), &r) == noErr)
        gQuickTimeVersion = int16_t(uint32_t(r) >> 16);
}
