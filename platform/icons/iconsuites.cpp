// Icon suites, and the plain ("ICON", "ICN#") and small ("SICN") icon plotting calls.
#include "platform/icons/icons.h"

#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <cstring>

namespace qb::icons {

namespace {

// Keeps icon family members in a suite handle, then chooses, decodes and plots the one that suits
// a rectangle. The magic number here marks a handle as a suite, and SuiteOf tests it before the
// contents are used. Plotting and region calls get pixels from SuitePixels and pass them to
// PlotPixels or MaskRegionOf. Plain and small icon handles bypass suites and go straight to the
// decoders. A suite stores the member handles it is given, not copies of their data.
constexpr uint32_t kSuiteMagic = 0x51424953; // 'QBIS'

struct Member {
    ResType type;
    bool large;
    int depth;
};
// The order carries meaning: large members at 0-2, small at 3-5, each group starting with its
// one-bit list and rising in depth. DecodeSize computes indices from this layout, and kSelectors
// and SuiteData::members use the same positions, so they must change together.
constexpr Member kMembers[] = {
    { FourCC("ICN#"), true, 1 },
    { FourCC("icl4"), true, 4 },
    { FourCC("icl8"), true, 8 },
    { FourCC("ics#"), false, 1 },
    { FourCC("ics4"), false, 4 },
    { FourCC("ics8"), false, 8 },
};
constexpr int kMemberCount = 6;

constexpr IconSelectorValue kSelectors[kMemberCount] = { kSelectorLarge1Bit, kSelectorLarge4Bit,
    kSelectorLarge8Bit, kSelectorSmall1Bit, kSelectorSmall4Bit, kSelectorSmall8Bit };

// NewIconSuite copies this into a handle as raw bytes, so it must stay trivially copyable.
struct SuiteData {
    uint32_t magic = kSuiteMagic;
    int16_t label = 0;
    Handle members[kMemberCount] = {};
};

// Gives null for anything that is not a suite. The size is tested before the magic is read, so a
// short block is not read past its end. The result points into the handle's block, so fetch it
// again after a call that may move memory.
SuiteData* SuiteOf(IconSuiteRef ref)
{
    if (!ref || !qb::memory::IsValidHandle(ref) || !*ref || GetHandleSize(ref) < Size(sizeof(SuiteData)))
        return nullptr;
    auto* s = reinterpret_cast<SuiteData*>(*ref);
    return s->magic == kSuiteMagic ? s : nullptr;
}

int MemberIndex(ResType type)
{
    for (int i = 0; i < kMemberCount; ++i)
        if (kMembers[i].type == type)
            return i;
    return -1;
}

// Writes size only on success, so callers start it at 0. The pointer is borrowed from the handle
// and lasts only while the block stays put.
const uint8_t* DataOf(Handle h, size_t& size)
{
    if (!h || !*h)
        return nullptr;
    size = size_t(GetHandleSize(h));
    return reinterpret_cast<const uint8_t*>(*h);
}

// Decodes one size of a suite: the deepest colour member masked by the list, else the list.
bool DecodeSize(const SuiteData& s, bool large, IconPixels& out)
{
    // The group's list sits at base and its colour members above it. For small icons base is 3, so
    // the loop tries 5 (8-bit), then 4 (4-bit), and the list at 3 is the last resort. A member
    // that is absent or fails to decode just passes the turn on.
    int base = large ? 0 : 3;
    int dim = large ? 32 : 16;
    size_t maskSize = 0;
    const uint8_t* mask = DataOf(s.members[base], maskSize);
    for (int i = base + 2; i > base; --i) {
        size_t size = 0;
        const uint8_t* data = DataOf(s.members[i], size);
        if (data && DecodeDeepIcon(data, size, dim, kMembers[i].depth, mask, maskSize, out))
            return true;
    }
    return mask && DecodeIconList(mask, maskSize, dim, out);
}

} // namespace

bool SuitePixels(IconSuiteRef suite, int width, int height, IconPixels& out)
{
    out = {};
    const SuiteData* s = SuiteOf(suite);
    if (!s)
        return false;
    // The shorter side decides: 32 x 32 prefers the large members, 40 x 20 the small ones. If that
    // size yields nothing the other is tried, and plotting scales it to the rectangle.
    bool large = std::min(width, height) >= 32;
    return DecodeSize(*s, large, out) || DecodeSize(*s, !large, out);
}

} // namespace qb::icons

