// The editing steps of the keys: a typed character, backspace and forward delete, each growing
// the current typing action.
#pragma once

#include "textengine/instance/instance.h"

OSErr SteTypeChar(UInt8 ch, SteInstance* inst);
OSErr SteBackspace(SteInstance* inst);
OSErr SteForwardDelete(SteInstance* inst);
