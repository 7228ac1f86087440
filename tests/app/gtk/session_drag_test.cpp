// Session 6: drags as a user makes them, through the X test extension: a page from one
// document's outline into another's (saved there), a text from another program into a page
// and into an outline (a new page), a page's text and an outline entry back out to that program
// (the entry as a note file through its URI list); an enciphered page dragged out, which leaves
// only once the export's question is answered with Export.
#include "outside_peer_run.h"
#include "session.h"
#include "session_deadline.h"
#include "session_drag_steps.h"
#include "x_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Where things are in a document window of the default size (the page on the left, the
// outline on the right): the outline's rows under its header, and a point of the page's text.
constexpr int kOutlineTextX = 320;
constexpr int kFirstRowY = 82;
constexpr int kRowHeight = 19;
constexpr int kPageTextX = 24;
constexpr int kPageTextY = 72;
constexpr int kPageBelowTextY = 200;
// The page's pane lies left of this, the outline's right of it, both between these heights.
constexpr int kPanesSplitX = 245;
constexpr int kPanesTop = 25;
constexpr int kPanesBottom = 295;
// How far from the pointer the drag's icon may reach.
constexpr int kIconReach = 48;

int RowY(int row) { return kFirstRowY + (row - 1) * kRowHeight; }

using session::At;
using session::DragTo;

// The receiver is our program: the pane under `to` shows the drop's feedback. Only that pane is
// looked at, and not near the pointer: the drag's icon follows the pointer before the receiver
// has seen anything, and the other pane may change on its own (its caret blinking, the window
// going inactive when the drag's press makes another window active).
std::function<bool()> Changes(session::Session& s, const At& to)
{
    const bool outline = to.x >= kPanesSplitX;
    auto shown = [&s, to, outline] {
        session::Pixels p = s.Capture(to.window);
        std::vector<uint32_t> seen;
        for (int y = kPanesTop; y < std::min(p.height, kPanesBottom); ++y)
            for (int x = outline ? kPanesSplitX : 0; x < (outline ? p.width : kPanesSplitX); ++x)
                if (std::abs(x - to.x) > kIconReach || std::abs(y - to.y) > kIconReach)
                    seen.push_back(p.At(x, y));
        return seen;
    };
    s.WaitStill(to.window);
    auto before = std::make_shared<std::vector<uint32_t>>(shown());
    return [shown, before] {
        const std::vector<uint32_t> now = shown();
        return !now.empty() && now != *before;
    };
}

// The receiver is the outside program: it has answered two positions of the drag, so the
// sender holds its answer to the first.
std::function<bool()> PeerSees(const session::OutsidePeer& peer)
{
    peer.Forget("over");
    return [&peer] {
        std::string count;
        return peer.Wait("over", count, 0) && std::atoi(count.c_str()) >= 2;
    };
}

