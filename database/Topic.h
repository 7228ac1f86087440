// A topic: an entry holding an ordered list of entries with a current entry, its flags and
// sort key; it makes, adds, moves and sorts its entries and counts what lies below it.
#pragma once

#include "database/Entry.h"
#include "framework/PtrArray.h"

#include <functional>
#include <vector>

class CDBPage;
class CFlavoredText;
struct FSSpec;

enum : uint16_t {
    kTopicExpanded = 0x0001,
    kTopicSelected = 0x0002,
    kTopicLocked = 0x0004,
    kTopicSorted = 0x0008,
    kTopicEncrypted = 0x0010,
    kTopicDeleted = 0x2000,
    kTopicShown = 0x4000,
};

// Flags of NewPage.
enum : uint16_t { kMakeCurrent = 0x0001, kCreateAlias = 0x0002, kAliasNameSuffix = 0x0004 };

class CDBTopic : public CDBEntry {
public:
    CDBTopic();
    ~CDBTopic() override;

    void InitNew(ConstStr255Param name);
    void InitCopy(CDBTopic* source);

    short GetMaxNameLength() const override { return kMaxEntryNameLength; }
    bool IsTopic() const override { return true; }
    bool CanEncrypt() const override;
    int16_t GetKindTag() const override { return kKindTopic; }
    void SetShown(bool shown) override;
    void SetSelected(bool selected) override;
    bool IsShown() const override { return (flags & kTopicShown) != 0; }
    bool IsSelected() const override { return (flags & kTopicSelected) != 0; }
    void MakeCurrent() override;
    void ClearSelected() override;
    uint32_t GetModificationDate() const override;
    bool GetLocked() const override;
    void SetLocked(bool locked) override;
    bool IsEncrypted() const override;
    void SetEncrypted(bool encrypted) override;
    uint32_t GetTextSize() override { return 0; }
    short GetKindName() const override { return 3; }
    bool ContainsEncrypted() override;
    void UpdateNameEncryption(bool decryptOnly) override;
    void Revalidate() override;
    void DeleteData() override;
    bool ExportToFile(CExportFile& file, uint8_t& answer, int16_t append, bool includeName) override;

    virtual void SetFlags(uint16_t newFlags);
    // Makes a note page, a copy of `orgPage` (of its own kind for file and media pages), or with
    // kCreateAlias a page alias of it, and adds it.
    virtual CDBPage* NewPage(
        int16_t index, CDBPage* orgPage, CFlavoredText* source, ConstStr255Param name, uint16_t addFlags);
    // A media page of an object (or a copy of `orgPage`), a file page of a file (or a copy of
    // `orgPage`), added at `index`.
    virtual CDBPage* NewMediaPage(int16_t index, int32_t objectID, CDBPage* orgPage, bool makeCurrent);
    virtual CDBPage* NewFileAliasPage(int16_t index, const FSSpec* file, CDBPage* orgPage, bool makeCurrent);
    virtual void AddEntry(int16_t index, CDBEntry* entry, bool makeCurrent);
    virtual CDBTopic* NewTopic(int16_t index, CDBTopic* copyFrom, ConstStr255Param name, bool makeCurrent);
    virtual void TrashEntry(int16_t index, bool force);
    virtual void MoveEntry(int16_t fromIndex, int16_t toIndex, CDBTopic* toTopic);
    virtual bool IsExpanded() const { return (flags & kTopicExpanded) != 0; }

    CDBEntry* InsertCopyOf(int16_t index, CDBEntry* entry, bool makeCurrent);

    CDBEntry* GetEntry(int16_t index) const;
    int16_t GetNumEntries() const { return int16_t(entryList.GetNumItems()); }
    int16_t IndexOfEntry(const CDBEntry* entry) const { return int16_t(entryList.IndexOfItem(entry)); }
    CDBEntry* GetCurrentPage();
    int16_t GetCurrentIndex() const { return currentIndex; }
    CDBTopic* FindTopicByID(uint32_t id);
    bool IsCurrentTopic() const;
    int16_t CountPages() const;
    CDBEntry* GetNthPage(int16_t n) const;
    int16_t GetPageNumberOf(const CDBEntry* page) const;
    bool HasSubtopics() const;
    bool ContainsLockedEntries() const;
    // Non-topic entries below (all levels); `outPages` gets those that are not aliases.
    long CountEntries(long* outPages) const;

    void ForEachEntry(const std::function<void(CDBEntry*)>& fn);
    void CollectEntriesDeep(std::vector<CDBEntry*>& list);
    void ForEachEntryDeep(const std::function<void(CDBEntry*)>& fn);
    void CollectMarked(std::vector<CDBEntry*>& list, bool deep);
    void ForEachMarked(const std::function<void(CDBEntry*)>& fn, bool includeSelf, bool deep);

    CDBEntry* SetCurrentEntry(int16_t index);
    void SelectCurrentEntry();
    bool SelectFirstReadableEntry();

    void MoveEntryWithin(int16_t from, int16_t to);
    void SortEntries(uint8_t key);
    void ResortEntry(int16_t index);
    void SetSorted(bool on);
    void ApplyAttributes(
        int16_t newLabel, int16_t locked, int16_t newSortKey, int16_t sorted, int16_t encrypted);
    void GatherStatistics(int16_t* kinds, int16_t* attributes, int16_t* topics);

    uint16_t GetFlags() const { return flags; }
    uint8_t GetSortKey() const { return sortKey; }
    void SetSortKey(uint8_t key) { sortKey = key; }
    bool IsSorted() const { return (flags & kTopicSorted) != 0; }
    uint32_t GetTopicID() const { return topicID; }
    // The entry list in its unsorted order (while sorted).
    const CPtrArray<CDBEntry>& UnsortedList() const { return unsortedList; }

protected:
    friend class IndexRecordAccess;
    friend class CNoteDataBase; // recovery adds pages without notices
    bool ExportToNewFolder(const std::string& path, uint8_t& answer);
    void SendFlagNotice(uint32_t code, uint8_t state);
    void SendCurrentPageNotice(bool lockChange);
    void SyncUnsortedList();
    int16_t SortedPlaceFor(CDBEntry* entry) const;
    void InsertAt(CDBEntry* entry, int16_t position, bool makeCurrent);
    void CheckPageLimit(long adding) const;

    CPtrArray<CDBEntry> entryList { 3 };
    CPtrArray<CDBEntry> unsortedList { 3 };
    int16_t currentIndex = 0;
    uint16_t flags = 0;
    uint8_t sortKey = kSortByName;
    uint32_t topicID;
};

// The nearest topic that holds both entries (at any depth); the database's root topic when
// they share none.
CDBTopic* FindCommonTopic(CDBEntry* entry, CDBEntry* other);

// Non-alias pages an entry brings with it (a topic: those below it).
long PagesAddedBy(const CDBEntry* entry);
