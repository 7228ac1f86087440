// What the tests of pages' embedded objects share: the page services the program installs, and
// pages whose text holds pictures stored in their note file's object store.
#pragma once

#include "app_fixture.h"

#include "database/Page.h"
#include "textpanes/ObjectSoupServices.h"

#include <cstdint>
#include <string>

namespace apptest {

constexpr OSType kPicture = FourCC("PICT");
extern const std::string kPictureData;

uint32_t Get32(const Bytes& b, size_t at);
// The handle's bytes; the handle is disposed.
Bytes HandleBytes(Handle h);
// A stored object list of one 'KVTO' record (stored form: store field 0) naming a picture.
Bytes StoredSoup(int32_t objectID);

class PageObjectsTest : public AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A picture file (a 512-byte header, then the picture) stored in the document's note
    // file; the object's identifier (shared by pictures of the same bytes).
    int32_t StorePicture(
        TestDoc* doc, const std::string& fileName, const std::string& picture = kPictureData);
    // A new page at the end of the document's top level whose text holds the object.
    static CDBPage* PageWithObject(TestDoc* doc, const std::string& name, int32_t objectID);
    // A page "Pictured" of the document whose text holds a picture stored in its note file.
    CDBPage* PageWithPicture(TestDoc* doc)
    {
        return PageWithObject(doc, "Pictured", StorePicture(doc, "picture.pict"));
    }
    // The page of that name in the document's top level; null when none.
    static CDBPage* PageNamed(TestDoc* doc, const std::string& name);
    static CDBPage* PicturedPage(TestDoc* doc) { return PageNamed(doc, "Pictured"); }
    // The picture a page's text refers to, as its 'SOUP' gives it to other programs, and
    // whether its stored list names an object that has a file in the page's own store.
    static std::string ExportedPicture(CDBPage* page, bool* ownObject);

    CObjectSoupServices services;
    CPageServices* previousServices = nullptr;
};

} // namespace apptest
