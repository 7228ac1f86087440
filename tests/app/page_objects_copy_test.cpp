// A page with an embedded picture copied into another note file, with the page services the
// program installs: the copy names a picture of its own note file, which survives a save, close
// and reopen of both files, and the picture leaves in the page's 'SOUP' with its data.
#include "app_fixture.h"

#include "database/FlavoredData.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "platform/memory/memory.h"
#include "platform/text/pstring.h"
#include "textpanes/ObjectList.h"
#include "textpanes/ObjectReference.h"
#include "textpanes/ObjectSoupServices.h"

#include <algorithm>
#include <string>

namespace apptest {
namespace {

constexpr OSType kPicture = FourCC("PICT");
const std::string kPictureData = "picture of the page";

void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

uint32_t Get32(const Bytes& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | b[at + size_t(i)];
    return v;
}

Bytes HandleBytes(Handle h)
{
    Bytes b;
    if (h) {
        b.assign(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + GetHandleSize(h));
        DisposeHandle(h);
    }
    return b;
}

// A stored object list of one 'KVTO' record (stored form: store field 0) naming a picture.
Bytes StoredSoup(int32_t objectID)
{
    Bytes list(size_t(kObjectListHeader + kObjectReferenceLength), 0);
    Put32(list, 4, kObjectReferenceKind);
    Put32(list, 12, uint32_t(kObjectReferenceLength));
    Bytes record(list.begin() + kObjectListHeader, list.end());
    record[0] = 1; // version 257
    record[1] = 1;
    record[3] = uint8_t(kObjectReferenceNamesObject);
    Put32(record, 4, kPicture);
    Put32(record, 8, uint32_t(kObjectReferenceLength));
    Put32(record, 24, uint32_t(objectID));
    std::copy(record.begin(), record.end(), list.begin() + kObjectListHeader);
    return list;
}

class PageObjectsCopyTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        previousServices = SetPageServices(&services);
        StartApp();
    }
    void TearDown() override
    {
        AppTest::TearDown();
        SetPageServices(previousServices);
    }

    // A page of the document whose text holds a picture stored in its note file.
    CDBPage* PageWithPicture(TestDoc* doc)
    {
        const std::string path = Path("picture.pict");
        Bytes file(512 + kPictureData.size(), 0); // the picture file's header, then the picture
        std::copy(kPictureData.begin(), kPictureData.end(), file.begin() + 512);
        WriteBytes(path, file);
        const int32_t id = doc->GetNoteFile()->GetObjectDB()->AddFile(path);
        EXPECT_NE(id, -1);
        const Bytes soup = StoredSoup(id);
        CFlavoredMemoryText body("\x01 beside the text");
        body.AddFlavor(kStoredObjectListFlavor, soup.data(), soup.size());
        CNoteDataBase* db = doc->GetNoteDataBase();
        Str255 name;
        qb::text::PStrFromString(name, "Pictured");
        return db->NewPage(db->GetNumEntries(), nullptr, &body, name, 0);
    }

    // The page made by PageWithPicture in the document's top level; null when none.
    static CDBPage* PicturedPage(TestDoc* doc)
    {
        CNoteDataBase* db = doc->GetNoteDataBase();
        for (int16_t i = 1; i <= db->GetNumEntries(); ++i) {
            Str255 name;
            db->GetEntry(i)->GetName(name);
            if (std::string(reinterpret_cast<char*>(name + 1), name[0]) == "Pictured")
                return dynamic_cast<CDBPage*>(db->GetEntry(i));
        }
        return nullptr;
    }

    // The picture a page's text refers to, as its 'SOUP' gives it to other programs, and
    // whether its stored list names an object that has a file in the page's own store.
    static std::string ExportedPicture(CDBPage* page, bool* ownObject)
    {
        CFlavoredPage getter(page);
        bool isCopy = false;
        const Bytes stored = HandleBytes(getter.GetFlavorHandle(kStoredObjectListFlavor, &isCopy));
        std::string path;
        auto* store = dynamic_cast<CObjectDB*>(page->GetObjectDB());
        *ownObject = stored.size() >= size_t(kObjectListHeader + kObjectReferenceLength) && store
            && store->GetObjectFilePath(int32_t(Get32(stored, size_t(kObjectListHeader + 24))), path)
            && Exists(path);
        const Bytes soup = HandleBytes(getter.GetFlavorHandle(FourCC("SOUP"), &isCopy));
        if (soup.size() < size_t(kObjectListHeader) || Get32(soup, 4) != kPicture)
            return std::string();
        return std::string(soup.begin() + kObjectListHeader, soup.end());
    }

    CObjectSoupServices services;
    CPageServices* previousServices = nullptr;
};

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
