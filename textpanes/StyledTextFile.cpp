/*
 * A source's text and style resources are joined to what a file holds in two stages.
 * WriteTextFileWithStyles first reads the source's flavours and the file's old forks into memory,
 * and PlanStyleResources turns them into one plan per resource to be written, with offsets moved
 * by the length of the old text and list indices renumbered. Then the data fork is written, and
 * Apply carries out the plans one by one on the resource fork. If that throws, Restore and the
 * saved text are used to go back. The resource calls work on the current resource file, so they
 * need an open ResourceFork around them.
 */
#include "textpanes/StyledTextFile.h"

#include "database/FlavoredData.h"
#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/ObjectList.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <unistd.h>

const OSType kStyleResourceTypes[7] = { FourCC("styl"), FourCC("JWTI"), FourCC("SOUP"), FourCC("WEpf"),
    FourCC("WEru"), FourCC("WEcf"), FourCC("WEst") };

namespace {

constexpr OSType kStyl = FourCC("styl");
constexpr OSType kTabs = FourCC("JWTI");
constexpr OSType kSoup = FourCC("SOUP");
constexpr OSType kParaRuns = FourCC("WEpf");
constexpr OSType kRulers = FourCC("WEru");
constexpr OSType kStyleRuns = FourCC("WEcf");
constexpr OSType kStyles = FourCC("WEst");
constexpr size_t kListHeader = 24;
constexpr size_t kStylEntry = 20;

using Bytes = std::vector<uint8_t>;

uint32_t U32(const Bytes& b, size_t at) { return qb::ByteReader(b.data() + at, 4).u32(); }
void PutU32(Bytes& b, size_t at, uint32_t v) { qb::ByteWriter(b).patch32(at, v); }

// Moves the signed offset at `at` by the text offset; false when it would not fit.
bool ShiftOffset(Bytes& b, size_t at, long textOffset)
{
    // The sum is formed in 64 bits so that it cannot wrap before the check: 2147483647 moved by 1
    // is refused, not turned negative.
    const int64_t moved = int64_t(int32_t(U32(b, at))) + textOffset;
    if (moved > INT32_MAX || moved < INT32_MIN)
        return false;
    PutU32(b, at, uint32_t(int32_t(moved)));
    return true;
}

// A descriptor stream: 24-byte header (record count at 16), records of 8 + size bytes.
struct ListRecord {
    size_t at;
    size_t length; // with its 8-byte header
};
bool ParseList(const Bytes& list, std::vector<ListRecord>& records)
{
    records.clear();
    if (list.size() < kListHeader)
        return false;
    const int32_t count = int32_t(U32(list, 16));
    if (count < 0)
        return false;
    size_t at = kListHeader;
    for (int32_t i = 0; i < count; ++i) {
        // The position stays within the list, so the subtraction cannot wrap, and the size is
        // compared with what is left instead of being added up first. Records of 4 and 10 bytes
        // start at 24 and 36 and end at 54.
        if (list.size() - at < 8)
            return false;
        const uint32_t size = U32(list, at + 4);
        if (size > list.size() - at - 8)
            return false;
        records.push_back({ at, 8 + size_t(size) });
        at += 8 + size;
    }
    // Left-over bytes count as damage too: PlanRuns adds new records at the very end, which must
    // be where the last one stops.
    return at == list.size();
}

bool SameRecord(const Bytes& a, const ListRecord& ra, const Bytes& b, const ListRecord& rb)
{
    // The first four bytes of the record header are not compared, so records that differ just
    // there count as the same.
    return ra.length == rb.length
        && std::memcmp(a.data() + ra.at + 8, b.data() + rb.at + 8, ra.length - 8) == 0;
}

// The whole soup: records back to back to the end, none overrunning.
bool SoupIsWhole(const Bytes& soup)
{
    size_t at = 0;
    while (at < soup.size()) {
        if (soup.size() - at < size_t(kObjectListHeader))
            return false;
        const int32_t n = int32_t(U32(soup, at + 12));
        if (n < 0 || size_t(n) > soup.size() - at - kObjectListHeader)
            return false;
        at += kObjectListHeader + size_t(n);
    }
    return true;
}

bool StylIsWhole(const Bytes& styl, int16_t& count)
{
    if (styl.size() < 2)
        return false;
    // The count is big-endian and signed. Three entries need exactly 2 + 3 * 20 = 62 bytes.
    count = int16_t((styl[0] << 8) | styl[1]);
    return count >= 0 && styl.size() == 2 + size_t(count) * kStylEntry;
}

const Bytes* Find(const StyleFlavors& m, OSType type)
{
    auto it = m.find(type);
    return it == m.end() ? nullptr : &it->second;
}

// Merges a run table and its list. `lists` holds the list resources as they become.
OSErr PlanRuns(OSType runType, OSType listType, const StyleFlavors& existing, const StyleFlavors& incoming,
    long textOffset, std::map<OSType, StyleResourcePlan>& plans)
{
    const Bytes* runs = Find(incoming, runType);
    if (!runs)
        return noErr;
    const Bytes* newList = Find(incoming, listType);
    // A run takes 8 bytes: a text offset, then the index of a record in the list.
    if (runs->size() % 8 != 0)
        return kDamagedStyleDataErr;
    std::vector<ListRecord> newRecords;
    if (newList && !ParseList(*newList, newRecords))
        return kDamagedStyleDataErr;
    const Bytes* oldRuns = Find(existing, runType);
    const Bytes* oldList = Find(existing, listType);
    if (!oldRuns && !oldList && textOffset == 0) {
        // Nothing there yet: both written as they are, once the indices are known to be good.
        for (size_t i = 0; i < runs->size(); i += 8)
            if (newList && U32(*runs, i + 4) >= newRecords.size())
                return kDamagedStyleDataErr;
        plans[runType].bytes = *runs;
        if (newList)
            plans[listType].bytes = *newList;
        return noErr;
    }
    if (oldRuns && oldRuns->size() % 8 != 0)
        return kDamagedStyleDataErr;
    // Entry i tells where record i of the new list ends up in the merged one. An old list A, B and
    // a new list B, C give A, B, C and the map 1, 2.
    std::vector<int32_t> map(newRecords.size());
    Bytes merged;
    if (oldList) {
        std::vector<ListRecord> oldRecords;
        if (!ParseList(*oldList, oldRecords))
            return kDamagedStyleDataErr;
        // Runs that come without their list can only name what the file's list holds.
        if (!newList)
            for (size_t i = 0; i < runs->size(); i += 8)
                if (U32(*runs, i + 4) >= oldRecords.size())
                    return kDamagedStyleDataErr;
        merged = *oldList;
        std::vector<ListRecord> mergedRecords = oldRecords;
        for (size_t i = 0; i < newRecords.size(); ++i) {
            int32_t found = -1;
            // The search covers the file's own records, not those just added, so two equal new
            // records that the file lacks are both appended.
            for (size_t j = 0; j < oldRecords.size() && found < 0; ++j)
                if (SameRecord(*newList, newRecords[i], *oldList, oldRecords[j]))
                    found = int32_t(j);
            if (found < 0) {
                found = int32_t(mergedRecords.size());
                mergedRecords.push_back({ merged.size(), newRecords[i].length });
                merged.insert(merged.end(), newList->begin() + long(newRecords[i].at),
                    newList->begin() + long(newRecords[i].at + newRecords[i].length));
            }
            map[i] = found;
        }
        // The header copied from the old list still has the old count, and ParseList would refuse
        // the longer list with it.
        PutU32(merged, 16, uint32_t(mergedRecords.size()));
    } else if (newList) {
        merged = *newList;
        for (size_t i = 0; i < map.size(); ++i)
            map[i] = int32_t(i);
    }
    Bytes shifted = *runs;
    for (size_t i = 0; i < shifted.size(); i += 8) {
        const uint32_t index = U32(shifted, i + 4);
        if (newList && index >= map.size())
            return kDamagedStyleDataErr;
        // With a text offset of 100 and a map of 1, 2, a run at 5 with index 0 becomes a run at
        // 105 with index 1. Without a new list the index stays as it is.
        if (!ShiftOffset(shifted, i, textOffset))
            return kDamagedStyleDataErr;
        if (newList)
            PutU32(shifted, i + 4, uint32_t(map[index]));
    }
    // The list gets no kept prefix and is written whole, because the count in its header can
    // change. A run table has no count and can simply grow at its end.
    if (newList || oldList)
        plans[listType].bytes = merged;
    StyleResourcePlan& runPlan = plans[runType];
    if (oldRuns) {
        runPlan.bytes = *oldRuns;
        runPlan.keptPrefix = long(oldRuns->size());
    }
    runPlan.bytes.insert(runPlan.bytes.end(), shifted.begin(), shifted.end());
    return noErr;
}

// ---- Resources on disk

std::optional<Bytes> ReadUnloaded(ResType type)
{
    // With loading off, Get1Resource finds the resource without reading its data, which
    // ReadPartialResource then takes from disk. The setting is global, so it is turned on again at
    // once. A missing resource gives nullopt, an empty one gives empty bytes.
    SetResLoad(false);
    Handle h = Get1Resource(type, kStyleResourceID);
    SetResLoad(true);
    if (!h)
        return std::nullopt;
    Bytes bytes(size_t(GetResourceSizeOnDisk(h)));
    if (!bytes.empty())
        ReadPartialResource(h, 0, bytes.data(), long(bytes.size()));
    ReleaseResource(h);
    return bytes;
}

void PutWhole(ResType type, const Bytes& bytes)
{
    SetResLoad(false);
    if (Handle old = Get1Resource(type, kStyleResourceID)) {
        // RemoveResource takes the resource out of the file's map but does not free its handle, so
        // that is done here.
        RemoveResource(old);
        DisposeHandle(old);
    }
    SetResLoad(true);
    Handle h = nullptr;
    RaiseOnOSErr(PtrToHand(bytes.data(), &h, long(bytes.size())));
    const unsigned char empty[1] = { 0 };
    AddResource(h, type, kStyleResourceID, empty);
    OSErr err = ResError();
    if (err == noErr) {
        // Writing has to come before DetachResource, since a detached handle is no longer a
        // resource. Once detached, or when AddResource has failed, h is an ordinary handle that
        // DisposeHandle may free.
        WriteResource(h);
        err = ResError();
        DetachResource(h);
    }
    DisposeHandle(h);
    RaiseOnOSErr(err);
}

void RemoveIfThere(ResType type)
{
    SetResLoad(false);
    Handle old = Get1Resource(type, kStyleResourceID);
    SetResLoad(true);
    if (old) {
        RemoveResource(old);
        DisposeHandle(old);
    }
}

void Apply(const StyleResourcePlan& plan)
{
    if (plan.keptPrefix < 0) {
        PutWhole(plan.type, plan.bytes);
        return;
    }
    SetResLoad(false);
    Handle h = Get1Resource(plan.type, kStyleResourceID);
    SetResLoad(true);
    if (!h)
        RaiseError(resNotFound);
    // With 16 old bytes kept and 24 planned, the last 8 are appended.
    const long tail = long(plan.bytes.size()) - plan.keptPrefix;
    OSErr err = AppendToResource(h, plan.bytes.data() + plan.keptPrefix, tail);
    // The new count goes in after the entries it counts, and not at all when appending them
    // failed.
    if (err == noErr && plan.type == kStyl) {
        WritePartialResource(h, 0, plan.bytes.data(), 2);
        err = ResError();
    }
    ReleaseResource(h);
    RaiseOnOSErr(err);
}

void Restore(const StyleResourcePlan& plan)
{
    // Errors are swallowed so that the caller can go on to the other resources and the text.
    try {
        if (plan.existed)
            PutWhole(plan.type, plan.oldBytes);
        else
            RemoveIfThere(plan.type);
    } catch (...) {
    }
}

// The resource file of `path`, made current; the previous current file is restored on close.
// Without `create`, a file that has no resource fork yet is left without one (IsOpen false).
class ResourceFork {
public:
    ResourceFork(const std::string& path, bool create)
        : previous(CurResFile())
    {
        refNum = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
        if (refNum == -1) {
            OSErr err = ResError();
            // These codes mean that there is no fork to open yet: the object then stays closed or,
            // with `create`, makes one. Any other error is raised.
            if (err != eofErr && err != fnfErr && err != noErr)
                RaiseError(err);
            if (!create)
                return;
            qb::res::CreateResFileAtPath(path);
            refNum = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
            if (refNum == -1)
                RaiseError(ResError() ? ResError() : OSErr(ioErr));
        }
        UseResFile(refNum);
    }
    ~ResourceFork() { Close(); }
    bool IsOpen() const { return refNum != -1; }
    OSErr Close()
    {
        if (refNum == -1)
            return noErr;
        CloseResFile(refNum);
        refNum = -1;
        // The result of closing is read before UseResFile, which sets ResError anew.
        OSErr err = ResError();
        UseResFile(previous);
        return err;
    }

private:
    short previous;
    short refNum = -1;
};

} // namespace

