// The help database: built from the note file's help tree of help topics, help pages and
// aliases, read-only, with its view state written back into the tree record in place; and
// the names of the databases that are not a note file's own.
#include "database/FlavorContainer.h"
#include "database/HelpDataBase.h"
#include "database/HelpObjectDB.h"
#include "database/NoteDataBase.h"
#include "database/PageAlias.h"
#include "database/PageServices.h"
#include "database/Topic.h"
#include "database_fixture.h"
#include "note_file_fixture.h"
#include "platform/memory/memory.h"

#include <cstring>
#include <filesystem>

using namespace nftest;

namespace {

std::string NameOf(CDBEntry* entry)
{
    Str255 s;
    entry->GetName(s);
    return std::string(reinterpret_cast<char*>(s + 1), s[0]);
}

// A help tree: topic "Getting started" (expanded) with the help page "Welcome" (key 300) and
// an alias of it; `secondKind` replaces the alias's kind tag, `pageRecordSize` the header's
// (the page record stays 50 bytes), `textSize` the page's.
Bytes HelpTree(int secondKind = 2, int pageRecordSize = 50, int32_t textSize = 12)
{
    Bytes names
        = Cat({ { 15 }, Str("Getting started"), { 7 }, Str("Welcome"), { 13 }, Str("Welcome alias") });
    Bytes header;
    for (int v : { 519, 32, 18, pageRecordSize })
        Put16(header, v);
    Put32(header, 32 + 20 + 52 + 18);
    for (int v : { 1, 1 }) // rootCount, rootCurrent
        Put16(header, v);
    Put32(header, 0);
    for (int v : { 2, 16, 50, 0, 0, 16 })
        Put16(header, v);
    Bytes topic;
    for (int v : { 1, 0, 0, 2, 0, 0x0001 })
        Put16(topic, v); // kind, nameOffset (32 bits), entries, current, flags
    Put32(topic, 3000000000u);
    Put16(topic, 0);
    Put16(topic, 0);
    Bytes page;
    Put16(page, 0);
    Put32(page, 16);
    Put32(page, 300);
    Put16(page, 0);
    Put32(page, 3000000000u);
    Put32(page, 3000000001u);
    Put16(page, 0);
    Put32(page, uint32_t(textSize));
    Put32(page, 0x200000);
    for (uint32_t v : { 0u, 0u, 0u, 0u, 32767u })
        Put32(page, v);
    page.push_back(1);
    page.push_back(1);
    Bytes alias;
    Put16(alias, secondKind);
    Put32(alias, 24);
    Put16(alias, 0);
    Put16(alias, 0);
    Put32(alias, 0x200001);
    Put32(alias, 0x200000);
    return Cat({ header, topic, page, alias, names });
}

class HelpDataBaseTest : public NoteFileTest {
protected:
    // A note file (cleanly closed, with an empty tree) that holds the help tree and the help
    // page's text; without a tree, neither.
    void MakeFile(const Bytes& helpTree)
    {
        Bytes emptyTree;
        for (int v : { 519, 32, 18, 50 })
            Put16(emptyTree, v);
        Put32(emptyTree, 50);
        for (int v : { 0, 0, 0, 0, 2, 16, 50, 0, 0, 16 })
            Put16(emptyTree, v);
        emptyTree.resize(51, 0);
        std::vector<Rec> records { { FourCC("ZVER"), 500, "DB Version", { 2, 8, 0, 16, 0, 0 } },
            { FourCC("ZTRE"), 500, "Tree structure", emptyTree },
            { FourCC("ZCLO"), 500, "", { 0, 0, 0, 0 } } };
        if (!helpTree.empty()) {
            records.push_back({ FourCC("ZTRE"), 501, "Tree structure", helpTree });
            records.push_back({ FourCC("ZTXT"), 300, "Welcome", Str("Welcome text") });
        }
        WriteFixture(Path("Notes.quillbox"), records);
    }
};

} // namespace

