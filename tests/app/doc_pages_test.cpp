// The document's pages: which pane shows each kind of page, the title field with the page's
// name, and the view state kept across leaving, coming back and reopening.
#include "app_fixture.h"

#include "database/NoteDataBase.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "platform/text/pstring.h"
#include "support/test_media.h"
#include "textpanes/SteText.h"
#include "views/ScrollPane.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace apptest {
namespace {

// The name of the one pane of the page area that is shown, or "several".
std::string ShownPane(CEditDoc* doc)
{
    const DocWindowPanes& p = doc->GetPanes();
    const std::pair<CPane*, const char*> panes[] = { { p.bodyScrollPane, "body" },
        { p.mediaScrollPanes[0], "picture" }, { p.mediaScrollPanes[1], "movie" },
        { p.mediaScrollPanes[2], "html" }, { p.emptyPagePane, "empty" } };
    // Names of visible panes are joined with spaces, so a second visible pane gives a string such
    // as "body picture", which matches no single expected name. With no pane visible the result is
    // empty.
    std::string shown;
    for (auto& [pane, name] : panes)
        if (pane->IsVisible())
            shown += shown.empty() ? name : std::string(" ") + name;
    return shown;
}

// The title comes back as a copy in a handle the caller owns. The string takes its bytes with an
// explicit length before the handle is disposed, since the text has no terminating zero to rely
// on.
std::string TitleText(CEditDoc* doc)
{
    CSteText* title = doc->GetPanes().title;
    Handle h = title->CopyTextRange(0, title->GetTextLength());
    std::string text(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return text;
}

// Appends a text page after the topic's present entries. The flags are 0, not kMakeCurrent, so a
// test that wants the page shown goes to it with GoToEntry.
CDBPage* NotePage(CDBTopic* topic, const std::string& name, const std::string& text)
{
    Str255 pname;
    qb::text::PStrFromString(pname, name);
    CFlavoredMemoryText body(text);
    return topic->NewPage(topic->GetNumEntries(), nullptr, &body, pname, 0);
}

// There is no SetUp here: each test calls StartApp itself before it makes a document.
class DocPagesTest : public AppTest {
protected:
    // The file must exist before the call, because MakeFSSpec is expected to return noErr for its
    // path. A failed expectation is recorded but does not stop the test, so callers that need the
    // page check it themselves.
    CDBPage* FilePage(CDBTopic* topic, const std::string& path)
    {
        FSSpec spec;
        EXPECT_EQ(qb::files::MakeFSSpec(path, spec), noErr);
        return topic->NewFileAliasPage(topic->GetNumEntries(), &spec, nullptr, false);
    }
};

TEST_F(DocPagesTest, EachKindOfPageShowsInItsPaneAlone)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("kinds.quillbox"));
    CDBTopic* topic = doc->GetCurrentPage()->GetParent();
    const std::string png = Path("leaf.png"), movie = Path("clip.avi"), html = Path("page.html");
    // One buffer ends the pipeline after a single 8 by 8 frame. The location is quoted so that a
    // path with spaces stays one value.
    ASSERT_TRUE(qb::test::RunPipeline(
        "videotestsrc num-buffers=1 ! video/x-raw,width=8,height=8 ! pngenc ! filesink location=\"" + png
        + "\""));
    ASSERT_TRUE(qb::test::MakeMovieFile(movie));
    // Each stream is a temporary that closes at the end of its statement, so the contents are on
    // disk before FilePage is given the path.
    std::ofstream(html) << "<p>hello</p>";
    std::ofstream(Path("notes.txt")) << "plain words";

