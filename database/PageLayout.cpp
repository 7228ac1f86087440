#include "database/PageLayout.h"

#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <cstring>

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
    if (!storesIDs)
        return value < total ? int16_t(value) : none;
    for (int16_t j = 0; j < n; ++j)
        if (FormatAt(lists.global, j)->id == value)
            return j;
    if (uint32_t(value) >= kLocalFormatBase) {
        uint32_t k = uint32_t(value) - kLocalFormatBase;
        if (k < uint32_t(lists.documentCount))
            return int16_t(n + int32_t(k));
    }
    return none;
}

int32_t StoredFromIndex(int16_t index, bool storesIDs, const FormatLists& lists)
{
    if (!storesIDs || index < 0)
        return index;
    int16_t n = FormatCount(lists.global);
    if (index < n)
        return FormatAt(lists.global, index)->id;
    return int32_t(kLocalFormatBase + uint32_t(index - n));
}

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
    if (!(flags & (kFlagLayout | kFlagFaces))) {
        if (storesIDs) {
            if (defaults)
                CopyValues(*defaults);
            return;
        }
        Handle app = GetResource(FourCC("pref"), 200);
        if (app && *app && GetHandleSize(app) >= Size(kPageLayoutRecordSize)) {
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
    uint8_t faces[3] = { r.u8(), r.u8(), r.u8() };
    headerFace = storedHeaderFace;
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
    std::memset(p, 0, kPageLayoutRecordSize);
    PutU16(p + 0, 1);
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

void PageLayout::CopyTextSettings(const PageLayout& o)
{
    textFont = o.textFont;
    textSize = o.textSize;
    textFace = o.textFace;
    browserFont = o.browserFont;
    browserSize = o.browserSize;
    browserFace = o.browserFace;
    headFormat = o.headFormat;
    bodyFormat = o.bodyFormat;
}

void PageLayout::CopyPageSettings(const PageLayout& o)
{
    leftMargin = o.leftMargin;
    rightMargin = o.rightMargin;
    topMargin = o.topMargin;
    bottomMargin = o.bottomMargin;
    marginsFlag = o.marginsFlag;
}

void PageLayout::CopyMarginSettings(const PageLayout& o)
{
    printTitle = o.printTitle;
    titleInHeader = o.titleInHeader;
    headerFont = o.headerFont;
    headerSize = o.headerSize;
    headerFace = o.headerFace;
    printPageNumbers = o.printPageNumbers;
    pageNumbersInFooter = o.pageNumbersInFooter;
    pageNumberFont = o.pageNumberFont;
    pageNumberSize = o.pageNumberSize;
    pageNumberFace = o.pageNumberFace;
}

void PageLayout::CopyTailSettings(const PageLayout& o)
{
    printScope = o.printScope;
    printSelectionOnly = o.printSelectionOnly;
}

void PageLayout::CopyValues(const PageLayout& o)
{
    CopyTextSettings(o);
    CopyPageSettings(o);
    CopyMarginSettings(o);
    CopyTailSettings(o);
}

bool PageLayout::Equals(const PageLayout& o) const
{
    const PageLayout& a = *this;
    return a.textFont == o.textFont && a.textSize == o.textSize && a.textFace == o.textFace
        && a.browserFont == o.browserFont && a.browserSize == o.browserSize && a.browserFace == o.browserFace
        && a.headFormat == o.headFormat && a.bodyFormat == o.bodyFormat && a.leftMargin == o.leftMargin
        && a.rightMargin == o.rightMargin && a.topMargin == o.topMargin && a.bottomMargin == o.bottomMargin
        && a.marginsFlag == o.marginsFlag && a.printTitle == o.printTitle
        && a.titleInHeader == o.titleInHeader && a.headerFont == o.headerFont && a.headerSize == o.headerSize
        && a.headerFace == o.headerFace && a.printPageNumbers == o.printPageNumbers
        && a.pageNumbersInFooter == o.pageNumbersInFooter && a.pageNumberFont == o.pageNumberFont
        && a.pageNumberSize == o.pageNumberSize && a.pageNumberFace == o.pageNumberFace
        && a.printScope == o.printScope && a.printSelectionOnly == o.printSelectionOnly;
}
