// URL parsing and launching, opening documents and revealing items, and the file manager as a
// target of events.
#include "platform/url/url.h"
#include "platform/url/url_headless.h"

#include "platform/aliases/filedescs.h"
#include "platform/backend/backend.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/text/cfstring.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sys/stat.h>

// Finds the URL around a text selection, hands URLs and files to the desktop's default
// applications, and handles open and reveal events addressed to the file manager. The IC calls
// copy the caller's bytes into a string, let FindURL pick and complete the URL, and write the
// selection back only on success. LaunchURL, OpenDocument and Reveal check their argument first;
// then they either record it in one shared Launches object, when the backend is headless, or go
// through GIO. The hook set by InstallFileManagerTarget leads events to OpenDocument or Reveal and
// passes the rest on.
struct OpaqueICInstance {
    OSType signature = 0;
};

namespace {

// Filled only in headless mode, in call order, and only after an argument has passed its checks,
// so refused items never appear here.
struct Launches {
    std::vector<std::string> urls, documents, revealed;
};

Launches& L()
{
    static Launches l;
    return l;
}

bool UrlChar(unsigned char c)
{
    if (std::isalnum(c))
        return true;
    // strchr also matches the terminator of its string, so without the second test a zero byte
    // would count as a URL character.
    return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != 0;
}

std::string Lower(std::string s)
{
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The scheme of "scheme:rest" ("" when there is none).
std::string SchemeOf(const std::string& s)
{
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0])))
        return {};
    size_t i = 1;
    while (i < s.size()
        && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-' || s[i] == '.'))
        ++i;
    // Dots are legal in a scheme, so "example.com:80" yields "example.com" here. FindURL therefore
    // does not trust a scheme on its own.
    return i < s.size() && s[i] == ':' ? Lower(s.substr(0, i)) : std::string();
}

// Judges only the part before the first slash, question mark, hash or colon. It needs a dot inside
// the name: "a.org:80/x" passes, "readme" and ".org" do not.
bool LooksLikeHost(const std::string& s)
{
    size_t end = s.find_first_of("/?#:");
    std::string host = s.substr(0, end);
    if (host.size() < 3 || host.find('.') == std::string::npos || host.front() == '.' || host.back() == '.')
        return false;
    return std::all_of(
        host.begin(), host.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

std::string PString(ConstStr255Param p)
{
    // The first byte is the length and the text after it has no terminator, so the length must be
    // passed along.
    return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// Executable things and things that install or run other programs.
const char* const kRefusedTypes[] = {
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-sharedlib",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/vnd.microsoft.portable-executable",
    "application/x-java-archive",
    "application/x-java-jnlp-file",
    "application/x-shellscript",
    "text/x-shellscript",
    "application/x-csh",
    "text/x-python",
    "text/x-python3",
    "application/x-python-bytecode",
    "application/x-perl",
    "text/x-perl",
    "application/x-ruby",
    "text/x-ruby",
    "application/x-php",
    "text/x-tcl",
    "text/x-lua",
    "application/x-awk",
    "application/vnd.appimage",
    "application/x-iso9660-appimage",
    "application/vnd.flatpak.ref",
    "application/vnd.flatpak",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
};

// Stops at the first item that fails. The paths before it are already in the vector then, so
// callers must look at the error before using them.
OSErr ItemsOf(const AppleEvent* event, std::vector<std::string>& paths)
{
    AEDescList list;
    OSErr err = AEGetParamDesc(event, keyDirectObject, typeAEList, &list);
    if (err != noErr)
        return err;
    long n = 0;
    AECountItems(&list, &n);
    for (long i = 1; err == noErr && i <= n; ++i) {
        AEDesc item;
        err = AEGetNthDesc(&list, i, typeWildCard, nullptr, &item);
        std::string path;
        if (err == noErr)
            err = qb::aliases::PathOfFileDesc(item, path);
        if (err == noErr)
            paths.push_back(path);
        // Runs on the failing pass too, which is why the loop ends through its condition and not
        // by an early return.
        AEDisposeDesc(&item);
    }
    AEDisposeDesc(&list);
    return err;
}

// Gives 0 when the attribute is missing, cannot be read as the type or is not exactly four bytes
// long.
OSType Attribute4(const AppleEvent* event, AEKeyword key, DescType type)
{
    uint8_t b[4] = {};
    Size size = 0;
    if (AEGetAttributePtr(event, key, type, nullptr, b, 4, &size) != noErr || size != 4)
        return 0;
    return qb::ByteReader(b, 4).u32();
}

} // namespace

namespace qb::url {

// start and end are byte offsets, read as the selection and changed to the range of the URL. They
// change even when the result is empty, so callers pass copies. The result can be longer than the
// range, because a missing scheme is added.
std::string FindURL(const std::string& text, const std::string& hintScheme, long& start, long& end)
{
    long n = long(text.size());
    // start is clamped first because it is the lower bound for end; a reversed selection collapses
    // to an empty one at start.
    start = std::clamp<long>(start, 0, n);
    end = std::clamp<long>(end, start, n);
    auto at = [&](long i) { return static_cast<unsigned char>(text[size_t(i)]); };
    // The selection (trimmed of what cannot be in a URL) grows over the URL characters around it.
    while (start < end && !UrlChar(at(start)))
        ++start;
    while (end > start && !UrlChar(at(end - 1)))
        --end;
    // An empty selection grows as well, so a caret inside a URL finds all of it. The bounds test
    // must come before the character is read.
    while (start > 0 && UrlChar(at(start - 1)))
        --start;
    while (end < n && UrlChar(at(end)))
        ++end;
    std::string s = text.substr(size_t(start), size_t(end - start));
    if (Lower(s.substr(0, 4)) == "url:") {
        s.erase(0, 4);
        start += 4;
    }
    // Punctuation that ends a sentence is not part of the URL; nor is an unbalanced bracket.
    while (!s.empty()) {
        char c = s.back();
        bool unbalanced
            = c == ')' && std::count(s.begin(), s.end(), '(') < std::count(s.begin(), s.end(), ')');
        if (std::strchr(".,;:!?'\"", c) || unbalanced) {
            s.pop_back();
            --end;
        } else {
            break;
        }
    }
    while (!s.empty() && (s.front() == '(' || s.front() == '\'')) {
        s.erase(0, 1);
        ++start;
    }
    if (s.empty())
        return {};
    std::string url;
    std::string scheme = SchemeOf(s);
    if (!scheme.empty() && (s.find("://") != std::string::npos || scheme == "mailto" || scheme == "news"))
        url = s;
    else if (s.find('@') != std::string::npos && s.find('/') == std::string::npos)
        url = "mailto:" + s;
    else if (!hintScheme.empty() && hintScheme != "mailto")
        url = Lower(hintScheme) + "://" + s;
    else if (LooksLikeHost(s))
        url = "http://" + s;
    else if (hintScheme == "mailto" && s.find('@') != std::string::npos)
        url = "mailto:" + s;
    else
        return {};
    // Checks the completed URL, including any scheme added above.
    if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr))
        return {};
    return url;
}

bool SchemeAllowed(const std::string& url)
{
    std::string scheme = SchemeOf(url);
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "ftp";
}

OSStatus LaunchURL(const std::string& url)
{
    // Tested before the headless branch, so headless runs see the same refusals as real ones.
    if (!SchemeAllowed(url) || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr))
        return icPermErr;
    if (qb::backend::IsHeadless()) {
        L().urls.push_back(url);
        return noErr;
    }
    GError* err = nullptr;
    bool ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &err);
    g_clear_error(&err);
    return ok ? OSStatus(noErr) : OSStatus(icInternalErr);
}