OSErr PlanStyleResources(const StyleFlavors& existingIn, const StyleFlavors& incoming, long textOffset,
    bool append, std::vector<StyleResourcePlan>& plan)
{
    plan.clear();
    // Without appending the file starts over: none of the old resources counts.
    const StyleFlavors none;
    const StyleFlavors& existing = append ? existingIn : none;
    std::map<OSType, StyleResourcePlan> plans;

    if (const Bytes* tabs = Find(incoming, kTabs); tabs && !Find(existing, kTabs))
        plans[kTabs].bytes = *tabs; // appending keeps the first text's tab stops

    if (const Bytes* soup = Find(incoming, kSoup)) {
        const Bytes* old = Find(existing, kSoup);
        if (!SoupIsWhole(*soup) || (old && !SoupIsWhole(*old)))
            return kDamagedStyleDataErr;
        Bytes shifted = *soup;
        // Stepping by the stored size relies on the check above. Moving the offset at the front of
        // a record leaves that size, at 12, untouched.
        for (size_t at = 0; at < shifted.size(); at += kObjectListHeader + U32(shifted, at + 12))
            if (!ShiftOffset(shifted, at, textOffset))
                return kDamagedStyleDataErr;
        StyleResourcePlan& p = plans[kSoup];
        if (old) {
            p.bytes = *old;
            p.keptPrefix = long(old->size());
        }
        p.bytes.insert(p.bytes.end(), shifted.begin(), shifted.end());
    }

    if (OSErr err = PlanRuns(kParaRuns, kRulers, existing, incoming, textOffset, plans))
        return err;
    if (OSErr err = PlanRuns(kStyleRuns, kStyles, existing, incoming, textOffset, plans))
        return err;
    // A list without its run table is written only into a file that has none.
    for (OSType list : { kRulers, kStyles })
        if (const Bytes* l = Find(incoming, list);
            l && !plans.count(list) && !Find(existing, list) && textOffset == 0) {
            std::vector<ListRecord> records;
            if (!ParseList(*l, records))
                return kDamagedStyleDataErr;
            plans[list].bytes = *l;
        }

    if (const Bytes* styl = Find(incoming, kStyl)) {
        int16_t count = 0;
        if (!StylIsWhole(*styl, count))
            return kDamagedStyleDataErr;
        Bytes entries(styl->begin() + 2, styl->end());
        for (size_t at = 0; at < entries.size(); at += kStylEntry)
            if (!ShiftOffset(entries, at, textOffset))
                return kDamagedStyleDataErr;
        StyleResourcePlan& p = plans[kStyl];
        if (const Bytes* old = Find(existing, kStyl)) {
            int16_t oldCount = 0;
            if (!StylIsWhole(*old, oldCount))
                return kDamagedStyleDataErr;
            // The total must fit a signed 16-bit count: 32000 and 767 entries pass, 32000 and 768
            // do not.
            if (long(oldCount) + long(count) > 32767)
                return paramErr;
            p.bytes = *old;
            p.keptPrefix = long(old->size());
            const int16_t total = int16_t(oldCount + count);
            // High byte first: a total of 300 is stored as 1 and 44.
            p.bytes[0] = uint8_t(total >> 8);
            p.bytes[1] = uint8_t(total);
        } else {
            p.bytes = { uint8_t(count >> 8), uint8_t(count) };
        }
        p.bytes.insert(p.bytes.end(), entries.begin(), entries.end());
    }

    // The map is sorted by type code, so this loop brings the plans into writing order. The result
    // is filled here, after the last check, and an early return leaves it empty.
    for (OSType type : kStyleResourceTypes) {
        auto it = plans.find(type);
        if (it == plans.end())
            continue;
        it->second.type = type;
        // The old bytes come from existingIn, even when not appending, because Restore needs them
        // for whatever the file really held.
        if (const Bytes* old = Find(existingIn, type)) {
            it->second.existed = true;
            it->second.oldBytes = *old;
        }
        plan.push_back(it->second);
    }
    return noErr;
}

