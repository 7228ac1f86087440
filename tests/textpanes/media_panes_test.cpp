// Media panes: zoom modes (also for content without a size), scrolling clamped to the content,
// events offered only to the panes of their own window, a sound-only movie that shows its bar
// alone, and the history of an HTML page.
#include "framework/Bartender.h"
#include "framework/FileRef.h"
#include "platform/html/html.h"
#include "platform/html/local_files.h"
#include "platform/icons/cursors.h"
#include "platform/menus/menus.h"
#include "platform/movies/movies.h"
#include "support/temp_folder.h"
#include "support/test_media.h"
#include "textpanes/HTMLPane.h"
#include "textpanes/MoviePane.h"
#include "textpanes_fixture.h"

#include <fstream>

namespace tptest {
namespace {

using vtest::R;

CFileRef RefOf(const std::string& path)
{
    FSSpec spec;
    qb::files::MakeFSSpec(path, spec);
    return CFileRef(spec);
}

// A media pane over content of a given natural size, recording what it was told.
class SizedPane : public CMediaPane {
public:
    // The natural size is still 0 by 0 while InitMediaPane runs. MakeSized sets it afterwards, and
    // the bounds follow it once ApplyZoom is called.
    SizedPane(CView* enclosure, short width, short height)
    {
        InitMediaPane(enclosure, enclosure, width, height, 0, 0, sizELASTIC, sizELASTIC);
    }
    void CloseContent() override { }
    // Rect takes top, left, bottom, right, so the height comes before the width: 200 by 100 at 1.5
    // gives bottom 150 and right 300.
    void GetScaledBounds(Rect& r, double scale) override
    {
        r = Rect { 0, 0, short(naturalHeight * scale), short(naturalWidth * scale) };
    }
    void SetContentBounds(const Rect& r) override { content = r; }
    // Claims whatever it is offered, so a true result from AnyPaneWants means that some pane was
    // asked, and `seen` tells which one and how often.
    bool HandleEventForPane(EventRecord* e) override
    {
        seen.push_back(e->what);
        return true;
    }
    int naturalWidth = 0, naturalHeight = 0;
    Rect content {};
    std::vector<int> seen;
    using CMediaPane::position;
};

class MediaPanes : public TextPanesTest {
protected:
    SizedPane* MakeSized(int w, int h, short paneWidth = 300, short paneHeight = 200)
    {
        auto* p = new SizedPane(window, paneWidth, paneHeight);
        p->naturalWidth = w;
        p->naturalHeight = h;
        return p;
    }
    static Rect32 Bounds(CPanorama* p)
    {
        Rect32 b;
        p->GetBounds(b);
        return b;
    }
    static EventRecord Key(char c, int32_t modifiers = 0)
    {
        EventRecord e {};
        e.what = keyDown;
        // The character code sits in the low byte of the message; the cast to unsigned keeps codes
        // above 127 from spreading their sign into the upper bytes.
        e.message = uint8_t(c);
        e.modifiers = EventModifiers(modifiers);
        return e;
    }
    qb::test::TempFolder media { "media-panes" };
};

TEST_F(MediaPanes, ZoomModesLayTheContentOutAndNeverDivideByAnEmptySize)
{
    // The pane is 300 by 200. Fit uses the smaller ratio: min(300 / 200, 200 / 100) = 1.5 gives
    // 300 by 150, and min(300 / 600, 200 / 100) = 0.5 gives 300 by 50. If either side is 0, fit
    // yields 0 by 0, while fill takes the pane's size whatever the content.
    struct Case {
        int w, h;
        uint8_t mode;
        int32_t boundsW, boundsH;
    } cases[] = {
        { 200, 100, kZoomNatural, 200, 100 },
        { 200, 100, kZoomHalf, 100, 50 },
        { 200, 100, kZoomDouble, 400, 200 },
        { 200, 100, kZoomFit, 300, 150 }, // enlarged, proportions kept
        { 600, 100, kZoomFit, 300, 50 },
        { 200, 100, kZoomFill, 300, 200 }, // distorted to the pane
        { 0, 0, kZoomFit, 0, 0 },
        { 0, 50, kZoomFit, 0, 0 },
        { 80, 0, kZoomFit, 0, 0 },
        { 0, 0, kZoomNatural, 0, 0 },
        { 0, 0, kZoomFill, 300, 200 },
    };
    for (const Case& c : cases) {
        SizedPane* p = MakeSized(c.w, c.h);
        p->SetZoomMode(c.mode);
        p->ApplyZoom();
        Rect32 b = Bounds(p);
        EXPECT_EQ(b.right - b.left, c.boundsW) << c.w << "x" << c.h << " mode " << int(c.mode);
        EXPECT_EQ(b.bottom - b.top, c.boundsH) << c.w << "x" << c.h << " mode " << int(c.mode);
        EXPECT_EQ(p->content.right - p->content.left, c.boundsW);
        // Nothing to scroll in an empty or fitting content.
        EventRecord down = Key(31);
        p->HandleKeyDown(31, 0, &down);
        // Content no higher than the pane must ignore the down arrow. A taller case added to the
        // table would scroll, hence the condition.
        if (c.boundsH <= 200) {
            EXPECT_EQ(p->position.v, 0);
        }
        delete p;
    }
}

TEST_F(MediaPanes, SecondaryAndControlClicksChooseTheZoomFromThePopUp)
{
    SizedPane* p = MakeSized(100, 50);
    p->ApplyZoom();
    // The order matters because the mode carries over from case to case: the last one chooses
    // nothing and expects the double size that the second one left.
    struct Case {
        int16_t button;
        int32_t modifiers;
        short item;
        uint8_t mode;
    } cases[] = {
        { 2, 0, 4, kZoomFit }, { 1, controlKey, 3, kZoomDouble }, { 2, 0, 0, kZoomDouble }, // nothing chosen
    };
    for (const Case& c : cases) {
        MouseInfo info;
        info.where = vtest::P(30, 30);
        info.button = c.button;
        info.modifiers = c.modifiers;
        // The choice is packed as MenuSelect returns it, menu ID in the high word and item in the
        // low word, with 0 for no choice. It has to be set before the click, which runs the
        // pop-up.
        qb::menus::ScriptNextChoice(c.item ? (long(kZoomMenuID) << 16) | c.item : 0);
        p->HandleClickEvent(&info);
        EXPECT_EQ(p->GetZoomMode(), c.mode);
    }
    Rect32 b = Bounds(p);
    // The choice also lays the content out anew, without a call to ApplyZoom here: 100 wide at
    // double size is 200.
    EXPECT_EQ(b.right - b.left, 200);
    delete p;
}

TEST_F(MediaPanes, ScrollingStaysWithinTheContent)
{
    SizedPane* p = MakeSized(600, 400);
    p->ApplyZoom();
    // The hand over content larger than the frame, the arrow over content that fits.
    SizedPane* small = MakeSized(100, 100);
    small->ApplyZoom();
    RgnHandle region = NewRgn();
    p->SetDefaultCursor(vtest::P(10, 10), region);
    EXPECT_EQ(qb::cursors::Current().themeName, "");
    small->SetDefaultCursor(vtest::P(10, 10), region);
    EXPECT_EQ(qb::cursors::Current().themeName, "default");
    DisposeRgn(region);
    delete small;
    // The steps build on each other. An arrow moves by 10 and with the option key by 100, limited
    // to 600 - 300 = 300 across and 400 - 200 = 200 down. From 210 a step of 100 therefore stops
    // at 300, and a plain up arrow from 200 gives 190.
    struct Step {
        char key;
        int32_t modifiers;
        int32_t h, v;
    } steps[] = {
        { 28, 0, 0, 0 }, // nothing left of the content
        { 29, 0, 10, 0 },
        { 29, optionKey, 110, 0 },
        { 29, optionKey, 210, 0 },
        { 29, optionKey, 300, 0 }, // the right edge at the frame's
        { 31, optionKey, 300, 100 },
        { 31, optionKey, 300, 200 },
        { 31, optionKey, 300, 200 },
        { 30, 0, 300, 190 },
    };
    for (const Step& s : steps) {
        EventRecord e = Key(s.key, s.modifiers);
        p->HandleKeyDown(s.key, 0, &e);
        EXPECT_EQ(p->position.h, s.h) << int(s.key);
        EXPECT_EQ(p->position.v, s.v) << int(s.key);
    }
    // The window grows by 100 each way (the pane with it): the position is pulled back so that
    // no space shows past the content's right and bottom.
    window->SetSize(500, 400, false);
    // The pane is now 400 by 300, so the limits shrink to 600 - 400 = 200 and 400 - 300 = 100,
    // both below the position of 300 and 190 reached by the keys.
    EXPECT_EQ(p->position.h, 200);
    EXPECT_EQ(p->position.v, 100);
    delete p;
}

TEST_F(MediaPanes, DraggingTheContentScrollsItWithinItsEdges)
{
    SizedPane* p = MakeSized(600, 400);
    p->ApplyZoom();
    RunSteps(2);
    // Points are given in window coordinates and turned into screen ones. The button is released
    // at the last point of `path`, which must not be empty.
    auto drag = [&](Point from, std::vector<Point> path) {
        qb::headless::MouseDown(Global(window, from.h, from.v));
        for (Point to : path)
            qb::headless::MouseMove(Global(window, to.h, to.v), 0, 5);
        qb::headless::MouseUp(Global(window, path.back().h, path.back().v), 0, 1, 20);
        RunTimedSteps(12);
    };
    // The content follows the mouse, so moving left and up raises the position: 150 - 100 = 50 and
    // 100 - 70 = 30, counted from the start of the drag and not summed wrongly over the point
    // between.
    drag(vtest::P(150, 100), { vtest::P(140, 95), vtest::P(100, 70) });
    EXPECT_EQ(p->position.h, 50);
    EXPECT_EQ(p->position.v, 30);
    // Unlimited, this would reach 50 + 280 = 330 and 30 + 185 = 215.
    drag(vtest::P(290, 190), { vtest::P(280, 180), vtest::P(10, 5) }); // past the content's end
    EXPECT_EQ(p->position.h, 300);
    EXPECT_EQ(p->position.v, 200);
    // The way back is 370 and 270, which would end at -70 both ways. The last point lies outside
    // the pane, and the drag still counts up to there.
    drag(vtest::P(20, 20), { vtest::P(30, 30), vtest::P(390, 290) });
    EXPECT_EQ(p->position.h, 0);
    EXPECT_EQ(p->position.v, 0);
    delete p;
}

TEST_F(MediaPanes, EventsGoOnlyToThePanesOfTheirWindowAndKeysToTheFrontTarget)
{
    SizedPane* back = MakeSized(10, 10);
    // The second window opens in front of the fixture's own, so each window holds one pane and the
    // two panes can be told apart by what they were offered.
    CWindow* other = director->OpenWindow(R(500, 40, 800, 300));
    auto* front = new SizedPane(other, 200, 200);
    RunSteps(2);
    ASSERT_EQ(FrontNonFloatingWindow(), other->GetMacWindow());
    front->seen.clear(); // its window's activation
    back->seen.clear();
    EventRecord key = Key('a');
    back->BecomeTarget(true);
    EXPECT_FALSE(CMediaPane::AnyPaneWants(&key)); // the target, but in a window behind
    EXPECT_TRUE(back->seen.empty());
    EXPECT_TRUE(front->seen.empty()); // in front, but not the target
    front->BecomeTarget(true);
    EXPECT_TRUE(CMediaPane::AnyPaneWants(&key));
    EXPECT_EQ(front->seen, std::vector<int> { keyDown });

    EventRecord update {};
    update.what = updateEvt;
    // An update event carries its window in the message, and the pane is found by that window
    // rather than by the mouse or the target.
    update.message = uintptr_t(other->GetMacWindow());
    EXPECT_TRUE(CMediaPane::AnyPaneWants(&update));
    EventRecord click {};
    click.what = mouseDown;
    // A click goes by its position on the screen: this point lies in the rear window, so the rear
    // pane gets it although the other pane is the target in the front window.
    click.where = Global(window, 20, 20);
    back->seen.clear();
    front->seen.clear();
    EXPECT_TRUE(CMediaPane::AnyPaneWants(&click));
    EXPECT_TRUE(front->seen.empty());
    EXPECT_EQ(back->seen, std::vector<int> { mouseDown });
    // The pane goes before the window that encloses it.
    delete front;
    delete other;
    delete back;
}

TEST_F(MediaPanes, ASoundOnlyMovieShowsTheBarAloneInEveryZoomMode)
{
    std::string path = media.Path() + "/tone.wav";
    ASSERT_TRUE(qb::test::MakeSoundFile(path));
    auto* pane = new CMoviePane;
    pane->InitMoviePane(window, window, 300, 200, 20, 20, sizFIXEDLEFT, sizFIXEDTOP);
    pane->LoadFile(RefOf(path));
    ASSERT_NE(pane->GetController(), nullptr);
    // The loop relies on the zoom modes being consecutive values from natural to fill.
    for (uint8_t mode = kZoomNatural; mode <= kZoomFill; ++mode) {
        pane->SetZoomMode(mode);
        pane->ApplyZoom();
        EXPECT_TRUE(pane->HasNoNaturalSize());
        EXPECT_TRUE(qb::movies::MovieArea(pane->GetController()).right == 0);
        Rect bar = qb::movies::BarRect(pane->GetController());
        EXPECT_EQ(bar.bottom - bar.top, qb::movies::kBarHeight) << int(mode);
        EXPECT_EQ(bar.right - bar.left, 302) << int(mode);
        Rect all = R(0, 0, 400, 300);
        window->DrawWindowContents(&all);
        EXPECT_EQ(PixelAt(window, 100, 100), 0xFFFFFFu) << int(mode); // nothing above the bar
        // The pane reaches down to 20 + 200 = 220, so row 212 lies in the bar at its lower edge,
        // while row 100 above is inside the pane but empty.
        EXPECT_EQ(PixelAt(window, 150, 212), 0xDDDDDDu) << int(mode); // the bar's face
    }
    delete pane;
}

TEST_F(MediaPanes, HtmlPanesShareOneObjectOnTheGarbageListThatOutlivesThem)
{
    auto* first = new CHTMLPane;
    first->InitHTMLPane(window, window, 300, 200, 0, 0, sizFIXEDLEFT, sizFIXEDTOP);
    // Counted after the first pane is set up, since that one may add the shared object. The second
    // must add nothing, and deleting both must take nothing away.
    const size_t count = GarbageCount();
    auto* second = new CHTMLPane;
    second->InitHTMLPane(window, window, 300, 200, 0, 0, sizFIXEDLEFT, sizFIXEDTOP);
    EXPECT_EQ(GarbageCount(), count);
    delete second;
    delete first;
    EXPECT_EQ(GarbageCount(), count);
    CHTMLGarbage::Get().FreeMemory(1 << 20); // with no renderer left it frees nothing and fails nothing
}

TEST_F(MediaPanes, ALinkOfAScrolledPageIsFollowedWhereItShows)
{
    // The 600 pixel paragraph puts the link far below the 200 visible rows, so it can be clicked
    // only after scrolling. Five steps of 100 go to 500 at most, or to the page's end.
    std::string page = "<p style='height:600px'>top</p><p><a href='far.html'>far link</a></p>";
    std::ofstream(media.Path() + "/long.html") << page;
    std::ofstream(media.Path() + "/far.html") << "<p>far</p>";
    auto* pane = new CHTMLPane;
    pane->InitHTMLPane(window, window, 300, 200, 0, 0, sizFIXEDLEFT, sizFIXEDTOP);
    pane->LoadFile(RefOf(media.Path() + "/long.html"));
    for (int i = 0; i < 5; ++i) {
        EventRecord e = Key(31, optionKey);
        pane->HandleKeyDown(31, 0, &e);
    }
    Point32 at;
    pane->GetPosition(at);
    ASSERT_GT(at.v, 400);
    Rect all = R(0, 0, 400, 300);
    window->DrawWindowContents(&all);
    MouseInfo info;
    ASSERT_TRUE(qb::html::FindLink(pane->GetRenderer(), "far", info.where));
    short h = 0, v = 0;
    pane->GetPortOrigin(h, v);
    info.where.h = short(info.where.h + h); // clicks come in the prepared port's coordinates
    info.where.v = short(info.where.v + v);
    pane->HandleClickEvent(&info);
    EXPECT_EQ(qb::html::CurrentURL(pane->GetRenderer()), qb::html::FileURL(media.Path() + "/far.html"));
    // The history holds the page loaded first and the one the link led to.
    EXPECT_EQ(pane->HistoryCount(), 2);
    delete pane;
}

TEST_F(MediaPanes, HtmlHistoryDropsTheForwardEntriesWhenANewLinkIsFollowed)
{
    // The stream is a temporary and closes at the end of its statement, so the file is complete
    // before a pane reads it. The returned URL is in the form the history keeps, ready for
    // comparison.
    auto write = [&](const std::string& name, const std::string& body) {
        std::ofstream(media.Path() + "/" + name) << body;
        return qb::html::FileURL(media.Path() + "/" + name);
    };
    std::string a = write("a.html", "<p><a href='b.html'>to b</a></p><p><a href='d.html'>to d</a></p>");
    write("b.html", "<p><a href='c.html'>to c</a></p>");
    std::string c = write("c.html", "<p>end</p>");
    std::string d = write("d.html", "<p><a href='#end'>to the end</a></p><p id='end'>end</p>");
    auto* pane = new CHTMLPane;
    pane->InitHTMLPane(window, window, 300, 200, 0, 0, sizFIXEDLEFT, sizFIXEDTOP);
    pane->LoadFile(RefOf(media.Path() + "/a.html"));
    // The point is used as found, without adding a port origin, because the pane sits at 0, 0 and
    // these pages are not scrolled. A failed lookup leaves only the lambda, and the test goes on.
    auto click = [&](const std::string& text) {
        MouseInfo info;
        ASSERT_TRUE(qb::html::FindLink(pane->GetRenderer(), text, info.where)) << text;
        pane->HandleClickEvent(&info);
    };
    click("to b");
    click("to c");
    ASSERT_EQ(pane->HistoryCount(), 3);
    EXPECT_EQ(pane->HistoryURL(2), c);
    pane->GoInHistory(+1); // forward is at its end
    EXPECT_EQ(pane->HistoryIndex(), 2);
    // From index 2 two steps reach the first entry, and the third must change nothing. Moving
    // through the history keeps its three entries.
    pane->GoInHistory(-1);
    pane->GoInHistory(-1);
    pane->GoInHistory(-1); // back is at its start
    EXPECT_EQ(pane->HistoryIndex(), 0);
    EXPECT_EQ(qb::html::CurrentURL(pane->GetRenderer()), a);
    EXPECT_EQ(pane->HistoryCount(), 3);
    // The pop-up: back only after the first entry, forward only before the last.
    MenuRef history = gMenuBar->GetMenuRef(kHistoryMenuID);
    MouseInfo secondary;
    secondary.button = 2;
    // A pop-up that ends without a choice leaves the history alone, so the state of its items can
    // be read afterwards.
    qb::menus::ScriptNextChoice(0);
    pane->HandleClickEvent(&secondary);
    // Looked up again after the click, because the menu need not have been there before the pop-up
    // was first shown.
    history = gMenuBar->GetMenuRef(kHistoryMenuID);
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(IsMenuItemEnabled(history, 1));
    EXPECT_TRUE(IsMenuItemEnabled(history, 2));
    // Item 2 is forward, so the index goes from 0 to 1.
    qb::menus::ScriptNextChoice((long(kHistoryMenuID) << 16) | 2);
    pane->HandleClickEvent(&secondary);
    EXPECT_EQ(pane->HistoryIndex(), 1);
    pane->GoInHistory(-1);
    // Followed from index 0, the link cuts off the entries for b and c and adds d, which leaves
    // two entries. An index past the end gives an empty URL.
    click("to d");
    EXPECT_EQ(pane->HistoryCount(), 2);
    EXPECT_EQ(pane->HistoryIndex(), 1);
    EXPECT_EQ(pane->HistoryURL(0), a);
    EXPECT_EQ(pane->HistoryURL(1), d);
    EXPECT_EQ(pane->HistoryURL(2), "");
    EXPECT_FALSE(pane->IsAnchored());
    // A position inside a page: the renderer scrolls itself and the pane has no bounds.
    click("to the end");
    EXPECT_TRUE(pane->IsAnchored());
    Rect32 b = Bounds(pane);
    EXPECT_EQ(b.bottom - b.top, 0);
    // Closing empties the history, and the index becomes -1 because there is no entry it could
    // name.
    pane->CloseContent();
    EXPECT_EQ(pane->HistoryCount(), 0);
    EXPECT_EQ(pane->HistoryIndex(), -1);
    delete pane;
}

} // namespace
} // namespace tptest
