// The database index record: the tree of a database as one big-endian record (kept by the note
// file as 'ZTRE'): a 32-byte header, the entry records depth first, then the names. Record 0
// holds the note database with its trash tree, record 1 the help database, record 2 the
// search results.
//
// Reading happens in two steps: the record is first checked whole into a plain parsed form
// (every offset, count, record size and alias length, with the depth bounded), which touches
// nothing; only a record that passes is built into entries. A record that fails, or holds an
// entry of a kind not known, reads as no tree at all.
#pragma once

#include "database/Page.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDataBase;
class CDBTopic;

namespace dbindex {

constexpr int16_t kWrittenVersion = 519;
constexpr int16_t kHeaderSize = 32;
constexpr int16_t kTopicRecordSize = 18;
constexpr int16_t kPageRecordSize = 50;
constexpr int16_t kKindTagSize = 2;
constexpr int16_t kAliasRecordSize = 16;
constexpr int16_t kFileRecordSize = 50;
constexpr int16_t kMediaRecordSize = 16;
// Deeper trees are refused as damaged.
constexpr int kMaxDepth = 64;

// Versions that add fields.
constexpr int16_t kSortKeyVersion = 514;
constexpr int16_t kTextSizeVersion = 515;
constexpr int16_t kBrowserScrollVersion = 516;
constexpr int16_t kKindTagVersion = 517;
constexpr int16_t kPageIDVersion = 518;
constexpr int16_t kRootFlagsVersion = 519;

// What the record says of one entry; the `has...` marks tell the fields the record carried.
struct ParsedEntry {
    int16_t kind = kKindNotePage;
    size_t offset = 0; // of the record, after its kind tag
    std::string name;
    bool nameEncrypted = false;
    uint16_t flags = 0;
    int16_t label = 0;
    bool hasLabel = false;
    uint32_t creationDate = 0;
    uint32_t modificationDate = 0;
    bool hasDates = false;
    // Topics.
    int16_t currentIndex = 0;
    uint8_t sortKey = 0;
    std::vector<ParsedEntry> entries;
    // Pages.
    int16_t key = -1;
    int32_t textSize = -1;
    uint32_t pageID = kNoPageID;
    bool hasPageID = false;
    PageViewState viewState;
    bool hasViewState = false;
    uint32_t targetID = kNoPageID; // page aliases
    std::vector<uint8_t> aliasData; // file pages
    uint8_t fileKind = 0; // file and media pages
    int32_t objectID = 0; // media pages
};

struct ParsedIndex {
    int16_t version = 0;
    int16_t rootCount = 0;
    int16_t rootCurrent = 0;
    uint32_t browserScroll = 0;
    bool hasBrowserScroll = false;
    uint16_t rootFlags = 0;
    uint8_t rootSortKey = 0;
    bool hasRootFlags = false;
    std::vector<ParsedEntry> entries;
    bool hasTrash = false;
    ParsedEntry trash;
};

// Checks and parses a record; `withTrash`: the trash tree may follow the root's entries.
// False (with a reason in `why` when given) for a damaged record.
// Note page keys must be keys of page texts (above 400); a `helpTree` keeps its pages' keys,
// and each help page record is 50 bytes long whatever the header says.
bool ParseIndex(const uint8_t* data, size_t size, bool withTrash, ParsedIndex& out,
    std::string* why = nullptr, bool helpTree = false);

// Help trees are built of help topics and help pages (and aliases); a record holding other
// kinds reads as damaged.
enum class IndexKind { kNote, kSearchResults, kHelp };

// Builds the tree of a record into an empty root (and the trash tree into `trashRoot`, when
// given and carried; `trashRead` tells). False for a damaged record: nothing is built.
bool ReadIndex(const uint8_t* data, size_t size, IndexKind kind, CDataBase* root, CDBTopic* trashRoot,
    bool* trashRead = nullptr);

// The record of a tree (with the trash tree when `trashRoot` is given); every written entry's
// change level becomes 0.
std::vector<uint8_t> WriteIndex(CDataBase* root, CDBTopic* trashRoot);
// The same in a new handle (the caller's); -108 when it cannot be made.
Handle WriteIndexHandle(CDataBase* root, CDBTopic* trashRoot);

// Writes the view state of a help tree back into its record in place: the root's current index
// and scroll, each topic's current index and flags (expanded, selected, sorted), each page's
// selected bit and view state, each alias's selected bit. False when the record is damaged or
// does not match the tree (then it is left as it was).
bool WriteHelpState(std::vector<uint8_t>& record, CDataBase* helpRoot);

// A record read into a handle as bytes (none for no handle); the handle is disposed of.
std::vector<uint8_t> TakeRecordBytes(Handle h);

} // namespace dbindex
