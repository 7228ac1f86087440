/*
 * Edits a long sequence of values by adjusting the counts of its runs, adding or removing a run
 * only where the values require it. The inherited array stores the runs, so numItems counts runs
 * while itemCount counts items, and every edit has to keep itemCount equal to the sum of the run
 * counts. Methods that take an item number use FindRun to get the run and its first item.
 * InsertRun and DeleteRun leave itemCount alone, so their callers adjust it. Dependents hear of a
 * change once the counts agree again.
 */
#include "framework/RunArray.h"

#include "framework/Exceptions.h"

namespace {
constexpr const char* kSource = "CRunArray";
}

CRunArray::CRunArray(short blockSize)
    : CArray(sizeof(RunEntry), blockSize)
{
}

CRunArray::CRunArray(const CRunArray& other)
    : CArray(other)
    , itemCount(other.itemCount)
{
}

long CRunArray::GetNumItems() const { return itemCount; }

CCollaborator* CRunArray::Duplicate() const { return new CRunArray(*this); }

RunEntry CRunArray::GetRun(long runNumber) const
{
    // A run number out of range yields a count of 0, which no stored run has.
    RunEntry run { 0, 0 };
    if (runNumber >= 1 && runNumber <= numItems)
        run = Runs()[runNumber - 1];
    return run;
}

// The pointer sent refers to this call's own parameter, so a dependent that needs the value later
// has to copy it.
void CRunArray::Broadcast(long reason, long value) { BroadcastChange(reason, &value); }

void CRunArray::FindRun(long index, long* runIndex, long* firstItem) const
{
    *runIndex = BAD_INDEX;
    *firstItem = BAD_INDEX;
    if (index < 1 || index > itemCount)
        return;
    // Walks from the first run, so the cost grows with the number of runs. With counts 3 and 2,
    // item 4 is not below 1 + 3, first becomes 4, and 4 < 6 picks run index 1 with first item 4.
    long first = 1;
    RunEntry* runs = Runs();
    for (long r = 0; r < numItems; ++r) {
        if (index < first + runs[r].count) {
            *runIndex = r;
            *firstItem = first;
            return;
        }
        first += runs[r].count;
    }
}

void CRunArray::InsertRun(long runNumber, long count, long value)
{
    RunEntry run { int32_t(count), int32_t(value) };
    InsertAt(&run, runNumber);
}

void CRunArray::DeleteRun(long runNumber)
{
    DeleteItem(runNumber);
    // The runs on either side of the gap are now neighbours and may hold the same value. Deleting
    // the middle of 2x7, 1x9, 3x7 therefore leaves a single 5x7.
    if (runNumber >= 2 && runNumber <= numItems) {
        RunEntry* runs = Runs();
        if (runs[runNumber - 2].value == runs[runNumber - 1].value) {
            runs[runNumber - 2].count += runs[runNumber - 1].count;
            DeleteItem(runNumber);
        }
    }
}

void CRunArray::InsertItems(long item, long value, long count)
{
    if (!FW_CHECK(item > 0, kSource) || !FW_CHECK(count > 0, kSource))
        return;
    long r, f;
    FindRun(item, &r, &f);
    if (r == BAD_INDEX) {
        // An item number beyond the end means append. It is pulled back to the next free number so
        // that the second FindRun below can find the new item.
        item = itemCount + 1;
        if (numItems > 0 && Runs()[numItems - 1].value == value)
            Runs()[numItems - 1].count += 1;
        else
            InsertRun(numItems + 1, 1, value);
        itemCount += 1;
    } else {
        // The run that covers the item first grows by a copy of its own value, and SetItemValue
        // then changes that copy, splitting or merging as needed. Inserting 9 at item 2 of 3x5
        // gives 4x5, then 1x5, 1x9, 2x5. itemCount has to grow first because SetItemValue checks
        // against it.
        Runs()[r].count += 1;
        itemCount += 1;
        SetItemValue(item, value);
    }
    // The run is looked up again because the new item may have joined a neighbour; the remaining
    // copies only raise its count.
    if (count > 1) {
        FindRun(item, &r, &f);
        if (FW_CHECK(r != BAD_INDEX, kSource)) {
            Runs()[r].count += int32_t(count - 1);
            itemCount += int32_t(count - 1);
        }
    }
    Broadcast(kRunItemsChanged, itemCount);
}

