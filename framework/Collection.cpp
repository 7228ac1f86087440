/*
 * Stores fixed-size items in one resizable Handle block, addressed by indexes that start at 1.
 * Edits first change the block, then broadcast a reason with the index to dependents; insertions
 * and deletions are afterwards also reported to the iterators, which are chained from the array
 * and correct their own positions. The block has one slot more than slotCount, used as scratch
 * space when items are moved or swapped. LockChanges blocks inserting and deleting, but not
 * replacing, moving or swapping.
 */
#include "framework/Collection.h"

#include "framework/Exceptions.h"
#include "platform/memory/memory.h"

#include <cstring>

// ---- CCollection ----

CCollection::CCollection(const CCollection& other)
    : CCollaborator(other)
    , numItems(other.numItems)
{
}

CCollaborator* CCollection::Duplicate() const { return new CCollection(*this); }
long CCollection::GetNumItems() const { return numItems; }
bool CCollection::IsEmpty() const { return numItems == 0; }

// ---- CArray ----

CArray::CArray(long elementSize_, short blockSize_)
    : blockSize(blockSize_)
    , elementSize(int32_t(elementSize_))
{
    if (elementSize) {
        hItems = NewHandleCanFail(elementSize); // the temporary slot
        if (!hItems)
            RaiseException(memFullErr, 0);
    }
}

CArray::CArray(const CArray& other)
    : CCollection(other)
    , blockSize(other.blockSize)
    , slotCount(other.slotCount)
    , elementSize(other.elementSize)
{
    if (other.hItems) {
        // HandToHand replaces the handle in hItems with one to a fresh copy of the block. On
        // failure the field is cleared so that it does not keep naming the other array's block.
        hItems = other.hItems;
        OSErr err;
        {
            CanFailScope scope;
            err = HandToHand(&hItems);
        }
        if (err != noErr) {
            hItems = nullptr;
            RaiseException(err, 0);
        }
    }
}

CArray::~CArray()
{
    // Dependents are told while the items still exist. Each iterator unlinks itself on this
    // notice, which is what ends the loop, and it can outlive the array because it no longer
    // points to it.
    BroadcastChange(kArrayDeleted, nullptr);
    while (itsIterators)
        itsIterators->OnArrayChange(kArrayDeleted, nullptr);
    if (hItems)
        DisposeHandle(hItems);
    hItems = nullptr;
}

CCollaborator* CArray::Duplicate() const { return new CArray(*this); }

void CArray::SetBlockSize(short count) { blockSize = count; }

void CArray::TellIterators(long reason, long* index)
{
    // Each iterator repairs its own position; the chain is walked from the head.
    for (CArrayIterator* it = itsIterators; it;) {
        // The next link is read first because an iterator may clear its own link while handling
        // the change.
        CArrayIterator* next = it->nextIterator;
        it->OnArrayChange(reason, index);
        it = next;
    }
}

// Opens a gap for one item and corrects *index to the place really used. With 3 items, index 10
// becomes 4 and nothing moves; index 2 shifts items 2 and 3 to 3 and 4. The block grows before
// numItems changes, so a raised memory error leaves the count as it was.
bool CArray::MakeRoomAt(long* index)
{
    if (!FW_CHECK(*index > 0, "CArray"))
        return false;
    if (!FW_CHECK(lockChanges == false, "CArray"))
        return false;
    if (numItems >= slotCount)
        AddBlock();
    if (*index > numItems)
        *index = numItems + 1;
    else
        std::memmove(
            ItemPtr(*index + 1), ItemPtr(*index), size_t(numItems - *index + 1) * size_t(elementSize));
    ++numItems;
    return true;
}

// The item must not lie inside this array's own block, since making room can move the block or
// shift its items. Dependents hear of the insertion before the iterators have adjusted their
// positions.
void CArray::InsertAt(const void* item, long index)
{
    if (!MakeRoomAt(&index))
        return;
    CopyItemIn(item, index);
    BroadcastChange(kArrayItemInserted, &index);
    if (itsIterators)
        TellIterators(kArrayItemInserted, &index);
}

void CArray::AppendItem(const void* item) { InsertAt(item, GetNumItems() + 1); }

