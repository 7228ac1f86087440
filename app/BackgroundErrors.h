// Work that waits until the application is in front with no modal window up: the report of a
// failure that cannot be shown now (the application is in the background, or the failure came
// in a drag or a callback), and the opening of a file handed over under a modal window.
#pragma once

#include "framework/Chore.h"
#include "framework/FileRef.h"
#include "platform/base/types.h"

// True while an alert or a modal dialog is the front window below the floating ones: chores
// that show alerts wait.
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

// A file handed over while a modal window was in front; opened (CEditApp::OpenDocument) once
// no modal window is.
class COpenDocChore : public CChore {
public:
    explicit COpenDocChore(const CFileRef& file)
        : itsFile(file)
    {
    }
    void Perform(int32_t* maxSleep) override;

private:
    CFileRef itsFile;
};
