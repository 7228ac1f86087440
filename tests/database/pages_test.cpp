// Note pages: their records, the decision lists of new content, and enciphered texts.
#include "database_fixture.h"

#include "database/FlavorContainer.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace dbtest;

namespace {

// The types come back in the order of the container's entries, so comparing the result with a list
// checks order as well as content. The handle from ReadExtText belongs to the caller and is
// disposed here, after the types have been copied out as strings.
std::vector<std::string> StoredTypes(MemoryNoteFile& file, CDBNotePage* page)
{
    Handle container = file.ReadExtText(page->GetKey(), false);
    std::vector<std::string> types;
    for (const FlavorEntry& e : ReadFlavorContainer(container))
        types.push_back(CodeText(e.type));
    DisposeHandle(container);
    return types;
}

// Reads the text the way a client of the page does, through a text getter, so for an enciphered
// page the result is the plain text and not the stored bytes. The getter says itself whether to
// ask for 'utxt' or 'TEXT'. The handle is disposed only when isCopy says it is ours, and its bytes
// are copied out before the getter is deleted.
std::string PageText(CDBPage* page)
{
    CFlavoredText* getter = page->NewTextGetter();
    bool isCopy = false;
    Handle h = getter->GetFlavorHandle(getter->IsUnicode() ? FourCC("utxt") : FourCC("TEXT"), &isCopy);
    std::string text = Bytes(h);
    if (isCopy)
        DisposeHandle(h);
    delete getter;
    return text;
}

} // namespace

TEST_F(DatabaseTest, ANewPageHasAnEmptyTextAndOnlyTheDefaultTabs)
{
    // Puts a tabs record at key 400 so that the new page has to get a key above it. The length is
    // given explicitly because the four bytes contain zeros, at which a plain string literal would
    // end.
    file.tabs[400] = std::string("\0\1\0\x1e", 4);
    CDBNotePage* page = AddPage(db, "new");
    ASSERT_NE(page->GetKey(), -1);
    EXPECT_GT(page->GetKey(), 400);
    EXPECT_EQ(file.texts[page->GetKey()].text, "");
    EXPECT_EQ(file.texts[page->GetKey()].name, "new");
    EXPECT_EQ(StoredTypes(file, page), (std::vector<std::string> { "JWTI" }));
    EXPECT_EQ(page->GetTextSize(), 0u);
    EXPECT_GT(page->GetPageID(), 0xFFFFFu);
    PageViewState state;
    page->GetViewState(state);
    EXPECT_EQ(state.titleSelEnd, 32767);
    EXPECT_EQ(state.titleActive, 1);
    EXPECT_FALSE(page->HasFlavor(FourCC("PICT")));
    EXPECT_TRUE(page->HasFlavor(FourCC("JWTI")));
}

