// URLs in text, launching with the allow-list, opening documents without running code, and the
// file manager as the target of "odoc" and "mvis" (headless: recorded, never launched).
#include "platform/url/url.h"
#include "platform/url/url_headless.h"

#include "platform/aliases/filedescs.h"
#include "platform/appleevents/appleevents.h"
#include "platform/memory/memory.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// The selection goes in as a range or a bare caret and comes back as the span of the URL in the
// text. That span can be shorter than the URL returned, as when "mailto:" is added to the 19
// characters of an address.
TEST(FindURL, SpansAroundTheSelection)
{
    // In the first case the URL starts at 4 and is 20 characters long, so the end is 24 and the
    // full stop stays out. In the bracketed case the ')' that closes "(bar" is kept and the outer
    // one at 43 is not. The hint supplies a scheme only where the text has none.
    struct Case {
        const char* text;
        long start, end;
        const char* hint;
        const char* url;
        long wantStart, wantEnd;
    } cases[] = {
        { "see http://example.com/a.", 10, 10, "", "http://example.com/a", 4, 24 },
        { "mail someone@example.org now", 8, 8, "", "mailto:someone@example.org", 5, 24 },
        { "go to www.example.com, now", 6, 21, "", "http://www.example.com", 6, 21 },
        { "<URL:http://x.org/>", 8, 8, "", "http://x.org/", 5, 18 },
        { "(see http://en.wikipedia.org/wiki/Foo_(bar))", 10, 10, "",
            "http://en.wikipedia.org/wiki/Foo_(bar)", 5, 43 },
        { "someone@example.com", 0, 19, "mailto", "mailto:someone@example.com", 0, 19 },
        { "example", 0, 7, "http", "http://example", 0, 7 },
        { "ftp://files.example.net/pub", 0, 0, "", "ftp://files.example.net/pub", 0, 27 },
        { "nothing here", 3, 3, "", "", 0, 0 }, { "javascript:alert(1)", 0, 19, "", "", 0, 0 },
        { "   ", 1, 1, "", "", 0, 0 },
        { "http://ok.example", -5, 400, "", "http://ok.example", 0, 17 }, // out-of-range selection
    };
    for (const Case& c : cases) {
        long s = c.start, e = c.end;
        std::string url = qb::url::FindURL(c.text, c.hint, s, e);
        EXPECT_EQ(url, c.url) << c.text;
        // An empty URL means nothing was found, and the span is then left unchecked.
        if (*c.url) {
            EXPECT_EQ(s, c.wantStart) << c.text;
            EXPECT_EQ(e, c.wantEnd) << c.text;
        }
    }
}

// Holds an Internet Config instance and a temporary folder for each test. The launch records are
// shared by the process, so SetUp empties them first and the lists compared later contain just
// that test's launches.
class Launching : public ::testing::Test {
protected:
    void SetUp() override
    {
        qb::headless::ResetLaunches();
        ASSERT_EQ(ICStart(&ic, FourCC("zMK7")), noErr);
        ASSERT_TRUE(folder.Made());
    }
    void TearDown() override { ICStop(ic); }
    // Selects the whole text. The hint is a Pascal string, so its first byte is the length: \x04
    // before "http", \x06 before "mailto".
    OSStatus Launch(const std::string& text, const char* hint = "\x04http")
    {
        long s = 0, e = long(text.size());
        return ICLaunchURL(
            ic, reinterpret_cast<ConstStr255Param>(hint), text.data(), long(text.size()), &s, &e);
    }
    std::string Put(const std::string& name, const std::string& contents, bool executable = false)
    {
        std::string p = dir + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the contents are
        // on disk before the mode changes or the path is returned.
        std::ofstream(p) << contents;
        if (executable)
            ::chmod(p.c_str(), 0755);
        return p;
    }

    ICInstance ic = nullptr;
    // Has to be declared before dir, whose initializer asks it for the path.
    qb::test::TempFolder folder { "url" };
    std::string dir = folder.Path();
};

TEST_F(Launching, OnlyAllowedSchemesAreLaunched)
{
    EXPECT_EQ(Launch("https://example.com/page"), noErr);
    EXPECT_EQ(Launch("someone@example.com", "\x06mailto"), noErr);
    // A URL that is found but has a refused scheme gives icPermErr, while text with no URL gives
    // icNoURLErr. The list below shows that none of the refused calls recorded a launch.
    EXPECT_EQ(Launch("file:///etc/passwd"), icPermErr);
    EXPECT_EQ(Launch("ssh://host.example.com"), icPermErr);
    EXPECT_EQ(Launch("   "), icNoURLErr);
    EXPECT_EQ(qb::headless::LaunchedURLs(),
        (std::vector<std::string> { "https://example.com/page", "mailto:someone@example.com" }));
}

