// Arrays of untyped pointers with the lookups, moves and walks that object lists need, and
// the typed forms that can delete their items. No list owns its items unless told to.
#pragma once

#include "framework/Collection.h"
#include "framework/Exceptions.h"

class CVoidPtrArray : public CArray {
public:
    explicit CVoidPtrArray(short blockSize);
    CVoidPtrArray(const CVoidPtrArray& other);
    ~CVoidPtrArray() override;

    CCollaborator* Duplicate() const override;
    // These take the pointer value itself rather than a pointer to it.
    void AppendItem(const void* ptr) override;
    void SetItem(const void* ptr, long index) override;

    void InsertItemAt(void* ptr, long index);
    void InsertItemAfter(void* ptr, void* other);
    void RemoveItem(void* ptr);
    bool Contains(const void* ptr) const;
    long FindIndex(const void* ptr) const; // 0-based, -1 when absent
    long IndexOfItem(const void* ptr) const; // 1-based, 0 when absent
    void* ItemAt(long index) const; // null outside 1..numItems
    void* FrontItem() const { return ItemAt(1); }
    void* LastItem() const { return ItemAt(numItems); }
    void MoveItemToFront(void* ptr);
    void MoveItemToBack(void* ptr);
    void MoveItemForward(void* ptr);
    void MoveItemBackward(void* ptr);
    void MoveItemToIndex(void* ptr, long index);

    using ItemFunc = void (*)(void* item);
    using ItemFuncWith = void (*)(void* item, void* data);
    using TestFunc = bool (*)(void* item);
    using TestFuncWith = bool (*)(void* item, void* data);
    void ForEachItem(ItemFunc fn);
    void ForEachItemWith(ItemFuncWith fn, void* data);
    void* FindItem(TestFunc fn);
    void* FindItemWith(TestFuncWith fn, void* data);
    void* FindLastItem(TestFunc fn);
    void* FindLastItemWith(TestFuncWith fn, void* data);

    // Walks with any callable, under the same lock as ForEachItem.
    template <class F> void ForEach(F&& fn)
    {
        LockGuard guard(this);
        for (long i = 0; i < numItems; ++i)
            fn(Ptrs()[i]);
    }

protected:
    void** Ptrs() const { return reinterpret_cast<void**>(*itsPtrs); }

    struct LockGuard {
        explicit LockGuard(CArray* a)
            : array(a)
            , previous(a->LockChanges(true))
        {
        }
        ~LockGuard() { array->LockChanges(previous); }
        CArray* array;
        bool previous;
    };

    Handle itsPtrs = nullptr; // the same storage as hItems, seen as pointers
};

template <class T> class CPtrArray : public CVoidPtrArray {
public:
    explicit CPtrArray(short blockSize)
        : CVoidPtrArray(blockSize)
    {
    }
    CPtrArray(const CPtrArray& other)
        : CVoidPtrArray(other)
    {
    }
    ~CPtrArray() override = default;

    CCollaborator* Duplicate() const override { return new CPtrArray<T>(*this); }

    T* ItemAt(long index) const { return static_cast<T*>(CVoidPtrArray::ItemAt(index)); }
    T* FrontItem() const { return ItemAt(1); }
    T* LastItem() const { return ItemAt(numItems); }

    // Deletes every object and empties the array. Each slot is cleared before its object is
    // deleted, so a destructor that looks for itself in this array does not find itself.
    void DeleteAllItems()
    {
        for (long i = 1; i <= numItems; ++i) {
            T* item = static_cast<T*>(Ptrs()[i - 1]);
            Ptrs()[i - 1] = nullptr;
            if (item)
                delete AssertValidObject(item);
            long index = i;
            BroadcastChange(kArrayItemDeleted, &index);
        }
        numItems = 0;
        if (slotCount > GrowthStep())
            SetSlotCount(GrowthStep());
    }

    void DeleteAllItemsAndSelf()
    {
        DeleteAllItems();
        delete this;
    }
};

template <class T> class CList : public CPtrArray<T> {
public:
    explicit CList(short blockSize)
        : CPtrArray<T>(blockSize)
    {
    }
    CList(const CList& other)
        : CPtrArray<T>(other)
    {
    }
    ~CList() override = default;

    CCollaborator* Duplicate() const override { return new CList<T>(*this); }
    void EmptyArrayHookA() override { }
    void EmptyArrayHookB() override { }
};

class CVoidPtrArrayIterator : public CArrayIterator {
public:
    CVoidPtrArrayIterator(CVoidPtrArray* array, long start = 0)
        : CArrayIterator(array, start)
    {
    }
    ~CVoidPtrArrayIterator() override = default;
    bool Next(void** item) { return CArrayIterator::Next(item); }
    bool Previous(void** item) { return CArrayIterator::Previous(item); }
};

template <class T> class CPtrArrayIterator : public CArrayIterator {
public:
    CPtrArrayIterator(CPtrArray<T>* array, long start = 0)
        : CArrayIterator(array, start)
    {
    }
    ~CPtrArrayIterator() override = default;
    bool Next(T** item) { return CArrayIterator::Next(item); }
    bool Previous(T** item) { return CArrayIterator::Previous(item); }
};

// The lists of providers and dependents of a collaborator.
class CCollaboratorList : public CPtrArray<CCollaborator> {
public:
    CCollaboratorList()
        : CPtrArray<CCollaborator>(3)
    {
    }
    ~CCollaboratorList() override = default; // deletes the array, not the items
};
