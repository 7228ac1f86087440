// File dialogs on the headless backend: the callback steps, custom areas, replies of open, save
// and folder dialogs, cancels, and the type filter.
#include "platform/navigation/nav_headless.h"
#include "platform/navigation/navigation.h"
#include "platform/navigation/navinternal.h"

#include "platform/aliases/filedescs.h"
#include "platform/appleevents/appleevents.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Exercises the file dialog calls on a backend without a screen, where a test queues the answer
// first and then makes the call that consumes it. The backend also records each dialog it was
// asked to show, and the tests compare that record with the options they passed. Replies are read
// back as paths through Paths. Tests with an event procedure check the order of its steps through
// a shared log.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        qb::headless::ResetFileDialogs();
        qb::events::ResetForTesting();
        ASSERT_TRUE(folder.Made());
        // The log is static and outlives the single test, so it is emptied before each one.
        log.clear();
    }
    void TearDown() override { qb::nav::SetCustomAreaHost({}); }
    std::string Put(const std::string& name)
    {
        std::string p = dir + "/" + name;
        std::ofstream(p) << "x";
        return p;
    }
    // Builds a type list of 8 header bytes and 4 bytes per type. A claimed count of 0 or more
    // replaces the true one in the header without changing the size of the handle. The caller
    // disposes of the handle.
    static NavTypeListHandle TypeList(const std::vector<OSType>& types, long claimedCount = -1)
    {
        Handle h = NewHandleClear(Size(8 + 4 * types.size()));
        auto* t = reinterpret_cast<NavTypeListHandle>(h);
        (*t)->componentSignature = FourCC("zMK7");
        (*t)->osTypeCount = short(claimedCount >= 0 ? claimedCount : long(types.size()));
        std::memcpy((*t)->osType, types.data(), 4 * types.size());
        return t;
    }
    // Lists the chosen paths in reply order. The wildcard type asks for an item as it is stored,
    // so `kinds` shows which descriptor type the dialog code chose.
    static std::vector<std::string> Paths(const NavReplyRecord& reply, std::vector<DescType>* kinds = nullptr)
    {
        std::vector<std::string> out;
        long n = 0;
        AECountItems(&reply.selection, &n);
        // Descriptor lists count from 1, so the last item has index n.
        for (long i = 1; i <= n; ++i) {
            AEDesc item;
            EXPECT_EQ(AEGetNthDesc(&reply.selection, i, typeWildCard, nullptr, &item), noErr);
            if (kinds)
                kinds->push_back(item.descriptorType);
            std::string p;
            EXPECT_EQ(qb::aliases::PathOfFileDesc(item, p), noErr);
            out.push_back(p);
            AEDisposeDesc(&item);
        }
        return out;
    }

    qb::test::TempFolder folder { "nav" };
    // Copied from `folder`, which must therefore be declared first.
    std::string dir = folder.Path();
    static std::vector<std::string> log;
};
std::vector<std::string> FileDialogs::log;

TEST_F(FileDialogs, OpenDialogStartsInTheLocationAndAnswersTheChosenFile)
{
    std::string note = Put("Notes.db");
    AEDesc location;
    ASSERT_EQ(qb::aliases::MakeFileDesc(dir, typeFSS, &location), noErr);
    NavTypeListHandle types = TypeList({ FourCC("zNDB"), FourCC("zNDX") });
    NavDialogOptions options;
    NavGetDefaultDialogOptions(&options);
    // Adds two flags and clears previews but keeps the other defaults, among them the one for
    // several files that is checked below.
    options.dialogOptionFlags
        = (options.dialogOptionFlags | kNavSelectDefaultLocation | kNavSupportPackages) & ~kNavAllowPreviews;

    // The answer has to be waiting before the call, since NavChooseFile runs the whole dialog
    // before it returns.
    qb::headless::ChooseInFileDialog({ note });
    NavReplyRecord reply;
    ASSERT_EQ(NavChooseFile(&location, &reply, &options, nullptr, nullptr, nullptr, types, nullptr), noErr);
    EXPECT_TRUE(reply.validRecord);
    std::vector<DescType> kinds;
    EXPECT_EQ(Paths(reply, &kinds), std::vector<std::string> { note });
    EXPECT_EQ(kinds, std::vector<DescType> { typeFSS });
    NavDisposeReply(&reply);

    auto shown = qb::headless::FileDialogsShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, qb::headless::FileDialogShown::Kind::Open);
    EXPECT_EQ(shown[0].folder, dir);
    EXPECT_EQ(shown[0].types, (std::vector<OSType> { FourCC("zNDB"), FourCC("zNDX") }));
    EXPECT_TRUE(shown[0].multiple); // the default options allow several files
    AEDisposeDesc(&location);
    DisposeHandle(reinterpret_cast<Handle>(types));
}

