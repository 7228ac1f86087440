// Drops on the document's outline: dragged entries moved, copied and aliased to their place,
// tokens that name nothing (any more) dropping nothing, dropped text becoming a page, and
// entries of another document kept out of the search results; dropped files, folders and note
// files taken in, and dropped text as a page beside the current one.
#include "app_fixture.h"

#include "browser/Browser.h"
#include "browser/EntryDragTokens.h"
#include "database/EntryPosition.h"
#include "database/IndexRecord.h"
#include "database/MediaPage.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/OldNoteFile.h"
#include "database/Page.h"
#include "database/PasswordPrompt.h"
#include "database/Topic.h"
#include "framework/Application.h"
#include "platform/backend/headless.h"
#include "platform/drag/drag.h"
#include "platform/images/graphics.h"
#include "platform/memory/memory.h"
#include "platform/text/pstring.h"
#include "platform/text/utf.h"
#include "support/old_note_file_builder.h"
#include "views/DragDropHandler.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace apptest {
namespace {

// The document's search results database, read through the member.
struct SearchAccess : CEditDoc {
    // Naming the member through the derived struct passes the access check for a protected member,
    // yet the pointer's type is that of CEditDoc itself, so it can be applied to a TestDoc with
    // ->*.
    static CSearchDataBase* CEditDoc::*Member() { return &SearchAccess::theSearchDataBase; }
};

// The tests count on this start: the topic "Box" is the last top-level entry of the file and holds
// pages A, B, C, D at the 1-based places 1 to 4. Hence the many checks for 4 entries when nothing
// may be added and 5 when one entry is. The drag starts without items, and the tests fill it.
class DocDropTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        StartApp();
        doc = NewNoteFile(Path("drop.quillbox"));
        ASSERT_TRUE(doc);
        CNoteDataBase* db = doc->GetNoteDataBase();
        // The index names the entry to insert after, so passing the current count appends the
        // topic. Names are Pascal strings: the leading \3 is the length of "Box".
        root = db->NewTopic(
            db->GetNumEntries(), nullptr, reinterpret_cast<const unsigned char*>("\3Box"), false);
        ASSERT_TRUE(root);
        for (const char* name : { "A", "B", "C", "D" })
            Page(root, name);
        ASSERT_EQ(NewDrag(&drag), noErr);
        // The handler reads the drag through this member, so it has to be set again whenever the
        // drag is replaced.
        handler.theDrag = drag;
    }
    void TearDown() override
    {
        // This is a global and would carry one test's source view over into the next.
        gDragSourceView = nullptr;
        handler.theDrag = nullptr;
        DisposeDrag(drag);
        // Every token handed out by Drag() was collected in the list, so tokens of drags replaced
        // in mid-test are withdrawn here as well.
        entrytokens::Revoke(tokens);
        AppTest::TearDown();
    }
    // Appends a page at the end of the topic. Its body follows from its name, so a copy can be
    // recognised by its text: the page "Secret" holds "text of Secret".
    CDBPage* Page(CDBTopic* topic, const std::string& name)
    {
        Str255 s;
        qb::text::PStrFromString(s, name);
        CFlavoredMemoryText body("text of " + name);
        return topic->NewPage(topic->GetNumEntries(), nullptr, &body, s, 0);
    }
    // Item 1 of the drag names the entries (one: 'JWEN', several: 'JWEL'), from this program.
    void Drag(const std::vector<CDBEntry*>& entries, CView* source)
    {
        uint8_t bytes[4];
        // One entry and several go through different token kinds: { B } gives an entry token under
        // 'JWEN', { D, A } a list token under 'JWEL'. The flavour and the token kind have to agree
        // for a drop to work.
        tokens.push_back(
            entries.size() == 1 ? entrytokens::ForEntry(entries[0]) : entrytokens::ForList(entries));
        entrytokens::ToBytes(tokens.back(), bytes);
        AddDragItemFlavor(drag, 1, entries.size() == 1 ? FourCC("JWEN") : FourCC("JWEL"), bytes, 4, 5);
        // The source view marks the drag as coming from a window of this program. Tests that leave
        // it null stand for a drag from another program.
        gDragSourceView = source;
    }
    // Builds the place right after the entry at the 1-based index. Index 0 means in front of the
    // first entry, so After(root, 0) puts a drop at the top of the topic.
    static DBEntryPosition After(CDBTopic* topic, int16_t index)
    {
        DBEntryPosition p;
        p.pTopic = topic;
        p.entryIndex = index;
        p.mode = kPositionAfterEntry;
        return p;
    }
    CView* Browser() const { return doc->GetPanes().browser; }
    // Replaces the drag with an empty one, for tests that drop several times. The handler must be
    // pointed at the new drag, as the old reference is disposed of.
    void FreshDrag()
    {
        DisposeDrag(drag);
        NewDrag(&drag);
        handler.theDrag = drag;
    }
    // Item `item` of the drag is the file or folder at `path`, as the file manager drags it.
    void DragFile(DragItemRef item, const std::string& path)
    {
        qb::drag::HFSFlavorData f;
        // A failed ASSERT in a helper returns from the helper only; the test goes on, with the
        // item missing from the drag.
        ASSERT_TRUE(qb::drag::HFSFlavorForPath(path, f)) << path;
        const std::vector<uint8_t> bytes = qb::drag::WriteHFSFlavor(f);
        AddDragItemFlavor(drag, item, kDragFlavorTypeHFS, bytes.data(), Size(bytes.size()), 0);
    }
    static std::string Name(CDBEntry* entry)
    {
        Str255 s;
        entry->GetName(s);
        // A Pascal string has its length in byte 0 and its characters from byte 1, with no
        // terminator to rely on.
        return std::string(reinterpret_cast<char*>(s + 1), s[0]);
    }
    // The folder's items in the order the file system lists them, hidden ones left out.
    static std::vector<std::string> Listed(const std::string& path)
    {
        std::vector<std::string> names;
        // The order of a directory_iterator is unspecified, so the names are deliberately left
        // unsorted: tests compare them with the order in which an import walked the same folder.
        // That holds only while the folder isn't changed in between.
        for (const auto& item : std::filesystem::directory_iterator(path))
            if (item.path().filename().string()[0] != '.')
                names.push_back(item.path().filename().string());
        return names;
    }

    TestDoc* doc = nullptr;
    CDBTopic* root = nullptr;
    DragRef drag = nullptr;
    CDragDropHandler handler;
    // Tokens made for the drags of this test, kept so that TearDown can revoke them.
    std::vector<uint32_t> tokens;
};

