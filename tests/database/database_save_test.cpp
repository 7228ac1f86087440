// Saving a note database: one changed page writes only its own records and the tree, a save
// one record past the container's ceiling fails with the file unchanged, and a lost text
// whose record name is an enciphered name is recovered with that name whole.
#include "database/BlockEncryption.h"
#include "database/EncryptedBlock.h"
#include "database/NoteDataBase.h"
#include "database/Page.h"
#include "database/PasswordPrompt.h"
#include "note_file_fixture.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

using namespace nftest;

namespace {

class Prompt : public CPasswordPrompt {
public:
    bool AskPassword(bool, Str255 out) override
    {
        std::memcpy(out, "\x02pw", 3);
        return true;
    }
    void ShowWrongPassword() override { }
};

void SetText(CDBPage* page, const std::string& text)
{
    Handle h = NewHandle(Size(text.size()));
    std::memcpy(*h, text.data(), text.size());
    page->SetFlavors(h, 0, nullptr, nullptr);
    DisposeHandle(h);
}

// The records that differ between two states of a file, or that only one of them holds.
std::set<std::pair<ResType, int16_t>> Differing(const OnDisk& a, const OnDisk& b)
{
    std::set<std::pair<ResType, int16_t>> out;
    for (const auto& [at, rec] : a)
        if (!b.count(at) || b.at(at).data != rec.data || b.at(at).name != rec.name)
            out.insert(at);
    for (const auto& [at, rec] : b)
        if (!a.count(at))
            out.insert(at);
    return out;
}

long TextLoadsBesides(const std::vector<short>& keys, short except)
{
    long loads = 0;
    for (short k : keys)
        if (k != except)
            loads += qb::res::LoadCount(FourCC("ZTXT"), k) + qb::res::LoadCount(FourCC("ZEXT"), k);
    return loads;
}

class DataBaseSaveTest : public NoteFileTest {
protected:
    void SetUp() override
    {
        NoteFileTest::SetUp();
        SetPasswordPrompt(&prompt);
    }
    void TearDown() override
    {
        SetPasswordPrompt(nullptr);
        NoteFileTest::TearDown();
    }
    Prompt prompt;
};

} // namespace

// A protected file of two topics (one sorted by name) with six pages and their aliases: opening
// reads and deciphers no page text; changing one page and saving writes its two records and
// the tree (with its backup); every other record stays byte for byte.
TEST_F(DataBaseSaveTest, OneChangedPageWritesOnlyItsRecordsAndTheTree)
{
    std::vector<short> keys;
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Big")));
        CNoteDataBase db;
        db.Init(&f);
        db.SetEncrypted(true);
        CDBTopic* plain = db.NewTopic(0, nullptr, P("Plain"), false);
        CDBTopic* sorted = db.NewTopic(1, nullptr, P("Sorted"), false);
        sorted->SetSorted(true);
        for (int i = 0; i < 6; ++i) {
            CDBTopic* t = i % 2 ? sorted : plain;
            CDBPage* page = t->NewPage(0, nullptr, nullptr, P("page " + std::to_string(5 - i)), 0);
            SetText(page, "text of page " + std::to_string(i));
            keys.push_back(static_cast<CDBNotePage*>(page)->GetKey());
            sorted->NewPage(0, page, nullptr, nullptr, kCreateAlias);
        }
        db.Flush();
        f.Close(true);
    }
    const OnDisk closed = ReadDisk(Path("Big.quillbox"));

    qb::res::ResetLoadCounts();
    const size_t deciphered = dbcipher::BlocksDeciphered();
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Big.quillbox")));
    CNoteDataBase db;
    db.Init(&f);
    EXPECT_EQ(TextLoadsBesides(keys, 0), 0);
    EXPECT_EQ(dbcipher::BlocksDeciphered(), deciphered);
    const OnDisk opened = ReadDisk(Path("Big.quillbox"));
    // Opening only took the clean-close mark away.
    EXPECT_EQ(Differing(closed, opened), (std::set<std::pair<ResType, int16_t>> { { FourCC("ZCLO"), 500 } }));

    // The page is shown first (which loads the key), then edited and saved.
    auto* plain = static_cast<CDBTopic*>(db.GetEntry(1));
    auto* changed = static_cast<CDBNotePage*>(plain->GetEntry(2));
    changed->RequireKey();
    const size_t beforeEdit = dbcipher::BlocksDeciphered();
    SetText(changed, "a new text");
    db.Flush();
    f.Flush();
    EXPECT_EQ(TextLoadsBesides(keys, changed->GetKey()), 0);
    EXPECT_EQ(dbcipher::BlocksDeciphered(), beforeEdit);
    // Its flavour record is written again (here with the same bytes).
    std::set<std::pair<ResType, int16_t>> written = Differing(opened, ReadDisk(Path("Big.quillbox")));
    written.erase({ FourCC("ZEXT"), changed->GetKey() });
    const std::set<std::pair<ResType, int16_t>> expected {
        { FourCC("ZTXT"), changed->GetKey() },
        { FourCC("ZTRE"), 500 },
        { FourCC("ZTRE"), 600 },
    };
    EXPECT_EQ(written, expected);
    f.Close(false);
}

