// The persisted table of font family numbers <-> family names, resolved to installed
// fontconfig families. Numbers never change once given: 0 and 1 are the system and application
// fonts, the classic numbers name metric-alike installed fonts, and every other family gets a
// number from 1024 up in first-seen order, saved at once in the table file.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qb::fonts {

class FontTable {
public:
    struct Entry {
        SInt16 number = 0;
        std::string name; // Roman bytes
        std::string renderFamily; // installed family (UTF-8)
        TextEncoding encoding = 0;
    };

    static FontTable& Get();

    // Number of a family name (case-insensitive), giving a new number to an installed family
    // seen for the first time; 0 when no font bears the name (or it is the system font's).
    SInt16 NumberForName(const std::string& romanName);
    // The entry of a number, or null.
    const Entry* Find(SInt16 number);
    // The entry drawn for a number: unknown numbers draw the application font.
    const Entry& Resolve(SInt16 number);
    std::vector<Entry> Installed();

    void SetSystemFamily(const std::string& family);
    void SetApplicationFamily(const std::string& family);
    void Reload();
    std::string Path() const;
    // Changes whenever a resolution may have changed (strikes built before are stale).
    uint32_t Generation() const { return generation_; }
    // Grows when a number is given to a family (which changes what that number resolves to).
    size_t EntryCount() const { return entries_.size(); }

private:
    FontTable();
    void Load();
    bool Save() const;
    void AddFixedEntries();
    // Makes `family` the one `current` names (unless it came from the settings file, is empty or
    // stays the same): the fixed entries again, the assigned ones kept.
    void ReplaceFamily(bool fromFile, std::string& current, const std::string& family);
    SInt16 Assign(const std::string& romanName, const std::string& family);
    const std::vector<std::string>& InstalledNames(); // UTF-8 family names, sorted
    std::string InstalledMatch(const std::string& utf8) const; // exact installed name or ""
    std::string AliasFor(const std::string& utf8) const; // a metric-alike installed family

    std::vector<Entry> entries_; // by number
    std::unordered_map<std::string, SInt16> byName_; // folded name -> number
    std::vector<std::string> installed_;
    std::unordered_map<std::string, std::string> installedFolded_;
    bool installedLoaded_ = false;
    std::string systemFamily_;
    std::string appFamily_;
    bool systemFromFile_ = false;
    bool appFromFile_ = false;
    SInt16 nextNumber_ = 1024;
    uint32_t generation_ = 1;
};

// Roman bytes <-> UTF-8 for family names (characters outside Roman make the name unusable).
std::string RomanToUtf8(const std::string& roman);
bool Utf8ToRoman(const std::string& utf8, std::string& roman);
std::string FoldName(const std::string& roman);

} // namespace qb::fonts
