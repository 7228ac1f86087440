// The item-count base and the 1-based array of fixed-size items with change broadcasts and
// iterators that survive insertions, deletions and the array's destruction.
#pragma once

#include "framework/Collaborator.h"
#include "platform/base/types.h"

class CArrayIterator;

// Reason codes broadcast by arrays.
constexpr long kArrayItemInserted = ReasonCode("ARR0"); // long*: index of the new item
constexpr long kArrayItemDeleted = ReasonCode("ARR1"); // long*: index the item had
constexpr long kArrayItemMoved = ReasonCode("ARR2"); // long[2]*: old index, new index
constexpr long kArrayDeleted = ReasonCode("ARR3"); // nothing
constexpr long kArrayItemChanged = ReasonCode("ARR4"); // long*: index of the item

class CCollection : public CCollaborator {
public:
    CCollection() = default;
    CCollection(const CCollection& other);

    CCollaborator* Duplicate() const override;
    void EmptyHookA() override { }
    void EmptyHookB() override { }
    virtual long GetNumItems() const;
    virtual bool IsEmpty() const;

protected:
    int32_t numItems = 0;
};

using CompareFunc = short (*)(const void* key, const void* item);

class CArray : public CCollection {
public:
    CArray(long elementSize, short blockSize);
    CArray(const CArray& other);
    ~CArray() override;

    CCollaborator* Duplicate() const override;
    void EmptyHookA() override { }
    void EmptyHookB() override { }

    virtual void SetBlockSize(short count);
    virtual void InsertAt(const void* item, long index);
    virtual void AppendItem(const void* item);
    virtual void DeleteItem(long index);
    virtual void MoveItem(long currentIndex, long newIndex);
    virtual void SetItem(const void* item, long index);
    virtual void GetItem(void* buffer, long index) const;
    virtual void StoreItem(const void* item, long index);
    virtual void FetchItem(void* buffer, long index) const;
    virtual void SwapItems(long index1, long index2);
    virtual long SearchItem(const void* key, CompareFunc compare) const;
    virtual bool LockChanges(bool lock);
    virtual void SetSlotCount(long count);
    virtual void AddBlock();
    virtual void CopyItemIn(const void* item, long index);
    virtual void CopyItemOut(void* buffer, long index) const;
    virtual void StoreTemporary(long index);
    virtual void RestoreTemporary(long index);
    virtual long ItemOffset(long index) const;
    virtual void EmptyArrayHookA() { }
    virtual void EmptyArrayHookB() { }
    virtual bool MakeRoomAt(long* index); // false when the insertion must not happen

    long GetSlotCount() const { return slotCount; }
    short GetBlockSize() const { return blockSize; }
    long GetElementSize() const { return elementSize; }
    bool ChangesLocked() const { return lockChanges; }

protected:
    friend class CArrayIterator;
    void TellIterators(long reason, long* index);
    // The slots by which the storage grows and shrinks: the block size, at least one.
    long GrowthStep() const { return blockSize > 0 ? blockSize : 1; }
    char* ItemPtr(long index) const { return *hItems + (index - 1) * elementSize; }

    int16_t blockSize;
    int32_t slotCount = 0;
    Handle hItems = nullptr;
    int32_t elementSize;
    bool lockChanges = false;
    bool usingTemporary = false;
    CArrayIterator* itsIterators = nullptr;
};

class CArrayIterator : public CCollaborator {
public:
    CArrayIterator(CArray* array, long startPosition = 0);
    ~CArrayIterator() override;

    bool Next(void* buffer);
    bool Previous(void* buffer);
    bool AtEnd() const;
    bool AtStart() const;
    long GetPosition() const { return position; }
    void SetPosition(long pos);
    void OnArrayChange(long reason, const long* index);
    CArray* GetArray() const { return itsArray; }

protected:
    friend class CArray;
    CArray* itsArray;
    int32_t position = 0;
    CArrayIterator* nextIterator = nullptr;
};
