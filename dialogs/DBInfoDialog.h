// The database information dialog (DLOG 612): a note file's version, name, dates and path.
#pragma once

#include "views/PDLOGDirector.h"

#include <cstdint>
#include <string>

class CNoteFile;

enum : short { kDBInfoDialogID = 612 };
enum : short {
    kDBInfoVersionItem = 4,
    kDBInfoNameItem = 8,
    kDBInfoPathItem = 9,
    kDBInfoCreatedItem = 12,
    kDBInfoModifiedItem = 13,
};

// What the dialog shows of a note file.
struct NoteFileInfo {
    uint16_t version = 0;
    std::string name; // UTF-8
    std::string path; // UTF-8
    uint32_t created = 0; // local seconds since 1904; 0 leaves the item as it is
    uint32_t modified = 0;
};

// The version, name and path of an open note file, and its dates from the file system.
NoteFileInfo NoteFileInfoOf(CNoteFile& file);

class CDlogDBInfo : public CPDLOGDirector {
public:
    void Init(CBureaucrat* supervisor, CNoteFile* file);
    // The same for information gathered elsewhere.
    void InitWithInfo(CBureaucrat* supervisor, const NoteFileInfo& info);
};

// Shows the dialog for a note file, modally.
void ShowDBInfoDialog(CNoteFile* file);
