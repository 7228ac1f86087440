/*
 * Converts text and print settings between the fixed 50-byte record and a PageLayout in memory,
 * and copies or compares them by group. Read takes the fields at fixed offsets or falls back on
 * defaults, and Serialize writes the same offsets, so the two must change together. In memory a
 * format reference is one combined index, global formats first and the document's after them;
 * storesFormatIDs, set by Read, decides whether Serialize turns it back into an identifier.
 */
#include "database/PageLayout.h"

#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <cstring>
#include <tuple>

namespace {

constexpr uint16_t kFlagLayout = 4;
constexpr uint16_t kFlagFaces = 8;

// A stored format reference as a combined index, or `none` when it names no format.
int16_t IndexFromStored(int32_t value, bool storesIDs, const FormatLists& lists, int16_t none)
{
    int16_t n = FormatCount(lists.global);
    int32_t total = int32_t(n) + lists.documentCount;
    if (value < 0)
        return (value == kNoHeadFormat || value == kNoBodyFormat) ? int16_t(value) : none;
    // With 3 global and 2 document formats, a stored 4 is kept, while a stored 5 is past the end
    // and gives none.
    if (!storesIDs)
        return value < total ? int16_t(value) : none;
    for (int16_t j = 0; j < n; ++j)
        if (FormatAt(lists.global, j)->id == value)
            return j;
    // Document formats are stored as a position above the base. With 3 global and 2 document
    // formats, base + 1 gives k = 1 and index 4, while base + 2 is out of range and ends in none.
    if (uint32_t(value) >= kLocalFormatBase) {
        uint32_t k = uint32_t(value) - kLocalFormatBase;
        if (k < uint32_t(lists.documentCount))
            return int16_t(n + int32_t(k));
    }
    return none;
}

// The reverse of IndexFromStored: negative values pass through unchanged, and with 3 global
// formats index 4 becomes base + 1. The global list must be as long as when the index was made, or
// references to document formats shift.
int32_t StoredFromIndex(int16_t index, bool storesIDs, const FormatLists& lists)
{
    if (!storesIDs || index < 0)
        return index;
    int16_t n = FormatCount(lists.global);
    if (index < n)
        return FormatAt(lists.global, index)->id;
    return int32_t(kLocalFormatBase + uint32_t(index - n));
}

// High byte first, whatever the host's byte order: 0x1234 is stored as 0x12, then 0x34.
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void PutU32(uint8_t* p, uint32_t v)
{
    PutU16(p, uint16_t(v >> 16));
    PutU16(p + 2, uint16_t(v));
}

// The settings groups, each field named once: the group copies and Equals go through them.
constexpr auto kTextSettings = std::make_tuple(&PageLayout::textFont, &PageLayout::textSize,
    &PageLayout::textFace, &PageLayout::browserFont, &PageLayout::browserSize, &PageLayout::browserFace,
    &PageLayout::headFormat, &PageLayout::bodyFormat);
constexpr auto kPageSettings = std::make_tuple(&PageLayout::leftMargin, &PageLayout::rightMargin,
    &PageLayout::topMargin, &PageLayout::bottomMargin, &PageLayout::marginsFlag);
constexpr auto kMarginSettings = std::make_tuple(&PageLayout::printTitle, &PageLayout::titleInHeader,
    &PageLayout::headerFont, &PageLayout::headerSize, &PageLayout::headerFace, &PageLayout::printPageNumbers,
    &PageLayout::pageNumbersInFooter, &PageLayout::pageNumberFont, &PageLayout::pageNumberSize,
    &PageLayout::pageNumberFace);
constexpr auto kTailSettings = std::make_tuple(&PageLayout::printScope, &PageLayout::printSelectionOnly);

template <typename Fields> void CopyFields(PageLayout& to, const PageLayout& from, const Fields& fields)
{
    std::apply([&](auto... field) { ((to.*field = from.*field), ...); }, fields);
}

template <typename Fields> bool SameFields(const PageLayout& a, const PageLayout& b, const Fields& fields)
{
    return std::apply([&](auto... field) { return ((a.*field == b.*field) && ...); }, fields);
}

} // namespace

