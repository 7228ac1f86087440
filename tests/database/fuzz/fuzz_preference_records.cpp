// Arbitrary bytes through the readers of the preferences file's records: the settings record
// (the bytes as the file's record and as the defaults) and the database locations, whose
// written form must read back the same.
#include "database/PreferenceRecords.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prefrecords::Settings defaults;
    std::vector<uint8_t> defaultBytes = prefrecords::WriteSettings(defaults);
    prefrecords::Settings s;
    if (!prefrecords::ReadSettings(data, size, defaultBytes.data(), defaultBytes.size(), s)
        || s.alwaysOn != 1)
        std::abort();
    if (prefrecords::ReadSettings(defaultBytes.data(), defaultBytes.size(), data, size, s)
        && size < prefrecords::kSettingsSize)
        std::abort();
    if (prefrecords::WriteSettings(s).size() != prefrecords::kSettingsSize)
        std::abort();

    std::vector<prefrecords::Location> locations;
    size_t skipped = 0;
    if (!prefrecords::ReadLocations(data, size, locations, &skipped))
        return 0;
    for (const prefrecords::Location& loc : locations)
        if (!prefrecords::IsReadableAlias(loc.alias.data(), loc.alias.size())
            || loc.isRow != (loc.open || loc.pinned))
            std::abort();
    std::vector<uint8_t> written = prefrecords::WriteLocations(locations);
    std::vector<prefrecords::Location> again;
    if (!prefrecords::ReadLocations(written.data(), written.size(), again, &skipped) || skipped != 0
        || again.size() != locations.size())
        std::abort();
    for (size_t i = 0; i < again.size(); ++i)
        if (again[i].alias != locations[i].alias || again[i].hidden != locations[i].hidden)
            std::abort();
    return 0;
}
