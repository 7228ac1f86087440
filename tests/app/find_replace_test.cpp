// Finding through a document's pages in each scope, with wrapping, names only, whole and any
// words, Unicode and picture pages, collected hits and Command-period; Replace All taken back
// by one Undo; and the find sheet's Command-D and Cancel.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/DocWindow.h"
#include "browser/BrowserModified.h"
#include "database/FilePage.h"
#include "database/FlavoredData.h"
#include "database/NoteDataBase.h"
#include "database/Page.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "dialogs/FindDialog.h"
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"
#include "platform/events/events.h"
#include "platform/files/files.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/text/pstring.h"
#include "platform/text/utf.h"
#include "textpanes/SteText.h"
#include "views/Buttons.h"
#include "views/DialogText.h"
#include "views/PDLOGDialog.h"

#include <fstream>

namespace apptest {
namespace {

std::string NameOf(CDBEntry* entry)
{
    Str255 name;
    entry->GetName(name);
    return qb::text::PStrToString(name);
}

void SetFind(const std::string& text, int16_t scope, bool matchCase = false, bool wholeWord = false,
    bool anyWord = false, bool collect = false)
{
    qb::text::PStrFromString(gFindSettings.findString, text);
    gFindSettings.findScope = scope;
    gFindSettings.matchCase = matchCase;
    gFindSettings.wholeWord = wholeWord;
    gFindSettings.anyWord = anyWord;
    gFindSettings.collectHits = collect;
}

CPDLOGDialog* Sheet()
{
    CList<CPDLOGDialog>* open = CPDLOGDialog::OpenDialogs();
    return open && !open->IsEmpty() ? open->LastItem() : nullptr;
}

class FindTest : public AppTest {
protected:
    // Recipes: Soup, Pie, a picture page, Tea (Unicode); Garden: Apple tree, Leeks.
    void MakeTree()
    {
        StartApp();
        doc = NewNoteFile(Path("find.quillbox"));
        CDataBase* db = doc->GetNoteDataBase();
        CDBTopic* recipes = Topic(db, "Recipes");
        Page(recipes, "Soup", "Leek soup with salt");
        Page(recipes, "Pie", "Apple pie, apple crumble");
        const std::string picture = Path("photo.png");
        std::ofstream(picture, std::ios::binary) << "\x89PNG\r\n\x1A\n";
        FSSpec spec;
        ASSERT_EQ(qb::files::MakeFSSpec(picture, spec), noErr);
        pages["Picture"] = recipes->NewFileAliasPage(recipes->GetNumEntries(), &spec, nullptr, false);
        const std::vector<uint8_t> utxt = qb::text::UTF16ToBigEndian(u"Cr\u00E8me and tea");
        CFlavoredMemoryText unicode(utxt.data(), utxt.size(), true);
        Str255 tea;
        qb::text::PStrFromString(tea, "Tea");
        pages["Tea"] = recipes->NewPage(recipes->GetNumEntries(), nullptr, &unicode, tea, 0);
        CDBTopic* garden = Topic(db, "Garden");
        Page(garden, "Apple tree", "Prune in winter");
        Page(garden, "Leeks", "Sow leek seeds");
    }
    CDBTopic* Topic(CDataBase* db, const std::string& name)
    {
        Str255 s;
        qb::text::PStrFromString(s, name);
        return db->NewTopic(db->GetNumEntries(), nullptr, s, false);
    }
    void Page(CDBTopic* topic, const std::string& name, const std::string& text)
    {
        CFlavoredMemoryText source(text);
        Str255 s;
        qb::text::PStrFromString(s, name);
        pages[name] = topic->NewPage(topic->GetNumEntries(), nullptr, &source, s, 0);
    }
    // Where the document stands: "page body 0-5", or "page title 0-5" when the last hit was in
    // the page's name.
    std::string Where()
    {
        CDBPage* page = doc->GetCurrentPage();
        if (!page)
            return "none";
        PageViewState state;
        page->GetViewState(state);
        long s = 0, e = 0;
        doc->GetBody()->GetSelectionRange(s, e);
        if (state.titleActive) {
            // The title field shows the hit selected.
            long ts = -1, te = -1;
            if (CGeneralText* title = doc->GetTitleField())
                title->GetSelectionRange(ts, te);
            EXPECT_EQ(ts, state.titleSelStart);
            EXPECT_EQ(te, state.titleSelEnd);
            return NameOf(page) + " title " + std::to_string(state.titleSelStart) + "-"
                + std::to_string(state.titleSelEnd);
        }
        return NameOf(page) + " body " + std::to_string(s) + "-" + std::to_string(e);
    }
    int Beeps() { return qb::headless::BeepCount() - beepsAtStart; }
    // Runs event cycles until the sheet's queued close has run (at most 50).
    bool SheetCloses()
    {
        for (int i = 0; i < 50 && Sheet(); ++i)
            RunSteps(1);
        return Sheet() == nullptr;
    }

