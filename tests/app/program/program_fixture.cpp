/*
 * Writes note files and reads them back in-process through the database classes, and runs the
 * program itself as a child process. The makers narrow down to one function that opens a file,
 * fills it and closes it; the readers share one read-only open, walk the topics depth first and
 * pull page contents through a scratch text instance. On the process side, both ways of starting
 * end in one launch that builds a private home and environment before forking. The process id is
 * the state shared there: above zero means started and not yet reaped, so a kill must be followed
 * by a wait before the object is started again.
 */
#include "program_fixture.h"

#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/UnicodeString.h"
#include "platform/files/files.h"
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "textengine/textengine.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/ObjectReference.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace progtest {
namespace {

CFileRef RefOf(const std::string& path)
{
    fs::path p(path);
    FSRef folder;
    qb::files::MakeFSRef(p.parent_path().string(), folder);
    CString leaf;
    leaf.AssignUTF8(p.filename().string());
    return CFileRef(folder, leaf);
}

// Writes a length byte and then the bytes, cutting at 255 because the length must fit that one
// byte. Returns the caller's buffer so the call can stand inside an argument list; the next call
// with the same buffer overwrites the name.
const unsigned char* Pascal(const std::string& s, Str255 out)
{
    out[0] = uint8_t(std::min<size_t>(s.size(), 255));
    std::memcpy(out + 1, s.data(), out[0]);
    return out;
}

// The page's text and styles in a scratch text of their own, handed to `read`.
template <class Read> void WithPageText(CDBPage* page, Read read)
{
    // The callback runs exactly once: with an empty string when the page gives no getter or its
    // content cannot be inserted. The instance is disposed right after, so the callback must copy
    // what it wants to keep.
    SteInstance* inst = NewScratchInstance();
    std::unique_ptr<CFlavoredText> getter(page->NewTextGetter());
    if (getter && InsertFlavoredIntoText(*getter, 0, true, true, nullptr, inst) == noErr)
        read(std::string(*SteGetTextHandle(inst), size_t(SteGetTextLength(inst))), inst);
    else
        read(std::string(), inst);
    SteDispose(inst);
}

std::string PageText(CDBPage* page)
{
    std::string text;
    WithPageText(page, [&](const std::string& t, SteInstance*) { text = t; });
    return text;
}

std::vector<StyleRun> PageRuns(CDBPage* page)
{
    std::vector<StyleRun> runs;
    WithPageText(page, [&](const std::string& text, SteInstance* inst) {
        // Asks the style byte by byte and starts a new run when font, size, face or colour differs
        // from the last run: "abc" with only "c" bold gives the runs "ab" and "c". An empty page
        // gives no runs.
        for (size_t i = 0; i < text.size(); ++i) {
            SteTextStyleValue v {};
            SteGetAttribute(SInt32(i), FourCC("tets"), &v, sizeof v, inst);
            StyleRun at { {}, v.font, v.size, v.face, v.color.red, v.color.green, v.color.blue };
            if (runs.empty() || runs.back().font != at.font || runs.back().size != at.size
                || runs.back().face != at.face || runs.back().red != at.red || runs.back().green != at.green
                || runs.back().blue != at.blue)
                runs.push_back(at);
            runs.back().text += text[i];
        }
    });
    return runs;
}

// Depth first, in entry order, with entries numbered from 1. Topics are descended into but not
// handed to the callback, and the casts rest on what IsTopic answers.
template <class Collect> void EachPage(CDBTopic* topic, Collect collect)
{
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i) {
        CDBEntry* e = topic->GetEntry(i);
        if (e->IsTopic())
            EachPage(static_cast<CDBTopic*>(e), collect);
        else
            collect(static_cast<CDBPage*>(e));
    }
}

// Opens the file read-only as a document would and hands it and its database to `read`.
template <class Read> bool ReadNoteFile(const std::string& path, std::string& why, Read read)
{
    try {
        qb::res::OpenApplicationResFile(nullptr);
        CNoteFile file;
        file.Init(true, false);
        file.SpecifyFileRef(RefOf(path));
        file.OpenNoteFile(true);
        // Declared after the file it is initialised with, so it is destroyed before that file.
        CNoteDataBase db;
        db.Init(&file);
        read(file, db);
        return true;
    } catch (const CException& e) {
        // A CException from the callback ends here too, so results collected before it stay with
        // the caller although the answer is false. Other exception types pass through.
        why = "error " + std::to_string(e.error);
        return false;
    }
}

std::string FourCCText(OSType t)
{
    std::string s;
    // Takes the highest byte first, so 0x74657473 becomes "tets".
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char((t >> shift) & 0xFF);
    return s;
}