bool Holds(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(
        texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// Saves the document in `window`, brought to the front by a click below its page's text. (The
// file is read back once the program has quit, never while it may be writing it.)
void Save(session::Session& s, unsigned long window)
{
    xdriver::Click(window, kPageTextX, kPageBelowTextY);
    s.WaitStill(window);
    xdriver::Keys("ctrl+s");
    s.WaitStill(window);
}

// How many pages of the file hold `part`.
::testing::AssertionResult PagesHolding(const std::string& path, const std::string& part, int times)
{
    std::vector<std::string> texts;
    std::string why;
    if (!progtest::ReadPageTexts(path, texts, why))
        return ::testing::AssertionFailure() << why;
    const auto n = std::count_if(
        texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
    if (n == times)
        return ::testing::AssertionSuccess();
    std::string all;
    for (const auto& t : texts)
        all += "[" + t + "] ";
    return ::testing::AssertionFailure() << path << " holds " << all;
}

TEST(SessionDrag, PagesAndTextsGoBetweenDocumentsAndAnotherProgram)
{
    session::Session s("6");
    ASSERT_TRUE(s.Ready()) << s.Why();
    session::Deadline deadline(s, 90);
    const std::string one = s.Document("One.quillbox"), two = s.Document("Two.quillbox");
    progtest::MakeNoteFileOf(one, { { "Apples", "Apples are red." }, { "Pears", "Pears are green." } });
    progtest::MakeNoteFileOf(two, { { "Plums", "Plums are blue." } });
    ASSERT_TRUE(s.Start({ one, two }));
    const unsigned long w1 = s.WaitWindow("One.quillbox"), w2 = s.WaitWindow("Two.quillbox");
    ASSERT_TRUE(w1 && w2);
    // The windows side by side, the other program below them.
    xdriver::MoveWindow(w1, 260, 40);
    xdriver::MoveWindow(w2, 740, 40);
    session::OutsidePeer peer;
    const unsigned long outside = peer.Start(s, "Outside", "Text from outside");
    ASSERT_TRUE(outside) << "the outside program did not start";
    xdriver::MoveWindow(outside, 260, 420);
    s.WaitStill(w1);
    s.WaitStill(w2);
    s.Shot(0, "1-two-documents");

    // A page from one outline into the other's topic: the other file holds it once saved.
    deadline.Step("a page dragged into the other outline");
    ASSERT_TRUE(DragTo(s, { w1, kOutlineTextX, RowY(2) }, { w2, kOutlineTextX, RowY(1) },
        Changes(s, { w2, kOutlineTextX, RowY(1) }), "2-page-over-other-outline"))
        << "the second outline never showed the drag";
    s.WaitStill(w2);
    s.Shot(0, "3-page-dropped");
    Save(s, w2);

    // The other program's text dropped on the page's text joins it.
    deadline.Step("a text from outside dragged into the page");
    ASSERT_TRUE(DragTo(s, { outside, 150, 20 }, { w1, kPageTextX, kPageBelowTextY },
        Changes(s, { w1, kPageTextX, kPageBelowTextY }), "4-text-over-page"))
        << "the page never showed the drag";
    s.WaitStill(w1);
    s.Shot(0, "5-text-dropped-into-page");
    Save(s, w1);

    // Dropped on the outline's topic, it becomes a page of its own.
    deadline.Step("a text from outside dragged into the outline");
    ASSERT_TRUE(DragTo(s, { outside, 150, 20 }, { w1, kOutlineTextX, RowY(1) },
        Changes(s, { w1, kOutlineTextX, RowY(1) }), "6-text-over-outline"))
        << "the outline never showed the drag";
    s.WaitStill(w1);
    s.Shot(0, "7-text-dropped-into-outline");
    Save(s, w1);

    // The page's text, selected, dragged out: the other program shows it. (The page has the
    // keys since the click below its text, which is too far away to make the drag's press a
    // double click.)
    deadline.Step("the page's text dragged out");
    xdriver::Keys("ctrl+a");
    s.WaitStill(w1);
    s.Shot(w1, "8-page-text-selected");
    ASSERT_TRUE(DragTo(
        s, { w1, kPageTextX, kPageTextY }, { outside, 150, 120 }, PeerSees(peer), "9-page-text-over-outside"))
        << "the outside program never saw the drag";
    std::string dropped;
    ASSERT_TRUE(peer.Wait("dropped", dropped));
    s.Shot(0, "10-page-text-dropped-outside");
    ASSERT_TRUE(peer.Dropped("text/plain", dropped)) << dropped;
    EXPECT_NE(dropped.find("Apples are red."), std::string::npos) << dropped;

    // The outline's topic dragged out arrives as a note file of its pages.
    deadline.Step("the topic dragged out");
    peer.Forget("dropped");
    ASSERT_TRUE(DragTo(
        s, { w1, kOutlineTextX, RowY(1) }, { outside, 150, 120 }, PeerSees(peer), "11-topic-over-outside"))
        << "the outside program never saw the topic's drag";
    ASSERT_TRUE(peer.Wait("dropped", dropped));
    s.Shot(0, "12-topic-dropped-outside");
    std::string uris;
    ASSERT_TRUE(peer.Dropped("text/uri-list", uris)) << dropped;
    std::vector<fs::path> received;
    for (const auto& e : fs::directory_iterator(peer.Folder() + "/received"))
        received.push_back(e.path());
    ASSERT_EQ(received.size(), 1u) << uris;
    std::vector<std::string> texts;
    std::string why;
    ASSERT_TRUE(progtest::ReadPageTexts(received[0].string(), texts, why)) << why;
    EXPECT_TRUE(Holds(texts, "Apples are red.") && Holds(texts, "Pears are green.")) << uris;

    deadline.Step("the quit");
    ASSERT_TRUE(s.Quit(w1)) << s.Log();
    // The page went into the other file; the outside text joined a page and became one.
    EXPECT_TRUE(PagesHolding(two, "Apples are red.", 1));
    EXPECT_TRUE(PagesHolding(one, "Text from outside", 2));
    EXPECT_TRUE(PagesHolding(one, "Apples are red.Text from outside", 1));
}

// The untitled windows (the program's alerts), bottom to top.
std::vector<unsigned long> Untitled()
{
    std::vector<unsigned long> found;
    for (unsigned long w : xdriver::TopWindows(false))
        if (xdriver::Title(w).empty())
            found.push_back(w);
    return found;
}

// The alert that comes, or 0.
unsigned long Alert()
{
    unsigned long found = 0;
    session::WaitFor(20, [&] {
        const auto now = Untitled();
        found = now.empty() ? 0 : now.back();
        return found != 0;
    });
    return found;
}

// The export's question about an enciphered page: its buttons, "Skip" (the default, rightmost)
// and "Export" to its left, each 68 wide and 20 high, 20 from the right and 16 from the bottom.
enum { kSkipButton = 0, kExportButton = 1 };
// Clicks `button` of `alert`; false when the alert does not go.
bool Answer(unsigned long alert, int button)
{
    int x = 0, y = 0, w = 0, h = 0;
    xdriver::Geometry(alert, x, y, w, h);
    xdriver::Click(alert, w - 20 - 34 - button * 80, h - 16 - 10);
    return session::WaitFor(20, [alert] {
        const auto now = xdriver::TopWindows(false);
        return std::find(now.begin(), now.end(), alert) == now.end();
    });
}

TEST(SessionDrag, AnEncipheredPageLeavesOnlyOnceTheExportIsConfirmed)
{
    session::Session s("6-enc");
    ASSERT_TRUE(s.Ready()) << s.Why();
    session::Deadline deadline(s, 60);
    const std::string file = s.Document("Secret.quillbox");
    progtest::MakeNoteFileOf(file, { { "Apples", "Apples are red." }, { "Pears", "Pears are green." } });
    ASSERT_TRUE(s.Start({ file }));
    const unsigned long window = s.WaitWindow("Secret.quillbox");
    ASSERT_TRUE(window) << s.Log();
    xdriver::MoveWindow(window, 260, 40);
    s.WaitStill(window); // its menu bar drawn where it now is
    // A password for the file, then its shown page enciphered.
    deadline.Step("the file and its page enciphered");
    ASSERT_TRUE(s.Menu(window, 3, 29)); // Note > Encipher Note File
    ASSERT_TRUE(s.WaitWindow("Password", 10)) << s.Log();
    xdriver::TypeText("Plum7tree");
    xdriver::Keys("Tab");
    xdriver::TypeText("Plum7tree");
    xdriver::Keys("Return");
    ASSERT_TRUE(session::WaitFor(10, [] { return xdriver::FindWindow("Password") == 0; }));
    s.Focus(window);
    ASSERT_TRUE(s.Menu(window, 3, 12)); // Note > Encipher Page
    session::OutsidePeer peer;
    const unsigned long outside = peer.Start(s, "Outside", "Text from outside");
    ASSERT_TRUE(outside) << "the outside program did not start";
    xdriver::MoveWindow(outside, 260, 420);
    s.WaitStill(window);
    s.Shot(0, "1-enciphered-page");

    // Refused: the question comes once, and the other program receives nothing of the page.
    deadline.Step("the first drag out, refused");
    ASSERT_TRUE(Untitled().empty());
    ASSERT_TRUE(DragTo(
        s, { window, kOutlineTextX, RowY(2) }, { outside, 150, 120 }, PeerSees(peer), "2-page-over-outside"))
        << "the outside program never saw the drag";
    unsigned long alert = Alert();
    ASSERT_TRUE(alert) << "no question";
    s.WaitStill(alert);
    s.Shot(0, "3-asked");
    ASSERT_TRUE(Answer(alert, kSkipButton));
    std::string dropped;
    ASSERT_TRUE(peer.Wait("dropped", dropped));
    s.WaitStill(outside);
    s.Shot(0, "4-refused");
    EXPECT_TRUE(Untitled().empty()) << "asked more than once";
    EXPECT_EQ(dropped.find("Apples"), std::string::npos) << dropped;
    EXPECT_FALSE(fs::exists(peer.Folder() + "/received") && !fs::is_empty(peer.Folder() + "/received"));

    // Confirmed: once again, and the page arrives.
    deadline.Step("the second drag out, confirmed");
    peer.Forget("dropped");
    ASSERT_TRUE(DragTo(
        s, { window, kOutlineTextX, RowY(2) }, { outside, 150, 120 }, PeerSees(peer), "5-page-over-outside"))
        << "the outside program never saw the second drag";
    alert = Alert();
    ASSERT_TRUE(alert) << "no question the second time";
    s.WaitStill(alert);
    ASSERT_TRUE(Answer(alert, kExportButton));
    ASSERT_TRUE(peer.Wait("dropped", dropped));
    s.WaitStill(outside);
    s.Shot(0, "6-exported");
    EXPECT_TRUE(Untitled().empty()) << "asked more than once";
    std::string text;
    ASSERT_TRUE(peer.Dropped("text/plain", text)) << dropped;
    EXPECT_NE(text.find("Apples are red."), std::string::npos) << dropped;
    deadline.Step("the quit");
    Save(s, window);
    ASSERT_TRUE(s.Quit(window)) << s.Log();
}

} // namespace