// A page touched by an edit of its text alone keeps its new modification date: the tree, which
// holds the date, is saved with the text.
TEST_F(DataBaseSaveTest, ATouchedPageKeepsItsModificationDate)
{
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Dates")));
        CNoteDataBase db;
        db.Init(&f);
        CDBTopic* t = db.NewTopic(0, nullptr, P("T"), false);
        t->NewPage(0, nullptr, nullptr, P("page"), 0)->SetModificationDate(1000);
        db.Flush();
        f.Close(true);
    }
    uint32_t touched = 0;
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Dates.quillbox")));
        CNoteDataBase db;
        db.Init(&f);
        auto* page = static_cast<CDBPage*>(static_cast<CDBTopic*>(db.GetEntry(1))->GetEntry(1));
        ASSERT_EQ(page->GetModificationDate(), 1000u);
        db.Flush(); // what opening changed is saved first
        page->Touch();
        SetText(page, "edited");
        touched = page->GetModificationDate();
        ASSERT_NE(touched, 1000u);
        db.Flush();
        f.Close(true);
    }
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Dates.quillbox")));
    CNoteDataBase db;
    db.Init(&f);
    auto* page = static_cast<CDBPage*>(static_cast<CDBTopic*>(db.GetEntry(1))->GetEntry(1));
    EXPECT_EQ(page->GetModificationDate(), touched);
    f.Close(false);
}

// Filled to one record below the container's ceiling, a save that adds a page (its text and
// its flavours: one record too many) fails and leaves the file as it was; with room made the
// same changes save.
TEST_F(DataBaseSaveTest, ASaveOneRecordPastTheCeilingFailsAndKeepsTheFile)
{
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Full")));
    CNoteDataBase db;
    db.Init(&f);
    CDBTopic* t = db.NewTopic(0, nullptr, P("T"), false);
    t->NewPage(0, nullptr, nullptr, P("first"), 0);
    db.Flush();
    f.Flush();
    // Fillers past the ceiling, then taken away one by one until the file saves.
    Owned small(NewHandle(1));
    short next = 20000;
    for (; next < 25600; ++next)
        f.WriteText(next, small.h, nullptr);
    for (;;) {
        try {
            f.Flush();
            break;
        } catch (const CException& e) {
            ASSERT_EQ(e.error, kNoteFileFullErr);
            f.DeleteText(--next);
            ASSERT_GT(next, 20000);
        }
    }
    f.DeleteText(--next); // one record below the ceiling
    f.Flush();
    const std::string before = FileBytes(Path("Full.quillbox"));

    t->NewPage(1, nullptr, nullptr, P("second"), 0);
    db.Flush();
    try {
        f.Flush();
        ADD_FAILURE() << "saved past the ceiling";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, kNoteFileFullErr);
    }
    EXPECT_TRUE(FileBytes(Path("Full.quillbox")) == before);

    // Room for the page and for what closing writes.
    for (int i = 0; i < 50; ++i)
        f.DeleteText(--next);
    f.Close(true);
    CNoteFile again;
    ASSERT_TRUE(OpenNote(again, Path("Full.quillbox")));
    CNoteDataBase reopened;
    reopened.Init(&again);
    EXPECT_EQ(static_cast<CDBTopic*>(reopened.GetEntry(1))->GetNumEntries(), 2);
    again.Close(false);
}

// This program stores no name with an enciphered text, but a file from elsewhere may carry an
// enciphered name as a lost text's record name: recovery keeps it whole, and it reads as the
// name once deciphered.
TEST_F(DataBaseSaveTest, RecoveryKeepsAnEncipheredRecordNameWhole)
{
    std::string block;
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Notes")));
        CNoteDataBase db;
        db.Init(&f);
        db.SetEncrypted(true);
        db.Flush();
        const std::string name = "A lost page";
        std::vector<char> buffer(dbcipher::BlockSizeFor(name.size() + 1), 0);
        buffer[0] = char(name.size());
        std::memcpy(buffer.data() + 1, name.data(), name.size());
        ASSERT_TRUE(f.EncryptBlock(buffer.data(), long(name.size() + 1)));
        block.assign(buffer.begin(), buffer.end());
        std::string text = "its text";
        std::vector<char> enciphered(dbcipher::BlockSizeFor(text.size()), 0);
        std::memcpy(enciphered.data(), text.data(), text.size());
        ASSERT_TRUE(f.EncryptBlock(enciphered.data(), long(text.size())));
        Owned h(NewHandle(Size(enciphered.size())));
        std::memcpy(*h.h, enciphered.data(), enciphered.size());
        short saved = CurResFile();
        UseResFile(f.GetRefNum());
        AddResource(h.h, FourCC("ZTXT"), 30001, P(block));
        ASSERT_EQ(ResError(), noErr);
        DetachResource(h.h);
        UseResFile(saved);
        f.Flush();
        // The file as it is while open is a file that was not closed.
        std::filesystem::copy_file(Path("Notes.quillbox"), Path("Crashed.quillbox"));
        f.Close(true);
    }
    qb::dialogs::SetResponder([&](DialogRef, qb::dialogs::ModalKind) { return DialogItemIndex(1); });
    for (int pass = 0; pass < 2; ++pass) {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Crashed.quillbox")));
        CNoteDataBase db;
        db.Init(&f);
        db.RequireKey();
        ASSERT_EQ(db.GetNumEntries(), 1);
        auto* page = static_cast<CDBPage*>(static_cast<CDBTopic*>(db.GetEntry(1))->GetEntry(1));
        EXPECT_TRUE(page->IsNameEncrypted());
        EXPECT_EQ(page->StoredName(), block);
        Str255 shown;
        page->GetName(shown);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(shown + 1), shown[0]), "A lost page");
        f.Close(true);
        // Opened again, the recovered page keeps its name from the saved tree.
    }
    qb::dialogs::SetResponder(nullptr);
}
