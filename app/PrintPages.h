// Printing of pages: the document's printer, the deferred print requests and the printing
// counter the page loading consults while a print job runs.
#pragma once

#include "framework/Chore.h"
#include "platform/base/types.h"
#include "views/PrinterCarbon.h"

class CEditDoc;

// Raised while a print job runs.
extern int16_t gPrinting;

// The document's printer: the printing system's own dialogs and loop.
class CExtPrinter : public CPrinterCarbon {
public:
    using CPrinterCarbon::CPrinterCarbon;
};

// A print command of a document, run once after the current event.
class CPrintChore : public CChore {
public:
    CPrintChore() = default;
    void Init(CEditDoc* document, long command);
    void Perform(int32_t* maxSleep) override;
    ~CPrintChore() override; // no longer the pending one

private:
    CEditDoc* itsDocument = nullptr;
    int32_t itsCommand = 0;
};

// The print chore of a print command (8, 9, 6001-6004): 6001 runs at once, the others wait
// for the end of the current event, one at a time (a request while one waits is dropped).
// False for other commands.
bool QueuePrintCommand(CEditDoc* document, long command);
// The print chore of the command without telling a script of it (6001 at once, the others as
// the pending print when none waits).
void QueuePendingPrint(CEditDoc* document, long command);
