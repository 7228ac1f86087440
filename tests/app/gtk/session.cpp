#include "session.h"

#include "support/png_dump.h"
#include "x_driver.h"
#include "x_server.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace session {
namespace {

constexpr int kMenuBarHeight = 20;

int Luma(uint32_t p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); }

// The colour most pixels of the area have: the background an area's ink stands out from.
uint32_t Background(const Pixels& p, int top, int bottom)
{
    std::vector<uint32_t> seen;
    for (int y = top; y < bottom; y += 2)
        for (int x = 0; x < p.width; x += 3)
            seen.push_back(p.At(x, y));
    std::sort(seen.begin(), seen.end());
    uint32_t best = 0;
    size_t bestRun = 0;
    for (size_t i = 0; i < seen.size();) {
        size_t j = i;
        while (j < seen.size() && seen[j] == seen[i])
            ++j;
        if (j - i > bestRun) {
            bestRun = j - i;
            best = seen[i];
        }
        i = j;
    }
    return best;
}

bool Ink(uint32_t p, uint32_t background) { return std::abs(Luma(p) - Luma(background)) > 3 * 0x38; }

// A menu window as the program paints it: a frame of one colour round a background of another.
bool Framed(const Pixels& p)
{
    if (p.width < 8 || p.height < 8)
        return false;
    const uint32_t frame = p.At(0, 0);
    for (int x = 0; x < p.width; ++x)
        if (p.At(x, 0) != frame || p.At(x, p.height - 1) != frame)
            return false;
    for (int y = 0; y < p.height; ++y)
        if (p.At(0, y) != frame || p.At(p.width - 1, y) != frame)
            return false;
    return Background(p, 1, p.height - 1) != frame;
}

} // namespace

void SelectByKeys(int length, int from, int to)
{
    for (int i = 0; i < length; ++i)
        xdriver::Keys("Left");
    for (int i = 0; i < from; ++i)
        xdriver::Keys("Right");
    for (int i = from; i < to; ++i)
        xdriver::Keys("shift+Right");
}

bool WaitFor(int seconds, const std::function<bool()>& done)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (done())
            return true;
        usleep(50000);
    }
    return done();
}

size_t Pixels::Dark() const
{
    return size_t(std::count_if(data.begin(), data.end(), [](uint32_t p) { return Luma(p) < 3 * 0x60; }));
}