TEST_F(DocDropTest, EntriesAreMovedCopiedOrAliasedToTheirPlace)
{
    // Moving B down by one place lands it right after C; the position follows it.
    Drag({ root->GetEntry(2) }, Browser());
    // The index counts the entries as they stand before the move, with B still in place 2: C is
    // number 3. Taking B out shifts C to 2, so B ends up at 3, which is also what the position
    // must say afterwards.
    DBEntryPosition pos = After(root, 3);
    doc->ReceiveDrop(&handler, 1, true, false, pos);
    EXPECT_EQ(Names(root), "A C B D");
    EXPECT_EQ(pos.mode, kPositionAfterEntry);
    EXPECT_EQ(pos.entryIndex, 3);

    // A list is dropped in its order, each entry after the one before.
    DisposeDrag(drag);
    NewDrag(&drag);
    handler.theDrag = drag;
    // After the first move the order is A C B D, so index 4 is D and index 1 is A. Listing them
    // against their order in the topic shows that the list's order decides.
    Drag({ root->GetEntry(4), root->GetEntry(1) }, Browser()); // D, A
    pos = After(root, 0);
    doc->ReceiveDrop(&handler, 1, true, false, pos);
    EXPECT_EQ(Names(root), "D A C B");

    // Copies and aliases leave the entry where it is.
    for (bool alias : { false, true }) {
        // The position is made afresh for each pass because ReceiveDrop advances it past what it
        // inserted. Left alone, the aliases would follow the copies instead of going in front of
        // them.
        pos = After(root, 4);
        doc->ReceiveDrop(&handler, 1, false, alias, pos);
    }
    // The drag still names D and A, so the copy pass and the alias pass add two entries each: 4 +
    // 2 + 2 = 8.
    EXPECT_EQ(root->GetNumEntries(), 8);
    // The aliases went in after the copies were made, at the same place.
    for (int16_t i = 5; i <= 8; ++i)
        EXPECT_EQ(root->GetEntry(i)->IsAlias(), i <= 6) << i;
    // "D A C B" is seven characters long; cutting there checks that the originals kept their
    // places without depending on the names of the copies.
    EXPECT_EQ(Names(root).substr(0, 7), "D A C B");
}

TEST_F(DocDropTest, TokensThatNameNothingDropNothing)
{
    CDBEntry* b = root->GetEntry(2);
    Drag({ b }, Browser());
    // The same item also offers text, so that a drop falling back from the dead token to the next
    // flavour would show up as an extra page.
    AddDragItemFlavor(drag, 1, FourCC("TEXT"), "text", 4, 0);
    // Only the token is withdrawn; its four bytes stay in the drag and now refer to nothing.
    entrytokens::Revoke(tokens); // the drag that made it ended
    DBEntryPosition pos = After(root, 0);
    doc->ReceiveDrop(&handler, 1, true, false, pos);
    EXPECT_EQ(Names(root), "A B C D"); // neither moved nor made a page of its text

    // A list token in an entry flavour, and bytes that are no token.
    const uint32_t list = entrytokens::ForList({ b });
    // Made directly rather than through Drag(), which would give a single entry an entry token.
    // Here the token is live but of the wrong kind for its flavour.
    tokens.push_back(list);
    uint8_t bytes[4];
    entrytokens::ToBytes(list, bytes);
    AddDragItemFlavor(drag, 2, FourCC("JWEN"), bytes, 4, 5);
    // Three bytes are one short of a token, so this flavour has to be turned down on its size.
    AddDragItemFlavor(drag, 3, FourCC("JWEL"), "xyz", 3, 5);
    for (DragItemRef item : { 2, 3 })
        doc->ReceiveDrop(&handler, item, true, false, pos);
    EXPECT_EQ(Names(root), "A B C D");
}

TEST_F(DocDropTest, DroppedTextBecomesAPageNamedAfterItsClipping)
{
    // The size is that of the characters alone, 7 + 1 + 5 = 13, without the literal's terminating
    // null.
    AddDragItemFlavor(drag, 1, FourCC("TEXT"), "dropped words", 13, 0);
    // The clipping's name is a Pascal string: one length byte and four characters make the size of
    // 5.
    AddDragItemFlavor(drag, 1, FourCC("clnm"), "\4Clip", 5, 0);
    AddDragItemFlavor(drag, 2, FourCC("TEXT"), "second", 6, 0);
    // One position serves both items. The first drop moves it on to the new page at 2, so the
    // second item lands behind "Clip" rather than in front of it.
    DBEntryPosition pos = After(root, 1);
    for (DragItemRef item : { 1, 2 })
        doc->ReceiveDrop(&handler, item, false, false, pos); // from another program
    // The two spaces in a row are intended: item 2 carries no 'clnm' flavour, so its page at place
    // 3 has an empty name between the separators.
    EXPECT_EQ(Names(root), "A Clip  B C D");
    bool isCopy = false;
    std::unique_ptr<CFlavoredText> text(static_cast<CDBPage*>(root->GetEntry(2))->NewTextGetter());
    // isCopy reports who owns the handle: when it is set the caller must dispose of it, otherwise
    // it still belongs to the text object.
    Handle h = text->GetTextHandle(&isCopy);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "dropped words");
    if (isCopy)
        DisposeHandle(h);

    // With the alias modifier, text makes nothing.
    pos = After(root, 0);
    doc->ReceiveDrop(&handler, 2, false, true, pos);
    // The count is 4 + 2 from the drops above; the alias drop of item 2 added nothing.
    EXPECT_EQ(root->GetNumEntries(), 6);
}

