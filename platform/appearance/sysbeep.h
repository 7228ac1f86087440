// The system beep: the display's bell with gtk; headless, a count the tests read
// (qb::headless::BeepCount).
#pragma once

void SysBeep(short duration);  // the duration (ticks) is not used: the bell has its own
