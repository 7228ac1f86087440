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

// One run of the program: its process group is killed when the object goes.
class Program {
public:
    ~Program();
    // Starts the program on `files` with the input script `script`, in the home `home`
    // (its folders are made), its output going to `home`/log.
    bool Start(const std::string& home, const std::string& script, const std::vector<std::string>& files);
    // Starts it on the GTK backend on the X display `display` (":N"), with no input script.
    bool StartOnDisplay(
        const std::string& home, const std::string& display, const std::vector<std::string>& files);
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

} // namespace progtest