TEST_F(DocDropTest, SearchResultsTakeAliasesOfTheirOwnFileOnly)
{
    CDataBase* results = reinterpret_cast<CDataBase*>(doc->*SearchAccess::Member());
    ASSERT_TRUE(results);
    TestDoc* other = NewNoteFile(Path("other.quillbox"));
    ASSERT_TRUE(other);
    CDBPage* foreign = Page(other->GetNoteDataBase(), "Elsewhere");

    // The token names a page of the other file, and the source view agrees with it.
    Drag({ foreign }, other->GetPanes().browser); // from the other window
    DBEntryPosition pos = After(results, 0);
    doc->ReceiveDrop(&handler, 1, false, true, pos);
    EXPECT_EQ(results->GetNumEntries(), 0);
    // Only the source view changes; the token still names the foreign page. The refusal must
    // therefore rest on the file the entry belongs to, not on the window the drag came from.
    gDragSourceView = Browser(); // even through this window's own outline
    doc->ReceiveDrop(&handler, 1, false, true, pos);
    EXPECT_EQ(results->GetNumEntries(), 0);

    DisposeDrag(drag);
    NewDrag(&drag);
    handler.theDrag = drag;
    Drag({ root->GetEntry(1) }, Browser());
    doc->ReceiveDrop(&handler, 1, true, false, pos); // asked to move: an alias all the same
    ASSERT_EQ(results->GetNumEntries(), 1);
    EXPECT_TRUE(results->GetEntry(1)->IsAlias());
    // A is still in its topic, so the requested move took nothing out of the outline.
    EXPECT_EQ(Names(root), "A B C D");
}

// Gives one password to every question (or, with `give` clear, cancels), counting them.
class FixedPassword : public CPasswordPrompt {
public:
    // The password is filled in even when `give` is clear. Callers have to go by the result, and a
    // cancelled question must have no effect despite the usable text in the buffer.
    bool AskPassword(bool, Str255 password) override
    {
        ++asked;
        qb::text::PStrFromString(password, "secret");
        return give;
    }
    void ShowWrongPassword() override { }
    bool give = true;
    int asked = 0;
};

TEST_F(DocDropTest, TakingAnotherFilesPasswordIsAskedFirst)
{
    FixedPassword prompt;
    CPasswordPrompt* previous = GetPasswordPrompt();
    // The prompt is a local object installed in a global, so the previous one is put back at the
    // end of the test, before this one goes out of scope.
    SetPasswordPrompt(&prompt);
    TestDoc* other = NewNoteFile(Path("safe.quillbox"));
    ASSERT_TRUE(other);
    // This asks the installed prompt, which answers "secret"; `give` is still true at this point,
    // so the other file ends up protected.
    other->GetNoteDataBase()->ChangePassword();
    ASSERT_TRUE(other->GetNoteFile()->HasPassword());
    CDBPage* secret = Page(other->GetNoteDataBase(), "Secret");
    secret->SetEncrypted(true);
    ASSERT_TRUE(secret->ContainsEncrypted());
    Drag({ secret }, other->GetPanes().browser);

    // Agreeing and then cancelling the password leaves this file without one.
    struct Case {
        bool background;
        short answer;
        bool givePassword;
        bool copied;
    };
    // In the background the drop only beeps. Answer 2 declines the alert. Answer 1 with a
    // cancelled password shows the alert but copies nothing. Only agreeing and giving the password
    // copies the page. That row has to stay last, since it leaves this file with a password and a
    // fifth entry, which the other rows expect not to be there.
    for (const Case& c : { Case { true, 1, true, false }, Case { false, 2, true, false },
             Case { false, 1, false, false }, Case { false, 1, true, true } }) {
        // Alerts and beeps are running totals, so each row is judged by the difference from its
        // own start.
        const size_t alertsBefore = alerts.size();
        const int beepsBefore = qb::headless::BeepCount();
        gInBackground = c.background;
        alertAnswer = c.answer;
        prompt.give = c.givePassword;
        DBEntryPosition pos = After(root, 0);
        try {
            doc->ReceiveDrop(&handler, 1, false, false, pos);
        } catch (const CException& e) {
            ADD_FAILURE() << "error " << e.error;
        }
        // The flag is a global, so it is reset before the checks and before the next row.
        gInBackground = false;
        EXPECT_EQ(root->GetNumEntries(), c.copied ? 5 : 4) << c.answer;
        EXPECT_EQ(doc->GetNoteFile()->HasPassword(), c.copied) << c.answer;
        EXPECT_EQ(alerts.size() - alertsBefore, c.background ? 0u : 1u) << c.answer;
        EXPECT_EQ(qb::headless::BeepCount() - beepsBefore, c.background ? 1 : 0) << c.answer;
        // A new drag may ask again.
        DisposeDrag(drag);
        NewDrag(&drag);
        handler.theDrag = drag;
        Drag({ secret }, other->GetPanes().browser);
    }
    SetPasswordPrompt(previous);
}

