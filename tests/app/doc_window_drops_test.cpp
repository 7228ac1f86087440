// Drops on the document window: a picture file on the bare background becomes the window
// background (and the frame drawn meanwhile goes again), the background menu of a context
// click, text on the new-page button, entries and text on the database buttons, one print job
// for entries dropped on the print button, and the ruler taking new units at run time.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/DocWindow.h"
#include "browser/Browser.h"
#include "browser/EntryDragTokens.h"
#include "database/DataBase.h"
#include "database/FlavoredData.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PageLayout.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Switchboard.h"
#include "platform/backend/headless.h"
#include "platform/drag/headless_drag.h"
#include "platform/files/files.h"
#include "platform/menus/menus.h"
#include "platform/navigation/nav_headless.h"
#include "platform/printing/printing_headless.h"
#include "platform/text/pstring.h"
#include "support/pdf_text.h"
#include "views/Alias.h"
#include "views/DragDropHandler.h"

#include <cairo.h>

#include <functional>

namespace apptest {
namespace {

using qb::drag::headless::Contents;
using qb::drag::headless::DragFromOutside;

constexpr short kBackgroundMenuID = 1600;

std::vector<uint8_t> BytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Counts the notices of what it depends on.
class Listener : public CCollaborator {
public:
    void OnProviderChange(CCollaborator*, long, void*) override { ++notices; }
    int notices = 0;
};

class DocWindowDropsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        StartApp();
        doc = NewNoteFile(Path("drops.quillbox"));
        ASSERT_TRUE(doc);
        window = doc->GetPanes().window;
        window->Select();
        RunSteps(2);
    }
    void TearDown() override
    {
        gDragSourceView = nullptr;
        entrytokens::Revoke(tokens);
        AppTest::TearDown();
    }
    // A small picture file in the test's folder.
    std::string Picture(const std::string& name, double grey)
    {
        const std::string path = Path(name);
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, grey, grey, grey);
        cairo_paint(cr);
        cairo_destroy(cr);
        EXPECT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(s);
        return path;
    }
    static Contents FileDrag(const std::string& path)
    {
        return { { "text/uri-list", BytesOf("file://" + path + "\r\n") } };
    }
    // The window point (global) left of the body, where only the background lies.
    Point Background() const
    {
        const Rect in = window->GetGlobalInterior();
        return Point { short(in.top + doc->GetHeadHeight() + 20), short(in.left + 2) };
    }
    static Point Centre(CPane* pane)
    {
        Rect32 f;
        pane->GetFrameRect(f);
        Rect g;
        pane->FrameToGlobalRect(f, g);
        return Point { short((g.top + g.bottom) / 2), short((g.left + g.right) / 2) };
    }
    // The path of the background picture, empty without one.
    static std::string BackgroundPicture()
    {
        FSSpec spec {};
        std::string path;
        if (gPrefFile->patternAlias && gPrefFile->patternAlias->ResolveToFSSpec(&spec, true) == noErr)
            qb::files::PathOf(spec, path);
        return path;
    }
    CDBPage* NewPage(CDBTopic* topic, const std::string& name, const std::string& text)
    {
        Str255 s;
        qb::text::PStrFromString(s, name);
        CFlavoredMemoryText body(text);
        return topic->NewPage(topic->GetNumEntries(), nullptr, &body, s, 0);
    }
    // Items naming one entry each ('JWEN'), from this window's browser.
    void EntryItems(DragRef drag, const std::vector<CDBEntry*>& entries)
    {
        DragItemRef item = 1;
        for (CDBEntry* e : entries) {
            uint8_t bytes[4];
            tokens.push_back(entrytokens::ForEntry(e));
            entrytokens::ToBytes(tokens.back(), bytes);
            AddDragItemFlavor(drag, item++, FourCC("JWEN"), bytes, 4, 5);
        }
        gDragSourceView = doc->GetPanes().browser;
    }
    // The drop protocol of the drag handler on one pane: the action, the start, every item,
    // the end.
    static short Drop(CView* target, CDragDropHandler& handler, int items)
    {
        target->GetDropAction(&handler);
        const short answer = target->BeginDrop(&handler);
        if (answer != kDropDeliverItems)
            return answer;
        for (int i = 1; i <= items; ++i)
            target->DropItem(&handler, DragItemRef(i));
        target->DropDone(&handler);
        target->EndDrop();
        return answer;
    }

    TestDoc* doc = nullptr;
    CDocWindow* window = nullptr;
    std::vector<uint32_t> tokens;
};

