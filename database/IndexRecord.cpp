/*
 * Converts between the big-endian index record and the tree of topics and pages held in memory.
 * Reading has two stages: Parser checks the bytes and fills plain ParsedEntry values, then
 * IndexRecordAccess makes the tree's objects from them, so a malformed record is refused before
 * the tree is touched. Writing first sums the sizes, allocates one buffer and then fills it in the
 * same walking order, with records growing in one area and names in another. A help record is not
 * rebuilt from the tree: its state fields are patched in place at the offsets noted while parsing.
 */
#include "database/IndexRecord.h"

#include "database/DataBase.h"
#include "database/EncryptedBlock.h"
#include "database/FilePage.h"
#include "database/HelpDataBase.h"
#include "database/MediaPage.h"
#include "database/NoteFileRecords.h"
#include "database/PageAlias.h"
#include "database/Topic.h"
#include "framework/Exceptions.h"
#include "platform/memory/memory.h"
#include "views/Alias.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace dbindex {
namespace {

// These masks are applied to the stored flags both on reading and on writing, so other bits that
// entries carry in memory do not reach the record and stray bits in a record do not reach the
// tree.
constexpr uint16_t kTopicRecordFlags = 0x001F; // expanded, selected, locked, sorted, encrypted
constexpr uint16_t kRootRecordFlags = 0x000A; // selected, sorted
constexpr uint16_t kNotePageRecordFlags = 0x0007; // selected, locked, encrypted
constexpr uint16_t kAliasRecordFlags = 0x000F;
constexpr uint16_t kExternalRecordFlags = 0x0003; // selected, locked
// Locked is left out here because MakeHelpEntry sets that bit itself, whatever the record says.
constexpr uint16_t kHelpTopicFlags = 0x000B; // expanded, selected, sorted
// The shortest name that can be taken for an encrypted one. Beyond these 16 bytes the length must
// grow in whole blocks of 8, so 16, 24 and 32 qualify and 20 does not.
constexpr size_t kEncryptedNameMinimum = 16;
constexpr int32_t kLastReservedKey = 400; // page text keys lie above

// Putting the number together byte by byte gives the same result on any host byte order and works
// at odd addresses. The cast restores the sign: the bytes FF FE give -2.
int16_t S16(const uint8_t* p) { return int16_t((p[0] << 8) | p[1]); }
uint16_t U16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t U32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
int32_t S32(const uint8_t* p) { return int32_t(U32(p)); }

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void PutU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Takes 22 bytes: five 32-bit numbers and two single bytes. It checks no bounds, so the caller
// must have made sure of the room. In a note page the state covers offsets 28 to 49, in a file
// page 20 to 41. PutViewState must keep the same layout.
void ReadViewState(const uint8_t* p, PageViewState& vs)
{
    vs.topOffset = S32(p);
    vs.bodySelStart = S32(p + 4);
    vs.bodySelEnd = S32(p + 8);
    vs.titleSelStart = S32(p + 12);
    vs.titleSelEnd = S32(p + 16);
    vs.titleActive = p[20];
    vs.caretShown = p[21];
}

void PutViewState(uint8_t* p, const PageViewState& vs)
{
    PutU32(p, uint32_t(vs.topOffset));
    PutU32(p + 4, uint32_t(vs.bodySelStart));
    PutU32(p + 8, uint32_t(vs.bodySelEnd));
    PutU32(p + 12, uint32_t(vs.titleSelStart));
    PutU32(p + 16, uint32_t(vs.titleSelEnd));
    p[20] = vs.titleActive;
    p[21] = vs.caretShown;
}

// The checking reader: every read is bounded by the entry area or the names area.
class Parser {
public:
    // The bytes are borrowed and must outlive the parser. Nothing is read here; Header has to
    // succeed before entries are parsed, since it sets the area bounds and record sizes that the
    // other methods rely on.
    Parser(const uint8_t* data, size_t size, std::string* why, bool helpTree)
        : d(data)
        , size(size)
        , why(why)
        , helpTree(helpTree)
    {
    }

    // Keeps the first reason, provided the caller's string came in empty, and returns false so
    // that a check can report and leave in one statement.
    bool Fail(const char* reason)
    {
        if (why && why->empty())
            *why = reason;
        return false;
    }

    // Requires the first 16 bytes and takes later header fields only if the header reaches that
    // far. It splits the data in two: entries lie from the entries offset up to the names offset,
    // names from there to the end.
    bool Header(ParsedIndex& out)
    {
        if (size < 16)
            return Fail("header too short");
        out.version = S16(d);
        version = out.version;
        int16_t entriesOffset = S16(d + 2);
        topicSize = S16(d + 4);
        pageSize = S16(d + 6);
        int32_t namesOffset = S32(d + 8);
        out.rootCount = S16(d + 12);
        out.rootCurrent = S16(d + 14);
        if (entriesOffset < 16 || size_t(entriesOffset) > size)
            return Fail("entries offset");
        if (namesOffset < entriesOffset || size_t(namesOffset) > size)
            return Fail("names offset");
        if (out.rootCount < 0)
            return Fail("root count");
        // Ten bytes are what TopicRecord reads without asking: name offset, count, current index
        // and flags. The page, alias, file and media sizes are checked later, when such a record
        // turns up.
        if (topicSize < 10)
            return Fail("topic record size");
        headerEnd = size_t(entriesOffset);
        entriesEnd = size_t(namesOffset);
        names = size_t(namesOffset);
        // Tells whether a header field lies wholly before the first entry. With an entries offset
        // of 28, the field at 24 is carried (26 <= 28) but the one at 28 is not (30 > 28), so the
        // root flags are passed over.
        auto carried = [&](size_t offset, size_t width) { return offset + width <= headerEnd; };
        if (carried(16, 4)) {
            out.browserScroll = U32(d + 16);
            out.hasBrowserScroll = true;
        }
        if (version >= kKindTagVersion) {
            // The kind is read from the second byte of the tag, so a tag shorter than 2 bytes
            // could not hold it.
            if (!carried(20, 2) || S16(d + 20) < 2)
                return Fail("kind tag size");
            kindTagSize = S16(d + 20);
        }
        // A size the header does not carry becomes 0, which fails the minimum in SharedHead. A
        // record of that kind is then refused, while an index without such records still parses.
        aliasSize = carried(22, 2) ? S16(d + 22) : 0;
        fileSize = carried(24, 2) ? S16(d + 24) : 0;
        // Testing the field at 28 also covers the flags at 26, which lie before it.
        if (carried(28, 2)) {
            out.rootFlags = U16(d + 26);
            out.rootSortKey = uint8_t(S16(d + 28));
            out.hasRootFlags = true;
        }
        mediaSize = carried(30, 2) ? S16(d + 30) : 0;
        pos = headerEnd;
        return true;
    }