TEST_F(DocDropTest, ADroppedFolderBecomesATopicInTheOrderItsItemsAreListed)
{
    namespace fs = std::filesystem;
    fs::create_directories(Path("Trip/Sub"));
    std::ofstream(Path("Trip/Sub/inner.txt")) << "inner";
    std::ofstream(Path("Trip/a.txt")) << "first";
    std::ofstream(Path("Trip/b.txt")) << "second";
    // The explicit length is needed because the data starts with a zero byte; a plain C string
    // would end there and write an empty file.
    std::ofstream(Path("Trip/c.bin"), std::ios::binary) << std::string("\0\1\2\3", 4);
    std::ofstream(Path("Trip/.hidden")) << "unseen";
    DragFile(1, Path("Trip"));
    DBEntryPosition pos = After(root, 1);
    doc->ReceiveDrop(&handler, 1, false, false, pos);
    ASSERT_EQ(Names(root), "A Trip B C D");
    EXPECT_EQ(pos.mode, kPositionAfterEntry);
    // The folder was dropped after entry 1, so its topic is number 2 and the position now points
    // at it.
    EXPECT_EQ(pos.entryIndex, 2);
    auto* trip = static_cast<CDBTopic*>(root->GetEntry(2));
    ASSERT_TRUE(trip->IsTopic());
    const std::vector<std::string> listed = Listed(Path("Trip"));
    // Four items count: Sub, a.txt, b.txt and c.bin. Listed() skips .hidden, so equal counts mean
    // that the import skipped it too.
    ASSERT_EQ(trip->GetNumEntries(), int16_t(listed.size()));
    for (int16_t i = 1; i <= trip->GetNumEntries(); ++i) {
        CDBEntry* e = trip->GetEntry(i);
        SCOPED_TRACE(listed[size_t(i - 1)]);
        EXPECT_EQ(Name(e), listed[size_t(i - 1)]);
        if (Name(e) == "Sub") {
            ASSERT_TRUE(e->IsTopic());
            // The one entry stands for inner.txt, which shows that the walk goes down into
            // subfolders.
            EXPECT_EQ(static_cast<CDBTopic*>(e)->GetNumEntries(), 1);
        } else if (Name(e) == "c.bin") {
            // Another kind of file is copied into the object store.
            ASSERT_EQ(e->GetKindTag(), kKindMediaPage);
            std::string copy;
            ASSERT_TRUE(doc->GetNoteFile()->GetObjectDB()->GetObjectFilePath(
                static_cast<CDBMediaPage*>(e)->GetObjectID(), copy));
            EXPECT_EQ(ReadBytes(copy), ReadBytes(Path("Trip/c.bin")));
        } else {
            EXPECT_EQ(e->GetKindTag(), kKindNotePage);
        }
    }

    // As references, the files become file pages; the position stays where mode 2 puts it.
    pos.pTopic = root;
    pos.mode = kPositionAfterLast;
    CDBTopic* refs = doc->ImportFolder(RefOf(Path("Trip")), true, pos);
    ASSERT_TRUE(refs);
    EXPECT_EQ(pos.mode, kPositionAfterLast);
    EXPECT_EQ(root->GetEntry(root->GetNumEntries()), refs);
    for (int16_t i = 1; i <= refs->GetNumEntries(); ++i) {
        // Sub remains a topic even when importing references, as only files can become file pages.
        if (!refs->GetEntry(i)->IsTopic()) {
            EXPECT_EQ(refs->GetEntry(i)->GetKindTag(), kKindFilePage) << Name(refs->GetEntry(i));
        }
    }
}

TEST_F(DocDropTest, AFolderWalkPassesOverLoopsItsOwnNoteFileAndSpecialFiles)
{
    namespace fs = std::filesystem;
    fs::create_directories(Path("Outer/Inner"));
    // The note file lies inside the very folder that is later imported into it.
    TestDoc* own = NewNoteFile(Path("Outer/own.quillbox"));
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->GetNoteFile()->GetObjectDB()->EnsureObjectsFolder());
    const std::string objects = own->GetNoteFile()->GetObjectDB()->FolderPath();
    // The objects folder sits next to its note file, so the walk of Outer is certain to meet it
    // and must pass over it.
    ASSERT_EQ(fs::path(objects).parent_path(), fs::path(Path("Outer")));
    std::ofstream(Path("Outer/note.txt")) << "kept";
    // Both links lead back to Outer, one from its top level and one from a level below. A walk
    // that followed either would never reach an end.
    fs::create_directory_symlink(Path("Outer"), Path("Outer/loop"));
    fs::create_directory_symlink(Path("Outer"), Path("Outer/Inner/back"));
    // Opening a pipe to read normally blocks until something writes to it, so an import that tried
    // to read this one would hang the test.
    ASSERT_EQ(::mkfifo(Path("Outer/pipe").c_str(), 0600), 0);

    DBEntryPosition pos;
    pos.SetToDataBase(kPositionAtCurrentPage, own->GetNoteDataBase());
    CDBTopic* outer = own->ImportFolder(RefOf(Path("Outer")), false, pos);
    ASSERT_TRUE(outer);
    std::set<std::string> names;
    for (int16_t i = 1; i <= outer->GetNumEntries(); ++i)
        names.insert(Name(outer->GetEntry(i)));
    // Four things are absent: the note file, its objects folder, the link and the pipe. A set is
    // used because the listing order doesn't matter here.
    EXPECT_EQ(names, (std::set<std::string> { "Inner", "note.txt" }));
    for (int16_t i = 1; i <= outer->GetNumEntries(); ++i) {
        if (outer->GetEntry(i)->IsTopic()) {
            // Inner contained nothing but the link "back", so with that passed over its topic is
            // empty.
            EXPECT_EQ(static_cast<CDBTopic*>(outer->GetEntry(i))->GetNumEntries(), 0);
        }
    }

    // A pipe handed over or dropped on its own is refused with an alert, never read.
    alerts.clear();
    EXPECT_EQ(own->ImportFile(RefOf(Path("Outer/pipe")), false, pos), nullptr);
    DragFile(1, Path("Outer/pipe"));
    // The drop goes into the fixture's document, whereas the direct import above went to the one
    // inside Outer.
    DBEntryPosition end = After(root, 4);
    doc->ReceiveDrop(&handler, 1, false, false, end);
    EXPECT_EQ(root->GetNumEntries(), 4);
    // One alert comes from ImportFile and one from the drop, so both routes refuse the pipe in the
    // same way.
    EXPECT_EQ(alerts.size(), 2u);
    // The objects folder itself is no folder to take in.
    EXPECT_EQ(own->ImportFolder(RefOf(objects), false, pos), nullptr);
}