TEST_F(DocWindowDropsTest, APictureFileDroppedOnTheBackgroundBecomesTheWindowBackground)
{
    const std::string first = Picture("first.png", 0.2), second = Picture("second.png", 0.8);
    const DocWindowPanes& p = doc->GetPanes();
    EXPECT_EQ(DragFromOutside(FileDrag(first), { Background() }), noErr);
    EXPECT_EQ(BackgroundPicture(), first);
    EXPECT_FALSE(window->IsDropAreaHilited());

    // Where a pane takes the drag it has it (the new-page button makes no page of a picture);
    // text, a picture left without dropping and anything over the side panel's buttons leave
    // the background as it is.
    const short pagesBefore = doc->GetNoteDataBase()->GetNumEntries();
    EXPECT_EQ(DragFromOutside(FileDrag(second), { Centre(p.newPageButton) }), noErr);
    EXPECT_EQ(DragFromOutside({ { "text/plain", BytesOf("words") } }, { Background() }), dragNotAcceptedErr);
    EXPECT_EQ(DragFromOutside(FileDrag(second), { Background() }, 0, false), dragNotAcceptedErr);
    EXPECT_EQ(BackgroundPicture(), first);
    EXPECT_EQ(doc->GetNoteDataBase()->GetNumEntries(), pagesBefore);
    EXPECT_FALSE(window->IsDropAreaHilited());

    // A pane under the pointer that takes none of the items (the delete-page button takes only
    // entries bound for the trash) leaves the drop to the background.
    EXPECT_EQ(DragFromOutside(FileDrag(second), { Centre(p.deletePageButton) }), noErr);
    EXPECT_EQ(BackgroundPicture(), second);

    // A picture file that cannot be read is reported; the background stays.
    WriteBytes(Path("broken.png"), Bytes(40, 7));
    alerts.clear();
    EXPECT_NE(DragFromOutside(FileDrag(Path("broken.png")), { Background() }), noErr);
    RunSteps(2);
    EXPECT_EQ(BackgroundPicture(), second);
    EXPECT_FALSE(alerts.empty());
    EXPECT_TRUE(failedChecks.empty());
}

TEST_F(DocWindowDropsTest, TheDropFrameIsADoubleGreyFrameTheSecondDrawingTakesAway)
{
    window->ProcessUpdate();
    PixMapHandle map = GetPortPixMap(GetWindowPort(window->GetMacWindow()));
    const auto* base = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(map));
    const long rowBytes = GetPixRowBytes(map);
    const Rect in = window->GetGlobalInterior();
    const int w = in.right - in.left, h = in.bottom - in.top;
    auto pixel
        = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(base + y * rowBytes + x * 4); };
    std::vector<uint32_t> before;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            before.push_back(pixel(x, y));
    auto changed = [&](int x, int y) { return pixel(x, y) != before[size_t(y * w + x)]; };

    window->DragEntered(nullptr);
    EXPECT_TRUE(window->IsDropAreaHilited());
    // The grey pattern inverts every other pixel of the two outer rings, nothing inside them.
    int outer = 0, ring2 = 0, inner = 0;
    for (int x = 0; x < w; ++x) {
        outer += changed(x, 0) + changed(x, h - 1);
        ring2 += changed(x, 1) + changed(x, h - 2);
        inner += changed(x, 2) + changed(x, h / 2);
    }
    EXPECT_NEAR(outer, w, 2);
    EXPECT_NEAR(ring2, w - 2, 2);
    EXPECT_EQ(inner, 2 * 1 + 2 * 1); // only the left and right rings cross these rows
    window->DragExited(nullptr);
    EXPECT_FALSE(window->IsDropAreaHilited());
    int left = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            left += changed(x, y);
    EXPECT_EQ(left, 0);
}