    // Reads count records that lie one after another. Both callers have refused negative counts,
    // so the reserve is bounded by the 16-bit range. On failure the entries read so far stay in
    // out, and the result is not to be used.
    bool Entries(int count, bool parentless, int depth, std::vector<ParsedEntry>& out)
    {
        out.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            ParsedEntry e;
            if (!Entry(parentless, depth, e))
                return false;
            out.push_back(std::move(e));
        }
        return true;
    }

    // A topic record without kind tag (the trash root).
    bool Topic(int depth, ParsedEntry& e)
    {
        e.kind = kKindTopic;
        return TopicRecord(depth, e);
    }

    // The subtraction cannot wrap: pos starts at or before entriesEnd, and each advance follows a
    // Fits check on the same number of bytes.
    size_t Remaining() const { return entriesEnd - pos; }
    int16_t TopicSize() const { return topicSize; }

private:
    bool Fits(size_t n) const { return n <= entriesEnd - pos; }

    // Name offsets count from the start of the names area, and a name is one length byte followed
    // by its text. The offset must lie strictly inside the area so that the length byte exists;
    // after that, size - at - 1 is the room left for the text.
    bool Name(const uint8_t* record, ParsedEntry& e)
    {
        int32_t nameOffset = S32(record);
        if (nameOffset < 0 || size_t(nameOffset) >= size - names)
            return Fail("name offset");
        size_t at = names + size_t(nameOffset);
        size_t length = d[at];
        if (length > size - at - 1)
            return Fail("name length");
        const uint8_t* bytes = d + at + 1;
        // The length test comes first so that the four bytes compared with the magic are known to
        // be there. An encrypted name keeps its full length, since cutting it would spoil its
        // blocks; a plain one that is too long is shortened rather than refused.
        if (length >= kEncryptedNameMinimum && U32(bytes) == dbcipher::kBlockMagic
            && (length - kEncryptedNameMinimum) % 8 == 0) {
            e.nameEncrypted = true;
        } else if (length > size_t(kMaxEntryNameLength)) {
            length = kMaxEntryNameLength;
        }
        e.name.assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    }

    bool Entry(bool parentless, int depth, ParsedEntry& e)
    {
        // Versions without tags tell the kind from the position: entries directly under the root
        // are topics and those below are note pages. With tags, pos moves past the tag, so the
        // record offsets noted later point at the record itself.
        if (version >= kKindTagVersion) {
            if (!Fits(size_t(kindTagSize)))
                return Fail("kind tag");
            e.kind = int16_t(d[pos + 1]);
            pos += size_t(kindTagSize);
        } else {
            e.kind = parentless ? kKindTopic : kKindNotePage;
        }
        switch (e.kind) {
        case kKindTopic:
            return TopicRecord(depth, e);
        case kKindNotePage:
            return NotePageRecord(e);
        case kKindPageAlias:
            return AliasRecord(e);
        case kKindFilePage:
            return FileRecord(e);
        case kKindMediaPage:
            return MediaRecord(e);
        default:
            return Fail("unknown kind");
        }
    }

    bool TopicRecord(int depth, ParsedEntry& e)
    {
        // Topics nest by recursion through Entries, so this limit also bounds the stack a damaged
        // record can use up.
        if (depth >= kMaxDepth)
            return Fail("too deep");
        if (!Fits(size_t(topicSize)))
            return Fail("topic record");
        const uint8_t* r = d + pos;
        e.offset = pos;
        if (!Name(r, e))
            return false;
        int16_t count = S16(r + 4);
        if (count < 0)
            return Fail("entry count");
        e.currentIndex = S16(r + 6);
        // Entries are counted from 1, so the count itself is a valid position: with 3 entries a
        // stored 3 is kept, while 4 or -1 becomes 0.
        if (e.currentIndex < 0 || e.currentIndex > count)
            e.currentIndex = 0;
        e.flags = uint16_t(U16(r + 8) & kTopicRecordFlags);
        // Later fields are taken only if the record size covers them: the date ends at 14, the
        // label at 16 and the sort key at 18. The has-flags let the builder tell a missing value
        // from a stored zero.
        if (topicSize >= 14) {
            e.creationDate = U32(r + 10);
            e.hasDates = true;
        }
        if (topicSize >= 16) {
            e.label = int16_t(S16(r + 14) & 7);
            e.hasLabel = true;
        }
        if (version >= kSortKeyVersion && topicSize >= 18)
            e.sortKey = uint8_t(S16(r + 16));
        // Advancing by the size from the header, not by the fields known here, steps over extra
        // bytes of a longer record. The topic's own entries follow directly, before its next
        // sibling.
        pos += size_t(topicSize);
        return Entries(count, false, depth + 1, e.entries);
    }

