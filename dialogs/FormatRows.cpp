/*
 * Holds one pane's formats as editable rows between loading a FormatList and saving a new one.
 * LoadList turns each record's name handle into bytes and SaveList allocates fresh handles, so a
 * saved list shares no name with the one loaded. Edits shift rows by position, and Insert, Delete
 * and Move correct the selection to match. Once editing is done, ApplyEditedIds finds the default
 * formats again by id and numbers the new global rows.
 */
#include "dialogs/FormatRows.h"

#include "framework/Exceptions.h"
#include "platform/memory/memory.h"

#include <cstring>

namespace {

StringHandle NewName(const std::string& bytes)
{
    // A Pascal string keeps its length in one byte, so longer names are cut: 300 bytes give length
    // 255 in a 256-byte handle.
    size_t length = bytes.size() > 255 ? 255 : bytes.size();
    Handle h = NewHandleOrThrow(Size(length + 1));
    (*h)[0] = char(length);
    if (length)
        std::memcpy(*h + 1, bytes.data(), length);
    return reinterpret_cast<StringHandle>(h);
}

} // namespace

void FormatRows::LoadList(FormatList list)
{
    for (int16_t i = 0; i < FormatCount(list); ++i) {
        const Format* f = FormatAt(list, i);
        FormatRow row;
        row.format = *f;
        row.format.name = nullptr;
        // A missing handle and an emptied one (null master pointer) both leave the row's name
        // empty.
        if (f->name && *f->name)
            row.name.assign(reinterpret_cast<const char*>(*f->name) + 1, (*f->name)[0]);
        rows.push_back(row);
    }
}

FormatList FormatRows::SaveList() const
{
    FormatList list = NewFormatList(int16_t(rows.size()));
    try {
        for (size_t i = 0; i < rows.size(); ++i) {
            // Allocated before the record is touched: if this throws, record i holds no partial
            // copy when the list is disposed of.
            StringHandle name = NewName(rows[i].name);
            Format* f = FormatAt(list, int16_t(i));
            *f = rows[i].format;
            f->name = name;
        }
    } catch (...) {
        DisposeFormatList(list);
        throw;
    }
    return list;
}

int FormatRows::Add(const FormatRow& row)
{
    rows.push_back(row);
    rows.back().format.name = nullptr;
    return Count() - 1;
}

void FormatRows::Insert(int index, const FormatRow& row)
{
    index = index < 0 ? 0 : (index > Count() ? Count() : index);
    rows.insert(rows.begin() + index, row);
    rows[size_t(index)].format.name = nullptr;
    // The index is clamped to 0 or more, so a selection of -1 is never shifted.
    if (selected >= index)
        ++selected;
}

void FormatRows::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    int next = -1;
    if (index == selected) {
        next = NextFormat(index);
        if (next < 0)
            next = PreviousFormat(index);
    } else {
        next = selected;
    }
    rows.erase(rows.begin() + index);
    // next is still an index from before the erase. Deleting selected row 2 with a separator at 3
    // finds 4, which becomes 3; -1 stays -1.
    selected = next > index ? next - 1 : next;
}

void FormatRows::Move(int from, int insertionRow)
{
    if (from < 0 || from >= Count() || insertionRow < 0 || insertionRow > Count())
        return;
    // insertionRow counts gaps before the removal: moving row 1 to gap 4 gives 3, while gaps 1 and
    // 2 both leave it in place.
    int to = insertionRow > from ? insertionRow - 1 : insertionRow;
    if (to == from)
        return;
    bool movedSelected = selected == from;
    FormatRow row = rows[size_t(from)];
    // Track the selection by position: rows between from and to shift by one.
    int sel = selected;
    rows.erase(rows.begin() + from);
    rows.insert(rows.begin() + to, row);
    if (movedSelected)
        selected = to;
    else if (sel >= 0) {
        // Moving 1 to 3 takes a selection on 2 to 1; moving 3 to 1 takes a selection on 1 to 2.
        if (from < sel && sel <= to)
            selected = sel - 1;
        else if (to <= sel && sel < from)
            selected = sel + 1;
    }
}

bool FormatRows::Select(int index)
{
    if (index < -1 || index >= Count())
        return false;
    if (index >= 0 && rows[size_t(index)].IsSeparator())
        return false;
    selected = index;
    return true;
}

int FormatRows::FirstFormat() const { return NextFormat(-1); }

int FormatRows::NextFormat(int index) const
{
    for (int i = index + 1; i < Count(); ++i)
        if (i >= 0 && !rows[size_t(i)].IsSeparator())
            return i;
    return -1;
}

int FormatRows::PreviousFormat(int index) const
{
    for (int i = (index > Count() ? Count() : index) - 1; i >= 0; --i)
        if (!rows[size_t(i)].IsSeparator())
            return i;
    return -1;
}

bool FormatRows::KeyUsed(uint8_t key, int except) const
{
    // Key 0 means no key, so rows without one never conflict.
    if (!key)
        return false;
    for (int i = 0; i < Count(); ++i)
        if (i != except && rows[size_t(i)].format.key == key)
            return true;
    return false;
}

void FormatRows::StoreKey(int index, uint8_t key)
{
    if (index < 0 || index >= Count())
        return;
    rows[size_t(index)].format.key = KeyUsed(key, index) ? 0 : key;
}

FormatRow CopiedRow(const FormatRow& row)
{
    FormatRow copy = row;
    copy.format.id = 0;
    copy.format.name = nullptr;
    return copy;
}

void ApplyEditedIds(FormatRows& global, const FormatRows* document, const RecordedDefaults& recorded,
    DefaultIndices& defaults, int32_t& nextFormatID)
{
    for (int16_t* index : { &defaults.appHead, &defaults.appBody, &defaults.docHead, &defaults.docBody })
        if (*index >= 0)
            *index = -1;
    auto matches = [](int32_t id, int32_t recordedId) { return recordedId != 0 && id == recordedId; };
    int n = global.Count();
    for (int j = 0; j < n; ++j) {
        Format& f = global.At(j).format;
        if (matches(f.id, recorded.appHead))
            defaults.appHead = int16_t(j);
        if (matches(f.id, recorded.appBody))
            defaults.appBody = int16_t(j);
        if (matches(f.id, recorded.docHead))
            defaults.docHead = int16_t(j);
        if (matches(f.id, recorded.docBody))
            defaults.docBody = int16_t(j);
        // Numbered after the comparisons, so a fresh id cannot be mistaken for a recorded one.
        // With nextFormatID 41 the row gets 42 and the counter stays at 42.
        if (f.id <= 0)
            f.id = ++nextFormatID;
    }
    if (!document)
        return;
    for (int j = 0; j < document->Count(); ++j) {
        int32_t id = document->At(j).format.id;
        // Document rows follow the global ones in the combined index: with 5 global rows, document
        // row 2 is 7. A match here replaces one found among the global rows.
        if (matches(id, recorded.docHead))
            defaults.docHead = int16_t(n + j);
        if (matches(id, recorded.docBody))
            defaults.docBody = int16_t(n + j);
    }
}
