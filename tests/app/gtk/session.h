// A user's session with the whole program: an X server of the session's own (Xvfb), the
// program on the GTK backend in a home of its own, and what a user sees and does through the X
// test extension (real keys and clicks, Ctrl as the command key). Screenshots are saved as
// session-<name>-<step>.png. Free of GoogleTest; the sessions' tests assert on what it returns.
#pragma once

#include "../program/program_fixture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace session {

// Selects the characters [from, to) of a one-line text of `length` characters with the insertion
// point in it, by keys: Left across the whole text to its start, Right to `from`, Shift+Right on.
void SelectByKeys(int length, int from, int to);

// Polls `done` every 50 ms for up to `seconds` (a deadline against a hung program, not a delay).
bool WaitFor(int seconds, const std::function<bool()>& done);

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data; // 0xRRGGBB, row by row

    bool Empty() const { return data.empty(); }
    uint32_t At(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
    // Pixels whose red, green and blue add up to less than 3 * 0x60.
    size_t Dark() const;
    bool operator==(const Pixels&) const = default;
};

// A rectangle in window coordinates.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};

class Session {
public:
    explicit Session(const std::string& name);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The X server runs and the driver reaches it; why not otherwise.
    bool Ready() const { return ready; }
    const std::string& Why() const { return why; }
    const std::string& Home() const { return home; }
    const std::string& Display() const { return display; } // the session's X server, ":N"
    // A path in the home's "Documents" folder (made with the home).
    std::string Document(const std::string& leaf) const;

    // Starts the program on `files`; false when it cannot be started.
    bool Start(const std::vector<std::string>& files = {});
    bool Running();
    // Command-Q to `window` and the program's end, with status 0.
    bool Quit(unsigned long window, int seconds = 60);
    // Waits for the program's end; its exit status, or -1 when it did not end or was killed.
    int WaitExit(int seconds = 60);
    // The program's own output (stdout and stderr), for a failure's message.
    std::string Log() const;
    // Stops the program and the X server and removes the home at once, from any thread: for a
    // session given up on (the test's thread may be blocked in a call on the server).
    void Abandon();

    // The first viewable top-level window whose title holds `title`, raised and focused; 0 when
    // none comes within `seconds` or the program ends.
    unsigned long WaitWindow(const std::string& title, int seconds = 60);
    // A menu or pop-up window (override-redirect) that is not in `before`; 0 when none comes.
    unsigned long WaitPopup(const std::vector<unsigned long>& before, int seconds = 10);
    std::vector<unsigned long> Popups() const;
    void Focus(unsigned long window);

    Pixels Capture(unsigned long window) const;
    // The window's pixels once two captures 150 ms apart agree (the program idle).
    Pixels WaitStill(unsigned long window, int seconds = 30);
    // Waits until the window shows something other than `before`.
    bool WaitChange(unsigned long window, const Pixels& before, int seconds = 30);
    // Waits until a GTK file chooser `dialog` has read every key typed into its name or location
    // field and shows no list of completions over itself, so that Return answers the dialog:
    // while that list shows, Return only closes the list. False when either takes too long.
    bool WaitTypedName(unsigned long dialog, int seconds = 60);
    // The window painted over in a colour the program never draws and painted again by the
    // program from its window buffer, once all of it is: what the program has drawn, set beside
    // what the screen showed before. Empty when the program does not paint it within `seconds`.
    Pixels Repainted(unsigned long window, int seconds = 30);
    // A top-level window titled `title` that is not among `before`, raised and focused; 0 when
    // none comes within `seconds`.
    unsigned long WaitNewWindow(
        const std::vector<unsigned long>& before, const std::string& title, int seconds = 60);
    // Whether the window is still a viewable top-level window.
    static bool Shown(unsigned long window);
    // Saves the window (or, for 0, the whole screen) as session-<name>-<step>.png.
    void Shot(unsigned long window, const std::string& step);

    // The titles of the window's menu bar strip, left to right.
    std::vector<Box> MenuTitles(unsigned long window);
    // The rows of an open menu window, top to bottom, separators among them: row n is item n.
    std::vector<Box> MenuRows(unsigned long menu);
    // Chooses item `item` (1-based, separators counted) of the menu at `title` (0 is the first
    // title), or, with `subItem`, that item of the submenu that `item` opens. False when a menu
    // or the item is not where it should be.
    bool Menu(unsigned long window, int title, int item, int subItem = 0);

private:
    void WaitNoTitleHighlighted(unsigned long window);
    // Clicks the menu bar's title `title` once no title is highlighted and waits for its menu;
    // 0 when the title is not there or no menu came. `before` gets the pop-ups shown before.
    unsigned long OpenTitle(unsigned long window, int title, std::vector<unsigned long>& before);
    // Says on the test's output why a menu could not be chosen, with the pop-ups then shown
    // (those of `popupsBefore` marked), and saves the screen as session-<name>-menu-failed.
    bool MenuFailed(const std::string& what, const std::vector<unsigned long>& popupsBefore);

    std::string name;
    std::string home;
    std::string display;
    std::string why;
    bool ready = false;
    pid_t server = -1;
    progtest::Program program;
    int status = -1;
};

} // namespace session
