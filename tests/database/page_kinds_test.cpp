// The other page kinds: page aliases and their targets, file pages over the platform's aliases
// (date cache, writing through a temporary file, alerts answered by script, other writers) and
// media pages over the object store.
#include "database/ExportFile.h"
#include "database/FilePage.h"
#include "database/MediaPage.h"
#include "database/PageAlias.h"
#include "database_fixture.h"
#include "framework/Application.h"
#include "framework/FileRef.h"
#include "platform/backend/headless.h"
#include "platform/files/forks.h"
#include "views/FileUtilities.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

using namespace dbtest;

namespace {

// Reports itself as the trash. SetUp hands an instance to db, and the pages that TrashEntry
// removes from db end up in it, where tests reach them with GetEntry.
class TrashDataBase : public CDataBase {
public:
    bool IsTrash() const override { return true; }
};

// A file that can't be opened gives an empty string, so a missing file and an empty one look the
// same to the caller.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates the file in place, so an existing file keeps its inode. The stream closes on return,
// which puts the bytes on disk before a following SetModified; the other way round, the write
// would overwrite the date just set.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Sets a file's modification time (seconds since 1970).
void SetModified(const std::string& path, time_t when)
{
    struct utimbuf times {
        when, when
    };
    // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper; the
    // calling test goes on.
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// Returns 0 when stat fails. Comparing the value from before and after a write tells a file
// rewritten in place from one replaced by a new file.
ino_t InodeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Runs fn and turns a thrown CException into its error code, with noErr when fn returns normally.
// Exceptions of other types pass through to the test framework. Values that fn assigns by
// reference keep their earlier contents if it throws before the assignment.
OSErr ErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const CException& e) {
        return e.error;
    }
    return noErr;
}

class PageKindsTest : public DatabaseTest {
protected:
    // The base SetUp must run first because the trash is initialised with its note file and
    // attached to its db. The background flag is a global, so it is reset here in case an earlier
    // test left it set.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        trash = new TrashDataBase;
        // A Pascal string: the first byte is the length, 5, followed by the characters without a
        // terminator.
        Str255 trashName = { 5, 'T', 'r', 'a', 's', 'h' };
        trash->InitDataBase(&file, trashName);
        db->SetTrashDataBase(trash);
        gInBackground = false;
    }
    // The global scrap pointer is cleared before the scrap is deleted, so it never points at a
    // freed database. The trash goes last because db was given a pointer to it and the base
    // TearDown should still find it alive. Deleting a null scrap does nothing.
    void TearDown() override
    {
        gInBackground = false;
        SetGlobalScrapDataBase(nullptr);
        delete scrap;
        DatabaseTest::TearDown();
        delete trash;
    }
    // Appends the alias to parent, with parent's note file as its home; the target may live in
    // another database, as the scrap test uses it.
    CDBPageAlias* AddAlias(CDBTopic* parent, CDBPage* target)
    {
        auto* alias = new CDBPageAlias;
        alias->Init(parent->GetNoteFile(), parent, target, true);
        parent->AddEntry(parent->GetNumEntries(), alias, false);
        return alias;
    }
    CDBPageFileAlias* AddFilePage(const std::string& path)
    {
        FSSpec spec;
        // EXPECT rather than ASSERT, because this function returns a value and ASSERT can't be
        // used in one. Callers create the file on disk before they come here.
        EXPECT_EQ(qb::files::MakeFSSpec(path, spec), noErr);
        auto* page = new CDBPageFileAlias;
        page->Init(&file, db, spec);
        db->AddEntry(db->GetNumEntries(), page, false);
        return page;
    }

    TrashDataBase* trash = nullptr;
    // Stays null except in the scrap test. TearDown deletes whatever is left here, so a test that
    // deletes the scrap itself must set this back to null.
    CDataBase* scrap = nullptr;
};

} // namespace

// ---- Page aliases ------------------------------------------------------------------------------