    bool NotePageRecord(ParsedEntry& e)
    {
        // Help pages always take the whole record, and the next one follows 50 bytes on.
        const int16_t recordSize = helpTree ? int16_t(kPageRecordSize) : pageSize;
        // The comparison with 10 also turns away zero and negative sizes before the cast to size_t
        // would make them huge.
        if (recordSize < 10 || !Fits(size_t(recordSize)))
            return Fail("page record");
        const uint8_t* r = d + pos;
        e.offset = pos;
        if (!Name(r, e))
            return false;
        int32_t key = S32(r + 4);
        // The field has 32 bits but a key has 16, so outside help trees 401 to 32767 is accepted.
        // Help pages skip this test and keep the low 16 bits.
        if (!helpTree && (key <= kLastReservedKey || key > INT16_MAX))
            return Fail("text key");
        e.key = int16_t(key);
        e.flags = uint16_t(U16(r + 8) & kNotePageRecordFlags);
        if (recordSize >= 18) {
            e.creationDate = U32(r + 10);
            e.modificationDate = U32(r + 14);
            e.hasDates = true;
        }
        if (recordSize >= 20) {
            e.label = int16_t(S16(r + 18) & 7);
            e.hasLabel = true;
        }
        if (version >= kTextSizeVersion && recordSize >= 24)
            e.textSize = S32(r + 20);
        if (version >= kPageIDVersion && recordSize >= 28) {
            e.pageID = U32(r + 24);
            e.hasPageID = true;
        }
        // The view state needs the whole 50 bytes (28 + 22). Without it hasViewState stays false
        // and the builder asks the note file instead.
        if (version >= kPageIDVersion && recordSize >= 50) {
            ReadViewState(r + 28, e.viewState);
            e.hasViewState = true;
        }
        pos += size_t(recordSize);
        return true;
    }

    // The head alias, file and media records share: the name, the flags and the colour label.
    bool SharedHead(int16_t recordSize, int16_t minSize, const char* what, uint16_t flagMask, ParsedEntry& e)
    {
        // Does not move pos: the callers still read their own fields from the same record and then
        // advance. minSize must cover whatever the caller reads afterwards, which is why it is 50
        // for files and 16 for aliases and media.
        if (recordSize < minSize || !Fits(size_t(recordSize)))
            return Fail(what);
        const uint8_t* r = d + pos;
        e.offset = pos;
        if (!Name(r, e))
            return false;
        e.flags = uint16_t(U16(r + 4) & flagMask);
        e.label = int16_t(S16(r + 6) & 7);
        e.hasLabel = true;
        return true;
    }

    bool AliasRecord(ParsedEntry& e)
    {
        if (!SharedHead(aliasSize, 16, "alias record", kAliasRecordFlags, e))
            return false;
        const uint8_t* r = d + pos;
        e.pageID = U32(r + 8);
        e.hasPageID = true;
        e.targetID = U32(r + 12);
        pos += size_t(aliasSize);
        return true;
    }

    bool FileRecord(ParsedEntry& e)
    {
        if (!SharedHead(fileSize, 50, "file record", kExternalRecordFlags, e))
            return false;
        const uint8_t* r = d + pos;
        e.creationDate = U32(r + 8);
        e.modificationDate = U32(r + 12);
        e.hasDates = true;
        e.textSize = S32(r + 16);
        ReadViewState(r + 20, e.viewState);
        e.hasViewState = true;
        // The alias bytes follow the fixed part and are padded to an even length: 33 bytes take up
        // 34. The pad byte counts for the bounds check and the advance but is not copied into
        // aliasData.
        int32_t length = S32(r + 42);
        if (version >= kRootFlagsVersion)
            e.fileKind = uint8_t(S32(r + 46));
        if (length < 0)
            return Fail("alias length");
        size_t padded = size_t(length) + (size_t(length) & 1);
        if (!Fits(size_t(fileSize) + padded))
            return Fail("alias data");
        e.aliasData.assign(r + fileSize, r + fileSize + length);
        pos += size_t(fileSize) + padded;
        return true;
    }

    bool MediaRecord(ParsedEntry& e)
    {
        if (!SharedHead(mediaSize, 16, "media record", kExternalRecordFlags, e))
            return false;
        const uint8_t* r = d + pos;
        e.objectID = S32(r + 8);
        e.fileKind = uint8_t(S32(r + 12));
        pos += size_t(mediaSize);
        return true;
    }

    const uint8_t* d;
    size_t size;
    std::string* why;
    bool helpTree;
    int16_t version = 0;
    int16_t topicSize = 0, pageSize = 0, kindTagSize = 0, aliasSize = 0, fileSize = 0, mediaSize = 0;
    size_t headerEnd = 0, entriesEnd = 0, names = 0, pos = 0;
};

} // namespace

bool ParseIndex(
    const uint8_t* data, size_t size, bool withTrash, ParsedIndex& out, std::string* why, bool helpTree)
{
    // Clearing out first means nothing from an earlier parse survives. After a false return out
    // may be partly filled and must be ignored; why stays untouched when the data pointer itself
    // is null.
    out = ParsedIndex {};
    Parser p(data, size, why, helpTree);
    if (!data || !p.Header(out))
        return false;
    if (!p.Entries(out.rootCount, true, 0, out.entries))
        return false;
    // The trash tree follows when the record has room for it; a record without one gets an
    // empty trash.
    if (withTrash && p.Remaining() >= size_t(p.TopicSize())) {
        if (!p.Topic(0, out.trash))
            return false;
        out.hasTrash = true;
    }
    return true;
}

} // namespace dbindex

// Reads and writes the fields of the entries for the index record.
class IndexRecordAccess {
public:
    using ParsedEntry = dbindex::ParsedEntry;

