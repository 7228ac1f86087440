// Drops on the document's outline: dragged entries moved, copied and aliased to their place,
// tokens that name nothing (any more) dropping nothing, dropped text becoming a page, and
// entries of another document kept out of the search results.
#include "app_fixture.h"

#include "browser/Browser.h"
#include "browser/EntryDragTokens.h"
#include "database/EntryPosition.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PasswordPrompt.h"
#include "database/Topic.h"
#include "framework/Application.h"
#include "platform/backend/headless.h"
#include "platform/memory/memory.h"
#include "platform/text/pstring.h"
#include "views/DragDropHandler.h"

#include <functional>

namespace apptest {
namespace {

// The document's search results database, read through the member.
struct SearchAccess : CEditDoc {
    static CSearchDataBase* CEditDoc::*Member() { return &SearchAccess::theSearchDataBase; }
};

class DocDropTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        StartApp();
        doc = NewNoteFile(Path("drop.quillbox"));
        ASSERT_TRUE(doc);
        CNoteDataBase* db = doc->GetNoteDataBase();
        root = db->NewTopic(
            db->GetNumEntries(), nullptr, reinterpret_cast<const unsigned char*>("\3Box"), false);
        ASSERT_TRUE(root);
        for (const char* name : { "A", "B", "C", "D" })
            Page(root, name);
        ASSERT_EQ(NewDrag(&drag), noErr);
        handler.theDrag = drag;
    }
    void TearDown() override
    {
        gDragSourceView = nullptr;
        handler.theDrag = nullptr;
        DisposeDrag(drag);
        entrytokens::Revoke(tokens);
        AppTest::TearDown();
    }
    CDBPage* Page(CDBTopic* topic, const std::string& name)
    {
        Str255 s;
        qb::text::PStrFromString(s, name);
        CFlavoredMemoryText body("text of " + name);
        return topic->NewPage(topic->GetNumEntries(), nullptr, &body, s, 0);
    }
    static std::string Names(CDBTopic* topic)
    {
        std::string out;
        for (int16_t i = 1; i <= topic->GetNumEntries(); ++i) {
            Str255 s;
            topic->GetEntry(i)->GetName(s);
            out += (out.empty() ? "" : " ") + std::string(reinterpret_cast<char*>(s + 1), s[0]);
        }
        return out;
    }
    // Item 1 of the drag names the entries (one: 'JWEN', several: 'JWEL'), from this program.
    void Drag(const std::vector<CDBEntry*>& entries, CView* source)
    {
        uint8_t bytes[4];
        tokens.push_back(
            entries.size() == 1 ? entrytokens::ForEntry(entries[0]) : entrytokens::ForList(entries));
        entrytokens::ToBytes(tokens.back(), bytes);
        AddDragItemFlavor(drag, 1, entries.size() == 1 ? FourCC("JWEN") : FourCC("JWEL"), bytes, 4, 5);
        gDragSourceView = source;
    }
    static DBEntryPosition After(CDBTopic* topic, int16_t index)
    {
        DBEntryPosition p;
        p.pTopic = topic;
        p.entryIndex = index;
        p.mode = kPositionAfterEntry;
        return p;
    }
    CView* Browser() const { return doc->GetPanes().browser; }

    TestDoc* doc = nullptr;
    CDBTopic* root = nullptr;
    DragRef drag = nullptr;
    CDragDropHandler handler;
    std::vector<uint32_t> tokens;
};

TEST_F(DocDropTest, EntriesAreMovedCopiedOrAliasedToTheirPlace)
{
    // Moving B down by one place lands it right after C; the position follows it.
    Drag({ root->GetEntry(2) }, Browser());
    DBEntryPosition pos = After(root, 3);
    doc->ReceiveDrop(&handler, 1, true, false, pos);
    EXPECT_EQ(Names(root), "A C B D");
    EXPECT_EQ(pos.mode, kPositionAfterEntry);
    EXPECT_EQ(pos.entryIndex, 3);

    // A list is dropped in its order, each entry after the one before.
    DisposeDrag(drag);
    NewDrag(&drag);
    handler.theDrag = drag;
    Drag({ root->GetEntry(4), root->GetEntry(1) }, Browser()); // D, A
    pos = After(root, 0);
    doc->ReceiveDrop(&handler, 1, true, false, pos);
    EXPECT_EQ(Names(root), "D A C B");

    // Copies and aliases leave the entry where it is.
    for (bool alias : { false, true }) {
        pos = After(root, 4);
        doc->ReceiveDrop(&handler, 1, false, alias, pos);
    }
    EXPECT_EQ(root->GetNumEntries(), 8);
    // The aliases went in after the copies were made, at the same place.
    for (int16_t i = 5; i <= 8; ++i)
        EXPECT_EQ(root->GetEntry(i)->IsAlias(), i <= 6) << i;
    EXPECT_EQ(Names(root).substr(0, 7), "D A C B");
}