std::string NameOf(CDBEntry* e)
{
    Str255 name;
    e->GetName(name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

void ReadBody(CDBPage* page, const CObjectDB* store, SavedEntry& entry)
{
    std::unique_ptr<CFlavoredText> getter(page->NewTextGetter());
    if (!getter)
        return;
    // The tab stop data is read as big-endian 16-bit words: the count, the interval, then the
    // positions. The bytes 00 02 00 24 00 48 00 90 give 2 stops, interval 36 and positions 72 and
    // 144.
    if (getter->HasFlavor(kTabStopsFlavor)) {
        bool isCopy = false;
        Handle h = getter->GetFlavorHandle(kTabStopsFlavor, &isCopy);
        // The casts to uint8_t matter where char is signed: a low byte of 0x90 would otherwise
        // extend its sign over the high byte.
        auto at = [h](long i) { return int16_t((uint8_t((*h)[2 * i]) << 8) | uint8_t((*h)[2 * i + 1])); };
        if (h && GetHandleSize(h) >= 2)
            entry.tabStops = at(0);
        // Two stops need 4 + 2 * 2 = 8 bytes. When the handle is shorter than its count calls for,
        // the count is kept but the interval and positions are left untouched.
        if (h && entry.tabStops >= 0 && GetHandleSize(h) >= 4 + 2 * entry.tabStops) {
            entry.tabInterval = at(1);
            for (int i = 0; i < entry.tabStops; ++i)
                entry.tabPositions.push_back(at(2 + i));
        }
        // Only a copy is this function's to dispose; otherwise the handle is left alone.
        if (h && isCopy)
            DisposeHandle(h);
    }
    SteInstance* inst = NewScratchInstance();
    if (InsertFlavoredIntoText(*getter, 0, true, true, nullptr, inst) == noErr) {
        const long length = SteGetTextLength(inst);
        entry.text.assign(*SteGetTextHandle(inst), size_t(length));
        // These runs hold a start offset and a font name, and each lasts until the next run's
        // start or the end of the text. Colour is not compared, so a change of colour alone starts
        // no run. A byte whose style cannot be read is passed over and so falls into the run
        // before it.
        for (long i = 0; i < length; ++i) {
            SteTextStyleValue style {};
            if (SteGetAttribute(i, FourCC("tets"), &style, sizeof style, inst) != noErr)
                continue;
            Str255 font;
            GetFontName(style.font, font);
            SavedRun run { i, std::string(reinterpret_cast<const char*>(font + 1), font[0]), style.size,
                style.face };
            if (entry.runs.empty() || entry.runs.back().font != run.font || entry.runs.back().size != run.size
                || entry.runs.back().face != run.face)
                entry.runs.push_back(run);
        }
        SteObject* object = nullptr;
        // A negative offset ends the search. Each further search starts one past the object just
        // found, so that the walk moves on.
        for (SInt32 at = SteNextObject(0, &object, inst); at >= 0 && object;
             at = SteNextObject(at + 1, &object, inst)) {
            entry.objects.push_back(FourCCText(SteObjGetKind(object)));
            std::string path;
            Handle record = SteObjGetData(object);
            // The path stays empty for an object that is no reference, has no data or has no store
            // to look in; a failed lookup clears whatever was written to it.
            if (store && SteObjGetKind(object) == kObjectReferenceKind && record
                && !store->GetObjectFilePath(GetReferenceObjectID(record), path))
                path.clear();
            // Pushed even when empty, so that objects and objectFiles keep the same length and the
            // same index means the same object.
            entry.objectFiles.push_back(path);
        }
    }
    SteDispose(inst);
}

void CollectEntries(CDBTopic* topic, const CObjectDB* store, int depth, std::vector<SavedEntry>& entries)
{
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i) {
        CDBEntry* e = topic->GetEntry(i);
        SavedEntry entry;
        entry.depth = depth;
        entry.topic = e->IsTopic();
        entry.name = NameOf(e);
        if (!entry.topic)
            ReadBody(static_cast<CDBPage*>(e), store, entry);
        // A topic goes in before its contents, so order and depth together describe the tree:
        // topic A holding page p, followed by page q beside A, gives A at 1, p at 2 and q at 1.
        entries.push_back(std::move(entry));
        if (e->IsTopic())
            CollectEntries(static_cast<CDBTopic*>(e), store, depth + 1, entries);
    }
}

} // namespace

void MakeNoteFile(const std::string& path, int pages, int textBytes)
{
    std::string text;
    for (int i = 0; int(text.size()) < textBytes; ++i)
        text += "Words of page text " + std::to_string(i) + (i % 12 == 11 ? ".\r" : ". ");
    // The loop adds whole sentences and may overshoot; this cuts the text to exactly textBytes.
    // For 30, two sentences of 22 bytes make 44 and the last 14 go. textBytes must not be
    // negative.
    text.resize(size_t(textBytes));
    std::vector<std::pair<std::string, std::string>> named;
    for (int i = 1; i <= pages; ++i)
        named.emplace_back("Page " + std::to_string(i), text);
    MakeNoteFileOf(path, named);
}

