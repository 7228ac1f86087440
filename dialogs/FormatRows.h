// The rows of one list pane of the format editor: copies of the formats of one list with their
// own names, a selection that never rests on a separator, and the moves, copies and deletions
// that drags and commands make.
#pragma once

#include "database/Formats.h"

#include <string>
#include <vector>

struct FormatRow {
    Format format; // format.name unused: the name is kept in `name`
    std::string name; // Mac Roman bytes
    bool IsSeparator() const { return format.size < 0; }
};

class FormatRows {
public:
    // Appends a copy of every record of the list.
    void LoadList(FormatList list);
    // A new list handle with copies of all records; the caller owns it.
    FormatList SaveList() const;

    int Count() const { return int(rows.size()); }
    FormatRow& At(int index) { return rows.at(size_t(index)); }
    const FormatRow& At(int index) const { return rows.at(size_t(index)); }

    // Appends a row and returns its index.
    int Add(const FormatRow& row);
    void Insert(int index, const FormatRow& row);
    // Removes a row. When it was selected the selection moves to the next non-separator below
    // it, else the previous one above it, else none.
    void Delete(int index);
    // Moves a row to an insertion row (0..Count()): one less when it came from above; its own
    // place changes nothing. The selection follows the moved row.
    void Move(int from, int insertionRow);

    // -1 clears the selection. A separator is never selected: false, nothing changes.
    bool Select(int index);
    int Selected() const { return selected; }

    // The first non-separator, or -1.
    int FirstFormat() const;
    // The next / previous non-separator after / before index (index may be -1 or Count()).
    int NextFormat(int index) const;
    int PreviousFormat(int index) const;

    // Whether a row other than `except` has the command key.
    bool KeyUsed(uint8_t key, int except) const;
    // Stores a typed key into a row: dropped (0) when another row of this list has it.
    void StoreKey(int index, uint8_t key);

private:
    std::vector<FormatRow> rows;
    int selected = -1;
};

// A copy of a row for a copying drop or a duplicate: the same format with id 0.
FormatRow CopiedRow(const FormatRow& row);

// The ids of the default head and body formats recorded when the editor opened.
struct RecordedDefaults {
    int32_t appHead = 0, appBody = 0, docHead = 0, docBody = 0;
};
// The combined format indices of the default head and body formats (-1 and -2 are none).
struct DefaultIndices {
    int16_t appHead = kNoHeadFormat, appBody = kNoBodyFormat;
    int16_t docHead = kNoHeadFormat, docBody = kNoBodyFormat;
};

// What OK does with the edited lists: defaults that pointed at a format are found again by the
// format's id (-1 when it was deleted, negative none kept), and global formats without an id
// get new ones from nextFormatID (incremented first, then stored).
void ApplyEditedIds(FormatRows& global, const FormatRows* document, const RecordedDefaults& recorded,
    DefaultIndices& defaults, int32_t& nextFormatID);
