// Alias record bytes: our format exactly, records made on the original platform, and damaged
// records of both kinds.
#include "platform/aliases/aliasrecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/glib_criticals.h"

namespace {

using qb::aliases::AliasData;
using qb::aliases::DecodeAlias;
using qb::aliases::EncodeAlias;
using qb::aliases::Kind;

// Appends a number high byte first, the order used throughout a record.
void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
// The high half goes first: 0x01020304 becomes the bytes 1, 2, 3, 4.
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, uint16_t(v >> 16));
    Put16(b, uint16_t(v));
}
// Adds the bare characters, with neither a length nor a terminator.
void PutText(std::vector<uint8_t>& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
// A fixed-size length-prefixed field.
void PutPString(std::vector<uint8_t>& b, const std::string& s, size_t field)
{
    b.push_back(uint8_t(s.size()));
    PutText(b, s);
    // Zeros fill the field to its fixed size: "Macintosh HD" in 28 bytes is 1 length byte, 12
    // characters and 15 zeros. The text may have at most field - 1 characters, or the unsigned
    // count would wrap.
    b.insert(b.end(), field - 1 - s.size(), 0);
}
// Appends a tag, a length and the data. An odd length is followed by one zero byte that the length
// does not count, so the next tag starts at an even offset.
void PutItem(std::vector<uint8_t>& b, uint16_t tag, const std::vector<uint8_t>& data)
{
    Put16(b, tag);
    Put16(b, uint16_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1)
        b.push_back(0);
}
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(AliasRecordBytes, OurRecordIsWrittenFieldByField)
{
    AliasData d;
    d.absolutePath = "/a/bc";
    d.hasIdentity = true;
    // Eight different bytes, so a swapped order cannot go unnoticed.
    d.dev = 0x0102030405060708ull;
    d.ino = 9;
    d.leaf = "bc";
    d.kind = Kind::Folder;
    std::vector<uint8_t> out;
    ASSERT_EQ(EncodeAlias(d, out), noErr);

    std::vector<uint8_t> want;
    Put32(want, 0);
    Put16(want, 0); // size, set below
    Put16(want, 0x4B56);
    // The items come in rising order of their tags. What the data leaves unset, such as the
    // relative path, gets no item at all.
    PutItem(want, 1, Bytes("/a/bc")); // odd length: one pad byte
    PutItem(want, 3, { 1, 2, 3, 4, 5, 6, 7, 8 });
    PutItem(want, 4, { 0, 0, 0, 0, 0, 0, 0, 9 });
    PutItem(want, 6, Bytes("bc"));
    PutItem(want, 8, { 0, 1 });
    Put16(want, 0xFFFF);
    Put16(want, 0);
    // The size counts the whole record, header and end tag included, so it can be filled in only
    // now. Here it is 58, stored as 0 and 58.
    want[4] = uint8_t(want.size() >> 8);
    want[5] = uint8_t(want.size());
    EXPECT_EQ(out, want);

    AliasData back;
    ASSERT_EQ(DecodeAlias(out.data(), out.size(), back), noErr);
    EXPECT_FALSE(back.foreign);
    EXPECT_EQ(back.absolutePath, "/a/bc");
    EXPECT_TRUE(back.hasIdentity);
    EXPECT_EQ(back.dev, d.dev);
    EXPECT_EQ(back.ino, 9u);
    EXPECT_EQ(back.leaf, "bc");
    EXPECT_EQ(back.kind, Kind::Folder);
}

TEST(AliasRecordBytes, BirthSizeAndChangeTimeAreWrittenAfterTheKind)
{
    AliasData d;
    d.absolutePath = "/t";
    d.birthTime = qb::aliases::Timestamp { 0x0102030405060708ll, 0x090A0B0Cu };
    d.size = 5;
    // The first part of a time is signed: -1 is written as eight bytes of 0xFF, followed by the 7
    // in four bytes.
    d.changeTime = qb::aliases::Timestamp { -1, 7 };
    std::vector<uint8_t> out;
    ASSERT_EQ(EncodeAlias(d, out), noErr);
    // Only the end of the record is compared, from the kind onwards; the test above covers the
    // items before it.
    std::vector<uint8_t> tail;
    PutItem(tail, 8, { 0, 0 });
    PutItem(tail, 9, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
    PutItem(tail, 10, { 0, 0, 0, 0, 0, 0, 0, 5 });
    PutItem(tail, 11, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 7 });
    Put16(tail, 0xFFFF);
    Put16(tail, 0);
    // Without this check, a short result would put the start of the range below before the first
    // byte.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(std::vector<uint8_t>(out.end() - long(tail.size()), out.end()), tail);

    AliasData back;
    ASSERT_EQ(DecodeAlias(out.data(), out.size(), back), noErr);
    EXPECT_EQ(back.birthTime, d.birthTime);
    EXPECT_EQ(back.size, d.size);
    EXPECT_EQ(back.changeTime, d.changeTime);
}

TEST(AliasRecordBytes, UnknownItemsAreSkippedAndTrailingBytesIgnored)
{
    std::vector<uint8_t> b;
    Put32(b, 0);
    Put16(b, 0);
    Put16(b, 0x4B56);
    // Three bytes and a pad byte. A reader that skipped only the three would take the pad for the
    // start of the next tag and miss the path.
    PutItem(b, 0x1234, Bytes("xyz"));
    PutItem(b, 1, Bytes("/t"));
    Put16(b, 0xFFFF);
    Put16(b, 0);
    // Set before the extra bytes are added, so they lie outside the record. The size is 26, which
    // leaves the high byte at 0.
    b[5] = uint8_t(b.size());
    b.insert(b.end(), { 0xEE, 0xEE, 0xEE }); // the handle may be longer than the record
    AliasData d;
    ASSERT_EQ(DecodeAlias(b.data(), b.size(), d), noErr);
    EXPECT_EQ(d.absolutePath, "/t");
}

TEST(AliasRecordBytes, DamagedRecordsAreRefused)
{
    AliasData d;
    d.absolutePath = "/some/where/file.txt";
    d.relativePath = "../where/file.txt";
    d.leaf = "file.txt";
    std::vector<uint8_t> good;
    ASSERT_EQ(EncodeAlias(d, good), noErr);
    AliasData out;
    // Every truncation: the size word then claims more than there is, or the items end early.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(DecodeAlias(good.data(), n, out), paramErr) << n;
    // Each case changes one byte. The size word is at 4, the version at 6, and the first item has
    // its tag at 8, its length at 10 and its data at 12, where the path's leading slash stands.
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {
        { "size below the header", 5, 4 },
        { "size past the bytes", 4, 0xFF },
        { "unknown version", 7, 0x57 },
        { "item length past the record", 10, 0xFF },
        { "relative path instead of an absolute one", 12, 'x' },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        bad[c.at] = c.value;
        EXPECT_EQ(DecodeAlias(bad.data(), bad.size(), out), paramErr) << c.what;
    }
    // No end tag: the last item runs into the record's end.
    std::vector<uint8_t> open(good.begin(), good.end() - 4);
    // The size is corrected after the cut, so the missing end tag is all that is wrong with this
    // record.
    open[4] = uint8_t(open.size() >> 8);
    open[5] = uint8_t(open.size());
    EXPECT_EQ(DecodeAlias(open.data(), open.size(), out), paramErr);
}

TEST(AliasRecordBytes, RecordTooLargeForItsSizeWordIsRefused)
{
    // Each path would fit the 16-bit length of its own item, but together they pass the 65535
    // bytes that the record's size word can express.
    AliasData d;
    d.absolutePath = "/" + std::string(40000, 'a');
    d.relativePath = std::string(40000, 'b');
    std::vector<uint8_t> out;
    EXPECT_EQ(EncodeAlias(d, out), paramErr);
}

// A version 2 record as the original platform wrote it: the 150-byte header, then the items.
std::vector<uint8_t> ClassicRecord(bool withEndTag)
{
    std::vector<uint8_t> b;
    Put32(b, FourCC("zMK7")); // user type
    Put16(b, 0); // size, set below
    Put16(b, 2); // version
    Put16(b, 0); // a file
    PutPString(b, "Macintosh HD", 28);
    Put32(b, 0xB0000000); // volume creation date
    Put16(b, 0x482B); // "H+"
    Put16(b, 0); // fixed disk
    Put32(b, 1234); // parent directory ID
    PutPString(b, "Pond.jpg", 64);
    Put32(b, 5678); // file number
    Put32(b, 0xB1000000); // file creation date
    Put32(b, FourCC("JPEG"));
    Put32(b, FourCC("ogle"));
    Put16(b, 1); // levels from
    Put16(b, 2); // levels to
    Put32(b, 0); // volume attributes
    Put16(b, 0); // file system ID
    b.insert(b.end(), 10, 0);
    // The items must start at exactly this offset; the damage done further down counts from it.
    EXPECT_EQ(b.size(), 150u);
    PutItem(b, 0, Bytes("Media"));
    PutItem(b, 2, Bytes("Macintosh HD:Work:Media:Pond.jpg"));
    // A count of 8 and then eight 16-bit characters, 18 bytes in all.
    PutItem(b, 14, { 0, 8, 0, 'P', 0, 'o', 0, 'n', 0, 'd', 0, '.', 0, 'j', 0, 'p', 0, 'g' });
    PutItem(b, 18, Bytes("/Work/Media/Pond.jpg"));
    // The record may also simply stop at its stated size, and both endings must be readable.
    if (withEndTag) {
        Put16(b, 0xFFFF);
        Put16(b, 0);
    }
    b[4] = uint8_t(b.size() >> 8);
    b[5] = uint8_t(b.size());
    return b;
}

TEST(AliasRecordBytes, ClassicRecordGivesItsNamesAndPaths)
{
    for (bool endTag : { true, false }) {
        std::vector<uint8_t> b = ClassicRecord(endTag);
        AliasData d;
        ASSERT_EQ(DecodeAlias(b.data(), b.size(), d), noErr) << endTag;
        EXPECT_TRUE(d.foreign);
        EXPECT_EQ(d.kind, Kind::File);
        EXPECT_EQ(d.volumeName, "Macintosh HD");
        EXPECT_EQ(d.romanLeaf, "Pond.jpg");
        // This name comes from the Unicode item and romanLeaf from the header; the test of damaged
        // records sets them apart.
        EXPECT_EQ(d.leaf, "Pond.jpg");
        EXPECT_EQ(d.parentName, "Media");
        // The volume's name is left out of the path, since volumeName already holds it.
        EXPECT_EQ(d.hfsPath, (std::vector<std::string> { "Work", "Media", "Pond.jpg" }));
        EXPECT_EQ(d.posixPath, "/Work/Media/Pond.jpg");
    }
}

TEST(AliasRecordBytes, DamagedClassicRecordsAreRefused)
{
    std::vector<uint8_t> good = ClassicRecord(true);
    AliasData out;
    for (size_t n = 0; n < good.size(); n += 7)
        EXPECT_EQ(DecodeAlias(good.data(), n, out), paramErr) << n;
    // The size word is made to say 100 as well, so the record is refused for its header, which is
    // shorter than 150 bytes, and not for a size that disagrees.
    std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 100);
    shortHeader[4] = 0;
    shortHeader[5] = 100;
    EXPECT_EQ(DecodeAlias(shortHeader.data(), shortHeader.size(), out), paramErr);
    // A Unicode name whose count runs past its item is dropped, not read beyond it.
    std::vector<uint8_t> bad = good;
    // Each item has 4 bytes of tag and length. "Media" takes 6 bytes with its pad and the colon
    // path takes 32, so this item starts at 196.
    size_t unicode = 150 + 4 + 6 + 4 + 32; // after items 0 and 2
    ASSERT_EQ(bad[unicode + 1], 14);
    // This is the low byte of the count: it now claims 127 characters where the item holds 8. The
    // record stays readable, and only this name is lost.
    bad[unicode + 5] = 0x7F;
    ASSERT_EQ(DecodeAlias(bad.data(), bad.size(), out), noErr);
    EXPECT_EQ(out.leaf, "");
    EXPECT_EQ(out.romanLeaf, "Pond.jpg");
    // A Unicode name of no characters is an empty name, without asking GLib to convert nothing.
    std::vector<uint8_t> empty = good;
    empty[unicode + 5] = 0;
    qb::test::GLibCriticals criticals;
    ASSERT_EQ(DecodeAlias(empty.data(), empty.size(), out), noErr);
    EXPECT_EQ(out.leaf, "");
    EXPECT_EQ(out.romanLeaf, "Pond.jpg");
    EXPECT_EQ(criticals.count(), 0);
}

} // namespace
