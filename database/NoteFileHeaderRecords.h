// The note file's small fixed records: the version ('ZVER' 500), the window state and dates
// ("General Prefs", 'ZPRF' 500), tab records ('ZTAB'), page view states of earlier versions
// ('ZPIF'), the password check value ('ZPWD' 500) and the clean-close mark ('ZCLO' 500). Readers
// check every length and count; a record they cannot use counts as missing.
#pragma once

#include "database/Page.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace noterec {

constexpr int16_t kWrittenVersion = 520;

// True when a record's compatibility flags carry one of the flags a reader needs.
constexpr bool IsCompatible(uint16_t flags) { return (flags & (2 | 4 | 8 | 16)) != 0; }

struct DBVersion {
    int16_t version = kWrittenVersion;
    int16_t flags = 16;
    int16_t helpVersion = 0; // of the cached help tree, 0 when there is none
};
bool ReadDBVersion(const void* data, size_t length, DBVersion& out);
std::vector<uint8_t> WriteDBVersion(const DBVersion& v);

struct Rect16 {
    int16_t top, left, bottom, right;
};

struct GeneralPrefs {
    uint32_t creationDate = 0;
    uint32_t modificationDate = 0;
    Rect16 windowRect { 50, 50, 350, 480 };
    Rect16 zoomRect { 50, 10, 470, 500 };
    int16_t spareValueA = 100;
    int16_t spareValueB = 100;
    uint8_t spareFlag = 0;
    uint8_t browserShown = 1;
    uint8_t rulerShown = 1;
    int16_t browserWidth = 180;
    uint8_t encrypted = 0;
    uint8_t textOption = 0;
    uint8_t pictureZoom = 0;
    uint8_t movieZoom = 0;
};
constexpr int16_t kMaxBrowserWidth = 500;
constexpr size_t kGeneralPrefsSize = 46;
// Fills the fields the record's version carries, leaving the others; false (nothing changed)
// when the record is incompatible or shorter than its version needs.
bool ReadGeneralPrefs(const void* data, size_t length, GeneralPrefs& inout);
std::vector<uint8_t> WriteGeneralPrefs(const GeneralPrefs& prefs);

// A tab record in its in-memory form (s16 count, s16 default interval, count x s16 positions),
// from a stored 'ZTAB' (with its version and flags first). A missing, incompatible or
// malformed record, or an interval below 1, gives the default {0 tabs, interval 30}.
std::vector<uint8_t> ReadTabRecord(const void* data, size_t length);
std::vector<uint8_t> DefaultTabRecord();
// The stored form of an in-memory tab record; an empty vector when it is malformed.
std::vector<uint8_t> WriteTabRecord(const void* tabs, size_t length);

// A page's view state from an earlier version's 'ZPIF'; false (out unchanged) when unusable.
bool ReadPageViewState(const void* data, size_t length, PageViewState& out);

// 'ZPWD' 500: the password check value.
bool ReadPasswordCheck(const void* data, size_t length, uint32_t& out);
std::vector<uint8_t> WritePasswordCheck(uint32_t check);

// 'ZCLO' 500: four zero bytes.
std::vector<uint8_t> CleanCloseMark();

} // namespace noterec