    TestDoc* doc = nullptr;
    std::map<std::string, CDBPage*> pages;
};

// Each row starts at a page (or goes on from the row before, "") and finds once.
TEST_F(FindTest, EveryScopeFindsItsHitsWrapsAndBeeps)
{
    MakeTree();
    struct Row {
        const char* find;
        int16_t scope;
        bool matchCase, whole, any;
        const char* start; // a page to go to first, or "" to go on
        bool fromStart, backwards;
        bool found;
        const char* where;
        int beeps; // in all, from the first row
    };
    const Row rows[] = {
        // The whole database, forwards: names first, then bodies; at the end a beep, then again.
        { "apple", kFindInDataBase, false, false, false, "Soup", true, false, true, "Pie body 0-5", 0 },
        { "apple", kFindInDataBase, false, false, false, "", false, false, true, "Pie body 11-16", 0 },
        { "apple", kFindInDataBase, false, false, false, "", false, false, true, "Apple tree title 0-5", 0 },
        { "apple", kFindInDataBase, false, false, false, "", false, false, false, "Apple tree title 0-5", 1 },
        { "apple", kFindInDataBase, false, false, false, "", false, false, true, "Pie body 0-5", 1 },
        // Backwards from the end.
        { "apple", kFindInDataBase, false, false, false, "", true, true, true, "Apple tree title 0-5", 1 },
        { "apple", kFindInDataBase, false, false, false, "", false, true, true, "Pie body 11-16", 1 },
        // Case counts.
        { "Apple", kFindInDataBase, true, false, false, "Soup", true, false, true, "Pie body 0-5", 1 },
        { "Apple", kFindInDataBase, true, false, false, "", false, false, true, "Apple tree title 0-5", 1 },
        // Names only: the soup's body is not searched.
        { "leek", kFindInNames, false, false, false, "Soup", true, false, true, "Leeks title 0-4", 1 },
        // The topic of the current page only.
        { "leek", kFindInTopic, false, false, false, "Soup", true, false, true, "Soup body 0-4", 1 },
        { "leek", kFindInTopic, false, false, false, "", false, false, false, "Soup body 0-4", 2 },
        // A page outside the remembered topic: its topic becomes the scope.
        { "leek", kFindInTopic, false, false, false, "Apple tree", true, false, true, "Leeks title 0-4", 2 },
        // The current page only.
        { "apple", kFindInPage, false, false, false, "Pie", true, false, true, "Pie body 0-5", 2 },
        { "apple", kFindInPage, false, false, false, "", false, false, true, "Pie body 11-16", 2 },
        { "apple", kFindInPage, false, false, false, "", false, false, false, "Pie body 11-16", 3 },
        // Whole words: "Leeks" is passed over; any word: either word alone.
        { "leek", kFindInDataBase, false, true, false, "Apple tree", false, false, true, "Leeks body 4-8",
            3 },
        { "app", kFindInDataBase, false, true, false, "Soup", true, false, false, "Soup body 0-4", 4 },
        { "tree crumble", kFindInDataBase, false, false, true, "Soup", true, false, true, "Pie body 17-24",
            4 },
        // From the picture page (no text) on to the Unicode page.
        { "cr\x8Fme", kFindInDataBase, false, false, false, "Picture", false, false, true, "Tea body 0-5",
            4 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.find) + " from " + row.start);
        SetFind(row.find, row.scope, row.matchCase, row.whole, row.any);
        if (*row.start)
            doc->GoToEntry(pages.at(row.start), true, false, true);
        EXPECT_EQ(doc->FindNext(row.fromStart, row.backwards), row.found);
        EXPECT_EQ(Where(), row.where);
        EXPECT_EQ(Beeps(), row.beeps);
    }
    EXPECT_TRUE(alerts.empty());
}

TEST_F(FindTest, CollectedHitsBecomeAliasesInTheSearchResults)
{
    MakeTree();
    SetFind("leek", kFindInDataBase, false, false, false, true);
    EXPECT_TRUE(doc->FindNext(true, false));
    CSearchDataBase* results = doc->GetNoteDataBase()->GetSearchResults();
    EXPECT_EQ(doc->GetShownDataBase(), results);
    ASSERT_EQ(results->GetNumEntries(), 1);
    auto* topic = dynamic_cast<CDBTopic*>(results->GetEntry(1));
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(NameOf(topic), "leek");
    std::vector<std::string> found;
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i) {
        EXPECT_TRUE(topic->GetEntry(i)->IsAlias());
        found.push_back(NameOf(topic->GetEntry(i)));
    }
    EXPECT_EQ(found, (std::vector<std::string> { "Soup", "Leeks" })); // one alias per page
    EXPECT_EQ(Beeps(), 0);

