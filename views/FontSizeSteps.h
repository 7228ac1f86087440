// The standard font-size steps of the size menu and the bigger and smaller commands.
#pragma once

// The next size up (delta > 0) or down from `size` (0: the default size), by the table of
// standard sizes or, without it, by delta; always 6 to 500.
short StepFontSize(short size, short delta, bool useTable);