void PageLayout::Read(
    const void* record, size_t size, bool storesIDs, const FormatLists& lists, const PageLayout* defaults)
{
    storesFormatIDs = storesIDs ? 1 : 0;
    uint16_t flags = 0;
    if (record && size >= kPageLayoutRecordSize) {
        qb::ByteReader r(record, size);
        r.skip(2);
        flags = r.u16();
    }
    // A null or short record left flags at 0 and so comes here too; either flag alone is enough
    // for the record to be read. With format ids and no defaults, the settings keep the values
    // they had.
    if (!(flags & (kFlagLayout | kFlagFaces))) {
        if (storesIDs) {
            if (defaults)
                CopyValues(*defaults);
            return;
        }
        Handle app = GetResource(FourCC("pref"), 200);
        if (app && *app && GetHandleSize(app) >= Size(kPageLayoutRecordSize)) {
            // Locked because the nested read works from a raw pointer into the block, which could
            // move while unlocked.
            HLock(app);
            Read(*app, size_t(GetHandleSize(app)), false, lists, nullptr);
            HUnlock(app);
        }
        storesFormatIDs = 0;
        return;
    }
    qb::ByteReader r(record, size);
    r.seek(4);
    textFont = r.s16();
    textSize = r.s16();
    browserFont = r.s16();
    browserSize = r.s16();
    int32_t head = r.s32();
    int32_t body = r.s32();
    leftMargin = r.s16();
    rightMargin = r.s16();
    topMargin = r.s16();
    bottomMargin = r.s16();
    marginsFlag = r.u8();
    printTitle = r.u8();
    titleInHeader = r.u8();
    r.skip(1);
    headerFont = r.s16();
    headerSize = r.s16();
    uint8_t storedHeaderFace = r.u8();
    printPageNumbers = r.u8();
    pageNumbersInFooter = r.u8();
    r.skip(1);
    pageNumberFont = r.s16();
    pageNumberSize = r.s16();
    printScope = r.s16();
    printSelectionOnly = r.u8();
    // A braced list is evaluated left to right, so the bytes arrive in stored order: text,
    // browser, page number.
    uint8_t faces[3] = { r.u8(), r.u8(), r.u8() };
    headerFace = storedHeaderFace;
    // A record with flag 4 alone gets plain faces for these three; the header face is taken either
    // way.
    bool withFaces = flags & kFlagFaces;
    textFace = withFaces ? faces[0] : 0;
    browserFace = withFaces ? faces[1] : 0;
    pageNumberFace = withFaces ? faces[2] : 0;
    headFormat = IndexFromStored(head, storesIDs, lists, kNoHeadFormat);
    bodyFormat = IndexFromStored(body, storesIDs, lists, kNoBodyFormat);
}

Handle PageLayout::Serialize(const FormatLists& lists) const
{
    Handle h = NewHandleOrThrow(Size(kPageLayoutRecordSize));
    auto* p = reinterpret_cast<uint8_t*>(*h);
    // Clears the unused bytes 31 and 39, which Read skips, so no stray memory ends up in the
    // record.
    std::memset(p, 0, kPageLayoutRecordSize);
    PutU16(p + 0, 1);
    // 12 is flags 4 and 8 together, so Read accepts the record and takes the three faces at its
    // end.
    PutU16(p + 2, 12);
    PutU16(p + 4, uint16_t(textFont));
    PutU16(p + 6, uint16_t(textSize));
    PutU16(p + 8, uint16_t(browserFont));
    PutU16(p + 10, uint16_t(browserSize));
    PutU32(p + 12, uint32_t(StoredFromIndex(headFormat, storesFormatIDs, lists)));
    PutU32(p + 16, uint32_t(StoredFromIndex(bodyFormat, storesFormatIDs, lists)));
    PutU16(p + 20, uint16_t(leftMargin));
    PutU16(p + 22, uint16_t(rightMargin));
    PutU16(p + 24, uint16_t(topMargin));
    PutU16(p + 26, uint16_t(bottomMargin));
    p[28] = marginsFlag;
    p[29] = printTitle;
    p[30] = titleInHeader;
    PutU16(p + 32, uint16_t(headerFont));
    PutU16(p + 34, uint16_t(headerSize));
    p[36] = headerFace;
    p[37] = printPageNumbers;
    p[38] = pageNumbersInFooter;
    PutU16(p + 40, uint16_t(pageNumberFont));
    PutU16(p + 42, uint16_t(pageNumberSize));
    PutU16(p + 44, uint16_t(printScope));
    p[46] = printSelectionOnly;
    p[47] = textFace;
    p[48] = browserFace;
    p[49] = pageNumberFace;
    return h;
}

void PageLayout::CopyTextSettings(const PageLayout& o) { CopyFields(*this, o, kTextSettings); }

void PageLayout::CopyPageSettings(const PageLayout& o) { CopyFields(*this, o, kPageSettings); }

void PageLayout::CopyMarginSettings(const PageLayout& o) { CopyFields(*this, o, kMarginSettings); }

void PageLayout::CopyTailSettings(const PageLayout& o) { CopyFields(*this, o, kTailSettings); }

// storesFormatIDs is in none of the groups, so the receiver keeps its own storage mode, unlike
// with Assign, and Equals ignores it.
void PageLayout::CopyValues(const PageLayout& o)
{
    CopyTextSettings(o);
    CopyPageSettings(o);
    CopyMarginSettings(o);
    CopyTailSettings(o);
}

bool PageLayout::Equals(const PageLayout& o) const
{
    return SameFields(*this, o, kTextSettings) && SameFields(*this, o, kPageSettings)
        && SameFields(*this, o, kMarginSettings) && SameFields(*this, o, kTailSettings);
}
