// Entry point of the quillbox executable: the session request (files from the command line
// become an "odoc" event, or go to the instance already running), then the application object,
// its run loop and its exit step.
#include "app/EditApp.h"
#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "platform/dialogs/file_dialog_area.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "platform/session/session.h"
#include "textpanes/ObjectSoupServices.h"

int main(int argc, char** argv)
{
    ResFileRefNum appResources = -1;
    if (qb::res::OpenApplicationResFile(&appResources) != noErr)
        ShowMissingResourcesAndQuit();

    qb::session::StartOptions options;
    for (int i = 1; i < argc; ++i)
        options.files.emplace_back(argv[i]);
    if (qb::session::Start(options) == qb::session::Role::HandedOver)
        return 0;

    // Exported page text is written as the export's creator asks; pages copied into another
    // note file bring their embedded objects along.
    CObjectSoupServices pageServices;
    SetPageServices(&pageServices);
    qb::dialogs::HostFileDialogAreas(); // the items a program adds to its file dialogs

    CEditApp* app = nullptr;
    try {
        app = new CEditApp;
        app->Init();
        PurgeMem(400000);
        CompactMem(400000);
    } catch (...) {
        if (gLastError != kSilentErr)
            ShowErrorAlert(gLastError, gLastMessage);
        qb::session::Stop();
        return 1;
    }
    app->RunUntilQuit();
    app->CleanUpBeforeExit();
    qb::session::Stop();
    return 0;
}
