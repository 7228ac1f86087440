// How the program reports and asks: standard alerts with texts from "STR#" 604 and 605 (modal,
// or as a sheet on a window), classic resource alerts whose filter keeps the other windows
// drawing, a one-line message alert, and the dialogs that ask for a line of text, a number, a
// font size, a font, a colour and a picture file.
#pragma once

#include "platform/dialogs/dialogs.h"
#include "platform/files/files.h"

#include <cstdint>

class CWindow;

enum : short { kAlertMessages = 604, kAlertButtonTitles = 605 };
enum : short { kFontSizeDialogID = 610, kFontDialogID = 611, kAskItem = 4 };
enum : short { kMinFontSize = 6, kMaxFontSize = 500, kFontSizeMessage = 22 };

// → 1 the default button, 2 cancel, 3 other, 0 none (a sheet whose parent closed first). An
// index of 0 or less: no explanation, no cancel or no other button.
short StandardAlert(short kind, CWindow* parent, short messageIndex, short explanationIndex,
    short defaultTitle, short cancelTitle, short otherTitle, short defaultButton, short cancelButton);
void ShowMessageAlert(CWindow* window, short messageIndex);
// 0 stop, 1 note, 2 caution, 3 plain; other kinds show nothing (0).
short ClassicAlert(short kind, short alertID);
Boolean AlertModalFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* item);

// The ask dialogs → the command that ended them (100 OK, 101 Cancel). The caller's value is
// changed only by OK.
long AskText(short dlogID, Str255 text);
long AskNumber(short dlogID, int32_t* integer, float* real);
// → the size, or 0 when cancelled.
short AskFontSize(short size, CWindow* parent);
// Brings the size into 6 to 500, reporting a change when asked; true when it was valid.
bool ClampFontSize(long& size, CWindow* window, bool report);
// → −(the chosen font menu selection), or 0 when cancelled.
long ChooseFontDialog(short family, short style, CWindow* parent);
bool AskColor(RGBColor& colour);
bool ChoosePictureFile(const FSSpec* start, FSSpec& file);
