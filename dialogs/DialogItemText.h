// Setting up the text items of the program's dialogs: font, size and face, centring, and UTF-8
// text.
#pragma once

#include <string>

class CDirector;
class CPDialogText;

// The text item of a dialog with that view ID, or null.
CPDialogText* DialogTextItem(CDirector* director, long itemID);
// Font, size and face of a text item (missing items are left alone).
void StyleTextItem(CDirector* director, long itemID, short font, short size, short face);
void CentreTextItem(CDirector* director, long itemID);
// Replaces a text item's text with UTF-8 text (a return starts a new line).
void SetItemTextUTF8(CDirector* director, long itemID, const std::string& utf8);
// A text item's text as UTF-8.
std::string ItemTextUTF8(CDirector* director, long itemID);
