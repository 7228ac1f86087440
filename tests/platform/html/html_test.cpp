// HTML pages: layout and drawing, links to local pages and to the web, and resources that
// load only from local files inside the page's folder, never from the network.
#include "platform/html/html.h"

#include "platform/html/local_files.h"
#include "platform/url/url_headless.h"
#include "support/offscreen_world.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Drives an HTML renderer over pages written to a temporary folder and drawn into an offscreen
// world 300 wide and 200 high. SetUp makes a fresh renderer for each test and hooks its
// new-address callback, which fills seen; Write and Go put a page on disk and load it, and Click
// follows a link by its text. The tests then read pixels, the current address, the launched
// addresses and seen. The last test needs no renderer and checks the folder rule on its own.
class Html : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.Made());
        qb::headless::ResetLaunches();
        // Black to start with, so that white found later must have been drawn by the page.
        world.Fill(RGBColor { 0, 0, 0 });
        ASSERT_EQ(HRNewReference(&ref, kHRRendererHTML32Type, GrafPtr(world.port())), noErr);
        Rect r { 0, 0, 200, 300 };
        HRSetRenderingRect(ref, &r);
        // The lambda captures nothing, as a plain function pointer requires, and reaches the
        // fixture through the data argument. The mark in front of each address records the add
        // flag: "+" when set, "=" when not.
        HRRegisterNewURLUPP(
            [](const char* url, const char*, Boolean add, void* data) {
                static_cast<Html*>(data)->seen.push_back(std::string(add ? "+" : "=") + url);
                return OSStatus(noErr);
            },
            ref, this);
    }
    void TearDown() override { HRDisposeReference(ref); }
    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = folder.Path() + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The result of MakeFSSpec is not checked here, so a missing file reaches HRGoToFile and its
    // error comes back to the test.
    OSStatus Go(const std::string& path)
    {
        FSSpec spec;
        qb::files::MakeFSSpec(path, spec);
        return HRGoToFile(ref, &spec, true, false);
    }
    void Click(const std::string& linkText)
    {
        Point p;
        ASSERT_TRUE(qb::html::FindLink(ref, linkText, p)) << linkText;
        EXPECT_TRUE(qb::html::ClickAt(ref, p));
    }

    // TearDown runs before members are destroyed, so the renderer is disposed of while the world
    // it draws into still exists.
    qb::test::TempFolder folder { "html" };
    qb::test::OffscreenWorld world { Rect { 0, 0, 200, 300 } };
    HRReference ref = nullptr;
    std::vector<std::string> seen;
};

