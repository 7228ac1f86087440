// The fork codec over bytes: fixtures spelled out byte by byte, the writer's exact layout, and
// damaged maps.
#include "forkbytes.h"
#include "platform/resources/resfork.h"
#include "platform/resources/resources.h"

#include <gtest/gtest.h>

#include <functional>

using qb::res::ForkEntry;
using qb::res::ForkMap;
using qb::test::Bytes;
using qb::test::ClassicFork;

namespace {

// Works because dataOffset counts from the start of the fork and already skips the four-byte
// length in front of the data. The first resource of ClassicFork has its length at 256, so its
// dataOffset is 260 and its dataSize 3.
std::string DataOf(const std::vector<uint8_t>& fork, const qb::res::MapEntry& e)
{
    return std::string(fork.begin() + e.dataOffset, fork.begin() + e.dataOffset + e.dataSize);
}

TEST(ResFork, ReadsTheClassicLayout)
{
    const std::vector<uint8_t> fork = ClassicFork();
    ForkMap map;
    ASSERT_EQ(qb::res::ReadForkMap(fork, map), noErr);
    // Entries come in map order, type by type: both "STR " resources, then "ICN#". The indexes
    // below rely on it.
    ASSERT_EQ(map.entries.size(), 3u);
    EXPECT_EQ(map.attrs, 0);

    const auto& a = map.entries[0];
    EXPECT_EQ(a.type, FourCC("STR "));
    EXPECT_EQ(a.id, 128);
    EXPECT_TRUE(a.hasName);
    EXPECT_EQ(a.name, "Hello");
    EXPECT_EQ(a.attrs, resPurgeable);
    EXPECT_EQ(DataOf(fork, a), "\x02Hi");

    const auto& b = map.entries[1];
    EXPECT_EQ(b.id, -400);
    // hasName is kept apart from the name because a resource without a name and one with an empty
    // name are different in the map.
    EXPECT_FALSE(b.hasName);
    EXPECT_EQ(b.attrs, resLocked | resPreload);
    EXPECT_EQ(DataOf(fork, b),
        "\x03"
        "abc");

    const auto& c = map.entries[2];
    EXPECT_EQ(c.type, FourCC("ICN#"));
    EXPECT_EQ(c.name, "icon");
    EXPECT_EQ(DataOf(fork, c), "\xDE\xAD\xBE\xEF");
}

// Our writer lays a fork out exactly as the classic format does: the fixture above is byte for
// byte what it writes for the same resources.
TEST(ResFork, WriterProducesTheClassicBytes)
{
    const std::vector<uint8_t> hi = { 2, 'H', 'i' }, abc = { 3, 'a', 'b', 'c' },
                               icon = { 0xDE, 0xAD, 0xBE, 0xEF };
    // The entries only borrow their data, so the three vectors above must live until WriteFork
    // returns.
    std::vector<ForkEntry> entries = {
        { FourCC("STR "), 128, resPurgeable, true, "Hello", hi },
        { FourCC("ICN#"), 1, 0, true, "icon", icon },
        // Given out of type order: the writer groups it with its type.
        { FourCC("STR "), -400, resLocked | resPreload | resChanged, false, "", abc },
    };
    std::vector<uint8_t> out;
    ASSERT_EQ(qb::res::WriteFork(0, entries, out), noErr);
    EXPECT_EQ(out, ClassicFork()); // the changed bit is not stored
}

TEST(ResFork, EmptyForkIsTheClassic286Bytes)
{
    const std::vector<uint8_t> empty = qb::res::EmptyFork();
    Bytes expected;
    // The header gives the data offset 256, map offset 256, data length 0 and map length 30. With
    // 240 reserved bytes after these 16, the map begins at 256 and the fork ends at 286.
    expected.u32(256).u32(256).u32(0).u32(30).zeros(240);
    // The map repeats the header, then has its type list at 28 and its name list at 30, the very
    // end. The type count is stored less one, so no types is written as 0xFFFF, which a reader
    // must not take for 65536 types.
    expected.u32(256).u32(256).u32(0).u32(30).u32(0).u16(0).u16(0).u16(28).u16(30).u16(0xFFFF);
    EXPECT_EQ(empty, expected.b);
    ForkMap map;
    EXPECT_EQ(qb::res::ReadForkMap(empty, map), noErr);
    EXPECT_TRUE(map.entries.empty());
}

// A legal fork laid out unlike ours: map before the data, no reserved area, a zero header copy,
// a gap before the type list, names stored in reverse order, read-only map attribute.
TEST(ResFork, ReadsOtherLegalLayouts)
{
    Bytes f;
    f.zeros(16);
    // The map follows the 16-byte header directly. The header is left zero for now and patched
    // once the sizes are known.
    const uint32_t mapOff = 16;
    f.zeros(16).u32(0).u16(0).u16(mapReadOnly);
    f.u16(30).u16(0); // type list at 30 (after 2 junk bytes), name list patched
    f.u16(0xBEEF); // junk
    // A stored count of 0 means one type and 1 means two references. The reference list is at 10
    // from the start of the type list: 2 bytes of count and 8 for the one type.
    f.u16(0).str("TEXT").u16(1).u16(10);
    // Name offsets count from the name list, where "Zed" comes first and takes 4 bytes with its
    // length, so "Aa" is at 4.
    f.u16(7).u16(4).u8(resProtected).u24(0).u32(0); // named "Aa"
    // Its data offset is 6 because the first resource takes a 4-byte length and the 2 bytes of
    // "ok".
    f.u16(uint16_t(-1)).u16(0).u8(0).u24(6).u32(0); // named "Zed"
    const uint32_t nameList = uint32_t(f.size() - mapOff);
    f.pstr("Zed").pstr("Aa");
    const uint32_t mapLen = uint32_t(f.size() - mapOff);
    const uint32_t dataOff = uint32_t(f.size());
    f.u32(2).str("ok").u32(0); // second resource is empty
    f.put32(0, dataOff);
    f.put32(4, mapOff);
    f.put32(8, uint32_t(f.size() - dataOff));
    f.put32(12, mapLen);
    // Both list offsets in the map count from the start of the map, not of the fork, which is why
    // mapOff was taken off nameList.
    f.put16(mapOff + 26, nameList);

    ForkMap map;
    ASSERT_EQ(qb::res::ReadForkMap(f.b, map), noErr);
    EXPECT_EQ(map.attrs, mapReadOnly);
    ASSERT_EQ(map.entries.size(), 2u);
    EXPECT_EQ(map.entries[0].id, 7);
    EXPECT_EQ(map.entries[0].name, "Aa");
    EXPECT_EQ(map.entries[0].attrs, resProtected);
    EXPECT_EQ(DataOf(f.b, map.entries[0]), "ok");
    EXPECT_EQ(map.entries[1].id, -1);
    EXPECT_EQ(map.entries[1].name, "Zed");
    EXPECT_EQ(map.entries[1].dataSize, 0u);
}

TEST(ResFork, EveryTruncationIsAMapReadError)
{
    const std::vector<uint8_t> fork = ClassicFork();
    // Runs from an empty input to one byte short. The map ends the fork, so even the last cut
    // takes a byte the header promises.
    for (size_t n = 0; n < fork.size(); ++n) {
        std::vector<uint8_t> cut(fork.begin(), fork.begin() + n);
        ForkMap map;
        // Starts with a stale entry, so the check below proves that a failed read clears the
        // output and does not merely leave it alone.
        map.entries.resize(1);
        ASSERT_EQ(qb::res::ReadForkMap(cut, map), mapReadErr) << "length " << n;
        EXPECT_TRUE(map.entries.empty());
    }
}

TEST(ResFork, InconsistentMapsAreMapReadErrors)
{
    const std::vector<uint8_t> good = ClassicFork();
    // The 256-byte header area and 23 bytes of data: three 4-byte lengths and 3, 4 and 4 bytes of
    // content.
    const uint32_t mapOff = 256 + 23;
    const size_t typeList = mapOff + 28;
    // Skips the count word and two 8-byte types. In a type, the count is at 4 and the list offset
    // at 6; in a 12-byte reference, the name offset is at 2 and the data offset at 5.
    const size_t refs = typeList + 18;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // Each case damages one thing in a good fork. The wrapping offset shows why sums need more
    // than 32 bits: 0xFFFFFFF0 plus the map length 93 comes to 77, which looks like a place inside
    // the file. In the case with offset 21, the offset itself is inside the 23 data bytes, but the
    // 4-byte length there would end at 25.
    const Case cases[] = {
        { "map offset past the end", [](Bytes& f) { f.put32(4, 0x10000); } },
        { "map length past the end", [](Bytes& f) { f.put32(12, 0xFFFF); } },
        { "map offset wraps", [](Bytes& f) { f.put32(4, 0xFFFFFFF0); } },
        { "data length past the end", [](Bytes& f) { f.put32(8, 0x7FFFFFFF); } },
        { "map too short for its header", [](Bytes& f) { f.put32(12, 20); } },
        { "type list past the map", [&](Bytes& f) { f.put16(mapOff + 24, 0x7000); } },
        { "more types than the map holds", [&](Bytes& f) { f.put16(typeList, 200); } },
        { "reference list past the map", [&](Bytes& f) { f.put16(typeList + 2 + 6, 0x4000); } },
        { "more references than the list holds", [&](Bytes& f) { f.put16(typeList + 2 + 4, 50); } },
        { "name past the map", [&](Bytes& f) { f.put16(refs + 2, 0x0400); } },
        { "name offset negative but not -1", [&](Bytes& f) { f.put16(refs + 2, 0x8001); } },
        { "name list past the map", [&](Bytes& f) { f.put16(mapOff + 26, 0xF000); } },
        { "name longer than the map", [&](Bytes& f) { f.b[f.size() - 5] = 200; } },
        { "data offset past the data",
            [&](Bytes& f) {
                // The offset is three bytes wide. Its top byte is cleared and the lower two are
                // set to 30, past the 23 bytes of data.
                f.b[refs + 5] = 0;
                f.put16(refs + 6, 30);
            } },
        { "data length past the data", [](Bytes& f) { f.put32(256, 1000); } },
        { "data length word cut by the data area", [&](Bytes& f) { f.put16(refs + 12 + 6, 21); } },
        { "types sharing one reference list",
            [&](Bytes& f) {
                // Both types point at the same three-entry list: more references than entries.
                f.put16(typeList + 2 + 4, 2);
                // With counts stored less one, 2 means three references. Two types of three make
                // six, while the list holds three.
                f.put16(typeList + 2 + 8 + 4, 2);
                f.put16(typeList + 2 + 8 + 6, 18);
            } },
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that no damage carries over to the next.
        Bytes f { good };
        c.damage(f);
        ForkMap map;
        EXPECT_EQ(qb::res::ReadForkMap(f.b, map), mapReadErr) << c.what;
        EXPECT_TRUE(map.entries.empty()) << c.what;
    }
}

TEST(ResFork, WriterRefusesWhatTheFormatCannotHold)
{
    std::vector<uint8_t> big((size_t(16) << 20) + 1);
    // Filled beforehand so that the check after the refusal can tell an untouched output from an
    // emptied one.
    std::vector<uint8_t> out = { 1, 2, 3 };
    EXPECT_EQ(qb::res::WriteFork(0, { { FourCC("DATA"), 1, 0, false, "", big } }, out), writErr);
    EXPECT_EQ(out, (std::vector<uint8_t> { 1, 2, 3 }));

    // A name is stored with a one-byte length, so 255 characters is the most it can have.
    EXPECT_EQ(
        qb::res::WriteFork(0, { { FourCC("DATA"), 1, 0, true, std::string(256, 'x'), {} } }, out), writErr);

    // Just under the limit is fine.
    std::vector<uint8_t> fits((size_t(16) << 20) - 4096);
    EXPECT_EQ(qb::res::WriteFork(0, { { FourCC("DATA"), 1, 0, false, "", fits } }, out), noErr);
    ForkMap map;
    ASSERT_EQ(qb::res::ReadForkMap(out, map), noErr);
    EXPECT_EQ(map.entries[0].dataSize, fits.size());
}

} // namespace
