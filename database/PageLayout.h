// The text and print settings of a document: one default in the preferences, one copy in
// each note file, stored as the 50-byte "Prefs 2.1" record.
#pragma once

#include "database/Formats.h"

#include <cstddef>
#include <cstdint>

constexpr size_t kPageLayoutRecordSize = 50;
constexpr uint32_t kLocalFormatBase = FourCC("LOC0");

// The format lists that format references of a stored layout are resolved against.
struct FormatLists {
    FormatList global = nullptr;
    int16_t documentCount = 0;
};

struct PageLayout {
    uint8_t storesFormatIDs = 0;
    int16_t textFont = 1, textSize = 12;
    uint8_t textFace = 0;
    int16_t browserFont = 1, browserSize = 12;
    uint8_t browserFace = 0;
    int16_t headFormat = kNoHeadFormat;
    int16_t bodyFormat = kNoBodyFormat;
    int16_t leftMargin = 72, rightMargin = 72, topMargin = 72, bottomMargin = 72;
    uint8_t marginsFlag = 0;
    uint8_t printTitle = 1;
    uint8_t titleInHeader = 1;
    int16_t headerFont = 1, headerSize = 10;
    uint8_t headerFace = 1;
    uint8_t printPageNumbers = 1;
    uint8_t pageNumbersInFooter = 1;
    int16_t pageNumberFont = 1, pageNumberSize = 9;
    uint8_t pageNumberFace = 0;
    int16_t printScope = 0;
    uint8_t printSelectionOnly = 0;

    // Builds the layout from a record (may be null). A missing or short record, or one
    // without flag 4 or 8, gives the defaults: with format ids `defaults` (the preferences'
    // layout), else the application's 'pref' 200. Format references that name no format
    // become none.
    void Read(const void* record, size_t size, bool storesIDs, const FormatLists& lists,
        const PageLayout* defaults);
    // The 50-byte record; the caller owns it.
    Handle Serialize(const FormatLists& lists) const;

    void Assign(const PageLayout& other) { *this = other; }
    void CopyValues(const PageLayout& other);
    void CopyTextSettings(const PageLayout& other);
    void CopyPageSettings(const PageLayout& other);
    void CopyMarginSettings(const PageLayout& other);
    void CopyTailSettings(const PageLayout& other);
    bool Equals(const PageLayout& other) const;
};
