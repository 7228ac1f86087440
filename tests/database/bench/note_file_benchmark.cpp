// Opening and saving a generated note file near the container's ceiling: 500 topics with
// 10,000 pages, 1,000 of them note pages with 12 KB of text each (12 MB), the others aliases,
// 5,000 in one topic sorted by name; also with 1,000 and 3,000 pages. The open is timed by
// phases: the container read, the open with its clean-close write (the mark taken away and the
// container written), and the tree built. Then one page is changed and saved. The counters
// show the page texts read and the share of the saved container that was copied unchanged.
// Nothing here asserts a time.
#include "database/BlockEncryption.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "framework/Exceptions.h"
#include "generated_tree.h"
#include "platform/base/byteio.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resfork.h"
#include "platform/resources/resources.h"
#include "support/temp_folder.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// MakeIndexRecord writes the same 12000 into each note page's record, so a change here has to be
// made there too.
constexpr size_t kTextBytes = 12000;

// Set in main before the benchmarks run; FileFor and CopyOf build their paths from it.
std::string gFolder;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Repeats one line until there are at least n bytes, then cuts to exactly n. With a one-digit seed
// the line has 58 bytes, so 12000 takes 207 repeats (12006 bytes) less 6. The seed makes texts of
// equal length differ.
std::string TextOfLength(size_t n, int seed)
{
    std::string line
        = "Note text " + std::to_string(seed) + ": the quick brown fox jumps over the lazy dog.\r";
    std::string out;
    while (out.size() < n)
        out += line;
    out.resize(n);
    return out;
}

// The generated file of `pages` pages, made once (clean-closed: it carries the mark).
std::string FileFor(int pages)
{
    // Lasts for the whole run, so the benchmarks share one file per page count. A failed build
    // returns an empty path and is not remembered, so the next call tries again.
    static std::map<int, std::string> made;
    if (made.count(pages))
        return made[pages];
    const std::vector<uint8_t> tree = dbbench::MakeIndexRecord(pages, pages / 2);
    std::vector<std::vector<uint8_t>> data;
    std::vector<qb::res::ForkEntry> entries;
    // Room for the three fixed records and two per note page, so `data` does not reallocate while
    // entries are being made from its elements: 1,000 note pages need 2,003 places and 2,004 are
    // reserved.
    data.reserve(size_t(4 + 2 * dbbench::NotePagesOf(pages)));
    auto add = [&](ResType type, int16_t id, const std::string& name, std::vector<uint8_t> bytes) {
        data.push_back(std::move(bytes));
        entries.push_back({ type, id, 0, !name.empty(), name, data.back() });
    };
    add(FourCC("ZVER"), 500, "DB Version", { 2, 8, 0, 16, 0, 0 });
    add(FourCC("ZTRE"), 500, "Tree structure", tree);
    add(FourCC("ZCLO"), 500, "", { 0, 0, 0, 0 });
    // One flavour, the tab record.
    const std::vector<uint8_t> container { 0, 1, 0, 0, 'J', 'W', 'T', 'I', 0, 0, 0, 20, 0, 0, 0, 4, 0, 22, 0,
        8, 0, 0, 0, 30 };
    for (int i = 0; i < dbbench::NotePagesOf(pages); ++i) {
        // Must give the same keys as MakeIndexRecord, which numbers the note pages from
        // kFirstNoteKey in the order it writes them; 1,000 note pages take 401 to 1400.
        int16_t key = int16_t(dbbench::kFirstNoteKey + i);
        add(FourCC("ZTXT"), key, "Note " + std::to_string(i), Bytes(TextOfLength(kTextBytes, i)));
        add(FourCC("ZEXT"), key, "", container);
    }
    std::vector<uint8_t> fork;
    if (qb::res::WriteFork(0, entries, fork) != noErr)
        return {};
    std::string path = gFolder + "/Generated " + std::to_string(pages) + ".quillbox";
    if (qb::forks::WriteResourceFork(path, fork) != noErr)
        return {};
    std::array<uint8_t, 32> info {};
    // File type in bytes 0 to 3 and creator in bytes 4 to 7, each with its most significant byte
    // first, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i) {
        info[size_t(i)] = uint8_t(FourCC("zNDB") >> (24 - 8 * i));
        info[size_t(4 + i)] = uint8_t(FourCC("zMK7") >> (24 - 8 * i));
    }
    qb::forks::WriteFinderInfo(path, info);
    return made[pages] = path;
}