TEST_F(DocDropTest, FoldersDeeperThanTheTreeReadsBackAreLeftOut)
{
    std::string path = Path("deep");
    // The loop runs kMaxDepth + 5 times; together with "deep" itself that is a chain of kMaxDepth
    // + 6 folders, more than the limit.
    for (int i = 0; i <= dbindex::kMaxDepth + 4; ++i)
        path += "/d";
    std::filesystem::create_directories(path);
    std::ofstream(path + "/bottom.txt") << "bottom";
    DBEntryPosition pos = After(root, 0);
    ASSERT_TRUE(doc->ImportFolder(RefOf(Path("deep")), false, pos));
    // Follows the first entry of each level and counts the topics that have entries. It stops at a
    // page or an empty topic, so an empty topic at the end isn't counted.
    auto depth = [](CDBTopic* top) {
        int n = 0;
        for (CDBEntry* e = top; e && e->IsTopic() && static_cast<CDBTopic*>(e)->GetNumEntries() > 0;
             e = static_cast<CDBTopic*>(e)->GetEntry(1))
            ++n;
        return n;
    };
    const int made = depth(doc->GetNoteDataBase());
    EXPECT_LT(made, dbindex::kMaxDepth + 6);

    // Everything made reads back.
    ASSERT_TRUE(doc->Close(false));
    TestDoc* again = nullptr;
    // The document is opened again from disk, so the second count comes from what was written, not
    // from objects in memory. `doc` and `root` must not be used after the Close above.
    ASSERT_EQ(OpenNoteFile(Path("drop.quillbox"), &again), noErr);
    EXPECT_EQ(depth(again->GetNoteDataBase()), made);
}

TEST_F(DocDropTest, ADroppedNoteFileIsCopiedWholeAndNotAByteOfItChanges)
{
    TestDoc* source = NewNoteFile(Path("Source.quillbox"));
    ASSERT_TRUE(source);
    CDBTopic* topic = source->GetNoteDataBase()->NewTopic(
        1, nullptr, reinterpret_cast<const unsigned char*>("\5Inner"), false);
    Page(topic, "Leaf");
    // The lock is there to see that it doesn't carry over: the copy checked below is unlocked.
    topic->SetLocked(true);
    // Counted before closing, since the database goes away with its document.
    const long entries = source->GetNoteDataBase()->CountEntries(nullptr);
    ASSERT_TRUE(source->Close(false));
    // Read only after the close, when the file has its final contents; anything that differs later
    // was caused by the drop.
    const Bytes before = ReadBytes(Path("Source.quillbox"));
    const std::vector<std::string> folderBefore = Listed(folder);

    DragFile(1, Path("Source.quillbox"));
    DBEntryPosition pos = After(root, 4);
    // The drop asks for a move, yet the source file has to stay as it is: a note file is only ever
    // copied in.
    doc->ReceiveDrop(&handler, 1, true, false, pos);
    ASSERT_EQ(root->GetNumEntries(), 5);
    auto* copy = static_cast<CDBTopic*>(root->GetEntry(5));
    ASSERT_TRUE(copy->IsTopic());
    EXPECT_FALSE(copy->GetLocked());
    EXPECT_EQ(copy->CountEntries(nullptr), entries);
    EXPECT_EQ(ReadBytes(Path("Source.quillbox")), before);
    // The folder holds the same visible items as before, so the drop left no working file or
    // objects folder beside the source.
    EXPECT_EQ(Listed(folder), folderBefore);

    // A note file open in a document is not read a second time.
    ASSERT_EQ(OpenNoteFile(Path("Source.quillbox")), noErr);
    const int beeps = qb::headless::BeepCount();
    // Starting from noErr makes the check below fail if the drop throws nothing.
    OSErr raised = noErr;
    try {
        doc->ReceiveDrop(&handler, 1, false, false, pos);
    } catch (const CException& e) {
        raised = e.error;
    }
    EXPECT_EQ(raised, kSilentErr);
    EXPECT_EQ(qb::headless::BeepCount() - beeps, 1);
    EXPECT_EQ(root->GetNumEntries(), 5);
}