    // noteFile is borrowed. With help set, MakeEntry hands the work to MakeHelpEntry. Use a fresh
    // object for a build, because built keeps collecting what was made and Undo works from that
    // list.
    explicit IndexRecordAccess(CNoteFileRecords* noteFile, bool help = false)
        : noteFile(noteFile)
        , help(help)
    {
    }

    // ---- Building --------------------------------------------------------------------------

    void ReadRoot(CDataBase* root, const dbindex::ParsedIndex& parsed, dbindex::IndexKind kind)
    {
        // Search here covers every kind but a note index, help included. For these the scroll and
        // the root flags are taken whatever the version, though help trees ignore root flags
        // altogether.
        bool search = kind != dbindex::IndexKind::kNote;
        root->SetBrowserScroll(
            (search || parsed.version >= dbindex::kBrowserScrollVersion) ? parsed.browserScroll : 0);
        root->sortKey = 0;
        if (!help && parsed.hasRootFlags && (search || parsed.version >= dbindex::kRootFlagsVersion)) {
            // The stored bits are added to the flags the root has already. With the mask 0x000A, a
            // stored 0x000F contributes 0x000A. Flags and sort key must be set before ReadEntries,
            // which looks at both to decide on the order.
            root->flags |= uint16_t(parsed.rootFlags & dbindex::kRootRecordFlags);
            root->sortKey = parsed.rootSortKey;
        }
        ReadEntries(root, parsed.entries);
        // Checked after the entries are in, since the limit is the number actually attached.
        int16_t current = parsed.rootCurrent;
        root->currentIndex = (current < 0 || current > root->GetNumEntries()) ? 0 : current;
    }

    // Serves ordinary topics, help topics and the trash root. The name, flags and sort key are set
    // before the children are read, because ReadEntries asks the topic whether it is sorted and
    // TakePageID and page building run beneath it.
    void ReadTopicFields(CDBTopic* topic, const ParsedEntry& e)
    {
        topic->SetStoredName(e.name, e.nameEncrypted);
        topic->flags = e.flags;
        topic->creationDate = e.hasDates ? e.creationDate : DBNow();
        topic->label = e.hasLabel ? e.label : 0;
        topic->sortKey = e.sortKey;
        CDBTopic* parent = topic->GetParent();
        // The outermost encrypted topic comes back collapsed. Encrypted topics inside another
        // encrypted one keep their stored expanded bit.
        if ((topic->flags & kTopicEncrypted) && !(parent && parent->IsEncrypted()))
            topic->flags &= ~kTopicExpanded;
        ReadEntries(topic, e.entries);
        topic->currentIndex = e.currentIndex > topic->GetNumEntries() ? 0 : e.currentIndex;
    }

    void ReadEntries(CDBTopic* topic, const std::vector<ParsedEntry>& entries)
    {
        // Entries are gathered here first so that they can be put in order before they enter the
        // topic's list.
        std::vector<CDBEntry*> made;
        made.reserve(entries.size());
        try {
            for (const ParsedEntry& e : entries)
                made.push_back(MakeEntry(topic, e));
        } catch (...) {
            // Whatever was made goes with the tree when the reading is taken back.
            for (CDBEntry* entry : made)
                topic->entryList.AppendItem(entry);
            throw;
        }
        // A sorted topic holds its entries in two lists: unsortedList keeps the written order and
        // entryList the sorted one. WrittenOrder later saves the former, so sorting does not lose
        // the manual order.
        if (topic->IsSorted()) {
            // Each entry stands before the first one it compares less than, as inserting them
            // one by one in the written order would place them.
            for (CDBEntry* entry : made)
                topic->unsortedList.AppendItem(entry);
            // A binary search stays within the list whatever the comparisons answer (dates of
            // files may change while the tree is read).
            uint8_t key = topic->sortKey;
            std::vector<CDBEntry*> sorted;
            sorted.reserve(made.size());
            for (CDBEntry* entry : made) {
                // upper_bound gives the place after entries that compare equal, so ties keep their
                // written order. If Compare ranks by number, 5a, 3, 5b becomes 3, 5a, 5b.
                auto place = std::upper_bound(sorted.begin(), sorted.end(), entry,
                    [key](CDBEntry* a, CDBEntry* b) { return a->Compare(b, key) < 0; });
                sorted.insert(place, entry);
            }
            made.swap(sorted);
        }
        for (CDBEntry* entry : made)
            topic->entryList.AppendItem(entry);
    }

    // Returns an identifier that is registered for this page; the caller has to store it in the
    // page. Where two records carry the same number, the first one read keeps it and the later
    // page gets a new one.
    uint32_t TakePageID(const ParsedEntry& e, CDBPage* page)
    {
        // An identifier another page holds already (a damaged record) is not shared.
        if (e.hasPageID && e.pageID != kNoPageID && !noteFile->KnowsID(e.pageID)) {
            noteFile->RegisterID(e.pageID, page);
            return e.pageID;
        }
        return noteFile->NewUniqueID(page);
    }