    // Nothing found: an empty topic, a beep and false.
    doc->ShowDatabase(doc->GetNoteDataBase());
    SetFind("zebra", kFindInDataBase, false, false, false, true);
    EXPECT_FALSE(doc->FindNext(true, false));
    ASSERT_EQ(results->GetNumEntries(), 2);
    EXPECT_EQ(static_cast<CDBTopic*>(results->GetEntry(2))->GetNumEntries(), 0);
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(FindTest, CommandPeriodStopsTheSearchWithABeep)
{
    MakeTree();
    doc->GoToEntry(pages.at("Soup"), true, false, true);
    SetFind("seeds", kFindInDataBase);
    qb::headless::KeyDownChar(kVK_ANSI_Period, '.', cmdKey);
    qb::headless::DeliverAll();
    EXPECT_FALSE(doc->FindNext(true, false));
    EXPECT_EQ(NameOf(doc->GetCurrentPage()), "Soup");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(doc->FindNext(true, false)); // the key was taken: the next search runs
    EXPECT_EQ(Where(), "Leeks body 9-14");
}

TEST_F(FindTest, ReplaceAllIsTakenBackByOneUndo)
{
    StartApp();
    doc = NewNoteFile(Path("replace.quillbox"));
    const struct {
        const char* with;
        const char* replaced;
    } rows[] = { { "aa", "baanaanaa, aa aa" }, { "", "bnn,  " } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.with);
        doc->GetBody()->SetTextBytes("banana, a A", 11, false);
        doc->GetBody()->SetSelection(3, 3, false);
        SetFind("a", kFindInDataBase);
        qb::text::PStrFromString(gFindSettings.replaceString, row.with);
        doc->ReplaceAll();
        EXPECT_EQ(BodyText(doc), row.replaced);
        EXPECT_EQ(gFindSettings.findScope, kFindInDataBase);
        app->HandleCommand(cmdUndo);
        EXPECT_EQ(BodyText(doc), "banana, a A");
        app->HandleCommand(cmdRedo);
        EXPECT_EQ(BodyText(doc), row.replaced);
    }
    // The selection alone, as one undoable action.
    doc->GetBody()->SetTextBytes("banana, a A", 11, false);
    doc->GetBody()->SetSelection(0, 6, false);
    qb::text::PStrFromString(gFindSettings.replaceString, "kiwi");
    doc->ReplaceSelection();
    EXPECT_EQ(BodyText(doc), "kiwi, a A");
    app->HandleCommand(cmdUndo);
    EXPECT_EQ(BodyText(doc), "banana, a A");

    // Nothing to replace: the selection stays.
    SetFind("zebra", kFindInPage);
    doc->GetBody()->SetSelection(2, 4, false);
    doc->ReplaceAll();
    long s = 0, e = 0;
    doc->GetBody()->GetSelectionRange(s, e);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(e, 4);
}

// The window's pixels as drawn so far, row by row; `width` (when given) gets its width.
std::vector<uint32_t> WindowPixels(CDocWindow* window, int* width = nullptr)
{
    window->SetPreparedView();
    qb::qd::PixelBuffer buf;
    EXPECT_TRUE(qb::qd::GetPortPixels(window->GetMacPort(), &buf));
    std::vector<uint32_t> all;
    for (int v = 0; v < buf.bounds.bottom - buf.bounds.top; ++v)
        for (int h = 0; h < buf.bounds.right - buf.bounds.left; ++h)
            all.push_back(qb::qd::ReadPixelARGB(buf, h, v));
    if (width)
        *width = buf.bounds.right - buf.bounds.left;
    return all;
}

