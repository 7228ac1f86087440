// URLs and the local files they name.
#include "platform/html/local_files.h"

#include <litehtml/url.h>

#include <glib.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <strings.h>

namespace qb::html {

// Converts between paths and file: URLs with GLib, resolves links through litehtml, and holds the
// checks a file passes before it is read. A typical load goes from ResolveURL to LocalPath, then
// InsideFolder, then ReadLocalFile. The functions keep no state, and failure shows as an empty
// string or false rather than an error code.
std::string FileURL(const std::string& path)
{
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}

std::string ResolveURL(const std::string& base, const std::string& link)
{
    if (base.empty())
        return link;
    return litehtml::resolve(litehtml::url(base), litehtml::url(link)).string();
}

std::string WithoutFragment(const std::string& url)
{
    size_t hash = url.find('#');
    return hash == std::string::npos ? url : url.substr(0, hash);
}

std::string FragmentOf(const std::string& url)
{
    size_t hash = url.find('#');
    return hash == std::string::npos ? std::string() : url.substr(hash + 1);
}

std::string LocalPath(const std::string& url)
{
    std::string bare = WithoutFragment(url);
    size_t query = bare.find('?');
    if (query != std::string::npos)
        bare.resize(query);
    if (g_ascii_strncasecmp(bare.c_str(), "file:", 5) != 0)
        return {};
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(bare.c_str(), &host, nullptr);
    std::string out;
    if (path && (!host || g_ascii_strcasecmp(host, "localhost") == 0))
        out = path;
    g_free(path);
    g_free(host);
    return out;
}

std::string FolderOf(const std::string& path)
{
    gchar* dir = g_path_get_dirname(path.c_str());
    std::string out = dir;
    g_free(dir);
    return out;
}

bool InsideFolder(const std::string& path, const std::string& folder)
{
    char p[PATH_MAX], f[PATH_MAX];
    // realpath fails on a path that does not exist, so a missing file counts as outside.
    if (!realpath(path.c_str(), p) || !realpath(folder.c_str(), f))
        return false;
    std::string sp = p, sf = f;
    if (sf.back() != '/')
        sf += '/';
    return sp.compare(0, sf.size(), sf) == 0;
}

bool IsHTMLFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a folder, as in /site.d/page.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    const char* ext = path.c_str() + dot + 1;
    return strcasecmp(ext, "html") == 0 || strcasecmp(ext, "htm") == 0;
}

bool ReadLocalFile(const std::string& path, std::string& out, size_t maxBytes)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > maxBytes)
        return false;
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    return out.size() <= maxBytes;
}

} // namespace qb::html
