// Pointer and key input played through the X server's test extension, for the tests that run the GTK
// backend under Xvfb. Built from xtest_pointer.cpp where the extension is found, else from
// xtest_stub.cpp (no extension: nothing is played).
#pragma once

bool PointerTestAvailable();
void PointerMove(int x, int y);
void PointerButton(bool down);
// Moves the pointer to (x, y) on the screen, clicks the primary button and types "a"; false
// without the extension.
bool PlayClickAndKey(int x, int y);
