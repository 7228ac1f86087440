// The report of a failure that cannot be shown now (the application is in the background, or
// the failure came in a drag or a callback): an idle chore that shows the error alert once the
// application is in front.
#pragma once

#include "framework/Chore.h"
#include "platform/base/types.h"

// True while an alert or a modal dialog is the front window: chores that show alerts wait.
bool ModalWindowInFront();

class CReportErrChore : public CChore {
public:
    CReportErrChore(OSErr error, int32_t message)
        : itsError(error)
        , itsMessage(message)
    {
    }
    // In the background or under a modal window: nothing, the chore stays queued. Otherwise
    // it leaves the idle chores, shows the alert and deletes itself.
    void Perform(int32_t* maxSleep) override;

    OSErr GetError() const { return itsError; }
    int32_t GetMessage() const { return itsMessage; }

private:
    OSErr itsError;
    int32_t itsMessage;
};
