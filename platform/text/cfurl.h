// URLs of the core-foundation subset: file URLs from and to paths, path components, and the
// URL's bytes (UTF-8, escaped: the "furl" form). File URLs are kept in GLib's canonical
// escaping (g_filename_to_uri), so the same path always gives the same bytes. A directory
// URL ends in "/". Conversions to and from FSRef are in platform/files.
#pragma once

#include "platform/text/cfstring.h"

#include <string>

struct OpaqueCFURL;
using CFURLRef = const OpaqueCFURL*;
using CFURLPathStyle = CFIndex;
enum : CFURLPathStyle { kCFURLPOSIXPathStyle = 0 };

// Null when the bytes are not a URL (no scheme, bad UTF-8, unescaped spaces or controls).
// A relative URL is resolved against baseURL when one is given.
CFURLRef CFURLCreateWithBytes(
    CFAllocatorRef alloc, const UInt8* bytes, CFIndex length, CFStringEncoding encoding, CFURLRef baseURL);
// The URL's bytes: with a null buffer, the length needed; -1 when the buffer is too short.
CFIndex CFURLGetBytes(CFURLRef url, UInt8* buffer, CFIndex bufferLength);
CFStringRef CFURLGetString(CFURLRef url); // not retained: valid while the URL lives

// An absolute POSIX path; null for a relative one.
CFURLRef CFURLCreateWithFileSystemPath(
    CFAllocatorRef alloc, CFStringRef filePath, CFURLPathStyle style, Boolean isDirectory);
// The path of a file URL (no trailing "/" except for the root); null for other URLs.
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style);
CFURLRef CFURLCreateCopyAppendingPathComponent(
    CFAllocatorRef alloc, CFURLRef url, CFStringRef pathComponent, Boolean isDirectory);
// The URL of the enclosing folder (a directory URL); the root stays the root.
CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef alloc, CFURLRef url);
// The last component, unescaped ("/" for the root).
CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
Boolean CFURLHasDirectoryPath(CFURLRef url);

namespace qb::cf {

// For platform code: file URLs from and to paths (file-system bytes, usually UTF-8).
CFURLRef URLCreateFromPath(const std::string& absolutePath, bool isDirectory);
// False for a URL that is not a local file URL.
bool URLGetPath(CFURLRef url, std::string& path);
std::string URLText(CFURLRef url);

} // namespace qb::cf