TEST_F(DatabaseTest, NewContentIsTakenThroughTheDecisionLists)
{
    // `offered` lists the flavours in the source's order, `stored` the container's expected order.
    // The text itself appears in neither list, since it goes to the text record. Each Unicode case
    // expects a final 'KVun' that no source offers.
    struct Case {
        const char* what;
        bool unicode;
        std::vector<std::string> offered;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        { "script text with the engine's flavours", false,
            { "styl", "WEcf", "WEst", "WEpf", "WEru", "SOUP", "JWTI", "RTF " },
            { "styl", "WEcf", "WEst", "WEpf", "WEru", "SOUP", "JWTI" } },
        { "script text: 'WEcf' without 'WEst' is not kept", false, { "WEcf", "RTF ", "KVRD" },
            { "RTF ", "KVRD" } },
        { "script text from an RTF source", false, { "RTF " }, { "RTF " } },
        { "script text without RTF", false, { "FISH", "WEpf", "WEru", "JWTI" },
            { "FISH", "WEpf", "WEru", "JWTI" } },
        { "script text: rulers only with paragraph formats", false, { "FISH", "WEru" }, { "FISH" } },
        { "Unicode text with all four engine flavours keeps its objects", true,
            { "WEcf", "WEst", "WEpf", "WEru", "SOUP", "JWTI", "RTF " },
            { "WEcf", "WEst", "WEpf", "WEru", "SOUP", "JWTI", "KVun" } },
        { "Unicode text with three of them keeps RTF only", true, { "WEcf", "WEst", "WEru", "RTF ", "SOUP" },
            { "RTF ", "KVun" } },
        { "Unicode text with nothing but tabs", true, { "WEcf", "JWTI" }, { "JWTI", "KVun" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Unicode sample is "hi" as two 16-bit units, low byte first; the explicit length of 4
        // keeps the zero bytes.
        std::string text = c.unicode ? std::string("h\0i\0", 4) : "hi";
        CFlavoredMemoryText source(text.data(), text.size(), c.unicode);
        // Each flavour carries its own four letters as its data. FourCC wants a reference to an
        // array of five characters, so a zero is appended; the temporary string lives until the
        // end of the AddFlavor statement, which is as long as it is needed.
        for (const std::string& t : c.offered)
            source.AddFlavor(
                FourCC(*reinterpret_cast<const char(*)[5]>((t + '\0').c_str())), t.data(), t.size());
        CDBNotePage* page = static_cast<CDBNotePage*>(db->NewPage(0, nullptr, &source, nullptr, 0));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(StoredTypes(file, page), c.stored);
        EXPECT_EQ(PageText(page), text);
        // The unique_ptr deletes the getter at the end of the statement.
        EXPECT_EQ(std::unique_ptr<CFlavoredPage>(page->NewTextGetter())->IsUnicode(), c.unicode);
        // HasFlavor must agree with what was stored, not with what was offered: in the first case
        // 'RTF ' is offered but left out, so the page must deny having it.
        bool hasRTF = std::find(c.stored.begin(), c.stored.end(), "RTF ") != c.stored.end();
        EXPECT_EQ(page->HasFlavor(FourCC("RTF ")), hasRTF);
    }
}

TEST_F(DatabaseTest, TextOnAnEncryptedPageIsStoredEnciphered)
{
    CDBNotePage* page = AddPage(db, "secret");
    // The page has to be marked before the writes below, because the mark decides the form in
    // which the text is stored.
    page->SetEncrypted(true);
    // The lengths probe the padding to blocks of 8 after a 16-byte header: 7 and 8 bytes both give
    // 24 stored bytes, an empty text gives the bare 16, and the last sample's 24 bytes give 40.
    for (std::string plain : { std::string("seven b"), std::string("exactly8"), std::string(""),
             // Plain text that begins like an enciphered block is enciphered all the same.
             std::string("\xF7\x3A\x00\xC2\0\0\0\x08\0\0\0\0\0\0\0\0abcdefgh", 24) }) {
        SCOPED_TRACE(plain.size());
        Handle text = MakeHandle(plain);
        OSType type = FourCC("JWTI");
        Handle tabs = MakeHandle("t");
        // The page takes what it needs during the call; text and tabs remain the caller's and are
        // disposed right after.
        page->SetFlavors(text, 1, &type, &tabs);
        DisposeHandle(text);
        DisposeHandle(tabs);
        const std::string& stored = file.texts[page->GetKey()].text;
        EXPECT_EQ(stored.size(), 16 + (plain.size() + 7) / 8 * 8);
        EXPECT_TRUE(dbcipher::IsEncryptedBlock(stored.data(), stored.size()));
        EXPECT_TRUE(page->IsTextEnciphered());
        // The size reported is that of the plain text. For "seven b" it is 7 although 24 bytes are
        // stored.
        EXPECT_EQ(page->GetTextSize(), plain.size());
        EXPECT_EQ(PageText(page), plain);
    }
}

TEST_F(DatabaseTest, APlainPageReadsPlainAndAnEncryptedPageNeedsItsKey)
{
    CDBNotePage* page = AddPage(db, "p");
    Handle text = MakeHandle("plain");
    page->WriteText(text, nullptr, false);
    DisposeHandle(text);
    EXPECT_EQ(PageText(page), "plain");
    EXPECT_FALSE(page->IsTextEnciphered());

    page->SetEncrypted(true);
    // The record written as plain text above is expected in its enciphered form once this call has
    // followed SetEncrypted.
    page->UpdateNameEncryption(false);
    EXPECT_TRUE(page->IsTextEnciphered());
    // From here the file acts as if the password had not been given, while the record stays
    // enciphered.
    file.keyLoaded = false;
    try {
        // The statement must throw. Should a getter come back after all, it is deleted and the
        // next line reports the failure. A try block is used because the error number is examined
        // too.
        delete page->NewTextGetter();
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, 1006);
    }
    file.keyLoaded = true;
    // The same page object reads correctly again once the key is back, so the refused attempt must
    // leave nothing behind in it.
    EXPECT_EQ(PageText(page), "plain");
}

TEST_F(DatabaseTest, ACopyInTheSameFileKeepsTheRawEncipheredRecord)
{
    CDBTopic* secret = AddTopic(db, "secret");
    CDBNotePage* page = AddPage(secret, "p");
    // The topic is marked while it already holds the page, and the text is written only
    // afterwards.
    secret->SetEncrypted(true);
    Handle text = MakeHandle("copied text");
    page->WriteText(text, nullptr, false);
    DisposeHandle(text);
    secret->UpdateNameEncryption(false);
    // Taken by value before the copy is made, so the comparison below does not depend on what
    // NewPage does to the file's records.
    std::string record = file.texts[page->GetKey()].text;

    auto* copy = static_cast<CDBNotePage*>(secret->NewPage(1, page, nullptr, nullptr, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(file.texts[copy->GetKey()].text, record);
    EXPECT_TRUE(copy->IsTextEnciphered());
    EXPECT_EQ(PageText(copy), "copied text");
    // Two pages in one file may not share an identifier, so the copy gets a new one. A copy into
    // another file can keep its identifier, as a later test shows.
    EXPECT_NE(copy->GetPageID(), page->GetPageID());
}

TEST_F(DatabaseTest, AFailedWriteKeepsTheStoredSoupRetained)
{
    CDBNotePage* page = AddPage(db, "p");
    OSType types[] = { FourCC("SOUP") };
    Handle soup = MakeHandle("old soup");
    // A null text with one flavour: only the container's content is given here. Storing the soup
    // must retain its objects exactly once.
    page->SetFlavors(nullptr, 1, types, &soup);
    DisposeHandle(soup);
    EXPECT_EQ(services.retains["old soup"], 1);

    file.failWritesAfter = 1; // the text record is written, the container is not
    // The count is set back so that the writes already made for this page do not use up the one
    // write that is allowed.
    file.writes = 0;
    Handle newSoup = MakeHandle("new soup");
    EXPECT_THROW(page->SetFlavors(nullptr, 1, types, &newSoup), CException);
    DisposeHandle(newSoup);
    // The old container is still the stored one, so its objects must stay retained. Releasing them
    // before the new container is written would leave the record pointing at released objects.
    EXPECT_EQ(services.retains["old soup"], 1);
    // The lookup yields 0 both when the new soup was never retained and when its retain was taken
    // back, so either way of cleaning up passes.
    EXPECT_EQ(services.retains["new soup"], 0);
    file.failWritesAfter = -1;

    // The outside form of the soup carries the objects' data.
    CFlavoredPage* getter = page->NewTextGetter();
    bool isCopy = false;
    Handle out = getter->GetFlavorHandle(FourCC("SOUP"), &isCopy);
    EXPECT_EQ(Bytes(out), "exported:old soup");
    EXPECT_TRUE(isCopy);
    DisposeHandle(out);
    // 'KVSO' gives the soup as it is stored, without the export that 'SOUP' goes through.
    out = getter->GetFlavorHandle(FourCC("KVSO"), &isCopy);
    EXPECT_EQ(Bytes(out), "old soup");
    DisposeHandle(out);
    delete getter;
}

TEST_F(DatabaseTest, DeletingAPageDataTwiceIsACallingError)
{
    CDBNotePage* page = AddPage(db, "p");
    // Key and identifier are saved first, because DeleteData sets the page's key to -1 and they
    // could not be asked for afterwards.
    short key = page->GetKey();
    uint32_t id = page->GetPageID();
    page->DeleteData();
    EXPECT_EQ(file.texts.count(key), 0u);
    EXPECT_FALSE(file.KnowsID(id));
    EXPECT_EQ(page->GetKey(), -1);
    EXPECT_TRUE(page->GetFlags() & kPageDeleted);
    // With the key at -1 the second call must stop at its check. The failure is collected in
    // failedChecks, where the text of the checked condition can be compared, and the test runs on.
    page->DeleteData();
    ASSERT_EQ(failedChecks.size(), 1u);
    EXPECT_EQ(failedChecks[0], "key != -1");
    // The one expected entry is taken out so that it does not remain as an unexpected failure.
    failedChecks.clear();
}

TEST_F(DatabaseTest, PageFlagNoticesComeInTheirOrder)
{
    CDBNotePage* page = AddPage(db, "p");
    // Drops the notices that adding the page caused, leaving just those of the SetFlags call.
    listener.notices.clear();
    // Four bits change in one call, and four separate notices must follow. The test fixes their
    // order, which is not alphabetical: 'DABE' comes before 'DABD'.
    page->SetFlags(page->GetFlags() | kPageShown | kPageSelected | kPageLocked | kPageEncrypted);
    std::vector<std::string> codes;
    for (const Notice& n : listener.notices)
        codes.push_back(CodeText(n.code));
    EXPECT_EQ(codes, (std::vector<std::string> { "DABE", "DABD", "DABF", "DABG" }));
    for (const Notice& n : listener.notices)
        EXPECT_EQ(n.info.newState, 1);
}

TEST_F(DatabaseTest, ACopyIntoAnotherNoteFileTakesItsFlavoursAndMovesTheObjects)
{
    CDBNotePage* page = AddPage(db, "p");
    // types and handles are parallel arrays: the soup is at index 0, the tabs at index 1.
    OSType types[] = { FourCC("SOUP"), FourCC("JWTI") };
    Handle handles[] = { MakeHandle("objects"), MakeHandle("tabs") };
    Handle text = MakeHandle("body");
    page->SetFlavors(text, 2, types, handles);
    for (Handle h : { handles[0], handles[1], text })
        DisposeHandle(h);

    // Declared before the database that uses it, so that it is destroyed after it.
    MemoryNoteFile otherFile;
    otherFile.keyID = 5;
    CDataBase other;
    // A Pascal string: the first byte is the length, followed by the five letters.
    Str255 name = { 5, 'O', 't', 'h', 'e', 'r' };
    other.InitDataBase(&otherFile, name);
    auto* copy = static_cast<CDBNotePage*>(other.NewPage(0, page, nullptr, nullptr, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(StoredTypes(otherFile, copy), (std::vector<std::string> { "SOUP", "JWTI" }));
    EXPECT_EQ(otherFile.texts[copy->GetKey()].text, "body");
    // Of the two flavours only the soup refers to objects, so it alone is moved; the tabs are
    // simply copied.
    EXPECT_EQ(services.moved, (std::vector<std::string> { "objects" }));
    // An identifier the other file does not know yet is kept.
    EXPECT_EQ(copy->GetPageID(), page->GetPageID());
}

TEST_F(DatabaseTest, RevalidatingWithoutTheKeyKnowsAnEncipheredTextWithoutAskingForIt)
{
    // An encrypted page whose text is stored enciphered, loaded while the key is not given.
    CDBNotePage* secret = AddPage(db, "secret");
    secret->SetEncrypted(true);
    Handle text = MakeHandle("hidden");
    secret->WriteText(text, nullptr, false);
    // A page stored enciphered whose encrypted bit got lost.
    CDBNotePage* lost = AddPage(db, "lost");
    // Room for the header and the padded text: six bytes of text need 16 + 8 = 24. EncryptBlock
    // works in place, so the text goes to the front of the buffer first.
    std::string block(dbcipher::BlockSizeFor(6), '\0');
    std::memcpy(block.data(), "hidden", 6);
    ASSERT_TRUE(file.EncryptBlock(block.data(), 6));
    // Written straight into the file's record, past the page, so that the page's encrypted bit
    // stays unset.
    file.texts[lost->GetKey()].text = block;
    DisposeHandle(text);

    file.keyLoaded = false;
    // Clears what both pages remember about their text, so Revalidate has to find it out from the
    // file.
    for (CDBNotePage* page : { secret, lost })
        page->SetTextEnciphered(false);
    // Counts from zero, because the writing above may already have asked for the key.
    file.keyRequests = 0;
    secret->Revalidate();
    lost->Revalidate();
    EXPECT_EQ(file.keyRequests, 0);
    EXPECT_TRUE(secret->IsTextEnciphered());
    EXPECT_TRUE(lost->IsTextEnciphered());
    // The encrypted bit comes back even though the key is not loaded and was not requested.
    EXPECT_TRUE(lost->GetFlags() & kPageEncrypted);
}
