/*
 * Supplies the note file tests with byte builders, handle helpers, resource fork reading and
 * writing, and the setup around each test. Test data starts as lists of records, which are packed
 * into a fork and written to disk; reading a file back yields a map keyed by type and id that
 * tests can query. SetUp and TearDown share a global pointer with the assertion handler, so a
 * check that fails inside the program during a test also fails that test.
 */
#include "note_file_fixture.h"

#include "framework/Exceptions.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resfork.h"
#include "platform/resources/resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>

namespace nftest {

namespace {

// Points at the running test's list between SetUp and TearDown, and is null otherwise; the handler
// is a plain function and has no other way to reach the fixture.
std::vector<std::string>* gFailed = nullptr;

void RecordCheck(const char* condition, const char*, int)
{
    if (gFailed)
        gFailed->push_back(condition);
}

} // namespace

// High byte first: 519 (0x0207) is appended as 2, 7. Bits above the low 16 are dropped.
void Put16(Bytes& b, int v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void Put32(Bytes& b, uint32_t v)
{
    Put16(b, int(v >> 16));
    Put16(b, int(v & 0xFFFF));
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The result lives in one static buffer, so the next call overwrites it: use or copy it before
// calling again. The length byte limits s to 255 bytes.
ConstStr255Param P(const std::string& s)
{
    static Str255 name;
    name[0] = uint8_t(s.size());
    std::memcpy(name + 1, s.data(), s.size());
    return name;
}

std::string Text(Handle h)
{
    if (!h || !*h)
        return {};
    return std::string(*h, size_t(GetHandleSize(h)));
}

Owned::~Owned()
{
    if (h)
        DisposeHandle(h);
}

// A missing record comes back with empty name and data, just like a record that is present but
// empty; HasN tells the two apart.
Rec At(const OnDisk& d, ResType type, int16_t id)
{
    auto it = d.find({ type, id });
    return it == d.end() ? Rec { type, id, "", {} } : it->second;
}

size_t HasN(const OnDisk& d, ResType type, int16_t id) { return d.count({ type, id }); }

UseShare::UseShare(const std::string& share, const std::vector<Rec>& records)
{
    std::vector<qb::res::ForkEntry> entries;
    for (const Rec& r : records)
        entries.push_back({ r.type, r.id, 0, !r.name.empty(), r.name, r.data });
    std::vector<uint8_t> fork;
    EXPECT_EQ(qb::res::WriteFork(0, entries, fork), noErr);
    std::ofstream(share + "/Quillbox.rsrc", std::ios::binary)
        .write(reinterpret_cast<const char*>(fork.data()), std::streamsize(fork.size()));
    const char* shared = getenv("QUILLBOX_SHARE_DIR");
    had = shared != nullptr;
    previous = had ? shared : "";
    // Open resource files are closed before the variable changes, then the application file is
    // opened again under the new folder. The destructor repeats this order.
    qb::res::CloseAllResFiles();
    setenv("QUILLBOX_SHARE_DIR", share.c_str(), 1);
    qb::res::OpenApplicationResFile(nullptr);
}

UseShare::~UseShare()
{
    qb::res::CloseAllResFiles();
    // A variable that was unset before is removed again, not left as an empty string.
    if (had)
        setenv("QUILLBOX_SHARE_DIR", previous.c_str(), 1);
    else
        unsetenv("QUILLBOX_SHARE_DIR");
    qb::res::OpenApplicationResFile(nullptr);
}

void NoteFileTest::SetUp()
{
    ASSERT_TRUE(temp.Made());
    folder = temp.Path();
    ResFileRefNum ref = -1;
    ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr);
    gFailed = &failedChecks;
    previousHandler = SetAssertionHandler(RecordCheck);
}

void NoteFileTest::TearDown()
{
    SetAssertionHandler(previousHandler);
    gFailed = nullptr;
    qb::res::CloseAllResFiles();
    temp.Remove();
    // Checked last, once the handler is restored; front() is evaluated only when the list is not
    // empty.
    EXPECT_TRUE(failedChecks.empty()) << failedChecks.front();
}

void NoteFileTest::WriteFixture(const std::string& path, const std::vector<Rec>& records, OSType type)
{
    std::vector<qb::res::ForkEntry> entries;
    for (const Rec& r : records)
        entries.push_back({ r.type, r.id, 0, !r.name.empty(), r.name, r.data });
    std::vector<uint8_t> fork;
    ASSERT_EQ(qb::res::WriteFork(0, entries, fork), noErr);
    ASSERT_EQ(qb::forks::WriteResourceFork(path, fork), noErr);
    std::array<uint8_t, 32> info {};
    for (int i = 0; i < 4; ++i) {
        // Most significant byte first: i = 0 shifts by 24, i = 3 by 0. The type fills bytes 0 to
        // 3, the creator bytes 4 to 7.
        info[size_t(i)] = uint8_t(type >> (24 - 8 * i));
        info[size_t(4 + i)] = uint8_t(FourCC("zMK7") >> (24 - 8 * i));
    }
    ASSERT_EQ(qb::forks::WriteFinderInfo(path, info), noErr);
}

// An unreadable fork gives an empty map, the same as a fork without records.
OnDisk NoteFileTest::ReadDisk(const std::string& path)
{
    OnDisk out;
    std::vector<uint8_t> fork;
    if (qb::forks::ReadResourceFork(path, fork) != noErr)
        return out;
    qb::res::ForkMap map;
    if (qb::res::ReadForkMap(fork, map) != noErr)
        return out;
    for (const auto& e : map.entries)
        out[{ e.type, e.id }] = Rec { e.type, e.id, e.name,
            Bytes(fork.begin() + long(e.dataOffset), fork.begin() + long(e.dataOffset + e.dataSize)) };
    return out;
}

bool NoteFileTest::OpenNote(CNoteFile& file, const std::string& path, bool readOnly, OSErr* error)
{
    file.Init(readOnly, true);
    FSRef parent;
    // Only the parent folder is resolved here, with the leaf name passed separately, so the path
    // may name a file yet to be created.
    EXPECT_EQ(qb::files::MakeFSRef(std::filesystem::path(path).parent_path().string(), parent), noErr);
    CString leaf;
    leaf.AssignUTF8(std::filesystem::path(path).filename().string().c_str());
    file.SpecifyFileRef(CFileRef(parent, leaf));
    try {
        file.OpenNoteFile(false);
    } catch (const CException& e) {
        // Set only on failure; after a successful open the caller's value is untouched.
        if (error)
            *error = e.error;
        return false;
    }
    return true;
}

std::vector<std::string> NoteFileTest::Items(const std::string& where)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(where.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(dir);
    }
    // readdir promises no order, so sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace nftest