using namespace qb::icons;

OSErr NewIconSuite(IconSuiteRef* theIconSuite)
{
    if (!theIconSuite)
        return paramErr;
    *theIconSuite = nullptr;
    Handle h = NewHandleClear(Size(sizeof(SuiteData)));
    if (!h)
        return memFullErr;
    // A zeroed block does not pass SuiteOf; copying in a default SuiteData supplies the magic.
    SuiteData fresh;
    std::memcpy(*h, &fresh, sizeof fresh);
    *theIconSuite = h;
    return noErr;
}

OSErr AddIconToSuite(Handle theIconData, IconSuiteRef theSuite, ResType theType)
{
    SuiteData* s = SuiteOf(theSuite);
    int i = MemberIndex(theType);
    if (!s || i < 0)
        return paramErr;
    // A handle already in the slot is overwritten, not disposed of, so the caller stays in charge
    // of the old one. Passing null empties the slot.
    s->members[i] = theIconData;
    return noErr;
}

OSErr GetIconFromSuite(Handle* theIconData, IconSuiteRef theSuite, ResType theType)
{
    // Cleared ahead of the checks, so the caller sees null on every failure.
    if (theIconData)
        *theIconData = nullptr;
    SuiteData* s = SuiteOf(theSuite);
    int i = MemberIndex(theType);
    if (!s || i < 0 || !theIconData)
        return paramErr;
    *theIconData = s->members[i];
    return s->members[i] ? OSErr(noErr) : OSErr(noSuchIconErr);
}

OSErr GetIconSuite(IconSuiteRef* theIconSuite, SInt16 theResID, IconSelectorValue selector)
{
    OSErr err = NewIconSuite(theIconSuite);
    if (err != noErr)
        return err;
    bool any = false;
    for (int i = 0; i < kMemberCount; ++i) {
        if (!(selector & kSelectors[i]))
            continue;
        // A missing member is skipped; only finding none at all is an error. AddIconToSuite looks
        // the suite up afresh each time, so no pointer into it is held while resources load.
        if (Handle h = GetResource(kMembers[i].type, theResID)) {
            AddIconToSuite(h, *theIconSuite, kMembers[i].type);
            any = true;
        }
    }
    if (!any) {
        DisposeIconSuite(*theIconSuite, false);
        *theIconSuite = nullptr;
        return resNotFound;
    }
    return noErr;
}

OSErr DisposeIconSuite(IconSuiteRef theIconSuite, Boolean disposeData)
{
    SuiteData* s = SuiteOf(theIconSuite);
    if (!s)
        return paramErr;
    // Handles flagged as resources belong to the resource manager, so only the others are disposed
    // of.
    if (disposeData)
        for (Handle h : s->members)
            if (h && !(HGetState(h) & kHandleIsResourceMask))
                DisposeHandle(h);
    // Without the magic the block no longer counts as a suite, even before its memory is reused.
    s->magic = 0;
    DisposeHandle(theIconSuite);
    return noErr;
}

OSErr SetSuiteLabel(IconSuiteRef theSuite, SInt16 theLabel)
{
    SuiteData* s = SuiteOf(theSuite);
    if (!s || theLabel < 0 || theLabel > 7)
        return paramErr;
    s->label = theLabel;
    return noErr;
}

SInt16 GetSuiteLabel(IconSuiteRef theSuite)
{
    SuiteData* s = SuiteOf(theSuite);
    return s ? s->label : 0;
}

// The rectangle's size picks the member before alignment is applied. A label sits in bits 8-11 of
// the transform, so suite label 3 with kTransformSelected gives 0x4300.
OSErr PlotIconSuite(
    const Rect* theRect, IconAlignmentType align, IconTransformType transform, IconSuiteRef theIconSuite)
{
    const SuiteData* s = SuiteOf(theIconSuite);
    if (!theRect || !s)
        return paramErr;
    IconPixels px;
    if (!SuitePixels(theIconSuite, theRect->right - theRect->left, theRect->bottom - theRect->top, px))
        return noSuchIconErr;
    // The suite's label applies unless the transform names one.
    if (!(transform & 0x0F00) && s->label)
        transform = IconTransformType(transform | (s->label << 8));
    return PlotPixels(*theRect, align, transform, px);
}

