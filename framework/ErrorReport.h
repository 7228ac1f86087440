// Turning errors into words: the error alert, its message text, the error reporter that shows
// one string of a list, the assertion alert, and the last-resort dialog shown when the
// application's own alert resources are missing.
#pragma once

#include "platform/base/types.h"

class CError {
public:
    CError() = default;
    CError(const CError&) = delete;
    CError& operator=(const CError&) = delete;
    virtual ~CError() = default;
    // Shows entry `index` of "STR#" `strListID` in "ALRT" 128.
    virtual void PostAlert(short strListID, short index);
};

extern CError* gErrorReporter;

// The text for an error and a message code: the message's string when it has one, else the
// "Estr" resource of the error; empty when neither exists.
void GetErrorMessage(OSErr error, long message, Str255 text);

// The error alert (251 while the run loop runs, 252 before or after it). Error 1 (a silent
// cancel) shows nothing.
void ShowErrorAlert(OSErr error, long message);

// Needs no resource: tells the user the resource file was not found, then ends the program.
[[noreturn]] void ShowMissingResourcesAndQuit();

// The assertion alert: quit, abandon the operation (a silent CException) or continue.
void ShowAssertionAlert(const char* condition, const char* file, int line);