TEST_F(Launching, ParseGivesTheURLAndItsSpan)
{
    std::string text = "Visit www.example.org/news today";
    long s = 12, e = 12;
    Handle url = NewHandle(0);
    ASSERT_EQ(
        ICParseURL(ic, reinterpret_cast<ConstStr255Param>("\0"), text.data(), long(text.size()), &s, &e, url),
        noErr);
    EXPECT_EQ(std::string(*url, size_t(GetHandleSize(url))), "http://www.example.org/news");
    EXPECT_EQ(s, 6);
    EXPECT_EQ(e, 26);
    DisposeHandle(url);
}

TEST_F(Launching, DocumentsOpenButNothingThatRunsCode)
{
    std::filesystem::create_directories(dir + "/folder");
    // The refused files differ in what marks them: "tool" has no extension but is an executable
    // script, while script.py and app.desktop lack the executable bit. A missing file gives
    // fnfErr, not permErr.
    struct Case {
        std::string path;
        OSStatus result;
    } cases[] = {
        { Put("notes.txt", "plain words\n"), noErr },
        { Put("picture.png", "\x89PNG\r\n\x1a\n"), noErr },
        { dir + "/folder", noErr },
        { Put("run.sh", "#!/bin/sh\necho hi\n", true), permErr },
        { Put("tool", "#!/bin/sh\necho hi\n", true), permErr },
        { Put("script.py", "print('hi')\n"), permErr },
        { Put("app.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c true\n"), permErr },
        { Put("setup.exe", "MZ\x90\0"), permErr },
        { dir + "/missing.txt", fnfErr },
    };
    // Collected from the table in call order, so the final comparison also shows that refused
    // files were not opened.
    std::vector<std::string> opened;
    for (const Case& c : cases) {
        EXPECT_EQ(qb::url::OpenDocument(c.path), c.result) << c.path;
        if (c.result == noErr)
            opened.push_back(c.path);
    }
    // A real program, copied.
    std::filesystem::copy_file("/bin/true", dir + "/prog");
    // The copy has no extension and is not a text script, so the name alone cannot explain the
    // refusal.
    EXPECT_EQ(qb::url::OpenDocument(dir + "/prog"), permErr);
    EXPECT_EQ(qb::headless::OpenedDocuments(), opened);
}

TEST_F(Launching, FileManagerEvents)
{
    // Starts from reset Apple event state, then installs the file descriptor coercions and the
    // file manager target before anything is sent.
    qb::ae::ResetAppleEventState();
    qb::aliases::InstallFileDescriptorCoercions();
    qb::url::InstallFileManagerTarget();
    std::string doc = Put("page.html", "<p>hi</p>");
    auto send = [&](OSType signature, AEEventClass cls, AEEventID id) {
        // Spells the signature out high byte first, so 'MACS' is stored as 4D 41 43 53 whatever
        // the byte order of the machine.
        uint8_t sig[4] = { uint8_t(signature >> 24), uint8_t(signature >> 16), uint8_t(signature >> 8),
            uint8_t(signature) };
        AEAddressDesc target;
        AECreateDesc(typeApplSignature, sig, 4, &target);
        AppleEvent event, reply;
        AECreateAppleEvent(cls, id, &target, kAutoGenerateReturnID, kAnyTransactionID, &event);
        AEDescList list;
        AECreateList(nullptr, 0, false, &list);
        AEDesc alias;
        qb::aliases::MakeFileDesc(doc, typeAlias, &alias);
        // Index 0 appends to the list. The list and the event take copies, so every descriptor
        // made here still has to be disposed below.
        AEPutDesc(&list, 0, &alias);
        AEPutParamDesc(&event, keyDirectObject, &list);
        // No reply is requested, so the descriptor is set to null first and can be disposed even
        // if AESend leaves it alone.
        AEInitializeDesc(&reply);
        OSErr err = AESend(&event, &reply, kAENoReply | kAENeverInteract, kAENormalPriority,
            kAEDefaultTimeout, nullptr, nullptr);
        AEDisposeDesc(&alias);
        AEDisposeDesc(&list);
        AEDisposeDesc(&event);
        AEDisposeDesc(&reply);
        AEDisposeDesc(&target);
        return err;
    };
    EXPECT_EQ(send(FourCC("MACS"), kCoreEventClass, kAEOpenDocuments), noErr);
    EXPECT_EQ(send(FourCC("MACS"), kAEMiscStandards, FourCC("mvis")), noErr);
    // Both the target and the event must match: another signature with the same event is not
    // found, and neither is a quit event sent to the file manager.
    EXPECT_EQ(send(FourCC("ttxt"), kCoreEventClass, kAEOpenDocuments), procNotFound);
    EXPECT_EQ(send(FourCC("MACS"), kCoreEventClass, kAEQuitApplication), procNotFound);
    // One entry in each list shows that the open and reveal events went to different actions and
    // the two unmatched sends did nothing.
    EXPECT_EQ(qb::headless::OpenedDocuments(), std::vector<std::string> { doc });
    EXPECT_EQ(qb::headless::RevealedItems(), std::vector<std::string> { doc });
    qb::ae::ResetAppleEventState();
}

} // namespace