// True means the item must not be opened. The query follows symbolic links, so a link is judged by
// its target; directories pass.
bool MightRunCode(const std::string& path)
{
    GFile* file = g_file_new_for_path(path.c_str());
    GFileInfo* info = g_file_query_info(file,
        G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE "," G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE
                                               "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
        G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    g_object_unref(file);
    if (!info)
        return true; // what cannot be looked at is not opened
    bool refuse = false;
    if (g_file_info_get_file_type(info) != G_FILE_TYPE_DIRECTORY) {
        const char* type = g_file_info_get_content_type(info);
        if (!type) {
            refuse = true;
        } else {
            // The match includes subtypes, so a type derived from a listed one is refused as well.
            for (const char* t : kRefusedTypes)
                refuse = refuse || g_content_type_is_a(type, t);
            // An executable file of a kind that can be a program (scripts are text).
            bool canExecute = g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE);
            // The execute permission alone is not enough: a JPEG picture that carries it still
            // opens.
            refuse = refuse || (canExecute && g_content_type_can_be_executable(type));
        }
    }
    g_object_unref(info);
    return refuse;
}

OSStatus OpenDocument(const std::string& path)
{
    struct stat st;
    // Only absolute paths are taken. lstat looks at the link itself, not at its target.
    if (path.empty() || path[0] != '/' || ::lstat(path.c_str(), &st) != 0)
        return fnfErr;
    if (MightRunCode(path))
        return permErr;
    if (qb::backend::IsHeadless()) {
        L().documents.push_back(path);
        return noErr;
    }
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    GError* err = nullptr;
    // A failed conversion leaves uri null, which skips the launch and ends as ioErr.
    bool ok = uri && g_app_info_launch_default_for_uri(uri, nullptr, &err);
    g_clear_error(&err);
    g_free(uri);
    return ok ? OSStatus(noErr) : OSStatus(ioErr);
}