TEST_F(DocWindowDropsTest, AContextClickOnTheBackgroundPopsUpTheBackgroundsWithTheCurrentMarked)
{
    const std::string picture = Picture("picture.png", 0.5);
    MenuRef menu = gMenuBar->GetMenuRef(kBackgroundMenuID);
    ASSERT_NE(menu, nullptr);
    const short pictureItem = short(CountMenuItems(menu));
    EXPECT_EQ(gMenuBar->CommandForItem(kBackgroundMenuID, pictureItem), 1034);

    struct Seen {
        int opened = 0;
        short marked = 0;
        Rect bounds {};
        long choice = 0;
    } seen;
    qb::menus::SetTrackingObserver(
        [](void* data) {
            auto* s = static_cast<Seen*>(data);
            auto open = qb::menus::OpenMenus();
            if (open.empty())
                return;
            ++s->opened;
            s->bounds = open.front().bounds;
            for (short item = 1; item <= CountMenuItems(open.front().menu); ++item) {
                CharParameter mark = 0;
                GetItemMark(open.front().menu, item, &mark);
                if (mark == kMenuBulletMark)
                    s->marked = item;
            }
            qb::menus::EndTracking(s->choice);
        },
        &seen);

    struct Case {
        const char* what;
        UInt16 modifiers;
        int button;
        uint32_t heldTicks;
        short choose; // 0: nothing
        bool opens;
        short markedBefore;
        const char* pictureAfter; // null: no picture
    };
    const Case cases[] = {
        { "a plain click", 0, 1, 1, 0, false, 0, nullptr },
        { "control-click, the picture chosen", controlKey, 1, 1, pictureItem, true, 1, "picture" },
        { "secondary click, nothing chosen", 0, 2, 1, 0, true, pictureItem, "picture" },
        { "a held press, the first pattern", 0, 1, 40, 1, true, pictureItem, nullptr },
        { "the current pattern again", controlKey, 1, 1, 1, true, 1, nullptr },
    };
    for (const Case& c : cases) {
        seen = Seen {};
        seen.choice = c.choose ? (long(kBackgroundMenuID) << 16) | c.choose : 0;
        if (c.choose == pictureItem)
            qb::headless::ChooseInFileDialog({ picture });
        const Point at = Background();
        qb::headless::MouseDown(at, c.modifiers, c.button);
        qb::headless::MouseUp(at, c.modifiers, c.button, c.heldTicks);
        // The events arrive in their time, so a press can be held.
        for (int i = 0; i < 10; ++i) {
            gIdleSleepTicks = 5;
            app->GetSwitchboard()->RunEventStep();
        }
        EXPECT_EQ(seen.opened > 0, c.opens) << c.what;
        if (c.opens) {
            EXPECT_EQ(seen.marked, c.markedBefore) << c.what;
            // The first item at the click, the menu centred on it.
            EXPECT_NEAR((seen.bounds.left + seen.bounds.right) / 2, at.h, 1) << c.what;
            EXPECT_LE(seen.bounds.top, at.v) << c.what;
            EXPECT_GE(seen.bounds.top, at.v - 20) << c.what;
        }
        EXPECT_EQ(BackgroundPicture(), c.pictureAfter ? picture : std::string()) << c.what;
        EXPECT_EQ(gPrefFile->settings.backgroundPattern, 0) << c.what;
    }
    EXPECT_EQ(qb::headless::PendingFileDialogAnswers(), 0u);
    qb::menus::SetTrackingObserver(nullptr, nullptr);
}

TEST_F(DocWindowDropsTest, TextDroppedOnTheNewPageButtonBecomesAPageNextToTheCurrentOne)
{
    CNoteDataBase* db = doc->GetNoteDataBase();
    Str255 name = "\x05Notes";
    CDBTopic* topic = db->NewTopic(db->GetNumEntries(), nullptr, name, false);
    CDBPage* a = NewPage(topic, "A", "text of A");
    NewPage(topic, "B", "text of B");
    doc->GoToEntry(a, true, true, true);
    RunSteps(2);
    const DocWindowPanes& p = doc->GetPanes();
    ASSERT_TRUE(p.newPageButton->GetOptionFlag());

    EXPECT_EQ(DragFromOutside({ { "text/plain", BytesOf("After A") } }, { Centre(p.newPageButton) }), noErr);
    RunSteps(2);
    ASSERT_EQ(topic->GetNumEntries(), 3);
    EXPECT_EQ(topic->GetEntry(2), doc->GetCurrentPage());
    EXPECT_EQ(BodyText(doc), "After A");
    // With Option the page goes before the current one.
    EXPECT_EQ(
        DragFromOutside({ { "text/plain", BytesOf("Before it") } }, { Centre(p.newPageButton) }, optionKey),
        noErr);
    RunSteps(2);
    ASSERT_EQ(topic->GetNumEntries(), 4);
    EXPECT_EQ(topic->GetEntry(2), doc->GetCurrentPage());
    EXPECT_EQ(BodyText(doc), "Before it");
    EXPECT_EQ(topic->GetEntry(1), a);
    // A locked topic takes no page.
    topic->SetLocked(true);
    DragFromOutside({ { "text/plain", BytesOf("No") } }, { Centre(p.newPageButton) });
    EXPECT_EQ(topic->GetNumEntries(), 4);
}