void CRunArray::SetItemValue(long index, long value)
{
    if (!FW_CHECK((index > 0) && (index <= itemCount), kSource))
        return;
    long r, f;
    FindRun(index, &r, &f);
    RunEntry* runs = Runs();
    long c = runs[r].count;
    long last = f + c - 1;
    if (runs[r].value != value) {
        // Takes the item out of its old run. DeleteRun also joins the outer neighbours if they now
        // match, so setting the middle of 1x4, 1x6, 1x4 to 4 ends as 3x4.
        auto loseItem = [&] {
            if (Runs()[r].count == 1)
                DeleteRun(r + 1);
            else
                Runs()[r].count -= 1;
        };
        if (r > 0 && index == f && runs[r - 1].value == value) {
            runs[r - 1].count += 1;
            loseItem();
        } else if (r < numItems - 1 && index == last && runs[r + 1].value == value) {
            runs[r + 1].count += 1;
            loseItem();
        } else if (c == 1) {
            runs[r].value = int32_t(value);
        } else {
            // Splits the run around the item. Item 3 of 5x8 becomes 2x8, the item, 2x8: the old
            // run is pushed along by the front part and finally overwritten. The value is saved
            // and Runs() fetched again because inserting may move the storage.
            long oldValue = runs[r].value;
            long runNumber = r + 1;
            if (index != f) {
                InsertRun(runNumber, index - f, oldValue);
                ++runNumber;
            }
            if (index != last)
                InsertRun(runNumber + 1, last - index, oldValue);
            Runs()[runNumber - 1] = RunEntry { 1, int32_t(value) };
        }
    }
    Broadcast(kRunItemChanged, index);
}

long CRunArray::GetItemValue(long index) const
{
    if (!FW_CHECK((index > 0) && (index <= itemCount), kSource))
        return 0;
    long r, f;
    FindRun(index, &r, &f);
    return Runs()[r].value;
}

void CRunArray::DeleteItemAt(long index)
{
    if (!FW_CHECK((index > 0) && (index <= itemCount), kSource))
        return;
    long r, f;
    FindRun(index, &r, &f);
    if (Runs()[r].count == 1)
        DeleteRun(r + 1);
    else
        Runs()[r].count -= 1;
    itemCount -= 1;
    Broadcast(kRunItemsChanged, itemCount);
}

void CRunArray::DeleteAllItems()
{
    SetSlotCount(0);
    numItems = 0;
    itemCount = 0;
    Broadcast(kRunItemsChanged, 0);
}

long CRunArray::SumValues(long first, long last) const
{
    if (first < 1)
        first = 1;
    if (last > itemCount)
        last = itemCount;
    if (last < first)
        return 0;
    long r, f;
    FindRun(first, &r, &f);
    RunEntry* runs = Runs();
    long lastThisRun = f + runs[r].count - 1;
    if (last <= lastThisRun)
        return long(runs[r].value) * (last - first + 1);
    // Takes the tail of the first run, then whole runs, then the head of the last. With 3x10 and
    // 2x5, items 2 to 4 give 2 * 10 + 1 * 5 = 25.
    long sum = long(runs[r].value) * (lastThisRun - first + 1);
    for (long k = r + 1; k < numItems; ++k) {
        long firstThisRun = lastThisRun + 1;
        lastThisRun += runs[k].count;
        if (lastThisRun >= last)
            return sum + long(runs[k].value) * (last - firstThisRun + 1);
        sum += long(runs[k].value) * runs[k].count;
        if (!FW_CHECK(lastThisRun < itemCount, kSource))
            break;
    }
    return sum;
}

long CRunArray::IndexForSum(long sum) const
{
    long total = 0;
    long behind = 1; // the first item behind the runs seen
    RunEntry* runs = Runs();
    for (long r = 0; r < numItems; ++r) {
        total += long(runs[r].value) * runs[r].count;
        behind += runs[r].count;
        if (total >= sum) {
            // Keeps the division below from dividing by zero.
            if (runs[r].value == 0 || runs[r].count == 0)
                return 1;
            // Steps back from the end of the run by the whole items that are not needed. With 3x10
            // and 2x5 and a sum of 32, total is 40 and behind is 6, so 6 - 8 / 5 - 1 = 4, the
            // first item whose running sum (35) reaches 32.
            return behind - (total - sum) / runs[r].value - 1;
        }
    }
    return -1;
}
