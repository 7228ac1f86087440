// Inside platform/navigation: the dialog record and the steps shared by the gtk and headless
// runs.
#pragma once

#include "platform/navigation/navigation.h"

#include <string>
#include <vector>

struct __NavDialog {
    enum class Kind { Open, Save, ChooseFolder };
    Kind kind = Kind::Open;
    NavDialogOptionFlags flags = kNavDefaultNavDlogOptions;
    std::string title, client, actionLabel, cancelLabel, message, saveName; // UTF-8
    std::string folder; // where the dialog opens (empty: anywhere)
    std::vector<OSType> types; // open: the type list (empty: every file)
    OSType fileType = 0, creator = 0; // save
    NavEventUPP eventProc = nullptr;
    void* clientData = nullptr;

    // While and after running.
    bool running = false;
    bool ran = false;
    Handle itemList = nullptr; // the custom area's "DITL" (the caller's)
    WindowRef customWindow = nullptr; // from the custom-area host
    NavCBRec* currentRecord = nullptr; // the record of the event procedure being called
    Rect customRect;
    int endRequest = 0; // kNavCtlAccept 1, kNavCtlCancel 2
    bool accepted = false;
    NavUserAction userAction = kNavUserActionNone;
    std::vector<std::string> chosen; // paths; save: the file to save as
};

namespace qb::nav::detail {

const CustomAreaHost& Host();

// Calls the event procedure (when there is one) with a record for the dialog.
void Call(NavDialogRef d, NavEventCallbackMessage message, EventRecord* event = nullptr, SInt16 itemHit = 0);
// The steps before the dialog shows: the custom area's size, then kNavCBStart.
void Prepare(NavDialogRef d);
// A click on a custom-area item (from 1).
void ItemHit(NavDialogRef d, SInt16 item, Point where);
// A null event (or the next update or activate event of ours) while the dialog is up.
void Idle(NavDialogRef d);
// The end: kNavCBAccept or kNavCBCancel, kNavCBTerminate, the custom area closed.
void Finish(NavDialogRef d, bool accepted, std::vector<std::string> chosen);

// Whether a file's type (stored or inferred) is one of `types` ("****" or none: any file).
bool TypeMatches(const std::string& path, const std::vector<OSType>& types);

OSStatus RunHeadless(NavDialogRef d);
OSStatus RunGtk(NavDialogRef d);

} // namespace qb::nav::detail
