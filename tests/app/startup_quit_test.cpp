// Start-up in its order, the menus it leaves, quit closing documents first to last, a quit
// that a failed page write stops, and the exit step.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/ExtSwitchboard.h"
#include "app/GlobalScrap.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/PasswordPrompt.h"
#include "database/Preferences.h"
#include "dialogs/PasswordDialog.h"
#include "framework/Bartender.h"
#include "framework/FileRef.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "textpanes/ExtClipboard.h"

namespace apptest {
namespace {

TEST_F(AppTest, StartUpMakesTheServicesThePreferencesAndTheScrapAndExitReleasesThem)
{
    StartApp();
    EXPECT_EQ(gApplicationSignature, kApplicationCreator);
    EXPECT_NE(dynamic_cast<CExtSwitchboard*>(app->GetSwitchboard()), nullptr);
    EXPECT_NE(dynamic_cast<CExtClipboard*>(gScrapDirector), nullptr);
    EXPECT_EQ(gHasColour, 1);
    ASSERT_NE(gPrefFile, nullptr);
    EXPECT_TRUE(Exists(PrefsPath("Quillbox Preferences")));
    ASSERT_NE(gGlobalScrapDB, nullptr);
    EXPECT_TRUE(Exists(PrefsPath(kGlobalScrapName)));
    EXPECT_NE(app->EmergencyBlock(), nullptr);
    // Protected note files ask through the program's password dialog.
    EXPECT_NE(dynamic_cast<CPasswordDialogPrompt*>(GetPasswordPrompt()), nullptr);
    EXPECT_TRUE(alerts.empty());

    // There is no system application menu: Quit stays in menu 1, with its key.
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    gMenuBar->ItemForCommand(cmdQuit, &menuID, &menu, &item);
    EXPECT_EQ(menuID, 1);
    ASSERT_NE(menu, nullptr);
    CharParameter key = 0;
    GetItemCmd(menu, item, &key);
    EXPECT_EQ(key, 'Q');

    ASSERT_TRUE(app->RequestQuit());
    app->CleanUpBeforeExit();
    EXPECT_EQ(gGlobalScrapDB, nullptr);
    EXPECT_EQ(gPrefFile, nullptr);
    EXPECT_EQ(app->GetScrapNoteFile(), nullptr);
    // The scrap was closed as a note file is: it opens again.
    CNoteFile scrap;
    scrap.Init(true, false);
    FSRef ref;
    ASSERT_EQ(qb::files::MakeFSRef(PrefsPath(kGlobalScrapName), ref), noErr);
    scrap.SpecifyFileRef(CFileRef(ref));
    EXPECT_NO_THROW(scrap.OpenNoteFile(true));
}

TEST_F(AppTest, TheEmergencyBlockComesBackAtIdleTime)
{
    StartApp();
    DisposeHandleAndClear(&app->EmergencyBlock());
    int32_t sleep = 600;
    app->LowerIdleSleep(&sleep);
    ASSERT_NE(app->EmergencyBlock(), nullptr);
    EXPECT_EQ(GetHandleSize(app->EmergencyBlock()), 3000);
}

TEST_F(AppTest, QuitClosesTheDocumentsFirstToLast)
{
    StartApp();
    NoticeLog log;
    for (const char* name : { "a", "b", "c" })
        log.Watch(NewNoteFile(Path(std::string(name) + ".quillbox")), name);
    ASSERT_TRUE(app->RequestQuit());
    EXPECT_EQ(log.entries, (std::vector<std::string> { "a:DOC2", "b:DOC2", "c:DOC2" }));
    EXPECT_TRUE(app->GetDocuments()->IsEmpty());
    EXPECT_FALSE(app->IsRunning());
    EXPECT_EQ(app->GetCurrentDocument(), nullptr);
    EXPECT_EQ(app->GetRecentDocument(), nullptr);
}

// A page that cannot be written keeps its document, and the quit stops there, unless the user
// drops the page's changes.
TEST_F(AppTest, AFailedPageWriteKeepsTheDocumentOpenUnlessTheChangesAreDropped)
{
    struct Case {
        short answer; // 1 keep the document open, 2 drop the changes
        bool quits;
    };
    for (Case c : { Case { 1, false }, Case { 2, true } }) {
        SCOPED_TRACE(c.answer);
        StartApp();
        NewNoteFile(Path("a.quillbox"));
        TestDoc* b = NewNoteFile(Path("b.quillbox"));
        NewNoteFile(Path("c.quillbox"));
        Type(b, "typed");
        b->failStore = true;
        alertAnswer = c.answer;
        alerts.clear();
        EXPECT_EQ(app->RequestQuit(), c.quits);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("could not be written"), std::string::npos) << alerts[0];
        if (!c.quits) {
            EXPECT_TRUE(app->QuitRefused());
            EXPECT_TRUE(app->IsRunning());
            ASSERT_EQ(app->GetDocuments()->GetNumItems(), 2);
            EXPECT_EQ(app->GetDocuments()->FrontItem(), b);
            EXPECT_TRUE(b->IsDirty());
            EXPECT_EQ(BodyText(b), "typed");
            b->failStore = false;
            EXPECT_TRUE(app->RequestQuit());
        }
        EXPECT_TRUE(app->GetDocuments()->IsEmpty());
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace apptest
