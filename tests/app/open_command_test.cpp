// The Open command's chooser lists note files only, but a path typed into it may name any file
// or none: a note file opens as a document, another file goes where a handed-over file goes,
// and the chosen file is never made, replaced or renamed.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/DocWindowPanes.h"
#include "app/PageIndicator.h"
#include "browser/Browser.h"
#include "database/DataBase.h"
#include "database/OldNoteFile.h"
#include "database/Page.h"
#include "database/Preferences.h"
#include "framework/Exceptions.h"
#include "platform/navigation/nav_headless.h"
#include "support/old_note_file_builder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace apptest {
namespace {

std::vector<std::string> Items(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string PageName(CEditDoc* doc)
{
    Str255 name;
    doc->GetCurrentPage()->GetName(name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

TEST_F(AppTest, TheOpenCommandNeverMakesOrReplacesTheChosenFile)
{
    enum Content { Rtf, Text, NoteFile, OlderNoteFile, Missing };
    struct Case {
        const char* name;
        Content content;
        bool documentOpen;
        int documents; // afterwards
        const char* page; // the first document's current page afterwards, when one stays open
        const char* body;
        OSErr error;
    };
    const Case cases[] = {
        { "rtf", Rtf, true, 1, "page.rtf", "Hello", noErr },
        { "text", Text, true, 1, "page.txt", "Dear\rfriend", noErr },
        { "note file", NoteFile, true, 2, "Untitled Page", "", noErr },
        { "older note file, read-only", OlderNoteFile, true, 2, "Untitled Page", "", noErr },
        { "rtf with no document", Rtf, false, 0, nullptr, nullptr, kSilentErr },
        { "missing file", Missing, true, 1, "Untitled Page", "", fnfErr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartApp();
        gPrefFile->noDatabaseYet = false;
        TestDoc* doc = c.documentOpen ? NewNoteFile(Path("main.quillbox")) : nullptr;
        std::string path;
        switch (c.content) {
        case Rtf:
            path = Path("page.rtf");
            std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi Hello}";
            break;
        case Text:
            path = Path("page.txt");
            std::ofstream(path, std::ios::binary) << "Dear\rfriend";
            break;
        case NoteFile:
            path = Path("other.quillbox");
            NewNoteFile(path)->Close(false);
            break;
        case OlderNoteFile:
            path = Path("Old notes");
            oldtest::WriteOldNoteFile(path,
                { { oldnote::kBaseType, 400, oldtest::S16s({ 1, 1 }) },
                    { oldnote::kHeadType, 400, oldtest::S16s({ 1, 1 }), "Alpha" },
                    { oldnote::kTextType, 1, { 'o', 'n', 'e' }, "First" } });
            alertAnswer = 3; // read-only
            break;
        case Missing:
            path = Path("gone.quillbox");
            break;
        }
        const std::vector<std::string> itemsBefore = Items(folder);
        const Bytes bytesBefore = Exists(path) ? ReadBytes(path) : Bytes();
        alerts.clear();
        qb::headless::ChooseInFileDialog({ path });
        OSErr error = noErr;
        try {
            app->HandleCommand(cmdOpenNoteFile);
        } catch (const CException& e) {
            error = e.error;
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(app->GetDocuments()->GetNumItems(), c.documents);
        EXPECT_EQ(Items(folder), itemsBefore);
        EXPECT_EQ(Exists(path), c.content != Missing);
        if (c.content != Missing && c.content != NoteFile) {
            EXPECT_EQ(ReadBytes(path), bytesBefore);
        }
        if (doc) {
            EXPECT_EQ(PageName(doc), c.page);
            EXPECT_EQ(BodyText(doc), c.body);
        }
        EXPECT_EQ(alerts.size(), c.content == OlderNoteFile ? 1u : 0u);
        TearDown();
        SetUp();
    }
}

// A file taken in by the Open command is shown as a handed-over one is: the outline lists its
// page, the page counter counts it and the body holds its text.
TEST_F(AppTest, TheOpenCommandShowsTheTakenInPage)
{
    StartApp();
    gPrefFile->noDatabaseYet = false;
    TestDoc* doc = NewNoteFile(Path("main.quillbox"));
    const DocWindowPanes& p = doc->GetPanes();
    ASSERT_TRUE(p.browser && p.pageIndicator);
    RunSteps(2);
    const std::string path = Path("page.rtf");
    std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi Hello}";
    qb::headless::ChooseInFileDialog({ path });
    app->HandleCommand(cmdOpenNoteFile);
    RunSteps(2);
    CDBPage* page = doc->GetCurrentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(PageName(doc), "page.rtf");
    EXPECT_EQ(BodyText(doc), "Hello");
    EXPECT_EQ(p.pageIndicator->pageNumber, 2);
    EXPECT_EQ(p.pageIndicator->pageCount, 2);
    EXPECT_EQ(p.browser->theDataBase->GetCurrentPage(), page);
    const long before = p.browser->GetRowsDrawn();
    p.browser->InvalidateFrame();
    RunSteps(2);
    EXPECT_EQ(p.browser->GetRowsDrawn() - before, 3); // the topic and both pages
}

} // namespace
} // namespace apptest