TEST_F(DocDropTest, TokensThatNameNothingDropNothing)
{
    CDBEntry* b = root->GetEntry(2);
    Drag({ b }, Browser());
    AddDragItemFlavor(drag, 1, FourCC("TEXT"), "text", 4, 0);
    entrytokens::Revoke(tokens); // the drag that made it ended
    DBEntryPosition pos = After(root, 0);
    doc->ReceiveDrop(&handler, 1, true, false, pos);
    EXPECT_EQ(Names(root), "A B C D"); // neither moved nor made a page of its text

    // A list token in an entry flavour, and bytes that are no token.
    const uint32_t list = entrytokens::ForList({ b });
    tokens.push_back(list);
    uint8_t bytes[4];
    entrytokens::ToBytes(list, bytes);
    AddDragItemFlavor(drag, 2, FourCC("JWEN"), bytes, 4, 5);
    AddDragItemFlavor(drag, 3, FourCC("JWEL"), "xyz", 3, 5);
    for (DragItemRef item : { 2, 3 })
        doc->ReceiveDrop(&handler, item, true, false, pos);
    EXPECT_EQ(Names(root), "A B C D");
}

TEST_F(DocDropTest, DroppedTextBecomesAPageNamedAfterItsClipping)
{
    AddDragItemFlavor(drag, 1, FourCC("TEXT"), "dropped words", 13, 0);
    AddDragItemFlavor(drag, 1, FourCC("clnm"), "\4Clip", 5, 0);
    AddDragItemFlavor(drag, 2, FourCC("TEXT"), "second", 6, 0);
    DBEntryPosition pos = After(root, 1);
    for (DragItemRef item : { 1, 2 })
        doc->ReceiveDrop(&handler, item, false, false, pos); // from another program
    EXPECT_EQ(Names(root), "A Clip  B C D");
    bool isCopy = false;
    std::unique_ptr<CFlavoredText> text(static_cast<CDBPage*>(root->GetEntry(2))->NewTextGetter());
    Handle h = text->GetTextHandle(&isCopy);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "dropped words");
    if (isCopy)
        DisposeHandle(h);

    // With the alias modifier, text makes nothing.
    pos = After(root, 0);
    doc->ReceiveDrop(&handler, 2, false, true, pos);
    EXPECT_EQ(root->GetNumEntries(), 6);
}

TEST_F(DocDropTest, SearchResultsTakeAliasesOfTheirOwnFileOnly)
{
    CDataBase* results = reinterpret_cast<CDataBase*>(doc->*SearchAccess::Member());
    ASSERT_TRUE(results);
    TestDoc* other = NewNoteFile(Path("other.quillbox"));
    ASSERT_TRUE(other);
    CDBPage* foreign = Page(other->GetNoteDataBase(), "Elsewhere");

    Drag({ foreign }, other->GetPanes().browser); // from the other window
    DBEntryPosition pos = After(results, 0);
    doc->ReceiveDrop(&handler, 1, false, true, pos);
    EXPECT_EQ(results->GetNumEntries(), 0);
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
    EXPECT_EQ(Names(root), "A B C D");
}

// Gives one password to every question.
class FixedPassword : public CPasswordPrompt {
public:
    bool AskPassword(bool, Str255 password) override
    {
        qb::text::PStrFromString(password, "secret");
        return true;
    }
    void ShowWrongPassword() override { }
};

TEST_F(DocDropTest, TakingAnotherFilesPasswordIsAskedFirst)
{
    FixedPassword prompt;
    CPasswordPrompt* previous = GetPasswordPrompt();
    SetPasswordPrompt(&prompt);
    TestDoc* other = NewNoteFile(Path("safe.quillbox"));
    ASSERT_TRUE(other);
    other->GetNoteDataBase()->ChangePassword();
    ASSERT_TRUE(other->GetNoteFile()->HasPassword());
    CDBPage* secret = Page(other->GetNoteDataBase(), "Secret");
    secret->SetEncrypted(true);
    ASSERT_TRUE(secret->ContainsEncrypted());
    Drag({ secret }, other->GetPanes().browser);

    struct Case {
        bool background;
        short answer;
        bool copied;
    };
    for (const Case& c : { Case { true, 1, false }, Case { false, 2, false }, Case { false, 1, true } }) {
        const size_t alertsBefore = alerts.size();
        const int beepsBefore = qb::headless::BeepCount();
        gInBackground = c.background;
        alertAnswer = c.answer;
        DBEntryPosition pos = After(root, 0);
        try {
            doc->ReceiveDrop(&handler, 1, false, false, pos);
        } catch (const CException& e) {
            ADD_FAILURE() << "error " << e.error;
        }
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

} // namespace
} // namespace apptest