    // Made ahead of the table because two rows need it: its own, and the alias that points to it.
    CDBPage* picture = FilePage(topic, png);
    Str255 aliasName;
    qb::text::PStrFromString(aliasName, "Leaf again");
    struct Row {
        CDBPage* page;
        const char* pane;
        const char* body;
        const char* title;
    };
    // The last row is an alias created as "Leaf again", yet its expected title is "leaf.png": the
    // title field shows the name of the page the alias leads to.
    const Row rows[] = {
        { NotePage(topic, "Recipe", "flour and water"), "body", "flour and water", "Recipe" },
        { picture, "picture", "", "leaf.png" },
        { FilePage(topic, movie), "movie", "", "clip.avi" },
        { FilePage(topic, html), "html", "", "page.html" },
        { FilePage(topic, Path("notes.txt")), "body", "plain words", "notes.txt" },
        { topic->NewPage(topic->GetNumEntries(), picture, nullptr, aliasName, kCreateAlias), "picture", "",
            "leaf.png" },
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.page, nullptr);
        SCOPED_TRACE(row.title);
        doc->GoToEntry(row.page, true, false, false);
        EXPECT_EQ(doc->GetCurrentPage(), row.page);
        EXPECT_EQ(ShownPane(doc), row.pane);
        // For media pages the expected body is empty, so the picture row, coming right after
        // "Recipe", also proves that "flour and water" does not linger in the hidden text pane.
        EXPECT_EQ(BodyText(doc), row.body);
        EXPECT_EQ(TitleText(doc), row.title);
    }
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DocPagesTest, TheTitleRenamesThePageWhenItIsLeft)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("titles.quillbox"));
    CDBPage* first = doc->GetCurrentPage();
    CDBPage* second = NotePage(first->GetParent(), "Second", "two");
    CSteText* title = doc->GetPanes().title;
    // With the whole title selected, the first typed key replaces the old name instead of adding
    // to it.
    title->SetSelection(0, title->GetTextLength(), false);
    for (char c : std::string("Renamed"))
        title->HandleTypedKey(c, 0);
    EXPECT_TRUE(doc->IsDirty());
    // Going to another page is what writes the typed title into the first page's name.
    doc->GoToEntry(second, true, false, false);
    EXPECT_EQ(TitleText(doc), "Second");
    Str255 name;
    first->GetName(name);
    // Byte 0 of the name holds its length and the characters start at byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Renamed");
}

TEST_F(DocPagesTest, TheViewStateSurvivesLeavingAndReopening)
{
    StartApp();
    const std::string path = Path("state.quillbox");
    TestDoc* doc = NewNoteFile(path);
    CDBPage* first = doc->GetCurrentPage();
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "line " + std::to_string(i) + "\r";
    Type(doc, lines);
    CSteText* body = doc->GetBody();
    body->SetSelection(600, 604, false);
    body->ScrollToSelection();
    CDBPage* second = NotePage(first->GetParent(), "Second", "two");
    doc->GoToEntry(second, true, false, false);
    // Both pages use the same body pane. Moving its selection to 0 here means that 600 to 604 can
    // only come back from the first page's saved state.
    body->SetSelection(0, 0, false);

    auto expectRestored = [](CEditDoc* d) {
        long start = 0, end = 0;
        d->GetBody()->GetSelectionRange(start, end);
        EXPECT_EQ(start, 600);
        EXPECT_EQ(end, 604);
        Point32 position {};
        d->GetBody()->GetPosition(position);
        EXPECT_GT(position.v, 0); // scrolled down to the selection, not at the top
    };
    doc->GoToEntry(first, true, false, false);
    expectRestored(doc);
    // The document has to close before the file is opened again, so the second check reads the
    // state from the file and not from the open document.
    ASSERT_TRUE(doc->Close(false));

    TestDoc* again = nullptr;
    ASSERT_EQ(OpenNoteFile(path, &again), noErr);
    ASSERT_NE(again->GetCurrentPage(), nullptr);
    expectRestored(again);
}

// A page whose content cannot be shown is reported and left: no page is current, the title
// says so, and another page can still be gone to.
TEST_F(DocPagesTest, APageThatCannotBeShownIsReportedAndLeft)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("broken.quillbox"));
    CDBPage* first = doc->GetCurrentPage();
    const std::string movie = Path("broken.avi");
    ASSERT_TRUE(qb::test::MakeMovieFile(movie));
    CDBPage* page = FilePage(first->GetParent(), movie);
    // The page is made while the movie is still valid, and only then is the file overwritten, so
    // the failure comes when the page is shown and not when it is created.
    std::ofstream(movie, std::ios::trunc) << "RIFF not a movie at all";
    alerts.clear();
    doc->GoToEntry(page, true, false, false);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(doc->GetCurrentPage(), nullptr);
    EXPECT_EQ(ShownPane(doc), "body");
    Str255 none;
    // The title expected when no page is current is string 47 of string list 600.
    GetIndString(none, 600, 47);
    EXPECT_EQ(TitleText(doc), std::string(reinterpret_cast<char*>(none + 1), none[0]));
    doc->GoToEntry(first, true, false, false);
    EXPECT_EQ(doc->GetCurrentPage(), first);
}

