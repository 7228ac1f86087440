// The databases of a note file on disk: the tree saved and read again with its trash, a
// read-only file's locked database, a damaged tree record answered from the backup, and a
// flush of an unchanged database writing nothing.
#include "database/ChangeInfo.h"
#include "database/NoteDataBase.h"
#include "database/ObjectDB.h"
#include "database/Page.h"
#include "database_fixture.h"
#include "note_file_fixture.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace nftest;

namespace {

std::vector<std::string> Names(CDBTopic* topic)
{
    std::vector<std::string> names;
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i) {
        Str255 s;
        topic->GetEntry(i)->GetName(s);
        names.emplace_back(reinterpret_cast<char*>(s + 1), s[0]);
    }
    return names;
}

// A note file holding a topic "T" with the pages given, saved and closed.
void MakeSavedFile(CNoteFile& f, const std::vector<std::string>& pages)
{
    CNoteDataBase db;
    db.Init(&f);
    CDBTopic* t = db.NewTopic(0, nullptr, P("T"), false);
    for (const std::string& p : pages)
        t->NewPage(t->GetNumEntries(), nullptr, nullptr, P(p), 0);
    db.Flush();
    f.Flush();
}

} // namespace

TEST_F(NoteFileTest, ASavedTreeOpensAgainWithItsTrash)
{
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Notes")));
        CNoteDataBase db;
        db.Init(&f);
        EXPECT_FALSE(db.IsLockedDataBase());
        EXPECT_EQ(db.GetTrash()->GetNumEntries(), 0);
        CDBTopic* t = db.NewTopic(0, nullptr, P("Topic"), false);
        t->NewPage(0, nullptr, nullptr, P("kept"), 0);
        t->NewPage(1, nullptr, nullptr, P("thrown away"), 0);
        t->TrashEntry(2, false);
        EXPECT_TRUE(db.IsChanged());
        db.Flush();
        EXPECT_FALSE(db.IsChanged());
        f.Close(true);
    }
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Notes.quillbox")));
    CNoteDataBase db;
    db.Init(&f);
    EXPECT_FALSE(f.NeedsRecovery());
    Str255 name;
    db.GetName(name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Notes.quillbox");
    ASSERT_EQ(Names(&db), std::vector<std::string> { "Topic" });
    EXPECT_EQ(Names(static_cast<CDBTopic*>(db.GetEntry(1))), std::vector<std::string> { "kept" });
    EXPECT_EQ(Names(db.GetTrash()), std::vector<std::string> { "thrown away" });
    EXPECT_TRUE(db.GetTrash()->GetEntry(1)->IsInTrash());
    f.Close(true);
}

TEST_F(NoteFileTest, EmptyingTheTrashDeletesItsEntriesButKeepsTheirObjects)
{
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Notes")));
        CNoteDataBase db;
        db.Init(&f);
        CDBTopic* t = db.NewTopic(0, nullptr, P("Topic"), false);
        t->NewPage(0, nullptr, nullptr, P("kept"), 0);
        CDBEntry* page = t->NewPage(1, nullptr, nullptr, P("gone"), 0);
        CDBTopic* old = db.NewTopic(1, nullptr, P("old"), false);
        CDBEntry* inner = old->NewPage(0, nullptr, nullptr, P("inner"), 0);
        t->TrashEntry(2, false);
        db.TrashEntry(2, false);
        CTrashDataBase* trash = db.GetTrash();
        ASSERT_EQ(Names(trash), (std::vector<std::string> { "old", "gone" }));
        trash->SetCurrentTopic(old);
        dbtest::Listener heard;
        heard.DependUpon(trash);
        trash->EmptyTrash();
        EXPECT_EQ(trash->GetNumEntries(), 0);
        EXPECT_EQ(trash->GetCurrentTopic(), trash) << "the trash shows its root again";
        ASSERT_FALSE(heard.notices.empty());
        EXPECT_EQ(heard.notices.back().code, dbnotice::kDataBaseChanged);
        // The entries' data is gone; the objects live on, outside any topic.
        for (CDBEntry* e : { page, static_cast<CDBEntry*>(old), inner })
            EXPECT_TRUE(e->IsTopic() ? (static_cast<CDBTopic*>(e)->GetFlags() & kTopicDeleted)
                                     : (static_cast<CDBPage*>(e)->GetFlags() & kPageDeleted));
        EXPECT_EQ(page->GetParent(), nullptr);
        EXPECT_EQ(old->GetParent(), nullptr);
        heard.CancelDependency(trash);
        db.Flush();
        f.Close(true);
    }
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Notes.quillbox")));
    CNoteDataBase db;
    db.Init(&f);
    EXPECT_EQ(db.GetTrash()->GetNumEntries(), 0);
    EXPECT_EQ(Names(static_cast<CDBTopic*>(db.GetEntry(1))), std::vector<std::string> { "kept" });
    f.Close(true);
}