TEST_F(FileDialogs, CancelledOrUnansweredDialogsAnswerUserCanceled)
{
    NavReplyRecord reply;
    qb::headless::CancelFileDialog();
    EXPECT_EQ(NavChooseFile(nullptr, &reply, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        userCanceledErr);
    EXPECT_FALSE(reply.validRecord);
    // Nothing is queued for this second call, and that ends like a cancel. Both dialogs still
    // count as shown.
    EXPECT_EQ(NavChooseFile(nullptr, &reply, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        userCanceledErr);
    EXPECT_EQ(qb::headless::FileDialogsShown().size(), 2u);
    EXPECT_EQ(qb::headless::PendingFileDialogAnswers(), 0u);
}

TEST_F(FileDialogs, SeveralFilesOnlyWhenAllowedAndLongNamesAsURLs)
{
    // The second name has 74 characters. A file specification record holds at most 63, so this
    // file comes back as a URL while the short one keeps typeFSS.
    std::string a = Put("a.txt"), b = Put(std::string(70, 'n') + ".txt");
    NavDialogOptions options;
    options.dialogOptionFlags = kNavAllowMultipleFiles;
    qb::headless::ChooseInFileDialog({ a, b });
    NavReplyRecord reply;
    ASSERT_EQ(NavChooseFile(nullptr, &reply, &options, nullptr, nullptr, nullptr, nullptr, nullptr), noErr);
    std::vector<DescType> kinds;
    EXPECT_EQ(Paths(reply, &kinds), (std::vector<std::string> { a, b }));
    EXPECT_EQ(kinds, (std::vector<DescType> { typeFSS, typeFileURL }));
    NavDisposeReply(&reply);

    // Without the flag the same two answers give a reply with the first file alone.
    options.dialogOptionFlags = 0;
    qb::headless::ChooseInFileDialog({ a, b });
    ASSERT_EQ(NavChooseFile(nullptr, &reply, &options, nullptr, nullptr, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(Paths(reply), std::vector<std::string> { a });
    NavDisposeReply(&reply);
}

TEST_F(FileDialogs, TypeListCountIsBoundedByTheHandle)
{
    // The handle has 12 bytes, room for one type, while its header claims 5000. The dialog must
    // take the number from the handle size and see just "TEXT".
    NavTypeListHandle types = TypeList({ FourCC("TEXT") }, 5000);
    qb::headless::CancelFileDialog();
    NavReplyRecord reply;
    NavChooseFile(nullptr, &reply, nullptr, nullptr, nullptr, nullptr, types, nullptr);
    EXPECT_EQ(qb::headless::FileDialogsShown().back().types, std::vector<OSType> { FourCC("TEXT") });
    DisposeHandle(reinterpret_cast<Handle>(types));
}

// An event procedure like the framework's: a custom area of 400 × 40 from its item list, the
// location set at the start, item hits noted.
struct Custom {
    Handle itemList = nullptr;
    AEDesc location;
    // When set, an item hit makes the procedure cancel the dialog.
    bool cancelOnItem = false;
};

// EventProc is a free function with no access to the fixture's protected log, so each test that
// uses it points this at the log first.
std::vector<std::string>* gLog = nullptr;

// Notes the steps it is called for in gLog and plays the application's part in them. The data must
// be a Custom that lives as long as the dialog runs.
void EventProc(NavEventCallbackMessage selector, NavCBRecPtr parms, void* data)
{
    auto* c = static_cast<Custom*>(data);
    switch (selector) {
    case kNavCBCustomize:
        gLog->push_back("customize");
        // Asks for 400 by 40 only while the offered area is narrower than 100. An area that
        // already has the wanted size is left as it is, so being asked again changes nothing.
        if (parms->customRect.right - parms->customRect.left < 100) {
            parms->customRect.right = short(parms->customRect.left + 400);
            parms->customRect.bottom = short(parms->customRect.top + 40);
        }
        break;
    case kNavCBStart: {
        gLog->push_back("start");
        EXPECT_EQ(NavCustomControl(parms->context, kNavCtlAddControlList, c->itemList), noErr);
        short first = -1;
        // The dialog reports the number its own items end at, which is the base for the added
        // ones. It is 0 here, so the hits logged later are the item numbers of the list itself.
        EXPECT_EQ(NavCustomControl(parms->context, kNavCtlGetFirstControlID, &first), noErr);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(NavCustomControl(parms->context, kNavCtlSetLocation, &c->location), noErr);
        break;
    }
    case kNavCBEvent:
        // Item hits arrive as mouse-down events with the item number in itemHit; other events are
        // logged by their event code.
        if (parms->eventData.eventDataParms.event->what == mouseDown) {
            gLog->push_back("item " + std::to_string(parms->eventData.itemHit));
            if (c->cancelOnItem)
                NavCustomControl(parms->context, kNavCtlCancel, nullptr);
        } else {
            gLog->push_back("event " + std::to_string(parms->eventData.eventDataParms.event->what));
        }
        break;
    case kNavCBAccept:
        gLog->push_back("accept");
        break;
    case kNavCBCancel:
        gLog->push_back("cancel");
        break;
    case kNavCBTerminate:
        gLog->push_back("terminate");
        break;
    default:
        break;
    }
}

TEST_F(FileDialogs, SaveDialogWithACustomArea)
{
    gLog = &log;
    Custom custom;
    // An item list starts with a two-byte count that is one less than the number of items, so the
    // 6 in its low byte stands for 7. With 14 zero bytes per item the handle has 100 bytes.
    custom.itemList = NewHandleClear(2 + 14 * 7); // a DITL of 7 items
    (*custom.itemList)[1] = 6;
    ASSERT_EQ(qb::aliases::MakeFileDesc(dir, typeFSS, &custom.location), noErr);

    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.optionFlags &= ~(kNavAllowPreviews | kNavAllowStationery);
    options.saveFileName = CFSTR("Report.rtf");
    options.message = CFSTR("Export the page as:");
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(
        NavCreatePutFileDialog(&options, FourCC("RTF "), FourCC("zMK7"), EventProc, &custom, &dialog), noErr);

    // The second list gives the custom items the backend hits before it confirms, here 2 and then
    // 5.
    qb::headless::ChooseInFileDialog({ dir + "/Report.rtf" }, { 2, 5 });
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    // The area is settled before the start step, a null event follows the hits, and terminate
    // comes last, after accept.
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "customize", "start", "item 2", "item 5", "event 0", "accept", "terminate" }));
    auto shown = qb::headless::FileDialogsShown().back();
    EXPECT_EQ(shown.kind, qb::headless::FileDialogShown::Kind::Save);
    EXPECT_EQ(shown.saveName, "Report.rtf");
    EXPECT_EQ(shown.message, "Export the page as:");
    EXPECT_EQ(shown.folder, dir); // set by the start step
    EXPECT_TRUE(shown.customArea);
    EXPECT_EQ(shown.customRect.right, 400);
    EXPECT_EQ(shown.customRect.bottom, 40);

    NavReplyRecord reply;
    ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
    EXPECT_TRUE(reply.validRecord);
    EXPECT_GE(reply.version, 1);
    EXPECT_FALSE(reply.replacing);
    std::vector<DescType> kinds;
    EXPECT_EQ(Paths(reply, &kinds), std::vector<std::string> { dir }); // the folder, as "fsrf"
    EXPECT_EQ(kinds, std::vector<DescType> { typeFSRef });
    EXPECT_EQ(qb::cf::StringToUTF8(reply.saveFileName), "Report.rtf");
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionSaveAs);
    NavDisposeReply(&reply);
    NavDialogDispose(dialog);

    // Over an existing file the reply says it replaces it.
    Put("Old.rtf");
    // Old.rtf exists by now, which is the only reason for `replacing` to be true; Report.rtf above
    // was not there. No event procedure is given, so the dialog runs without the steps.
    ASSERT_EQ(
        NavCreatePutFileDialog(&options, FourCC("RTF "), FourCC("zMK7"), nullptr, nullptr, &dialog), noErr);
    qb::headless::ChooseInFileDialog({ dir + "/Old.rtf" });
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
    EXPECT_TRUE(reply.replacing);
    NavDisposeReply(&reply);
    NavDialogDispose(dialog);

    AEDisposeDesc(&custom.location);
    DisposeHandle(custom.itemList);
}

