/*
 * Builds strings and URLs through the Core Foundation calls, reads them back as text or bytes and
 * compares them with literals. Most URL checks go through two helpers: one copies out a URL's
 * escaped bytes, the other converts a returned string and releases it. What a Create or Copy call
 * returns belongs to the test, which releases it, while constant strings ignore releases. The URL
 * tests go from plain paths to escaped, malformed and non-file URLs, and end with paths for which
 * no URL may be made.
 */
#include "platform/text/cfstring.h"
#include "platform/text/cfurl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/glib_criticals.h"

namespace {

// Asks for the length with a null buffer first, then fills a string of exactly that size. A
// negative length gives "<null>".
std::string Bytes(CFURLRef url)
{
    CFIndex n = CFURLGetBytes(url, nullptr, 0);
    if (n < 0)
        return "<null>";
    std::string s(size_t(n), '\0');
    EXPECT_EQ(CFURLGetBytes(url, reinterpret_cast<UInt8*>(s.data()), n), n);
    return s;
}

// There is no base URL, so the text must be absolute. The result is null when the text is refused;
// otherwise the caller releases it.
CFURLRef FromBytes(const char* s)
{
    return CFURLCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(s),
        CFIndex(std::strlen(s)), kCFStringEncodingUTF8, nullptr);
}

// Takes over the caller's reference, so the result of a Copy call can be passed straight in. A
// null string gives "<null>".
std::string Utf8(CFStringRef s)
{
    std::string r = s ? qb::cf::StringToUTF8(s) : "<null>";
    CFRelease(s);
    return r;
}

TEST(CFString, CharactersAndCounts)
{
    const UniChar chars[] = { 'a', 0x00E9, 'b' };
    CFStringRef s = CFStringCreateWithCharacters(kCFAllocatorDefault, chars, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(CFStringGetLength(s), 3);
    UniChar out[3] = {};
    // Five units are asked for from index 1, but the string has three, so two are written.
    CFStringGetCharacters(s, CFRangeMake(1, 5), out); // the range is cut to the string
    EXPECT_EQ(out[0], 0x00E9);
    EXPECT_EQ(out[1], 'b');
    // An index past the end gives 0.
    EXPECT_EQ(CFStringGetCharacterAtIndex(s, 7), 0);

    EXPECT_EQ(CFGetRetainCount(s), 1);
    CFRetain(s);
    EXPECT_EQ(CFGetRetainCount(s), 2);
    CFRelease(s);

    // A maximum length of 0 means no limit. The copy is independent, so s keeps its three
    // characters for the capped copy below.
    CFMutableStringRef m = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, s);
    CFStringAppend(m, m); // appending itself doubles it
    EXPECT_EQ(CFStringGetLength(m), 6);
    CFStringDelete(m, CFRangeMake(1, 4));
    EXPECT_EQ(qb::cf::StringToUTF8(m), "ab");
    CFStringReplaceAll(m, CFSTR("x\xE2\x80\xA6"));
    EXPECT_EQ(qb::cf::StringToUTF16(m), u"x\u2026");
    CFRelease(m);

    // A copy with a limit is cut to it: two of the three characters remain.
    CFMutableStringRef capped = CFStringCreateMutableCopy(kCFAllocatorDefault, 2, s);
    EXPECT_EQ(CFStringGetLength(capped), 2);
    CFRelease(capped);
    CFRelease(s);
}

