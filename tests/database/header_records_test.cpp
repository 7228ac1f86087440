// The note file's small records, from fixtures built byte by byte, old versions included.
#include "database/NoteFileHeaderRecords.h"

#include "note_file_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace noterec;

namespace {

using nftest::Bytes;
using nftest::Put16;
using nftest::Put32;

// A 'ZPRF' 500 of the given version with every field present up to that version.
Bytes GeneralPrefsRecord(int version, int flags = 30)
{
    // The version decides the length: 38 bytes for 512, 40 for 513, 41 for 514, 42 for 517 and 46
    // for 520. Each record is thus exactly as long as its version needs, which the truncation
    // check relies on.
    Bytes b;
    Put16(b, version);
    Put16(b, flags);
    Put32(b, 0x11111111);
    Put32(b, 0x22222222);
    Put16(b, 0);
    // Two rectangles in the order top, left, bottom, right: 600 is the window's right edge and 500
    // the zoom rectangle's bottom.
    for (int v : { 40, 41, 400, 600, 20, 21, 500, 700 })
        Put16(b, v);
    Put16(b, 7);
    Put16(b, 8);
    b.push_back(1); // spareFlag
    b.push_back(0); // browserShown
    b.push_back(0); // rulerShown
    b.push_back(0);
    if (version >= 513)
        Put16(b, 900); // browserWidth, capped on reading
    if (version >= 514)
        b.push_back(1);
    if (version >= 517)
        b.push_back(2);
    if (version >= 520) {
        Put16(b, 3);
        Put16(b, 4);
    }
    return b;
}

} // namespace

TEST(HeaderRecords, GeneralPrefsOfEveryVersion)
{
    // The record grows at each of these versions after 512. A field the version does not carry
    // keeps its default, such as a browser width of 180 at 512.
    for (int version : { 512, 513, 514, 517, 520 }) {
        GeneralPrefs p;
        Bytes record = GeneralPrefsRecord(version);
        ASSERT_TRUE(ReadGeneralPrefs(record.data(), record.size(), p)) << version;
        EXPECT_EQ(p.creationDate, 0x11111111u);
        EXPECT_EQ(p.modificationDate, 0x22222222u);
        EXPECT_EQ(p.windowRect.right, 600);
        EXPECT_EQ(p.zoomRect.bottom, 500);
        EXPECT_EQ(p.spareValueB, 8);
        EXPECT_EQ(p.spareFlag, 1);
        EXPECT_EQ(p.browserShown, 0);
        EXPECT_EQ(p.browserWidth, version >= 513 ? kMaxBrowserWidth : 180) << version;
        EXPECT_EQ(p.encrypted, version >= 514 ? 1 : 0) << version;
        EXPECT_EQ(p.textOption, version >= 517 ? 2 : 0) << version;
        EXPECT_EQ(p.movieZoom, version >= 520 ? 4 : 0) << version;

        // Cut short of what its version needs: missing, nothing changed.
        GeneralPrefs untouched;
        EXPECT_FALSE(ReadGeneralPrefs(record.data(), record.size() - 1, untouched)) << version;
        // 480 is the default right edge, while the record carries 600, so a read that stored
        // fields before checking the length would show here.
        EXPECT_EQ(untouched.windowRect.right, 480);
    }
    GeneralPrefs p;
    // Flags 33 make the reader refuse a record whose version and length are good; the 30 of the
    // other fixtures is accepted.
    Bytes incompatible = GeneralPrefsRecord(520, 1 | 32);
    EXPECT_FALSE(ReadGeneralPrefs(incompatible.data(), incompatible.size(), p));

    Bytes written = WriteGeneralPrefs(p);
    ASSERT_EQ(written.size(), kGeneralPrefsSize);
    Bytes fixture = GeneralPrefsRecord(520);
    GeneralPrefs read;
    ASSERT_TRUE(ReadGeneralPrefs(fixture.data(), fixture.size(), read));
    Bytes again = WriteGeneralPrefs(read);
    // The cap is applied on reading, so bytes 38 and 39 are the one place where the rewritten
    // record may differ from what was read.
    fixture[38] = 0x01; // 900 capped to 500 (0x01F4)
    fixture[39] = 0xF4;
    EXPECT_EQ(again, fixture);
}