TEST_F(FileDialogs, TheEventProcedureCanCancel)
{
    gLog = &log;
    Custom custom;
    custom.itemList = NewHandleClear(2);
    custom.cancelOnItem = true;
    ASSERT_EQ(qb::aliases::MakeFileDesc(dir, typeFSS, &custom.location), noErr);
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(
        NavCreatePutFileDialog(nullptr, FourCC("TEXT"), FourCC("zMK7"), EventProc, &custom, &dialog), noErr);
    // Two hits are queued, but the procedure cancels on the first. The log therefore has neither
    // item 2 nor an accept, though terminate still comes.
    qb::headless::ChooseInFileDialog({ dir + "/x.txt" }, { 1, 2 });
    // Running the dialog succeeds even when it is cancelled; the cancel is reported by
    // NavDialogGetReply.
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_EQ(log, (std::vector<std::string> { "customize", "start", "item 1", "cancel", "terminate" }));
    NavReplyRecord reply;
    EXPECT_EQ(NavDialogGetReply(dialog, &reply), userCanceledErr);
    EXPECT_FALSE(reply.validRecord);
    NavDialogDispose(dialog);
    AEDisposeDesc(&custom.location);
    DisposeHandle(custom.itemList);
}

TEST_F(FileDialogs, ControlCallsNeedARunningDialog)
{
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(NavCreatePutFileDialog(nullptr, 0, 0, nullptr, nullptr, &dialog), noErr);
    short first = 0;
    // A dialog that exists but is not running refuses control messages with paramErr. Asking for
    // the reply before a run gives the same error, unlike the userCanceledErr after a cancel.
    EXPECT_EQ(NavCustomControl(dialog, kNavCtlGetFirstControlID, &first), paramErr);
    NavReplyRecord reply;
    EXPECT_EQ(NavDialogGetReply(dialog, &reply), paramErr); // not run yet
    NavDialogDispose(dialog);
    EXPECT_GE(NavLibraryVersion(), 16875520u);
}

