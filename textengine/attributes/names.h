// The four-character value names that the attribute tags and the lossless flavors share:
// underline kinds, justification, direction, bottom borders, leading modes, tab alignments and
// tab leaders.
#pragma once

#include "platform/base/types.h"

// Underline kinds 0..8.
inline constexpr OSType kSteUnderlineNames[] = { FourCC("deft"), FourCC("word"), FourCC("dubl"),
    FourCC(".   "), FourCC("-   "), FourCC(".-  "), FourCC("..- "), FourCC("thck"), FourCC("wave") };
// Justification -2..3.
inline constexpr OSType kSteJustificationNames[]
    = { FourCC("left"), FourCC("rght"), FourCC("deft"), FourCC("cent"), FourCC("full"), FourCC("decm") };
constexpr SInt32 kSteJustificationFirst = -2;
// Direction -1..1.
inline constexpr OSType kSteDirectionNames[] = { FourCC("R->L"), FourCC("L->R"), FourCC("deft") };
constexpr SInt32 kSteDirectionFirst = -1;
// Bottom border 0..3.
inline constexpr OSType kSteBorderNames[]
    = { FourCC("NONE"), FourCC("SLDL"), FourCC("DTDL"), FourCC("THKL") };

constexpr OSType kSteLeadingRelative = FourCC("rele");
constexpr OSType kSteLeadingAbsoluteName = FourCC("abso");
constexpr OSType kSteLeadingAtLeastName = FourCC("atle");

// Tab alignment names and kinds.
struct SteTabKindName {
    SInt8 kind;
    OSType name;
};
inline constexpr SteTabKindName kSteTabKindNames[]
    = { { -2, FourCC("left") }, { -1, FourCC("rght") }, { 1, FourCC("cent") }, { 3, FourCC("decm") } };

struct SteLeaderName {
    UInt8 leader;
    OSType name;
};
inline constexpr SteLeaderName kSteLeaderNames[]
    = { { '-', FourCC("HYPH") }, { '.', FourCC("DOTS") }, { '=', FourCC("=   ") }, { '_', FourCC("UNDL") } };
constexpr OSType kSteNoLeaderName = FourCC("NONE");

// The index of a name in a table, or -1.
template <size_t N> constexpr SInt32 SteNameIndex(const OSType (&names)[N], OSType name)
{
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return SInt32(i);
    return -1;
}