TEST_F(PageKindsTest, AnAliasOfAnAliasPointsAtTheRealPage)
{
    CDBNotePage* page = AddPage(db, "Page");
    CDBPageAlias* first = AddAlias(db, page);
    // The target handed over is itself an alias, yet resolving the second one must give the note
    // page, not the first alias.
    CDBPageAlias* second = AddAlias(db, first);
    EXPECT_EQ(first->GetTargetID(), page->GetPageID());
    EXPECT_EQ(second->ResolveTarget(true), page);
    EXPECT_EQ(Name(first), "Page alias");
    EXPECT_FALSE(second->IsBroken());
    EXPECT_EQ(second->GetKindTag(), kKindPageAlias);
    // The page and its two aliases make three entries, while the page count filled in through the
    // pointer below comes to one.
    EXPECT_EQ(db->CountEntries(nullptr), 3);
    long pages = 0;
    db->CountEntries(&pages);
    EXPECT_EQ(pages, 1); // aliases bring no page of their own
}

TEST_F(PageKindsTest, TrashedAndDeletedTargetsBreakTheirAliases)
{
    CDBNotePage* trashed = AddPage(db, "trashed");
    CDBNotePage* deleted = AddPage(db, "deleted");
    CDBPageAlias* toTrashed = AddAlias(db, trashed);
    CDBPageAlias* toDeleted = AddAlias(db, deleted);

    // The index is looked up right before each call, since removing an entry shifts those behind
    // it.
    db->TrashEntry(db->IndexOfEntry(trashed), false);
    ASSERT_TRUE(trashed->IsInTrash());
    EXPECT_TRUE(toTrashed->IsBroken());
    PageViewState vs;
    // 1014 is raised for a target that lies in the trash, 1013 further down for a target that is
    // gone altogether.
    EXPECT_EQ(ErrorOf([&] { toTrashed->GetViewState(vs); }), 1014);
    // The delete takes care of the getter should the call return one instead of raising, so a
    // failing test doesn't leak.
    EXPECT_EQ(ErrorOf([&] { delete toTrashed->NewTextGetter(); }), 1014);

    // Deleting the data makes the alias forget its target at once.
    db->TrashEntry(db->IndexOfEntry(deleted), false);
    // "trashed" went into the trash first and is entry 0, so entry 1 is "deleted". Swapping the
    // two TrashEntry calls would delete the wrong page's data.
    trash->GetEntry(1)->DeleteData();
    // With false, a missing target comes back as null instead of raising.
    EXPECT_EQ(toDeleted->ResolveTarget(false), nullptr);
    EXPECT_EQ(ErrorOf([&] { toDeleted->Touch(); }), 1013);
    // Without a target the alias answers for itself.
    EXPECT_EQ(toDeleted->GetTextSize(), 0u);
    EXPECT_EQ(toDeleted->GetKindName(), 4);
}

TEST_F(PageKindsTest, ATargetInTheTrashRaisesWhenRequired)
{
    CDBNotePage* page = AddPage(db, "page");
    CDBPageAlias* alias = AddAlias(db, page);
    // Resolving once beforehand shows the alias was good, so the error below comes from trashing
    // the page and not from a faulty setup.
    ASSERT_EQ(alias->ResolveTarget(true), page);
    db->TrashEntry(db->IndexOfEntry(page), false);
    EXPECT_EQ(ErrorOf([&] { alias->ResolveTarget(true); }), 1014);
}

TEST_F(PageKindsTest, AnAliasFollowsItsTargetsEncryption)
{
    CDBNotePage* page = AddPage(db, "page");
    CDBPageAlias* alias = AddAlias(db, page);
    // Drops the notices from adding the page and alias, so the count below covers just the
    // encryption change.
    listener.notices.clear();
    page->SetEncrypted(true);
    EXPECT_TRUE(alias->IsEncrypted());
    EXPECT_TRUE(alias->GetFlags() & kPageEncrypted);
    // The alias must announce the change under its own entry, exactly once; a notice for the page
    // itself doesn't match entry1 and isn't counted.
    int aliasNotices = 0;
    for (const Notice& n : listener.notices)
        if (n.code == dbnotice::kPageEncrypted && n.info.entry1 == alias && n.info.newState == 1)
            ++aliasNotices;
    EXPECT_EQ(aliasNotices, 1);
}

