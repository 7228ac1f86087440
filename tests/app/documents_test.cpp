// Documents over note files: typed, closed and opened again from an "odoc" event, a file
// already open, a new file over one the process holds, conversions of older versions, the
// unreadable scrap file and the first run's new-file dialog.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/BackgroundErrors.h"
#include "app/GlobalScrap.h"
#include "database/FilePage.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "framework/Bartender.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "framework/Switchboard.h"
#include "framework/UnicodeString.h"
#include "platform/appleevents/aecodes.h"
#include "platform/backend/headless.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"
#include "platform/menus/menus.h"
#include "platform/navigation/nav_headless.h"
#include "platform/process/processes.h"
#include "platform/session/session.h"
#include "views/Window.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace apptest {
namespace {

std::vector<std::string> Items(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (!e.path().filename().string().starts_with("._"))
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string WindowTitle(CEditDoc* doc)
{
    Str255 title;
    GetWTitle(doc->GetWindow()->GetMacWindow(), title);
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

TEST_F(AppTest, ANoteFileTypedIntoClosedAndOpenedFromTheCommandLineShowsItsText)
{
    StartApp();
    const std::string path = Path("Notes.quillbox");
    TestDoc* doc = NewNoteFile(path);
    ASSERT_NE(doc->GetCurrentPage(), nullptr);
    EXPECT_EQ(BodyText(doc), "");
    Type(doc, "Hello");
    EXPECT_TRUE(doc->IsDirty());
    ASSERT_TRUE(doc->Close(false));
    EXPECT_TRUE(app->GetDocuments()->IsEmpty());

    // `quillbox FILE` hands the file over as an "odoc" event.
    ASSERT_EQ(qb::session::PostOutsideEvent(kCoreEventClass, kAEOpenDocuments, { path }), noErr);
    RunSteps(3);
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 1);
    CEditDoc* reopened = app->GetDocuments()->FrontItem();
    EXPECT_EQ(BodyText(reopened), "Hello");
    EXPECT_EQ(WindowTitle(reopened), "Untitled Topic [Notes.quillbox]"); // topic [database]
    EXPECT_FALSE(reopened->IsDirty());
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(AppTest, AFileAlreadyOpenIsNotOpenedTwice)
{
    StartApp();
    NewNoteFile(Path("a.quillbox"));
    EXPECT_EQ(OpenNoteFile(Path("a.quillbox")), kSilentErr);
    EXPECT_EQ(app->GetDocuments()->GetNumItems(), 1);
}

TEST_F(AppTest, ANewFileReplacesAnotherButNeverOneTheProcessHolds)
{
    StartApp();
    // An old file of that name, not held: replaced by the new one.
    NewNoteFile(Path("old.quillbox"))->Close(false);
    TestDoc* doc = NewNoteFile(Path("old.quillbox"));
    EXPECT_EQ(doc->GetNoteFile()->GetVersion(), 520);

    // The global scrap is held open: it stays as it is, named with or without the extension.
    const Bytes scrapBefore = ReadBytes(PrefsPath(kGlobalScrapName));
    for (const char* name : { "KVT Global Scrap.quillbox", "KVT Global Scrap" }) {
        SCOPED_TRACE(name);
        FSRef prefs;
        ASSERT_EQ(qb::files::MakeFSRef(prefsFolder, prefs), noErr);
        CString leaf;
        leaf.AssignUTF8(name);
        CFileSel selection(CFileRef(prefs, leaf));
        OSErr error = noErr;
        try {
            app->OpenNoteFile(selection, true, false);
        } catch (const CException& e) {
            error = e.error;
        }
        EXPECT_EQ(error, opWrErr);
    }
    EXPECT_EQ(app->GetDocuments()->GetNumItems(), 1);
    EXPECT_EQ(ReadBytes(PrefsPath(kGlobalScrapName)), scrapBefore);
    EXPECT_NE(gGlobalScrapDB, nullptr);
}

// A note file of an older version: converted (the old one kept beside it), opened read-only,
// or not opened; a conversion that fails leaves the file as it was, under its own name.
TEST_F(AppTest, AnOlderVersionIsConvertedOpenedReadOnlyOrLeft)
{
    struct Case {
        int16_t flags; // 1: the copy cannot be opened
        short answer; // 1 convert, 2 cancel, 3 read-only
        OSErr error;
        std::vector<std::string> items;
        bool readOnly;
    };
    const Case cases[] = {
        { 16, 1, noErr, { "old (old).quillbox", "old.quillbox" }, false },
        { 16, 3, noErr, { "old.quillbox" }, true },
        { 16, 2, kSilentErr, { "old.quillbox" }, false },
        { 1, 1, kIncompatibleVersionErr, { "old.quillbox" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << ", answer " << c.answer);
        StartApp();
        const std::string path = Path("old.quillbox");
        NewNoteFile(path)->Close(false);
        SetFileVersion(path, 518, c.flags);
        const Bytes before = ReadBytes(path);
        alertAnswer = c.answer;
        alerts.clear();
        TestDoc* doc = nullptr;
        EXPECT_EQ(OpenNoteFile(path, &doc), c.error);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("older version"), std::string::npos) << alerts[0];
        EXPECT_EQ(Items(folder), c.items);
        if (c.error == noErr) {
            ASSERT_NE(doc, nullptr);
            EXPECT_EQ(doc->IsNoteFileReadOnly(), c.readOnly);
            if (c.answer == 1) {
                EXPECT_EQ(ReadBytes(Path("old (old).quillbox")), before);
                EXPECT_EQ(doc->GetNoteFile()->GetVersion(), 520);
            }
        } else {
            EXPECT_EQ(ReadBytes(path), before);
            EXPECT_TRUE(app->GetDocuments()->IsEmpty());
        }
        TearDown();
        SetUp();
    }
}

// An old version whose name has no room for the suffix is not converted, and its copy goes.
TEST_F(AppTest, AConversionWhoseOldFileCannotStepAsideLeavesNoCopy)
{
    StartApp();
    const std::string name = std::string(245, 'n') + ".quillbox";
    const std::string path = Path(name);
    NewNoteFile(path)->Close(false);
    SetFileVersion(path, 518, 16);
    const Bytes before = ReadBytes(path);
    alertAnswer = 1;
    EXPECT_NE(OpenNoteFile(path), noErr);
    EXPECT_EQ(Items(folder), std::vector<std::string> { name });
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(app->GetDocuments()->IsEmpty());
}

TEST_F(AppTest, AnUnreadableScrapFileIsMovedAsideAndMadeAnewWithAnAlert)
{
    const Bytes garbage = { 'n', 'o', 't', ' ', 'a', ' ', 'n', 'o', 't', 'e', ' ', 'f', 'i', 'l', 'e' };
    WriteBytes(PrefsPath(kGlobalScrapName), garbage);
    StartApp();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("KVT Global Scrap (damaged).quillbox"), std::string::npos) << alerts[0];
    EXPECT_EQ(ReadBytes(PrefsPath("KVT Global Scrap (damaged).quillbox")), garbage);
    ASSERT_NE(gGlobalScrapDB, nullptr);
    EXPECT_NE(ReadBytes(PrefsPath(kGlobalScrapName)), garbage);

    // Started again, the new scrap opens without a word.
    ASSERT_TRUE(app->RequestQuit());
    app->CleanUpBeforeExit();
    StopApp();
    alerts.clear();
    StartApp();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

TEST_F(AppTest, TheFirstRunAsksForANewNoteFile)
{
    StartApp();
    ASSERT_TRUE(gPrefFile->noDatabaseYet);
    // Started without a file: "oapp". The dialog is cancelled: nothing opens.
    qb::headless::CancelFileDialog();
    ASSERT_EQ(qb::session::PostOutsideEvent(kCoreEventClass, kAEOpenApplication, {}), noErr);
    RunSteps(3);
    auto shown = qb::headless::FileDialogsShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, qb::headless::FileDialogShown::Kind::Save);
    EXPECT_EQ(shown[0].saveName, "Notes.quillbox");
    EXPECT_TRUE(app->GetDocuments()->IsEmpty());

    // New, answered: the note file is made and shown.
    qb::headless::ChooseInFileDialog({ Path("First.quillbox") });
    app->HandleCommand(cmdNew);
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 1);
    EXPECT_TRUE(Exists(Path("First.quillbox")));
    EXPECT_EQ(app->GetCurrentDocument(), app->GetDocuments()->FrontItem());
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

std::string CommandText(long command)
{
    Str255 text;
    gMenuBar->GetCommandText(command, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

TEST_F(AppTest, TheWindowMenuListsTheDocumentsAndClosesUpBehindOne)
{
    StartApp();
    NewNoteFile(Path("a.quillbox"));
    TestDoc* b = NewNoteFile(Path("b.quillbox"));
    NewNoteFile(Path("c.quillbox"));
    MenuRef windows = gMenuBar->GetMenuRef(kWindowMenuID);
    ASSERT_NE(windows, nullptr);
    ASSERT_EQ(CountMItems(windows), 3);
    CharParameter key = 0;
    GetItemCmd(windows, 3, &key);
    EXPECT_EQ(key, '3');
    EXPECT_EQ(CommandText(cmdFirstWindowItem + 1), "b.quillbox");

    ASSERT_TRUE(b->Close(false));
    ASSERT_EQ(CountMItems(windows), 2);
    EXPECT_EQ(CommandText(cmdFirstWindowItem + 1), "c.quillbox");
    EXPECT_EQ(gMenuBar->CommandForItem(kWindowMenuID, 2), cmdFirstWindowItem + 1);
    // Its command brings the document forward.
    app->HandleCommand(cmdFirstWindowItem);
    RunSteps(2);
    EXPECT_EQ(app->GetCurrentDocument(), app->GetDocuments()->FrontItem());
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

TEST_F(AppTest, GoingToAnotherPageWritesTheOneLeftAndShowsTheOther)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("pages.quillbox"));
    CDBPage* first = doc->GetCurrentPage();
    ASSERT_NE(first, nullptr);
    const unsigned char name[] = { 6, 'S', 'e', 'c', 'o', 'n', 'd' };
    CDBPage* second = first->GetParent()->NewPage(2, nullptr, nullptr, name, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(doc->GetCurrentPage(), first);
    Type(doc, "one");

    doc->GoToEntry(second, true, false, true);
    EXPECT_EQ(doc->GetCurrentPage(), second);
    EXPECT_EQ(BodyText(doc), "");
    EXPECT_FALSE(doc->IsDirty());
    Type(doc, "two");

    doc->GoToEntry(first, true, false, true);
    EXPECT_EQ(doc->GetCurrentPage(), first);
    EXPECT_EQ(BodyText(doc), "one");
    doc->GoToEntry(second, true, false, false);
    EXPECT_EQ(BodyText(doc), "two");

    // An untouched page is not written: its modification date stays.
    uint32_t modified = first->GetModificationDate();
    doc->GoToEntry(first, true, false, false);
    doc->GoToEntry(second, true, false, false);
    EXPECT_EQ(first->GetModificationDate(), modified);
}

// A file page whose file another writer holds is not written: in the background the commit
// gives up at once and the document keeps the edit, written once the file is free.
TEST_F(AppTest, AFilePageLeftUnwrittenKeepsItsEdit)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("files.quillbox"));
    std::string path = Path("held.txt");
    std::ofstream(path) << "theirs";
    FSSpec spec;
    ASSERT_EQ(qb::files::MakeFSSpec(path, spec), noErr);
    CDBTopic* topic = doc->GetCurrentPage()->GetParent();
    auto* page = new CDBPageFileAlias;
    page->Init(doc->GetNoteFile(), topic, spec);
    topic->AddEntry(topic->GetNumEntries(), page, false);
    doc->GoToEntry(page, true, false, false);
    ASSERT_EQ(doc->GetCurrentPage(), page);
    Type(doc, "mine");

    OSErr err = noErr;
    int lock = qb::forks::LockForWriting(path, err, qb::forks::Fork::Data);
    ASSERT_GE(lock, 0) << err;
    gInBackground = true;
    alerts.clear();
    EXPECT_FALSE(doc->CommitPage(true));
    gInBackground = false;
    qb::forks::Unlock(lock);
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(BodyText(doc), "minetheirs");

    EXPECT_TRUE(doc->CommitPage(true));
    EXPECT_FALSE(doc->IsDirty());
    std::ifstream in(path);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "minetheirs");
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

int gFrontRequests = 0;
OSErr CountFrontRequest()
{
    ++gFrontRequests;
    return noErr;
}

// Files handed over while the application is in the background open at once, one by one, and
// the application asks to come forward: an activation the window manager may never give would
// otherwise keep them waiting.
TEST_F(AppTest, FilesHandedOverInTheBackgroundOpenAtOnce)
{
    StartApp();
    NewNoteFile(Path("a.quillbox"))->Close(false);
    NewNoteFile(Path("b.quillbox"))->Close(false);
    gFrontRequests = 0;
    qb::process::SetBringToFront(CountFrontRequest);
    gInBackground = true;
    ASSERT_EQ(qb::session::PostOutsideEvent(
                  kCoreEventClass, kAEOpenDocuments, { Path("a.quillbox"), Path("b.quillbox") }),
        noErr);
    qb::headless::DeliverAll();
    app->RunOneEventCycle();
    qb::process::SetBringToFront(nullptr);
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 2);
    EXPECT_GE(gFrontRequests, 1);
    for (long i = 1; i <= app->GetIdleChores()->GetNumItems(); ++i)
        EXPECT_EQ(dynamic_cast<COpenDocChore*>(app->GetIdleChores()->ItemAt(i)), nullptr);
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

// Switching out always writes the page into the database; the file itself is saved when the
// preferences ask for it or Command or Control is held.
TEST_F(AppTest, SwitchingOutCommitsThePageAndSavesWhenAsked)
{
    struct Case {
        uint8_t saveOnSuspend;
        EventModifiers modifiers;
        bool saved;
    };
    for (Case c : { Case { 0, 0, false }, Case { 0, cmdKey, true }, Case { 0, controlKey, true },
             Case { 1, 0, true } }) {
        SCOPED_TRACE(testing::Message() << int(c.saveOnSuspend) << " " << c.modifiers);
        StartApp();
        const std::string path = Path("s.quillbox");
        TestDoc* doc = NewNoteFile(path);
        doc->GetNoteFile()->Flush();
        const Bytes before = ReadBytes(path);
        Type(doc, "abc");
        gPrefFile->settings.saveOnSuspend = c.saveOnSuspend;
        gLastEvent.modifiers = c.modifiers;
        doc->SuspendDirectors();
        EXPECT_FALSE(doc->IsDirty());
        EXPECT_EQ(ReadBytes(path) != before, c.saved);
        gLastEvent.modifiers = 0;
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

TEST_F(AppTest, EscapeClosesTheCurrentDocumentOrQuitsWithTheLast)
{
    StartApp();
    EventRecord event {};
    app->HandleKeyDown(27, 53, &event);
    EXPECT_TRUE(app->IsRunning()); // not asked for by the preferences
    gPrefFile->settings.escapeCloses = 1;
    NewNoteFile(Path("a.quillbox"));
    TestDoc* b = NewNoteFile(Path("b.quillbox"));
    ASSERT_EQ(app->GetCurrentDocument(), b);
    app->HandleKeyDown(27, 0, &event); // another key with that character
    EXPECT_EQ(app->GetDocuments()->GetNumItems(), 2);
    app->HandleKeyDown(27, 53, &event);
    EXPECT_EQ(app->GetDocuments()->GetNumItems(), 1);
    EXPECT_TRUE(app->IsRunning());
    app->HandleKeyDown(27, 53, &event);
    EXPECT_TRUE(app->GetDocuments()->IsEmpty());
    EXPECT_FALSE(app->IsRunning());
}

} // namespace
} // namespace apptest