// A note file of the older format is copied in like a current one, its file untouched; the
// copy is the document's own and reads back once the old file is gone.
TEST_F(DocDropTest, ADroppedOlderNoteFileIsCopiedInAsATopic)
{
    using namespace oldnote;
    using namespace oldtest;
    const std::string path = Path("Old notes");
    // The three records describe a topic "Alpha" with one page "First" whose text is "one"; the
    // checks after reopening look for exactly this tree.
    WriteOldNoteFile(path,
        { { kBaseType, 400, S16s({ 1, 1 }) }, { kHeadType, 400, S16s({ 1, 1 }), "Alpha" },
            { kTextType, 1, { 'o', 'n', 'e' }, "First" } });
    const Bytes before = ReadBytes(path);

    DragFile(1, path);
    DBEntryPosition pos = After(root, 4);
    doc->ReceiveDrop(&handler, 1, false, false, pos);
    EXPECT_EQ(ReadBytes(path), before);
    // With the old file gone before the document is reopened, the copy can't be relying on it for
    // its text.
    std::filesystem::remove(path);
    ASSERT_TRUE(doc->Close(false));
    TestDoc* again = nullptr;
    ASSERT_EQ(OpenNoteFile(Path("drop.quillbox"), &again), noErr);
    // The objects from before the close can't be used any more, so "Box" is looked up again as the
    // last top-level entry, where SetUp put it.
    auto* box = static_cast<CDBTopic*>(
        again->GetNoteDataBase()->GetEntry(again->GetNoteDataBase()->GetNumEntries()));
    ASSERT_EQ(box->GetNumEntries(), 5);
    auto* copy = static_cast<CDBTopic*>(box->GetEntry(5));
    ASSERT_TRUE(copy->IsTopic());
    EXPECT_FALSE(copy->GetLocked());
    ASSERT_EQ(copy->GetNumEntries(), 1);
    auto* alpha = static_cast<CDBTopic*>(copy->GetEntry(1));
    ASSERT_TRUE(alpha->IsTopic());
    EXPECT_EQ(Name(alpha), "Alpha");
    ASSERT_EQ(alpha->GetNumEntries(), 1);
    auto* first = static_cast<CDBPage*>(alpha->GetEntry(1));
    EXPECT_EQ(Name(first), "First");
    std::unique_ptr<CFlavoredText> text(first->NewTextGetter());
    ASSERT_TRUE(text);
    bool isCopy = false;
    Handle h = text->GetTextHandle(&isCopy);
    ASSERT_TRUE(h);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "one");
    if (isCopy)
        DisposeHandle(h);
}

TEST_F(DocDropTest, AProtectedNoteFileAsksForItsPasswordThenWhetherThisFileTakesIt)
{
    FixedPassword prompt;
    CPasswordPrompt* previous = GetPasswordPrompt();
    SetPasswordPrompt(&prompt);
    TestDoc* source = NewNoteFile(Path("Safe.quillbox"));
    ASSERT_TRUE(source);
    source->GetNoteDataBase()->ChangePassword();
    Page(source->GetNoteDataBase(), "Secret")->SetEncrypted(true);
    ASSERT_TRUE(source->Close(false));
    const Bytes before = ReadBytes(Path("Safe.quillbox"));

    struct Case {
        bool background;
        bool givePassword;
        short answer;
        int asked, alerts, beeps;
        bool copied;
    };
    // The rows stop at successive points. In the background there is a beep and no question. A
    // cancelled password ends it after one question, before any alert. The right password with
    // answer 2 ends at the alert. Password and answer 1 together copy the file. As the successful
    // row gives this file a password, it must come last.
    for (const Case& c : { Case { true, true, 1, 0, 0, 1, false }, Case { false, false, 1, 1, 0, 0, false },
             Case { false, true, 2, 1, 1, 0, false }, Case { false, true, 1, 1, 1, 0, true } }) {
        SCOPED_TRACE(testing::Message() << c.background << c.givePassword << c.answer);
        FreshDrag();
        DragFile(1, Path("Safe.quillbox"));
        // Protecting the source file above went through the same prompt, so the counter is cleared
        // for each row.
        prompt.asked = 0;
        prompt.give = c.givePassword;
        alertAnswer = c.answer;
        gInBackground = c.background;
        const size_t alertsBefore = alerts.size();
        const int beepsBefore = qb::headless::BeepCount();
        DBEntryPosition pos = After(root, 0);
        try {
            doc->ReceiveDrop(&handler, 1, false, false, pos);
        } catch (const CException& e) {
            ADD_FAILURE() << "error " << e.error;
        }
        gInBackground = false;
        EXPECT_EQ(prompt.asked, c.asked);
        EXPECT_EQ(int(alerts.size() - alertsBefore), c.alerts);
        EXPECT_EQ(qb::headless::BeepCount() - beepsBefore, c.beeps);
        EXPECT_EQ(root->GetNumEntries(), c.copied ? 5 : 4);
        EXPECT_EQ(doc->GetNoteFile()->HasPassword(), c.copied);
        // Checked for every outcome: neither a refused nor a completed drop may write to the
        // dropped file.
        EXPECT_EQ(ReadBytes(Path("Safe.quillbox")), before);
    }
    // The copy reads with the password it brought.
    auto* copy = static_cast<CDBTopic*>(root->GetEntry(1));
    ASSERT_TRUE(copy->IsTopic());
    // Page() appended "Secret" at the end of the source, so it is the last entry of the copied
    // topic.
    auto* secret = static_cast<CDBPage*>(copy->GetEntry(copy->GetNumEntries()));
    EXPECT_TRUE(secret->IsEncrypted());
    prompt.give = true;
    // The key has to be available before an encrypted page can hand out its text, so it is asked
    // for first.
    ASSERT_TRUE(doc->GetNoteFile()->RequireKey());
    std::unique_ptr<CFlavoredText> text;
    try {
        // A wrong or missing key may surface as an exception, which is turned into a test failure
        // that shows the error number.
        text.reset(secret->NewTextGetter());
    } catch (const CException& e) {
        FAIL() << "error " << e.error;
    }
    ASSERT_TRUE(text);
    bool isCopy = false;
    Handle h = text->GetTextHandle(&isCopy);
    ASSERT_TRUE(h);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "text of Secret");
    if (isCopy)
        DisposeHandle(h);
    EXPECT_EQ(Name(secret), "Secret");
    SetPasswordPrompt(previous);
}

