// The engine's side of inline input that every editing operation relies on: confirming pending
// input, and the input document's life with the instance (built in ste_input.cpp; the rest of
// inline input is in textengine/ste_input.h).
#pragma once

#include "textengine/instance/instance.h"

// Confirms the active input area, when there is one and an input document exists.
OSErr SteFixInlineInput(SteInstance* inst);
// -2504 (no input method service registered) counts as success for the caller.
OSErr SteNewTSMDocument(SteInstance* inst);
void SteDeleteTSMDocument(SteInstance* inst);
void SteActivateTSMDocument(SteInstance* inst);
void SteDeactivateTSMDocument(SteInstance* inst);
