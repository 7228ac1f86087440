// The dialogs that add and remove a spelling service: a pop-up of choices (the installed
// dictionaries, or the services of the preferences) with OK and Cancel.
#pragma once

#include "platform/base/types.h"

class CPDLOGDirector;

enum : short {
    kAddServiceDialogID = 803, // the dictionary to add; its pop-up lists menu 803
    kRemoveServiceDialogID = 801, // the service to remove; its pop-up lists menu 19
    kServiceChoicePopupItem = 4,
};

// The dialog made but not run (the caller deletes it), its pop-up showing `startItem` (0:
// none). The pop-up's menu must be in the menu manager.
CPDLOGDirector* MakeServiceChoiceDialog(short dialogID, short startItem);
// Runs the dialog modally: the pop-up's item after OK, 0 after Cancel or without a choice.
short RunServiceChoiceDialog(CPDLOGDirector* dialog);
