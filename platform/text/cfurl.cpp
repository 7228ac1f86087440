/*
 * Builds, edits and takes apart URLs stored as one escaped UTF-8 text. Creation checks the text,
 * resolves a relative one against its base and rewrites local file URLs to one standard form. The
 * component calls then take one of two routes: a local file URL becomes a plain path, is edited
 * and turned back, while another URL is parsed by GLib, changed in its path only and joined again.
 * New URLs come from NewURL with a count of 1, for the caller to release.
 */
#include "platform/text/cfurl.h"

#include "platform/text/cfobject.h"
#include "platform/text/utf.h"

#include <glib.h>

#include <cstring>
#include <memory>
#include <new>

// The cached string is immortal, so CFRelease would not free it; it has to be deleted directly. It
// is null if nobody asked for it.
OpaqueCFURL::~OpaqueCFURL() { delete string; }

namespace {

struct GFreer {
    void operator()(void* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreer>;

struct GUriUnref {
    void operator()(GUri* u) const { g_uri_unref(u); }
};

CFURLRef NewURL(std::string text)
{
    auto* u = new (std::nothrow) OpaqueCFURL;
    if (!u)
        return nullptr;
    u->text = std::move(text);
    return u;
}

bool HasBadBytes(std::string_view s)
{
    // Reading as unsigned char matters: as negative chars, UTF-8 bytes from 0x80 up would pass for
    // control characters.
    for (unsigned char c : s)
        if (c <= 0x20 || c == 0x7F)
            return true;
    return !qb::text::IsValidUTF8(s);
}

bool IsFileScheme(const std::string& text)
{
    // GLib gives the scheme in lower case, so "FILE:" matches too.
    const char* scheme = g_uri_peek_scheme(text.c_str()); // interned: not freed
    return scheme && std::strcmp(scheme, "file") == 0;
}

// The local path of a file URL, or false.
bool LocalPath(const std::string& text, std::string& path)
{
    if (!IsFileScheme(text))
        return false;
    char* host = nullptr;
    GString_ p(g_filename_from_uri(text.c_str(), &host, nullptr));
    GString_ hostHolder(host);
    // Only an absent or empty host or "localhost" means this machine; a file URL naming another
    // host has no local path.
    if (!p || (host && host[0] && std::strcmp(host, "localhost") != 0))
        return false;
    path = p.get();
    return true;
}

std::string TrimSlashes(std::string path)
{
    // The size test keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string FileURIText(const std::string& absolutePath, bool isDirectory)
{
    std::string path = TrimSlashes(absolutePath);
    if (isDirectory && path != "/")
        path += '/';
    GString_ uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    return uri ? std::string(uri.get()) : std::string();
}

std::unique_ptr<GUri, GUriUnref> Parse(const std::string& text)
{
    // The encoded flag leaves escapes as written, so a %2F in a component is not mistaken for a
    // separator and joining does not escape twice.
    return std::unique_ptr<GUri, GUriUnref>(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

// The URL text of `u` with another path; "" when there is none: after a host the path is empty or
// starts with "/", and without one it cannot start with "//" (that would read back as a host).
std::string Join(GUri* u, const std::string& path)
{
    const char* host = g_uri_get_host(u);
    if (host ? !path.empty() && path[0] != '/' : path.compare(0, 2, "//") == 0)
        return {};
    // Everything but the path is carried over, including the query and fragment.
    GString_ s(g_uri_join(G_URI_FLAGS_ENCODED, g_uri_get_scheme(u), g_uri_get_userinfo(u), host,
        g_uri_get_port(u), path.c_str(), g_uri_get_query(u), g_uri_get_fragment(u)));
    return s ? std::string(s.get()) : std::string();
}

// A name that may be appended as one component: not empty, not "." or "..", no NUL. A "/"
// in a name becomes ":", as the Finder shows such names, so it cannot name another folder.
bool SafeComponent(std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
        return false;
    for (char& c : name)
        if (c == '/')
            c = ':';
    return true;
}

} // namespace

CFURLRef CFURLCreateWithBytes(
    CFAllocatorRef, const UInt8* bytes, CFIndex length, CFStringEncoding encoding, CFURLRef baseURL)
{
    if (!bytes || length <= 0)
        return nullptr;
    std::string text(reinterpret_cast<const char*>(bytes), size_t(length));
    if (encoding == kCFStringEncodingMacRoman)
        text = qb::text::RomanToUTF8(text);
    else if (encoding != kCFStringEncodingUTF8 && encoding != kCFStringEncodingASCII)
        return nullptr;
    // Must come before the calls that use c_str(): a NUL in the text would make them see only its
    // beginning. Spaces have to arrive already escaped.
    if (HasBadBytes(text))
        return nullptr;
    if (!g_uri_peek_scheme(text.c_str())) {
        if (!baseURL)
            return nullptr;
        GString_ resolved(
            g_uri_resolve_relative(baseURL->text.c_str(), text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
        if (!resolved)
            return nullptr;
        text = resolved.get();
    } else if (!g_uri_is_valid(text.c_str(), G_URI_FLAGS_ENCODED, nullptr)) {
        return nullptr;
    }
    std::string path;
    if (LocalPath(text, path)) {
        std::string canonical = FileURIText(path, !path.empty() && path.back() == '/');
        if (!canonical.empty())
            text = canonical;
    }
    return NewURL(std::move(text));
}

CFIndex CFURLGetBytes(CFURLRef url, UInt8* buffer, CFIndex bufferLength)
{
    if (!url)
        return -1;
    CFIndex n = CFIndex(url->text.size());
    // A null buffer asks for the size needed. The bytes copied below get no terminator.
    if (!buffer)
        return n;
    if (bufferLength < n)
        return -1;
    std::memcpy(buffer, url->text.data(), size_t(n));
    return n;
}

CFStringRef CFURLGetString(CFURLRef url)
{
    if (!url)
        return nullptr;
    if (!url->string) {
        url->string = new OpaqueCFString;
        url->string->chars = qb::text::UTF8ToUTF16(url->text);
        // Marked so that a caller's CFRelease has no effect. The string lives only as long as the
        // URL, and later calls return the same one.
        url->string->immortal = true; // owned by the URL
    }
    return url->string;
}

CFURLRef CFURLCreateWithFileSystemPath(
    CFAllocatorRef, CFStringRef filePath, CFURLPathStyle style, Boolean isDirectory)
{
    if (!filePath || style != kCFURLPOSIXPathStyle)
        return nullptr;
    // A relative path gives null, since URLCreateFromPath wants a leading slash.
    return qb::cf::URLCreateFromPath(qb::cf::StringToUTF8(filePath), isDirectory);
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style)
{
    std::string path;
    if (style != kCFURLPOSIXPathStyle || !qb::cf::URLGetPath(url, path))
        return nullptr;
    // Unescaped path bytes need not be valid UTF-8, and StringFromUTF8 would answer those with
    // null.
    return qb::cf::StringFromUTF16(qb::text::UTF8ToUTF16(path));
}

CFURLRef CFURLCreateCopyAppendingPathComponent(
    CFAllocatorRef, CFURLRef url, CFStringRef pathComponent, Boolean isDirectory)
{
    if (!url || !pathComponent)
        return nullptr;
    std::string name = qb::cf::StringToUTF8(pathComponent);
    if (!SafeComponent(name))
        return nullptr;
    std::string path;
    // The root is handled apart, as "/" plus "/" plus the name would start with two slashes.
    if (qb::cf::URLGetPath(url, path))
        return qb::cf::URLCreateFromPath(path == "/" ? "/" + name : path + "/" + name, isDirectory);
    auto u = Parse(url->text);
    if (!u)
        return nullptr;
    std::string p = g_uri_get_path(u.get());
    if (p.empty() || p.back() != '/')
        p += '/';
    GString_ escaped(g_uri_escape_string(name.c_str(), "!$&'()*+,;=:@", false));
    p += escaped.get();
    if (isDirectory)
        p += '/';
    std::string text = Join(u.get(), p);
    return text.empty() ? nullptr : NewURL(std::move(text));
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url)
{
    if (!url)
        return nullptr;
    std::string path;
    if (qb::cf::URLGetPath(url, path)) {
        // Relies on URLGetPath having trimmed the end: "/a/b" gives "/a", whereas "/a/b/" would
        // give "/a/b" again. The root stays the root.
        GString_ dir(g_path_get_dirname(path.c_str()));
        return qb::cf::URLCreateFromPath(dir.get(), true);
    }
    auto u = Parse(url->text);
    if (!u)
        return nullptr;
    // Trimmed first so that the last slash is the one before the component: "/a/b/" becomes "/a/b"
    // and then "/a/".
    std::string p = TrimSlashes(g_uri_get_path(u.get()));
    size_t slash = p.rfind('/');
    p = slash == std::string::npos ? std::string("/") : p.substr(0, slash + 1);
    std::string text = Join(u.get(), p);
    return text.empty() ? nullptr : NewURL(std::move(text));
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url)
{
    if (!url)
        return nullptr;
    std::string path;
    if (qb::cf::URLGetPath(url, path)) {
        GString_ base(g_path_get_basename(path.c_str()));
        return qb::cf::StringFromUTF16(qb::text::UTF8ToUTF16(base.get()));
    }
    auto u = Parse(url->text);
    if (!u)
        return nullptr;
    std::string p = TrimSlashes(g_uri_get_path(u.get()));
    size_t slash = p.rfind('/');
    std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
    // Both the root and an empty path end up here and are reported as "/", like the root of a file
    // URL.
    if (last.empty())
        last = "/";
    // Unescaping comes after the split, so "/x/a%2Fb" yields "a/b" and not "b". If the escapes
    // cannot be undone, the name is returned still escaped.
    GString_ unescaped(g_uri_unescape_string(last.c_str(), nullptr));
    return qb::cf::StringFromUTF16(qb::text::UTF8ToUTF16(unescaped ? unescaped.get() : last.c_str()));
}

Boolean CFURLHasDirectoryPath(CFURLRef url)
{
    if (!url)
        return false;
    auto u = Parse(url->text);
    if (!u)
        return false;
    const char* p = g_uri_get_path(u.get());
    size_t n = std::strlen(p);
    return n > 0 && p[n - 1] == '/';
}

namespace qb::cf {

CFURLRef URLCreateFromPath(const std::string& absolutePath, bool isDirectory)
{
    // A NUL is refused because the conversion reads the path as a C string and would stop there.
    if (absolutePath.empty() || absolutePath[0] != '/' || absolutePath.find('\0') != std::string::npos)
        return nullptr;
    std::string text = FileURIText(absolutePath, isDirectory);
    return text.empty() ? nullptr : NewURL(std::move(text));
}

bool URLGetPath(CFURLRef url, std::string& path)
{
    if (!url || !LocalPath(url->text, path))
        return false;
    // Callers build on there being no final slash except for the root. When the URL has no local
    // path, the output string is left unchanged.
    path = TrimSlashes(path);
    return true;
}

std::string URLText(CFURLRef url) { return url ? url->text : std::string(); }

} // namespace qb::cf
