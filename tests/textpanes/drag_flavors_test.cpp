// Dropped items read back: flavours, names, dragged and promised files, and the item as
// flavoured text from its flavours or from the file it names.
#include "textpanes_fixture.h"

#include "database/FlavoredTextFile.h"
#include "platform/base/byteio.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "textpanes/DragFlavors.h"

#include <fstream>

namespace tptest {
namespace {

class DragFlavorsTest : public TextPanesTest {
protected:
    // The base class is set up first and torn down last, so the drag exists only while the rest of
    // the fixture stands. The folder is entered in the fixture's list of folders as well as kept
    // for the tests' own paths.
    void SetUp() override
    {
        TextPanesTest::SetUp();
        ASSERT_EQ(NewDrag(&drag), noErr);
        folder = TempFolder();
        folders.push_back(folder);
    }
    void TearDown() override
    {
        DisposeDrag(drag);
        TextPanesTest::TearDown();
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    void AddFile(DragItemRef item, const std::string& path)
    {
        qb::drag::HFSFlavorData hfs;
        // A failed assertion leaves only this helper: the item would then lack its file flavour
        // and the test would go on.
        ASSERT_TRUE(qb::drag::HFSFlavorForPath(path, hfs));
        auto bytes = qb::drag::WriteHFSFlavor(hfs);
        AddDragItemFlavor(drag, item, kDragFlavorTypeHFS, bytes.data(), Size(bytes.size()), 0);
    }
    static std::string Name(ConstStr255Param s)
    {
        // A Pascal string: byte 0 holds the length and the characters begin at byte 1.
        return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
    }
    DragRef drag = nullptr;
    std::string folder;
};

TEST_F(DragFlavorsTest, FlavoursAndNamesOfAnItem)
{
    AddDragItemFlavor(drag, 1, FourCC("TEXT"), "abc", 3, 0);
    AddDragItemFlavor(drag, 1, kFlavorTypeClippingFilename, "\4file", 5, 0);
    AddDragItemFlavor(drag, 1, kFlavorTypeClippingName, "\4clip", 5, 0);
    // The length byte says 9 but only five characters follow, so the name has to be cut to the
    // bytes present, giving "short".
    AddDragItemFlavor(drag, 2, kFlavorTypeClippingFilename, "\x09short", 6, 0); // length past its bytes
    AddFile(3, Write("named.txt", "x"));
    AddDragItemFlavor(drag, 4, FourCC("PICT"), nullptr, 0, 0); // a promise nobody keeps

    Handle h = DragGetFlavorHandle(drag, 1, FourCC("TEXT"));
    ASSERT_TRUE(h);
    EXPECT_EQ(BytesOf(h), (Bytes { 'a', 'b', 'c' }));
    DisposeHandle(h);
    EXPECT_EQ(DragGetFlavorHandle(drag, 1, FourCC("utxt")), nullptr);
    // No send procedure is set in this test, so the flavour without data yields no handle,
    // although DragHasFlavor still reports that the item carries it.
    EXPECT_EQ(DragGetFlavorHandle(drag, 4, FourCC("PICT")), nullptr);
    EXPECT_TRUE(DragHasFlavor(drag, 4, FourCC("PICT")));
    EXPECT_FALSE(DragHasFlavor(nullptr, 1, FourCC("TEXT")));

    Str255 name;
    DragGetItemName(drag, 1, name);
    EXPECT_EQ(Name(name), "clip"); // the clipping name before the file name
    DragGetItemName(drag, 2, name);
    EXPECT_EQ(Name(name), "short");
    DragGetItemName(drag, 3, name);
    EXPECT_EQ(Name(name), "named.txt"); // a file's own name first
    DragGetItemName(drag, 4, name);
    EXPECT_EQ(name[0], 0);
}

// The send procedure of a promised file: writes the file when its FSSpec is asked for.
std::string gPromisedPath;
// Runs when the data of a flavour added without bytes is requested. It answers for the promised
// file alone, with the file's FSSpec written field by field: volume, directory, then the whole
// name array.
OSErr KeepFilePromise(FlavorType type, void*, DragItemRef item, DragRef drag)
{
    if (type != kDragPromisedFlavor)
        return cantGetFlavorErr;
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before its FSSpec is made.
    std::ofstream(gPromisedPath) << "promised text";
    FSSpec spec;
    if (qb::files::MakeFSSpec(gPromisedPath, spec) != noErr)
        return cantGetFlavorErr;
    Bytes bytes;
    qb::ByteWriter w(bytes);
    w.u16(uint16_t(spec.vRefNum));
    w.u32(uint32_t(spec.parID));
    w.bytes(spec.name, sizeof spec.name);
    return SetDragItemFlavorData(drag, item, type, bytes.data(), Size(bytes.size()), 0);
}

TEST_F(DragFlavorsTest, APromisedFileIsMadeOnlyWhenItsFileIsAskedFor)
{
    gPromisedPath = folder + "/promised.txt";
    Bytes promise;
    // The promise record: file type, creator, Finder flags, and last the flavour under which the
    // file itself must be requested. That flavour is added below without data, which leaves it to
    // the send procedure.
    qb::ByteWriter w(promise);
    w.u32(FourCC("TEXT"));
    w.u32(FourCC("zMK7"));
    w.u16(0);
    w.u32(kDragPromisedFlavor);
    AddDragItemFlavor(drag, 1, kDragFlavorTypePromiseHFS, promise.data(), Size(promise.size()), 0);
    AddDragItemFlavor(drag, 1, kDragPromisedFlavor, nullptr, 0, 0);
    SetDragSendProc(drag, KeepFilePromise, nullptr);

    OSType type = 0, creator = 0;
    // Type and creator are read from the promise record alone, so asking for them must not create
    // the file.
    EXPECT_TRUE(DragGetFileTypeCreator(drag, 1, &type, &creator));
    EXPECT_EQ(type, FourCC("TEXT"));
    EXPECT_EQ(creator, FourCC("zMK7"));
    EXPECT_FALSE(std::filesystem::exists(gPromisedPath));

    // Making the text needs the file's contents, so this call requests the promised flavour and
    // KeepFilePromise writes the file.
    std::unique_ptr<CFlavoredText> text(MakeDragFlavoredData(drag, 1));
    ASSERT_TRUE(std::filesystem::exists(gPromisedPath));
    ASSERT_TRUE(dynamic_cast<CFlavoredTextFile*>(text.get()));
    bool isCopy = false;
    Handle h = text->GetTextHandle(&isCopy);
    ASSERT_TRUE(h);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "promised text");
    // Only a copy belongs to the caller; otherwise the handle stays with the text object.
    if (isCopy)
        DisposeHandle(h);
}

TEST_F(DragFlavorsTest, AnItemBecomesFlavouredTextFromItsFlavoursOrItsFile)
{
    AddDragItemFlavor(drag, 1, FourCC("TEXT"), "eight", 5, 0);
    // Four 16-bit characters with the high byte first. The zero bytes inside the literal are why
    // its size, 8, is given explicitly.
    AddDragItemFlavor(drag, 1, FourCC("utxt"), "\0w\0i\0d\0e", 8, 0);
    AddDragItemFlavor(drag, 2, FourCC("utxt"), "\0w", 2, 0);
    AddDragItemFlavor(drag, 3, FourCC("RTF "), "{\\rtf1 r}", 9, 0);
    AddFile(4, Write("page.html", "<html><body>web</body></html>"));
    // The signature is followed by 32 zero bytes, enough to be known as a picture and not as text,
    // so item 5 makes nothing.
    AddFile(5, Write("picture.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, '\0')));
    AddDragItemFlavor(drag, 6, FourCC("PICT"), "pict", 4, 0);

    struct Case {
        DragItemRef item;
        bool made, file, unicode;
    };
    for (const Case& c : { Case { 1, true, false, false }, Case { 2, true, false, true },
             Case { 3, true, false, false }, Case { 4, true, true, false }, Case { 5, false, false, false },
             Case { 6, false, false, false } }) {
        std::unique_ptr<CFlavoredText> text(MakeDragFlavoredData(drag, c.item));
        ASSERT_EQ(text != nullptr, c.made) << c.item;
        // Where nothing is made, the last two columns of the case have no meaning and are not
        // checked.
        if (!text)
            continue;
        EXPECT_EQ(dynamic_cast<CFlavoredTextFile*>(text.get()) != nullptr, c.file) << c.item;
        EXPECT_EQ(text->IsUnicode(), c.unicode) << c.item;
    }
    std::unique_ptr<CFlavoredText> both(MakeDragFlavoredData(drag, 1));
    bool isCopy = false;
    Handle h = both->GetTextHandle(&isCopy);
    // The text came from a flavour in the drag and not from a file, so the handle is a copy and
    // must be disposed of here.
    EXPECT_TRUE(isCopy);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "eight"); // the 8-bit text of the two
    DisposeHandle(h);
}

} // namespace
} // namespace tptest