TEST(CFString, CStringsAndConstants)
{
    CFStringRef roman = CFStringCreateWithCString(nullptr, "caf\x8E", kCFStringEncodingMacRoman);
    EXPECT_EQ(qb::cf::StringToUTF16(roman), u"caf\u00E9");
    char buf[8];
    ASSERT_TRUE(CFStringGetCString(roman, buf, sizeof buf, kCFStringEncodingUTF8));
    EXPECT_STREQ(buf, "caf\xC3\xA9");
    // The text takes five bytes in UTF-8, so with the ending zero it needs six.
    EXPECT_FALSE(CFStringGetCString(roman, buf, 5, kCFStringEncodingUTF8)); // no room for the zero
    // A character that the encoding lacks makes the conversion fail; it is not replaced by
    // another.
    EXPECT_FALSE(CFStringGetCString(roman, buf, sizeof buf, kCFStringEncodingASCII));
    CFRelease(roman);

    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xFF", kCFStringEncodingUTF8), nullptr);
    CFStringRef cjk = qb::cf::StringFromUTF8("\xE4\xB8\xAD");
    EXPECT_FALSE(CFStringGetCString(cjk, buf, sizeof buf, kCFStringEncodingMacRoman));
    CFRelease(cjk);

    // Compares pointers: equal literals give one shared object. The copy below is a different
    // object and is equal by its contents.
    EXPECT_EQ(CFSTR("Symbol"), CFSTR("Symbol"));
    CFRelease(CFSTR("Symbol")); // constants ignore releases
    EXPECT_EQ(CFStringGetLength(CFSTR("Symbol")), 6);
    CFStringRef copy = qb::cf::StringFromUTF8("Symbol");
    EXPECT_TRUE(CFEqual(copy, CFSTR("Symbol")));
    // A string that is the beginning of a longer one sorts before it.
    EXPECT_EQ(CFStringCompare(copy, CFSTR("Symbolic"), 0), kCFCompareLessThan);
    CFRelease(copy);
    CFRelease(nullptr);
}

TEST(CFURL, FilePathsAndComponents)
{
    // The directory flag adds the final slash, which is what marks the URL as a folder.
    CFURLRef folder = qb::cf::URLCreateFromPath("/tmp/my notes", true);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(Bytes(folder), "file:///tmp/my%20notes/");
    EXPECT_TRUE(CFURLHasDirectoryPath(folder));

    CFURLRef file = CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR("caf\xC3\xA9 1.txt"), false);
    EXPECT_EQ(Bytes(file), "file:///tmp/my%20notes/caf%C3%A9%201.txt");
    EXPECT_FALSE(CFURLHasDirectoryPath(file));
    EXPECT_EQ(Utf8(CFURLCopyLastPathComponent(file)), "caf\xC3\xA9 1.txt");
    EXPECT_EQ(Utf8(CFURLCopyFileSystemPath(file, kCFURLPOSIXPathStyle)), "/tmp/my notes/caf\xC3\xA9 1.txt");

    CFURLRef up = CFURLCreateCopyDeletingLastPathComponent(nullptr, file);
    // The parent keeps its final slash, so it equals the folder it came from.
    EXPECT_TRUE(CFEqual(up, folder));
    CFURLRef root = qb::cf::URLCreateFromPath("/", true);
    // The root has no parent and gives itself.
    CFURLRef stillRoot = CFURLCreateCopyDeletingLastPathComponent(nullptr, root);
    EXPECT_EQ(Bytes(stillRoot), "file:///");
    EXPECT_EQ(Utf8(CFURLCopyLastPathComponent(root)), "/");

    // A name cannot climb out of the folder or name a sub-folder.
    EXPECT_EQ(CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR(".."), false), nullptr);
    EXPECT_EQ(CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR(""), false), nullptr);
    // A slash inside a name becomes a colon in the POSIX path, so "a/b" stays one name and makes
    // no sub-folder.
    CFURLRef slash = CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR("a/b"), false);
    EXPECT_EQ(Utf8(CFURLCopyFileSystemPath(slash, kCFURLPOSIXPathStyle)), "/tmp/my notes/a:b");

    for (CFTypeRef r : { CFTypeRef(folder), CFTypeRef(file), CFTypeRef(up), CFTypeRef(root),
             CFTypeRef(stillRoot), CFTypeRef(slash) })
        CFRelease(r);
    EXPECT_EQ(qb::cf::URLCreateFromPath("relative/path", false), nullptr);
}

