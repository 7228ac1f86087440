// The base of every node of a database tree: its place, a name that may be stored
// enciphered, a creation date, a label, a change level, comparison for sorting, and the
// notices that climb from an entry to its database.
#pragma once

#include "database/ChangeInfo.h"
#include "framework/Collaborator.h"
#include "platform/base/types.h"

#include <cstdint>
#include <string>

class CDataBase;
class CDBTopic;
class CExportFile;
class CNoteFileRecords;
class CObjectStoreRecords;

// Change levels: what changed below an entry since the index record was last written.
enum : uint8_t { kUnchanged = 0, kViewChanged = 1, kContentChanged = 2, kStructureChanged = 3 };

// Sort keys.
enum : uint8_t {
    kSortByName = 0,
    kSortByCreated = 1,
    kSortByModified = 2,
    kSortByLabel = 3,
    kSortByKind = 4
};

// Kind tags of the index record.
enum : int16_t {
    kKindNotePage = 0,
    kKindTopic = 1,
    kKindPageAlias = 2,
    kKindFilePage = 3,
    kKindMediaPage = 4
};

// The answer to the export alert kept across one export run.
enum : uint8_t { kExportAsk = 0, kExportAll = 1, kExportSkipAll = 2 };

// Export modes.
enum : int16_t { kAppendNone = 0, kAppendNewFile = 1, kAppendToFile = 2 };

constexpr short kMaxEntryNameLength = 200;

class CDBEntry : public CCollaborator {
public:
    CDBEntry() = default;
    ~CDBEntry() override = default;
    CDBEntry(const CDBEntry&) = delete;

    void Init(CNoteFileRecords* noteFile, CDBTopic* parent);

    virtual short GetMaxNameLength() const = 0;
    virtual void EncryptName();
    virtual void DecryptName();
    virtual void PropagateChange(uint32_t code, DBChangeInfo* info);
    virtual bool IsTopic() const = 0;
    virtual bool IsAlias() const { return false; }
    virtual bool IsBroken() const { return false; }
    virtual bool CanEncrypt() const { return false; }
    virtual int16_t GetKindTag() const = 0;
    virtual short Compare(CDBEntry* other, short key);
    virtual void SetShown(bool shown) = 0;
    virtual void SetSelected(bool selected) = 0;
    virtual bool IsShown() const = 0;
    virtual bool IsSelected() const = 0;
    virtual void MakeCurrent();
    virtual void ClearSelected() = 0;
    virtual void SetLabel(short label);
    virtual void GetName(Str255 out);
    virtual void SetName(StringPtr newName);
    virtual uint32_t GetCreationDate() const { return creationDate; }
    virtual uint32_t GetModificationDate() const = 0;
    virtual bool GetLocked() const = 0;
    virtual void SetLocked(bool locked) = 0;
    virtual bool IsWriteProtected() const { return GetLocked(); }
    virtual bool IsEncrypted() const = 0;
    virtual void SetEncrypted(bool encrypted) = 0;
    virtual uint32_t GetTextSize() = 0;
    virtual short GetKindName() const = 0; // index in "STR#" 602
    virtual bool ContainsEncrypted() { return IsEncrypted(); }
    virtual void RequireKey();
    virtual void UpdateNameEncryption(bool decryptOnly);
    virtual void Revalidate() { }
    virtual void DeferChanges(bool open);
    virtual void DeleteData() = 0;
    // Writes the entry into an export file (see ExportFile.h); false when nothing was written.
    virtual bool ExportToFile(CExportFile& file, uint8_t& answer, int16_t append, bool includeName) = 0;
    // Exports the entry into a folder under a unique legal form of its name; the path written
    // goes to `outPath` when given. False when no name was free or the export was declined.
    virtual bool ExportToFolder(const std::string& folder, uint8_t& answer, std::string* outPath);
    // The store of the objects the entry's text embeds: its database's (the note file's, or the
    // help database's own for the help tree).
    virtual CObjectStoreRecords* GetObjectDB() const;

    // Sets entry1, index1 and topic1 of `info` from `entry` and propagates from this object.
    void BroadcastEntryChange(CDBEntry* entry, uint32_t code, DBChangeInfo* info);

    int16_t GetIndexInParent() const;
    bool IsLastInParent() const;
    CDataBase* GetDataBase() const;
    bool IsVisibleFromCurrentTopic() const;
    bool IsWithinCurrentTopic() const;
    bool IsInTrash() const;
    bool IsKeyAvailable() const;
    uint32_t GetKeyID() const;

    bool CopyAttributesFrom(CDBEntry* source);
    void MarkChanged(uint8_t level);
    bool ConfirmExportOfEncrypted(uint8_t& answer);

    CDBTopic* GetParent() const { return parentTopic; }
    void SetParent(CDBTopic* parent) { parentTopic = parent; }
    CNoteFileRecords* GetNoteFile() const { return noteFile; }
    uint8_t GetChangeLevel() const { return changeLevel; }
    short GetLabel() const { return label; }
    bool IsNameEncrypted() const { return nameEncrypted != 0; }
    // The name as stored: plain bytes, or the enciphered block.
    const std::string& StoredName() const { return name; }
    void SetStoredName(const std::string& bytes, bool encrypted);
    void SetCreationDate(uint32_t date) { creationDate = date; }

protected:
    friend class IndexRecordAccess;
    void SetNameBytes(ConstStr255Param newName); // cut to GetMaxNameLength, plain

    CDBTopic* parentTopic = nullptr;
    uint8_t changeLevel = kUnchanged;
    uint8_t nameEncrypted = 0;
    std::string name;
    uint32_t creationDate = 0;
    short label = 0;
    CNoteFileRecords* noteFile = nullptr;
};

// Seconds since 1 January 1904.
uint32_t DBNow();
