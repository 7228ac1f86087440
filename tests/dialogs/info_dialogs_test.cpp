// The database information dialog and the static dialogs built from their resources: the
// version, name, dates and two-line path of a note file, and the items of the about box, the
// updates page and the spelling services page.
#include "dialog_library_fixture.h"

#include "dialogs/DBInfoDialog.h"
#include "dialogs/DialogItemText.h"
#include "dialogs/InfoDialogs.h"
#include "framework/FileRef.h"
#include "platform/files/dates.h"
#include "platform/files/files.h"
#include "support/old_note_file_builder.h"
#include "support/temp_folder.h"
#include "views/PDialogText.h"

using namespace vtest;

namespace {

// Fills the information dialogs without showing them and reads the items back as UTF-8 text or as
// panes, so the expected strings are the exact wording a user would see. One test takes its data
// from an old-format file written to a temporary folder instead of a hand-made record. The last
// one runs the about box modally, with the key press that closes it arranged beforehand.
class InfoDialogsTest : public DialogLibraryTest { };

} // namespace

TEST_F(InfoDialogsTest, DatabaseInfoShowsVersionNameDatesAndPath)
{
    NoteFileInfo info;
    // The high byte is the major version and the two low hex digits are the minor and the fix
    // number. A fix number of 0 is dropped, so 0x0210 shows as 2.1 and 0x0207 as 2.0.7.
    info.version = 0x0210;
    info.name = "R\xC3\xA9sum\xC3\xA9s.quillbox";
    info.path = "/home/ann/a-folder-with-a-name-far-too-long-for-one-line-of-this-dialog/"
                "R\xC3\xA9sum\xC3\xA9s.quillbox";
    info.created = uint32_t(qb::dates::k2000From1904 + 86400 * 40); // 2000-02-10
    auto* dialog = new CDlogDBInfo;
    dialog->InitWithInfo(nullptr, info);
    EXPECT_EQ(ItemTextUTF8(dialog, kDBInfoVersionItem), "2.1");
    EXPECT_EQ(ItemTextUTF8(dialog, kDBInfoNameItem), info.name);
    EXPECT_EQ(ItemTextUTF8(dialog, kDBInfoCreatedItem), "2/10/00"); // the short date
    EXPECT_EQ(ItemTextUTF8(dialog, kDBInfoModifiedItem), "unknown"); // a date of 0 leaves it
    // The item holds two lines parted by a carriage return: the folder, cut short with ".../" when
    // too long, and then the file name in full.
    std::string path = ItemTextUTF8(dialog, kDBInfoPathItem);
    size_t cr = path.find('\r');
    ASSERT_NE(cr, std::string::npos) << path;
    EXPECT_EQ(path.substr(0, 10), "/home/ann/");
    EXPECT_NE(path.find(".../\r"), std::string::npos) << path;
    EXPECT_EQ(path.substr(cr + 1), "R\xC3\xA9sum\xC3\xA9s.quillbox");
    delete dialog;

    info.version = 0x0207;
    info.path = "/tmp/x.quillbox";
    dialog = new CDlogDBInfo;
    dialog->InitWithInfo(nullptr, info);
    EXPECT_EQ(ItemTextUTF8(dialog, kDBInfoVersionItem), "2.0.7");
    // A path that would fit on one line is still broken after its last slash.
    EXPECT_EQ(ItemTextUTF8(dialog, kDBInfoPathItem), "/tmp/\rx.quillbox");
    delete dialog;
}

TEST_F(InfoDialogsTest, AClosedFileOfTheOlderFormatGivesItsOwnVersionNameAndDates)
{
    qb::test::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const std::string path = folder.Path() + "/Old Notes";
    oldtest::WriteOldNoteFile(path, { { FourCC("WSiz"), 400, oldtest::OldWindowRecord(12, 56, true) } });
    FSRef folderRef;
    // The reference names the folder, and the file is given by its leaf name within it. The path
    // expected below is the two joined again.
    ASSERT_EQ(qb::files::MakeFSRef(folder.Path(), folderRef), noErr);
    CString leaf;
    leaf.AssignUTF8("Old Notes");
    const NoteFileInfo info = ClosedNoteFileInfo(CFileRef(folderRef, leaf));
    // In the digit layout above, 0x120 reads as version 1.2.
    EXPECT_EQ(info.version, 0x120); // version 12 of the window record
    EXPECT_EQ(info.name, "Old Notes");
    EXPECT_EQ(info.path, path);
    // The file has only just been written, so its time can't be known exactly and any nonzero date
    // will do.
    EXPECT_GT(info.modified, 0u);
}

TEST_F(InfoDialogsTest, StaticDialogsSetUpTheirItems)
{
    auto* about = new CDlogAbout;
    about->Init(nullptr);
    EXPECT_EQ(ItemTextUTF8(about, 8), "Quillbox");
    auto* picture = dynamic_cast<CPane*>(about->FindViewByID(kAboutIconItem));
    // The cast gives null for a missing item or one of another class, and the test must stop
    // before it is used.
    ASSERT_NE(picture, nullptr);
    short w = 0, h = 0;
    picture->GetSize(w, h);
    EXPECT_EQ(w, 130);
    EXPECT_EQ(h, 130);
    EXPECT_EQ(picture->CountSubviews(), 1); // the application's picture
    delete about;

    auto* updates = new CDlogUpdates;
    updates->Init(nullptr);
    auto* frame = dynamic_cast<CPane*>(updates->FindViewByID(kUpdatesPictureItem));
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(dynamic_cast<CPictureBorder*>(frame->GetBorder()), nullptr);
    EXPECT_NE(ItemTextUTF8(updates, 6).find("opens no connection"), std::string::npos);
    delete updates;

    auto* words = new CDlogWordInfo;
    words->Init(nullptr);
    EXPECT_FALSE(ItemTextUTF8(words, 5).empty());
    delete words;
}

TEST_F(InfoDialogsTest, AboutBoxRunsModallyAndCloses)
{
    // Arranged before the call because ShowAboutBox returns only once the box has been closed.
    Then([] { PressReturn(); });
    ShowAboutBox();
    EXPECT_EQ(CPDLOGDialog::OpenDialogs()->GetNumItems(), 0);
}
