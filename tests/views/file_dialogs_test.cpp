// File selections: the open and save dialogs answered on the headless backend, the remembered
// location, custom areas, and selections of files that do not exist yet.
#include "framework/File.h"
#include "framework/FileSel.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "platform/navigation/nav_headless.h"
#include "support/temp_folder.h"
#include "views_fixture.h"

#include <filesystem>
#include <fstream>

namespace {

using vtest::ViewsTest;

// Gives each test a folder with "first", which holds a.txt, and an empty "second". Answers are
// queued on the headless backend before a dialog is opened, and FileDialogsShown afterwards tells
// what each dialog was given.
class FileDialogs : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        ASSERT_TRUE(folder.Made());
        std::filesystem::create_directories(dir + "/first");
        std::filesystem::create_directories(dir + "/second");
        std::ofstream(dir + "/first/a.txt") << "a";
        // Queued answers and the list of shown dialogs live outside the fixture, so they are reset
        // on both sides of a test.
        qb::headless::ResetFileDialogs();
    }
    void TearDown() override
    {
        qb::headless::ResetFileDialogs();
        ViewsTest::TearDown();
    }
    static std::string PathOf(CFileSel& sel) { return sel.GetFileRef().GetPath(); }
    static CString U(const char* s)
    {
        CString c;
        c.AssignUTF8(s);
        return c;
    }
    // Must stay declared before dir, which is initialised from it.
    qb::test::TempFolder folder { "dialogs" };
    std::string dir = folder.Path();
};

struct Hits {
    std::vector<short> items;
    short firstItem = 0;
};
// The routine handed to PutFile. The data pointer is the Hits the test passed along with it, which
// has to live until the dialog is done.
void RecordHit(short item, DialogRecord*, short first, void* data)
{
    auto* hits = static_cast<Hits*>(data);
    hits->items.push_back(item);
    hits->firstItem = first;
}

} // namespace

TEST_F(FileDialogs, TheNextOpenDialogStartsWhereTheLastChoiceWas)
{
    const OSType types[] = { FourCC("TEXT"), FourCC("zNDB") };
    {
        // This selection is destroyed at the end of the block, so whatever the next one starts
        // with was remembered outside the object.
        CFileSel sel;
        qb::headless::ChooseInFileDialog({ dir + "/first/a.txt" });
        sel.ChooseFile(types, 2, false);
        ASSERT_TRUE(sel.IsValid());
        EXPECT_EQ(PathOf(sel), dir + "/first/a.txt");
        EXPECT_EQ(sel.GetFileType(), FourCC("TEXT"));
    }
    CFileSel next;
    // A new selection already refers to the remembered file before any dialog is shown.
    EXPECT_EQ(next.GetKind(), CFileSel::kTypeFileRef);
    qb::headless::CancelFileDialog();
    next.ChooseFile(types, 2, false);
    // Cancelling makes this selection invalid, even though it began with a usable file.
    EXPECT_FALSE(next.IsValid()); // cancelled
    auto shown = qb::headless::FileDialogsShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].types, (std::vector<OSType> { FourCC("TEXT"), FourCC("zNDB") }));
    EXPECT_EQ(shown[1].folder, dir + "/first");

    // The cancel left the remembered selection alone.
    CFileSel after;
    EXPECT_EQ(PathOf(after), dir + "/first/a.txt");
}

TEST_F(FileDialogs, ASaveReplyNamesAFileThatMayNotExistYet)
{
    CFileSel sel;
    qb::headless::ChooseInFileDialog({ dir + "/second/New note" });
    sel.PutFileDefault(nullptr, U("Untitled"), FourCC("zNDB"));
    ASSERT_TRUE(sel.IsValid());
    EXPECT_TRUE(sel.IsSave());
    CFileRef ref = sel.GetFileRef();
    // Choosing a name creates nothing on disk; the file first appears with CreateFile below.
    EXPECT_FALSE(ref.Exists());
    EXPECT_EQ(ref.GetPath(), dir + "/second/New note");

    CDataFile file;
    // A file object accepts a selection whose file is missing and still reports its name.
    file.SpecifyFileSel(sel);
    EXPECT_FALSE(file.Exists());
    CString name;
    file.GetNameString(name);
    EXPECT_EQ(name.GetUTF8(), "New note");
    file.CreateFile(FourCC("zMK7"), FourCC("TEXT"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/second/New note"));

    // A new selection starts in the folder of that save.
    CFileSel next;
    qb::headless::CancelFileDialog();
    next.PutFileDefault(nullptr, U("Other"), FourCC("zNDB"));
    auto shown = qb::headless::FileDialogsShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].saveName, "Untitled");
    // The folder is remembered from the save reply, not from the earlier setup.
    EXPECT_EQ(shown[1].folder, dir + "/second");
    EXPECT_FALSE(shown[1].customArea);
}

TEST_F(FileDialogs, ACustomAreaWithoutItsDialogTemplateIs400By40)
{
    vtest::TestResources resources;
    // One static text item: no "DLOG" of this number.
    resources.Add(FourCC("DITL"), 700,
        { 0x00, 0x00, 0, 0, 0, 0, 0, 10, 0, 10, 0, 20, 0, 100, 0x08, 4, 'T', 'y', 'p', 'e' });
    // A host for the items, as the dialog library gives one: a dialog of the item list.
    qb::nav::CustomAreaHost host;
    host.open = [](Handle items, const Rect& area) -> WindowRef {
        Handle copy = items;
        // HandToHand puts a new handle in copy. The dialog takes over the item list it is given
        // and frees it when disposed, so it must not get the caller's own handle.
        HandToHand(&copy);
        DialogRef d = NewDialog(nullptr, &area, nullptr, false, plainDBox, nullptr, false, 0, copy);
        return d ? GetDialogWindow(d) : nullptr;
    };
    host.close = [](WindowRef w) { DisposeDialog(GetDialogFromWindow(w)); };
    qb::nav::SetCustomAreaHost(host);
    Hits hits;
    CFileSel sel;
    // The second list is the clicks made in the custom area before the reply: one, on item 1.
    qb::headless::ChooseInFileDialog({ dir + "/second/x" }, { 1 });
    sel.PutFile(nullptr, U("x"), FourCC("TEXT"), FourCC("zMK7"), 700, RecordHit, &hits);
    auto shown = qb::headless::FileDialogsShown();
    ASSERT_EQ(shown.size(), 1u);
    // With no template to give a size, the area falls back to 400 by 40, whatever its items would
    // need.
    EXPECT_EQ(shown[0].customRect.right - shown[0].customRect.left, 400);
    EXPECT_EQ(shown[0].customRect.bottom - shown[0].customRect.top, 40);
    EXPECT_TRUE(shown[0].customArea);
    // The routine hears the start, then the click, with the number of the first custom item.
    EXPECT_EQ(hits.items, (std::vector<short> { -1, 1 }));
    EXPECT_EQ(hits.firstItem, 1);
    EXPECT_TRUE(sel.IsValid());
    // The host is global, so an empty one is put back for the tests that follow.
    qb::nav::SetCustomAreaHost({});
}
