// Objects of a note file's store that nothing refers to any more leave as the file closes, with
// the page services the program installs: never one that a page, an undo step or the clipboard
// still holds, whatever the retain counts stored in the file say.
#include "page_objects_fixture.h"

#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/ObjectIndexRecord.h"
#include "database/PasswordPrompt.h"
#include "database/Topic.h"
#include "framework/Application.h"
#include "platform/memory/memory.h"
#include "platform/scrap/scrap.h"
#include "platform/text/pstring.h"
#include "tests/support/object_deletions.h"
#include "textengine/textengine.h"
#include "textpanes/EmbeddedObject.h"
#include "textpanes/ObjectHandlers.h"
#include "textpanes/SteText.h"

#include <filesystem>

namespace apptest {
namespace {

using Deletions = qb::test::ObjectDeletions;

// Gives one password to every question, counting them.
class FixedPassword : public CPasswordPrompt {
public:
    bool AskPassword(bool, Str255 password) override
    {
        ++asked;
        qb::text::PStrFromString(password, "secret");
        return true;
    }
    void ShowWrongPassword() override { }
    int asked = 0;
};

class UnusedObjectsTest : public PageObjectsTest {
protected:
    static CObjectDB* Store(TestDoc* doc) { return doc->GetNoteFile()->GetObjectDB(); }
    // The object's retain count without the mark; -1 when the index lacks it.
    static int32_t RetainsOf(TestDoc* doc, int32_t id)
    {
        const int i = Store(doc)->IndexOf(id);
        return i < 0 ? -1 : Store(doc)->Entries()[size_t(i)].retainCount & ~objindex::kMarkBit;
    }
    static std::string FileOf(TestDoc* doc, int32_t id)
    {
        std::string path;
        EXPECT_TRUE(Store(doc)->GetObjectFilePath(id, path));
        return path;
    }
    TestDoc* Reopen(const std::string& name)
    {
        TestDoc* doc = nullptr;
        EXPECT_EQ(OpenNoteFile(Path(name), &doc), noErr);
        return doc;
    }
    // Deletes the page for good: into the trash, and the trash emptied.
    static void DeletePage(TestDoc* doc, CDBPage* page)
    {
        CNoteDataBase* db = doc->GetNoteDataBase();
        db->TrashEntry(db->IndexOfEntry(page), false);
        db->GetTrash()->EmptyTrash();
    }
    static CEmbeddedObject* ObjectAt(CSteText* pane, long at)
    {
        SteObject* object = nullptr;
        SteFindObjectAt(SInt32(at), &object, pane->GetEngine());
        return PaneObjectOf(object);
    }
    // The clipboard's data of the flavour, empty when it has none.
    static std::string ScrapData(OSType type)
    {
        ScrapRef scrap = nullptr;
        GetCurrentScrap(&scrap);
        Size size = 0;
        if (GetScrapFlavorSize(scrap, type, &size) != noErr)
            return std::string();
        std::string data(size_t(size), '\0');
        GetScrapFlavorData(scrap, type, &size, data.data());
        return data;
    }
};

TEST_F(UnusedObjectsTest, AnObjectOfTwoPagesLeavesAtTheCloseAfterItsLastReference)
{
    TestDoc* doc = NewNoteFile(Path("shared.quillbox"));
    ASSERT_TRUE(doc);
    const int32_t id = StorePicture(doc, "shared.pict");
    CDBPage* first = PageWithObject(doc, "First", id);
    ASSERT_TRUE(PageWithObject(doc, "Second", id));
    EXPECT_EQ(RetainsOf(doc, id), 2);
    const std::string path = FileOf(doc, id);

    // The first page deleted: the second keeps the object over the close.
    DeletePage(doc, first);
    EXPECT_EQ(RetainsOf(doc, id), 1);
    ASSERT_TRUE(doc->Close(false));
    EXPECT_TRUE(Exists(path));
    doc = Reopen("shared.quillbox");
    ASSERT_TRUE(doc);
    EXPECT_EQ(RetainsOf(doc, id), 1);

    // The second page's text no longer refers to it: it stays while the file is open, and the
    // close announces it and deletes its file.
    CFlavoredMemoryText plain("no picture");
    PageNamed(doc, "Second")->SetContentFromFlavors(&plain);
    EXPECT_EQ(RetainsOf(doc, id), 0);
    EXPECT_TRUE(Exists(path));
    Deletions deletions;
    deletions.DependUpon(Store(doc));
    ASSERT_TRUE(doc->Close(false));
    EXPECT_EQ(deletions.ids, (std::vector<int32_t> { id, -1 }));
    EXPECT_FALSE(Exists(path));
    doc = Reopen("shared.quillbox");
    ASSERT_TRUE(doc);
    EXPECT_EQ(RetainsOf(doc, id), -1);
}

// Files written before objects of texts were counted hold zero counts, and a file that was not
// closed is recovered: either way each page's picture counts once when the file opens.
TEST_F(UnusedObjectsTest, CountsAreRebuiltWhenTheFileOpensSoAnEditLosesNoOtherPicture)
{
    TestDoc* doc = NewNoteFile(Path("counts.quillbox"));
    ASSERT_TRUE(doc);
    const int32_t edited = StorePicture(doc, "edited.pict");
    const std::string otherPicture = "the other page's picture";
    const int32_t other = StorePicture(doc, "other.pict", otherPicture);
    ASSERT_NE(other, edited);
    ASSERT_TRUE(PageWithObject(doc, "Edited", edited));
    ASSERT_TRUE(PageWithObject(doc, "Other", other));
    const std::string otherPath = FileOf(doc, other);
    doc->GetNoteDataBase()->Flush();
    doc->GetNoteFile()->Flush();
    // The file as it is while open is a file that was not closed.
    namespace fs = std::filesystem;
    fs::copy_file(Path("counts.quillbox"), Path("crashed.quillbox"));
    fs::copy(Path("counts data"), Path("crashed data"));
    ASSERT_TRUE(doc->Close(false));
    {
        CNoteFile f;
        f.Init(false, true);
        f.SpecifyFileRef(RefOf(Path("counts.quillbox")));
        f.OpenNoteFile(false);
        f.GetObjectDB()->ResetRetainCounts();
        f.GetObjectDB()->Write();
        f.Close(true);
    }

    for (const char* name : { "counts.quillbox", "crashed.quillbox" }) {
        SCOPED_TRACE(name);
        doc = Reopen(name);
        ASSERT_TRUE(doc);
        EXPECT_EQ(RetainsOf(doc, edited), 1);
        EXPECT_EQ(RetainsOf(doc, other), 1);
        PageNamed(doc, "Edited")->MakeCurrent();
        doc->GetBody()->SetSelection(1, 1, false);
        Type(doc, "typed");
        ASSERT_TRUE(doc->Close(false));

        doc = Reopen(name);
        ASSERT_TRUE(doc);
        for (const auto& [page, picture] :
            { std::pair { "Edited", kPictureData }, std::pair { "Other", otherPicture } }) {
            bool own = false;
            EXPECT_EQ(ExportedPicture(PageNamed(doc, page), &own), picture) << page;
            EXPECT_TRUE(own) << page;
        }
        EXPECT_EQ(RetainsOf(doc, edited), 1);
        ASSERT_TRUE(doc->Close(false));
    }
    EXPECT_TRUE(Exists(otherPath));
}

TEST_F(UnusedObjectsTest, UndoingAStoredDeletionBringsThePictureBackWithItsFile)
{
    TestDoc* doc = NewNoteFile(Path("undo.quillbox"));
    ASSERT_TRUE(doc);
    CDBPage* page = PageWithPicture(doc);
    ASSERT_TRUE(page);
    page->MakeCurrent();
    CSteText* body = doc->GetBody();
    CEmbeddedObject* object = ObjectAt(body, 0);
    ASSERT_TRUE(object);
    const int32_t id = object->GetObjectID();
    const std::string path = FileOf(doc, id);

    body->SetSelection(0, 1, false);
    body->DoClipboardCommand(cmdClear);
    ASSERT_TRUE(doc->CommitPage(true));
    EXPECT_EQ(RetainsOf(doc, id), 0);
    app->HandleCommand(cmdUndo);
    object = ObjectAt(body, 0);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetObjectID(), id);
    EXPECT_TRUE(Exists(path));
    EXPECT_TRUE(object->HasFile());

