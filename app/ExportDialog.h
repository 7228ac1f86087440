// The export dialog: the save dialog with the choice of plain text, RTF or a styled text file
// for another creator, kept for the run of the program, and the files an export writes.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <vector>

class CFileSel;
struct DialogRecord;
class CFlavoredText;

constexpr OSType kPlainTextCreator = FourCC("ttxt");
constexpr OSType kExportDialogCreator = FourCC("zMK7");
constexpr short kExportItems = 4003, kExportItemsWithOption = 4005;
constexpr short kCreatorMenuID = 4000, kOtherCreatorDialog = 4100;

struct ExportDialogState {
    enum Choice : short { kPlainText = 0, kRTF = 1, kOtherCreator = 2 };
    Choice choice = kPlainText;
    short popupItem = 1; // the pop-up item last chosen
    OSType otherCreator = FourCC("????"); // the creator last typed
    bool option = false; // the check box (with the option only)
    bool withOption = false;
    std::vector<OSType> creators; // of the 'Crea' resources, in the pop-up's order

    // The pop-up's last item, which asks for another creator.
    short OtherItem() const { return short(creators.size() + 2); }
    // The creator of a pop-up item (the other creator for the last item).
    OSType CreatorOfItem(short item) const;
};

// The state kept for the run of the program.
ExportDialogState& TheExportDialog();

// Runs the export dialog (`withOption`: with its check box) starting from the preferences'
// export settings; a valid selection stores the choice into them.
void ExportTextDialog(
    CFileSel& selection, ConstStr255Param prompt, ConstStr255Param defaultName, bool withOption);
// A click on one of the added items (`item` -1: the dialog starts): the choice changes and the
// items show it. The dialog may be null (the state alone changes).
void ExportOptionHit(short item, DialogRecord* dialog, short firstItem, ExportDialogState& state);

// The path an export of `type` writes: ".txt" or ".rtf" is added to a name without extension.
std::string ExportPathFor(const std::string& path, OSType type);
// Plain text as exported: UTF-8 with LF line ends (from the flavour's text, 8-bit Roman).
std::string PlainTextExportBytes(CFlavoredText& text);
