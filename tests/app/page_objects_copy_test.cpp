// A page with an embedded picture copied into another note file, with the page services the
// program installs: the copy names a picture of its own note file, which survives a save, close
// and reopen of both files, and the picture leaves in the page's 'SOUP' with its data.
#include "page_objects_fixture.h"

#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/Topic.h"

namespace apptest {
namespace {

class PageObjectsCopyTest : public PageObjectsTest { };

TEST_F(PageObjectsCopyTest, APictureCopiedIntoAnotherNoteFileStaysAfterSavesAndReopening)
{
    TestDoc* source = NewNoteFile(Path("source.quillbox"));
    TestDoc* target = NewNoteFile(Path("target.quillbox"));
    ASSERT_TRUE(source && target && source != target);
    CDBPage* page = PageWithPicture(source);
    ASSERT_TRUE(page);
    bool own = false;
    EXPECT_EQ(ExportedPicture(page, &own), kPictureData);
    EXPECT_TRUE(own);

    CNoteDataBase* db = target->GetNoteDataBase();
    auto* copy = dynamic_cast<CDBPage*>(db->InsertCopyOf(db->GetNumEntries(), page, false));
    ASSERT_TRUE(copy);
    EXPECT_EQ(ExportedPicture(copy, &own), kPictureData);
    EXPECT_TRUE(own);

    // Both files saved, closed and opened again: neither picture went.
    ASSERT_TRUE(source->Close(false));
    ASSERT_TRUE(target->Close(false));
    for (const char* name : { "source.quillbox", "target.quillbox" }) {
        SCOPED_TRACE(name);
        TestDoc* doc = nullptr;
        ASSERT_EQ(OpenNoteFile(Path(name), &doc), noErr);
        CDBPage* pictured = PicturedPage(doc);
        ASSERT_TRUE(pictured);
        EXPECT_EQ(ExportedPicture(pictured, &own), kPictureData);
        EXPECT_TRUE(own);
        ASSERT_TRUE(doc->Close(false));
    }
}

TEST_F(PageObjectsCopyTest, DeletingAPicturePageKeepsThePicturesInTheText)
{
    TestDoc* doc = NewNoteFile(Path("pictures.quillbox"));
    ASSERT_TRUE(doc);
    CDBPage* page = PageWithPicture(doc);
    ASSERT_TRUE(page);
    const std::string path = Path("own page.pict");
    WriteBytes(path, Bytes(600, 7));
    CNoteDataBase* db = doc->GetNoteDataBase();
    const int32_t id = doc->GetNoteFile()->GetObjectDB()->AddFile(path);
    CDBPage* media = db->NewMediaPage(db->GetNumEntries(), id, nullptr, false);
    ASSERT_TRUE(media);
    db->TrashEntry(db->IndexOfEntry(media), false);
    ASSERT_EQ(db->GetTrashDataBase()->GetNumEntries(), 1);
    db->GetTrashDataBase()->GetEntry(1)->DeleteData();
    ASSERT_TRUE(doc->Close(false));

    ASSERT_EQ(OpenNoteFile(Path("pictures.quillbox"), &doc), noErr);
    db = doc->GetNoteDataBase();
    CDBPage* pictured = PicturedPage(doc);
    ASSERT_TRUE(pictured);
    bool own = false;
    EXPECT_EQ(ExportedPicture(pictured, &own), kPictureData);
    EXPECT_TRUE(own);
}

} // namespace
} // namespace apptest