    ASSERT_TRUE(doc->Close(false));
    EXPECT_TRUE(Exists(path));
    doc = Reopen("undo.quillbox");
    ASSERT_TRUE(doc);
    bool own = false;
    EXPECT_EQ(ExportedPicture(PicturedPage(doc), &own), kPictureData);
    EXPECT_TRUE(own);
}

TEST_F(UnusedObjectsTest, AnObjectOnTheClipboardPastesAfterItsPageWentAndLeavesItsDataThere)
{
    TestDoc* doc = NewNoteFile(Path("clip.quillbox"));
    ASSERT_TRUE(doc);
    CDBPage* page = PageWithPicture(doc);
    ASSERT_TRUE(page);
    CDBPage* first = doc->GetCurrentPage();
    page->MakeCurrent();
    CSteText* body = doc->GetBody();
    const int32_t id = ObjectAt(body, 0)->GetObjectID();
    const std::string path = FileOf(doc, id);
    body->SetSelection(0, 1, false);
    body->DoClipboardCommand(cmdCopy);
    first->MakeCurrent();
    DeletePage(doc, page);
    EXPECT_EQ(RetainsOf(doc, id), 0);

    body->SetSelection(0, 0, false);
    body->DoClipboardCommand(cmdPaste);
    CEmbeddedObject* pasted = ObjectAt(body, 0);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->GetObjectID(), id);
    EXPECT_TRUE(pasted->HasFile());
    // Pasted into a page that is stored: the picture stays over the close.
    ASSERT_TRUE(doc->Close(false));
    EXPECT_TRUE(Exists(path));

