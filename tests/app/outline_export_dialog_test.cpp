// The outline's exports ask in the export dialog: its format choice and names box decide what
// the combined export and the page exports write, and its dialogs open where the last page
// export was confirmed, whatever other save dialogs chose in between.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "browser/Browser.h"
#include "browser/BrowserContextMenu.h"
#include "database/DataBase.h"
#include "database/FlavoredData.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PageLayout.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/navigation/nav_headless.h"
#include "platform/scrap/flavor_mime.h"
#include "platform/text/pstring.h"
#include "rtf/rtf.h"
#include "textengine/storage/lookups.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/ObjectSoupServices.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace apptest {
namespace {

using qb::flavors::kRTF;
using qb::flavors::kText;

// The items added to the save dialog, numbered from 1.
constexpr short kPlainItem = 1, kRTFItem = 2, kNamesBox = 7;

// The bytes become characters one for one with no decoding, so expected values spell out the
// file's own encoding: è is \xC3\xA8 in a plain text export.
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Gives each test a new note file with the pages One and Two. A test first puts the dialog's
// starting choice in the preferences with StartFrom, then scripts the answer with
// ChooseInFileDialog, and only then calls Run, since the command opens the dialog and needs its
// answer waiting.
class OutlineExportDialog : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        previousServices = SetPageServices(&services); // as the program's start sets them
        StartApp();
        // The record of shown dialogs has to start empty here, because the tests count its entries
        // exactly and address them by index.
        qb::headless::ResetFileDialogs();
        doc = NewNoteFile(Path("notes.quillbox"));
        CDataBase* db = doc->GetShownDataBase();
        // "Crème" in the 8-bit Roman encoding.
        one = NotePage(db, "One", "Cr\x8Fme");
        two = NotePage(db, "Two", "dos");
        RunSteps(2);
    }
    void TearDown() override
    {
        qb::headless::ResetFileDialogs();
        AppTest::TearDown();
        // Put back only after AppTest::TearDown, so the services stay installed while the program
        // is taken down. They are a member of this fixture, and the global pointer must not
        // outlive them.
        SetPageServices(previousServices);
    }
    // Adds the page after the topic's present entries, so the order of calls is the order of the
    // pages: One before Two, as the combined export's expected text has them. The body is a local
    // and is valid only during the NewPage call.
    static CDBPage* NotePage(CDBTopic* topic, const std::string& name, const std::string& text)
    {
        Str255 pname;
        qb::text::PStrFromString(pname, name);
        CFlavoredMemoryText body(text);
        return topic->NewPage(topic->GetNumEntries(), nullptr, &body, pname, 0);
    }
    // Writes the preferences directly, without a dialog. Type and creator together pick the
    // format: kText with kPlainTextCreator is plain text, while kText with another creator is the
    // styled text file.
    static void StartFrom(OSType type, OSType creator, bool names)
    {
        gPrefFile->settings.exportType = type;
        gPrefFile->settings.exportCreator = creator;
        gPrefFile->settings.exportOption = names ? 1 : 0;
    }
    // Goes through the browser's context menu code, as a user's choice would. The list must not be
    // empty, as its first entry is the one the menu is built for. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    void Run(long command, std::initializer_list<CDBEntry*> entries)
    {
        // The whole tree is cleared, so a page selected by an earlier Run in the same test does
        // not join this export.
        doc->GetShownDataBase()->ForEachEntryDeep([](CDBEntry* e) { e->SetSelected(false); });
        for (CDBEntry* e : entries)
            e->SetSelected(true);
        CBrowser* browser = doc->GetPanes().browser;
        ASSERT_NE(browser, nullptr);
        EntryMenuInfo info;
        // The menu is built only because that fills in info, which DoEntryCommand needs; it is
        // never shown and is disposed at once.
        MenuHandle menu = browser->BuildContextMenu(*entries.begin(), info);
        ASSERT_NE(menu, nullptr);
        DisposeMenu(menu);
        browser->DoEntryCommand(command, info);
    }
    // The text of an RTF file read back, with the size of its first character.
    static std::string RTFText(const std::string& path, short* firstSize = nullptr)
    {
        const Bytes bytes = ReadBytes(path);
        SteInstance* inst = NewScratchInstance();
        Handle h = NewHandle(Size(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        EXPECT_EQ(SteReadRTFFromHandle(0, 0, h, inst, nullptr), noErr);
        DisposeHandle(h);
        // The run at offset 0 holds the first character, which belongs to the first page's name
        // when names are exported and to its text otherwise.
        if (firstSize) {
            SteShortRunInfo run;
            SteGetRunInfo(0, &run, inst);
            *firstSize = run.size;
        }
        CFlavoredSteText back(0, inst->textLength, nullptr, inst);
        bool isCopy = false;
        // The handle is the caller's to dispose only when isCopy comes back true; otherwise it
        // still belongs to the text object. The string is copied out before either the handle or
        // the instance goes.
        Handle t = back.GetTextHandle(&isCopy);
        std::string text(*t, size_t(GetHandleSize(t)));
        if (isCopy)
            DisposeHandle(t);
        SteDispose(inst);
        return text;
    }
    CObjectSoupServices services;
    CPageServices* previousServices = nullptr;
    TestDoc* doc = nullptr;
    CDBPage *one = nullptr, *two = nullptr;
};

} // namespace