// A working copy of the generated file (the original stays clean-closed).
std::string CopyOf(int pages)
{
    // One name for every copy, so a call replaces the previous copy; the caller must be done with
    // that one first.
    std::string copy = gFolder + "/Working.quillbox";
    std::filesystem::copy_file(FileFor(pages), copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

// Splits the path into a folder reference and a leaf name, which the file needs before it is
// opened. A folder that is not found and a CException both come back as false; the caller still
// owns `file` and has to dispose of it.
bool Open(CNoteFile& file, const std::string& path, bool readOnly)
{
    file.Init(readOnly, false);
    FSRef parent;
    if (qb::files::MakeFSRef(std::filesystem::path(path).parent_path().string(), parent) != noErr)
        return false;
    CString leaf;
    leaf.AssignUTF8(std::filesystem::path(path).filename().string().c_str());
    file.SpecifyFileRef(CFileRef(parent, leaf));
    try {
        file.OpenNoteFile(false);
    } catch (const CException&) {
        return false;
    }
    return true;
}

// Adds up the loads of text and container records for the note pages since the last
// ResetLoadCounts. Keys start at 401, so the default `except` of 0 leaves none out.
long TextLoads(int pages, int16_t except = 0)
{
    long loads = 0;
    for (int i = 0; i < dbbench::NotePagesOf(pages); ++i) {
        int16_t key = int16_t(dbbench::kFirstNoteKey + i);
        if (key != except)
            loads += qb::res::LoadCount(FourCC("ZTXT"), key) + qb::res::LoadCount(FourCC("ZEXT"), key);
    }
    return loads;
}

// Times the opening and the closing together. The file is generated before the loop and so stays
// out of the figure.
void ContainerRead(benchmark::State& state)
{
    const std::string path = FileFor(int(state.range(0)));
    for (auto _ : state) {
        ResFileRefNum ref = qb::res::OpenResFileAtPath(path, fsRdPerm);
        if (ref < 0) {
            state.SkipWithError("the container does not open");
            // SkipWithError does not leave a range-based loop by itself.
            break;
        }
        CloseResFile(ref);
    }
    state.counters["container MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

// Read, checked, and written back without its clean-close mark.
void OpenWithCleanCloseWrite(benchmark::State& state)
{
    const int pages = int(state.range(0));
    for (auto _ : state) {
        // The open changes the file, so each round needs a fresh copy. Copying, constructing and
        // deleting happen with the clock stopped; only Open is timed.
        state.PauseTiming();
        std::string path = CopyOf(pages);
        auto* file = new CNoteFile;
        state.ResumeTiming();
        bool opened = Open(*file, path, false);
        state.PauseTiming();
        if (!opened)
            state.SkipWithError("the note file does not open");
        delete file;
        state.ResumeTiming();
        if (!opened)
            break;
    }
}

void TreeBuilt(benchmark::State& state)
{
    const int pages = int(state.range(0));
    const std::string path = FileFor(pages);
    long texts = 0;
    // The cipher's count runs on across benchmarks, so the value at the start is subtracted at the
    // end.
    size_t deciphered = dbcipher::BlocksDeciphered();
    for (auto _ : state) {
        state.PauseTiming();
        auto* file = new CNoteFile;
        // Opened read-only, so the generated file can be used directly, without a working copy.
        if (!Open(*file, path, true)) {
            state.SkipWithError("the note file does not open");
            delete file;
            break;
        }
        // Reset after the open, so that only loads caused by Init are counted. `texts` adds up
        // over all rounds; it is a total, not a figure per round.
        qb::res::ResetLoadCounts();
        auto* db = new CNoteDataBase;
        state.ResumeTiming();
        db->Init(file);
        state.PauseTiming();
        texts += TextLoads(pages);
        if (db->GetNumEntries() != dbbench::kTopics)
            state.SkipWithError("the tree was not read");
        // The database goes before the file it was initialised with.
        delete db;
        delete file;
        state.ResumeTiming();
    }
    state.counters["pages"] = double(pages);
    state.counters["texts read"] = double(texts);
    state.counters["blocks deciphered"] = double(dbcipher::BlocksDeciphered() - deciphered);
}

using Records = std::map<std::pair<ResType, int16_t>, std::pair<std::string, std::vector<uint8_t>>>;

// Reads the container afresh from disk and copies every record out, keyed by type and id, because
// the fork buffer ends with this function. A fork that cannot be read gives an empty map.
Records OnDisk(const std::string& path)
{
    Records out;
    std::vector<uint8_t> fork;
    qb::res::ForkMap map;
    if (qb::forks::ReadResourceFork(path, fork) != noErr || qb::res::ReadForkMap(fork, map) != noErr)
        return out;
    for (const auto& e : map.entries)
        out[{ e.type, e.id }] = { e.name,
            std::vector<uint8_t>(
                fork.begin() + long(e.dataOffset), fork.begin() + long(e.dataOffset + e.dataSize)) };
    return out;
}

// One note page gets a new text of the same length and the database and the file are saved.
void OnePageSaved(benchmark::State& state)
{
    const int pages = int(state.range(0));
    const std::string path = CopyOf(pages);
    CNoteFile file;
    if (!Open(file, path, false)) {
        state.SkipWithError("the note file does not open");
        return;
    }
    CNoteDataBase db;
    db.Init(&file);
    // Writes out what opening left pending, so that the first timed save does not carry it.
    db.Flush();
    file.Flush();
    // Entries count from 1, so entry 2 is topic 1. Topic 0 takes the first pages / 2 pages, here 0
    // to 4999, and topic 1 begins with page 5000, a note page because 5000 is a multiple of 10.
    // Another split could put an alias here, which the check below reports.
    auto* topic = static_cast<CDBTopic*>(db.GetEntry(2));
    auto* page = static_cast<CDBNotePage*>(topic->GetEntry(1));
    if (page->GetKindTag() != kKindNotePage) {
        state.SkipWithError("no note page to change");
        return;
    }
    auto save = [&](int round) {
        // The seeds start above those of the generated texts and grow by round, so each save
        // really changes the text while its length stays the same.
        std::string text = TextOfLength(kTextBytes, 100000 + round);
        Handle h = NewHandle(Size(text.size()));
        std::memcpy(*h, text.data(), text.size());
        page->Touch(); // as the document's commit does: the new date goes into the tree
        page->SetFlavors(h, 0, nullptr, nullptr);
        DisposeHandle(h);
        // The database first, so that its changes have reached the file object when that writes
        // the container.
        db.Flush();
        file.Flush();
    };
    qb::res::ResetLoadCounts();
    int round = 0;
    for (auto _ : state)
        save(++round);
    // Taken before the extra save below, so it covers the timed rounds only. The changed page's
    // own records are left out.
    const long otherTexts = TextLoads(pages, page->GetKey());

    // What one more save writes, record by record.
    const Records before = OnDisk(path);
    save(++round);
    const Records after = OnDisk(path);
    size_t changedBytes = 0, changedRecords = 0, otherChanged = 0;
    // Goes through the records after the save: new ones and those with another name or other bytes
    // count as changed, while a record that vanished is not counted.
    for (const auto& [at, rec] : after) {
        auto it = before.find(at);
        if (it != before.end() && it->second == rec)
            continue;
        changedBytes += rec.second.size();
        ++changedRecords;
        // A save is expected to touch the page's own two records and the tree, which carries the
        // new date; anything else is counted apart.
        bool own = (at.first == FourCC("ZTXT") || at.first == FourCC("ZEXT")) && at.second == page->GetKey();
        if (!own && at.first != FourCC("ZTRE"))
            ++otherChanged;
    }
    const double total = double(std::filesystem::file_size(path));
    state.counters["container MB"] = total / 1e6;
    state.counters["records changed"] = double(changedRecords);
    state.counters["other records changed"] = double(otherChanged);
    state.counters["other texts read"] = double(otherTexts);
    // Only record data counts as changed, while the total is the whole file: 12,000 changed bytes
    // in 12 million would give 0.999.
    state.counters["share copied unchanged"] = 1.0 - double(changedBytes) / total;
    file.Close(false);
}

BENCHMARK(ContainerRead)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenWithCleanCloseWrite)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeBuilt)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(OnePageSaved)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of BENCHMARK_MAIN, because the folder and the application's resource file
// must be there before a benchmark starts. `folder` lives until main returns, after the resource
// files are closed.
int main(int argc, char** argv)
{
    qb::test::TempFolder folder("quillbox-bench");
    if (!folder.Made())
        return 1;
    gFolder = folder.Path();
    ResFileRefNum app = -1;
    qb::res::OpenApplicationResFile(&app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qb::res::CloseAllResFiles();
    return 0;
}
