/*
 * Reads an old note file's resource fork into memory and answers from it in the form the newer
 * note file code expects. Opening keeps the whole fork in one buffer, maps each type and id to a
 * place in it, and then works out the settings, the page layout, the format count and the version.
 * Find hands out pointers into that buffer, so a Record must not be used after the next open or
 * Close. The tree, texts, styles, tabs and formats are built on request, each in newly made
 * handles or lists.
 */
#include "database/OldNoteFile.h"

#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/files/dates.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resfork.h"
#include "platform/resources/resources.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace oldnote {

int AddressablePages(int topic, int count)
{
    if (count <= 0 || topic < 1)
        return 0;
    // Text keys are shorts, so a topic has no more pages than there are keys from its first one up
    // to 32767. A first key of 32760 would leave 8. The result may be negative for a high topic,
    // hence the outer max.
    int byKeys = kMaxSInt16 - TextKey(topic, 1) + 1;
    return std::max(0, std::min({ count, kPagesPerTopic, byKeys }));
}

} // namespace oldnote

using namespace oldnote;

namespace {

// An s16 field read only when the record holds it.
bool S16At(const uint8_t* data, size_t size, size_t offset, int16_t& out)
{
    // On false `out` keeps its value, and callers rely on this to keep their defaults. The high
    // byte comes first: bytes 1 and 2 give 258.
    if (offset + 2 > size)
        return false;
    out = int16_t(uint16_t(data[offset] << 8 | data[offset + 1]));
    return true;
}

bool U32At(const uint8_t* data, size_t size, size_t offset, uint32_t& out)
{
    if (offset + 4 > size)
        return false;
    // Each byte is widened before the shift, so a high first byte does not run into the sign bit
    // of an int.
    out = uint32_t(data[offset]) << 24 | uint32_t(data[offset + 1]) << 16 | uint32_t(data[offset + 2]) << 8
        | data[offset + 3];
    return true;
}

// The 'NTxt' id a text key addresses; keys of 1000 and below address none (an id out of range).
constexpr int kNoID = kMinSInt16 - 1;
// Key 1001 gives id 1. Find refuses kNoID, so a key without an id reads like a missing record.
int IDOfKey(short key) { return key > kTextKeyOffset ? key - kTextKeyOffset : kNoID; }

Handle HandleOf(const uint8_t* data, size_t size)
{
    Handle h = NewHandleOrThrow(Size(size));
    // An empty record still gets a handle of size 0; the copy is skipped because the data pointer
    // may be null then.
    if (size)
        std::memcpy(*h, data, size);
    return h;
}

void PutName(std::vector<uint8_t>& names, const std::string& name)
{
    // Names are stored as a length byte and the characters, so anything past 255 bytes is cut off.
    size_t n = std::min<size_t>(name.size(), 255);
    names.push_back(uint8_t(n));
    names.insert(names.end(), name.begin(), name.begin() + long(n));
}

std::string UntitledName(short index)
{
    Str255 text;
    GetIndString(text, kUntitledList, index);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

} // namespace

void COldNoteFile::OpenNoteFile(
    const std::string& path, const PageLayout* layoutDefaults, FormatList globalFormats)
{
    // The old state goes before the fork is read, so a failed read leaves the reader closed rather
    // than showing the previous file.
    open = false;
    records.clear();
    // Reading the fork opens the file (or its sidecar) for reading only, and closes it again.
    std::vector<uint8_t> bytes;
    OSErr err = qb::forks::ReadResourceFork(path, bytes);
    if (err != noErr)
        RaiseError(err);
    OpenFork(std::move(bytes), layoutDefaults, globalFormats);
}

void COldNoteFile::OpenFork(
    std::vector<uint8_t> bytes, const PageLayout* layoutDefaults, FormatList globalFormats)
{
    open = false;
    records.clear();
    fork = std::move(bytes);
    // An empty fork is accepted as an open file without records. ReadTree then makes one untitled
    // topic with one untitled page.
    if (!fork.empty()) {
        qb::res::ForkMap map;
        OSErr err = qb::res::ReadForkMap(fork, map);
        if (err != noErr) {
            // The error leaves no half-opened file: the buffer is emptied, the map is still empty
            // and `open` is false.
            fork.clear();
            RaiseError(err);
        }
        // Entries keep offsets into `fork`, which must therefore stay unchanged while they are in
        // use. If a type and id occur twice, the first entry is kept.
        for (qb::res::MapEntry& e : map.entries)
            records.try_emplace(
                { e.type, e.id }, Entry { e.dataOffset, e.dataSize, e.hasName, std::move(e.name) });
    }
    open = true;
    ReadGeneralPrefs(layoutDefaults, globalFormats);
}

bool COldNoteFile::Find(ResType type, int id, Record& out) const
{
    // The range is tested before the id is narrowed, since 65537 would otherwise become 1 and find
    // the wrong record.
    if (id < kMinSInt16 || id > kMaxSInt16)
        return false;
    auto it = records.find({ type, int16_t(id) });
    if (it == records.end())
        return false;
    out.data = fork.data() + it->second.dataOffset;
    out.size = it->second.dataSize;
    // A null name means that the record has none, which differs from a name that is empty.
    out.name = it->second.hasName ? &it->second.name : nullptr;
    return true;
}

void COldNoteFile::ReadGeneralPrefs(const PageLayout* layoutDefaults, FormatList globalFormats)
{
    FormatLists lists { globalFormats, 0 };
    pageLayout = PageLayout {};
    pageLayout.Read(nullptr, 0, true, lists, layoutDefaults);

    // Everything is set to defaults first, as the window record may be missing, short or without
    // its valid flag. Resetting the format count also keeps a reopened reader from using the
    // previous file's count.
    prefs = noterec::GeneralPrefs {};
    prefs.windowRect = { 50, 50, 350, 300 };
    prefs.zoomRect = { 10, 10, 370, 500 };
    prefs.spareValueA = prefs.spareValueB = 100;
    prefs.spareFlag = 0;
    prefs.browserShown = prefs.rulerShown = 1;
    prefs.browserWidth = 180;
    formatCount = 0;

    int v = 10;
    Record r;
    if (Find(kWindowType, kWindowID, r)) {
        // The version is read from offset 14. A record of exactly 14 bytes ends before that field
        // and counts as 11; other records too short for it stay at 10.
        int16_t stored;
        if (r.size == 14)
            v = 11;
        else if (S16At(r.data, r.size, 14, stored))
            v = stored;
        int16_t left, top, width, height;
        // The record holds left, top, width and height, while a Rect takes top, left, bottom and
        // right. Values of 40, 60, 300 and 200 become { 60, 40, 260, 340 }.
        if (v >= 11 && S16At(r.data, r.size, 0, left) && S16At(r.data, r.size, 2, top)
            && S16At(r.data, r.size, 4, width) && S16At(r.data, r.size, 6, height))
            prefs.windowRect = { top, left, Clamp16(top + height), Clamp16(left + width) };
        int16_t valid = 0;
        // The later fields count only from version 12 on and with bit 0 set at offset 44.
        if (v >= 12 && S16At(r.data, r.size, 44, valid) && (valid & 1)) {
            int16_t value;
            if (S16At(r.data, r.size, 16, value))
                prefs.spareValueA = value;
            if (S16At(r.data, r.size, 18, value))
                prefs.spareValueB = value;
            if (r.size > 20)
                prefs.spareFlag = r.data[20];
            int16_t zoom[4];
            if (S16At(r.data, r.size, 22, zoom[0]) && S16At(r.data, r.size, 24, zoom[1])
                && S16At(r.data, r.size, 26, zoom[2]) && S16At(r.data, r.size, 28, zoom[3]))
                prefs.zoomRect = { zoom[0], zoom[1], zoom[2], zoom[3] };
            if (S16At(r.data, r.size, 34, value))
                // 'Form' ids from 400 on address at most this many formats.
                formatCount = int16_t(std::clamp(int(value), 0, kMaxSInt16 - kFirstFormatID + 1));
            // The file's formats follow the global ones in the combined index.
            int globals = FormatCount(globalFormats);
            // With 5 global formats, a stored index of 2 becomes 7. Negative values are not
            // positions in the list and stay as they are.
            if (S16At(r.data, r.size, 36, value))
                pageLayout.bodyFormat = value < 0 ? value : Clamp16(value + globals);
            if (S16At(r.data, r.size, 38, value))
                pageLayout.headFormat = value < 0 ? value : Clamp16(value + globals);
            // These fields lie after the valid flag, so a record may end before them; the dates
            // then keep their defaults.
            U32At(r.data, r.size, 46, prefs.creationDate);
            U32At(r.data, r.size, 50, prefs.modificationDate);
        }
    }
    // The browser's width is added to the window, whether its rectangle was stored or not: the
    // default right edge of 300 becomes 480.
    prefs.windowRect.right = Clamp16(prefs.windowRect.right + prefs.browserWidth);
    int shown = std::clamp(v, 0, 999);
    // The decimal version turns into a high byte for the tens and above, and a high half-byte for
    // the units: 12 gives 256 + 32 = 288, or 0x0120. The clamp keeps the result within 16 bits.
    version = int16_t(shown / 10 * 256 + shown % 10 * 16);
}

Handle COldNoteFile::ReadTree(short kind)
{
    if (kind != 0 || !open)
        return nullptr;
    // One time is taken for the whole tree, so all dates in it tell when the tree was built, not
    // when a page was changed.
    UInt32 now = 0;
    GetDateTime(&now);

    int topics = 1;
    int rootCurrent = 1;
    Record base;
    bool hasBase = Find(kBaseType, kBaseID, base);
    if (hasBase) {
        int16_t value;
        // A stored 0 selects the first topic, while an absent field leaves the default of 1.
        if (S16At(base.data, base.size, 0, value))
            rootCurrent = value == 0 ? 1 : value;
        if (S16At(base.data, base.size, 2, value))
            topics = value;
    }
    // The count is limited before the current topic is checked against it: with 3 topics, a
    // current topic of 5 becomes 0.
    topics = std::clamp(topics, 0, kMaxOldTopics);
    if (rootCurrent < 0 || rootCurrent > topics)
        rootCurrent = 0;

    // Records and names grow in separate buffers. Each record stores its name's offset within
    // `names`, which is joined on at the end.
    std::vector<uint8_t> out;
    std::vector<uint8_t> names;
    qb::ByteWriter w(out);
    // The header fields add up to the 32 bytes given as entriesOffset. The sizes of 18 and 50 must
    // match what writeTopic and the page loop put out, without the two-byte kind tag.
    w.s16(519); // version
    w.s16(32); // entriesOffset
    w.s16(18); // topicRecordSize
    w.s16(50); // pageRecordSize
    w.s32(0); // namesOffset, patched below
    w.s16(int16_t(topics));
    w.s16(int16_t(rootCurrent));
    w.u32(0); // browserScroll
    w.s16(2); // kindTagSize
    w.s16(16); // aliasRecordSize
    w.s16(50); // fileRecordSize
    w.s16(0); // rootFlags
    w.s16(0); // rootSortKey
    w.s16(16); // mediaRecordSize

    std::string lastName;
    auto writeTopic = [&](const std::string& name, int count, int current) {
        w.s32(int32_t(names.size()));
        PutName(names, name);
        lastName = name;
        w.s16(int16_t(count));
        w.s16(int16_t(current));
        w.s16(0); // flags
        w.u32(now);
        w.s16(0); // label
        w.s16(0); // sortKey
    };

    for (int t = 1; t <= topics; ++t) {
        // A topic without a head record has an empty name when the base record exists, and the
        // untitled name when it does not.
        std::string topicName = hasBase ? std::string() : UntitledName(2);
        int count = 1;
        int current = 1;
        Record head;
        if (Find(kHeadType, kFirstHeadID - 1 + t, head)) {
            if (head.name)
                topicName = *head.name;
            int16_t value;
            if (S16At(head.data, head.size, 0, value))
                count = value;
            if (S16At(head.data, head.size, 2, value))
                current = value;
        }
        // This limit also makes the page keys below fit into a short.
        count = AddressablePages(t, count);
        if (current < 0 || current > count)
            current = 0;
        w.s16(1); // kind tag: topic
        writeTopic(topicName, count, current);
        for (int p = 1; p <= count; ++p) {
            int id = TextID(t, p);
            short key = short(id + kTextKeyOffset);
            Record text;
            // A text record without a name gives an empty page name; only a page with no text
            // record at all is called untitled.
            std::string pageName
                = Find(kTextType, id, text) ? (text.name ? *text.name : std::string()) : UntitledName(1);
            PageViewState state;
            // Resets `state` itself, so a page without a valid info record gets the default view.
            ReadPageInfo(key, state);
            w.s16(0); // kind tag: note page
            w.s32(int32_t(names.size()));
            PutName(names, pageName);
            lastName = pageName;
            w.s32(key);
            w.s16(0); // flags
            w.u32(now);
            w.u32(now);
            w.s16(0); // label
            w.s32(-1); // text size not yet read
            w.u32(kNoPageID); // a new identifier is drawn on loading
            w.s32(state.topOffset);
            w.s32(state.bodySelStart);
            w.s32(state.bodySelEnd);
            w.s32(state.titleSelStart);
            w.s32(state.titleSelEnd);
            w.u8(state.titleActive);
            w.u8(state.caretShown);
        }
    }
    // The trash root: no kind tag, no entries.
    writeTopic(lastName, 0, 0);
    // The names' offset is the size of the records alone, so it must be patched in before the
    // names are appended. It sits at byte 8, after four 16-bit fields. One topic with one page
    // gives 32 + 20 + 52 + 18 = 122.
    w.patch32(8, uint32_t(out.size()));
    out.insert(out.end(), names.begin(), names.end());
    return HandleOf(out.data(), out.size());
}

Handle COldNoteFile::ReadText(short key)
{
    Record r;
    // A missing text reads as an empty handle, never null, whereas missing styles give null.
    if (!Find(kTextType, IDOfKey(key), r))
        return NewHandleOrThrow(0);
    return HandleOf(r.data, r.size);
}

Handle COldNoteFile::ReadStyles(short key)
{
    Record r;
    if (!Find(kStylesType, IDOfKey(key), r))
        return nullptr;
    return HandleOf(r.data, r.size);
}

long COldNoteFile::GetTextSize(short key)
{
    Record r;
    // Agrees with ReadText, whose handle is also empty for a missing record.
    return Find(kTextType, IDOfKey(key), r) ? long(r.size) : 0;
}

void COldNoteFile::ReadPageInfo(short key, PageViewState& viewState)
{
    // Set first, so the early return below leaves defaults and not the caller's old values.
    viewState = PageViewState {};
    Record r;
    int16_t valid = 0;
    if (!Find(kPageInfoType, IDOfKey(key), r) || !S16At(r.data, r.size, 16, valid) || !(valid & 1))
        return;
    // The record holds offset 16, so every field before it.
    int16_t value;
    S16At(r.data, r.size, 4, value);
    viewState.topOffset = value;
    S16At(r.data, r.size, 0, value);
    viewState.bodySelStart = value;
    S16At(r.data, r.size, 2, value);
    viewState.bodySelEnd = value;
    S16At(r.data, r.size, 8, value);
    viewState.titleSelStart = value;
    S16At(r.data, r.size, 10, value);
    viewState.titleSelEnd = value;
    viewState.titleActive = r.data[7];
    viewState.caretShown = r.data[12];
}

Handle COldNoteFile::ReadTabs(short key)
{
    Record r;
    bool found = false;
    // A page's own tabs come first. The file's default record serves when the page has none or
    // when the default key itself is asked for.
    if (key != kDefaultTabsID)
        found = Find(kTabsType, IDOfKey(key), r);
    if (!found)
        found = Find(kTabsType, kDefaultTabsRecord, r);
    // The record is a row of 16-bit values, the last being the interval and the others tab
    // positions. Values 36, 72, 144 and 20 give a count of 3 and an interval of 20, followed by
    // the three positions. The cap keeps the count within 32767, and an odd last byte is ignored.
    int values = found ? int(std::min<size_t>(r.size / 2, size_t(kMaxSInt16) + 1)) : 0;
    int16_t interval = kDefaultTabInterval;
    if (values > 0)
        S16At(r.data, r.size, size_t(values - 1) * 2, interval);
    // An interval of 0 or less would put tabs nowhere.
    if (interval <= 0)
        interval = kDefaultTabInterval;
    int count = std::max(0, values - 1);
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s16(int16_t(count));
    w.s16(interval);
    // A count above 0 implies that a record was found, so r.data is set here.
    if (count)
        w.bytes(r.data, size_t(count) * 2);
    return HandleOf(out.data(), out.size());
}

FormatList COldNoteFile::ReadFormats(bool ignoreFile)
{
    // Ids may have gaps, so the ones present are gathered first to size the list. With only 400
    // and 402 stored, they become items 0 and 1.
    std::vector<int> present;
    if (!ignoreFile)
        for (int i = 0; i < formatCount; ++i) {
            Record r;
            if (Find(kFormatType, kFirstFormatID + i, r))
                present.push_back(i);
        }
    FormatList list = NewFormatList(int16_t(present.size()));
    try {
        for (size_t n = 0; n < present.size(); ++n) {
            Record r;
            // The result needs no test, as `present` holds only ids that Find has just found.
            Find(kFormatType, kFirstFormatID + present[n], r);
            // Fields the record does not hold read as zero.
            qb::ByteReader in(r.data, r.size);
            Format& f = *FormatAt(list, int16_t(n));
            ReadFormatFields(in, f);
            f.id = 0;
            std::string name = r.name ? *r.name : std::string();
            // The extra byte holds the length in front of the characters, so an unnamed format
            // gets a one-byte handle and not a null one.
            Handle h = NewHandleOrThrow(Size(name.size() + 1));
            (*h)[0] = char(name.size());
            if (!name.empty())
                std::memcpy(*h + 1, name.data(), name.size());
            f.name = reinterpret_cast<StringHandle>(h);
        }
    } catch (...) {
        // An allocation may fail midway; the list is then disposed of before the error goes on.
        DisposeFormatList(list);
        throw;
    }
    return list;
}

Handle COldNoteFile::ReadOldPrinterPrefs()
{
    Record r;
    // Null tells the caller that the file has no printer record.
    return Find(kPrinterType, kPrinterID, r) ? HandleOf(r.data, r.size) : nullptr;
}

void COldNoteFile::Close()
{
    // After this no record is found: ReadTree gives null and ReadText an empty handle. The
    // settings, layout and version stay as they were read.
    open = false;
    records.clear();
    fork.clear();
}