TEST_F(PageKindsTest, AGlobalScrapAliasResolvesOnlyInTheScrap)
{
    MemoryNoteFile scrapFile;
    scrap = new CDataBase;
    Str255 scrapName = { 5, 'S', 'c', 'r', 'a', 'p' };
    scrap->InitDataBase(&scrapFile, scrapName);
    // Must come before the alias is made: the alias is flagged as pointing into the global scrap
    // when its target's database is the current one.
    SetGlobalScrapDataBase(scrap);
    CDBNotePage* inScrap = AddPage(scrap, "clip");
    CDBPageAlias* alias = AddAlias(db, inScrap);
    EXPECT_TRUE(alias->GetFlags() & kAliasInGlobalScrap);
    // Kept as a number because inScrap can't be used once the scrap is deleted.
    uint32_t id = inScrap->GetPageID();

    // A page of this file carrying the same identifier is never taken for the target.
    CDBNotePage* local = AddPage(db, "local");
    // Moves the local page to the scrap page's identifier in this file's table. A lookup in the
    // alias's own note file would now find a page, so a wrong resolution shows up instead of
    // failing quietly.
    file.ids.erase(local->GetPageID());
    file.ids[id] = local;

    // The scrap closes: the alias is broken, and opens again: it resolves there.
    SetGlobalScrapDataBase(nullptr);
    delete scrap;
    scrap = nullptr;
    EXPECT_TRUE(alias->IsBroken());
    EXPECT_EQ(ErrorOf([&] { alias->ResolveTarget(true); }), 1013);

    // Reopening is played with a fresh note file and a new page, registered under the old
    // identifier in place of its own. The alias can find it by identifier alone, as the first page
    // object no longer exists.
    MemoryNoteFile reopenedFile;
    scrap = new CDataBase;
    scrap->InitDataBase(&reopenedFile, scrapName);
    CDBNotePage* again = AddPage(scrap, "clip");
    reopenedFile.ids.erase(again->GetPageID());
    reopenedFile.ids[id] = again;
    SetGlobalScrapDataBase(scrap);
    EXPECT_EQ(alias->ResolveTarget(true), again);
    // Takes the borrowed identifier out again, so the fixture's file doesn't keep the planted
    // entry.
    file.ids.erase(id);
    SetGlobalScrapDataBase(nullptr);
    // Deleted here and not left to TearDown, because reopenedFile is a local that is destroyed
    // when the test body ends, before TearDown runs.
    delete scrap;
    scrap = nullptr;
}

// ---- File pages ---------------------------------------------------------------------------------

TEST_F(PageKindsTest, FilePageDatesAreReadAtMostEvery600Ticks)
{
    std::string path = TempFolder() + "/dates.txt";
    WriteFile(path, "some text");
    SetModified(path, 1000000000);
    CDBPageFileAlias* page = AddFilePage(path);
    EXPECT_EQ(Name(page), "dates.txt");
    // This first reading is the reference. Later dates are checked as differences from it, so the
    // test doesn't depend on the year the page's dates count from.
    uint32_t first = page->GetModificationDate();
    EXPECT_FALSE(page->IsBroken());

    SetModified(path, 1000000500);
    // The limit is inclusive: at exactly 600 ticks the old date still stands, and the one tick
    // more below makes the page look at the file again.
    qb::headless::AdvanceTicks(600);
    EXPECT_EQ(page->GetModificationDate(), first); // within 600 ticks: the cache
    qb::headless::AdvanceTicks(1);
    EXPECT_EQ(page->GetModificationDate(), first + 500); // then the file's

    // A missing file reads as broken, quietly, with the dates last seen.
    std::remove(path.c_str());
    // Past the 600-tick limit again, otherwise the page would answer from its cache and not notice
    // that the file is gone.
    qb::headless::AdvanceTicks(601);
    EXPECT_TRUE(page->IsBroken());
    EXPECT_EQ(page->GetModificationDate(), first + 500);
}

TEST_F(PageKindsTest, FilePageContentAndKind)
{
    std::string path = TempFolder() + "/note.txt";
    WriteFile(path, "hello file");
    CDBPageFileAlias* page = AddFilePage(path);
    EXPECT_EQ(page->GetFileKind(false), kFileKindText);
    EXPECT_EQ(page->GetFileType(), FourCC("TEXT"));
    EXPECT_EQ(page->GetTextSize(), 10u);
    EXPECT_EQ(page->GetKindName(), 7);
    EXPECT_TRUE(page->IsAlias());
    EXPECT_FALSE(page->IsEncrypted());
    // A file page ignores the request: the flag stays clear and no error is raised.
    page->SetEncrypted(true);
    EXPECT_FALSE(page->GetFlags() & kPageEncrypted);
    std::unique_ptr<CFlavoredText> getter(page->NewTextGetter());
    ASSERT_NE(getter, nullptr);
    // Tells who owns the handle: when the getter sets it, the caller must dispose of the handle,
    // otherwise the handle must be left alone.
    bool isCopy = false;
    Handle text = getter->GetFlavorHandle(FourCC("TEXT"), &isCopy);
    EXPECT_EQ(Bytes(text), "hello file");
    if (isCopy)
        DisposeHandle(text);
}

