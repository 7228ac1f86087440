#include "framework/PtrArray.h"

CVoidPtrArray::CVoidPtrArray(short blockSize)
    : CArray(long(sizeof(void*)), blockSize)
    , itsPtrs(hItems)
{
}

CVoidPtrArray::CVoidPtrArray(const CVoidPtrArray& other)
    : CArray(other)
    , itsPtrs(hItems)
{
}

CVoidPtrArray::~CVoidPtrArray() { itsPtrs = nullptr; }

CCollaborator* CVoidPtrArray::Duplicate() const { return new CVoidPtrArray(*this); }

void CVoidPtrArray::AppendItem(const void* ptr) { CArray::InsertAt(&ptr, numItems + 1); }

void CVoidPtrArray::SetItem(const void* ptr, long index) { CArray::SetItem(&ptr, index); }

void CVoidPtrArray::InsertItemAt(void* ptr, long index) { InsertAt(&ptr, index); }

void CVoidPtrArray::InsertItemAfter(void* ptr, void* other)
{
    long index = IndexOfItem(other);
    InsertAt(&ptr, index ? index + 1 : 2);
}

void CVoidPtrArray::RemoveItem(void* ptr)
{
    if (long index = IndexOfItem(ptr))
        DeleteItem(index);
}

bool CVoidPtrArray::Contains(const void* ptr) const { return FindIndex(ptr) >= 0; }

long CVoidPtrArray::FindIndex(const void* ptr) const
{
    for (long i = 0; i < numItems; ++i)
        if (Ptrs()[i] == ptr)
            return i;
    return -1;
}

long CVoidPtrArray::IndexOfItem(const void* ptr) const { return FindIndex(ptr) + 1; }

void* CVoidPtrArray::ItemAt(long index) const
{
    if (index < 1 || index > numItems)
        return nullptr;
    return Ptrs()[index - 1];
}

void CVoidPtrArray::MoveItemToFront(void* ptr)
{
    long index = IndexOfItem(ptr);
    if (index > 1)
        MoveItem(index, 1);
}

void CVoidPtrArray::MoveItemToBack(void* ptr)
{
    long index = IndexOfItem(ptr);
    if (index > 0 && index < numItems)
        MoveItem(index, numItems);
}

void CVoidPtrArray::MoveItemForward(void* ptr)
{
    long index = IndexOfItem(ptr);
    if (index > 1)
        MoveItem(index, index - 1);
}

void CVoidPtrArray::MoveItemBackward(void* ptr)
{
    long index = IndexOfItem(ptr);
    if (index > 0 && index < numItems)
        MoveItem(index, index + 1);
}

void CVoidPtrArray::MoveItemToIndex(void* ptr, long index)
{
    if (long current = IndexOfItem(ptr))
        MoveItem(current, index);
}

void CVoidPtrArray::ForEachItem(ItemFunc fn)
{
    LockGuard guard(this);
    for (long i = 0; i < numItems; ++i)
        fn(Ptrs()[i]);
}

void CVoidPtrArray::ForEachItemWith(ItemFuncWith fn, void* data)
{
    LockGuard guard(this);
    for (long i = 0; i < numItems; ++i)
        fn(Ptrs()[i], data);
}

void* CVoidPtrArray::FindItem(TestFunc fn)
{
    LockGuard guard(this);
    for (long i = 0; i < numItems; ++i)
        if (fn(Ptrs()[i]))
            return Ptrs()[i];
    return nullptr;
}

void* CVoidPtrArray::FindItemWith(TestFuncWith fn, void* data)
{
    LockGuard guard(this);
    for (long i = 0; i < numItems; ++i)
        if (fn(Ptrs()[i], data))
            return Ptrs()[i];
    return nullptr;
}

void* CVoidPtrArray::FindLastItem(TestFunc fn)
{
    LockGuard guard(this);
    for (long i = numItems - 1; i >= 0; --i)
        if (fn(Ptrs()[i]))
            return Ptrs()[i];
    return nullptr;
}

void* CVoidPtrArray::FindLastItemWith(TestFuncWith fn, void* data)
{
    LockGuard guard(this);
    for (long i = numItems - 1; i >= 0; --i)
        if (fn(Ptrs()[i], data))
            return Ptrs()[i];
    return nullptr;
}