OSErr PlotIconID(const Rect* theRect, IconAlignmentType align, IconTransformType transform, SInt16 theResID)
{
    IconSuiteRef suite = nullptr;
    OSErr err = GetIconSuite(&suite, theResID, kSelectorAllAvailableData);
    if (err != noErr)
        return err;
    err = PlotIconSuite(theRect, align, transform, suite);
    // The suite is temporary and its members are resources, so only the suite itself goes.
    DisposeIconSuite(suite, false);
    return err;
}

OSErr IconSuiteToRgn(
    RgnHandle theRgn, const Rect* iconRect, IconAlignmentType align, IconSuiteRef theIconSuite)
{
    IconPixels px;
    if (!theRgn || !iconRect)
        return paramErr;
    // A failed lookup, including a handle that is not a suite, empties the region so that no
    // earlier outline survives in it.
    if (!SuitePixels(theIconSuite, iconRect->right - iconRect->left, iconRect->bottom - iconRect->top, px)) {
        SetEmptyRgn(theRgn);
        return noSuchIconErr;
    }
    return MaskRegionOf(px, *iconRect, align, theRgn);
}

// Builds the mask region anew for each test, so testPt must be in the same coordinates as
// iconRect. A null rectangle, a bad suite or a failed allocation counts as a miss.
Boolean PtInIconSuite(Point testPt, const Rect* iconRect, IconAlignmentType align, IconSuiteRef theIconSuite)
{
    RgnHandle rgn = NewRgn();
    if (!rgn)
        return false;
    bool hit = IconSuiteToRgn(rgn, iconRect, align, theIconSuite) == noErr && PtInRgn(testPt, rgn);
    DisposeRgn(rgn);
    return hit;
}

Handle GetIcon(SInt16 iconID) { return GetResource(FourCC("ICON"), iconID); }

namespace {

// An "ICON" draws opaque: set bits black, clear bits white.
bool DecodeOpaqueIcon(Handle h, IconPixels& out)
{
    size_t size = 0;
    const uint8_t* data = DataOf(h, size);
    if (!data || !DecodeOneBitIcon(data, size, 32, 0, out))
        return false;
    // DecodeOneBitIcon leaves clear bits with alpha 0; making those opaque white gives a solid
    // square, which plots without a mask region.
    for (uint32_t& p : out.argb)
        p = (p >> 24) ? p : 0xFFFFFFFFu;
    return true;
}

} // namespace

void PlotIcon(const Rect* theRect, Handle theIcon)
{
    IconPixels px;
    if (theRect && DecodeOpaqueIcon(theIcon, px))
        PlotPixels(*theRect, kAlignNone, kTransformNone, px);
}

OSErr PlotIconHandle(
    const Rect* theRect, IconAlignmentType align, IconTransformType transform, Handle theIcon)
{
    size_t size = 0;
    const uint8_t* data = DataOf(theIcon, size);
    if (!theRect || !data)
        return paramErr;
    IconPixels px;
    // Length tells the formats apart: 256 bytes or more is read as an image with its mask,
    // anything shorter as a plain icon.
    bool ok = size >= kLargeListBytes ? DecodeIconList(data, size, 32, px) : DecodeOpaqueIcon(theIcon, px);
    return ok ? PlotPixels(*theRect, align, transform, px) : OSErr(noSuchIconErr);
}

OSErr PlotSICNHandle(
    const Rect* theRect, IconAlignmentType align, IconTransformType transform, Handle theSICN)
{
    size_t size = 0;
    const uint8_t* data = DataOf(theSICN, size);
    if (!theRect || !data)
        return paramErr;
    // Passing exactly two entries, 64 bytes, keeps the decoder to the first image and its mask
    // however long the list is.
    IconPixels px;
    // A second entry is the first one's mask; a lone entry is its own mask.
    bool ok = CountSICN(size) >= 2 ? DecodeIconList(data, 2 * kSICNBytes, 16, px)
                                   : DecodeOneBitIcon(data, size, 16, 0, px);
    return ok ? PlotPixels(*theRect, align, transform, px) : OSErr(noSuchIconErr);
}
