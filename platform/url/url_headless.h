// Test API of URL launching and the file manager on the headless backend, in the style of
// platform/backend/headless.h: nothing is launched; what would have been is recorded.
#pragma once

#include <string>
#include <vector>

namespace qb::headless {

std::vector<std::string> LaunchedURLs(); // by ICLaunchURL and qb::url::LaunchURL
std::vector<std::string> OpenedDocuments(); // paths given to their default application
std::vector<std::string> RevealedItems(); // paths shown in the file manager
void ResetLaunches();

} // namespace qb::headless