TEST_F(PageKindsTest, WritingAFilePageReplacesItsDataThroughATemporaryFile)
{
    std::string folder = TempFolder();
    std::string path = folder + "/edit.txt";
    WriteFile(path, "old text");
    CDBPageFileAlias* page = AddFilePage(path);
    ino_t before = InodeOf(path);
    // An ordinary writer that holds no lock of ours does not stop the write.
    FILE* other = fopen(path.c_str(), "r+");
    ASSERT_NE(other, nullptr);
    CFlavoredMemoryText source("new text");
    EXPECT_TRUE(page->SetContentFromFlavors(&source));
    fclose(other);
    EXPECT_EQ(ReadFile(path), "new text");
    // A different inode shows that a new file took the old one's place; writing into the existing
    // file would have kept it.
    EXPECT_NE(InodeOf(path), before);
    EXPECT_TRUE(alerts.empty());
    // The page's own write must also renew the dates it remembers, or the second write below would
    // be taken for a change made by someone else and raise an alert.
    EXPECT_FALSE(page->IsFileNewer());
    // Written again: the alias still finds the replaced file.
    CFlavoredMemoryText again("third text");
    EXPECT_TRUE(page->SetContentFromFlavors(&again));
    EXPECT_EQ(ReadFile(path), "third text");
    // Nothing was left beside it.
    int items = 0;
    for (auto& e : std::filesystem::directory_iterator(folder)) {
        (void)e;
        ++items;
    }
    EXPECT_EQ(items, 1);
}

// A file changed on disk since the page read it: the alert's three answers.
TEST_F(PageKindsTest, AFileChangedOnDiskAsksBeforeWriting)
{
    struct Case {
        DialogItemIndex answer;
        bool background;
        OSErr error;
        bool written;
        const char* content;
    } cases[] = {
        { 1, false, kSilentErr, false, "changed elsewhere" }, // Cancel
        { 2, false, noErr, true, "mine" }, // Write Anyway
        { 3, false, noErr, false, "changed elsewhere" }, // Don't Write
        { 2, true, kSilentErr, false, "changed elsewhere" }, // in the background: no alert
    };
    // The last row scripts the answer Write Anyway on purpose: if an alert were shown in the
    // background after all, the file would be written and the content check would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer << (c.background ? " background" : ""));
        std::string path = TempFolder() + "/changed.txt";
        WriteFile(path, "original");
        // The page is made while the file carries this date. The rewrite below is dated 100
        // seconds later, so the file counts as newer whatever the clock says and however fast the
        // test runs.
        SetModified(path, 1000000000);
        CDBPageFileAlias* page = AddFilePage(path);
        WriteFile(path, "changed elsewhere");
        SetModified(path, 1000000100);
        alerts.clear();
        alertAnswer = c.answer;
        gInBackground = c.background;
        CFlavoredMemoryText source("mine");
        // Starts as false because a raised error skips the assignment, and the rows that raise
        // expect false.
        bool written = false;
        EXPECT_EQ(ErrorOf([&] { written = page->SetContentFromFlavors(&source); }), c.error);
        gInBackground = false;
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(ReadFile(path), c.content);
        ASSERT_EQ(alerts.size(), c.background ? 0u : 1u);
        if (!c.background) {
            EXPECT_NE(alerts[0].find("changed.txt"), std::string::npos) << alerts[0];
        }
    }
}