    // Copied with text, and then alone and cut: once the file closed, the clipboard has the
    // picture's data for every program, in 'SOUP' and under its kind.
    doc = Reopen("clip.quillbox");
    ASSERT_TRUE(doc);
    body = doc->GetBody();
    ASSERT_TRUE(ObjectAt(body, 0));
    body->SetSelection(1, 1, false);
    Type(doc, " and text");
    body->SetSelection(0, body->GetTextLength(), false);
    body->DoClipboardCommand(cmdCopy);
    ASSERT_TRUE(doc->Close(false));
    EXPECT_NE(ScrapData(FourCC("SOUP")).find(kPictureData), std::string::npos);
    doc = Reopen("clip.quillbox");
    ASSERT_TRUE(doc);
    body = doc->GetBody();
    body->SetSelection(0, 1, false);
    body->DoClipboardCommand(cmdCut);
    ASSERT_TRUE(doc->CommitPage(true));
    EXPECT_EQ(RetainsOf(doc, id), 0);
    ASSERT_TRUE(doc->Close(false));
    EXPECT_EQ(ScrapData(kPicture), kPictureData);
    // The clipboard's hold ends with the file's session: the next close deletes it.
    EXPECT_TRUE(Exists(path));
    doc = Reopen("clip.quillbox");
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->Close(false));
    EXPECT_FALSE(Exists(path));
}

// The objects copied from a note file that closed since: the clipboard's records name a store
// that is gone, and the picture comes from the data the clipboard was given as it closed.
TEST_F(UnusedObjectsTest, APictureCopiedFromAClosedNoteFilePastesFromItsData)
{
    TestDoc* source = NewNoteFile(Path("source.quillbox"));
    TestDoc* target = NewNoteFile(Path("target.quillbox"));
    ASSERT_TRUE(source && target && source != target);
    PageWithPicture(source)->MakeCurrent();
    CSteText* body = source->GetBody();
    body->SetSelection(0, body->GetTextLength(), false);
    body->DoClipboardCommand(cmdCopy);
    ASSERT_TRUE(source->Close(false));

    body = target->GetBody();
    body->SetSelection(0, 0, false);
    body->DoClipboardCommand(cmdPaste);
    CEmbeddedObject* pasted = ObjectAt(body, 0);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->GetStore(), Store(target));
    std::string path;
    ASSERT_TRUE(Store(target)->GetObjectFilePath(pasted->GetObjectID(), path));
    const Bytes file = ReadBytes(path);
    EXPECT_NE(std::string(file.begin(), file.end()).find(kPictureData), std::string::npos);
}

// A file that was not closed makes pages of the objects nothing refers to. When that recovery
// fails (here a page whose text is gone), the file closes again without them: their files stay
// for the next recovery.
TEST_F(UnusedObjectsTest, AFailedRecoveryLeavesTheObjectsItWouldHaveRecovered)
{
    TestDoc* doc = NewNoteFile(Path("lost.quillbox"));
    ASSERT_TRUE(doc);
    const int32_t lost = StorePicture(doc, "lost.pict", "a picture no page shows");
    const std::string path = FileOf(doc, lost);
    auto* textless = dynamic_cast<CDBNotePage*>(PageWithPicture(doc));
    ASSERT_TRUE(textless);
    const short key = textless->GetKey();
    doc->GetNoteDataBase()->Flush();
    doc->GetNoteFile()->Flush();
    // The file as it is while open is a file that was not closed.
    namespace fs = std::filesystem;
    fs::copy_file(Path("lost.quillbox"), Path("crashed.quillbox"));
    fs::copy(Path("lost data"), Path("crashed data"));
    ASSERT_TRUE(doc->Close(false));
    const std::string crashedPath = Path("crashed data/") + fs::path(path).filename().string();
    ASSERT_TRUE(Exists(crashedPath));
    {
        CNoteFile f;
        f.Init(false, true);
        f.SpecifyFileRef(RefOf(Path("crashed.quillbox")));
        f.OpenNoteFile(false);
        ASSERT_TRUE(f.NeedsRecovery());
        f.DeleteText(key);
        f.Close(true);
    }

    TestDoc* crashed = nullptr;
    EXPECT_NE(OpenNoteFile(Path("crashed.quillbox"), &crashed), noErr);
    EXPECT_FALSE(crashed);
    EXPECT_TRUE(Exists(crashedPath));
}

