// The outline in drag and drop: the flavours and tokens of a drag of entries, where a drop
// lands over a scripted tree, the drop feedback drawn and taken away, spring-loading after the
// pointer rests, the actions a drop takes, and what the drop hands to the document.
#include "browser_fixture.h"

#include "browser/EntryDragTokens.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "framework/FileRef.h"
#include "platform/appleevents/aedesc.h"
#include "platform/backend/clock.h"
#include "platform/backend/headless.h"
#include "platform/base/byteio.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/files.h"
#include "platform/quickdraw/qdhooks.h"
#include "support/png_dump.h"
#include "views/DragDropHandler.h"

#include <filesystem>
#include <map>

namespace btest {
namespace {

// A document that notes the items dropped on its outline and where they were to land.
class DropDocument : public StandInDocument {
public:
    // Nothing is put in the tree here, so the entries stay as they were and a test can check one
    // drop after another against the same outline. The position is taken by reference but noted as
    // a copy, so what the caller does with it later cannot change the note.
    void ReceiveDrop(
        CDragDropHandler*, DragItemRef item, bool move, bool alias, DBEntryPosition& position) override
    {
        drops.push_back(Drop { item, move, alias, position });
    }
    struct Drop {
        DragItemRef item;
        bool move, alias;
        DBEntryPosition position;
    };
    std::vector<Drop> drops;
};

// Differs from a plain database in this one answer, which is what makes a drop onto it produce
// aliases.
class SearchResults : public CDataBase {
public:
    bool IsSearchResults() const override { return true; }
};

class BrowserDragTest : public BrowserTest {
protected:
    // The order of the additions fixes the indexes the tests expect: under db come t1 as 1, t2 as
    // 2, sorted as 3, locked as 4 and p3 as 5. Adding another top-level entry before p3 would
    // shift the expected places.
    void SetUp() override
    {
        BrowserTest::SetUp();
        t1 = AddTopic(db, "Topic one");
        p1 = AddPage(t1, "Page one");
        p2 = AddPage(t1, "Page two");
        t2 = AddTopic(db, "Closed");
        AddPage(t2, "Inside");
        sorted = AddTopic(db, "Sorted");
        AddPage(sorted, "b");
        AddPage(sorted, "a");
        sorted->SetFlags(uint16_t(sorted->GetFlags() | kTopicSorted));
        locked = AddTopic(db, "Locked");
        l1 = AddPage(locked, "Held");
        p3 = AddPage(db, "Page three");
        // Children need rows of their own to be dropped on, so these three are open, while t2
        // stays closed to give the closed-topic cases a target.
        for (CDBTopic* t : { t1, sorted, locked })
            Expand(t);
        Expand(t2, false);
        locked->SetLocked(true);
        MakeBrowser(220, 300);
        browser->theDocument = &doc;
    }
    void TearDown() override
    {
        // The drag must go while the browser can still be reached, so this comes before the base
        // class takes its own things down. The global source view is cleared separately, because
        // EndSourceDrag returns early when no drag is open and some tests set that global
        // themselves.
        EndSourceDrag();
        gDragSourceView = nullptr;
        BrowserTest::TearDown();
    }
    // A frame point on an entry's row, `dv` below the row's top.
    Point32 At(CDBEntry* e, int32_t dv, int32_t dh = 40)
    {
        // The result is in frame coordinates, relative to the entry's own origin in both
        // directions. A negative dh reaches left of the row, into the column of its parent's tree
        // lines.
        const Point32 o = browser->GetEntryOrigin(e);
        return Point32 { o.v + dv, o.h + dh };
    }
    // The browser as the source of a drag of the selected entries (its flavours made).
    void BeginSourceDrag(const std::vector<CDBEntry*>& selected)
    {
        // A selection left by an earlier step would otherwise travel along with the entries asked
        // for.
        db->ClearSelected();
        for (CDBEntry* e : selected)
            e->SetSelected(true);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(NewDrag(&browser->theDrag), noErr);
        browser->AddDragFlavors();
        // The send procedure gets its target back as an untyped pointer, so the browser is
        // converted to its CDragDrop base before it is stored. Storing the browser pointer itself
        // could give a wrong address if that base is not at its start.
        SetDragSendProc(browser->theDrag, CDragDrop::DragSendDataProc, static_cast<CDragDrop*>(browser));
        gDragSourceView = browser;
    }
    // May be called again after the drag has ended: theDrag is null by then and the second call
    // does nothing. Tests use this to run several drags in a row, and TearDown to catch one that a
    // failed assertion left open.
    void EndSourceDrag()
    {
        if (!browser || !browser->theDrag)
            return;
        DisposeDrag(browser->theDrag);
        browser->theDrag = nullptr;
        gDragSourceView = nullptr;
    }
    // Flavours are counted from 1 in the Drag Manager. They are returned in the order they were
    // added, which the tests compare, since a receiver may take the first one it knows.
    std::vector<FlavorType> FlavorsOf(DragItemRef item)
    {
        std::vector<FlavorType> out;
        UInt16 n = 0;
        CountDragItemFlavors(browser->theDrag, item, &n);
        for (UInt16 i = 1; i <= n; ++i) {
            FlavorType t = 0;
            GetFlavorType(browser->theDrag, item, i, &t);
            out.push_back(t);
        }
        return out;
    }
    // Gives 0 when the item lacks the flavour or its data cannot be had, so a missing token shows
    // up as a failed lookup in the calling test.
    uint32_t TokenOf(DragItemRef item, FlavorType type)
    {
        uint8_t bytes[4] = {};
        Size size = 4;
        uint32_t token = 0;
        if (GetFlavorData(browser->theDrag, item, type, bytes, &size, 0) != noErr)
            return 0;
        entrytokens::FromBytes(bytes, size, token);
        return token;
    }
    // Moves a drag over a frame point of the outline.
    void MoveOver(const Point32& p)
    {
        // The view is prepared first so that the port coordinates of the converted point are the
        // outline's own. DragMoved gets no handler, as the tests of tracking need none.
        browser->SetPreparedView();
        Point local;
        browser->FrameToPortPoint(p, local);
        browser->DragMoved(local, nullptr);
    }
    // Moves the clock and nothing else. The outline notices the time that has passed at the next
    // MoveOver, so a wait is tested as Ticks followed by a move.
    static void Ticks(int n) { qb::backend::AdvanceClock(qb::backend::TicksToMicros(n)); }
    // The browser's drag image against the window: the pixels inside the image's region, those
    // that differ from the window's, the dark ones and those not white.
    struct ImageCheck {
        // Zero differing pixels proves nothing by itself, since an empty region gives that too.
        // Tests therefore also require inside to be above zero, and a number of dark or painted
        // pixels.
        int inside = 0, differing = 0, dark = 0, painted = 0;
    };
    ImageCheck CheckImage()
    {
        ImageCheck out;
        qb::qd::PixelBuffer shown, drawn;
        browser->SetPreparedView(); // the window's pixels in the outline's local coordinates
        // If either set of pixels cannot be read, all counts stay 0 and the caller's check on
        // inside fails.
        if (!qb::qd::GetPortPixels(window->GetMacPort(), &shown)
            || !qb::qd::GetPixMapPixels(*GetGWorldPixMap(browser->GetDragImage()), &drawn))
            return out;
        RgnHandle area = browser->GetDragImageRgn();
        Rect b;
        GetRegionBounds(area, &b);
        for (short v = b.top; v < b.bottom; ++v)
            for (short h = b.left; h < b.right; ++h) {
                // The region can have gaps, such as the rows between two selected entries, so
                // points of its bounding box that lie outside it are passed over.
                if (!PtInRgn(Point { v, h }, area))
                    continue;
                ++out.inside;
                // The mask drops the alpha byte, so that two pixels of the same colour are equal
                // whatever their alpha.
                const uint32_t pixel = qb::qd::ReadPixelARGB(drawn, h, v) & 0xFFFFFF;
                out.differing += pixel != (qb::qd::ReadPixelARGB(shown, h, v) & 0xFFFFFF);
                // Looks at the blue and green bytes alone: black text counts, while a light grey
                // such as 0xBBBBBB does not.
                out.dark += (pixel & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60;
                out.painted += pixel != 0xFFFFFF;
            }
        return out;
    }

    // Google Test builds a new fixture for each test, so the notes of drops and visited pages
    // start out empty.
    DropDocument doc;
    CDBTopic *t1 = nullptr, *t2 = nullptr, *sorted = nullptr, *locked = nullptr;
    CDBNotePage *p1 = nullptr, *p2 = nullptr, *p3 = nullptr, *l1 = nullptr;
};

TEST_F(BrowserDragTest, PagesTravelAsItemsAndTopicsAsOneListedItem)
{
    BeginSourceDrag({ p1, p2, p3 });
    UInt16 items = 0;
    CountDragItems(browser->theDrag, &items);
    EXPECT_EQ(items, 3);
    const std::vector<CDBEntry*> pages = { p1, p2, p3 };
    // Drag items are numbered from 1 here and the vector from 0, hence pages[i - 1].
    for (DragItemRef i = 1; i <= 3; ++i) {
        const auto flavors = FlavorsOf(i);
        EXPECT_EQ(flavors.front(), FourCC("JWEN")) << i;
        EXPECT_EQ(entrytokens::Entry(TokenOf(i, FourCC("JWEN"))), pages[i - 1]);
        EXPECT_NE(std::find(flavors.begin(), flavors.end(), FourCC("TEXT")), flavors.end());
        EXPECT_NE(std::find(flavors.begin(), flavors.end(), FourCC("JWTR")), flavors.end());
        FlavorFlags flags = 0;
        GetFlavorFlags(browser->theDrag, i, FourCC("JWEN"), &flags);
        // 5 is flavorSenderOnly, 1, together with flavorNotSaved, 4. Both must be set, because a
        // token can be looked up only in the program that issued it.
        EXPECT_EQ(flags & (flavorSenderOnly | flavorNotSaved), FlavorFlags(5));
    }
    EndSourceDrag();

    BeginSourceDrag({ t1, p3, l1 }); // a topic, a page and a locked page
    CountDragItems(browser->theDrag, &items);
    EXPECT_EQ(items, 1);
    EXPECT_EQ(FlavorsOf(1),
        (std::vector<FlavorType> { FourCC("phfs"), FourCC("fssP"), FourCC("JWEL") })); // locked: no 'JWTR'
    std::vector<CDBEntry*> listed;
    ASSERT_TRUE(entrytokens::List(TokenOf(1, FourCC("JWEL")), listed));
    // The entries were given as t1, p3, l1 but are listed in outline order, where the locked
    // topic's page comes before p3. The pages inside t1 are not listed, as they travel with their
    // topic.
    EXPECT_EQ(listed, (std::vector<CDBEntry*> { t1, l1, p3 }));
    // The promise is 14 bytes: file type 4, creator 4, Finder flags 2 and the promised flavour 4.
    // The flags are read past without a check, and the flavour must be the one that the item lists
    // second.
    uint8_t promise[14] = {};
    Size size = 14;
    GetFlavorData(browser->theDrag, 1, FourCC("phfs"), promise, &size, 0);
    qb::ByteReader r(promise, 14);
    EXPECT_EQ(r.u32(), FourCC("zNDB"));
    EXPECT_EQ(r.u32(), FourCC("zMK7"));
    r.u16();
    EXPECT_EQ(r.u32(), FourCC("fssP"));
}

TEST_F(BrowserDragTest, TheDragImageShowsTheDraggedRowsAsTheOutlineDoes)
{
    db->ClearSelected();
    for (CDBEntry* e : std::vector<CDBEntry*> { p2, t2, p3 })
        e->SetSelected(true);
    // CheckImage compares the image with the window, so the window has to show the new selection
    // before the image is made.
    FullRedraw();
    RegionHolder outline(NewRgn());
    // Besides filling the outline region, this call makes the image and its region, which the
    // browser keeps and the checks below read.
    browser->MakeDragOutline(outline.Get());
    ASSERT_TRUE(browser->GetDragImage() && browser->GetDragImageRgn());
    // The image covers the dragged rows only.
    browser->SetPreparedView();
    // The row is taken 400 pixels wide, more than the window's 220, so that any part of the image
    // at that height meets it.
    auto rowMeetsImage = [&](CDBEntry* e) {
        const Point32 o = browser->GetEntryOrigin(e);
        const int32_t height = e->IsTopic() ? browser->GetTopicRowHeight() : browser->GetPageRowHeight();
        Rect row;
        browser->FrameToPortRect(Rect32 { o.v, o.h, o.v + height, o.h + 400 }, row);
        RegionHolder r(NewRgn());
        RectRgn(r.Get(), &row);
        SectRgn(r.Get(), browser->GetDragImageRgn(), r.Get());
        return !EmptyRgn(r.Get());
    };
    for (CDBEntry* e : std::vector<CDBEntry*> { p2, t2, p3 })
        EXPECT_TRUE(rowMeetsImage(e));
    // The sharpest cases are the neighbours: p1 ends where p2 begins, and sorted follows t2
    // directly because t2 is closed. An image one row too tall would be caught here.
    for (CDBEntry* e : std::vector<CDBEntry*> { t1, p1, sorted })
        EXPECT_FALSE(rowMeetsImage(e));
    // Each pixel of it is the outline's own: the selected rows' names and icons drawn once.
    const ImageCheck check = CheckImage();
    EXPECT_GT(check.inside, 0);
    EXPECT_EQ(check.differing, 0);
    // Without this, an image and a window that were both blank would agree and pass.
    EXPECT_GT(check.dark, 20) << "the names are written in the image";
    qb::test::WritePixMapPNG(
        GetGWorldPixMap(browser->GetDragImage()), qb::test::ScreenshotPath("browser-drag-image"));
}

TEST_F(BrowserDragTest, TheDragImageOfAMarkerIsTheMarkerAsItShows)
{
    p3->MakeCurrent(); // the shown page's marker
    db->ClearSelected();
    FullRedraw();
    Point w;
    // Halfway down the row and 12 pixels right of its origin lies the marker, where a press starts
    // a drag of the marker instead of the entry.
    browser->FrameToWindowPoint16(At(p3, browser->GetPageRowHeight() / 2, 12), w);
    const Point press = Global(window, w.h, w.v);
    // A press and a release are enough to settle the kind of drag, which stays readable
    // afterwards. MakeDragOutline relies on that kind, as nothing is selected.
    qb::headless::MouseDown(press, 0, 1, 1);
    qb::headless::MouseUp(press, 0, 1, 2);
    RunTimedSteps(6);
    ASSERT_EQ(browser->GetDragKind(), kDragShownMarker);
    RegionHolder outline(NewRgn());
    browser->MakeDragOutline(outline.Get());
    ASSERT_TRUE(browser->GetDragImage() && browser->GetDragImageRgn());
    const ImageCheck check = CheckImage();
    EXPECT_GT(check.inside, 0);
    EXPECT_EQ(check.differing, 0);
    // A marker is a patch of colour without text, so pixels that are not white are counted instead
    // of dark ones. With 100 pixels inside, at least 26 must be painted.
    EXPECT_GT(check.painted, check.inside / 4) << "the marker is drawn in the image";
}

TEST_F(BrowserDragTest, TokensOfAnEndedDragOrOfTheOtherKindGiveNothing)
{
    BeginSourceDrag({ p1 });
    const uint32_t entryToken = TokenOf(1, FourCC("JWEN"));
    EndSourceDrag();
    BeginSourceDrag({ t1, p3 });
    const uint32_t listToken = TokenOf(1, FourCC("JWEL"));
    std::vector<CDBEntry*> listed;
    EXPECT_EQ(entrytokens::Entry(entryToken), nullptr); // the next drag revoked it
    EXPECT_EQ(entrytokens::Entry(listToken), nullptr); // a list is no entry
    EXPECT_FALSE(entrytokens::List(entryToken, listed));
    EXPECT_FALSE(entrytokens::List(0x51B00000, listed)); // never issued
    // An entry deleted while its drag lives leaves the list.
    p3->GetParent()->TrashEntry(p3->GetIndexInParent(), true);
    ASSERT_TRUE(entrytokens::List(listToken, listed));
    EXPECT_EQ(listed, (std::vector<CDBEntry*> { t1, p3 })); // moved to the trash, still alive
    // This topic hangs in no parent, so it can be deleted directly without leaving a hole in the
    // tree.
    auto* shortLived = new CDBTopic;
    shortLived->Init(&file, nullptr);
    const uint32_t kept = entrytokens::ForEntry(shortLived);
    const uint32_t keptList = entrytokens::ForList({ shortLived, t1 });
    EXPECT_EQ(entrytokens::Entry(kept), shortLived);
    delete shortLived;
    EXPECT_EQ(entrytokens::Entry(kept), nullptr);
    // The list token stays good when one of its entries dies. Just the dead entry drops out, so a
    // receiver is never handed a pointer to it.
    ASSERT_TRUE(entrytokens::List(keptList, listed));
    EXPECT_EQ(listed, (std::vector<CDBEntry*> { t1 }));
    // These two tokens were asked for directly and not through a drag's flavours, so the test
    // gives them back itself.
    entrytokens::Revoke({ kept, keptList });
    uint32_t token = 0;
    // A token is four bytes, so three are refused.
    EXPECT_FALSE(entrytokens::FromBytes("abc", 3, token));
}

TEST_F(BrowserDragTest, WhereADropLands)
{
    browser->DragEntered(nullptr);
    const short topicRow = browser->GetTopicRowHeight(), pageRow = browser->GetPageRowHeight();
    // An index of n means after the nth entry of the topic, and 0 means before the first. With the
    // other modes the index is not compared, and -1 just fills the column.
    struct Case {
        const char* what;
        Point32 at;
        CDBTopic* topic;
        int16_t index;
        uint8_t mode;
    };
    const Point32 below { browser->GetEntryOrigin(p3).v + pageRow + 20, 60 };
    // Two rows worth tracing: the bottom of closed t2 gives db and 2, as t2 is the second entry
    // there. Fourteen pixels left of p2's origin the pointer is out of t1's column, so the place
    // moves up a level to db and 1, just after t1.
    const Case cases[] = {
        { "top of a topic's row: before it", At(t1, 2), db, 0, kPositionAfterEntry },
        { "middle of a topic's row: into it", At(t1, topicRow / 2), t1, -1, kPositionAfterLast },
        { "bottom of an expanded topic: into it", At(t1, topicRow - 2), t1, -1, kPositionAfterLast },
        { "bottom of a closed topic: after it", At(t2, topicRow - 2), db, 2, kPositionAfterEntry },
        { "upper half of a page: before it", At(p1, 2), t1, 0, kPositionAfterEntry },
        { "lower half of a page: after it", At(p1, pageRow - 2), t1, 1, kPositionAfterEntry },
        { "left of the children: after the topic", At(p2, pageRow - 2, -14), db, 1, kPositionAfterEntry },
        { "among a sorted topic's rows: into it", At(sorted->GetEntry(1), 2), sorted, -1,
            kPositionAfterLast },
        { "into a locked topic: nowhere", At(locked, topicRow / 2), nullptr, -1, kPositionAtIndex },
        { "among a locked topic's rows: nowhere", At(l1, 2), nullptr, -1, kPositionAtIndex },
        { "below every row: after the last", below, db, 5, kPositionAfterEntry },
        { "above the outline: nowhere", Point32 { -3, 40 }, nullptr, -1, kPositionAtIndex },
    };
    for (const Case& c : cases) {
        const DBEntryPosition pos = browser->CalcDropPosition(c.at);
        EXPECT_EQ(pos.mode, c.mode) << c.what;
        // This mode stands for no place to land, so there is no topic or index to compare.
        if (c.mode == kPositionAtIndex)
            continue;
        EXPECT_EQ(pos.pTopic, c.topic) << c.what;
        if (c.mode == kPositionAfterEntry) {
            EXPECT_EQ(pos.entryIndex, c.index) << c.what;
        }
    }
}

TEST_F(BrowserDragTest, TheDraggedBlockIsNoPlaceForItself)
{
    BeginSourceDrag({ p1, p2 });
    browser->DragEntered(nullptr);
    const short pageRow = browser->GetPageRowHeight();
    // A place between two entries that are both being dragged would move nothing, so it counts as
    // nowhere.
    EXPECT_EQ(browser->CalcDropPosition(At(p1, pageRow - 2)).mode, kPositionAtIndex); // between p1 and p2
    EXPECT_EQ(browser->CalcDropPosition(At(p1, 2)).mode, kPositionAfterEntry); // before the block
    // The topic that already holds the pages is still a valid target, because dropping into it
    // puts them after its last entry.
    EXPECT_EQ(browser->CalcDropPosition(At(t1, browser->GetTopicRowHeight() / 2)).mode, kPositionAfterLast);
    EndSourceDrag();

    BeginSourceDrag({ t1 });
    browser->DragEntered(nullptr);
    // A topic cannot be put into itself, nor among its own children as the next line checks, since
    // that would cut the branch off from the tree.
    EXPECT_EQ(browser->CalcDropPosition(At(t1, browser->GetTopicRowHeight() / 2)).mode, kPositionAtIndex);
    EXPECT_EQ(browser->CalcDropPosition(At(p1, 2)).mode, kPositionAtIndex); // inside what is dragged
    EXPECT_EQ(browser->CalcDropPosition(At(t2, 2)).mode, kPositionAfterEntry);
}

TEST_F(BrowserDragTest, FeedbackIsTakenAwayWithoutTrace)
{
    browser->DragEntered(nullptr);
    FullRedraw();
    const auto before = Pixels();
    for (const Point32& p :
        { At(t1, browser->GetTopicRowHeight() / 2), At(p1, browser->GetPageRowHeight() - 2) }) {
        const DBEntryPosition pos = browser->CalcDropPosition(p);
        // Drawing and removing take the same position, and after the pair every pixel must be
        // back. The two points cover both shapes of feedback, one for dropping into a topic and
        // one for dropping between rows.
        browser->DrawDropFeedback(pos, true);
        EXPECT_NE(Pixels(), before) << int(pos.mode);
        browser->DrawDropFeedback(pos, false);
        EXPECT_EQ(Pixels(), before) << int(pos.mode);
    }
    // Moving over the outline shows one feedback at a time; leaving takes it away.
    MoveOver(At(p2, 2));
    EXPECT_EQ(browser->GetDropPosition().pTopic, t1);
    // The feedback at p2 has to be taken away before the one at t2 is drawn. If it stayed, the
    // comparison after DragExited would find its pixels.
    MoveOver(At(t2, 2));
    browser->DragExited(nullptr);
    EXPECT_EQ(Pixels(), before);
    EXPECT_TRUE(SameAsFullRedraw());
}

TEST_F(BrowserDragTest, ARestingPointerSpringsOpenAfterItsTime)
{
    browser->DragEntered(nullptr);
    // On a closed topic's triangle: it opens once 60 ticks have passed, and again 60 later.
    const Point32 triangle = At(t2, browser->GetTopicRowHeight() / 2, 20);
    // The first move onto the triangle starts the wait. At exactly 60 ticks the topic is still
    // closed, and the 61st opens it.
    MoveOver(triangle);
    Ticks(60);
    MoveOver(triangle);
    EXPECT_FALSE(t2->IsExpanded());
    Ticks(1);
    MoveOver(triangle);
    EXPECT_TRUE(t2->IsExpanded());
    // Springing starts the wait anew, so another 61 ticks over the same triangle toggle the topic
    // back to closed.
    Ticks(61);
    MoveOver(triangle);
    EXPECT_FALSE(t2->IsExpanded());

    // On a page's row: it opens in the editor after 60 ticks of rest, not before.
    const Point32 row = At(p3, 2);
    MoveOver(row);
    Ticks(30);
    MoveOver(row);
    MoveOver(At(p3, 3)); // a move starts the wait again
    // By now 75 ticks have passed since the pointer came to the page, but only 45 since it last
    // moved, so nothing opens. The 16 that follow make 61 and open it.
    Ticks(45);
    MoveOver(At(p3, 3));
    EXPECT_TRUE(doc.wentTo.empty());
    Ticks(16);
    MoveOver(At(p3, 3));
    ASSERT_EQ(doc.wentTo.size(), 1u);
    EXPECT_EQ(doc.wentTo[0].first, p3);

    // The space bar springs at once.
    DragStatus key { kDragStatusKey, 49 * 256 + ' ', 0 };
    // No clock time passes after this move, so the visit noted below can come only from the key.
    MoveOver(At(p1, 2));
    browser->HandleCommandEvent(cmdDragStatus, reinterpret_cast<EventRecord*>(&key));
    ASSERT_EQ(doc.wentTo.size(), 2u);
    EXPECT_EQ(doc.wentTo[1].first, p1);
}

TEST_F(BrowserDragTest, TheDropGoesToTheDocumentWithItsAction)
{
    CDragDropHandler handler;
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    AddDragItemFlavor(drag, 1, FourCC("TEXT"), "x", 1, 0);
    AddDragItemFlavor(drag, 2, FourCC("TEXT"), "y", 1, 0);
    // The handler merely borrows this drag. The test made it and disposes of it, and clears this
    // field first.
    handler.theDrag = drag;
    browser->DragEntered(&handler);
    MoveOver(At(p1, browser->GetPageRowHeight() - 2));
    // No source view is set, which marks the drag as coming from outside this program, so the
    // items are copied and not moved.
    EXPECT_EQ(browser->GetDropAction(&handler), kDropActionCopy); // from another program
    // BeginDrop, one DropItem for each item and EndDrop belong together: the first defers the
    // database's updates and the last releases them, so the depth must be back at 0 afterwards.
    ASSERT_EQ(browser->BeginDrop(&handler), kDropDeliverItems);
    EXPECT_GT(db->DeferDepth(), 0);
    browser->DropItem(&handler, 1);
    browser->DropItem(&handler, 2);
    browser->EndDrop();
    EXPECT_EQ(db->DeferDepth(), 0);
    ASSERT_EQ(doc.drops.size(), 2u);
    EXPECT_EQ(doc.drops[0].position.pTopic, t1);
    // The pointer was in the lower half of p1, the first page of t1, so the items land after entry
    // 1.
    EXPECT_EQ(doc.drops[0].position.entryIndex, 1);
    EXPECT_FALSE(doc.drops[0].move || doc.drops[0].alias);

    // Nowhere to land: refused.
    browser->DragEntered(&handler);
    MoveOver(At(l1, 2));
    EXPECT_EQ(browser->BeginDrop(&handler), kDropRefused);

    // Into search results, a drag from elsewhere always makes aliases.
    auto* results = new SearchResults;
    // A Pascal string: the first byte, 7, is the length of the name.
    results->InitDataBase(&file, reinterpret_cast<const unsigned char*>("\7Results"));
    results->SetShown(true);
    databases.push_back(results);
    browser->SetDatabase(results);
    gDragSourceView = scrollPane; // another view of this program
    browser->DragEntered(&handler);
    // The results hold no entries, so there is no row under the pointer and the top node itself
    // becomes the target.
    MoveOver(Point32 { 5, 40 });
    EXPECT_EQ(browser->GetDropPosition().pTopic, results);
    EXPECT_EQ(browser->GetDropAction(&handler), kDropActionAlias);
    gDragSourceView = nullptr;
    handler.theDrag = nullptr;
    DisposeDrag(drag);
}

TEST_F(BrowserDragTest, MarkersDroppedOnAPageShowItOrMakeItCurrent)
{
    CDragDropHandler handler;
    handler.SetWindow(window);
    p3->MakeCurrent(); // the shown page
    // Moving the current entry to p2 while p3 stays the shown page puts the two markers on
    // different rows, so each can be dragged by itself.
    db->SetCurrentEntry(p2, false);
    db->ClearSelected();
    RunSteps(2);
    auto global = [&](const Point32& f) {
        Point w;
        browser->FrameToWindowPoint16(f, w);
        return Global(window, w.h, w.v);
    };
    auto marker = [&](CDBEntry* e) { return At(e, browser->GetPageRowHeight() / 2, 12); };
    // Pressed on a marker, moved to p1's row, resting there `rest` ticks, released.
    auto dragMarker = [&](CDBEntry* from, uint32_t rest) {
        const Point start = global(marker(from)), end = global(At(p1, 3));
        qb::headless::MouseDown(start, 0, 1, 1);
        // A short move of 4 pixels each way turns the press into a drag before the pointer goes on
        // to p1.
        qb::headless::MouseMove(Point { short(start.v + 4), short(start.h + 4) }, 0, 2);
        qb::headless::MouseMove(end, 0, 2);
        // The same point is sent a second time after the rest, so that the outline gets a move
        // without a change of place and can see how long the pointer has waited.
        qb::headless::MouseMove(end, 0, rest);
        qb::headless::MouseUp(end, 0, 1, 2);
        RunTimedSteps(int(rest) + 20);
    };
    // The shown-page marker: the page shows; resting 12 ticks springs it open first.
    dragMarker(p3, 2);
    // Two ticks are too few to spring, so this one visit comes from the drop. With 14 ticks the
    // spring adds a visit of its own, which makes two.
    ASSERT_EQ(doc.wentTo.size(), 1u);
    EXPECT_EQ(doc.wentTo[0].first, p1);
    doc.wentTo.clear();
    dragMarker(p3, 14);
    EXPECT_EQ(doc.wentTo.size(), 2u);
    // The current-entry marker never springs: the page becomes the current entry.
    doc.wentTo.clear();
    // 80 ticks would be enough for either spring time, 12 or 60, so a visit noted here would mean
    // that this marker springs after all.
    dragMarker(p2, 80);
    EXPECT_TRUE(doc.wentTo.empty());
    EXPECT_EQ(db->GetCurrentEntry(), p1);
}

TEST_F(BrowserDragTest, DraggedTopicsArriveInAFolderAsANoteFile)
{
    const std::string folder = (std::filesystem::temp_directory_path() / "quillbox-drop-folder").string();
    std::filesystem::create_directories(folder);
    FSSpec spec;
    ASSERT_EQ(qb::files::MakeFSSpec(folder, spec), noErr);
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    // The fields are written one by one because a compiler may pad the structure between the
    // 16-bit volume number and the 32-bit parent.
    w.u16(uint16_t(spec.vRefNum));
    w.u32(uint32_t(spec.parID));
    w.bytes(spec.name, sizeof spec.name);
    AEDesc location {};
    ASSERT_EQ(AECreateDesc(FourCC("fss "), bytes.data(), Size(bytes.size()), &location), noErr);
    // One topic: the file is named after it; a topic and a page: after the top node.
    struct Case {
        std::vector<CDBEntry*> dragged;
        std::string file;
        std::vector<std::string> names;
    };
    for (const Case& c : { Case { { t1 }, "Topic one.quillbox", { "Topic one" } },
             Case { { t1, p3 }, "Clipping of Root.quillbox", { "Topic one", "Page three" } } }) {
        BeginSourceDrag(c.dragged);
        // The location has to be set before the data is asked for: the promised file is made on
        // that request, and this is where the sender learns which folder to use.
        SetDropLocation(browser->theDrag, &location);
        uint8_t made[70] = {};
        Size size = sizeof made;
        ASSERT_EQ(GetFlavorData(browser->theDrag, 1, kDragPromisedFlavor, made, &size, 0), noErr);
        // The drag is over before the file is opened, so what is read below comes from the disk
        // alone.
        EndSourceDrag();
        const std::string path = folder + "/" + c.file;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        CNoteFile file;
        // Hides the fixture's own file of the same name until the end of the loop body.
        file.Init(true, false);
        FSSpec fileSpec;
        ASSERT_EQ(qb::files::MakeFSSpec(path, fileSpec), noErr);
        file.SpecifyFileRef(CFileRef(fileSpec));
        file.OpenNoteFile(false);
        {
            // The inner block ends the database's life before the file it reads from is closed.
            CNoteDataBase read;
            read.Init(&file);
            std::vector<std::string> names;
            for (int16_t i = 1; i <= read.GetNumEntries(); ++i) {
                Str255 s;
                read.GetEntry(i)->GetName(s);
                // s[0] holds the length and the text starts at s + 1.
                names.emplace_back(reinterpret_cast<char*>(s + 1), s[0]);
            }
            EXPECT_EQ(names, c.names);
            ASSERT_TRUE(read.GetEntry(1)->IsTopic());
            // The topic brings its two pages along, in both cases.
            EXPECT_EQ(static_cast<CDBTopic*>(read.GetEntry(1))->GetNumEntries(), 2);
        }
        file.Close(false);
    }
    AEDisposeDesc(&location);
    std::filesystem::remove_all(folder);
}

TEST_F(BrowserDragTest, EncipheredPagesLeaveOnlyAfterOneQuestionPerDrag)
{
    file.canEncrypt = file.keyLoaded = true;
    for (CDBNotePage* p : { p1, p2 })
        p->SetFlags(uint16_t(p->GetFlags() | kPageEncrypted));
    ASSERT_TRUE(p1->IsEncrypted());
    int asked = 0;
    DialogItemIndex answer = 1;
    // The responder holds references to asked and answer, so the loop can change the reply without
    // setting it again. It must be taken out before those locals go, which the last line of the
    // test does.
    qb::dialogs::SetResponder([&](DialogRef, qb::dialogs::ModalKind) -> DialogItemIndex {
        ++asked;
        return answer;
    });
    // 1 skips, 2 exports: the answer holds for every page of the drag.
    for (DialogItemIndex a : { DialogItemIndex(1), DialogItemIndex(2) }) {
        answer = a;
        asked = 0;
        BeginSourceDrag({ p1, p2 });
        for (DragItemRef item : { 1, 2 }) {
            Size size = 0;
            // Asking for the size is enough to make the sender produce the name, so the question
            // about enciphered pages comes up here already.
            const OSErr err = GetFlavorDataSize(browser->theDrag, item, kFlavorTypeClippingFilename, &size);
            EXPECT_EQ(err == noErr, a == 2) << a << " item " << item;
            if (a == 2 && err == noErr) {
                std::string name(size_t(size), '\0');
                GetFlavorData(browser->theDrag, item, kFlavorTypeClippingFilename, name.data(), &size, 0);
                // The name comes as a Pascal string, so the length byte in front is left out of
                // the comparison: \"Page one\" arrives as 9 bytes.
                EXPECT_EQ(name.substr(1), item == 1 ? "Page one" : "Page two");
            }
        }
        // With the answer 2 the drag is asked four times, for a size and a name from each of two
        // items, yet the question comes up once. Ending the drag lets the next one ask afresh.
        EXPECT_EQ(asked, 1) << a;
        EndSourceDrag();
    }
    qb::dialogs::SetResponder(nullptr);
}

TEST_F(BrowserDragTest, OnlyAMoveOntoThisProgramTrashesTheDraggedEntries)
{
    // No BeginDrop or DropItem runs in this test, so DragFinished has no completed move to follow
    // up by trashing p3.
    BeginSourceDrag({ p3 });
    browser->DragFinished(); // the drag never left for a target of this program
    EXPECT_FALSE(p3->IsInTrash());
}

} // namespace
} // namespace btest