// A file page whose file changed loads again; with edits the user chooses: load again (the
// edits go), cancel, or keep the edits (written over the file).
TEST_F(DocPagesTest, AChangedFilePageLoadsAgainAsTheUserChooses)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("reload.quillbox"));
    const std::string path = Path("shared.txt");
    std::ofstream(path) << "old";
    CDBPage* page = FilePage(doc->GetCurrentPage()->GetParent(), path);
    doc->GoToEntry(page, true, false, false);
    struct Row {
        short answer;
        const char* body;
        const char* file;
        bool dirty;
    };
    // The rows run in order on one document. Row 1 types "x" to get "xnew", and answer 1 brings
    // back "new". Row 2 types it again, and answer 2 leaves "xnew" unsaved. Row 3 starts from
    // those edits, and answer 3 writes "xnew" to the file.
    const Row rows[]
        = { { 1, "new", "new", false }, { 2, "xnew", "new", true }, { 3, "xnew", "xnew", false } };
    std::ofstream(path, std::ios::trunc) << "new";
    doc->ReloadExternalPage();
    EXPECT_TRUE(alerts.empty()); // no edits: no question
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        doc->GetBody()->SetSelection(0, 0, false);
        // After the cancelled reload the document is still dirty, and typing again would make the
        // body "xxnew".
        if (!doc->IsDirty())
            Type(doc, "x");
        // The answer must be in place beforehand, since the question is asked and answered inside
        // ReloadExternalPage.
        alertAnswer = row.answer;
        alerts.clear();
        doc->ReloadExternalPage();
        EXPECT_EQ(alerts.size(), 1u);
        EXPECT_EQ(BodyText(doc), row.body);
        EXPECT_EQ(doc->IsDirty(), row.dirty);
        std::ifstream in(path);
        EXPECT_EQ(
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), row.file);
    }
}

// Leaving a page writes its tab stops (even when only they changed), keeps its file's line
// endings, moves it to its place in a sorted topic; a write-protected page never gives the
// title the focus.
TEST_F(DocPagesTest, ThePageIsWrittenWithItsTabsLineEndingsAndPlace)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("write.quillbox"));
    CDBPage* first = doc->GetCurrentPage();
    CDBTopic* topic = first->GetParent();
    CDBPage* other = NotePage(topic, "Other", "x");

    const uint8_t list[] = { 0, 1, 0, 40, 0, 50 }; // one stop at 50, then every 40 pixels
    Handle tabs = NewHandle(sizeof list);
    std::memcpy(*tabs, list, sizeof list);
    // The test keeps its own handle: it is compared with the loaded stops below and then disposed
    // here, while the handle from GetTabStops is not disposed.
    doc->GetBody()->SetTabStops(tabs);
    doc->GoToEntry(other, true, false, false);
    EXPECT_FALSE(doc->IsDirty());
    doc->GoToEntry(first, true, false, false);
    Handle loaded = doc->GetBody()->GetTabStops();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(GetHandleSize(loaded), GetHandleSize(tabs));
    EXPECT_EQ(std::memcmp(*loaded, *tabs, sizeof list), 0);
    DisposeHandle(tabs);

    const std::string path = Path("lines.txt");
    std::ofstream(path) << "one\ntwo\n";
    CDBPage* file = FilePage(topic, path);
    doc->GoToEntry(file, true, false, false);
    doc->GetBody()->SetSelection(0, 0, false);
    Type(doc, "x");
    doc->GoToEntry(other, true, false, false);
    std::ifstream in(path);
    // Only the typed "x" may differ: the line feeds the file was written with must come back
    // unchanged.
    EXPECT_EQ(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "xone\ntwo\n");

    // The sorted flag is added to the topic's other flags. Zebra is made afterwards, and its new
    // name "Aardvark" should bring it to index 1, the first place, once the page is left.
    topic->SetFlags(uint16_t(topic->GetFlags() | kTopicSorted));
    CDBPage* zebra = NotePage(topic, "Zebra", "z");
    doc->GoToEntry(zebra, true, false, false);
    CSteText* title = doc->GetPanes().title;
    title->SetSelection(0, title->GetTextLength(), false);
    for (char c : std::string("Aardvark"))
        title->HandleTypedKey(c, 0);
    doc->GoToEntry(other, true, false, false);
    EXPECT_EQ(topic->IndexOfEntry(zebra), 1);

    PageViewState state;
    other->GetViewState(state);
    // The saved state asks for the title to be active while the page is locked. Other is already
    // current, so the test goes to zebra and back to have it shown anew, and the focus must then
    // be in the body.
    state.titleActive = 1;
    other->SetViewState(state);
    other->SetLocked(true);
    doc->GoToEntry(zebra, true, false, false);
    doc->GoToEntry(other, true, false, false);
    EXPECT_EQ(doc->GetTargetView(), doc->GetBody());
}

} // namespace
} // namespace apptest
