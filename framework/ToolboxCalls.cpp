/*
 * Passes small requests on to the Toolbox managers and gives alerts two routes. When the view
 * services supply an alert routine it does the whole job; otherwise the alert is run here with the
 * Dialog Manager. The standard alert then gathers its texts by index and expands their parameters
 * first, so SetAlertParams belongs before it.
 */
#include "framework/ToolboxCalls.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/ViewLink.h"
#include "platform/dialogs/dialogs.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "platform/sound/sound.h"

#include <cstring>
#include <string>

namespace fw {

void RemoveMenuHighlight() { HiliteMenu(0); }

void Beep(short ticks) { SysBeep(ticks); }

void SetArrowCursor() { InitCursor(); }

void SetWatchCursor()
{
    // Both the handle and the pointer in it are tested, as a handle can be empty; the cursor then
    // stays as it is.
    if (gWatchCursor && *gWatchCursor)
        SetCursor(*gWatchCursor);
}

void SetAlertParams(ConstStr255Param p0, ConstStr255Param p1, ConstStr255Param p2, ConstStr255Param p3)
{
    ParamText(p0, p1, p2, p3);
}

short ClassicAlert(short kind, short alertID)
{
    if (GetViewServices().classicAlert)
        return GetViewServices().classicAlert(kind, alertID);
    switch (kind) {
    case kAlertStopAlert:
        return StopAlert(alertID, nullptr);
    case kAlertNoteAlert:
        return NoteAlert(alertID, nullptr);
    case kAlertCautionAlert:
        return CautionAlert(alertID, nullptr);
    case kAlertPlainAlert:
        return Alert(alertID, nullptr);
    // An unknown kind shows nothing and gives 0, which is no dialog item's number.
    default:
        return 0;
    }
}

short StandardAlertFromLists(short kind, short messageIndex, short explanationIndex, short defaultTitle,
    short cancelTitle, short otherTitle, short defaultButton, short cancelButton)
{
    if (GetViewServices().standardAlert)
        return GetViewServices().standardAlert(kind, messageIndex, explanationIndex, defaultTitle,
            cancelTitle, otherTitle, defaultButton, cancelButton);
    // The dialog library is not there yet: read the texts here and let the Dialog Manager
    // expand the parameters.
    Str255 message, explanation, defaultText, cancelText, otherText;
    GetIndString(message, 604, messageIndex);
    explanation[0] = 0;
    // With no index the explanation stays the empty string set above.
    if (explanationIndex > 0)
        GetIndString(explanation, 604, explanationIndex);
    GetIndString(defaultText, 605, defaultTitle);
    if (cancelTitle > 0)
        GetIndString(cancelText, 605, cancelTitle);
    if (otherTitle > 0)
        GetIndString(otherText, 605, otherTitle);
    auto expand = [](Str255 s) {
        std::string text = qb::dialogs::ExpandParams(std::string(reinterpret_cast<const char*>(s + 1), s[0]));
        s[0] = uint8_t(text.size());
        std::memcpy(s + 1, text.data(), text.size());
    };
    expand(message);
    expand(explanation);
    AlertStdAlertParamRec params;
    params.defaultText = defaultText;
    // A null text leaves the button out, and keeps the string that was not filled above from being
    // read.
    params.cancelText = cancelTitle > 0 ? cancelText : nullptr;
    params.otherText = otherTitle > 0 ? otherText : nullptr;
    params.defaultButton = defaultButton;
    params.cancelButton = cancelButton;
    SInt16 hit = 0;
    RaiseOnOSErr(StandardAlert(kind, message, explanation, &params, &hit));
    return hit;
}

void RunBareDialog(Handle items, const Rect& bounds)
{
    Str255 empty = { 0 };
    DialogRef dialog
        = NewDialog(nullptr, &bounds, empty, true, dBoxProc, kFirstWindowOfClass, false, 0, items);
    if (!dialog) {
        // The item list belongs to this function from the call on: it is freed here when no dialog
        // was made, and by DisposeDialog otherwise.
        DisposeHandle(items);
        return;
    }
    DrawDialog(dialog);
    EventRecord event;
    // WaitNextEvent gives false each time 60 ticks, about a second, pass without a click or key,
    // so the loop just waits again.
    while (!WaitNextEvent(mDownMask | keyDownMask, &event, 60, nullptr)) { }
    DisposeDialog(dialog);
}

} // namespace fw