TEST(CFURL, EscapedFileURLsReadBackAndMalformedOnesAreRefused)
{
    // The "furl" form: escaped UTF-8, which reads back to the same path.
    CFURLRef u = FromBytes("file:///tmp/x%20y/z.txt");
    ASSERT_NE(u, nullptr);
    std::string path;
    ASSERT_TRUE(qb::cf::URLGetPath(u, path));
    EXPECT_EQ(path, "/tmp/x y/z.txt");
    CFRelease(u);

    // Different escapings of one path give the same bytes.
    CFURLRef a = FromBytes("file:///tmp/%61bc");
    // "%61" is an escaped "a", which needs no escape and is written plainly.
    EXPECT_EQ(Bytes(a), "file:///tmp/abc");
    CFRelease(a);

    // Among these are an unescaped space, a control character and a host bracket that is not
    // closed.
    const char* bad[] = { "file:///tmp/x y", "no scheme", "", "file:///tmp/\x01", "http://[bad" };
    for (const char* b : bad)
        EXPECT_EQ(FromBytes(b), nullptr) << b;

    // URLs that are not local files have no path.
    const char* others[] = { "http://example.com/a/b", "file://elsewhere/tmp/a", "file:///tmp/a%2Fb" };
    for (const char* o : others) {
        CFURLRef r = FromBytes(o);
        ASSERT_NE(r, nullptr) << o;
        EXPECT_FALSE(qb::cf::URLGetPath(r, path)) << o;
        EXPECT_EQ(CFURLCopyFileSystemPath(r, kCFURLPOSIXPathStyle), nullptr);
        CFRelease(r);
    }

    CFURLRef web = FromBytes("http://example.com/docs/page%201.html?x=1");
    // The query is not part of the last component, and the escape is undone.
    EXPECT_EQ(Utf8(CFURLCopyLastPathComponent(web)), "page 1.html");
    CFURLRef webUp = CFURLCreateCopyDeletingLastPathComponent(nullptr, web);
    // Removing the last component keeps the query.
    EXPECT_EQ(Bytes(webUp), "http://example.com/docs/?x=1");
    CFURLRef rel = CFURLCreateWithBytes(
        nullptr, reinterpret_cast<const UInt8*>("other.html"), 10, kCFStringEncodingUTF8, web);
    // A relative URL replaces the last component of its base and drops the base's query.
    EXPECT_EQ(Bytes(rel), "http://example.com/docs/other.html");
    UInt8 small[4];
    // A buffer that is too small gives -1, not a shortened URL.
    EXPECT_EQ(CFURLGetBytes(web, small, sizeof small), -1);
    EXPECT_EQ(qb::cf::StringToUTF8(CFURLGetString(web)), "http://example.com/docs/page%201.html?x=1");
    CFRelease(web);
    CFRelease(webUp);
    CFRelease(rel);
}

// Without a host, a path starting "//" would read back as one: such a URL is not made.
TEST(CFURL, PathsThatWouldReadAsAHostGiveNoURL)
{
    // Counts from before the first URL call, so that all of them are watched.
    qb::test::GLibCriticals criticals;
    CFURLRef u = FromBytes("e:.///p"); // its path is "//p"
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(CFURLCreateCopyDeletingLastPathComponent(nullptr, u), nullptr);
    // Appending "q" would give a path still starting with "//", in which "p" would read as the
    // host.
    EXPECT_EQ(CFURLCreateCopyAppendingPathComponent(nullptr, u, CFSTR("q"), false), nullptr);
    EXPECT_EQ(Utf8(CFURLCopyLastPathComponent(u)), "p");
    CFRelease(u);
    // The same scheme with a single leading slash works, so the refusals above come from the path
    // and not from the scheme.
    CFURLRef ok = FromBytes("e:/a/b");
    CFURLRef up = CFURLCreateCopyDeletingLastPathComponent(nullptr, ok);
    EXPECT_EQ(Bytes(up), "e:/a/");
    CFRelease(ok);
    CFRelease(up);
    // The nulls above must come without a GLib critical having been logged.
    EXPECT_EQ(criticals.count(), 0);
}

} // namespace
