// The store of files embedded in a note file's pages: one file per object in the note file's own
// objects folder ("NAME data" beside a flat file, "Contents/Database data" in a package), named
// in an index kept as 'ZOBJ' 500 in the note file and as ".KVT_Object_Index" in the folder.
//
// The store reads, writes, scans and purges only that folder, through plain names of entries
// in it; it never follows a folder recorded elsewhere. The folder's index and the removal of
// files are done when the note file has been saved: an object file leaves only after the save
// that dropped its last reference, so an interrupted save never loses a file the saved tree
// refers to.
#pragma once

#include "database/ObjectIndexRecord.h"
#include "database/ObjectStoreRecords.h"
#include "framework/Collaborator.h"
#include "platform/quickdraw/qdtypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CNoteFile;

// Broadcast with the identifier of an object about to be deleted, -1 when the store goes.
constexpr long kObjectDeletedNotice = 0x4F424430; // 'OBD0'

class CObjectDB : public CCollaborator, public CObjectStoreRecords {
public:
    explicit CObjectDB(CNoteFile* noteFile);
    ~CObjectDB() override;

    // Registers a new object and a unique file name for it; -1 when no name can be made.
    // The caller then writes the file.
    virtual int32_t AddObject(const std::string& name, const std::string& extension);
    // Loads the index: 'ZOBJ' 500, replaced by the folder's index file when that one is later.
    virtual void Read();
    // Stores the index as 'ZOBJ' 500 in the note file; the folder's copy follows the save.
    virtual void Write();
    // Removes temporary files of interrupted writes from the folder (a writable open).
    void RemoveStaleTemporaries();
    // After the note file was saved: the folder's index file, then the files of purged objects.
    void CommitSaved();

    bool HasFile(int32_t) const override { return true; }
    // The path of the object's file; false when unknown or there is no folder.
    bool GetObjectFilePath(int32_t id, std::string& path) const override;

    void Retain(int32_t id, bool mark) override;
    int32_t Release(int32_t id) override;
    void ClearMarks();
    virtual void ResetRetainCounts();
    // Registers regular files of the folder that the index lacks.
    virtual void ScanFolder();
    // Objects without retains whose files exist; entries whose files are gone leave the index.
    virtual std::vector<int32_t> GetOrphans();
    // When objects without retains are dropped. A store used on its own drops them at once. In
    // a note file the program opens, the retains are counted again at the open and objects are
    // dropped only as the file closes: until then an undo step of a text pane may bring a
    // deleted object back into a page, and the clipboard may still paste it. A store whose
    // counts could not all be rebuilt drops nothing in that session.
    enum class PurgeTiming : uint8_t { kAtOnce, kAtClose, kNever };
    void SetPurgeTiming(PurgeTiming timing) { purgeTiming = timing; }
    // Drops objects without retains (a marked one stays) when the store purges at once; their
    // files go after the first save of an index written without them.
    void PurgeUnused() override;
    // The note file is closing and writes the index next: a store that purges at close drops
    // its objects without retains now.
    void PurgeAtClose();

    virtual void SetKey(int32_t id, int index, int32_t value);
    bool GetKeys(int32_t id, int32_t keys[3]) const;
    virtual int32_t FindByKey(int32_t value) const;
    int IndexOf(int32_t id) const;

    // Stores a copy of the file's bytes; an object holding the same bytes is shared.
    int32_t AddFile(const std::string& path) override;
    // Stores a picture (data of the given file type, such as 'PICT' or 'PNGf') as a PICT file;
    // an object holding the same picture file is shared. `bounds`, when given, receives the
    // picture's frame at the origin. -1 when the picture cannot be read or stored.
    virtual int32_t AddPicture(Handle data, OSType type, Rect* bounds, const std::string& name);
    // The same object in this store (shared when the same bytes are stored), or -1.
    virtual int32_t CopyObjectFrom(const CObjectDB& other, int32_t id);

    // The objects folder (created when missing); false when it cannot be made.
    bool EnsureObjectsFolder();
    // The folder's path (it need not exist).
    virtual std::string FolderPath() const;
    const std::vector<objindex::Entry>& Entries() const { return entries; }

protected:
    std::vector<objindex::Entry> entries;
    bool loaded = false;

private:
    int32_t NewObjectID() const;
    int IndexOfName(const std::string& name) const; // names compared ignoring case
    bool NameIsFreeInIndex(const std::string& roman) const;
    bool NameIsFree(const std::string& roman) const; // also no item of the folder has it
    std::string UniqueName(const std::string& utf8) const;
    int32_t StoreBytes(const std::string& name, const std::string& extension,
        const std::vector<uint8_t>& data, const std::vector<uint8_t>& resourceFork);
    bool SameBytes(int32_t id, const std::vector<uint8_t>& bytes) const;
    int32_t FindSameBytes(int32_t checksum, const std::vector<uint8_t>& bytes) const;
    bool HasFolder() const;
    void DropUnused();

    CNoteFile* theNoteFile; // not owned
    uint8_t timeStamp[8] = { 0 };
    std::vector<std::string> purgedUnwritten; // files of objects purged since the last Write
    std::vector<std::string> pendingRemovals; // files of purged objects the written index lacks
    std::vector<uint8_t> savedIndex; // the index as last written into the note file
    bool indexFileStale = false;
    PurgeTiming purgeTiming = PurgeTiming::kAtOnce;
};