// A copy that fails after this file took the dropped file's password check (here at the page
// limit) takes the check back: the file has no password, now and when opened again.
TEST_F(DocDropTest, AFailedCopyLeavesThisFileWithoutTheOtherFilesPassword)
{
    FixedPassword prompt;
    CPasswordPrompt* previous = GetPasswordPrompt();
    SetPasswordPrompt(&prompt);
    TestDoc* source = NewNoteFile(Path("Safe.quillbox"));
    ASSERT_TRUE(source);
    source->GetNoteDataBase()->ChangePassword();
    Page(source->GetNoteDataBase(), "Secret")->SetEncrypted(true);
    ASSERT_TRUE(source->Close(false));

    CNoteDataBase* db = doc->GetNoteDataBase();
    // The limit is lifted while the file is filled and put back afterwards, so that the drop is
    // what runs into it.
    db->MarkUnlimited(true);
    long pages = 0;
    // The pages already present are counted first, so the loop adds only what is missing to bring
    // the total to exactly 1000.
    db->CountEntries(&pages);
    for (; pages < 1000; ++pages)
        Page(root, "p");
    db->MarkUnlimited(false);
    const int16_t entries = root->GetNumEntries();

    DragFile(1, Path("Safe.quillbox"));
    // Agreeing to take the password gets the drop past the question, so that the failure comes in
    // the copying.
    alertAnswer = 1;
    prompt.asked = 0;
    DBEntryPosition pos = After(root, 0);
    OSErr raised = noErr;
    try {
        doc->ReceiveDrop(&handler, 1, false, false, pos);
    } catch (const CException& e) {
        raised = e.error;
    }
    EXPECT_EQ(raised, 1012); // the page limit
    EXPECT_EQ(prompt.asked, 1);
    // No half-made topic may remain from the failed copy.
    EXPECT_EQ(root->GetNumEntries(), entries);
    EXPECT_FALSE(doc->GetNoteFile()->HasPassword());
    SetPasswordPrompt(previous);
    ASSERT_TRUE(doc->Close(false));
    TestDoc* again = nullptr;
    // Reopening shows that the password check was taken back in the file on disk too, not just in
    // memory.
    ASSERT_EQ(OpenNoteFile(Path("drop.quillbox"), &again), noErr);
    EXPECT_FALSE(again->GetNoteFile()->HasPassword());
}

// A package is taken in by the type its "PkgInfo" names: a note file's package is copied in as
// a topic; another program's package is referred to with the alias modifier and, since only
// single files go into the object store, otherwise refused with the alert that names it.
TEST_F(DocDropTest, APackageIsTakenInByTheTypeItsPkgInfoNames)
{
    TestDoc* source = NewNoteFile(Path("Flat.quillbox"));
    ASSERT_TRUE(source);
    Page(source->GetNoteDataBase(), "Inside");
    ASSERT_TRUE(source->Close(false));
    // Builds the smallest package these cases need: a Contents folder with PkgInfo and a token
    // Info.plist. PkgInfo is eight characters, a four-character type followed by a four-character
    // creator, so "APPLslde" has the type APPL.
    auto makePackage = [this](const std::string& name, const std::string& pkgInfo) {
        const std::string contents = Path(name) + "/Contents";
        std::filesystem::create_directories(contents);
        std::ofstream(contents + "/PkgInfo", std::ios::binary) << pkgInfo;
        std::ofstream(contents + "/Info.plist") << "<plist/>";
        return Path(name);
    };
    const std::string notes = makePackage("Notes.quillbox", "zNDBzMK7");
    // A real, closed note file is moved in as the package's Database, so there is something to
    // copy once the type is recognised.
    std::filesystem::rename(Path("Flat.quillbox"), notes + "/Contents/Database");
    const std::string other = makePackage("Slides.key", "APPLslde");

    struct Case {
        std::string path;
        bool alias;
        int kind; // of the entry made; 0 for none
        int alerts;
    };
    for (const Case& c : { Case { notes, false, kKindTopic, 0 }, Case { other, true, kKindFilePage, 0 },
             Case { other, false, 0, 1 } }) {
        SCOPED_TRACE(c.path + (c.alias ? " alias" : ""));
        FreshDrag();
        DragFile(1, c.path);
        const int16_t before = root->GetNumEntries();
        const size_t alertsBefore = alerts.size();
        // Each drop goes to the end of the topic, which makes a new entry the last one. The counts
        // run from 4 to 5 to 6 and then stay at 6 for the refused package.
        DBEntryPosition pos = After(root, before);
        try {
            doc->ReceiveDrop(&handler, 1, false, c.alias, pos);
        } catch (const CException& e) {
            ADD_FAILURE() << "error " << e.error;
        }
        EXPECT_EQ(int(alerts.size() - alertsBefore), c.alerts);
        ASSERT_EQ(root->GetNumEntries(), before + (c.kind ? 1 : 0));
        // With nothing made, the last entry would be the one from the row before.
        if (!c.kind)
            continue;
        CDBEntry* made = root->GetEntry(root->GetNumEntries());
        EXPECT_EQ(made->GetKindTag(), c.kind);
        if (c.kind == kKindTopic) {
            auto* copy = static_cast<CDBTopic*>(made);
            EXPECT_EQ(Name(copy->GetEntry(copy->GetNumEntries())), "Inside");
        }
    }
}