void CArray::DeleteItem(long index)
{
    if (!FW_CHECK((index > 0) && (index <= numItems), "CArray"))
        return;
    if (!FW_CHECK(lockChanges == false, "CArray"))
        return;
    --numItems;
    // numItems is already reduced: deleting item 2 of 5 leaves 4, and 4 - 2 + 1 = 3 items slide
    // down. Deleting the last item moves nothing.
    if (index <= numItems)
        std::memmove(ItemPtr(index), ItemPtr(index + 1), size_t(numItems - index + 1) * size_t(elementSize));
    // Shrinking waits until more than one growth step is spare, so adding and deleting around a
    // block boundary does not resize each time. With a step of 10 and 20 slots, 10 items keep all
    // the slots and 9 items cut them to 10.
    if (slotCount > numItems + GrowthStep())
        SetSlotCount(slotCount - GrowthStep());
    // The deleted item is already gone, so the index now names its successor, if there is one.
    BroadcastChange(kArrayItemDeleted, &index);
    if (itsIterators)
        TellIterators(kArrayItemDeleted, &index);
}

void CArray::MoveItem(long currentIndex, long newIndex)
{
    if (!FW_CHECK((currentIndex > 0) && (currentIndex <= numItems), "CArray"))
        return;
    if (!FW_CHECK((newIndex > 0) && (newIndex <= numItems), "CArray"))
        return;
    if (currentIndex == newIndex)
        return;
    // The item waits in the scratch slot while the ones between slide over its place. Moving 2 to
    // 4 shifts items 3 and 4 down; moving 4 to 2 shifts items 2 and 3 up. Iterators keep their
    // numeric positions.
    StoreTemporary(currentIndex);
    if (currentIndex < newIndex)
        std::memmove(ItemPtr(currentIndex), ItemPtr(currentIndex + 1),
            size_t(newIndex - currentIndex) * size_t(elementSize));
    else
        std::memmove(
            ItemPtr(newIndex + 1), ItemPtr(newIndex), size_t(currentIndex - newIndex) * size_t(elementSize));
    RestoreTemporary(newIndex);
    long pair[2] = { currentIndex, newIndex };
    BroadcastChange(kArrayItemMoved, pair);
}

void CArray::SetItem(const void* item, long index)
{
    if (!FW_CHECK((index > 0) && (index <= numItems), "CArray"))
        return;
    CopyItemIn(item, index);
    BroadcastChange(kArrayItemChanged, &index);
}

void CArray::GetItem(void* buffer, long index) const
{
    if (!FW_CHECK((index > 0) && (index <= numItems), "CArray"))
        return;
    CopyItemOut(buffer, index);
}

void CArray::StoreItem(const void* item, long index) { SetItem(item, index); }
void CArray::FetchItem(void* buffer, long index) const { GetItem(buffer, index); }

void CArray::SwapItems(long index1, long index2)
{
    if (!FW_CHECK((index1 > 0) && (index1 <= numItems), "CArray"))
        return;
    if (!FW_CHECK((index2 > 0) && (index2 <= numItems), "CArray"))
        return;
    StoreTemporary(index1);
    std::memmove(ItemPtr(index1), ItemPtr(index2), size_t(elementSize));
    RestoreTemporary(index2);
    BroadcastChange(kArrayItemChanged, &index1);
    BroadcastChange(kArrayItemChanged, &index2);
}

// Searches from the front and returns the first index for which compare gives 0, or -1. The order
// of the items does not matter.
long CArray::SearchItem(const void* key, CompareFunc compare) const
{
    if (!hItems)
        return -1;
    // compare receives a raw pointer into the block, so the block is locked against moving during
    // the search, and its earlier state is put back afterwards.
    SInt8 state = HGetState(hItems);
    HLock(hItems);
    long found = -1;
    for (long i = 1; i <= numItems; ++i) {
        if (compare(key, ItemPtr(i)) == 0) {
            found = i;
            break;
        }
    }
    HSetState(hItems, state);
    return found;
}

// Returns the earlier setting so that a caller can restore it, which lets locks nest.
bool CArray::LockChanges(bool lock)
{
    bool previous = lockChanges;
    lockChanges = lock;
    return previous;
}