    // Help topics keep their expanded, selected and sorted bits and are always locked; help
    // pages keep their key as stored and only their selected bit, help aliases only that bit.
    CDBEntry* MakeHelpEntry(CDBTopic* parent, const ParsedEntry& e)
    {
        switch (e.kind) {
        case kKindTopic: {
            auto* topic = new CDBHelpTopic;
            topic->Init(noteFile, parent);
            // Entered in built before the fields are read, so that Undo knows the page or topic if
            // a later step throws. MakeEntry does the same.
            built.push_back(topic);
            ReadTopicFields(topic, e);
            // Set a second time on purpose: ReadTopicFields needed the stored flags to sort the
            // children, and may have cleared the expanded bit. This takes that bit from the record
            // again, drops the encrypted bit and adds locked.
            topic->flags = uint16_t((e.flags & dbindex::kHelpTopicFlags) | kTopicLocked);
            return topic;
        }
        case kKindNotePage: {
            auto* page = new CDBHelpPage;
            page->Init(noteFile, parent);
            built.push_back(page);
            page->SetStoredName(e.name, false);
            page->key = e.key;
            page->flags = uint16_t(e.flags & kPageSelected);
            page->creationDate = e.hasDates ? e.creationDate : DBNow();
            page->modificationDate = e.hasDates ? e.modificationDate : DBNow();
            page->label = e.hasLabel ? e.label : 0;
            page->textSize = e.textSize;
            page->pageID = TakePageID(e, page);
            if (e.hasViewState)
                page->viewState = e.viewState;
            else
                noteFile->ReadPageInfo(page->key, page->viewState, true);
            return page;
        }
        // Stands for page aliases: ReadIndex has refused other kinds through HelpKindsOnly before
        // the build starts.
        default: {
            auto* alias = new CDBPageAlias;
            alias->Init(noteFile, parent, nullptr, false);
            built.push_back(alias);
            alias->SetStoredName(e.name, false);
            alias->flags = uint16_t(e.flags & kPageSelected);
            alias->label = e.label;
            alias->textSize = -1;
            alias->pageID = TakePageID(e, alias);
            alias->targetID = e.targetID;
            return alias;
        }
        }
    }

    CDBEntry* MakeEntry(CDBTopic* parent, const ParsedEntry& e)
    {
        if (help)
            return MakeHelpEntry(parent, e);
        switch (e.kind) {
        case kKindTopic: {
            auto* topic = new CDBTopic;
            topic->Init(noteFile, parent);
            built.push_back(topic);
            ReadTopicFields(topic, e);
            return topic;
        }
        case kKindNotePage: {
            auto* page = new CDBNotePage;
            page->Init(noteFile, parent);
            built.push_back(page);
            page->SetStoredName(e.name, e.nameEncrypted);
            // UseTextKey may answer with a key other than the stored one. The page is then marked
            // changed further down, because the record no longer agrees with the tree.
            page->key = noteFile->UseTextKey(e.key, true);
            page->flags = e.flags;
            page->creationDate = e.hasDates ? e.creationDate : DBNow();
            page->modificationDate = e.hasDates ? e.modificationDate : DBNow();
            page->label = e.hasLabel ? e.label : 0;
            page->textSize = e.textSize;
            page->pageID = TakePageID(e, page);
            if (e.hasViewState)
                page->viewState = e.viewState;
            else
                noteFile->ReadPageInfo(page->key, page->viewState, false);
            // Has to follow the assignment of the flags, on which the encrypted state depends.
            page->textEnciphered = page->IsEncrypted() ? 1 : 0;
            if (page->key != e.key)
                page->MarkChanged(kStructureChanged);
            return page;
        }
        case kKindPageAlias: {
            auto* alias = new CDBPageAlias;
            // No target is given yet; the alias carries the identifier of its target instead.
            // WriteEntry falls back on that identifier while target is null, so an unresolved
            // alias is written with the link it was read with.
            alias->Init(noteFile, parent, nullptr, false);
            built.push_back(alias);
            alias->SetStoredName(e.name, e.nameEncrypted);
            alias->flags = e.flags;
            alias->label = e.label;
            alias->textSize = -1;
            alias->pageID = TakePageID(e, alias);
            alias->targetID = e.targetID;
            return alias;
        }
        case kKindFilePage: {
            auto* page = new CDBPageFileAlias;
            // The qualified call runs the Init of CDBPageExternal itself. File and media records
            // hold no page identifier, so TakePageID is not called for them.
            page->CDBPageExternal::Init(noteFile, parent);
            built.push_back(page);
            page->SetStoredName(e.name, e.nameEncrypted);
            page->flags = e.flags;
            page->label = e.label;
            page->creationDate = e.creationDate;
            page->modificationDate = e.modificationDate;
            page->cachedCreationDate = e.creationDate;
            page->cachedModificationDate = e.modificationDate;
            page->textSize = e.textSize;
            page->viewState = e.viewState;
            page->fileKind = e.fileKind;
            if (!e.aliasData.empty()) {
                // The handle is dereferenced right at the copy, with no allocation in between that
                // could move the block. With no alias bytes, targetAlias is left as the
                // constructor set it.
                Handle h = NewHandleOrThrow(Size(e.aliasData.size()));
                std::memcpy(*h, e.aliasData.data(), e.aliasData.size());
                page->targetAlias = new CAlias(reinterpret_cast<AliasHandle>(h));
            }
            return page;
        }
        // Stands for media pages: Parser has refused unknown kinds already.
        default: {
            auto* page = new CDBMediaPage;
            page->Init(noteFile, parent, kNoObjectID);
            built.push_back(page);
            page->SetStoredName(e.name, e.nameEncrypted);
            page->flags = e.flags;
            page->label = e.label;
            page->objectID = e.objectID;
            page->fileKind = e.fileKind;
            return page;
        }
        }
    }

    // Takes back what a failed build made: the root's and the trash root's new entries and
    // the identifiers the pages registered.
    void Undo(CDBTopic* root, CDBTopic* trashRoot)
    {
        // Identifiers go first, while the entries still exist. One is removed only if it is
        // registered for this very page, so another page's registration is left alone. File and
        // media pages are asked too, as they may have an identifier although the record holds
        // none.
        for (CDBEntry* e : built)
            if (!e->IsTopic()) {
                uint32_t id = static_cast<CDBPage*>(e)->GetPageID();
                if (id != kNoPageID && noteFile->GetIDEntry(id) == e)
                    noteFile->RemoveID(id);
            }
        for (CDBTopic* t : { root, trashRoot }) {
            if (!t)
                continue;
            // The unsorted list holds the same pointers as the entry list, so its items are merely
            // taken out; deleting is left to the entry list, or entries would be deleted twice.
            while (t->unsortedList.GetNumItems() > 0)
                t->unsortedList.RemoveItem(t->unsortedList.ItemAt(1));
            t->entryList.DeleteAllItems();
            t->currentIndex = 0;
        }
    }