// Another writer holds our lock on the file: nothing is written, the page keeps its dates,
// and the caller learns that the content was not written.
TEST_F(PageKindsTest, AFileHeldByAnotherWriterIsNotWritten)
{
    struct Case {
        DialogItemIndex answer;
        bool background;
        OSErr error;
        size_t alertCount;
    } cases[] = {
        { 2, false, noErr, 1 }, // Leave Unwritten
        { 1, false, kSilentErr, 1 }, // Cancel
        { 1, true, noErr, 0 }, // in the background: not written, at once
    };
    // The background row scripts Cancel, which would raise kSilentErr; getting noErr and no alert
    // shows that the answer was never asked for.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer << (c.background ? " background" : ""));
        std::string path = TempFolder() + "/held.txt";
        WriteFile(path, "theirs");
        CDBPageFileAlias* page = AddFilePage(path);
        // The qualified call reads the date stored in the page and bypasses the file page's own
        // version, which may fetch a newer one from the file.
        uint32_t dateBefore = page->CDBPage::GetModificationDate();
        OSErr err = noErr;
        // Takes the same kind of lock the page's writer respects, on the data fork. A negative
        // result means failure, with the reason in err.
        int lock = qb::forks::LockForWriting(path, err, qb::forks::Fork::Data);
        ASSERT_GE(lock, 0) << err;
        alerts.clear();
        alertAnswer = c.answer;
        gInBackground = c.background;
        CFlavoredMemoryText source("mine");
        // Starts as true so that a false afterwards must have come from the call. On Cancel the
        // error skips the assignment and the value stays true, which is why it is checked below
        // only for rows without an error.
        bool written = true;
        EXPECT_EQ(ErrorOf([&] { written = page->SetContentFromFlavors(&source); }), c.error);
        gInBackground = false;
        qb::forks::Unlock(lock);
        if (c.error == noErr) {
            EXPECT_FALSE(written);
        }
        EXPECT_EQ(ReadFile(path), "theirs");
        EXPECT_EQ(page->CDBPage::GetModificationDate(), dateBefore);
        EXPECT_EQ(alerts.size(), c.alertCount);
        EXPECT_TRUE(page->IsReadOnly() == false);
    }
}

TEST_F(PageKindsTest, StylesForAFileWithoutResourceForkAsk)
{
    // Two style runs ('styl': count, then 20 bytes a run).
    std::string styl(2 + 40, '\0');
    // The count is two bytes with the high byte first, so 0 and 2 mean two runs; the size is 2 + 2
    // * 20 = 42 bytes.
    styl[1] = 2;
    struct Case {
        DialogItemIndex answer;
        OSErr error;
        bool forkAfter;
    } cases[] = { { 1, noErr, true }, { 2, kSilentErr, false }, { 3, noErr, false } };
    // Answer 1 writes the text and puts the styles in a resource fork, 2 cancels and leaves the
    // file untouched, and 3 writes the text without styles.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string path = TempFolder() + "/styled.txt";
        WriteFile(path, "plain");
        CDBPageFileAlias* page = AddFilePage(path);
        CFlavoredMemoryText source("styled text");
        source.AddFlavor(FourCC("styl"), styl.data(), styl.size());
        alerts.clear();
        alertAnswer = c.answer;
        EXPECT_EQ(ErrorOf([&] { page->SetContentFromFlavors(&source); }), c.error);
        EXPECT_EQ(alerts.size(), 1u);
        std::vector<uint8_t> fork;
        // A file without a resource fork is no error here: the call gives noErr and leaves the
        // vector empty.
        ASSERT_EQ(qb::forks::ReadResourceFork(path, fork), noErr);
        EXPECT_EQ(!fork.empty(), c.forkAfter);
        EXPECT_EQ(ReadFile(path), c.error == noErr ? "styled text" : "plain");
    }
}

TEST_F(PageKindsTest, AFilePageWithoutFileIsBrokenAndRaises)
{
    std::string path = TempFolder() + "/gone.txt";
    WriteFile(path, "x");
    CDBPageFileAlias* page = AddFilePage(path);
    std::remove(path.c_str());
    // Goes past the 600 ticks for which the dates are cached, so the page looks for the file
    // again.
    qb::headless::AdvanceTicks(601);
    EXPECT_TRUE(page->IsBroken());
    EXPECT_TRUE(page->IsReadOnly());
    EXPECT_FALSE(page->IsFileNewer());
    EXPECT_EQ(page->GetTextSize(), 0u);
    CFlavoredMemoryText source("x");
    EXPECT_NE(ErrorOf([&] { page->SetContentFromFlavors(&source); }), noErr);
}

// ---- Media pages ---------------------------------------------------------------------------------