TEST_F(UnusedObjectsTest, AnEncipheredPagesPictureCountsWithoutThePassword)
{
    FixedPassword prompt;
    CPasswordPrompt* previous = GetPasswordPrompt();
    SetPasswordPrompt(&prompt);
    TestDoc* doc = NewNoteFile(Path("secret.quillbox"));
    ASSERT_TRUE(doc);
    doc->GetNoteDataBase()->ChangePassword();
    ASSERT_TRUE(doc->GetNoteFile()->HasPassword());
    CDBPage* page = PageWithPicture(doc);
    ASSERT_TRUE(page);
    page->SetEncrypted(true);
    doc->GetNoteDataBase()->Flush();
    const int32_t id = Store(doc)->Entries().back().id;
    ASSERT_TRUE(doc->Close(false));

    prompt.asked = 0;
    doc = Reopen("secret.quillbox");
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->GetNoteFile()->IsKeyAvailable());
    EXPECT_EQ(RetainsOf(doc, id), 1);
    const std::string path = FileOf(doc, id);
    ASSERT_TRUE(doc->Close(false));
    EXPECT_EQ(prompt.asked, 0);
    EXPECT_TRUE(Exists(path));
    SetPasswordPrompt(previous);
}

// A page whose object list cannot be read might name any object: nothing is purged while its
// file is open, not even an object nothing else refers to.
TEST_F(UnusedObjectsTest, APageWhoseListCannotBeReadKeepsEveryObject)
{
    struct Case {
        const char* name;
        uint16_t flags; // of the list's entry
        uint32_t length; // of the list's data, which is 8 bytes long
        bool purged;
    };
    for (const Case& c : { Case { "intact", 8, 8, true }, Case { "enciphered", 32, 8, false },
             Case { "cut off", 8, 4000, false } }) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".quillbox";
        TestDoc* doc = NewNoteFile(Path(file));
        ASSERT_TRUE(doc);
        const int32_t unused = StorePicture(doc, "unused.pict");
        const std::string path = FileOf(doc, unused);
        auto* page = dynamic_cast<CDBNotePage*>(PageWithObject(doc, "Listed", unused));
        ASSERT_TRUE(page);
        const short key = page->GetKey();
        ASSERT_TRUE(doc->Close(false));
        EXPECT_TRUE(Exists(path));
        {
            // The page's container: one 'SOUP' entry of 8 bytes that name no object.
            Bytes container = { 0, 1, 0, 0, 'S', 'O', 'U', 'P', 0, 0, 0, 20 };
            for (int i = 0; i < 4; ++i)
                container.push_back(uint8_t(c.length >> (24 - 8 * i)));
            container.insert(container.end(), { 0, 22, uint8_t(c.flags >> 8), uint8_t(c.flags) });
            container.resize(container.size() + 8, 0);
            CNoteFile f;
            f.Init(false, true);
            f.SpecifyFileRef(RefOf(Path(file)));
            f.OpenNoteFile(false);
            Handle h = nullptr;
            ASSERT_EQ(PtrToHand(container.data(), &h, long(container.size())), noErr);
            f.WriteExtText(key, h);
            DisposeHandle(h);
            f.Close(true);
        }
        doc = Reopen(file);
        ASSERT_TRUE(doc);
        EXPECT_EQ(RetainsOf(doc, unused), 0);
        ASSERT_TRUE(doc->Close(false));
        EXPECT_EQ(Exists(path), !c.purged);
    }
}

TEST_F(UnusedObjectsTest, AMediaPageInTheTrashKeepsItsObjectUntilTheTrashIsEmptied)
{
    TestDoc* doc = NewNoteFile(Path("media.quillbox"));
    ASSERT_TRUE(doc);
    const int32_t id = StorePicture(doc, "media.pict");
    const std::string path = FileOf(doc, id);
    CNoteDataBase* db = doc->GetNoteDataBase();
    CDBPage* media = db->NewMediaPage(db->GetNumEntries(), id, nullptr, false);
    ASSERT_TRUE(media);
    db->TrashEntry(db->IndexOfEntry(media), false);
    ASSERT_TRUE(doc->Close(false));
    doc = Reopen("media.quillbox");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(RetainsOf(doc, id), 1);

    doc->GetNoteDataBase()->GetTrash()->EmptyTrash();
    EXPECT_TRUE(Exists(path));
    ASSERT_TRUE(doc->Close(false));
    EXPECT_FALSE(Exists(path));
}

} // namespace
} // namespace apptest