// Replace All draws inside the body, whatever port is current when the command comes (none, as
// after the find sheet's port closed): every pixel of the window outside the body is unchanged.
TEST_F(FindTest, ReplaceAllDrawsNothingOutsideTheBody)
{
    StartApp();
    doc = NewNoteFile(Path("replace.quillbox"));
    const std::string text = "Words of page text 0. Words of page text 1. Words of page text 2.";
    doc->GetBody()->SetTextBytes(text.data(), long(text.size()), true);
    CDocWindow* window = doc->GetPanes().window;
    // The window's pixels in its own coordinates, row by row.
    auto pixels = [&] {
        window->ProcessUpdate();
        int width = 0;
        std::vector<uint32_t> all = WindowPixels(window, &width);
        return std::make_pair(width, all);
    };
    SetFind("page", kFindInDataBase, true);
    qb::text::PStrFromString(gFindSettings.replaceString, "leaf");
    ASSERT_TRUE(doc->FindNext(true, false));
    const auto before = pixels();
    SetPort(nullptr);
    doc->ReplaceAll();
    EXPECT_EQ(BodyText(doc).find("page"), std::string::npos);
    const auto after = pixels();
    Rect32 frame;
    doc->GetBody()->GetFrameRect(frame);
    Rect r;
    doc->GetBody()->FrameToWindowRect(frame, r);
    int changed = 0, firstH = -1, firstV = -1;
    for (size_t i = 0; i < before.second.size(); ++i) {
        const int h = int(i) % before.first, v = int(i) / before.first;
        if (h >= r.left && h < r.right && v >= r.top && v < r.bottom)
            continue;
        if (before.second[i] != after.second[i] && changed++ == 0) {
            firstH = h;
            firstV = v;
        }
    }
    EXPECT_EQ(changed, 0) << "first at " << firstH << "," << firstV << "; body " << r.left << "," << r.top
                          << "-" << r.right << "," << r.bottom;
}

// Command-S, then Command-Z, each handled while the command key is still down, its release
// coming after: the release's idle pass redraws the side panel's date (the save changed it),
// and the update that follows in the same wait must still draw, as must the undo's.
TEST_F(FindTest, CommandsHandledBeforeTheCommandKeysReleaseAreDrawn)
{
    StartApp();
    doc = NewNoteFile(Path("replace.quillbox"));
    const std::string text = "Words of page text 0. Words of page text 1. Words of page text 2.";
    doc->GetBody()->SetTextBytes(text.data(), long(text.size()), true);
    CDocWindow* window = doc->GetPanes().window;
    auto pixels = [&] { return WindowPixels(window); };
    // The command key's press, the key's press and release, handled; then its release.
    auto command = [&](UInt16 key, char c) {
        qb::headless::KeyDown(kVK_Command, cmdKey);
        qb::headless::KeyDownChar(key, UInt8(c), cmdKey);
        qb::headless::KeyUp(key, cmdKey);
        RunSteps(2);
        qb::headless::KeyUp(kVK_Command, 0);
        RunSteps(3);
    };
    SetFind("page", kFindInDataBase, true);
    qb::text::PStrFromString(gFindSettings.replaceString, "leaf");
    ASSERT_TRUE(doc->FindNext(true, false));
    RunSteps(3);
    const std::vector<uint32_t> found = pixels();
    doc->ReplaceAll();
    // The page's date as of long ago, so that the save changes the date shown.
    doc->GetCurrentPage()->SetModificationDate(1);
    doc->GetPanes().modifiedPane->RecalcDate(true);
    RunSteps(3);

    command(kVK_ANSI_S, 's');
    const std::vector<uint32_t> saved = pixels();
    ASSERT_NE(saved, found);
    command(kVK_ANSI_Z, 'z');
    EXPECT_EQ(BodyText(doc), text);
    const std::vector<uint32_t> undone = pixels();
    size_t changed = 0;
    for (size_t i = 0; i < undone.size(); ++i)
        changed += undone[i] != saved[i];
    EXPECT_GT(changed, 100u) << "the undo is not drawn";
    // The undone text shows as a redraw of the whole window shows it.
    window->SetPreparedView();
    Rect all;
    GetPortBounds(window->GetMacPort(), &all);
    InvalWindowRect(window->GetMacWindow(), &all);
    window->ProcessUpdate();
    EXPECT_EQ(pixels(), undone);
}

void Retype(CEditDoc* doc, short item, const std::string& text)
{
    ASSERT_NE(doc->GetFindDialog(), nullptr);
    auto* field = dynamic_cast<CDialogText*>(doc->GetFindDialog()->FindViewByID(item));
    ASSERT_NE(field, nullptr);
    Str255 s;
    qb::text::PStrFromString(s, text);
    field->SetTextFromStr255(s);
}