    // The page the root shows is encrypted or broken: the nearest ancestor that is not
    // encrypted and holds a readable page shows that one instead.
    static void SelectReadablePage(CDataBase* root)
    {
        if (root->IsEncrypted())
            return;
        CDBEntry* shown = root->GetCurrentPage();
        if (!shown || shown == root || (!shown->IsEncrypted() && !shown->IsBroken()))
            return;
        // Climbs from the shown entry's parent towards the root, skips encrypted topics and stops
        // at the first one that finds a readable entry. If none does, the loop just ends.
        for (CDBTopic* t = shown->GetParent(); t; t = t->GetParent())
            if (!t->IsEncrypted() && t->SelectFirstReadableEntry())
                return;
    }

    // ---- Writing ---------------------------------------------------------------------------

    static const CPtrArray<CDBEntry>& WrittenOrder(CDBTopic* topic)
    {
        // Sum and WriteEntries both take their order from here. The list is brought up to date
        // first, so that it matches the present entries before they are counted or written.
        if (topic->IsSorted()) {
            topic->SyncUnsortedList();
            return topic->unsortedList;
        }
        return topic->entryList;
    }

    // Gives the size without the kind tag. WriteEntry moves on by this same amount, so a change of
    // layout must be made here and there together, or the records would no longer fit the space
    // Sum has counted.
    static size_t RecordSize(CDBEntry* e)
    {
        switch (e->GetKindTag()) {
        case kKindTopic:
            return dbindex::kTopicRecordSize;
        case kKindPageAlias:
            return dbindex::kAliasRecordSize;
        case kKindFilePage: {
            size_t l = AliasLength(static_cast<CDBPageFileAlias*>(e));
            return dbindex::kFileRecordSize + l + (l & 1);
        }
        case kKindMediaPage:
            return dbindex::kMediaRecordSize;
        default:
            return dbindex::kPageRecordSize;
        }
    }

    static size_t AliasLength(CDBPageFileAlias* page)
    {
        // A page without an alias counts as length 0: no bytes follow its record, and on reading
        // its targetAlias stays unset.
        AliasHandle alias = page->targetAlias ? page->targetAlias->GetAliasHandle() : nullptr;
        return alias ? size_t(GetHandleSize(reinterpret_cast<Handle>(alias))) : 0;
    }

    // Adds the space for everything below the topic to both totals, but not for the topic itself.
    // A name takes its length byte plus at most 255 bytes, the same cap that Writer::Name applies.
    static void Sum(CDBTopic* topic, size_t& records, size_t& names)
    {
        const CPtrArray<CDBEntry>& list = WrittenOrder(topic);
        for (long i = 1; i <= list.GetNumItems(); ++i) {
            CDBEntry* e = list.ItemAt(i);
            records += dbindex::kKindTagSize + RecordSize(e);
            names += std::min<size_t>(e->StoredName().size(), 255) + 1;
            if (e->IsTopic())
                Sum(static_cast<CDBTopic*>(e), records, names);
        }
    }

    // Two positions move through one buffer: record through the entries area, namesLength through
    // the names area. The buffer is sized beforehand and the writes are not bounds-checked, so
    // they rely on Sum having walked the same entries.
    struct Writer {
        std::vector<uint8_t>& out;
        size_t record; // next record
        size_t names; // start of the names area
        size_t namesLength = 0;

        uint32_t Name(CDBEntry* e)
        {
            const std::string& n = e->StoredName();
            size_t length = std::min<size_t>(n.size(), 255);
            // The offset is taken before the name is added, relative to the names area. "Ab"
            // followed by "Cde" gives offsets 0 and 3 and leaves namesLength at 7.
            uint32_t offset = uint32_t(namesLength);
            out[names + namesLength] = uint8_t(length);
            std::memcpy(out.data() + names + namesLength + 1, n.data(), length);
            namesLength += length + 1;
            return offset;
        }
    };

    static void WriteTopicRecord(Writer& w, CDBTopic* topic)
    {
        uint8_t* r = w.out.data() + w.record;
        dbindex::PutU32(r, w.Name(topic));
        // Parser reads exactly this many entries after the record, so the number must agree with
        // what WriteEntries puts out.
        dbindex::PutU16(r + 4, uint16_t(topic->GetNumEntries()));
        dbindex::PutU16(r + 6, uint16_t(topic->currentIndex));
        dbindex::PutU16(r + 8, uint16_t(topic->flags & dbindex::kTopicRecordFlags));
        dbindex::PutU32(r + 10, topic->creationDate);
        dbindex::PutU16(r + 14, uint16_t(topic->label));
        dbindex::PutU16(r + 16, topic->sortKey);
        w.record += dbindex::kTopicRecordSize;
        // Writing clears the change mark as it goes, before the bytes have been stored anywhere. A
        // caller that does not keep the result loses the note that something had changed.
        topic->changeLevel = kUnchanged;
        WriteEntries(w, topic);
    }

    static void WriteEntries(Writer& w, CDBTopic* topic)
    {
        const CPtrArray<CDBEntry>& list = WrittenOrder(topic);
        for (long i = 1; i <= list.GetNumItems(); ++i)
            WriteEntry(w, list.ItemAt(i));
    }

