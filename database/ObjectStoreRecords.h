// What media pages ask of their note file's store of embedded objects: objects addressed by
// 32-bit identifiers with retain counts, each a file in the store's folder. The object store
// implements it; tests use a stand-in kept in memory.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kNoObjectID = -1;

class CObjectStoreRecords {
public:
    virtual ~CObjectStoreRecords() = default;

    virtual void Retain(int32_t id, bool mark) = 0;
    virtual int32_t Release(int32_t id) = 0;
    // Drops the objects that nothing retains any more (a note file's store may leave that to
    // the file's close).
    virtual void PurgeUnused() = 0;
    // The path of the object's file; false when it has none.
    virtual bool GetObjectFilePath(int32_t id, std::string& path) const = 0;
    virtual bool HasFile(int32_t id) const = 0;
    // A new object holding a copy of a file (not yet retained); -1 when none could be made.
    virtual int32_t AddFile(const std::string& path) = 0;
};
