// The quillbox executable run whole by a test or benchmark: on the headless backend, in a
// private home of its own, driven by an input script (QUILLBOX_INPUT_SCRIPT), with note files
// made and read back through the database classes. Free of GoogleTest, so the benchmarks use
// it too.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace progtest {

// A note file of one topic holding `pages` pages, each with `textBytes` of plain text.
void MakeNoteFile(const std::string& path, int pages, int textBytes = 0);
// Opens the file read-only as a document would and returns the text of every page in tree
// order; false (with `why`) when it cannot be opened.
bool ReadPageTexts(const std::string& path, std::vector<std::string>& texts, std::string& why);

// A note file of one topic "Notes" holding a page for each (name, plain text), the first shown.
void MakeNoteFileOf(const std::string& path, const std::vector<std::pair<std::string, std::string>>& pages);
// Pages by (name, plain text), and a topic of them by its name.
using NamedPages = std::vector<std::pair<std::string, std::string>>;
using NamedTopic = std::pair<std::string, NamedPages>;
// A note file of these topics, in order, the topic `shown` and its first page the current ones.
void MakeNoteFileOfTopics(const std::string& path, const std::vector<NamedTopic>& topics, size_t shown = 0);
// A stretch of a page's text in one character style, as saved.
struct StyleRun {
    std::string text;
    int font = 0;
    int size = 0;
    int face = 0; // bold 1, italic 2, underline 4, ...
    uint16_t red = 0, green = 0, blue = 0;
};
// As ReadPageTexts, each page's text cut into its style runs.
bool ReadPageRuns(const std::string& path, std::vector<std::vector<StyleRun>>& pages, std::string& why);
// One run of characters of one style in a saved page's body.
struct SavedRun {
    long start = 0;
    std::string font;
    short size = 0;
    uint8_t face = 0; // bold 1, italic 2, underline 4, ...
};
// One entry of a saved tree, in tree order, as the database reads it back.
struct SavedEntry {
    int depth = 0; // 1 for the root's entries
    bool topic = false;
    std::string name;
    std::string text; // a page's body
    std::vector<SavedRun> runs;
    int tabStops = -1; // the page's own tab stops, or -1 when it has none
    int tabInterval = 0; // with its own tab stops: their default interval and positions
    std::vector<int> tabPositions;
    std::vector<std::string> objects; // the kinds of the body's embedded objects, in order
    // For each of them the path of the file the note file's object store keeps it in, or empty
    // when the store knows no file of it.
    std::vector<std::string> objectFiles;
};
// A saved note file: its entries in tree order and the window state it keeps.
struct SavedTree {
    std::vector<SavedEntry> entries;
    int windowTop = 0, windowLeft = 0, windowBottom = 0, windowRight = 0; // the interior, global
    bool outlineShown = false;
    bool rulerShown = false;
    int outlineWidth = 0;
};
// Opens the file read-only, as ReadPageTexts does, and reads it whole.
bool ReadTree(const std::string& path, SavedTree& tree, std::string& why);

// One run of the program: its process group is killed when the object goes.
class Program {
public:
    ~Program();
    // Starts the program on `files` with the input script `script`, in the home `home`
    // (its folders are made), its output going to `home`/log.
    bool Start(const std::string& home, const std::string& script, const std::vector<std::string>& files);
    // Starts it on the GTK backend on the X display `display` (":N"), with no input script;
    // given `drawnStamp`, the program stamps that file (as a script's "stamp" does) once its
    // first document window is drawn.
    bool StartOnDisplay(const std::string& home, const std::string& display,
        const std::vector<std::string>& files, const std::string& drawnStamp = {});
    void Kill(); // SIGKILL to the program and what it started
    // Waits for the end (up to `seconds`); false when it still runs.
    bool Wait(int seconds);
    int Status() const { return status; }
    long PeakResidentKB() const { return maxResidentKB; } // from the end's resource usage
    pid_t Pid() const { return pid; }

private:
    bool Launch(const std::string& home, std::vector<std::pair<std::string, std::string>> set,
        const std::vector<std::string>& files);

    pid_t pid = -1;
    int status = -1;
    long maxResidentKB = -1;
};

// CLOCK_MONOTONIC in microseconds (the clock of the script's "stamp" lines).
long long MonotonicMicros();
// Waits, for up to two minutes or until the program ends, for the first line of the stamp file
// `path` and reads it; false when none came.
bool WaitStamp(Program& program, const std::string& path, long long& micros, long& peakKB);

} // namespace progtest