// Resizes for count items plus the scratch slot: 10 items of 4 bytes take 44 bytes. The memory
// error check comes before the counters are touched. A count below numItems drops the last items
// without any notice.
void CArray::SetSlotCount(long count)
{
    if (hItems) {
        SetHandleSizeCanFail(hItems, Size((count + 1) * elementSize));
        RaiseOnMemError();
    }
    slotCount = int32_t(count);
    if (numItems > count)
        numItems = int32_t(count);
}

void CArray::AddBlock() { SetSlotCount(slotCount + GrowthStep()); }

void CArray::CopyItemIn(const void* item, long index)
{
    std::memmove(ItemPtr(index), item, size_t(elementSize));
}

void CArray::CopyItemOut(void* buffer, long index) const
{
    std::memmove(buffer, ItemPtr(index), size_t(elementSize));
}

void CArray::StoreTemporary(long index)
{
    FW_CHECK(usingTemporary == false, "CArray");
    // The scratch slot directly follows the last item, so numItems must not change before
    // RestoreTemporary. There is one slot, so stores cannot nest.
    std::memmove(*hItems + numItems * elementSize, ItemPtr(index), size_t(elementSize));
    usingTemporary = true;
}

void CArray::RestoreTemporary(long index)
{
    FW_CHECK(usingTemporary == true, "CArray");
    std::memmove(ItemPtr(index), *hItems + numItems * elementSize, size_t(elementSize));
    usingTemporary = false;
}

long CArray::ItemOffset(long index) const
{
    FW_CHECK((index > 0) && (index <= numItems), "CArray");
    return (index - 1) * elementSize;
}

// ---- CArrayIterator ----

CArrayIterator::CArrayIterator(CArray* array, long startPosition)
    : itsArray(array)
{
    // New iterators go to the head of the array's chain.
    nextIterator = array->itsIterators;
    array->itsIterators = this;
    SetPosition(startPosition);
}

CArrayIterator::~CArrayIterator()
{
    if (!itsArray)
        return;
    for (CArrayIterator** link = &itsArray->itsIterators; *link; link = &(*link)->nextIterator) {
        if (*link == this) {
            *link = nextIterator;
            break;
        }
    }
}

bool CArrayIterator::Next(void* buffer)
{
    if (!itsArray || position >= itsArray->GetNumItems())
        return false;
    // position counts the items already passed, from 0 to the item count. Next steps and then
    // reads, while Previous reads and then steps back, so Previous after Next returns the same
    // item again.
    ++position;
    itsArray->GetItem(buffer, position);
    return true;
}

bool CArrayIterator::Previous(void* buffer)
{
    if (!itsArray || position <= 0)
        return false;
    itsArray->GetItem(buffer, position);
    --position;
    return true;
}

bool CArrayIterator::AtEnd() const { return !itsArray || position >= itsArray->GetNumItems(); }
bool CArrayIterator::AtStart() const { return !itsArray || position <= 0; }

void CArrayIterator::SetPosition(long pos)
{
    if (!itsArray)
        return;
    long n = itsArray->GetNumItems();
    // -1 stands for the end, ready for walking backwards with Previous.
    if (pos == -1) {
        position = int32_t(n);
        return;
    }
    if (FW_CHECK(pos >= 0 && pos <= n, "CArrayIterator"))
        position = int32_t(pos);
}

void CArrayIterator::OnArrayChange(long reason, const long* index)
{
    // Changes at or before the position shift it. At position 3, an insertion at 2 gives 4, while
    // one at 4 is simply returned next. Deleting item 3, just returned, gives 2, so Next does not
    // skip its successor.
    if (reason == kArrayItemInserted) {
        if (*index <= position)
            ++position;
    } else if (reason == kArrayItemDeleted) {
        if (*index <= position)
            --position;
    } else if (reason == kArrayDeleted) {
        // The index is null for this reason and is not read. Unlinking must come before
        // nextIterator is cleared, or the rest of the chain would be lost.
        if (itsArray) {
            for (CArrayIterator** link = &itsArray->itsIterators; *link; link = &(*link)->nextIterator) {
                if (*link == this) {
                    *link = nextIterator;
                    break;
                }
            }
        }
        itsArray = nullptr;
        position = 0;
        nextIterator = nullptr;
    }
}
