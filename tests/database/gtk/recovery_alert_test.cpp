// The alert of lost-page recovery on the gtk backend under an X server: a note file that was not
// closed, holding a text no page refers to, opens into a recovery topic and says so. The alert
// is read back from the screen and saved as a screenshot. Skips without DISPLAY.
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "support/png_dump.h"
#include "support/temp_folder.h"
#include "views/gtk_app_fixture.h"

#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <string>

namespace {

qb::test::AlertShot gShot { "recovery-alert" };

bool Open(CNoteFile& file, const std::string& folder, const char* leaf)
{
    file.Init(false, true);
    FSRef parent;
    if (qb::files::MakeFSRef(folder, parent) != noErr)
        return false;
    CString name;
    name.AssignUTF8(leaf);
    file.SpecifyFileRef(CFileRef(parent, name));
    file.OpenNoteFile(false);
    return true;
}

class GtkRecoveryAlert : public qb::test::GtkAppTest {
protected:
    qb::test::TempFolder temp { "quillbox-recovery" };
};

TEST_F(GtkRecoveryAlert, RecoveryNamesItsTopicInAnAlert)
{
    ASSERT_TRUE(temp.Made());
    const std::string& folder = temp.Path();
    {
        CNoteFile f;
        ASSERT_TRUE(Open(f, folder, "Journal"));
        Handle lost = NewHandle(0);
        PtrAndHand("Notes from the trip", lost, 19);
        Str255 name = { 8, 'T', 'h', 'e', ' ', 't', 'r', 'i', 'p' };
        f.WriteText(30001, lost, name);
        DisposeHandle(lost);
        f.Flush();
        // The file as it is while open: not closed cleanly.
        std::filesystem::copy_file(folder + "/Journal.quillbox", folder + "/Crashed.quillbox");
        f.Close(true);
    }
    // The alert is answered by the Return key, not by the fixture's responder.
    qb::dialogs::SetResponder(nullptr);
    EventLoopTimerRef timer = nullptr;
    ASSERT_EQ(
        InstallEventLoopTimer(GetMainEventLoop(), 0.05, 0.05, qb::test::ShootAlert, &gShot, &timer), noErr);
    CNoteFile f;
    ASSERT_TRUE(Open(f, folder, "Crashed.quillbox"));
    CNoteDataBase db;
    db.Init(&f);
    ASSERT_EQ(db.GetNumEntries(), 1);
    EXPECT_EQ(static_cast<CDBTopic*>(db.GetEntry(1))->GetNumEntries(), 1);
    EXPECT_GT(gShot.dark, 100);
    if (!qb::test::ScreenshotPath("recovery-alert").empty()) {
        EXPECT_TRUE(gShot.saved);
    }
    f.Close(true);
}

} // namespace
