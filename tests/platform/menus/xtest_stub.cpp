// Without the X test extension the menu test ends its tracking itself.
bool HaveXTest() { return false; }
void XTestPointer(int, int) {}
void XTestButton(bool) {}