TEST_F(OutlineExportDialog, TheCombinedExportWritesWhatTheDialogChose)
{
    // A size to look for later: the styled-named row expects it on the first character of its
    // file, the O of "One".
    doc->GetNoteFile()->GetPageLayout().textSize = 18;
    // The hits are the dialog items clicked in order before confirming; an empty list accepts the
    // starting choice. Plain text is expected in UTF-8 with \n, the styled forms in the Roman
    // encoding with \r. With names, a page is its name, an empty line and its text, and two empty
    // lines part it from the next page.
    const struct Row {
        const char* name;
        OSType type, creator; // where the dialog starts
        std::vector<SInt16> hits;
        std::string text; // as read back (RTF: its text)
        bool rtf, sidecar;
    } rows[] = {
        { "plain", kText, kPlainTextCreator, {}, "Cr\xC3\xA8me\ndos", false, false },
        { "named", kText, kPlainTextCreator, { kNamesBox }, "One\n\nCr\xC3\xA8me\n\n\nTwo\n\ndos", false,
            false },
        { "styled", kText, kPlainTextCreator, { kRTFItem }, "Cr\x8Fme\rdos\r", true, false },
        { "styled-named", kText, kPlainTextCreator, { kRTFItem, kNamesBox },
            "One\r\rCr\x8Fme\r\r\rTwo\r\rdos\r", true, false },
        { "back-to-plain", FourCC("RTF "), kPlainTextCreator, { kPlainItem }, "Cr\xC3\xA8me\ndos", false,
            false },
        // Another creator: the styled text file; its names have a style of their own.
        { "classic", kText, FourCC("MSWD"), { kNamesBox }, "One\r\rCr\x8Fme\r\r\rTwo\r\rdos", false, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set again for every row, because a confirmed dialog changes these preferences. With the
        // names box off at the start, the single hit on kNamesBox turns it on.
        StartFrom(row.type, row.creator, false);
        const std::string path = Path(row.name);
        qb::headless::ChooseInFileDialog({ path }, row.hits);
        Run(cmdExportText, { one, two });
        ASSERT_TRUE(Exists(path));
        EXPECT_EQ(Exists(qb::forks::SidecarPath(path)), row.sidecar);
        if (row.rtf) {
            short size = 0;
            EXPECT_EQ(RTFText(path, &size), row.text);
            // Reading back() relies on each RTF row having at least one hit, and the names box has
            // to be the last one for the size to be checked.
            if (row.hits.back() == kNamesBox) {
                EXPECT_EQ(size, 18) << "the names take the document's text size";
            }
        } else {
            EXPECT_EQ(Text(ReadBytes(path)), row.text);
        }
        // The record grows with every row, so only its last entry belongs to this export.
        const auto shown = qb::headless::FileDialogsShown();
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(shown.back().customArea);
        EXPECT_EQ(shown.back().customRect.bottom - shown.back().customRect.top, 110) << "with the names box";
    }
}

TEST_F(OutlineExportDialog, APageExportTakesTheDialogsFormatWithoutTheNamesBox)
{
    // Names are switched on in the preferences on purpose: the exported text must still lack
    // "One", which shows that a page export ignores the setting.
    StartFrom(kText, kPlainTextCreator, true);
    const std::string path = Path("One page");
    qb::headless::ChooseInFileDialog({ path }, { kRTFItem });
    Run(cmdExportPages, { one });
    EXPECT_EQ(RTFText(path), "Cr\x8Fme\r");
    const auto shown = qb::headless::FileDialogsShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].saveName, "One");
    // 24 less than the 110 of the combined export's dialog, which has the names box.
    EXPECT_EQ(shown[0].customRect.bottom - shown[0].customRect.top, 86) << "no names box";
    EXPECT_EQ(gPrefFile->settings.exportType, kRTF) << "the choice is kept";
}

TEST_F(OutlineExportDialog, PageExportsOpenWhereTheLastOneWasConfirmed)
{
    for (const char* sub : { "pages", "notes" })
        std::filesystem::create_directory(Path(sub));
    // Four dialogs follow, and their order gives the indexes checked below: 0 exports page One, 1
    // copies the note file, 2 exports page Two and 3 is the combined export.
    StartFrom(kText, kPlainTextCreator, false);
    qb::headless::ChooseInFileDialog({ Path("pages/One") });
    Run(cmdExportPages, { one });
    // Another save dialog chooses elsewhere in between.
    qb::headless::ChooseInFileDialog({ Path("notes/Copy.quillbox") });
    Run(cmdExportNoteFile, { two });
    ASSERT_TRUE(Exists(Path("notes/Copy.quillbox")));
    qb::headless::ChooseInFileDialog({ Path("pages/Two") });
    Run(cmdExportPages, { two });
    qb::headless::ChooseInFileDialog({ Path("pages/Both") });
    Run(cmdExportText, { one, two });
    const auto shown = qb::headless::FileDialogsShown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[1].folder, Path("pages")) << "a fresh save dialog opens where the last one was";
    // The deciding check: dialog 1 was confirmed in "notes", yet the next page export returns to
    // "pages". Entry 3 shows that the combined export shares that folder.
    EXPECT_EQ(shown[2].folder, Path("pages"));
    EXPECT_EQ(shown[3].folder, Path("pages"));
    EXPECT_EQ(Text(ReadBytes(Path("pages/Two"))), "dos");
    EXPECT_EQ(Text(ReadBytes(Path("pages/Both"))), "Cr\xC3\xA8me\ndos");
}

} // namespace apptest
