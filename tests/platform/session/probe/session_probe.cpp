// A small application for the session tests: `session_probe [--print] [FILE...]`.
// The first instance prints "primary", then one line per Apple event it handles through the
// event queue ("event aevt/odoc PATH..."), and ends after a quit event (or 30 s). A second
// instance hands its request over and prints "handed-over".
#include "platform/aliases/filedescs.h"
#include "platform/appleevents/appleevents.h"
#include "platform/events/events.h"
#include "platform/session/session.h"

#include <glib.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool gQuit = false;

std::string Code(OSType t)
{
    char c[5] = { char(t >> 24), char(t >> 16), char(t >> 8), char(t), 0 };
    return c;
}

OSErr Handler(const AppleEvent* event, AppleEvent*, SRefCon)
{
    OSType cls = 0, id = 0;
    Size size = 0;
    uint8_t b[4];
    AEGetAttributePtr(event, keyEventClassAttr, typeType, nullptr, b, 4, &size);
    cls = OSType(b[0]) << 24 | OSType(b[1]) << 16 | OSType(b[2]) << 8 | b[3];
    AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, b, 4, &size);
    id = OSType(b[0]) << 24 | OSType(b[1]) << 16 | OSType(b[2]) << 8 | b[3];
    std::string line = "event " + Code(cls) + "/" + Code(id);
    AEDescList list;
    if (AEGetParamDesc(event, keyDirectObject, typeAEList, &list) == noErr) {
        long count = 0;
        AECountItems(&list, &count);
        for (long i = 1; i <= count; ++i) {
            // As the application reads them: each item as an FSSpec.
            AEDesc item;
            if (AEGetNthDesc(&list, i, typeFSS, nullptr, &item) != noErr) {
                line += " ?";
                continue;
            }
            std::string path;
            qb::aliases::PathOfFileDesc(item, path);
            line += " " + path;
            AEDisposeDesc(&item);
        }
        AEDisposeDesc(&list);
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (cls == kCoreEventClass && id == kAEQuitApplication)
        gQuit = true;
    return noErr;
}

} // namespace

int main(int argc, char** argv)
{
    qb::session::StartOptions options;
    options.applicationId = "org.quillbox.SessionProbe";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--print") == 0)
            options.print = true;
        else
            options.files.push_back(argv[i]);
    }
    for (AEEventID id : { kAEOpenApplication, kAEOpenDocuments, kAEPrintDocuments, kAEQuitApplication })
        AEInstallEventHandler(kCoreEventClass, id, Handler, 0, false);
    AEInstallEventHandler(kAEMiscStandards, kAEActivate, Handler, 0, false);

    qb::session::Role role = qb::session::Start(options);
    if (role == qb::session::Role::HandedOver) {
        std::printf("handed-over\n");
        return 0;
    }
    if (role != qb::session::Role::Primary)
        return 1;
    std::printf("primary\n");
    std::fflush(stdout);
    gint64 end = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (!gQuit && g_get_monotonic_time() < end) {
        EventRecord ev;
        if (WaitNextEvent(everyEvent, &ev, 0, nullptr)) {
            if (ev.what == kHighLevelEvent)
                AEProcessAppleEvent(&ev);
        } else {
            g_usleep(2000);
        }
    }
    qb::session::Stop();
    return gQuit ? 0 : 2;
}
