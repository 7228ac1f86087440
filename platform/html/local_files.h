// URLs of the HTML renderer and the local files they name: resolving links against a page,
// turning file: URLs into paths, and the test that keeps loads inside the page's folder.
#pragma once

#include <cstddef>
#include <string>

namespace qb::html {

std::string FileURL(const std::string& path); // empty for a path that is not absolute
// `link` resolved against the page URL `base`.
std::string ResolveURL(const std::string& base, const std::string& link);
// The URL without its "#" part, and that part (empty when there is none).
std::string WithoutFragment(const std::string& url);
std::string FragmentOf(const std::string& url);
// The path of a file: URL on this machine (no host, or "localhost"); empty for anything else.
std::string LocalPath(const std::string& url);
// The folder holding a path.
std::string FolderOf(const std::string& path);
// Both paths resolved (links followed): the file lies in the folder or below it.
bool InsideFolder(const std::string& path, const std::string& folder);
// A regular file named .htm or .html.
bool IsHTMLFile(const std::string& path);
// The bytes of a regular file of at most maxBytes; false otherwise.
bool ReadLocalFile(const std::string& path, std::string& out, size_t maxBytes);

} // namespace qb::html