TEST(HeaderRecords, TabRecordsReadBackOrFallToTheDefaultInterval)
{
    // A stored record is version, flags, count, tabs and default interval, each 16 bits wide.
    // Reading drops the first four bytes; a record that cannot be used gives count 0 and interval
    // 30.
    struct Case {
        const char* what;
        Bytes stored;
        Bytes expected;
    } cases[] = {
        { "two tabs", { 2, 8, 0, 30, 0, 2, 0, 36, 0, 72, 0, 144 }, { 0, 2, 0, 36, 0, 72, 0, 144 } },
        { "no tabs", { 2, 8, 0, 2, 0, 0, 0, 24 }, { 0, 0, 0, 24 } },
        { "incompatible flags", { 2, 8, 0, 1, 0, 0, 0, 24 }, { 0, 0, 0, 30 } },
        { "interval 0", { 2, 8, 0, 30, 0, 0, 0, 0 }, { 0, 0, 0, 30 } },
        { "negative interval", { 2, 8, 0, 30, 0, 0, 0xFF, 0xF0 }, { 0, 0, 0, 30 } },
        { "count past the end", { 2, 8, 0, 30, 0, 3, 0, 36, 0, 72 }, { 0, 0, 0, 30 } },
        { "negative count", { 2, 8, 0, 30, 0xFF, 0xFF, 0, 36 }, { 0, 0, 0, 30 } },
        { "cut in the header", { 2, 8, 0 }, { 0, 0, 0, 30 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadTabRecord(c.stored.data(), c.stored.size()), c.expected) << c.what;
    EXPECT_EQ(ReadTabRecord(nullptr, 0), DefaultTabRecord());

    Bytes tabs = { 0, 1, 0, 20, 0, 50 };
    Bytes stored = WriteTabRecord(tabs.data(), tabs.size());
    EXPECT_EQ(stored, (Bytes { 2, 8, 0, 30, 0, 1, 0, 20, 0, 50 }));
    // Count 1 needs six bytes: count, tab and interval. With five the interval is cut, and the
    // writer returns nothing instead of a partial record.
    EXPECT_TRUE(WriteTabRecord(tabs.data(), 5).empty());
}

TEST(HeaderRecords, PageViewStatesOldAndNew)
{
    // Version 516 (0x0204) holds five 16-bit values and two single bytes, 16 bytes in all.
    Bytes old = { 2, 4, 0, 8, 0, 1, 0, 2, 0, 3, 0, 4, 0xFF, 0xFF, 0, 1 };
    PageViewState s;
    ASSERT_TRUE(ReadPageViewState(old.data(), old.size(), s));
    EXPECT_EQ(s.topOffset, 1);
    EXPECT_EQ(s.titleSelEnd, -1); // s16 widened with its sign
    EXPECT_EQ(s.titleActive, 0);
    EXPECT_EQ(s.caretShown, 1);

    // Version 517 holds the same values in 32 bits, 26 bytes in all. 0x10000 does not fit in 16
    // bits, so it proves the full width is read.
    Bytes wide = { 2, 5, 0, 8 };
    for (uint32_t v : { 0x10000u, 2u, 3u, 4u, 5u })
        Put32(wide, v);
    wide.push_back(1);
    wide.push_back(0);
    ASSERT_TRUE(ReadPageViewState(wide.data(), wide.size(), s));
    EXPECT_EQ(s.topOffset, 0x10000);
    EXPECT_EQ(s.titleSelEnd, 5);
    EXPECT_EQ(s.caretShown, 0);

    // Fresh defaults, so that a partial read would replace 32767 with the record's 5.
    PageViewState kept;
    EXPECT_FALSE(ReadPageViewState(wide.data(), wide.size() - 1, kept));
    EXPECT_EQ(kept.titleSelEnd, 32767);
}

TEST(HeaderRecords, VersionPasswordAndCleanClose)
{
    // Version 0x0208 is 520; the flags, 16, sit between it and the help version.
    Bytes ver = { 2, 8, 0, 16, 0, 3 };
    DBVersion v;
    ASSERT_TRUE(ReadDBVersion(ver.data(), ver.size(), v));
    EXPECT_EQ(v.version, 520);
    EXPECT_EQ(v.helpVersion, 3);
    EXPECT_EQ(WriteDBVersion(v), ver);
    EXPECT_FALSE(ReadDBVersion(ver.data(), 5, v));

    uint32_t check = 0;
    Bytes pwd = WritePasswordCheck(0xDEADBEEF);
    EXPECT_EQ(pwd, (Bytes { 0xDE, 0xAD, 0xBE, 0xEF }));
    ASSERT_TRUE(ReadPasswordCheck(pwd.data(), pwd.size(), check));
    EXPECT_EQ(check, 0xDEADBEEFu);
    EXPECT_FALSE(ReadPasswordCheck(pwd.data(), 3, check));
    EXPECT_EQ(CleanCloseMark(), Bytes(4, 0));
}
