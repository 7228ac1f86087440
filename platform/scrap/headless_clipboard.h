// Test API of the in-process clipboard that stands for the system clipboard when the backend
// is headless: another program taking the clipboard with its own data, another program reading
// what we offer, and what a clipboard manager stored.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qb::scrap::headless {

using Contents = std::vector<std::pair<std::string, std::vector<uint8_t>>>; // target, bytes

// Another program owns the clipboard from now on with these targets (none: it cleared it).
void SetForeignContents(const Contents& contents);
// The targets we offer now (none while another program owns the clipboard).
std::vector<std::string> OfferedTargets();
// What another program gets for one of our targets; false when it is not offered or fails.
bool ReadOffered(const std::string& target, std::vector<uint8_t>& out);
// What the last CallInScrapPromises handed to the clipboard manager.
Contents StoredContents();

} // namespace qb::scrap::headless
