// The stored forms of dialogs and alerts: "DLOG", "ALRT", "DITL" and the colour tables
// ("dctb", "actb"). Readers check every length against the bytes they are given; the DITL
// writer makes item lists in memory (for NewDialog and the standard alerts).
#pragma once

#include "platform/base/types.h"

#include <optional>
#include <string>
#include <vector>

namespace qb::dialogs {

struct DLOGTemplate {
    Rect bounds;
    SInt16 procID = 0;
    bool visible = false;
    bool goAway = false;
    SInt32 refCon = 0;
    SInt16 itemsID = 0;
    std::string title; // Roman bytes
    UInt16 position = 0; // the optional positioning word after the title (0 when absent)
};

struct ALRTTemplate {
    Rect bounds;
    SInt16 itemsID = 0;
    UInt16 stages = 0; // four nibbles, stage 1 lowest: bit 3 bold item 2, bit 2 drawn, bits 0-1 beeps
    UInt16 position = 0;
};

struct DITLItem {
    Rect rect;
    UInt8 type = 0; // kind in bits 0-6, bit 7 disabled
    std::string data; // text, or the big-endian resource ID of icon, picture and resource controls
};

std::optional<DLOGTemplate> ParseDLOG(const uint8_t* data, size_t size);
std::optional<ALRTTemplate> ParseALRT(const uint8_t* data, size_t size);
// Every item or nothing: a list whose items run past the end is refused.
std::optional<std::vector<DITLItem>> ParseDITL(const uint8_t* data, size_t size);
std::vector<uint8_t> WriteDITL(const std::vector<DITLItem>& items);

// Entry `part` of a window-style colour table ({seed, flags, count - 1, {value, RGB}...}).
// Part 0 is the content colour.
std::optional<RGBColor> ColorTableEntry(const uint8_t* data, size_t size, SInt16 part);

// A resource ID as item data (two bytes, big-endian) and back (-1 when the data is short).
std::string ItemResID(SInt16 id);
SInt16 ResIDOfItem(const DITLItem& item);

} // namespace qb::dialogs
