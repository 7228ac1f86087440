// One note file on disk: its typed, numbered records in a resource container, kept in memory
// and written whole at Flush and Close (temporary file, fsync, rename), so that a save leaves
// either the previous or the new file. New note files are flat single files ("NAME.quillbox",
// embedded objects in the folder "NAME data" beside it); packages that arrive (a folder holding
// "Contents/Database") are opened, repaired and kept as packages.
//
// CNoteFile keeps the window state and page layout of its document, writes the database tree
// with rotating backups, stores page texts and their other flavours under page text keys,
// hands out page identifiers, knows whether the file was closed cleanly, and owns the file's
// password state and object store.
#pragma once

#include "database/NoteFileHeaderRecords.h"
#include "database/NoteFileKey.h"
#include "database/NoteFileRecords.h"
#include "database/PageLayout.h"
#include "framework/File.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CObjectDB;

// Errors raised by the note file (message list 1025, entry error - 999).
constexpr OSErr kNoVersionOrTreeErr = 1000; // no 'ZVER', or a read-only file not closed cleanly
constexpr OSErr kIncompatibleVersionErr = 1001;
constexpr OSErr kNoteFileFullErr = 1016; // the container cannot hold what is to be saved
constexpr short kNoteFileErrorsList = 1025;

// Kinds of database tree records.
enum : short { kNoteTree = 0, kHelpTree = 1, kSearchTree = 2 };

// The extension of new flat note files.
constexpr const char* kNoteFileExtension = ".quillbox";

class CNoteFile : public CFile, public CNoteFileRecords {
public:
    CNoteFile();
    ~CNoteFile() override; // closes without reporting errors

    // ---- Life cycle
    // Clears every flag; the file reference is given before opening (SpecifyFileRef).
    void Init(bool readOnly, bool passwordAllowed);
    // True when the file (closed) is of the older format: creator 'zMKT' or no 'ZVER' 500.
    virtual bool IsOldFormat();
    // True when old format; false when read-only; else when 'ZVER' is missing or below 519.
    bool NeedsConversion();
    // Opens the existing file, repairing a package first, or creates a new flat file (its name
    // gets the extension when it lacks it). A writable open removes the temporary files that
    // interrupted saves left. `allowIncompatible` only for files opened read-only.
    virtual void OpenNoteFile(bool allowIncompatible);
    // Takes any item: a folder may be a package that opening repairs.
    void SpecifyFileRef(const CFileRef& ref) override;
    // Opens the resource container (of "Contents/Database" for a package).
    void Open(SInt8 permission) override;
    bool IsOpen() override;
    // Writes the window state and, unless the file needs recovery, the clean-close mark, then
    // closes. With `reportErrors` a failed save raises and the file stays open with its
    // changes; without, the file closes and stays as it was last saved.
    void Close(bool reportErrors) override;
    // Writes the whole container when records changed. A container that would pass its limits
    // (16 MiB of data, about 5,400 records, 32 KB of record names) raises kNoteFileFullErr;
    // nothing is written and the changes stay pending. After the save the object store writes
    // its folder's index and removes the files of objects it dropped.
    void Flush();
    // Records changed since the last save.
    bool HasUnsavedRecords() const { return dirty; }
    virtual void WriteVersion();
    void TouchDates() override;
    bool IsReadOnly() const { return readOnly; }
    bool IsEncrypted();
    void SetEncrypted(bool on) { encrypted = on; }
    bool NeedsRecovery() const { return needsRecovery; }
    bool HasHelpTree() const { return hasHelpTree; }
    int16_t GetVersion() const { return version; }

    // ---- Packages
    // Checks the package of the file's reference (a package folder, or its "Contents/Database"),
    // recreates missing pieces and makes the reference the package folder. Writes nothing to a
    // read-only file or volume; such a file then opens read-only.
    void RepairPackage();
    bool IsPackage() const { return isPackage; }
    // The file that holds the records: the file itself, or "Contents/Database" of a package.
    std::string DatabasePath() const;

