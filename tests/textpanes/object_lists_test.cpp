// Object reference records and object lists: the checks a record must pass, the store field
// naming only a live store of this process, and walks that stop at a record that overruns.
#include "textpanes_fixture.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "textpanes/ObjectList.h"
#include "textpanes/ObjectReference.h"

#include <filesystem>

namespace tptest {
namespace {

// One list record: offset, kind, data.
void Append(Bytes& list, int32_t offset, OSType kind, const Bytes& data, int32_t length = -2)
{
    qb::ByteWriter w(list);
    w.s32(offset);
    w.u32(kind);
    w.s32(0);
    w.s32(length == -2 ? int32_t(data.size()) : length);
    w.s16(20);
    w.s16(30);
    w.s16(0);
    w.s16(0);
    w.bytes(data.data(), data.size());
}

int32_t OffsetAt(const Bytes& list, size_t at) { return qb::ByteReader(list.data() + at, 4).s32(); }

TEST(ObjectReferences, ARecordMustNameAnObjectAndHoldItsFields)
{
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        bool valid;
    };
    const Case cases[] = {
        { "as written", [](Bytes&) {}, true },
        { "version 256 without placement", [](Bytes& b) { b[1] = 0; }, true },
        { "flag 0x0010 missing", [](Bytes& b) { b[3] = 0; }, false },
        { "shorter than 34", [](Bytes& b) { b.resize(30); }, false },
        { "length past the data", [](Bytes& b) { b[11] = 40; }, false },
        { "length below 34", [](Bytes& b) { b[11] = 20; }, false },
        { "alias offset not 34", [](Bytes& b) { b[23] = 40; }, false },
        { "alias that does not fit",
            [](Bytes& b) {
                b[23] = 34;
                b[11] = 40;
                b.resize(40, 0);
                b[38] = 0;
                b[39] = 50; // its own length: 50
            },
            false },
        { "alias that fits",
            [](Bytes& b) {
                b[23] = 34;
                b[11] = 40;
                b.resize(40, 0);
                b[39] = 6;
            },
            true },
    };
    for (const Case& c : cases) {
        Bytes b = ReferenceRecord(FourCC("PICT"), 0x200000, 0);
        c.change(b);
        ObjectReference ref;
        EXPECT_EQ(ReadObjectReference(b.data(), long(b.size()), ref), c.valid) << c.name;
    }
    Bytes noFlag = ReferenceRecord(FourCC("PICT"), 0x200000, 0);
    noFlag[3] = 0;
    Handle h = HandleOf(noFlag);
    EXPECT_EQ(GetReferenceObjectID(h), -1);
    DisposeHandle(h);
}

TEST(ObjectReferences, TheStoreFieldNamesOnlyALiveStoreOfThisProcess)
{
    std::string folder = TempFolder();
    auto* store = new TestObjectDB(folder + "/objects");
    const uint32_t id = ObjectStoreID(store);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(ObjectStoreID(store), id); // the same store keeps its identity
    EXPECT_EQ(ObjectStoreForID(id), store);

    Handle live = HandleOf(ReferenceRecord(FourCC("PICT"), 0x200000, id));
    EXPECT_EQ(GetReferenceDatabase(live), store);
    // A number that names no store of ours (an address, a stale or a foreign one) is none.
    Handle foreign = HandleOf(ReferenceRecord(FourCC("PICT"), 0x200000, 0x12345678));
    EXPECT_EQ(GetReferenceDatabase(foreign), nullptr);
    ClearReferenceDatabase(live);
    EXPECT_EQ(BytesOf(live)[28] | BytesOf(live)[29] | BytesOf(live)[30] | BytesOf(live)[31], 0);
    EXPECT_EQ(GetReferenceDatabase(live), nullptr);

    SetReferenceDatabase(live, store);
    delete store; // gone: its identity names nothing, and is never handed out again
    EXPECT_EQ(GetReferenceDatabase(live), nullptr);
    EXPECT_EQ(ObjectStoreForID(id), nullptr);
    auto* next = new TestObjectDB(folder + "/other");
    EXPECT_NE(ObjectStoreID(next), id);
    delete next;
    DisposeHandle(live);
    DisposeHandle(foreign);
    std::filesystem::remove_all(folder);
}

TEST(ObjectLists, WalksStopAtARecordThatOverrunsOrHasANegativeLength)
{
    struct Case {
        const char* name;
        int32_t badLength; // of the second record; -2 for none
        size_t tail; // stray bytes after the records
        int visited;
    };
    const Case cases[] = {
        { "whole list", -2, 0, 3 },
        { "a short tail", -2, 10, 3 },
        { "second overruns", 1000, 0, 1 },
        { "second by one byte", 5, 0, 1 },
        { "second negative", -1, 0, 1 },
    };
    for (const Case& c : cases) {
        Bytes list;
        Append(list, 0, FourCC("PICT"), { 1, 2, 3, 4 });
        Append(list, 5, FourCC("PICT"), { 9, 9, 9, 9 }, c.badLength);
        Append(list, 9, FourCC("PICT"), {});
        list.resize(list.size() + c.tail, 0xEE);
        if (c.badLength == 5)
            list.resize(24 + 4 + 24 + 4); // the second record's data ends one byte short
        Handle h = HandleOf(list);
        int visited = 0;
        WalkObjectList(h, [&](long, long) { ++visited; });
        EXPECT_EQ(visited, c.visited) << c.name;
        ShiftSoupOffsets(h, 100);
        Bytes shifted = BytesOf(h);
        EXPECT_EQ(OffsetAt(shifted, 0), 100) << c.name;
        if (c.visited == 1) { // nothing from the overrunning record on is touched
            EXPECT_EQ(OffsetAt(shifted, 28), 5) << c.name;
            EXPECT_TRUE(std::equal(shifted.begin() + 28, shifted.end(), list.begin() + 28)) << c.name;
        }
        Handle exported = ExportObjectSoup(h, nullptr);
        EXPECT_EQ(GetHandleSize(exported), c.visited == 3 ? long(list.size() - c.tail) : 28) << c.name;
        DisposeHandle(exported);
        DisposeHandle(h);
    }
}

TEST(ObjectLists, StoredFormClearsStoreFieldsAndExportGivesTheObjectsData)
{
    std::string folder = TempFolder();
    std::filesystem::create_directories(folder + "/objects");
    TestObjectDB store(folder + "/objects");
    Bytes picture(512, 0); // a picture file: 512-byte header, then the picture
    for (uint8_t b : { 0, 10, 0, 0, 0, 0, 0, 20, 0, 30, 0x11, 0x01, 0xFF })
        picture.push_back(b);
    const int32_t id = store.AddBytes(picture, ".pict");
    ASSERT_NE(id, -1);
    Bytes list;
    Append(list, 3, kObjectReferenceKind, ReferenceRecord(FourCC("PICT"), id, ObjectStoreID(&store)));
    Append(list, 7, kObjectReferenceKind, ReferenceRecord(FourCC("PICT"), -1, 0)); // an aliased one
    Handle h = HandleOf(list);

    Handle soup = ExportObjectSoup(h, nullptr); // the record's own store
    Bytes s = BytesOf(soup);
    ASSERT_GE(s.size(), 24u + 13u);
    EXPECT_EQ(qb::ByteReader(s.data() + 4, 4).u32(), FourCC("PICT"));
    EXPECT_EQ(qb::ByteReader(s.data() + 12, 4).s32(), 13);
    EXPECT_TRUE(std::equal(picture.begin() + 512, picture.end(), s.begin() + 24));
    EXPECT_EQ(qb::ByteReader(s.data() + 24 + 13 + 4, 4).u32(), kObjectReferenceKind); // kept as it was
    DisposeHandle(soup);

    ClearSoupDatabaseAddresses(h);
    Bytes cleared = BytesOf(h);
    EXPECT_EQ(qb::ByteReader(cleared.data() + 24 + 28, 4).u32(), 0u);
    Handle none = ExportObjectSoup(h, nullptr); // no store named: the records stay
    EXPECT_EQ(BytesOf(none), cleared);
    DisposeHandle(none);
    DisposeHandle(h);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tptest
