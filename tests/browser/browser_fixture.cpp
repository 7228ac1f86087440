/*
 * Builds a small window system around an in-memory database and reads back what the outline draws.
 * SetUp makes a root and a trash database, tests fill the root through the Add helpers, and
 * MakeBrowser then puts an outline on it. Databases made by NewDataBase are deleted in TearDown,
 * after the views that show them. The pixel helpers need MakeBrowser to have run first.
 */
#include "browser_fixture.h"

#include "platform/quickdraw/quickdraw.h"

#include <cstring>

namespace btest {

void BrowserTest::SetUp()
{
    vtest::ViewsTest::SetUp();
    // The earlier services are kept so that TearDown can put them back; the stub is a member and
    // does not outlive the fixture.
    previousServices = SetPageServices(&services);
    db = NewDataBase("Root");
    trash = NewDataBase("Trash");
    db->SetTrashDataBase(trash);
}

void BrowserTest::TearDown()
{
    delete director; // with its window, the scroll pane and the outline
    director = nullptr;
    for (CDataBase* d : databases)
        delete d;
    databases.clear();
    SetPageServices(previousServices);
    vtest::ViewsTest::TearDown();
}

CDataBase* BrowserTest::NewDataBase(const std::string& name)
{
    auto* d = new CDataBase;
    Str255 s;
    // Names are Pascal strings: a length byte, then the characters without a terminator. A name
    // may therefore have at most 255 bytes.
    s[0] = uint8_t(name.size());
    std::memcpy(s + 1, name.data(), name.size());
    d->InitDataBase(&file, s);
    d->SetShown(true);
    databases.push_back(d);
    return d;
}

void BrowserTest::MakeBrowser(short width, short height, short windowWidth, short windowHeight)
{
    director = NewDirector("doc");
    window = director->OpenWindow(vtest::R(60, 60, short(60 + windowWidth), short(60 + windowHeight)));
    scrollPane = new CScrollPane(
        window, window, width, height, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, false, true, false);
    browser = new CBrowser;
    browser->Init(scrollPane, scrollPane, &document, nullptr);
    browser->FitToEnclosureInterior(true, true);
    scrollPane->AttachPanorama(browser);
    browser->SetDatabase(db);
    browser->RestoreScrollPosition();
    browser->UpdateScrollBounds(false);
    RunSteps(3);
}

CDBTopic* BrowserTest::AddTopic(CDBTopic* parent, const std::string& name)
{
    Str255 s;
    s[0] = uint8_t(name.size());
    std::memcpy(s + 1, name.data(), name.size());
    return parent->NewTopic(parent->GetNumEntries(), nullptr, s, false);
}

void BrowserTest::Expand(CDBTopic* topic, bool expanded)
{
    topic->SetFlags(
        uint16_t(expanded ? topic->GetFlags() | kTopicExpanded : topic->GetFlags() & ~kTopicExpanded));
}

CDBNotePage* BrowserTest::AddPage(CDBTopic* parent, const std::string& name)
{
    Str255 s;
    s[0] = uint8_t(name.size());
    std::memcpy(s + 1, name.data(), name.size());
    return static_cast<CDBNotePage*>(parent->NewPage(parent->GetNumEntries(), nullptr, nullptr, s, 0));
}

CDBPage* BrowserTest::AddAlias(CDBTopic* parent, CDBPage* target)
{
    // An alias gets a target and no name of its own, unlike AddPage, which passes a name and no
    // target.
    return parent->NewPage(parent->GetNumEntries(), target, nullptr, nullptr, kCreateAlias);
}

std::vector<uint32_t> BrowserTest::Pixels()
{
    Rect32 visible;
    browser->GetVisibleRect(visible);
    Rect r;
    browser->FrameToWindowRect(visible, r);
    window->SetPreparedView();
    qb::qd::PixelBuffer buf;
    EXPECT_TRUE(qb::qd::GetPortPixels(window->GetMacPort(), &buf));
    std::vector<uint32_t> out;
    // The mask drops the alpha byte, so comparisons depend on colour alone.
    for (short v = r.top; v < r.bottom; ++v)
        for (short h = r.left; h < r.right; ++h)
            out.push_back(qb::qd::ReadPixelARGB(buf, h, v) & 0xFFFFFF);
    return out;
}

uint32_t BrowserTest::FramePixel(int32_t h, int32_t v)
{
    Point32 f { v, h };
    Point where;
    browser->FrameToWindowPoint16(f, where);
    return PixelAt(window, where.h, where.v);
}

::testing::AssertionResult BrowserTest::SameAsFullRedraw()
{
    // The pixels must be taken before the redraw, which replaces them; a difference means an
    // earlier partial update left something stale.
    const std::vector<uint32_t> before = Pixels();
    FullRedraw();
    const std::vector<uint32_t> after = Pixels();
    Rect32 visible;
    browser->GetVisibleRect(visible);
    const size_t w = size_t(visible.right - visible.left);
    // The index turns back into a place by the row width: with 200 pixels a row, index 450 is
    // column 50 of row 2.
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            return ::testing::AssertionFailure()
                << "first difference at (" << i % w << ", " << i / w << "): " << std::hex << before[i]
                << " instead of " << after[i];
    return ::testing::AssertionSuccess();
}

void BrowserTest::FullRedraw()
{
    browser->InvalidateFrame();
    // Draws at once, so callers can read pixels or time the drawing without running event steps.
    window->ProcessUpdate();
}

} // namespace btest