    static void WriteEntry(Writer& w, CDBEntry* e)
    {
        // The 16-bit number puts the kind in the second byte of the tag, where Parser::Entry looks
        // for it.
        dbindex::PutU16(w.out.data() + w.record, uint16_t(e->GetKindTag()));
        w.record += dbindex::kKindTagSize;
        if (e->IsTopic()) {
            WriteTopicRecord(w, static_cast<CDBTopic*>(e));
            return;
        }
        auto* page = static_cast<CDBPage*>(e);
        uint8_t* r = w.out.data() + w.record;
        dbindex::PutU32(r, w.Name(page));
        switch (page->GetKindTag()) {
        case kKindPageAlias: {
            auto* alias = static_cast<CDBPageAlias*>(page);
            dbindex::PutU16(r + 4, uint16_t(alias->flags & dbindex::kAliasRecordFlags));
            dbindex::PutU16(r + 6, uint16_t(alias->label));
            dbindex::PutU32(r + 8, alias->pageID);
            // A live target is asked for its present identifier, which may differ from the one
            // stored when the alias was read.
            dbindex::PutU32(r + 12, alias->target ? alias->target->GetPageID() : alias->targetID);
            break;
        }
        case kKindFilePage: {
            auto* file = static_cast<CDBPageFileAlias*>(page);
            dbindex::PutU16(r + 4, uint16_t(file->flags & dbindex::kExternalRecordFlags));
            dbindex::PutU16(r + 6, uint16_t(file->label));
            dbindex::PutU32(r + 8, file->creationDate);
            dbindex::PutU32(r + 12, file->modificationDate);
            dbindex::PutU32(r + 16, uint32_t(file->textSize));
            dbindex::PutViewState(r + 20, file->viewState);
            size_t length = AliasLength(file);
            dbindex::PutU32(r + 42, uint32_t(length));
            dbindex::PutU32(r + 46, file->fileKind);
            // With an odd length the pad byte is not written here; it stays zero from the filling
            // of the buffer.
            if (length)
                std::memcpy(r + dbindex::kFileRecordSize,
                    *reinterpret_cast<Handle>(file->targetAlias->GetAliasHandle()), length);
            break;
        }
        case kKindMediaPage: {
            auto* media = static_cast<CDBMediaPage*>(page);
            dbindex::PutU16(r + 4, uint16_t(media->flags & dbindex::kExternalRecordFlags));
            dbindex::PutU16(r + 6, uint16_t(media->label));
            dbindex::PutU32(r + 8, uint32_t(media->objectID));
            dbindex::PutU32(r + 12, media->fileKind);
            break;
        }
        default: {
            auto* note = static_cast<CDBNotePage*>(page);
            dbindex::PutU32(r + 4, uint32_t(int32_t(note->key)));
            dbindex::PutU16(r + 8, uint16_t(note->flags & dbindex::kNotePageRecordFlags));
            dbindex::PutU32(r + 10, note->creationDate);
            dbindex::PutU32(r + 14, note->modificationDate);
            dbindex::PutU16(r + 18, uint16_t(note->label));
            dbindex::PutU32(r + 20, uint32_t(note->textSize));
            dbindex::PutU32(r + 24, note->pageID);
            dbindex::PutViewState(r + 28, note->viewState);
            break;
        }
        }
        w.record += RecordSize(page);
        page->changeLevel = kUnchanged;
    }

    static std::vector<uint8_t> Write(CDataBase* root, CDBTopic* trashRoot)
    {
        size_t records = 0, names = 0;
        Sum(root, records, names);
        // The trash root has a topic record but no kind tag, so its size is added by hand. The
        // root itself has no record or name: its count, position, flags and sort key go into the
        // header.
        if (trashRoot) {
            records += dbindex::kTopicRecordSize;
            names += std::min<size_t>(trashRoot->StoredName().size(), 255) + 1;
            Sum(trashRoot, records, names);
        }
        size_t namesOffset = size_t(dbindex::kHeaderSize) + records;
        std::vector<uint8_t> out(namesOffset + names, 0);
        uint8_t* h = out.data();
        dbindex::PutU16(h, uint16_t(dbindex::kWrittenVersion));
        dbindex::PutU16(h + 2, uint16_t(dbindex::kHeaderSize));
        dbindex::PutU16(h + 4, uint16_t(dbindex::kTopicRecordSize));
        dbindex::PutU16(h + 6, uint16_t(dbindex::kPageRecordSize));
        dbindex::PutU32(h + 8, uint32_t(namesOffset));
        dbindex::PutU16(h + 12, uint16_t(root->GetNumEntries()));
        dbindex::PutU16(h + 14, uint16_t(root->currentIndex));
        dbindex::PutU32(h + 16, root->GetBrowserScroll());
        dbindex::PutU16(h + 20, uint16_t(dbindex::kKindTagSize));
        dbindex::PutU16(h + 22, uint16_t(dbindex::kAliasRecordSize));
        dbindex::PutU16(h + 24, uint16_t(dbindex::kFileRecordSize));
        dbindex::PutU16(h + 26, uint16_t(root->flags & dbindex::kRootRecordFlags));
        dbindex::PutU16(h + 28, root->sortKey);
        dbindex::PutU16(h + 30, uint16_t(dbindex::kMediaRecordSize));
        Writer w { out, size_t(dbindex::kHeaderSize), namesOffset };
        WriteEntries(w, root);
        // The trash has to come last, because ParseIndex looks for it in whatever room remains
        // after the root's entries.
        if (trashRoot)
            WriteTopicRecord(w, trashRoot);
        return out;
    }

    // ---- Help tree -------------------------------------------------------------------------