TEST_F(FindTest, TheSheetStoresOnCommandDAndKeepsTheOldStateOnCancel)
{
    MakeTree();
    doc->GoToEntry(pages.at("Soup"), true, false, true);
    // A scope out of range shows as the first one; Cancel leaves it as it was.
    SetFind("old", 7);
    doc->OpenFindDialog();
    ASSERT_NE(doc->GetFindDialog(), nullptr);
    EXPECT_EQ(dynamic_cast<CButton*>(doc->GetFindDialog()->FindViewByID(kFirstScopeItem))->GetValue(), 1);
    qb::headless::KeyDownChar(kVK_Escape, 27);
    EXPECT_TRUE(SheetCloses());
    EXPECT_EQ(gFindSettings.findScope, 7);

    SetFind("old", kFindInPage, true);
    qb::text::PStrFromString(gFindSettings.replaceString, "older");

    // Command-D: the texts, options and scope are stored; nothing is searched.
    doc->OpenFindDialog();
    ASSERT_NE(Sheet(), nullptr);
    Retype(doc, kFindTextItem, "leek");
    Retype(doc, kReplaceTextItem, "onion");
    dynamic_cast<CButton*>(doc->GetFindDialog()->FindViewByID(kMatchCaseItem))->SetValue(0);
    dynamic_cast<CButton*>(doc->GetFindDialog()->FindViewByID(kFirstScopeItem + int(kFindInNames)))
        ->SetValue(1);
    qb::headless::KeyDownChar(kVK_ANSI_D, 'd', cmdKey);
    EXPECT_TRUE(SheetCloses()); // by its queued close
    EXPECT_EQ(qb::text::PStrToString(gFindSettings.findString), "leek");
    EXPECT_EQ(qb::text::PStrToString(gFindSettings.replaceString), "onion");
    EXPECT_EQ(gFindSettings.matchCase, 0);
    EXPECT_EQ(gFindSettings.findScope, kFindInNames);
    EXPECT_EQ(doc->GetCurrentPage(), pages.at("Soup"));
    EXPECT_EQ(Beeps(), 0);

    // Cancel: the position is kept, the texts are not, also when the sheet's close follows.
    gPrefFile->settings.findDialogTop = 0;
    doc->OpenFindDialog();
    ASSERT_NE(Sheet(), nullptr);
    Retype(doc, kFindTextItem, "soup");
    qb::headless::KeyDownChar(kVK_Escape, 27);
    EXPECT_TRUE(SheetCloses());
    EXPECT_EQ(qb::text::PStrToString(gFindSettings.findString), "leek");
    EXPECT_NE(gPrefFile->settings.findDialogTop, 0);

    // Command-F finds from the start, as Find does.
    doc->OpenFindDialog();
    qb::headless::KeyDownChar(kVK_ANSI_F, 'f', cmdKey);
    EXPECT_TRUE(SheetCloses());
    EXPECT_EQ(Where(), "Leeks title 0-4");

    // A document that closes with its sheet open closes the sheet, which finds nothing.
    doc->OpenFindDialog();
    Retype(doc, kFindTextItem, "salt");
    EXPECT_TRUE(doc->Close(false));
    EXPECT_EQ(Sheet(), nullptr);
    EXPECT_EQ(qb::text::PStrToString(gFindSettings.findString), "salt");
}

TEST_F(FindTest, TheOptionsPopUpSetsTheScopeAndTogglesTheOptions)
{
    MakeTree();
    SetFind("leek", kFindInPage);
    const struct {
        short item;
        int16_t scope;
        uint8_t matchCase, wholeWord;
    } rows[] = { { 2, kFindInTopic, 0, 0 }, { 6, kFindInTopic, 1, 0 }, { 7, kFindInTopic, 1, 1 },
        { 0, kFindInTopic, 1, 1 } };
    for (const auto& row : rows) {
        qb::menus::ScriptNextChoice(row.item ? (5000L << 16) | row.item : 0);
        doc->FindOptionsPopup(Point { 40, 300 });
        EXPECT_EQ(gFindSettings.findScope, row.scope);
        EXPECT_EQ(gFindSettings.matchCase, row.matchCase);
        EXPECT_EQ(gFindSettings.wholeWord, row.wholeWord);
    }
    EXPECT_EQ(gPrefFile->settings.findScope, kFindInTopic); // kept for the next run
    EXPECT_EQ(gPrefFile->settings.findWholeWords, 1);
}

} // namespace
} // namespace apptest