TEST_F(Html, APageLaysOutAndDraws)
{
    std::string page = Write("a.html",
        "<html><body style='margin:0'><div style='background-color:#ff0000;height:40px'></div>"
        "<p>Some words that wrap across the narrow page many times over and over again.</p></body></html>");
    ASSERT_EQ(Go(page), noErr);
    Point size;
    HRGetRenderedImageSize(ref, &size);
    // The width is that of the rendering rectangle; the height must exceed 80, twice the red
    // block, which the wrapped words have to supply.
    EXPECT_EQ(size.h, 300);
    EXPECT_GT(size.v, 80);
    HRDraw(ref, nullptr);
    EXPECT_EQ(world.OpaquePixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(world.OpaquePixel(290, 190), 0xFFFFFFFFu); // the page's white below its content
    // A Point lists v first, so this scrolls 30 down. Of the 40 red rows 10 remain in view: row 5
    // is still red, row 15 is not.
    Point down { 30, 0 };
    HRScrollToLocation(ref, &down);
    HRDraw(ref, nullptr);
    EXPECT_EQ(world.OpaquePixel(10, 5), 0xFFFF0000u);
    EXPECT_NE(world.OpaquePixel(10, 15), 0xFFFF0000u);
    EXPECT_EQ(seen, std::vector<std::string> { "+" + qb::html::FileURL(page) });
    EXPECT_EQ(Go(folder.Path() + "/missing.html"), fnfErr);
}

TEST_F(Html, LocalPagesNavigateAndOtherLinksAreLaunched)
{
    Write("b.html", "<p id='end'>B</p>");
    Write("notes.txt", "text");
    std::string page = Write("a.html",
        "<p><a href='b.html'>to b</a></p><p><a href='https://example.org/x'>web</a></p>"
        "<p><a href='notes.txt'>text file</a></p><p><a href='b.html#end'>anchor</a></p>");
    ASSERT_EQ(Go(page), noErr);
    Click("web");
    // This click is handled but has no effect: the list below holds the web address alone, and the
    // page does not change.
    Click("text file");
    EXPECT_EQ(qb::headless::LaunchedURLs(), std::vector<std::string> { "https://example.org/x" });
    EXPECT_EQ(qb::html::CurrentURL(ref), qb::html::FileURL(page)); // still the same page
    Click("anchor");
    EXPECT_EQ(qb::html::CurrentURL(ref), qb::html::FileURL(folder.Path() + "/b.html") + "#end");
    // Two reports, for the first page and for the anchor; the web and text file clicks added none.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "+" + qb::html::CurrentURL(ref));
    // Unlike a clicked web link, a web address passed in directly is refused with an error.
    EXPECT_EQ(HRGoToURL(ref, "http://example.org/", false, true), hrURLNotHandledErr);
}

TEST_F(Html, KeysScrollThePageOnlyWhileItScrollsItselfAndIsActive)
{
    ASSERT_EQ(Go(Write("long.html", "<div style='height:1000px'>tall</div>")), noErr);
    // The message holds the key code in its second byte and the character in the lowest: 125 and
    // 31 make 0x7D1F.
    auto key = [&](char c, uint8_t code) {
        EventRecord e {};
        e.what = keyDown;
        e.message = uintptr_t(code) << 8 | uint8_t(c);
        return bool(HRIsHREvent(ref, &e));
    };
    EXPECT_FALSE(key(31, 125)); // the owner scrolls the page
    HRSetScrollbarState(ref, kHRScrollbarsRenderer, kHRScrollbarsRenderer);
    EXPECT_FALSE(key(31, 125)); // not active
    HRActivate(ref);
    EXPECT_TRUE(key(31, 125));
    // One press of the down arrow moves the page 16 pixels.
    EXPECT_EQ(qb::html::ScrollLocation(ref).v, 16);
    EXPECT_TRUE(key(0, 119)); // End
    Point size;
    HRGetRenderedImageSize(ref, &size);
    // The end is where the page's last row meets the bottom of the 200-pixel view: a page 1016
    // high would stop at 816.
    EXPECT_EQ(qb::html::ScrollLocation(ref).v, size.v - 200);
    EXPECT_TRUE(key(30, 126));
    EXPECT_TRUE(key(0, 115)); // Home
    EXPECT_EQ(qb::html::ScrollLocation(ref).v, 0);
    // A letter is left to the owner even while the page is active and scrolls itself.
    EXPECT_FALSE(key('a', 0));
}

// A listening socket on the loopback address acts as a tripwire. The system completes connections
// into its queue without an accept, so one made by the page would still be waiting there after the
// drawing.
TEST_F(Html, ResourcesLoadOnlyFromThePagesFolderAndNeverFromTheNetwork)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname reads it back for the page's links.
    addr.sin_port = 0;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string base = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

    // Linked after in.css with an equal selector, this sheet would turn the block red if it were
    // loaded.
    Write("outside.css", "div.g { background-color: #ff0000 }");
    Write("page/in.css", "div.g { background-color: #00ff00; height: 50px }");
    std::string page = Write("page/p.html",
        "<html><head><style>body { margin: 0 }</style><link rel='stylesheet' href='" + base
            + "/s.css'><link rel='stylesheet' href='in.css'>"
              "<link rel='stylesheet' href='../outside.css'><style>@import url("
            + base + "/i.css);</style></head><body style='background-image:url(" + base
            + "/bg.png)'><img src='" + base + "/a.png'><div class='g'></div><p>x</p></body></html>");
    ASSERT_EQ(Go(page), noErr);
    HRDraw(ref, nullptr);
    // The sheet inside the folder applies, the one outside it does not.
    EXPECT_EQ(world.OpaquePixel(150, 40), 0xFF00FF00u);

    // With a blocking socket, accept would hang in the good case, where nobody has connected.
    // Non-blocking, it returns -1 at once with EAGAIN or EWOULDBLOCK.
    fcntl(listener, F_SETFL, O_NONBLOCK);
    int conn = accept(listener, nullptr, nullptr);
    EXPECT_EQ(conn, -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    if (conn >= 0)
        close(conn);
    close(listener);
}

TEST(HtmlFiles, OnlyFilesInsideTheFolderAreAllowed)
{
    qb::test::TempFolder folder("html-files");
    std::filesystem::create_directories(folder.Path() + "/site/img");
    std::ofstream(folder.Path() + "/site/img/a.png") << "x";
    std::ofstream(folder.Path() + "/secret.txt") << "x";
    // By name the link lies inside the site, but its target does not, so comparing path prefixes
    // alone would let it through.
    std::filesystem::create_symlink(folder.Path() + "/secret.txt", folder.Path() + "/site/link.txt");
    std::string site = folder.Path() + "/site";
    struct Case {
        std::string url;
        bool allowed;
    } cases[] = {
        { qb::html::FileURL(site + "/img/a.png"), true },
        { qb::html::FileURL(folder.Path() + "/secret.txt"), false },
        { qb::html::FileURL(site + "/link.txt"), false }, // a link out of the folder
        { qb::html::FileURL(site + "/img/../../secret.txt"), false },
        { "file://otherhost" + site + "/img/a.png", false },
        { "http://127.0.0.1/a.png", false },
    };
    // Either step may refuse: LocalPath by giving an empty path, InsideFolder by returning false.
    // An empty path is never passed on to InsideFolder.
    for (const Case& c : cases) {
        std::string path = qb::html::LocalPath(c.url);
        EXPECT_EQ(!path.empty() && qb::html::InsideFolder(path, site), c.allowed) << c.url;
    }
}

} // namespace
