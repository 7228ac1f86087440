// State shared by the Resource Manager's files (not part of the interface).
#pragma once

#include "platform/resources/resfork.h"
#include "platform/resources/resources.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qb::res::detail {

// One resource of an open file. Its data as the file would hold it is either a range of the
// file's image or, once changed, its own copy.
struct Record {
    ResType type = 0;
    ResID id = 0;
    uint8_t attrs = 0;
    bool hasName = false;
    std::string name;
    bool owned = false;
    std::vector<uint8_t> data; // when owned
    uint32_t offset = 0; // into the image otherwise
    uint32_t size = 0;
    Handle handle = nullptr; // null when not loaded (or detached)
};

struct OpenFile {
    ResFileRefNum refNum = -1;
    std::string path;
    bool bare = false; // the whole file is the fork
    bool writable = false;
    int lockFd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    bool hasIdentity = false;
    std::vector<uint8_t> image; // the fork as last read or written
    uint16_t attrs = 0; // map attributes
    bool dirty = false; // the map or some data differs from the file
    std::vector<std::unique_ptr<Record>> records; // in map order
};

// The chain, oldest first; the current file; the last error; SetResLoad.
struct State {
    std::vector<std::unique_ptr<OpenFile>> chain;
    ResFileRefNum current = 0;
    OSErr lastError = noErr;
    bool resLoad = true;
    ResFileRefNum nextRefNum = 3;
};

State& S();

inline OSErr SetError(OSErr err) { return S().lastError = err; }

OpenFile* FindFile(ResFileRefNum refNum);
// Files to search from the current one down (the current first); empty when it is 0.
std::vector<OpenFile*> SearchOrder(bool currentOnly);

// The data of a record as the file would hold it.
std::span<const uint8_t> DataOf(const OpenFile& f, const Record& r);
void SetData(Record& r, std::vector<uint8_t> bytes);

// The record and file of a resource handle, or nulls.
struct Located {
    OpenFile* file = nullptr;
    Record* record = nullptr;
};
Located Locate(Handle h);
void Forget(Handle h); // drops the handle from the index (its record keeps no handle)
void Remember(Handle h, OpenFile* f, Record* r);

// Loads (or reloads) the record's data into its handle, making one when needed.
Handle LoadRecord(OpenFile& f, Record& r, bool load);

// Copies a changed resource's handle into its record, so the change survives a purge,
// release or detach.
void CaptureChanged(OpenFile& f, Record& r);

// Releases every handle of a file (when it closes).
void DropHandles(OpenFile& f);

// Name comparison used by the named lookups.
bool SameName(const std::string& a, ConstStr255Param b);

} // namespace qb::res::detail
