// File dialogs with the gtk backend under an X server: the chooser runs, the event procedure
// gets null events and can end it, and the reply names what the chooser held. Skips without
// DISPLAY.
#include "platform/navigation/navigation.h"

#include "platform/aliases/filedescs.h"
#include "platform/appleevents/appleevents.h"
#include "platform/backend/backend.h"
#include "platform/events/events.h"
#include "support/gtk/start_backend.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Runs real file choosers and lets the event procedure end them, so nobody has to click. The
// procedure waits for a null event, which shows that the dialog's event loop is turning, and then
// sends the accept or cancel message held in an Ending. The save test also sets the folder in the
// start step and then reads folder and name back from the reply; the open test expects the cancel
// error.
class GtkFileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = qb::test::StartGtkBackend())
            GTEST_SKIP() << why;
        ASSERT_TRUE(folder.Made());
    }
    qb::test::TempFolder folder { "navgtk" };
    // Initialised from `folder`, so it has to stay declared after it.
    std::string dir = folder.Path();
};

// Passed as the procedure's data: `how` is the message that ends the dialog, and the other two
// fields record what the procedure saw.
struct Ending {
    NavCustomControlMessage how;
    int nullEvents = 0;
    bool started = false;
};

void EndAtFirstNullEvent(NavEventCallbackMessage selector, NavCBRecPtr parms, void* data)
{
    auto* e = static_cast<Ending*>(data);
    if (selector == kNavCBStart)
        e->started = true;
    // The event pointer is read only after the selector has matched. Further null events may
    // arrive before the dialog closes; each is counted and sends the message again, so the test
    // asks for at least one.
    if (selector == kNavCBEvent && parms->eventData.eventDataParms.event->what == nullEvent) {
        ++e->nullEvents;
        NavCustomControl(parms->context, e->how, nullptr);
    }
}

TEST_F(GtkFileDialogs, SaveDialogConfirmedByTheEventProcedure)
{
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.saveFileName = CFSTR("Exported page.txt");
    Ending ending { kNavCtlAccept };
    NavDialogRef dialog = nullptr;
    // The folder comes in through the start step, as the framework sets it.
    struct Start {
        // Sets the location in the start step and then hands every selector on, so the shared
        // procedure still sees the start and the null events. The data is a pair because both the
        // Ending and the folder descriptor are needed.
        static void Proc(NavEventCallbackMessage selector, NavCBRecPtr parms, void* data)
        {
            auto* self = static_cast<std::pair<Ending*, AEDesc*>*>(data);
            if (selector == kNavCBStart)
                NavCustomControl(parms->context, kNavCtlSetLocation, self->second);
            EndAtFirstNullEvent(selector, parms, self->first);
        }
    };
    AEDesc folder;
    ASSERT_EQ(qb::aliases::MakeFileDesc(dir, typeFSS, &folder), noErr);
    std::pair<Ending*, AEDesc*> both { &ending, &folder };
    ASSERT_EQ(
        NavCreatePutFileDialog(&options, FourCC("TEXT"), FourCC("zMK7"), Start::Proc, &both, &dialog), noErr);
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_GE(ending.nullEvents, 1);
    NavReplyRecord reply;
    ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
    EXPECT_TRUE(reply.validRecord);
    AEDesc item;
    ASSERT_EQ(AEGetNthDesc(&reply.selection, 1, typeFSRef, nullptr, &item), noErr);
    std::string path;
    ASSERT_EQ(qb::aliases::PathOfFileDesc(item, path), noErr);
    // The selection of a save reply names the folder, and the file name comes separately in
    // saveFileName.
    EXPECT_EQ(path, dir);
    EXPECT_EQ(qb::cf::StringToUTF8(reply.saveFileName), "Exported page.txt");
    AEDisposeDesc(&item);
    AEDisposeDesc(&folder);
    NavDisposeReply(&reply);
    NavDialogDispose(dialog);
}

TEST_F(GtkFileDialogs, OpenDialogCancelledByTheEventProcedure)
{
    Ending ending { kNavCtlCancel };
    // A null list means that no types are given to filter by.
    Handle types = nullptr;
    NavReplyRecord reply;
    EXPECT_EQ(NavChooseFile(nullptr, &reply, nullptr, EndAtFirstNullEvent, nullptr, nullptr,
                  reinterpret_cast<NavTypeListHandle>(types), &ending),
        userCanceledErr);
    EXPECT_TRUE(ending.started);
    EXPECT_FALSE(reply.validRecord);
}

} // namespace
