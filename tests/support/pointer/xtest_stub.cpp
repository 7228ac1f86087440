// Without the X test extension: tests see no pointer input and do without it.
#include "support/pointer/xtest_pointer.h"

bool PointerTestAvailable() { return false; }
void PointerMove(int, int) { }
void PointerButton(bool) { }
bool PlayClickAndKey(int, int) { return false; }
