// The object store's index record: old and new entry sizes, counts past the data, and names
// that would reach outside the objects folder.
#include "database/ObjectIndexRecord.h"

#include "note_file_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace objindex;

namespace {

using nftest::Bytes;
using nftest::Put16;
using nftest::Put32;

Bytes Header(int version, int count, int first, int size, int flags = 16)
{
    Bytes b;
    Put16(b, version);
    Put16(b, flags);
    Put32(b, count);
    Put32(b, first);
    Put32(b, size);
    // The fixed part takes 2 + 2 + 4 + 4 + 4 = 16 bytes and the stamp 8 more, which is why the
    // tests give 24 as the first entry's offset for version 258 and 16 for version 256.
    if (version >= 258)
        b.insert(b.end(), { 0, 1, 0, 0, 0, 2, 0, 3 });
    return b;
}

// An entry takes 4 + 4 + 1 + 31 = 40 bytes, or 52 with the three keys. The name is padded with
// zeros to its fixed field, while the length byte carries the given size.
void PutEntry(Bytes& b, int32_t id, int32_t retain, const std::string& name, bool keys)
{
    Put32(b, id);
    Put32(b, retain);
    b.push_back(uint8_t(name.size()));
    for (size_t i = 0; i < 31; ++i)
        b.push_back(i < name.size() ? uint8_t(name[i]) : 0);
    if (keys)
        for (int32_t k : { 11, 22, 33 })
            Put32(b, k);
}

} // namespace

TEST(ObjectIndex, NewAndOldEntries)
{
    Bytes record = Header(258, 2, 24, 52);
    PutEntry(record, 1, 2, "picture.pict", true);
    PutEntry(record, 2, kMarkBit | 1, "notes.txt", true);
    Index index;
    ASSERT_TRUE(ReadIndex(record.data(), record.size(), index));
    ASSERT_EQ(index.entries.size(), 2u);
    EXPECT_EQ(index.entries[0].name, "picture.pict");
    EXPECT_EQ(index.entries[1].retainCount, kMarkBit | 1);
    EXPECT_EQ(index.entries[1].keys[2], 33);
    EXPECT_EQ(index.timeStamp[7], 3);
    // Written back, the record must match byte for byte, including the stamp, the keys and the
    // zeros after each name.
    EXPECT_EQ(WriteIndex(index), record);

    Bytes old = Header(256, 1, 16, 40);
    PutEntry(old, 7, 1, "old file", false);
    // The same index is read into again, so the two earlier entries must go and the key must read
    // 0, not the 11 left from before.
    ASSERT_TRUE(ReadIndex(old.data(), old.size(), index));
    ASSERT_EQ(index.entries.size(), 1u);
    EXPECT_EQ(index.entries[0].name, "old file");
    EXPECT_EQ(index.entries[0].keys[0], 0);
}

TEST(ObjectIndex, MalformedHeadersAndCounts)
{
    Index index;
    Bytes noFlag = Header(258, 0, 24, 52, 8);
    EXPECT_FALSE(ReadIndex(noFlag.data(), noFlag.size(), index));
    Bytes shortEntries = Header(258, 0, 24, 40);
    EXPECT_FALSE(ReadIndex(shortEntries.data(), shortEntries.size(), index));
    Bytes negative = Header(258, -1, 24, 52);
    EXPECT_FALSE(ReadIndex(negative.data(), negative.size(), index));
    Bytes firstPastEnd = Header(258, 0, 4000, 52);
    EXPECT_FALSE(ReadIndex(firstPastEnd.data(), firstPastEnd.size(), index));
    Bytes cut = Header(258, 0, 24, 52);
    // The header itself is well formed, but only 20 of its 24 bytes are offered.
    EXPECT_FALSE(ReadIndex(cut.data(), 20, index));

    // A count beyond the data reads the entries that are there.
    Bytes tooMany = Header(258, 1000000, 24, 52);
    PutEntry(tooMany, 1, 1, "one", true);
    // Ten bytes are too few for a 52-byte entry, so the rest must not be read as a second one.
    tooMany.resize(tooMany.size() + 10);
    ASSERT_TRUE(ReadIndex(tooMany.data(), tooMany.size(), index));
    EXPECT_EQ(index.entries.size(), 1u);
}

TEST(ObjectIndex, HostileNamesAreDropped)
{
    std::string hostile[]
        = { "", "../outside", "a/b", "/etc/passwd", ".", "..", ".KVT_Object_Index", std::string("a\0b", 3) };
    Bytes record = Header(258, int(std::size(hostile)) + 2, 24, 52);
    PutEntry(record, 1, 1, "kept", true);
    for (const std::string& name : hostile)
        PutEntry(record, 9, 1, name, true);
    // A length byte past the 31-byte field.
    PutEntry(record, 10, 1, "x", true);
    // With 8 hostile names the offset is 24 + 52 * 9 + 8 = 500: past the header, "kept" and the
    // hostile entries, then past the last entry's id and retain count to its length byte.
    record[24 + 52 * (1 + std::size(hostile)) + 8] = 200;
    Index index;
    size_t dropped = 0;
    ASSERT_TRUE(ReadIndex(record.data(), record.size(), index, &dropped));
    ASSERT_EQ(index.entries.size(), 1u);
    EXPECT_EQ(index.entries[0].name, "kept");
    EXPECT_EQ(dropped, std::size(hostile) + 1);
    for (const std::string& name : hostile)
        EXPECT_FALSE(IsPlainObjectName(name)) << name;
    EXPECT_TRUE(IsPlainObjectName("My Picture: 2.pict"));
    // One character more than the 31 the name field holds.
    EXPECT_FALSE(IsPlainObjectName(std::string(32, 'a')));
}