TEST_F(DocDropTest, DroppedFilesAndPicturesBecomePagesOfTheirKind)
{
    // A picture clipping: a media page holding the picture.
    qb::images::Raster raster;
    raster.width = 4;
    raster.height = 3;
    // Twelve pixels fill the 4 by 3 raster, each opaque red in ARGB order.
    raster.argb.assign(12, 0xFFFF0000);
    const std::vector<uint8_t> pict = qb::images::RasterToPicture(raster);
    AddDragItemFlavor(drag, 1, FourCC("PICT"), pict.data(), Size(pict.size()), 0);
    AddDragItemFlavor(drag, 1, FourCC("clnm"), "\4Clip", 5, 0);
    // A text file, labelled, with and without the alias modifier.
    std::ofstream(Path("words.txt")) << "some words";
    // The label is put on the file itself, so the page can only have it by taking it over from the
    // file.
    RefOf(Path("words.txt")).SetLabel(2);
    DragFile(2, Path("words.txt"));
    DBEntryPosition pos = After(root, 4);
    // The shared position moves on with each drop, so the results stand at 5 (the picture), 6 (the
    // text page) and 7 (the reference to the same file).
    for (auto [item, alias] : { std::pair<DragItemRef, bool> { 1, false }, { 2, false }, { 2, true } })
        doc->ReceiveDrop(&handler, item, false, alias, pos);
    ASSERT_EQ(root->GetNumEntries(), 7);
    CDBEntry* picture = root->GetEntry(5);
    ASSERT_EQ(picture->GetKindTag(), kKindMediaPage);
    EXPECT_EQ(Name(picture), "Clip");
    std::string stored;
    EXPECT_TRUE(doc->GetNoteFile()->GetObjectDB()->GetObjectFilePath(
        static_cast<CDBMediaPage*>(picture)->GetObjectID(), stored));
    // The picture arrived as data in the drag, with no file behind it, so the import has to have
    // written one into the object store.
    EXPECT_TRUE(Exists(stored));
    CDBEntry* text = root->GetEntry(6);
    EXPECT_EQ(text->GetKindTag(), kKindNotePage);
    EXPECT_EQ(text->GetLabel(), 2);
    CDBEntry* reference = root->GetEntry(7);
    EXPECT_EQ(reference->GetKindTag(), kKindFilePage);
    EXPECT_EQ(Name(reference), "words.txt");
}

// A text file imported or dropped is read as UTF-8 when its bytes are valid UTF-8, else as 8-bit Roman.
TEST_F(DocDropTest, TextFilesTakenInAreUTF8WhenValidElseRoman)
{
    std::ofstream(Path("utf8.txt"), std::ios::binary) << "Cr\xC3\xA8me";
    // 0x8F is è in the Roman encoding. In UTF-8 it is a continuation byte that can't follow "r",
    // so the file isn't valid UTF-8 and takes the other route.
    std::ofstream(Path("roman.txt"), std::ios::binary) << "Cr\x8Fme";
    DragFile(1, Path("utf8.txt"));
    DragFile(2, Path("roman.txt"));
    // Each import has a place of its own, which fixes the order: UTF-8 at 5 and 7, Roman at 6 and
    // 8, first imported directly and then dropped.
    DBEntryPosition at[] = { After(root, 4), After(root, 5), After(root, 6), After(root, 7) };
    doc->ImportFile(RefOf(Path("utf8.txt")), false, at[0]);
    doc->ImportFile(RefOf(Path("roman.txt")), false, at[1]);
    doc->ReceiveDrop(&handler, 1, false, false, at[2]);
    doc->ReceiveDrop(&handler, 2, false, false, at[3]);
    ASSERT_EQ(root->GetNumEntries(), 8);
    // Unicode text is kept as big-endian UTF-16, so è is the two bytes 00 E8 and the whole word
    // takes ten bytes.
    const std::vector<uint8_t> creme = qb::text::UTF16ToBigEndian(u"Cr\u00E8me");
    for (int16_t i = 5; i <= 8; ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<CFlavoredText> text(static_cast<CDBPage*>(root->GetEntry(i))->NewTextGetter());
        ASSERT_TRUE(text);
        const bool utf8 = i % 2 == 1;
        EXPECT_EQ(text->IsUnicode(), utf8);
        bool isCopy = false;
        // Each text is asked for in the flavour it is stored in, so the bytes are compared without
        // a conversion in between.
        Handle h = text->GetFlavorHandle(utf8 ? FourCC("utxt") : FourCC("TEXT"), &isCopy);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))),
            utf8 ? std::string(creme.begin(), creme.end()) : std::string("Cr\x8Fme"));
        if (isCopy)
            DisposeHandle(h);
    }
}

TEST_F(DocDropTest, TextBecomesAPageBesideTheCurrentOne)
{
    CDBPage* b = static_cast<CDBPage*>(root->GetEntry(2));
    // The current page decides where the text goes, so B is made current before anything is
    // inserted.
    doc->GoToEntry(b, false, true, false);
    ASSERT_EQ(doc->GetCurrentPage(), b);
    CFlavoredMemoryText after("after"), before("before");
    doc->InsertTextAsPage(&after, reinterpret_cast<const unsigned char*>("\5After"), false);
    // The new page becomes the current one, and the next insertion is therefore relative to
    // "After", not to B.
    EXPECT_EQ(doc->GetCurrentPage(), root->GetEntry(3));
    EXPECT_EQ(Names(root), "A B After C D");
    // With the last argument true the page goes in front of the current one, between B and
    // "After".
    doc->InsertTextAsPage(&before, reinterpret_cast<const unsigned char*>("\6Before"), true);
    EXPECT_EQ(Names(root), "A B Before After C D");
    EXPECT_EQ(BodyText(doc), "before");
    root->SetLocked(true);
    doc->InsertTextAsPage(&after, reinterpret_cast<const unsigned char*>("\1X"), false);
    // A locked topic takes no page: the count stays at the four originals plus the two inserted
    // above.
    EXPECT_EQ(root->GetNumEntries(), 6);
}

} // namespace
} // namespace apptest