TEST_F(NoteFileTest, TheTrashOfAReadOnlyFileStaysAsItIs)
{
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Notes")));
        CNoteDataBase db;
        db.Init(&f);
        db.NewPage(0, nullptr, nullptr, P("thrown away"), 0);
        db.TrashEntry(1, false);
        db.Flush();
        f.Close(true);
    }
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Notes.quillbox"), true));
    CNoteDataBase db;
    db.Init(&f);
    CTrashDataBase* trash = db.GetTrash();
    ASSERT_EQ(trash->GetNumEntries(), 1);
    trash->EmptyTrash();
    ASSERT_EQ(trash->GetNumEntries(), 1);
    EXPECT_EQ(static_cast<CDBPage*>(trash->GetEntry(1))->GetFlags() & kPageDeleted, 0);
    f.Close(false);
}

TEST_F(NoteFileTest, AReadOnlyFileGivesALockedDatabase)
{
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Notes")));
        MakeSavedFile(f, { "a" });
        f.Close(true);
    }
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Notes.quillbox"), true));
    CNoteDataBase db;
    try {
        db.Init(&f);
    } catch (const CException& e) {
        FAIL() << e.error;
    }
    EXPECT_TRUE(db.IsLockedDataBase());
    EXPECT_TRUE(db.GetLocked());
    EXPECT_TRUE(db.GetTrash()->GetLocked());
    db.Unlock();
    EXPECT_TRUE(db.GetLocked());
    EXPECT_EQ(db.NewPage(0, nullptr, nullptr, P("new"), 0), nullptr);
    EXPECT_EQ(Names(static_cast<CDBTopic*>(db.GetEntry(1))), std::vector<std::string> { "a" });
    f.Close(false);
}

// A tree record that cannot be read counts as missing: the backup is offered, never a silent
// cancel; declining it cancels the opening.
TEST_F(NoteFileTest, ADamagedTreeOffersTheBackup)
{
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Notes")));
        MakeSavedFile(f, { "saved" });
        // A damaged record in its place: an unknown kind tag (the saved tree becomes the backup).
        Bytes header;
        for (int v : { 519, 32, 18, 50 })
            Put16(header, v);
        Put32(header, 52); // names offset
        for (int v : { 1, 0, 0, 0, 2, 16, 50, 0, 0, 16 }) // one root entry ... kind tags of 2 bytes
            Put16(header, v);
        Bytes bytes = Cat({ header, Bytes(18, 0), Bytes { 0 } });
        bytes[33] = 9; // the root entry's kind
        Handle damaged = NewHandle(Size(bytes.size()));
        std::memcpy(*damaged, bytes.data(), bytes.size());
        f.WriteTree(damaged, kNoteTree);
        DisposeHandle(damaged);
        f.Flush();
        f.Close(true);
    }
    static std::vector<bool> asked;
    static bool answer;
    CNoteFile::SetRecoveryQuestion([](ConstStr255Param, bool backupExists) {
        asked.push_back(backupExists);
        return answer;
    });
    for (bool goOn : { false, true }) {
        SCOPED_TRACE(goOn);
        answer = goOn;
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Notes.quillbox")));
        CNoteDataBase db;
        OSErr error = noErr;
        try {
            db.Init(&f);
        } catch (const CException& e) {
            error = e.error;
        }
        EXPECT_EQ(error, goOn ? OSErr(noErr) : kSilentErr);
        if (goOn) {
            ASSERT_EQ(db.GetNumEntries(), 1);
            EXPECT_EQ(Names(static_cast<CDBTopic*>(db.GetEntry(1))), std::vector<std::string> { "saved" });
            EXPECT_FALSE(f.NeedsRecovery()); // the recovery that followed found nothing lost
        }
        f.Close(false);
    }
    CNoteFile::SetRecoveryQuestion(nullptr);
    EXPECT_EQ(asked, (std::vector<bool> { true, true }));
}