TEST_F(DocWindowDropsTest, EntriesAndTextDroppedOnADatabaseButtonLandAtItsTopLevel)
{
    CNoteDataBase* db = doc->GetNoteDataBase();
    Str255 name = "\x03Box";
    CDBTopic* topic = db->NewTopic(db->GetNumEntries(), nullptr, name, false);
    CDBPage* a = NewPage(topic, "A", "a");
    CDBPage* b = NewPage(topic, "B", "b");
    NewPage(topic, "C", "c");
    const DocWindowPanes& p = doc->GetPanes();
    CDocDBButton* trashButton = p.dataBaseButtons[4];
    CDataBase* trash = trashButton->GetDataBase();
    ASSERT_TRUE(trash && trash->IsTrash());
    ASSERT_NE(p.browser, nullptr);

    // Two entries dragged from this window's browser move to the trash's top level, in order;
    // the trash tells its dependants once, when the drop ends.
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    EntryItems(drag, { b, a });
    CDragDropHandler handler;
    handler.theDrag = drag;
    Listener listener;
    listener.DependUpon(trash);
    trashButton->GetDropAction(&handler);
    ASSERT_EQ(trashButton->BeginDrop(&handler), kDropDeliverItems);
    trashButton->DropItem(&handler, 1);
    trashButton->DropItem(&handler, 2);
    EXPECT_EQ(listener.notices, 0);
    trashButton->EndDrop();
    EXPECT_GE(listener.notices, 1);
    EXPECT_EQ(Names(topic), "C");
    EXPECT_EQ(Names(trash), "B A");
    handler.theDrag = nullptr;
    DisposeDrag(drag);
    gDragSourceView = nullptr;

    // Text from another program becomes a page after the note database's last entry.
    const short before = db->GetNumEntries();
    EXPECT_EQ(
        DragFromOutside({ { "text/plain", BytesOf("dropped words") } }, { Centre(p.dataBaseButtons[0]) }),
        noErr);
    ASSERT_EQ(db->GetNumEntries(), before + 1);
    EXPECT_FALSE(db->GetEntry(db->GetNumEntries())->IsTopic());
    EXPECT_TRUE(failedChecks.empty());
}

TEST_F(DocWindowDropsTest, EntriesDroppedOnThePrintButtonPrintInOneJob)
{
    qb::headless::ResetPrinting();
    qb::headless::SetPrintOutputFolder(Path("printed"));
    CNoteDataBase* db = doc->GetNoteDataBase();
    Str255 name = "\x03Box";
    CDBTopic* topic = db->NewTopic(db->GetNumEntries(), nullptr, name, false);
    std::vector<CDBEntry*> pages;
    for (const char* n : { "one", "two", "three", "four" })
        pages.push_back(NewPage(topic, n, std::string("Marker-") + n));
    std::function<void(CDBTopic*)> deselect = [&](CDBTopic* t) {
        for (int16_t i = 1; i <= t->GetNumEntries(); ++i) {
            t->GetEntry(i)->SetSelected(false);
            if (t->GetEntry(i)->IsTopic())
                deselect(static_cast<CDBTopic*>(t->GetEntry(i)));
        }
    };
    deselect(db);
    for (int i : { 0, 1, 3 })
        pages[size_t(i)]->SetSelected(true);
    RunSteps(2);

    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    EntryItems(drag, { pages[0], pages[1], pages[3] });
    CDragDropHandler handler;
    handler.theDrag = drag;
    doc->commands.clear();
    EXPECT_EQ(Drop(doc->GetPanes().printButton, handler, 3), kDropDeliverItems);
    RunSteps(3);
    EXPECT_EQ(std::count(doc->commands.begin(), doc->commands.end(), 6004L), 1);
    auto printed = qb::headless::PrintedDocuments();
    ASSERT_EQ(printed.size(), 1u);
    std::vector<std::string> markers;
    for (const std::string& text : qb::test::PdfPageTexts(printed.back().pdfPath)) {
        const size_t at = text.find("Marker-");
        markers.push_back(
            at == std::string::npos ? "-" : text.substr(at + 7, text.find_first_of(" \n", at) - at - 7));
    }
    EXPECT_EQ(markers, (std::vector<std::string> { "one", "two", "four" }));
    // The print scope is the layout's again.
    EXPECT_EQ(doc->GetNoteFile()->GetPageLayout().printScope, 0);
    handler.theDrag = nullptr;
    DisposeDrag(drag);
}

TEST_F(DocWindowDropsTest, TheRulerTakesUnitsChosenWhileTheWindowIsOpen)
{
    CTabRuler* ruler = doc->GetPanes().tabRuler;
    const float points = ruler->GetTickSpacing();
    gPrefFile->settings.rulerUnits = 2; // centimetres
    app->RebuildDocumentSwitcher();
    EXPECT_FLOAT_EQ(ruler->GetTickSpacing(), 7200.0f / 254 / 5);
    gPrefFile->settings.rulerUnits = 0;
    app->RebuildDocumentSwitcher();
    EXPECT_FLOAT_EQ(ruler->GetTickSpacing(), points);
}

} // namespace
} // namespace apptest
