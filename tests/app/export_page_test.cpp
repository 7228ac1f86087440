// Exporting the shown page: UTF-8 plain text, RTF and the styled text file, each named with
// its extension and written beside the destination; an enciphered page only after the user
// confirms; a failed write keeps the old file; and the export dialog's choices.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/ExportDialog.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PasswordPrompt.h"
#include "database/Preferences.h"
#include "framework/FileSel.h"
#include "framework/UnicodeString.h"
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/forks.h"
#include "platform/navigation/nav_headless.h"
#include "platform/navigation/navigation.h"
#include "platform/scrap/flavor_mime.h"
#include "textpanes/SteText.h"

#include <cstring>
#include <filesystem>

namespace apptest {
namespace {

using qb::flavors::kRTF;
using qb::flavors::kText;

// The bytes go over as they are, with no decoding, so the encoding itself can be compared.
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Directory iteration has no fixed order, so the names are sorted to allow comparison with a
// literal list. Dot files are included, which lets a test notice a sidecar or a leftover temporary
// file.
std::vector<std::string> FolderItems(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Answers each password request with the same password and no dialog, so a test can encipher a
// page without a user.
class GivesPassword : public CPasswordPrompt {
public:
    bool AskPassword(bool, Str255 password) override
    {
        // A Pascal string: the length byte 6 and then six letters, seven bytes in all, so the
        // literal's closing null is not copied.
        std::memcpy(password, "\x06secret", 7);
        return true;
    }
    void ShowWrongPassword() override { }
};

class ExportPageTest : public AppTest {
protected:
    // The text is taken as 8-bit Roman bytes with an explicit length, where \r ends a line. The
    // tests call SetExport only after the application has started.
    TestDoc* StartWithText(const std::string& roman)
    {
        StartApp();
        TestDoc* doc = NewNoteFile(Path("notes.quillbox"));
        RunSteps(2);
        doc->GetBody()->SetTextBytes(roman.data(), long(roman.size()), false);
        return doc;
    }
    // ExportCurrentPage takes only a path; the type and creator reach it through these global
    // settings.
    static void SetExport(OSType type, OSType creator)
    {
        gPrefFile->settings.exportType = type;
        gPrefFile->settings.exportCreator = creator;
    }
};

} // namespace

// The literals here are split before the last "e" because it is a hex digit: written together,
// \x8Ee would be read as one escape.
TEST_F(ExportPageTest, PlainTextIsUtf8WithLineFeedsAndRtfAndStyledFilesGetTheirForms)
{
    // "Crème" and "brûlée" in the 8-bit Roman encoding, on two lines.
    TestDoc* doc = StartWithText("Cr\x8Fme\rbr\x9El\x8E"
                                 "e");
    // `chosen` is the name passed to the export and `written` the name expected on disk. `sidecar`
    // tells whether a companion file holding the type and creator is expected, as it is just for
    // the creator other than plain text.
    struct Row {
        OSType type, creator;
        std::string chosen, written;
        bool sidecar;
    } rows[] = {
        { kText, kPlainTextCreator, "plain", "plain.txt", false },
        { kText, kPlainTextCreator, "named.text", "named.text", false },
        { kRTF, kPlainTextCreator, "styled", "styled.rtf", false },
        { kText, FourCC("MSWD"), "classic", "classic.txt", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.written);
        SetExport(row.type, row.creator);
        ASSERT_TRUE(doc->ExportCurrentPage(Path(row.chosen)));
        ASSERT_TRUE(Exists(Path(row.written)));
        EXPECT_EQ(Exists(qb::forks::SidecarPath(Path(row.written))), row.sidecar);
        const std::string bytes = Text(ReadBytes(Path(row.written)));
        if (row.type == kRTF) {
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for the prefix.
            EXPECT_EQ(bytes.rfind("{\\rtf", 0), 0u);
        } else if (row.creator == kPlainTextCreator) {
            // Each accented letter becomes two bytes, for example 8F becomes C3 A8, and the
            // carriage return becomes a line feed.
            EXPECT_EQ(bytes,
                "Cr\xC3\xA8me\nbr\xC3\xBBl\xC3\xA9"
                "e");
        } else {
            EXPECT_EQ(bytes,
                "Cr\x8Fme\rbr\x9El\x8E"
                "e"); // the classic file keeps its own encoding
        }
    }
    // The whole folder is compared, so an extra sidecar or a leftover from any of the four exports
    // would fail here.
    EXPECT_EQ(FolderItems(folder),
        (std::vector<std::string> {
            "._classic.txt", "classic.txt", "named.text", "notes.quillbox", "plain.txt", "styled.rtf" }));
}

TEST(ExportPathFor, AddsTheExtensionOnlyWhereTheNameHasNone)
{
    // Only a dot inside the last path component, with something on both sides, counts as an
    // extension: the dot that starts ".hidden" and the one in the folder "d.x" do not.
    const struct {
        const char* chosen;
        OSType type;
        const char* expected;
    } cases[] = {
        { "/d/Page", kText, "/d/Page.txt" },
        { "/d/Page", kRTF, "/d/Page.rtf" },
        { "/d/Page.md", kText, "/d/Page.md" },
        { "/d/Page.", kText, "/d/Page.txt" }, // never "Page..txt"
        { "/d/.hidden", kRTF, "/d/.hidden.rtf" },
        { "/d.x/Page", kText, "/d.x/Page.txt" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportPathFor(c.chosen, c.type), c.expected) << c.chosen;
}

TEST_F(ExportPageTest, AnEncipheredPageIsExportedOnlyAfterTheUserConfirms)
{
    TestDoc* doc = StartWithText("secret plans");
    // After the start, which installs the program's own password dialog.
    GivesPassword prompt;
    // Kept so that it can be put back at the end; the replacement is a local object and must not
    // stay installed after the test.
    CPasswordPrompt* previous = GetPasswordPrompt();
    SetPasswordPrompt(&prompt);
    ASSERT_TRUE(doc->GetNoteFile()->ChangePassword());
    doc->GetCurrentPage()->SetEncrypted(true);
    SetExport(kText, kPlainTextCreator);
    // Counted from here, so that alerts raised during the setup do not matter.
    const size_t before = alerts.size();
    alertAnswer = 1; // Cancel
    EXPECT_FALSE(doc->ExportCurrentPage(Path("refused.txt")));
    EXPECT_FALSE(Exists(Path("refused.txt")));
    ASSERT_EQ(alerts.size(), before + 1);
    alertAnswer = 2; // Export
    EXPECT_TRUE(doc->ExportCurrentPage(Path("given.txt")));
    // The exported file holds the readable text, not the enciphered form.
    EXPECT_EQ(Text(ReadBytes(Path("given.txt"))), "secret plans");
    EXPECT_EQ(alerts.size(), before + 2);
    SetPasswordPrompt(previous);
}

TEST_F(ExportPageTest, AFailedWriteLeavesTheOldFileAsItWas)
{
    TestDoc* doc = StartWithText("new text");
    for (OSType type : { kText, kRTF }) {
        SetExport(type, kPlainTextCreator);
        // The name already has the extension for its type, so the export aims at this very file
        // and not at a new one beside it.
        const std::string path = Path(type == kRTF ? "old.rtf" : "old.txt");
        WriteBytes(path, { 'o', 'l', 'd' });
        // Set after the old file is in place, so that the failure falls on the export.
        qb::forks::FailNextWrites(1);
        EXPECT_THROW(doc->ExportCurrentPage(path), CException);
        EXPECT_EQ(Text(ReadBytes(path)), "old");
    }
    // No partial or temporary file is left beside the old ones.
    EXPECT_EQ(FolderItems(folder), (std::vector<std::string> { "notes.quillbox", "old.rtf", "old.txt" }));
}

TEST_F(ExportPageTest, TheDialogStartsFromTheSettingsAndStoresTheChoice)
{
    StartApp();
    SetExport(kText, FourCC("ABCD")); // not among the pop-up's creators
    gPrefFile->settings.exportOption = 1;
    // The save dialog's added items, in a dialog of their own as the dialog library makes it.
    qb::nav::CustomAreaHost host;
    host.open = [](Handle items, const Rect& area) -> WindowRef {
        // HandToHand replaces `copy` with a duplicate. The dialog owns its item list and
        // DisposeDialog frees it, so the caller's handle must not be given to it.
        Handle copy = items;
        HandToHand(&copy);
        DialogRef d = NewDialog(nullptr, &area, nullptr, false, plainDBox, nullptr, false, 0, copy);
        return d ? GetDialogWindow(d) : nullptr;
    };
    host.close = [](WindowRef w) { DisposeDialog(GetDialogFromWindow(w)); };
    qb::nav::SetCustomAreaHost(host);
    CFileSel selection;
    // Queued beforehand, because the dialog is answered within the ExportTextDialog call.
    qb::headless::ChooseInFileDialog({ Path("out") });
    Str255 name;
    const std::string title(40, 'T');
    name[0] = uint8_t(title.size());
    std::memcpy(name + 1, title.data(), title.size());
    ExportTextDialog(selection, nullptr, name, true);
    ExportDialogState& state = TheExportDialog();
    ASSERT_EQ(state.creators.size(), 3u);
    // ABCD matches none of the listed creators, so the dialog falls back to its "other" item and
    // keeps the code there.
    EXPECT_EQ(state.choice, ExportDialogState::kOtherCreator);
    EXPECT_EQ(state.popupItem, state.OtherItem());
    EXPECT_EQ(state.otherCreator, FourCC("ABCD"));
    auto shown = qb::headless::FileDialogsShown();
    ASSERT_EQ(shown.size(), 1u);
    // The 40-letter title is cut to 31 characters.
    EXPECT_EQ(shown[0].saveName, std::string(31, 'T'));
    EXPECT_EQ(gPrefFile->settings.exportCreator, FourCC("ABCD"));
    qb::nav::SetCustomAreaHost({});

    // The last item, cancelled, changes nothing; two characters typed become the creator
    // followed by two spaces.
    const short f = 1;
    // Items are numbered from `f`: here 0 is plain text, 4 RTF, 5 the other creator and 6 the
    // option.
    ExportOptionHit(f + 0, nullptr, f, state);
    ASSERT_EQ(state.choice, ExportDialogState::kPlainText);
    // Keys are queued before the hit that opens the prompt reading them.
    qb::headless::KeyDownChar(kVK_Escape, 27);
    ExportOptionHit(f + 5, nullptr, f, state);
    EXPECT_EQ(state.choice, ExportDialogState::kPlainText);
    EXPECT_EQ(state.otherCreator, FourCC("ABCD"));
    // Four deletes clear the old creator, ABCD, which the cancelled prompt left in place.
    for (int i = 0; i < 4; ++i)
        qb::headless::KeyDownChar(kVK_Delete, 8);
    qb::headless::KeyDownChar(0, 'X');
    qb::headless::KeyDownChar(0, 'Y');
    qb::headless::KeyDownChar(kVK_Return, 13);
    ExportOptionHit(f + 5, nullptr, f, state);
    EXPECT_EQ(state.choice, ExportDialogState::kOtherCreator);
    EXPECT_EQ(state.otherCreator, FourCC("XY  "));
    ExportOptionHit(f + 6, nullptr, f, state);
    // The option started as 1, so one hit turns it off.
    EXPECT_FALSE(state.option);
    ExportOptionHit(f + 4, nullptr, f, state);
    EXPECT_EQ(state.choice, ExportDialogState::kRTF);
    ExportOptionHit(f + 7, nullptr, f, state); // not one of the items
    EXPECT_EQ(state.choice, ExportDialogState::kRTF);
}

TEST_F(ExportPageTest, SaveAsOffersThePagesTitleAsTheFileName)
{
    TestDoc* doc = StartWithText("Words");
    CGeneralText* title = doc->GetTitleField();
    ASSERT_NE(title, nullptr);
    const std::string name = "A page whose title is longer than a file name";
    title->SetTextBytes(name.data(), long(name.size()), false);
    // Cancelling is enough: the offered name is recorded when the dialog is shown, and the
    // selection stays invalid.
    qb::headless::CancelFileDialog();
    CFileSel selection;
    doc->AskSaveFile(selection);
    EXPECT_FALSE(selection.IsValid());
    auto shown = qb::headless::FileDialogsShown();
    ASSERT_EQ(shown.size(), 1u);
    // The 45-character title is offered as "A page whose title is longer th".
    EXPECT_EQ(shown[0].saveName, name.substr(0, 31));
}

} // namespace apptest
