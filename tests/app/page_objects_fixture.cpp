/*
 * Builds pages whose text refers to a picture in their note file's object store, and reads such
 * pages back. The picture goes into the store as a file, the identifier it gets is written into a
 * stored object list, and that list travels as a flavor of the new page's text. Reading back takes
 * the identifier from the same place in the list, byte 24 of the record, so the writing and
 * reading sides must change together.
 */
#include "page_objects_fixture.h"

#include "database/FlavoredData.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/Topic.h"
#include "platform/memory/memory.h"
#include "platform/text/pstring.h"
#include "textpanes/ObjectList.h"
#include "textpanes/ObjectReference.h"

#include <algorithm>

namespace apptest {

const std::string kPictureData = "picture of the page";

namespace {

// Writes the highest byte first: 0x01020304 becomes 1, 2, 3, 4. The four bytes must already exist,
// as nothing is grown or checked.
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

} // namespace

uint32_t Get32(const Bytes& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | b[at + size_t(i)];
    return v;
}

// A null handle gives an empty result, so callers can test the size alone.
Bytes HandleBytes(Handle h)
{
    Bytes b;
    if (h) {
        b.assign(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + GetHandleSize(h));
        DisposeHandle(h);
    }
    return b;
}

Bytes StoredSoup(int32_t objectID)
{
    Bytes list(size_t(kObjectListHeader + kObjectReferenceLength), 0);
    Put32(list, 4, kObjectReferenceKind);
    Put32(list, 12, uint32_t(kObjectReferenceLength));
    // Filled in apart from the list so that its offsets count from the record's own start; it is
    // copied in behind the header at the end.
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

void PageObjectsTest::SetUp()
{
    AppTest::SetUp();
    previousServices = SetPageServices(&services);
    StartApp();
}

void PageObjectsTest::TearDown()
{
    AppTest::TearDown();
    SetPageServices(previousServices);
}

int32_t PageObjectsTest::StorePicture(TestDoc* doc, const std::string& fileName, const std::string& picture)
{
    const std::string path = Path(fileName);
    // The 19 bytes of kPictureData, for example, make a file of 531.
    Bytes file(512 + picture.size(), 0); // the picture file's header, then the picture
    std::copy(picture.begin(), picture.end(), file.begin() + 512);
    WriteBytes(path, file);
    const int32_t id = doc->GetNoteFile()->GetObjectDB()->AddFile(path);
    EXPECT_NE(id, -1);
    return id;
}

CDBPage* PageObjectsTest::PageWithObject(TestDoc* doc, const std::string& name, int32_t objectID)
{
    const Bytes soup = StoredSoup(objectID);
    // The space also ends the hex escape; without it the "be" of "beside" would be read as more
    // hex digits.
    CFlavoredMemoryText body("\x01 beside the text");
    body.AddFlavor(kStoredObjectListFlavor, soup.data(), soup.size());
    CNoteDataBase* db = doc->GetNoteDataBase();
    Str255 pageName;
    qb::text::PStrFromString(pageName, name);
    return db->NewPage(db->GetNumEntries(), nullptr, &body, pageName, 0);
}

// Entries count from 1, and the first match decides: if it is not a page, the result is null.
CDBPage* PageObjectsTest::PageNamed(TestDoc* doc, const std::string& wanted)
{
    CNoteDataBase* db = doc->GetNoteDataBase();
    for (int16_t i = 1; i <= db->GetNumEntries(); ++i) {
        Str255 name;
        db->GetEntry(i)->GetName(name);
        if (std::string(reinterpret_cast<char*>(name + 1), name[0]) == wanted)
            return dynamic_cast<CDBPage*>(db->GetEntry(i));
    }
    return nullptr;
}

// Makes two separate checks. ownObject is set from the first record alone, with the list's size
// tested before the identifier is read. The returned picture is everything after the 'SOUP'
// header, so it suits a page with one object; a short 'SOUP' or one whose first kind is not
// kPicture gives an empty string.
std::string PageObjectsTest::ExportedPicture(CDBPage* page, bool* ownObject)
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

} // namespace apptest