Session::Session(const std::string& sessionName)
    : name(sessionName)
{
    std::string tmpl = (fs::temp_directory_path() / ("session-" + name + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) {
        why = "no home";
        return;
    }
    home = tmpl;
    fs::create_directories(fs::path(home) / "Documents");
    server = xserver::Start(display, why);
    if (server < 0)
        return;
    if (!xdriver::Open(display)) {
        why = "no display " + display + " with the test extension";
        return;
    }
    ready = true;
}

Session::~Session()
{
    program.Kill();
    program.Wait(30);
    if (ready)
        xdriver::Close();
    if (server > 0)
        xserver::Stop(server);
    std::error_code ec;
    if (!home.empty())
        fs::remove_all(home, ec);
}

void Session::Abandon()
{
    program.Kill();
    if (server > 0)
        kill(server, SIGKILL);
    std::error_code ec;
    if (!home.empty())
        fs::remove_all(home, ec);
}

std::string Session::Document(const std::string& leaf) const { return home + "/Documents/" + leaf; }

bool Session::Start(const std::vector<std::string>& files)
{
    status = -1;
    return ready && program.StartOnDisplay(home, display, files);
}

bool Session::Running() { return !program.Wait(0); }

int Session::WaitExit(int seconds)
{
    if (!program.Wait(seconds))
        return -1;
    const int s = program.Status();
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

bool Session::Quit(unsigned long window, int seconds)
{
    Focus(window);
    xdriver::Keys("ctrl+q");
    return WaitExit(seconds) == 0;
}

std::string Session::Log() const
{
    std::ifstream in(home + "/log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

unsigned long Session::WaitWindow(const std::string& title, int seconds)
{
    unsigned long found = 0;
    WaitFor(seconds, [&] {
        for (unsigned long w : xdriver::TopWindows(false))
            if (xdriver::Title(w).find(title) != std::string::npos)
                found = w;
        return found != 0 || !Running();
    });
    if (found)
        Focus(found);
    return found;
}

std::vector<unsigned long> Session::Popups() const { return xdriver::TopWindows(true); }

unsigned long Session::WaitPopup(const std::vector<unsigned long>& before, int seconds)
{
    unsigned long found = 0;
    WaitFor(seconds, [&] {
        for (unsigned long w : Popups())
            if (std::find(before.begin(), before.end(), w) == before.end())
                found = w;
        return found != 0;
    });
    return found;
}

void Session::Focus(unsigned long window) { xdriver::Focus(window); }

Pixels Session::Capture(unsigned long window) const
{
    Pixels p;
    if (window)
        p.data = xdriver::Capture(window, p.width, p.height);
    else {
        // The screen: every viewable window, bottom to top, over black.
        p.width = 1280;
        p.height = 1024;
        p.data.assign(size_t(p.width) * size_t(p.height), 0);
        std::vector<unsigned long> all = xdriver::TopWindows(false);
        for (unsigned long w : xdriver::TopWindows(true))
            all.push_back(w);
        for (unsigned long w : all) {
            int x, y, width, height;
            if (!xdriver::Geometry(w, x, y, width, height))
                continue;
            std::vector<uint32_t> shown = xdriver::Capture(w, width, height);
            for (int row = 0; row < height && !shown.empty(); ++row)
                for (int col = 0; col < width; ++col)
                    if (x + col >= 0 && x + col < p.width && y + row >= 0 && y + row < p.height)
                        p.data[size_t(y + row) * size_t(p.width) + size_t(x + col)]
                            = shown[size_t(row) * size_t(width) + size_t(col)];
        }
    }
    return p;
}

Pixels Session::WaitStill(unsigned long window, int seconds)
{
    Pixels shown, last;
    WaitFor(seconds, [&] {
        last = std::move(shown);
        usleep(100000);
        shown = Capture(window);
        return !shown.Empty() && shown == last;
    });
    return shown;
}

bool Session::WaitChange(unsigned long window, const Pixels& before, int seconds)
{
    return WaitFor(seconds, [&] {
        Pixels now = Capture(window);
        return !now.Empty() && !(now == before);
    });
}

Pixels Session::Repainted(unsigned long window, int seconds)
{
    constexpr uint32_t kOver = 0x07F3A1;
    if (!xdriver::PaintOver(window, kOver))
        return {};
    const bool painted = WaitFor(seconds, [&] {
        const Pixels p = Capture(window);
        return !p.Empty() && std::find(p.data.begin(), p.data.end(), kOver) == p.data.end();
    });
    return painted ? WaitStill(window, seconds) : Pixels {};
}

unsigned long Session::WaitNewWindow(
    const std::vector<unsigned long>& before, const std::string& title, int seconds)
{
    unsigned long found = 0;
    WaitFor(seconds, [&] {
        for (unsigned long w : xdriver::TopWindows(false))
            if (std::find(before.begin(), before.end(), w) == before.end() && xdriver::Title(w) == title)
                found = w;
        return found != 0;
    });
    if (found)
        Focus(found);
    return found;
}

bool Session::Shown(unsigned long window)
{
    const std::vector<unsigned long> all = xdriver::TopWindows(false);
    return std::find(all.begin(), all.end(), window) != all.end();
}

bool Session::WaitTypedName(unsigned long dialog, int seconds)
{
    // Shift+Home selects the field's text, which the field then takes as the PRIMARY selection
    // from the driver: once it has, it has read the keys typed before. End drops the selection.
    const unsigned long ours = xdriver::ClaimSelection("PRIMARY");
    xdriver::Keys("shift+Home");
    if (!WaitFor(seconds, [&] {
            const unsigned long owner = xdriver::SelectionOwner("PRIMARY");
            return owner != 0 && owner != ours;
        }))
        return false;
    xdriver::Keys("End");
    int x, y, width, height;
    if (!xdriver::Geometry(dialog, x, y, width, height))
        return false;
    return WaitFor(seconds, [&] {
        // The completions list shows while a typed prefix fits two names; the whole name fits
        // one at most, so once the last key is read the list goes and does not come back.
        for (unsigned long w : Popups()) {
            int px, py, pw, ph;
            if (xdriver::Geometry(w, px, py, pw, ph) && px < x + width && px + pw > x && py < y + height
                && py + ph > y)
                return false;
        }
        // The dialog takes a typed name a moment after reading it: till then its button at the
        // bottom right, which Return presses, stays greyed and ignores Return.
        const Pixels p = Capture(dialog);
        if (p.width < 100 || p.height < 50)
            return false;
        for (int row = p.height - 38; row < p.height - 8; ++row)
            for (int col = p.width - 80; col < p.width - 10; ++col)
                if (Luma(p.At(col, row)) < 3 * 0x60)
                    return true;
        return false;
    });
}

void Session::Shot(unsigned long window, const std::string& step)
{
    const std::string path = qb::test::ScreenshotPath("session-" + name + "-" + step);
    if (path.empty())
        return;
    Pixels p = window ? WaitStill(window, 10) : Capture(0);
    if (!p.Empty())
        xdriver::WritePNG(p.data, p.width, p.height, path);
}

std::vector<Box> Session::MenuTitles(unsigned long window)
{
    std::vector<Box> titles;
    Pixels p = Capture(window);
    if (p.height < kMenuBarHeight)
        return titles;
    const uint32_t bg = Background(p, 1, kMenuBarHeight - 1);
    // Columns with ink, grouped into titles where the gaps are narrower than a title's padding.
    int start = -1, lastInk = -100;
    for (int x = 0; x <= p.width; ++x) {
        bool ink = false;
        for (int y = 3; x < p.width && y < kMenuBarHeight - 3 && !ink; ++y)
            ink = Ink(p.At(x, y), bg);
        if (ink) {
            if (start < 0 || x - lastInk > 8) {
                if (start >= 0)
                    titles.push_back(Box { start, 0, lastInk + 1, kMenuBarHeight });
                start = x;
            }
            lastInk = x;
        }
    }
    if (start >= 0)
        titles.push_back(Box { start, 0, lastInk + 1, kMenuBarHeight });
    return titles;
}

std::vector<Box> Session::MenuRows(unsigned long menu)
{
    std::vector<Box> rows;
    // A menu window is mapped before the program paints it, and a program stalled under load
    // keeps it unpainted (showing what lay below) long enough to look still: its rows are read
    // once it shows the menu's frame, one colour all round apart from the menu's background.
    Pixels p;
    if (!WaitFor(5, [&] {
            p = WaitStill(menu, 5);
            return Framed(p);
        }))
        return rows;
    const uint32_t bg = Background(p, 0, p.height);
    int top = -1;
    for (int y = 2; y <= p.height - 2; ++y) {
        int ink = 0, lined = 0;
        for (int x = 2; y < p.height - 2 && x < p.width - 2; ++x) {
            ink += Ink(p.At(x, y), bg);
            lined += p.At(x, y) != bg;
        }
        // A separator: one line across the menu, apart from any text.
        if (top < 0 && ink == 0 && lined > (p.width - 4) * 3 / 4) {
            rows.push_back(Box { 0, y, p.width, y + 1 });
            continue;
        }
        if (ink && top < 0)
            top = y;
        else if (!ink && top >= 0) {
            rows.push_back(Box { 0, top, p.width, y });
            top = -1;
        }
    }
    return rows;
}

void Session::WaitNoTitleHighlighted(unsigned long window)
{
    // A title stays highlighted while its last command runs, its box reaching the strip's top
    // and bottom, which would merge it with its neighbours: the titles are read once none is.
    WaitFor(30, [&] {
        const Pixels p = Capture(window);
        if (p.height < kMenuBarHeight)
            return false;
        const uint32_t bg = Background(p, 1, kMenuBarHeight - 1);
        for (int x = 0; x < p.width; ++x)
            if (Ink(p.At(x, 1), bg))
                return false;
        return true;
    });
}

unsigned long Session::OpenTitle(unsigned long window, int title, std::vector<unsigned long>& before)
{
    WaitNoTitleHighlighted(window);
    std::vector<Box> titles = MenuTitles(window);
    before = Popups();
    if (title < 0 || title >= int(titles.size()))
        return 0;
    xdriver::Click(window, titles[size_t(title)].CentreX(), titles[size_t(title)].CentreY());
    return WaitPopup(before);
}

bool Session::MenuFailed(const std::string& what, const std::vector<unsigned long>& popupsBefore)
{
    std::string popups;
    for (unsigned long w : Popups()) {
        int x, y, width, height;
        xdriver::Geometry(w, x, y, width, height);
        const bool old = std::find(popupsBefore.begin(), popupsBefore.end(), w) != popupsBefore.end();
        popups += " " + std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+"
            + std::to_string(y) + (old ? " (before)" : "");
    }
    fprintf(stdout, "Menu: %s; pop-ups now:%s\n", what.c_str(), popups.empty() ? " none" : popups.c_str());
    fflush(stdout);
    Shot(0, "menu-failed");
    return false;
}

bool Session::Menu(unsigned long window, int title, int item, int subItem)
{
    std::vector<unsigned long> before;
    const unsigned long menu = OpenTitle(window, title, before);
    if (!menu)
        return MenuFailed("no menu came at title " + std::to_string(title), before);
    std::vector<Box> rows = MenuRows(menu);
    if (item < 1 || item > int(rows.size())) {
        MenuFailed("the menu at title " + std::to_string(title) + " shows " + std::to_string(rows.size())
                + " rows, not item " + std::to_string(item),
            before);
        xdriver::Keys("Escape");
        return false;
    }
    const Box& row = rows[size_t(item) - 1];
    if (!subItem) {
        xdriver::Click(menu, row.CentreX(), row.CentreY());
        return true;
    }
    // Resting on the item opens its submenu beside it. The open menus are listed before the
    // pointer moves: the submenu may open before a later look.
    int mx, my, mw, mh;
    xdriver::Geometry(menu, mx, my, mw, mh);
    const std::vector<unsigned long> open = Popups();
    xdriver::MovePointer(mx + row.CentreX(), my + row.CentreY());
    const unsigned long sub = WaitPopup(open);
    if (!sub)
        return MenuFailed("no submenu came at item " + std::to_string(item), open);
    std::vector<Box> subRows = MenuRows(sub);
    if (subItem > int(subRows.size()))
        return MenuFailed("the submenu of item " + std::to_string(item) + " shows "
                + std::to_string(subRows.size()) + " rows, not item " + std::to_string(subItem),
            open);
    // Along the item's row into the submenu, then down to the item, as a hand goes.
    int sx, sy, sw, sh;
    xdriver::Geometry(sub, sx, sy, sw, sh);
    const Box& target = subRows[size_t(subItem) - 1];
    xdriver::MovePointer(sx + 8, my + row.CentreY());
    xdriver::MovePointer(sx + 8, sy + target.CentreY());
    xdriver::Click(sub, target.CentreX(), target.CentreY());
    return true;
}

} // namespace session