// Showing an item does not open it, so its type is not checked here as it is in OpenDocument.
OSStatus Reveal(const std::string& path)
{
    struct stat st;
    if (path.empty() || path[0] != '/' || ::lstat(path.c_str(), &st) != 0)
        return fnfErr;
    if (qb::backend::IsHeadless()) {
        L().revealed.push_back(path);
        return noErr;
    }
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    bool shown = false;
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        const gchar* uris[] = { uri, nullptr };
        // Blocks for up to 5000 milliseconds. A null reply means the call failed, and the folder
        // is opened instead.
        GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1",
            "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
            g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        shown = r != nullptr;
        if (r)
            g_variant_unref(r);
        g_object_unref(bus);
    }
    g_free(uri);
    if (shown)
        return noErr;
    // No file manager service: open the folder that holds the item.
    size_t slash = path.find_last_of('/');
    // "/home/ada/x.txt" gives "/home/ada". For "/x.txt" the slash is at 0 and the substring would
    // be empty, hence the special case.
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    gchar* folderUri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    GError* err = nullptr;
    bool ok = folderUri && g_app_info_launch_default_for_uri(folderUri, nullptr, &err);
    g_clear_error(&err);
    g_free(folderUri);
    return ok ? OSStatus(noErr) : OSStatus(ioErr);
}

void InstallFileManagerTarget(qb::ae::ForeignSendHook next)
{
    // The hook holds its own copy of next, so it stays usable after this function returns.
    qb::ae::SetForeignSendHook(
        [next](const AppleEvent* event, AppleEvent* reply, AESendMode mode, long timeOut) -> OSErr {
            OSType cls = Attribute4(event, keyEventClassAttr, typeType);
            OSType id = Attribute4(event, keyEventIDAttr, typeType);
            AEDesc target;
            bool toFileManager = false;
            if (AEGetAttributeDesc(event, keyAddressAttr, typeWildCard, &target) == noErr) {
                uint8_t b[4] = {};
                // Only an address given as a four-byte application signature can match; events
                // with other kinds of address go to next.
                toFileManager = target.descriptorType == typeApplSignature && AEGetDescDataSize(&target) == 4
                    && AEGetDescData(&target, b, 4) == noErr && ByteReader(b, 4).u32() == FourCC("MACS");
                AEDisposeDesc(&target);
            }
            bool open = cls == kCoreEventClass && id == kAEOpenDocuments;
            bool reveal = cls == kAEMiscStandards && id == FourCC("mvis");
            if (!toFileManager || !(open || reveal))
                return next ? next(event, reply, mode, timeOut) : OSErr(procNotFound);
            std::vector<std::string> paths;
            // All paths are resolved before the first one is opened, so one bad item means nothing
            // opens.
            if (OSErr err = ItemsOf(event, paths))
                return err;
            // The first refusal ends the loop, but items already opened or shown stay so.
            for (const std::string& p : paths)
                if (OSStatus err = open ? OpenDocument(p) : Reveal(p))
                    return OSErr(err);
            return noErr;
        });
}

} // namespace qb::url

// The caller owns the instance and must give it to ICStop, after which it is invalid.
OSStatus ICStart(ICInstance* inst, OSType signature)
{
    if (!inst)
        return paramErr;
    *inst = new OpaqueICInstance { signature };
    return noErr;
}

OSStatus ICStop(ICInstance inst)
{
    if (!inst)
        return paramErr;
    delete inst;
    return noErr;
}

OSStatus ICParseURL(ICInstance inst, ConstStr255Param hint, const void* data, long len, long* selStart,
    long* selEnd, Handle url)
{
    if (!inst || !data || len < 0 || !selStart || !selEnd || !url)
        return paramErr;
    std::string text(static_cast<const char*>(data), size_t(len));
    long start = *selStart, end = *selEnd;
    std::string found = qb::url::FindURL(text, PString(hint), start, end);
    if (found.empty())
        return icNoURLErr;
    // The resize comes before the handle is dereferenced because it may move the block. The handle
    // gets exactly the URL's bytes, with no terminator.
    SetHandleSize(url, Size(found.size()));
    if (MemError() != noErr)
        return MemError();
    std::memcpy(*url, found.data(), found.size());
    *selStart = start;
    *selEnd = end;
    return noErr;
}

OSStatus ICLaunchURL(
    ICInstance inst, ConstStr255Param hint, const void* data, long len, long* selStart, long* selEnd)
{
    if (!inst || !data || len < 0 || !selStart || !selEnd)
        return paramErr;
    std::string text(static_cast<const char*>(data), size_t(len));
    long start = *selStart, end = *selEnd;
    std::string found = qb::url::FindURL(text, PString(hint), start, end);
    if (found.empty())
        return icNoURLErr;
    OSStatus err = qb::url::LaunchURL(found);
    // A URL that was found but not launched leaves the caller's selection as it was.
    if (err == noErr) {
        *selStart = start;
        *selEnd = end;
    }
    return err;
}

namespace qb::headless {

// These return copies, so a later reset does not change a list already fetched.
std::vector<std::string> LaunchedURLs() { return L().urls; }
std::vector<std::string> OpenedDocuments() { return L().documents; }
std::vector<std::string> RevealedItems() { return L().revealed; }
void ResetLaunches() { L() = Launches {}; }

} // namespace qb::headless