OSErr AppendToResource(Handle resource, const void* bytes, long length)
{
    // The old size is taken before growing because the new bytes start there: 8 bytes added to 40
    // make 48 and are written at 40.
    const long oldSize = GetResourceSizeOnDisk(resource);
    if (oldSize < 0)
        return ResError() ? ResError() : OSErr(resNotFound);
    SetResourceSize(resource, oldSize + length);
    OSErr err = ResError();
    if (err != noErr)
        return err;
    WritePartialResource(resource, oldSize, bytes, length);
    return ResError();
}

void WriteTextFileWithStyles(CFlavoredText& source, const std::string& path, bool append)
{
    bool isCopy = false;
    Handle text = source.GetTextHandle(&isCopy);
    Bytes newText;
    if (text) {
        // The bytes are copied out, and the handle is freed just when it was made for this call;
        // otherwise it stays with the source.
        newText.assign(*text, *text + GetHandleSize(text));
        if (isCopy)
            DisposeHandle(text);
    }
    StyleFlavors incoming;
    for (OSType type : kStyleResourceTypes) {
        bool copied = false;
        Handle h = source.GetFlavorHandle(type, &copied);
        if (!h)
            continue;
        incoming[type].assign(*h, *h + GetHandleSize(h));
        if (copied)
            DisposeHandle(h);
    }

    Bytes oldText;
    OSErr err = qb::forks::ReadDataFork(path, oldText);
    if (err == fnfErr)
        oldText.clear();
    else
        RaiseOnOSErr(err);
    if (!append)
        oldText.clear();
    const long textOffset = long(oldText.size());

    // What the file holds is read before anything is written; a file without a resource fork
    // gets one only after its text, so that it keeps its text as a plain data fork.
    StyleFlavors existing;
    {
        // The block ends this use of the fork before it is opened again for writing. Close is
        // called by hand to get its status; the destructor then finds nothing left to do.
        ResourceFork reading(path, false);
        if (reading.IsOpen())
            for (OSType type : kStyleResourceTypes)
                if (std::optional<Bytes> b = ReadUnloaded(type))
                    existing[type] = std::move(*b);
        RaiseOnOSErr(reading.Close());
    }
    std::vector<StyleResourcePlan> plan;
    RaiseOnOSErr(PlanStyleResources(existing, incoming, textOffset, append, plan));

    Bytes allText = oldText;
    allText.insert(allText.end(), newText.begin(), newText.end());
    Bytes previousText;
    // The file is read again because oldText is emptied when not appending, while going back needs
    // the text that was really there.
    const bool hadFile = qb::forks::ReadDataFork(path, previousText) == noErr;
    RaiseOnOSErr(qb::forks::WriteDataFork(path, allText));
    auto restoreText = [&] {
        if (hadFile)
            qb::forks::WriteDataFork(path, previousText);
        else
            ::unlink(path.c_str());
    };
    // With nothing to write and no old resources to remove, the fork is not opened, so plain text
    // does not get one.
    if (plan.empty() && (append || existing.empty()))
        return;
    // The optional lets the constructor run inside the try block while the fork stays open for the
    // code after it.
    std::optional<ResourceFork> opened;
    try {
        opened.emplace(path, true);
    } catch (...) {
        restoreText();
        throw;
    }
    ResourceFork& fork = *opened;
    size_t applied = 0;
    try {
        // The old resources are removed first, including types the new text does not bring, which
        // would otherwise describe text that is gone.
        if (!append)
            for (OSType type : kStyleResourceTypes)
                if (existing.count(type))
                    RemoveIfThere(type);
        for (; applied < plan.size(); ++applied)
            Apply(plan[applied]);
    } catch (...) {
        // The plan that failed may be half written, so it is restored as well: a failure at 2
        // restores 0, 1 and 2. The size check covers a failure during the removals above, when the
        // plan may be empty.
        for (size_t i = 0; i <= applied && i < plan.size(); ++i)
            Restore(plan[i]);
        // Removed types that have no plan are not reached by the loop above, so the old resources
        // are put back from what was read at the start.
        if (!append)
            for (const auto& [type, bytes] : existing)
                try {
                    PutWhole(type, bytes);
                } catch (...) {
                }
        fork.Close();
        restoreText();
        throw;
    }
    // Closing writes out pending changes and can still fail, so its status is checked here and not
    // left to the destructor, which ignores it.
    err = fork.Close();
    if (err != noErr) {
        restoreText();
        RaiseError(err);
    }
}