    // ---- Window state and layout
    void ReadGeneralPrefs();
    virtual void WriteGeneralPrefs();
    noterec::GeneralPrefs& GetGeneralPrefs() { return prefs; }
    PageLayout& GetPageLayout() { return pageLayout; }

    // ---- Trees
    // Asked when the tree record is missing: go on from the backup (or an empty tree when
    // there is none)? Without a question installed the file goes on.
    using RecoveryQuestion = bool (*)(ConstStr255Param fileName, bool backupExists);
    static void SetRecoveryQuestion(RecoveryQuestion question);
    // The tree of the given kind (a detached handle the caller owns) or null.
    virtual Handle ReadTree(short kind);
    // The main tree record could not be read: as for a missing one, the question is asked and
    // the backup returned (null when there is none); declining raises the silent cancel.
    Handle ReadTreeBackup();
    virtual void WriteTree(Handle tree, short kind);
    virtual void CreateEmptyTree();

    // ---- Page identifiers
    uint32_t NewUniqueID(CDBPage* page) override;
    bool KnowsID(uint32_t id) const override { return GetIDEntry(id) != nullptr; }
    void RegisterID(uint32_t id, CDBPage* page) override { AddIDEntry(id, page, false); }
    void RemoveID(uint32_t id) override { RemoveIDEntry(id); }
    long AddIDEntry(uint32_t id, CDBPage* page, bool checkUnique);
    void RemoveIDEntry(uint32_t id);
    CDBPage* GetIDEntry(uint32_t id) const override;

    // ---- Page texts
    short NewTextKey() override;
    short UseTextKey(short key, bool copyIfUsed) override;
    bool IsKeyUsed(short key) const;
    void DeleteText(short key) override;
    Handle ReadText(short key, bool useChain) override;
    // 'ZTXT' under the key. Its resource name is the page name cut to 31 bytes; none when the
    // text is enciphered or when the names would pass the container's 32 KB of names.
    void WriteText(short key, Handle text, ConstStr255Param name) override;
    long GetTextSize(short key, bool useChain) override;
    void GetTextName(short key, Str255 name);
    virtual Handle ReadStyles(short key, bool useChain);
    void ReadPageInfo(short key, PageViewState& viewState, bool useChain) override;
    Handle ReadTabs(short key, bool useChain) override;
    virtual void WriteTabs(short key, Handle tabs);
    // The flavour container of the key; built from the older 'ZTAB'/'ZSTY' records when there
    // is no 'ZEXT'. Entries of an enciphered page are stored enciphered (all but 'SOUP'), each
    // a block flagged 32; they are deciphered here when the key is loaded, else left out.
    Handle ReadExtText(short key, bool useChain) override;
    void WriteExtText(short key, Handle container) override;
    // The stored object list ('SOUP') of the key's flavour container, without asking for the
    // password: enciphered pages keep it plain. `list` is null when the page has none. False
    // when it cannot be read: a damaged container, or a list enciphered without the key.
    bool ReadObjectList(short key, Handle* list);
    // 'ZTXT' ids above 399 that no key in use refers to; clears the recovery mark.
    std::vector<short> FindOrphanTexts();

    // ---- Other records
    virtual FormatList ReadFormats(bool ignoreFile);
    virtual void WriteFormats(FormatList list);
    virtual Handle ReadPrinterPrefs(bool& isOld);
    virtual void WritePrinterPrefs(Handle settings);
    virtual Handle ReadOldPrinterPrefs();
    virtual void WriteOldPrinterPrefs(Handle settings);

