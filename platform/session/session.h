// Requests from outside the process. The application is unique on the user's session bus
// (GApplication); a second start hands its files to the running instance and ends. What
// arrives becomes Apple events, announced to the event queue as high-level events:
//   activation by a second start without files   "misc"/"actv"
//   files to open (the second start's files)      "aevt"/"odoc", a list of "furl" items
//   the "print" action with files                 "aevt"/"pdoc", a list of "furl" items
//   the "quit" action, or SIGTERM (the session)    "aevt"/"quit"
//   screens that came, went or changed            "aevt"/"cnfg" (once the event source is in)
// Only local files are taken; nothing else is accepted from outside (no command lines, no
// other actions). The first start posts its own "oapp", "odoc" or "pdoc".
#pragma once

#include "platform/appleevents/aecodes.h"
#include "platform/base/errors.h"

#include <string>
#include <vector>

namespace qb::session {

constexpr const char* kApplicationId = "org.quillbox.Quillbox";

struct StartOptions {
    std::string applicationId = kApplicationId;
    std::vector<std::string>
        files; // paths from the command line (relative ones are taken from the working folder)
    bool print = false; // the files are to be printed
    bool quitOnTerminate = true; // SIGTERM posts a quit event (a second SIGTERM ends the process)
};

enum class Role {
    Primary, // this process runs the application
    HandedOver, // another instance got the request: this process should end now
    Failed,
};

// Registers on the session bus (without a bus, this process is the primary one) and posts or
// hands over the start request. Installs the file descriptor coercions and the high-level
// event source.
Role Start(const StartOptions& options, OSErr* error = nullptr);
void Stop();
bool IsStarted();

// Announces pending Apple events to the event queue as kHighLevelEvent records (message = the
// event class, where = the event ID as {high word, low word}); AEProcessAppleEvent then handles
// them. With the headless backend it also lets outside requests in, which the gtk backend's
// loop does itself.
void InstallHighLevelEventSource();

// Posts an event built by outside code and announces it (for the bridge and for tests).
OSErr PostOutsideEvent(AEEventClass eventClass, AEEventID eventID, const std::vector<std::string>& files);

} // namespace qb::session