TEST_F(NoteFileTest, FlushingAnUnchangedDatabaseWritesNothing)
{
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Notes")));
        MakeSavedFile(f, { "a", "b" });
        f.Close(true);
    }
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Notes.quillbox")));
    CNoteDataBase db;
    db.Init(&f);
    db.Flush(); // what opening changed in the view
    f.Flush();
    std::string before = FileBytes(Path("Notes.quillbox"));
    db.Flush();
    f.Flush();
    EXPECT_TRUE(FileBytes(Path("Notes.quillbox")) == before);
    // Labels and flags are not names or structure: still nothing to save as changed.
    db.GetEntry(1)->SetLabel(3);
    EXPECT_FALSE(db.IsChanged());
    static_cast<CDBTopic*>(db.GetEntry(1))->NewPage(0, nullptr, nullptr, P("c"), 0);
    EXPECT_TRUE(db.IsChanged());
    f.Close(false);
}

// A file that was not closed: two text records and one object that nothing refers to come back
// as pages of one recovery topic at the end of the root, with one alert and a saved tree.
TEST_F(NoteFileTest, RecoveryGathersLostTextsAndObjectsInOneTopic)
{
    std::ofstream(Path("photo.png")) << "png bytes";
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Notes")));
        MakeSavedFile(f, { "kept" });
        Owned lostOne(NewHandle(0));
        PtrAndHand("First line\rsecond line", lostOne.h, 22);
        f.WriteText(30001, lostOne.h, P("Lost page"));
        Owned lostTwo(NewHandle(0));
        PtrAndHand("Nameless text\rmore", lostTwo.h, 18);
        f.WriteText(30002, lostTwo.h, P(""));
        ASSERT_GE(f.GetObjectDB()->AddFile(Path("photo.png")), 0);
        f.Flush();
        // The file as it is while open is a file that was not closed.
        std::filesystem::copy_file(Path("Notes.quillbox"), Path("Crashed.quillbox"));
        std::filesystem::copy(Path("Notes data"), Path("Crashed data"));
        f.Close(true);
    }
    std::vector<std::string> alerts;
    qb::dialogs::SetResponder([&](DialogRef dialog, qb::dialogs::ModalKind) {
        alerts.push_back(qb::dialogs::DialogText(dialog));
        return DialogItemIndex(1);
    });
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Crashed.quillbox")));
        ASSERT_TRUE(f.NeedsRecovery());
        CNoteDataBase db;
        db.Init(&f);
        ASSERT_EQ(Names(&db), (std::vector<std::string> { "T", "Recovered Pages" }));
        auto* recovery = static_cast<CDBTopic*>(db.GetEntry(2));
        EXPECT_EQ(Names(recovery), (std::vector<std::string> { "photo.png", "Lost page", "Nameless text" }));
        EXPECT_EQ(recovery->GetEntry(1)->GetKindTag(), kKindMediaPage);
        f.Close(true);
    }
    qb::dialogs::SetResponder(nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Recovered Pages"), std::string::npos) << alerts[0];

    // Opened again: the recovered pages are part of the tree, and nothing is lost any more.
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Crashed.quillbox")));
    EXPECT_FALSE(f.NeedsRecovery());
    CNoteDataBase db;
    db.Init(&f);
    ASSERT_EQ(db.GetNumEntries(), 2);
    EXPECT_EQ(static_cast<CDBTopic*>(db.GetEntry(2))->GetNumEntries(), 3);
    f.Close(true);
}

TEST_F(NoteFileTest, TheTrashAndTheSearchResultsAreEncryptedWithTheirNoteFile)
{
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Notes")));
    CNoteDataBase db;
    db.Init(&f);
    EXPECT_FALSE(db.GetTrash()->IsEncrypted());
    f.SetEncrypted(true);
    EXPECT_TRUE(db.IsEncrypted());
    EXPECT_TRUE(db.GetTrash()->IsEncrypted());
    EXPECT_TRUE(db.GetSearchResults()->IsEncrypted());
    f.Close(false);
}