    // ---- Password and cipher
    bool CanEncrypt() const override;
    bool IsKeyAvailable() const override { return password.IsKeyAvailable(); }
    uint32_t GetKeyID() const override { return password.PasswordCheck(); }
    bool RequireKey() override;
    // Asks for a new password first (false, nothing done, when cancelled). `underOldKey` runs
    // while the old key still deciphers; then the new key and its check value take its place,
    // stored without a flush, and `underNewKey` runs. The caller flushes once. When
    // `underOldKey` raises, the old key stays in force.
    bool ChangePassword(
        const std::function<void()>& underOldKey = {}, const std::function<void()>& underNewKey = {});
    void SetPasswordCheck(uint32_t value); // stores and flushes
    // Takes back a check value given to a file that had no password (record removed, flushed).
    void RemovePasswordCheck();
    bool EncryptBlock(Ptr buffer, long n) override { return password.EncryptBlock(buffer, n); }
    bool DecryptBlock(Ptr buffer, long length) override { return password.DecryptBlock(buffer, length); }
    bool HasPassword() const { return password.HasPassword(); }

    // ---- Object store
    CObjectDB* GetObjectDB() const { return objectDB.get(); }
    CObjectStoreRecords* GetObjectStore() override;

    // ---- Settings of the application the file reads
    // The help version of the application's help tree (a cached tree of another is dropped).
    static void SetApplicationHelpVersion(int16_t helpVersion);
    // The open resource file that holds the application's help tree ('ZTRE' 501) and pages;
    // 0 (the default) looks in the application's resource file alone.
    static void SetApplicationHelpFile(short refNum);
    // The preferences' page layout (copied by files without one) and the global format list.
    static void SetLayoutDefaults(const PageLayout* defaults, FormatList globalFormats);
    static const PageLayout* GetLayoutDefaults();
    static FormatList GetGlobalFormats();

    // The resource file number while open (0 when closed).
    short GetRefNum() const { return refNum; }

protected:
    // The resource file record reads start from: the file's own; a file kept elsewhere gives
    // the application's help file (or its resource file), for reads that search the chain.
    virtual short RecordFile() const { return refNum; }
    static short ApplicationHelpFile();
    void SetVersion(int16_t value) { version = value; }
    // The flavour container of a page of an earlier version: its tab record and its styles
    // (either may be null; both are taken over).
    static Handle OldPageContainer(Handle tabs, Handle styles);

private:
    friend class CObjectDB; // keeps its index in the file's records

    struct IDSlot {
        uint32_t id;
        CDBPage* page;
    };

    void UseFile(); // makes the note file the current resource file
    Handle GetRecord(ResType type, short id, bool useChain);
    bool HasRecord(ResType type, short id);
    void PutRecord(ResType type, short id, const void* data, size_t size, ConstStr255Param name);
    void PutRecord(ResType type, short id, Handle data, ConstStr255Param name);
    void RemoveRecord(ResType type, short id);
    size_t NameBytesInFile(); // bytes of the container's record names
    size_t NameBytesOf(ResType type, short id);
    void RemoveStaleTemporaries();
    void SetModificationDates();
    void ReencipherExtText(short key, bool enciphered);
    void WritePasswordCheck(uint32_t value); // the record and the dates, no flush
    void FinishOpen(bool existed, bool allowIncompatible);

    bool hasHelpTree = false;
    bool dirty = false;
    bool readOnly = false;
    bool passwordAllowed = false;
    int16_t version = 0;
    noterec::GeneralPrefs prefs;
    bool encrypted = false;
    bool needsRecovery = false;
    PageLayout pageLayout;
    CNoteFileKey password { false };
    std::unique_ptr<CObjectDB> objectDB;
    UTCDateTime contentModDate;
    std::vector<short> keyList;
    std::vector<IDSlot> idTable;
    std::unordered_map<uint32_t, CDBPage*> idIndex; // the table's lookups

    short refNum = 0;
    bool isPackage = false;
    long nameBytes = -1; // NameBytesInFile, once counted
    // The version record IsOldFormat read, handed to NeedsConversion, which asks right after:
    // the record is read once (reading it reads the whole container).
    struct ClosedVersion {
        bool read = false;
        bool found = false;
        std::vector<uint8_t> record;
    } closedVersion;
};