bool ReadPageTexts(const std::string& path, std::vector<std::string>& texts, std::string& why)
{
    // Cleared before opening, so a failed open leaves no texts from an earlier call.
    texts.clear();
    return ReadNoteFile(path, why, [&](CNoteFile&, CNoteDataBase& db) {
        EachPage(&db, [&](CDBPage* page) { texts.push_back(PageText(page)); });
    });
}

void MakeNoteFileOf(const std::string& path, const std::vector<std::pair<std::string, std::string>>& pages)
{
    MakeNoteFileOfTopics(path, { { "Notes", pages } });
}

void MakeNoteFileOfTopics(const std::string& path, const std::vector<NamedTopic>& topics, size_t shown)
{
    qb::res::OpenApplicationResFile(nullptr);
    CNoteFile file;
    file.Init(false, false);
    file.SpecifyFileRef(RefOf(path));
    file.OpenNoteFile(false);
    {
        // The block ends the database's life after its flush and before the file is closed.
        // Nothing is caught in this function, so a CException reaches the caller, unlike in the
        // readers.
        CNoteDataBase db;
        db.Init(&file);
        Str255 name;
        for (size_t t = 0; t < topics.size(); ++t) {
            CDBTopic* topic = db.NewTopic(int16_t(t + 1), nullptr, Pascal(topics[t].first, name), t == shown);
            const NamedPages& pages = topics[t].second;
            for (size_t i = 0; i < pages.size(); ++i) {
                // The first page of each topic is made with kMakeCurrent, while the topic to show
                // is picked by its index from 0.
                CDBPage* page = topic->NewPage(
                    int16_t(i), nullptr, nullptr, Pascal(pages[i].first, name), i == 0 ? kMakeCurrent : 0);
                const std::string& text = pages[i].second;
                if (text.empty())
                    continue; // a new page's empty text
                Handle h = NewHandle(Size(text.size()));
                std::memcpy(*h, text.data(), text.size());
                page->SetFlavors(h, 0, nullptr, nullptr);
                // The handle remains this function's own and is freed as soon as SetFlavors has
                // returned.
                DisposeHandle(h);
            }
        }
        db.Flush();
    }
    file.Close(true);
}

bool ReadPageRuns(const std::string& path, std::vector<std::vector<StyleRun>>& pages, std::string& why)
{
    pages.clear();
    return ReadNoteFile(path, why, [&](CNoteFile&, CNoteDataBase& db) {
        // An empty page still adds an empty list, so indexes here match the order of the pages.
        EachPage(&db, [&](CDBPage* page) { pages.push_back(PageRuns(page)); });
    });
}

bool ReadTree(const std::string& path, SavedTree& tree, std::string& why)
{
    tree = SavedTree {};
    return ReadNoteFile(path, why, [&](CNoteFile& file, CNoteDataBase& db) {
        CollectEntries(&db, file.GetObjectDB(), 1, tree.entries);
        // The window and outline state comes from the file's preferences, not from the database;
        // nonzero bytes there count as shown.
        const noterec::GeneralPrefs& state = file.GetGeneralPrefs();
        tree.windowTop = state.windowRect.top;
        tree.windowLeft = state.windowRect.left;
        tree.windowBottom = state.windowRect.bottom;
        tree.windowRight = state.windowRect.right;
        tree.outlineShown = state.browserShown != 0;
        tree.rulerShown = state.rulerShown != 0;
        tree.outlineWidth = state.browserWidth;
    });
}

Program::~Program()
{
    // Reaps as well as kills, so a test that leaves early on a failed assertion leaves no running
    // program or zombie behind.
    if (pid > 0) {
        Kill();
        Wait(60);
    }
}

bool Program::Start(const std::string& home, const std::string& script, const std::vector<std::string>& files)
{
    return Launch(home, { { "QUILLBOX_BACKEND", "headless" }, { "QUILLBOX_INPUT_SCRIPT", script } }, files);
}

bool Program::StartOnDisplay(const std::string& home, const std::string& display,
    const std::vector<std::string>& files, const std::string& drawnStamp)
{
    std::vector<std::pair<std::string, std::string>> set { { "QUILLBOX_BACKEND", "gtk" },
        { "DISPLAY", display } };
    if (!drawnStamp.empty())
        set.emplace_back("QUILLBOX_DRAWN_STAMP", drawnStamp);
    return Launch(home, std::move(set), files);
}