TEST_F(PageKindsTest, MediaPagesShareOrCopyTheirObject)
{
    std::string path = TempFolder() + "/photo.png";
    WriteFile(path, "png bytes");
    int32_t object = file.objects.AddFile(path);
    auto* media = new CDBMediaPage;
    media->Init(&file, db, object);
    db->AddEntry(0, media, false);
    EXPECT_EQ(Name(media), "photo.png");
    EXPECT_EQ(file.objects.objects[object].retains, 1);
    EXPECT_TRUE(media->HasFile());
    EXPECT_EQ(media->GetKindTag(), kKindMediaPage);

    // A copy in the same note file shares the object.
    auto* copy = new CDBMediaPage;
    // Starts without an object; InitCopy then takes over the source's and adds a retain, which
    // brings the count from 1 to 2.
    copy->Init(&file, db, kNoObjectID);
    copy->InitCopy(media);
    db->AddEntry(1, copy, false);
    EXPECT_EQ(copy->GetObjectID(), object);
    EXPECT_EQ(file.objects.objects[object].retains, 2);

    // A copy into another note file's store takes a copy of the file there.
    MemoryNoteFile other;
    // On the stack and declared after its note file, so it is destroyed first, while the store
    // holding its object still exists.
    CDBMediaPage elsewhere;
    elsewhere.Init(&other, nullptr, kNoObjectID);
    elsewhere.InitCopy(media);
    EXPECT_NE(elsewhere.GetObjectID(), kNoObjectID);
    EXPECT_EQ(other.objects.objects[elsewhere.GetObjectID()].path, path);
    EXPECT_EQ(other.objects.objects[elsewhere.GetObjectID()].retains, 1);
    EXPECT_EQ(file.objects.objects[object].retains, 2);
    CDBMediaPage empty;
    empty.Init(&other, nullptr, kNoObjectID);
    // With no object there is no file to refer to, and requiring one raises fnfErr.
    EXPECT_EQ(ErrorOf([&] {
        CFileRef ref;
        empty.GetFileRef(ref, true);
    }),
        fnfErr);

    // Deleting the data releases the object and purges.
    copy->DeleteData();
    EXPECT_EQ(file.objects.objects[object].retains, 1);
    EXPECT_GE(file.objects.purges, 1);
}

// ---- Topics make every kind -----------------------------------------------------------------------

TEST_F(PageKindsTest, TopicsCopyEachKindAsItsOwnKind)
{
    std::string path = TempFolder() + "/copied.txt";
    WriteFile(path, "text");
    CDBNotePage* page = AddPage(db, "page");
    CDBPage* alias
        = db->NewPage(db->GetNumEntries(), page, nullptr, nullptr, kCreateAlias | kAliasNameSuffix);
    // NewPage returns a plain CDBPage pointer, so the cast is what proves that the flags produced
    // an alias and not a copy of the page.
    ASSERT_NE(dynamic_cast<CDBPageAlias*>(alias), nullptr);
    EXPECT_EQ(Name(alias), "page alias");
    CDBPageFileAlias* filePage = AddFilePage(path);
    int32_t object = file.objects.AddFile(path);
    CDBPage* media = db->NewMediaPage(db->GetNumEntries(), object, nullptr, false);
    ASSERT_NE(media, nullptr);

    CDBTopic* copies = AddTopic(db, "copies");
    auto* aliasCopy = dynamic_cast<CDBPageAlias*>(copies->InsertCopyOf(0, alias, false));
    ASSERT_NE(aliasCopy, nullptr);
    // The copied alias keeps the original page as its target; the page itself isn't copied along.
    EXPECT_EQ(aliasCopy->ResolveTarget(true), page);
    auto* fileCopy = dynamic_cast<CDBPageFileAlias*>(copies->InsertCopyOf(1, filePage, false));
    ASSERT_NE(fileCopy, nullptr);
    CFileRef ref;
    fileCopy->GetFileRef(ref, true);
    EXPECT_EQ(ref.GetPath(), path);
    auto* mediaCopy = dynamic_cast<CDBMediaPage*>(copies->InsertCopyOf(2, media, false));
    ASSERT_NE(mediaCopy, nullptr);
    EXPECT_EQ(mediaCopy->GetObjectID(), object);
    // One retain for the original media page and one for its copy, since both are in the same note
    // file.
    EXPECT_EQ(file.objects.objects[object].retains, 2);

    // Only the media page counts against the page limit: aliases and file pages bring none.
    long pages = 0;
    copies->CountEntries(&pages);
    EXPECT_EQ(pages, 1);
}
