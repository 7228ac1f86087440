// Inter-application events, in process: descriptors and coercion, Apple events and their
// dispatch, object resolution, and the token table.
#pragma once

#include "platform/appleevents/aecodes.h"
#include "platform/appleevents/aedesc.h"
#include "platform/appleevents/aeevents.h"
#include "platform/appleevents/aeobjects.h"
#include "platform/appleevents/aetokens.h"
