// Note files on disk for tests: a temporary folder, fixtures of records built byte by byte and
// written as a file's resource container, and the records a file holds on disk.
#pragma once

#include "database/NoteFile.h"
#include "framework/Exceptions.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nftest {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, int v);
void Put32(Bytes& b, uint32_t v);
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Str(const std::string& s);
std::string Text(Handle h); // the handle's bytes (empty for null)
std::string FileBytes(const std::string& path); // a file's bytes (empty when unreadable)
ConstStr255Param P(const std::string& s); // s as a Pascal string, valid until the next call

// A handle disposed of at the end of the scope.
struct Owned {
    Handle h;
    explicit Owned(Handle h)
        : h(h)
    {
    }
    ~Owned();
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    std::string text() const { return Text(h); }
};

struct Rec {
    ResType type;
    int16_t id;
    std::string name; // "" for none
    Bytes data;
};

// What a file holds on disk, by type and id.
using OnDisk = std::map<std::pair<ResType, int16_t>, Rec>;
Rec At(const OnDisk& d, ResType type, int16_t id); // an empty record when missing
size_t HasN(const OnDisk& d, ResType type, int16_t id);

// The application's resources are a file of these records in `share` while the object lives.
class UseShare {
public:
    UseShare(const std::string& share, const std::vector<Rec>& records);
    ~UseShare();
    UseShare(const UseShare&) = delete;
    UseShare& operator=(const UseShare&) = delete;

private:
    std::string previous;
    bool had = false;
};

class NoteFileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return folder + "/" + name; }
    // A flat note file of type 'zNDB' holding exactly these records.
    void WriteFixture(const std::string& path, const std::vector<Rec>& records, OSType type = FourCC("zNDB"));
    static OnDisk ReadDisk(const std::string& path);
    // Specifies the path (existing or not) and opens; false with `error` set when it raises.
    bool OpenNote(CNoteFile& file, const std::string& path, bool readOnly = false, OSErr* error = nullptr);
    // Names of the items of a folder, sorted.
    static std::vector<std::string> Items(const std::string& folder);

    qb::test::TempFolder temp { "quillbox-nf" };
    std::string folder; // temp's path
    std::vector<std::string> failedChecks;

private:
    AssertionHandler previousHandler = nullptr;
};

} // namespace nftest
