// Older note files made of arbitrary records (or an arbitrary resource fork) through the reader:
// the tree it gives is always a well-formed index record whose counts and text keys stay in
// range, and every read by key answers without passing its record.
//
// Input: a flags byte (bit 0: the rest is a raw fork), then records, each a type byte (its low
// three bits choose the old type, bit 7 a name), an s16 id, a name (length byte and bytes) when
// named, a u16 length and that many bytes.
#include "database/IndexRecord.h"
#include "database/OldNoteFile.h"
#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/resources/resfork.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace oldnote;

constexpr ResType kTypes[8]
    = { kWindowType, kBaseType, kHeadType, kTextType, kStylesType, kPageInfoType, kTabsType, kFormatType };

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Walks the tree record; returns the text keys of its pages (the first few hundred).
std::vector<short> CheckTree(Handle h)
{
    Check(h != nullptr);
    size_t size = size_t(GetHandleSize(h));
    qb::ByteReader r(*h, size);
    Check(r.s16() == 519 && r.s16() == 32 && r.s16() == 18 && r.s16() == 50);
    uint32_t namesOffset = r.u32();
    int topics = r.s16();
    int current = r.s16();
    Check(topics >= 0 && topics <= kMaxOldTopics && current >= 0 && current <= topics);
    auto checkName = [&](uint32_t offset) {
        size_t at = size_t(namesOffset) + offset;
        Check(at < size && at + 1 + uint8_t((*h)[at]) <= size);
    };
    std::vector<short> keys;
    r.seek(32);
    for (int t = 1; t <= topics; ++t) {
        Check(r.s16() == 1);
        checkName(r.u32());
        int count = r.s16();
        int index = r.s16();
        Check(count >= 0 && count <= kPagesPerTopic && index >= 0 && index <= count);
        r.skip(10);
        for (int p = 1; p <= count; ++p) {
            Check(r.s16() == 0);
            checkName(r.u32());
            int32_t key = r.s32();
            Check(key > kTextKeyOffset && key <= 32767 && key == TextKey(t, p));
            if (keys.size() < 300)
                keys.push_back(short(key));
            r.skip(42);
        }
    }
    checkName(r.u32());
    Check(r.s16() == 0);
    r.skip(12);
    Check(r.ok() && r.pos() == namesOffset);
    // And the index record reader takes it.
    dbindex::ParsedIndex parsed;
    Check(dbindex::ParseIndex(reinterpret_cast<const uint8_t*>(*h), size, true, parsed));
    DisposeHandle(h);
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<uint8_t> fork;
    if (data[0] & 1) {
        fork.assign(data + 1, data + size);
    } else {
        qb::ByteReader in(data + 1, size - 1);
        std::vector<std::string> names;
        std::vector<std::vector<uint8_t>> bodies;
        std::vector<qb::res::ForkEntry> entries;
        names.reserve(size / 5 + 1);
        bodies.reserve(size / 5 + 1);
        while (in.remaining() >= 5) {
            uint8_t kind = in.u8();
            int16_t id = in.s16();
            bool named = kind & 0x80;
            std::string name;
            if (named) {
                uint8_t n = in.u8();
                const uint8_t* p = in.view(n);
                if (!p)
                    break;
                name.assign(reinterpret_cast<const char*>(p), n);
            }
            uint16_t length = in.u16();
            const uint8_t* p = in.view(length);
            if (!in.ok() || !p)
                break;
            names.push_back(name);
            bodies.emplace_back(p, p + length);
            entries.push_back({ kTypes[kind & 7], id, 0, named, names.back(), bodies.back() });
        }
        if (qb::res::WriteFork(0, entries, fork) != noErr)
            return 0;
    }

    COldNoteFile file;
    try {
        file.OpenFork(fork, nullptr, nullptr);
    } catch (const CException&) {
        return 0;
    }
    Check(file.GetFormatCount() >= 0);
    std::vector<short> keys = CheckTree(file.ReadTree(0));
    Check(file.ReadTree(1) == nullptr && file.ReadTree(2) == nullptr);
    for (short extra : { short(400), short(1000), short(1001), short(-32768), short(32767), short(-400) })
        keys.push_back(extra);
    for (short key : keys) {
        Handle text = file.ReadText(key);
        Check(text && long(GetHandleSize(text)) == file.GetTextSize(key));
        DisposeHandle(text);
        DisposeHandle(file.ReadStyles(key));
        Handle tabs = file.ReadTabs(key);
        qb::ByteReader t(*tabs, size_t(GetHandleSize(tabs)));
        int count = t.s16();
        int interval = t.s16();
        Check(count >= 0 && interval > 0 && size_t(GetHandleSize(tabs)) == 4 + 2 * size_t(count));
        DisposeHandle(tabs);
        PageViewState state;
        file.ReadPageInfo(key, state);
    }
    FormatList formats = file.ReadFormats(false);
    Check(FormatCount(formats) <= file.GetFormatCount());
    for (int16_t i = 0; i < FormatCount(formats); ++i)
        Check(FormatAt(formats, i)->name != nullptr && FormatAt(formats, i)->applies <= 15);
    DisposeFormatList(formats);
    return 0;
}
