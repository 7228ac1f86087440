// The stored records of the preferences file: the 62-byte settings record ('pref' 401 and
// 400), read group by group as its flags allow with the application's defaults for the rest,
// and the database locations ('DBLO' 400). Every count and alias length is checked; a damaged
// location is skipped.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace prefrecords {

constexpr size_t kSettingsSize = 62;
constexpr int16_t kSettingsVersion = 22;
constexpr int16_t kSettingsFlags = 31;
constexpr int16_t kFirstFlaggedVersion = 12; // older records count as having no flags
constexpr int16_t kLocationsVersion = 22;
constexpr int16_t kLocationsFlags = 14;
constexpr int16_t kHiddenFlagVersion = 21; // the hidden mark is read from this version on
constexpr size_t kAliasHeaderSize = 6; // an alias record's type and its own size field

struct Settings {
    // Group 1.
    uint16_t reserved = 0; // kept to be written back
    uint8_t saveOnSuspend = 0;
    uint8_t escapeCloses = 0;
    uint8_t plainZoom = 0;
    uint16_t reserved2 = 0;
    uint8_t fontMenuListsFonts = 0;
    int16_t rulerUnits = 0;
    uint8_t smartCutAndPaste = 0;
    OSType exportType = 0;
    OSType exportCreator = 0;
    // Group 2.
    int16_t findDialogTop = 0;
    int16_t findDialogLeft = 0;
    int16_t findScope = 0;
    uint8_t findMatchCase = 0;
    uint8_t findWholeWords = 0;
    uint8_t paletteShown = 0;
    int16_t paletteRect[4] = { 0, 0, 0, 0 }; // top, left, bottom, right
    int16_t backgroundPattern = 0;
    uint8_t wordServicesSelectionOnly = 0;
    uint8_t paletteFloatsOverAll = 0;
    // Group 3.
    int16_t browserFont = 0;
    int16_t browserSize = 0;
    uint8_t liveScrolling = 0;
    // Group 4.
    uint8_t exportOption = 0;
    // Always 1 once read.
    uint8_t alwaysOn = 1;
};

// Takes each group from `record` when its flags allow it, else from `defaults` (the
// application's record of the same layout). A record shorter than the layout counts as
// missing. False when `defaults` is short.
bool ReadSettings(
    const uint8_t* record, size_t size, const uint8_t* defaults, size_t defaultsSize, Settings& out);
std::vector<uint8_t> WriteSettings(const Settings& settings);

struct Location {
    uint8_t open = 0;
    uint8_t pinned = 0;
    uint8_t active = 0;
    uint8_t hidden = 0;
    uint8_t isRow = 0; // open or pinned
    std::vector<uint8_t> alias; // the note file's alias record
};

// The entries of a 'DBLO' record in order. False when the record counts as missing (short,
// a negative count, or flags without 2, 4 or 8). Entries whose alias is not a readable alias
// record are skipped (counted in `skipped`); a length that leaves the record ends the reading.
bool ReadLocations(const uint8_t* record, size_t size, std::vector<Location>& out, size_t* skipped = nullptr);
std::vector<uint8_t> WriteLocations(const std::vector<Location>& locations);

// Whether bytes hold one readable alias record whose own size field matches them.
bool IsReadableAlias(const uint8_t* bytes, size_t size);

} // namespace prefrecords
