// What media pages ask of their note file's store of embedded objects: objects addressed by
// 32-bit identifiers with retain counts, each a file in the store's folder or a stored picture.
// The object store implements it; tests use a stand-in kept in memory.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>

constexpr uint32_t kNoObjectID = 0xFFFFFFFF;

class CObjectStoreRecords {
public:
    virtual ~CObjectStoreRecords() = default;

    virtual void Retain(uint32_t objectID, bool quiet) = 0;
    virtual void Release(uint32_t objectID) = 0;
    // Removes the objects that nothing retains any more.
    virtual void PurgeUnused() = 0;
    // The path of the object's file; false when it has none.
    virtual bool GetObjectFilePath(uint32_t objectID, std::string& path) = 0;
    virtual bool HasFile(uint32_t objectID) = 0;
    // The object's stored picture, the caller's copy; null when there is none.
    virtual Handle GetPicture(uint32_t objectID) = 0;
    // New objects (not yet retained); failures raise.
    virtual uint32_t AddFile(const std::string& path) = 0;
    virtual uint32_t AddPicture(Handle picture, OSType type, uint32_t flags, ConstStr255Param name) = 0;
};
