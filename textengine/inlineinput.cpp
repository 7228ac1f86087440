// Inline input as the rest of the engine sees it. No input method service is registered with
// an instance yet, so there is never an input document or an active input area to confirm.
#include "textengine/inlineinput.h"

OSErr SteFixInlineInput(SteInstance* inst)
{
    if (inst->inputStart < 0 || !inst->inputDocument)
        return noErr;
    return unimpErr;
}

OSErr SteNewTSMDocument(SteInstance* inst)
{
    inst->inputDocument = 0;
    return kTSMNeverRegisteredErr;
}

void SteDeleteTSMDocument(SteInstance* inst) { inst->inputDocument = 0; }

void SteActivateTSMDocument(SteInstance*) {}

void SteDeactivateTSMDocument(SteInstance*) {}