TEST_F(HelpDataBaseTest, TheHelpTreeIsReadOnlyAndKeepsItsViewStateInPlace)
{
    MakeFile(HelpTree());
    const size_t treeSize = HelpTree().size();
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Notes.quillbox")));
        CHelpDataBase help;
        help.Init(&f);
        EXPECT_EQ(NameOf(&help), "Help");
        EXPECT_TRUE(help.GetLocked());
        EXPECT_FALSE(help.IsEncrypted());
        ASSERT_EQ(help.GetNumEntries(), 1);
        auto* topic = static_cast<CDBTopic*>(help.GetEntry(1));
        EXPECT_EQ(NameOf(topic), "Getting started");
        EXPECT_TRUE(topic->GetFlags() & kTopicLocked);
        ASSERT_EQ(topic->GetNumEntries(), 2);
        auto* page = static_cast<CDBPage*>(topic->GetEntry(1));
        auto* alias = static_cast<CDBPageAlias*>(topic->GetEntry(2));
        EXPECT_EQ(alias->ResolveTarget(false), page);

        // Its content comes from the file's records; nothing can be added or removed.
        CFlavoredText* getter = page->NewTextGetter();
        bool isCopy = false;
        Handle text = getter->GetTextHandle(&isCopy);
        EXPECT_EQ(Text(text), "Welcome text");
        if (isCopy)
            DisposeHandle(text);
        delete getter;
        EXPECT_EQ(topic->NewPage(0, nullptr, nullptr, nullptr, 0), nullptr);
        EXPECT_EQ(help.NewTopic(0, nullptr, nullptr, false), nullptr);
        topic->TrashEntry(1, true);
        EXPECT_EQ(topic->GetNumEntries(), 2);

        // The view state goes back into the record in place.
        topic->SetSelected(true);
        PageViewState vs;
        vs.bodySelStart = 3;
        vs.bodySelEnd = 7;
        vs.titleActive = 0;
        page->SetViewState(vs);
        help.Save();
        f.Close(true);
    }
    Rec stored = At(ReadDisk(Path("Notes.quillbox")), FourCC("ZTRE"), 501);
    EXPECT_EQ(stored.data.size(), treeSize);

    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Notes.quillbox")));
    CHelpDataBase help;
    help.Init(&f);
    auto* topic = static_cast<CDBTopic*>(help.GetEntry(1));
    EXPECT_TRUE(topic->IsSelected());
    EXPECT_TRUE(topic->IsExpanded());
    PageViewState vs;
    static_cast<CDBPage*>(topic->GetEntry(1))->GetViewState(vs);
    EXPECT_EQ(vs.bodySelStart, 3);
    EXPECT_EQ(vs.bodySelEnd, 7);
    EXPECT_EQ(vs.titleActive, 0);
    f.Close(false);
}

// A help tree holding a kind other than help topics, pages and aliases is no help tree.
TEST_F(HelpDataBaseTest, AHelpTreeWithAnotherKindIsRefused)
{
    MakeFile(HelpTree(kKindMediaPage));
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Notes.quillbox")));
    CHelpDataBase help;
    try {
        help.Init(&f);
        ADD_FAILURE() << "a help tree with a media page was read";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, resNotFound);
    }
    f.Close(false);
}

TEST_F(NoteFileTest, TheGlobalScrapDataBaseHasItsOwnName)
{
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Scrap")));
    CGSNoteDataBase scrap;
    scrap.Init(&f);
    EXPECT_EQ(NameOf(&scrap), "Global Scrap");
    f.Close(false);
}

// The application's own help tree (the note file holds none): a help page's record is 50 bytes
// whatever the header says, its text size comes through the resource chain, its objects are
// the help store's, and a copy into the notes moves the objects of its soup into the file's;
// a help text without a flavour container is found there too.
TEST_F(HelpDataBaseTest, HelpPagesReadTheApplicationsRecords)
{
    const std::string share = Path("share");
    std::filesystem::create_directories(share);
    Handle soup = dbtest::MakeHandle("soup of the help page");
    const OSType soupType = FourCC("SOUP");
    Handle container = BuildFlavorContainer(1, &soupType, &soup);
    const Bytes ext(*container, *container + GetHandleSize(container));
    DisposeHandle(container);
    DisposeHandle(soup);
    UseShare useShare(share,
        { { FourCC("ZTRE"), 501, "", HelpTree(2, 40, -1) }, { FourCC("ZTXT"), 300, "", Str("Welcome text") },
            { FourCC("ZEXT"), 300, "", ext }, { FourCC("ZTXT"), 302, "", Str("Older help text") } });
    MakeFile({});
    dbtest::StubServices services;
    CPageServices* previous = SetPageServices(&services);
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Notes.quillbox")));
        CHelpDataBase help;
        help.Init(&f);
        auto* topic = static_cast<CDBTopic*>(help.GetEntry(1));
        ASSERT_EQ(topic->GetNumEntries(), 2);
        auto* page = static_cast<CDBPage*>(topic->GetEntry(1));
        auto* alias = static_cast<CDBPageAlias*>(topic->GetEntry(2));
        EXPECT_EQ(NameOf(alias), "Welcome alias");
        EXPECT_EQ(alias->ResolveTarget(false), page);
        EXPECT_EQ(page->GetTextSize(), 12u);
        EXPECT_TRUE(page->HasFlavor(soupType));
        EXPECT_EQ(page->GetObjectDB(), help.GetObjectStore());
        EXPECT_EQ(alias->GetObjectDB(), help.GetObjectStore());
        // A help text of an earlier version, without a flavour container, gets one from its tabs.
        Owned older(f.ReadExtText(302, true));
        EXPECT_NE(older.h, nullptr);

        CNoteDataBase notes;
        notes.Init(&f);
        CDBTopic* mine = notes.NewTopic(0, nullptr, P("Mine"), false);
        CDBPage* copy = mine->NewPage(0, page, nullptr, nullptr, 0);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetObjectDB(), f.GetObjectStore());
        EXPECT_EQ(copy->GetTextSize(), 12u);
        EXPECT_EQ(services.moved, std::vector<std::string> { "soup of the help page" });
        f.Close(false);
    }
    SetPageServices(previous);
}
