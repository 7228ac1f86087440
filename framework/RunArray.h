// CRunArray: a long sequence of 32-bit values kept as runs of {count, value}, with the value of
// any item, sums over ranges and the item at which a running sum is reached. Neighbouring runs
// never hold the same value. Items are numbered from 1 to itemCount; the underlying CArray's
// items are the runs.
#pragma once

#include "framework/Collection.h"

struct RunEntry {
    int32_t count; // at least 1
    int32_t value;
};

constexpr long kRunItemsChanged = ReasonCode("RUN0"); // long*: the new itemCount
constexpr long kRunItemChanged = ReasonCode("RUN1"); // long*: the item index
constexpr long BAD_INDEX = -1;

class CRunArray : public CArray {
public:
    explicit CRunArray(short blockSize);
    CRunArray(const CRunArray& other);

    long GetNumItems() const override; // items, not runs
    CCollaborator* Duplicate() const override;
    void EmptyHookA() override { }
    void EmptyHookB() override { }

    virtual void InsertItems(long item, long value, long count);
    virtual void SetItemValue(long index, long value);
    virtual long GetItemValue(long index) const;
    virtual void DeleteItemAt(long index);
    virtual void DeleteAllItems();
    virtual long SumValues(long first, long last) const;
    virtual long IndexForSum(long sum) const;
    // runIndex is 0-based; both outputs are BAD_INDEX for an index outside 1..itemCount.
    virtual void FindRun(long index, long* runIndex, long* firstItem) const;
    virtual void InsertRun(long runNumber, long count, long value); // 1-based run number
    virtual void DeleteRun(long runNumber);

    long GetRunCount() const { return numItems; }
    RunEntry GetRun(long runNumber) const; // 1-based

private:
    RunEntry* Runs() const { return reinterpret_cast<RunEntry*>(hItems ? *hItems : nullptr); }
    void Broadcast(long reason, long value);

    int32_t itemCount = 0;
};