    static bool HelpState(
        std::vector<uint8_t>& record, CDBTopic* topic, const std::vector<ParsedEntry>& entries)
    {
        // Walks the tree and the parsed entries side by side, pairing them by position. A
        // different count or kind ends with false; by then some of the record may have been
        // patched, which is why WriteHelpState passes a copy.
        if (size_t(topic->GetNumEntries()) != entries.size())
            return false;
        for (size_t i = 0; i < entries.size(); ++i) {
            const ParsedEntry& p = entries[i];
            CDBEntry* e = topic->GetEntry(int16_t(i + 1));
            if (e->GetKindTag() != p.kind)
                return false;
            // The offset noted while parsing points past the kind tag to the record. It stays
            // valid throughout, since fields are overwritten at their own width and nothing moves.
            uint8_t* r = record.data() + p.offset;
            if (e->IsTopic()) {
                auto* t = static_cast<CDBTopic*>(e);
                dbindex::PutU16(r + 6, uint16_t(t->currentIndex));
                dbindex::PutU16(r + 8, uint16_t(t->flags & dbindex::kHelpTopicFlags));
                if (!HelpState(record, t, p.entries))
                    return false;
            } else if (p.kind == kKindPageAlias) {
                // Replaces the selected bit alone and keeps the other stored flags. An alias has
                // its flags at 4, a note page at 8.
                dbindex::PutU16(r + 4,
                    uint16_t((dbindex::U16(r + 4) & ~kPageSelected) | (e->IsSelected() ? kPageSelected : 0)));
            } else if (p.kind == kKindNotePage) {
                auto* page = static_cast<CDBPage*>(e);
                dbindex::PutU16(r + 8,
                    uint16_t(
                        (dbindex::U16(r + 8) & ~kPageSelected) | (page->IsSelected() ? kPageSelected : 0)));
                // Without this test, bytes that the reader did not take for a view state would be
                // overwritten.
                if (p.hasViewState)
                    dbindex::PutViewState(r + 28, page->viewState);
            } else {
                return false;
            }
            e->changeLevel = kUnchanged;
        }
        return true;
    }

    CNoteFileRecords* noteFile;
    bool help;
    // Every entry made in this build, parents before their children. The pointers serve Undo and
    // do not own the entries.
    std::vector<CDBEntry*> built;
};

namespace dbindex {

namespace {
bool HelpKindsOnly(const std::vector<ParsedEntry>& entries)
{
    // Looks below topics as well; pages and aliases have no parsed entries, so the recursion ends
    // there.
    for (const ParsedEntry& e : entries)
        if ((e.kind != kKindTopic && e.kind != kKindNotePage && e.kind != kKindPageAlias)
            || !HelpKindsOnly(e.entries))
            return false;
    return true;
}
} // namespace

bool ReadIndex(
    const uint8_t* data, size_t size, IndexKind kind, CDataBase* root, CDBTopic* trashRoot, bool* trashRead)
{
    // The optional result is cleared first, so it reads false if parsing fails, the record has no
    // trash or building throws.
    if (trashRead)
        *trashRead = false;
    ParsedIndex parsed;
    const bool help = kind == IndexKind::kHelp;
    // The trash is parsed only for a note index with a trash root to fill. False is returned
    // before the root has been changed, whereas an exception during building is passed on after
    // Undo.
    if (!ParseIndex(data, size, kind == IndexKind::kNote && trashRoot, parsed, nullptr, help))
        return false;
    // Help trees hold topics, help pages and aliases only.
    if (help && !HelpKindsOnly(parsed.entries))
        return false;
    IndexRecordAccess access(root->GetNoteFile(), help);
    try {
        access.ReadRoot(root, parsed, kind);
        if (parsed.hasTrash && trashRoot) {
            access.ReadTopicFields(trashRoot, parsed.trash);
            if (trashRead)
                *trashRead = true;
        }
    } catch (...) {
        access.Undo(root, trashRoot);
        throw;
    }
    // Needs the finished tree, because it follows the current positions and asks pages for their
    // flags.
    IndexRecordAccess::SelectReadablePage(root);
    return true;
}

std::vector<uint8_t> WriteIndex(CDataBase* root, CDBTopic* trashRoot)
{
    return IndexRecordAccess::Write(root, trashRoot);
}

Handle WriteIndexHandle(CDataBase* root, CDBTopic* trashRoot)
{
    // The bytes are complete before the handle is allocated. The caller owns the returned handle;
    // a failed allocation is raised as memFullErr instead of returning null.
    std::vector<uint8_t> bytes = WriteIndex(root, trashRoot);
    Handle h = NewHandle(Size(bytes.size()));
    if (!h)
        RaiseOnOSErr(memFullErr);
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

std::vector<uint8_t> TakeRecordBytes(Handle h)
{
    std::vector<uint8_t> bytes;
    // Takes over the handle and disposes of it, so the caller must not use it again. A null
    // handle, or one whose block is gone, gives an empty vector, which ParseIndex then refuses as
    // too short.
    if (h) {
        if (*h)
            bytes.assign(*h, *h + GetHandleSize(h));
        DisposeHandle(h);
    }
    return bytes;
}

bool WriteHelpState(std::vector<uint8_t>& record, CDataBase* helpRoot)
{
    ParsedIndex parsed;
    if (!ParseIndex(record.data(), record.size(), false, parsed, nullptr, true))
        return false;
    // The changes go into a copy that is swapped in at the end, so the caller's record stays as it
    // was if the tree does not match. Parsing has ensured 16 bytes, which makes the write at 14
    // fit.
    std::vector<uint8_t> updated = record;
    dbindex::PutU16(updated.data() + 14, uint16_t(helpRoot->GetCurrentIndex()));
    // The scroll takes up bytes 16 to 19. With an entries offset below 20 those bytes belong to
    // the entries, so they are left alone.
    if (S16(updated.data() + 2) >= 20)
        dbindex::PutU32(updated.data() + 16, helpRoot->GetBrowserScroll());
    if (!IndexRecordAccess::HelpState(updated, helpRoot, parsed.entries))
        return false;
    record.swap(updated);
    return true;
}

} // namespace dbindex
