/*
 * Hands every beep to whichever backend is current when called.
 */
#include "platform/appearance/sysbeep.h"

#include "platform/backend/backend.h"

void SysBeep(short) { qb::backend::Current().Beep(); }
