// Copy, cut and paste through the program's clipboard: a selection with an object leaves its
// object flavours private and promises what other programs read of it, each promise kept at
// once when the object store is about to lose the objects; plain copy; pasting other
// programs' text and RTF.
#include "textpanes_fixture.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/scrap/headless_clipboard.h"
#include "textengine/textengine.h"
#include "textpanes/ObjectList.h"
#include "textpanes/ObjectReference.h"

#include <filesystem>
#include <set>

namespace tptest {
namespace {

std::set<std::string> FlavorsOnScrap()
{
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    UInt32 count = 0;
    GetScrapFlavorCount(scrap, &count);
    std::vector<ScrapFlavorInfo> info(count);
    GetScrapFlavorInfoList(scrap, &count, info.data());
    std::set<std::string> names;
    for (const ScrapFlavorInfo& i : info) {
        std::string s;
        for (int k = 3; k >= 0; --k)
            s += char(i.flavorType >> (8 * k));
        names.insert(s);
    }
    return names;
}

class ScrapExportTest : public TextPanesTest {
protected:
    void SetUp() override
    {
        TextPanesTest::SetUp();
        folders.push_back(TempFolder());
        std::filesystem::create_directories(folders.back() + "/objects");
        store = new TestObjectDB(folders.back() + "/objects");
        pane = MakePane();
        pane->SetObjectStore(store);
        InstallReferenceHandlers(pane->GetEngine());
        // A small picture, kept by the store as a picture file.
        Rect frame { 0, 0, 20, 30 };
        PicHandle pic = OpenPicture(&frame);
        PaintRect(&frame);
        ClosePicture();
        picture = BytesOf(reinterpret_cast<Handle>(pic));
        KillPicture(pic);
        Bytes file(512 + picture.size(), 0);
        std::copy(picture.begin(), picture.end(), file.begin() + 512);
        objectID = store->AddBytes(file, ".pict");
        ASSERT_NE(objectID, -1);
        // "ab", the object, "c".
        pane->SetTextBytes("abc", 3, false);
        pane->SetSelection(2, 2, false);
        Handle record = HandleOf(ReferenceRecord(FourCC("PICT"), objectID, 0));
        ASSERT_EQ(SteInsertObject(kObjectReferenceKind, record, Point { 0, 0 }, pane->GetEngine()), noErr);
    }
    void TearDown() override
    {
        delete store;
        TextPanesTest::TearDown();
    }
    TestObjectDB* store = nullptr;
    CSteText* pane = nullptr;
    int32_t objectID = -1;
    Bytes picture;
};

TEST_F(ScrapExportTest, CopyingASelectionWithAnObjectKeepsItsFlavoursPrivateAndPromisesTheRest)
{
    pane->SetSelection(0, 4, false);
    pane->DoClipboardCommand(cmdCopy);
    Bytes text, stored;
    ScrapFlavorFlags flags = 0;
    ASSERT_TRUE(ScrapHas(FourCC("TEXT"), &text));
    EXPECT_EQ(text, (Bytes { 'a', 'b', 1, 'c' }));
    ASSERT_TRUE(ScrapHas(kStoredObjectListFlavor, &stored, &flags));
    EXPECT_TRUE(flags & kScrapFlavorMaskSenderOnly);
    EXPECT_EQ(qb::ByteReader(stored.data(), 4).s32(), 2); // the object's offset
    EXPECT_EQ(qb::ByteReader(stored.data() + 4, 4).u32(), kObjectReferenceKind);
    EXPECT_EQ(clipboard->PendingPromiseCount(), 2); // 'SOUP' and 'RTF '
    for (const std::string& target : qb::scrap::headless::OfferedTargets())
        EXPECT_EQ(target.find("4b56"), std::string::npos) << target; // no 'KVSO' or 'KVTO' leaves

    // The store is about to lose its objects: both promises are kept at once.
    int32_t all = -1;
    store->BroadcastChange(kObjectDeletedNotice, &all);
    EXPECT_EQ(clipboard->PendingPromiseCount(), 0);
    Bytes soup, rtf;
    ASSERT_TRUE(ScrapHas(FourCC("SOUP"), &soup));
    ASSERT_GE(soup.size(), 24u);
    EXPECT_EQ(qb::ByteReader(soup.data() + 4, 4).u32(), FourCC("PICT"));
    EXPECT_EQ(Bytes(soup.begin() + 24, soup.end()), picture);
    ASSERT_TRUE(ScrapHas(FourCC("RTF "), &rtf));
    EXPECT_EQ(std::string(rtf.begin(), rtf.begin() + 5), "{\\rtf");
}

TEST_F(ScrapExportTest, CopyingOneObjectPromisesItsDataUnderItsKind)
{
    pane->SetSelection(2, 3, false);
    pane->DoClipboardCommand(cmdCopy);
    Bytes record, size;
    ScrapFlavorFlags flags = 0;
    ASSERT_TRUE(ScrapHas(kObjectReferenceKind, &record, &flags));
    EXPECT_TRUE(flags & kScrapFlavorMaskSenderOnly);
    EXPECT_EQ(qb::ByteReader(record.data() + 28, 4).u32(), ObjectStoreID(store)); // the live store
    ASSERT_TRUE(ScrapHas(kObjectSizeFlavor, &size, &flags));
    EXPECT_EQ(size, (Bytes { 0, 20, 0, 30 }));
    EXPECT_EQ(clipboard->PendingPromiseCount(), 2); // 'PICT' and 'RTF '

    store->BroadcastChange(kObjectDeletedNotice, &objectID);
    EXPECT_EQ(clipboard->PendingPromiseCount(), 0);
    Bytes data;
    ASSERT_TRUE(ScrapHas(FourCC("PICT"), &data));
    EXPECT_EQ(data, picture);
}

TEST_F(ScrapExportTest, APlainCopyLeavesOnlyText)
{
    pane->SetSelection(0, 4, false);
    pane->DoClipboardCommand(cmdPlainCopy);
    EXPECT_EQ(FlavorsOnScrap(), (std::set<std::string> { "TEXT" })); // with 'utxt' when the engine puts it
    EXPECT_EQ(clipboard->PendingPromiseCount(), 0);
}

TEST_F(ScrapExportTest, PastingAnotherProgramsTextAndRTF)
{
    struct Case {
        const char* name;
        qb::scrap::headless::Contents contents;
        std::string text;
        bool bold;
    };
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const Case cases[] = {
        { "text", { { "text/plain;charset=utf-8", bytes("one\ntwo") } }, "one\rtwo", false },
        { "RTF", { { "text/rtf", bytes("{\\rtf1\\ansi {\\b bold} plain}") } }, "bold plain", true },
        { "RTF beside text",
            { { "text/plain;charset=utf-8", bytes("bold plain") },
                { "text/rtf", bytes("{\\rtf1\\ansi {\\b bold} plain}") } },
            "bold plain", true },
    };
    for (const Case& c : cases) {
        CSteText* target = MakePane();
        target->MakeActive();
        qb::scrap::headless::SetForeignContents(c.contents);
        clipboard->ResumeDirectors();
        target->DoClipboardCommand(cmdPaste);
        Handle h = target->CopyTextRange(0, target->GetTextLength());
        EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), c.text) << c.name;
        DisposeHandle(h);
        target->SetSelection(0, 4, false);
        short mode = kStyleFace;
        TextStyleRecord style;
        target->GetContinuousStyle(mode, style);
        EXPECT_EQ((style.tsFace & bold) != 0, c.bold) << c.name;
        EXPECT_TRUE(director->IsDirty()) << c.name;
        director->SetDirty(false);
    }
}

// Another program can take the clipboard while this one stays in front (no suspend and resume
// between): a paste then takes its text, not what this program copied before.
TEST_F(ScrapExportTest, APasteTakesWhatAnotherProgramCopiedWhileThisOneWasInFront)
{
    pane->SetSelection(0, 4, false);
    pane->DoClipboardCommand(cmdCopy);
    ASSERT_GT(clipboard->PendingPromiseCount(), 0);
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    qb::scrap::headless::SetForeignContents({ { "text/plain;charset=utf-8", bytes("new plain") },
        { "text/rtf", bytes("{\\rtf1\\ansi {\\b new} plain}") } });
    CSteText* target = MakePane();
    target->MakeActive();
    target->DoClipboardCommand(cmdPaste);
    Handle h = target->CopyTextRange(0, target->GetTextLength());
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "new plain");
    DisposeHandle(h);
    target->SetSelection(0, 3, false);
    short mode = kStyleFace;
    TextStyleRecord style;
    target->GetContinuousStyle(mode, style);
    EXPECT_TRUE(style.tsFace & bold);
    EXPECT_EQ(clipboard->PendingPromiseCount(), 0); // the records of the old copy went with it
}

} // namespace
} // namespace tptest