// True means only that the fork worked. A child that cannot enter its home or exec the program
// exits with 127, which shows up later in the status that Wait collects.
bool Program::Launch(const std::string& home, std::vector<std::pair<std::string, std::string>> set,
    const std::vector<std::string>& files)
{
    // A home of its own and no session bus to find other instances on; all made before the
    // fork, so that the child only execs.
    for (const char* sub : { "config", "data", "cache", "runtime", "tmp" })
        fs::create_directories(fs::path(home) / sub);
    // Sets the mode to exactly 0700, as the XDG rules ask of a runtime directory.
    fs::permissions(fs::path(home) / "runtime", fs::perms::owner_all);
    set.insert(set.end(),
        {
            { "HOME", home },
            { "XDG_CONFIG_HOME", home + "/config" },
            { "XDG_DATA_HOME", home + "/data" },
            { "XDG_CACHE_HOME", home + "/cache" },
            { "XDG_RUNTIME_DIR", home + "/runtime" },
            { "TMPDIR", home + "/tmp" },
            { "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus" },
        });
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        // These four are dropped even when the new set has no value for them: a headless start
        // from a desktop with DISPLAY=:0 passes on no DISPLAY at all. Other inherited names go
        // only if the set replaces them, so no name appears twice.
        bool replaced = name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QUILLBOX_INPUT_SCRIPT"
            || name == "QUILLBOX_DRAWN_STAMP";
        for (const auto& [key, value] : set)
            replaced = replaced || key == name;
        if (!replaced)
            env.push_back(entry);
    }
    for (const auto& [key, value] : set)
        env.push_back(key + "=" + value);
    std::vector<std::string> args { QB_APP_EXE };
    args.insert(args.end(), files.begin(), files.end());
    // These arrays point into the strings of args and env, so neither vector may change from here
    // until the exec.
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Appending keeps the output of earlier starts in the same home. The descriptor itself closes
    // at exec, but its dup2 copies on 1 and 2 stay open; if the open fails, the program keeps the
    // test's own output.
    const int out = open((home + "/log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    pid = fork();
    if (pid == 0) {
        // A group of its own lets Kill reach the program's helpers without hitting the test.
        // Parent and child both set it, since either may run first after the fork.
        setpgid(0, 0);
        if (chdir(home.c_str()) != 0) // as a desktop starts it; its dialogs open there
            _exit(127);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execve(argv[0], argv.data(), envp.data());
        // Reached only when the exec fails. _exit skips the exit handlers and stdio buffers that
        // the child copied from the test.
        _exit(127);
    }
    if (out >= 0)
        close(out);
    if (pid < 0)
        return false;
    setpgid(pid, pid); // also from here, so that a kill at once reaches the group
    return true;
}

void Program::Kill()
{
    // The minus sign addresses the whole group. The guard matters: with pid 0 the signal would go
    // to the test's own group. The pid is kept, because the dead child must still be reaped by
    // Wait.
    if (pid > 0)
        kill(-pid, SIGKILL);
}

bool Program::Wait(int seconds)
{
    // One try every 10 ms: Wait(60) makes up to 6001 tries, and Wait(0) makes one and still sleeps
    // 10 ms if the program is running. With nothing to wait for, the answer is true at once.
    for (int i = 0; pid > 0 && i <= seconds * 100; ++i) {
        rusage usage {};
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            maxResidentKB = usage.ru_maxrss;
            // Forgotten once reaped, because the system may give the number to another process and
            // a later Kill must not hit it.
            pid = -1;
            kill(-done, SIGKILL); // what it started goes with it
            return true;
        }
        // There is no such child to wait for; it counts as ended, with the peak memory left as it
        // was.
        if (done < 0) {
            pid = -1;
            return true;
        }
        usleep(10000);
    }
    return pid <= 0;
}

long long MonotonicMicros()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying; 12 s and 345678901 ns give 12345678, the rest of the last
    // microsecond being dropped.
    return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

bool WaitStamp(Program& program, const std::string& path, long long& micros, long& peakKB)
{
    // The first line once it is whole (a line without its end is still being written).
    auto read = [&] {
        std::ifstream in(path);
        std::string line;
        // getline also succeeds on a last line without a newline but then sets eof, so "123456 78"
        // is refused until its newline is there. The outputs count only when this returns true.
        return std::getline(in, line) && !in.eof() && bool(std::istringstream(line) >> micros >> peakKB);
    };
    // A deadline against a hung program, not a delay.
    for (int i = 0; i < 12000; ++i) {
        if (read())
            return true;
        // Wait(0) sleeps 10 ms itself, so a turn takes at least 20 ms and the deadline is about
        // 240 s. A program found ended here is already reaped.
        if (program.Wait(0))
            break;
        usleep(10000);
    }
    // The stamp may have been completed between the last read and the program's end, so it is
    // looked for once more.
    return read();
}

} // namespace progtest