TEST_F(FileDialogs, ChooseFolderAnswersTheFolder)
{
    std::filesystem::create_directories(dir + "/Import");
    qb::headless::ChooseInFileDialog({ dir + "/Import" });
    NavReplyRecord reply;
    ASSERT_EQ(NavChooseFolder(nullptr, &reply, nullptr, nullptr, nullptr, nullptr), noErr);
    // The selection is the chosen folder itself, not something inside it.
    EXPECT_EQ(Paths(reply), std::vector<std::string> { dir + "/Import" });
    EXPECT_EQ(
        qb::headless::FileDialogsShown().back().kind, qb::headless::FileDialogShown::Kind::ChooseFolder);
    NavDisposeReply(&reply);
}

TEST_F(FileDialogs, TypeFilterUsesStoredOrInferredTypes)
{
    std::string text = Put("read me.txt"), app = Put("editor.desktop");
    std::filesystem::create_directories(dir + "/sub");
    using qb::nav::detail::TypeMatches;
    // An empty list and the type "****" both let a file through. A folder matches only as "fold",
    // a .desktop file counts as an application, and a path that does not exist fails even for
    // "TEXT".
    struct Case {
        std::string path;
        std::vector<OSType> types;
        bool match;
    } cases[] = {
        { text, { FourCC("TEXT") }, true },
        { text, { FourCC("zNDB"), FourCC("zNDX") }, false },
        { text, {}, true },
        { text, { FourCC("PICT"), FourCC("****") }, true },
        { app, { FourCC("APPL") }, true },
        { dir + "/sub", { FourCC("fold") }, true },
        { dir + "/sub", { FourCC("TEXT") }, false },
        { dir + "/missing", { FourCC("TEXT") }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeMatches(c.path, c.types), c.match) << c.path;
}

} // namespace
