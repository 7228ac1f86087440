// The outline's exports on the headless backend, each read back: pages to files, a topic to a
// folder, a selection into one text or RTF file, a selection into a new note file; a failed
// export keeps the old file, a note file open in the program is refused.
#include "browser_fixture.h"

#include "browser/BrowserContextMenu.h"
#include "database/ExportFile.h"
#include "database/FlavoredData.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/PasswordPrompt.h"
#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/dialogs/dialogs.h"
#include "platform/navigation/nav_headless.h"
#include "rtf/rtf.h"
#include "textpanes/FlavoredSteText.h"
#include "views/FileUtilities.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace btest {
namespace {

// Drives the outline's exports, mostly through the context menu: a test queues answers for the
// file dialogs, Run selects entries, builds their menu and carries out the command, and the result
// is read back from a temporary folder. SetUp makes that folder and adds the shared tree to the
// fixture's database, the topic Work with pages One and Two, then the page Three beside it. The
// export settings and the queued dialog answers outlive a test, so both are put back around it.
// Answers have to be queued before Run, because the command asks for its target while it runs.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Names are Pascal strings: n[0] holds the length and the text starts at n[1], so "One" is stored
// as 3, 'O', 'n', 'e'. The length is passed on because no closing zero can be relied on.
std::string NameOf(CDBEntry* e)
{
    Str255 n;
    e->GetName(n);
    return std::string(reinterpret_cast<char*>(n + 1), n[0]);
}

// Gives the same answer for whatever file it is asked about, so a test decides by one flag whether
// the export's target counts as open.
class HeldDocument : public StandInDocument {
public:
    bool IsFileHeld(const CFileRef&) override { return held; }
    bool held = false;
};

class BrowserExports : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone; without this check
        // the rest would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // mkdtemp writes the final name over the six X's, so the pattern has to be a writable
        // array, not a pointer to a literal.
        char pattern[] = "/tmp/browser-exports-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // Taken as a copy, since tests assign to the live settings through the same call and
        // TearDown needs the old values.
        saved = CurrentExportSettings();
        qb::headless::ResetFileDialogs();
        work = AddTopic(db, "Work");
        one = PageWithText(work, "One", "first");
        two = PageWithText(work, "Two", "second");
        three = PageWithText(db, "Three", "third");
        MakeBrowser(260, 300);
    }
    void TearDown() override
    {
        CurrentExportSettings() = saved;
        qb::headless::ResetFileDialogs();
        std::filesystem::remove_all(folder);
        BrowserTest::TearDown();
    }
    // Appends the page, since the position passed is the current number of entries; pages
    // therefore stand in the order they are made, which the expected texts rely on. The name's
    // length has to fit the one length byte, so at most 255 bytes.
    CDBNotePage* PageWithText(CDBTopic* topic, const std::string& name, const std::string& text)
    {
        CFlavoredMemoryText source(text);
        Str255 s;
        s[0] = uint8_t(name.size());
        std::memcpy(s + 1, name.data(), name.size());
        return static_cast<CDBNotePage*>(topic->NewPage(topic->GetNumEntries(), nullptr, &source, s, 0));
    }
    void Select(std::initializer_list<CDBEntry*> entries)
    {
        // Clearing first makes the selection exactly the listed entries, whatever an earlier Run
        // in the same test left selected.
        db->ClearSelected();
        for (CDBEntry* e : entries)
            e->SetSelected(true);
    }
    // Needs at least one entry, because the menu is built for the first one. A CException from the
    // command passes through, which lets callers wrap Run in EXPECT_THROW.
    void Run(long command, std::initializer_list<CDBEntry*> entries)
    {
        Select(entries);
        EntryMenuInfo info;
        // Building the menu fills in info, which DoEntryCommand then works from. The menu itself
        // is never shown, so it can go before the command runs.
        MenuHandle menu = browser->BuildContextMenu(*entries.begin(), info);
        ASSERT_NE(menu, nullptr);
        DisposeMenu(menu);
        browser->DoEntryCommand(command, info);
    }
    static CFileRef RefFor(const std::string& path)
    {
        CFStringRef s = CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
        CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, false);
        CFileRef ref(url);
        // Both objects came from Create calls and so belong to this function; they are released
        // once the ref has been made from the URL.
        CFRelease(url);
        CFRelease(s);
        return ref;
    }
    // The names of a note file's root entries, read back from disk ("*" after enciphered ones).
    std::vector<std::string> NoteFileRoot(const std::string& path, uint32_t* keyID = nullptr)
    {
        CNoteFile file;
        file.Init(true, true);
        file.SpecifyFileRef(RefFor(path));
        file.OpenNoteFile(true);
        std::vector<std::string> names;
        {
            CNoteDataBase base;
            base.Init(&file);
            base.ForEachEntry(
                [&](CDBEntry* e) { names.push_back(NameOf(e) + (e->IsEncrypted() ? "*" : "")); });
        }
        if (keyID)
            *keyID = file.GetKeyID();
        file.Close(false);
        return names;
    }

    // A note file of its own at <folder>/Source whose page "Secret" ("hidden words") is
    // enciphered, in the topic "Safe" when asked; shown by the browser until it goes.
    struct EncipheredSource {
        // The callers install a password prompt before making one of these, and the page is
        // enciphered last, after its text and name are in place.
        EncipheredSource(BrowserExports& test, bool inTopic)
            : test(test)
        {
            file.Init(false, true);
            file.SpecifyFileRef(RefFor(test.folder + "/Source"));
            file.OpenNoteFile(false);
            base.Init(&file);
            if (inTopic) {
                Str255 name = "\x04Safe";
                topic = base.NewTopic(0, nullptr, name, false);
            }
            CFlavoredMemoryText text(std::string("hidden words"));
            Str255 pageName = "\x06Secret";
            // Without the topic the page stands at the root of the file, so a test can export the
            // page itself.
            page = topic ? topic->NewPage(0, nullptr, &text, pageName, 0)
                         : base.NewPage(0, nullptr, &text, pageName, 0);
            page->SetEncrypted(true);
            test.browser->SetDatabase(&base);
        }
        ~EncipheredSource()
        {
            // The browser goes back to the fixture's database first, as the one it is showing is a
            // member here and ends with this object.
            test.browser->SetDatabase(test.db);
            file.Close(false);
        }
        BrowserExports& test;
        CNoteFile file;
        CNoteDataBase base;
        CDBTopic* topic = nullptr;
        CDBPage* page = nullptr;
    };

    std::string folder;
    ExportSettings saved;
    CDBTopic* work = nullptr;
    CDBNotePage *one = nullptr, *two = nullptr, *three = nullptr;
};

TEST_F(BrowserExports, PagesGoToFilesOfTheirOwnAndACancelStopsTheRest)
{
    // Answers are used up in order, one for each exported page: a.txt goes to One and b.txt to
    // Three.
    qb::headless::ChooseInFileDialog({ folder + "/a.txt" });
    qb::headless::ChooseInFileDialog({ folder + "/b.txt" });
    Run(cmdExportPages, { one, three });
    EXPECT_EQ(ReadFile(folder + "/a.txt"), "first");
    EXPECT_EQ(ReadFile(folder + "/b.txt"), "third");
    auto dialogs = qb::headless::FileDialogsShown();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].saveName, "One");

    // Cancelling the first dialog ends the command: no second dialog.
    qb::headless::ResetFileDialogs();
    qb::headless::CancelFileDialog();
    // The same two pages as before, but a single answer is queued, the cancel; a count of 1 shows
    // that Three was not asked about.
    Run(cmdExportPages, { one, three });
    EXPECT_EQ(qb::headless::FileDialogsShown().size(), 1u);
}

TEST_F(BrowserExports, ATopicBecomesAFolderOfItsPages)
{
    qb::headless::ChooseInFileDialog({ folder + "/Work" });
    // With one topic selected the chosen path itself becomes the topic's folder, so One is at
    // Work/One and not at Work/Work/One.
    Run(cmdExportPages, { work });
    EXPECT_EQ(ReadFile(folder + "/Work/One"), "first");
    EXPECT_EQ(ReadFile(folder + "/Work/Two"), "second");
    // Several entries: a folder named after their common topic with the prefix, holding each.
    qb::headless::ChooseInFileDialog({ folder + "/Both" });
    Run(cmdExportPages, { work, three });
    // The common topic of Work and Three is the root, hence its name in the suggestion. back()
    // picks this dialog, since the one from the first export is still listed.
    EXPECT_EQ(qb::headless::FileDialogsShown().back().saveName, "Clipping of Root");
    EXPECT_EQ(ReadFile(folder + "/Both/Three"), "third");
    EXPECT_EQ(ReadFile(folder + "/Both/Work/One"), "first");
}

TEST_F(BrowserExports, OneFileTakesEveryPageAsTextOrRTF)
{
    // Text: the first page writes the file, the others append, the shown page committed first.
    const std::string text = folder + "/all.txt";
    qb::headless::ChooseInFileDialog({ text });
    // Compared as a difference, because the fixture may have committed before. Three pages are
    // exported but one more commit is expected: it happens once for the command, not once for each
    // page.
    const int commits = document.commits;
    Run(cmdExportText, { one, two, three });
    EXPECT_EQ(document.commits, commits + 1);
    EXPECT_EQ(ReadFile(text), "first\rsecond\rthird");

    // A failure while writing leaves the old file as it was.
    services.failTextWrite = true;
    qb::headless::ChooseInFileDialog({ text });
    EXPECT_THROW(Run(cmdExportText, { one, two }), CException);
    services.failTextWrite = false;
    EXPECT_EQ(ReadFile(text), "first\rsecond\rthird");

    // RTF: one document holding the three texts in walk order, each from a line of its own.
    CurrentExportSettings().exportType = FourCC("RTF ");
    const std::string rtf = folder + "/all.rtf";
    qb::headless::ChooseInFileDialog({ rtf });
    Run(cmdExportText, { one, two, three });
    const std::string bytes = ReadFile(rtf);
    ASSERT_EQ(bytes.compare(0, 5, "{\\rtf"), 0);
    // The RTF is parsed back into a scratch text instance and compared as plain text, so the test
    // does not depend on how the markup is written. Unlike the text export, the result ends with a
    // return after the last page.
    SteInstance* inst = NewScratchInstance();
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    ASSERT_EQ(SteReadRTFFromHandle(0, 0, h, inst, nullptr), noErr);
    DisposeHandle(h);
    CFlavoredSteText back(0, inst->textLength, nullptr, inst);
    bool isCopy = false;
    Handle t = back.GetTextHandle(&isCopy);
    EXPECT_EQ(std::string(*t, size_t(GetHandleSize(t))), "first\rsecond\rthird\r");
    // GetTextHandle reports through isCopy who owns the handle; it is disposed of here only if it
    // is a copy, and otherwise stays with the text instance.
    if (isCopy)
        DisposeHandle(t);
    SteDispose(inst);
}

TEST_F(BrowserExports, EveryPageRefusedLeavesTheOneFileAsItWas)
{
    file.canEncrypt = file.keyLoaded = true;
    // The flag is set directly on the pages, without enciphering their text; the assertion then
    // confirms that they count as encrypted before anything is exported.
    for (CDBNotePage* p : { one, two })
        p->SetFlags(uint16_t(p->GetFlags() | kPageEncrypted));
    ASSERT_TRUE(one->IsEncrypted());
    // Each modal dialog is answered with its item 1 for as long as the responder stands, and with
    // that answer neither page may reach the file.
    qb::dialogs::SetResponder([](DialogRef, qb::dialogs::ModalKind) { return DialogItemIndex(1); });
    for (OSType type : { FourCC("TEXT"), FourCC("RTF ") }) {
        CurrentExportSettings().exportType = type;
        const std::string path = folder + "/old";
        // The stream is a temporary, so "old" is flushed and the file closed at the end of this
        // statement, before the export looks at it. It is written anew for each type.
        std::ofstream(path) << "old";
        qb::headless::ChooseInFileDialog({ path });
        Run(cmdExportText, { one, two });
        EXPECT_EQ(ReadFile(path), "old") << qb::FourCCString(type);
    }
    qb::dialogs::SetResponder(nullptr);
}

TEST_F(BrowserExports, ASelectionBecomesANewNoteFile)
{
    // One topic: its entries at the root of the new file.
    const std::string path = folder + "/Work.quillbox";
    qb::headless::ChooseInFileDialog({ path });
    Run(cmdExportNoteFile, { work });
    EXPECT_EQ(NoteFileRoot(path), (std::vector<std::string> { "One", "Two" }));

    // A topic and a page: both, in walk order, replacing the file.
    qb::headless::ChooseInFileDialog({ path });
    Run(cmdExportNoteFile, { work, three });
    // Starts at 1 so that the 0 expected below must have been read from the file and is not a
    // leftover initial value.
    uint32_t key = 1;
    EXPECT_EQ(NoteFileRoot(path, &key), (std::vector<std::string> { "Work", "Three" }));
    EXPECT_EQ(key, 0u) << "nothing encrypted: no password";
    // The folder was new in SetUp and both exports went to the same path, so the note file should
    // be its single entry.
    const auto left
        = std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
    EXPECT_EQ(left, 1) << "no temporary file stays";
}

TEST_F(BrowserExports, EncryptedPagesStayEncipheredUnderTheSamePassword)
{
    struct Prompt : CPasswordPrompt {
        bool AskPassword(bool, Str255 password) override
        {
            ++asked;
            // Three bytes: the length 2 and the letters "pw", written into the caller's buffer.
            std::memcpy(password, "\x02pw", 3);
            return true;
        }
        void ShowWrongPassword() override { }
        int asked = 0;
    } prompt;
    SetPasswordPrompt(&prompt);
    const std::string path = folder + "/Secret.quillbox";
    uint32_t check = 0;
    {
        EncipheredSource source(*this, true);
        ASSERT_TRUE(source.page->IsEncrypted());
        check = source.file.GetKeyID();
        qb::headless::ChooseInFileDialog({ path });
        Run(cmdExportNoteFile, { source.topic });
    }
    uint32_t key = 0;
    // The topic Safe was exported alone, so its page stands at the root of the new file; the star
    // shows that it is still enciphered there.
    EXPECT_EQ(NoteFileRoot(path, &key), (std::vector<std::string> { "Secret*" }));
    // The same key ID as in the source means that the new file took over its password.
    EXPECT_EQ(key, check);
    EXPECT_EQ(ReadFile(path).find("hidden words"), std::string::npos) << "never in clear";
    SetPasswordPrompt(nullptr);

    // Without encrypted entries the new file has no password.
    qb::headless::ChooseInFileDialog({ folder + "/Open.quillbox" });
    Run(cmdExportNoteFile, { work });
    NoteFileRoot(folder + "/Open.quillbox", &key);
    EXPECT_EQ(key, 0u);
}

TEST_F(BrowserExports, ANoteFileExportThatFailsPartWayLeavesNothingBehind)
{
    // Fails while the new file is written: its password, taken from the enciphered page's
    // file, is refused.
    struct Prompt : CPasswordPrompt {
        bool AskPassword(bool, Str255 password) override
        {
            std::memcpy(password, "\x02pw", 3);
            return !refuse;
        }
        void ShowWrongPassword() override { }
        bool refuse = false;
    } prompt;
    SetPasswordPrompt(&prompt);
    {
        EncipheredSource source(*this, false);
        ASSERT_TRUE(source.page->IsEncrypted());
        // Refusal starts only now, because the source had to be built with a password that was
        // accepted.
        prompt.refuse = true;
        qb::headless::ChooseInFileDialog({ folder + "/Secret.quillbox" });
        EXPECT_THROW(Run(cmdExportNoteFile, { source.page }), CException);
    }
    SetPasswordPrompt(nullptr);
    // Fails at the last step: a folder stands where the file is to go.
    std::filesystem::create_directory(folder + "/Busy.quillbox");
    // The file inside makes the folder non-empty and shows afterwards that the failed export did
    // not clear it away.
    std::ofstream(folder + "/Busy.quillbox/kept") << "kept";
    qb::headless::ChooseInFileDialog({ folder + "/Busy.quillbox" });
    EXPECT_THROW(Run(cmdExportNoteFile, { work }), CException);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        left.push_back(std::filesystem::relative(e.path(), folder).string());
    // Directory iteration has no fixed order, so the paths are sorted before comparing.
    // Source.quillbox is the source note file, which was named without its extension; neither
    // Secret.quillbox nor a temporary file may appear.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> { "Busy.quillbox", "Busy.quillbox/kept", "Source.quillbox" }));
}

TEST_F(BrowserExports, ADraggedTopicArrivesAsANoteFile)
{
    CFStringRef s = CFStringCreateWithCString(nullptr, folder.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, s, kCFURLPOSIXPathStyle, true);
    FSSpec folderSpec;
    ASSERT_EQ(CFileRef(url).GetFSSpec(&folderSpec), noErr);
    CFRelease(url);
    CFRelease(s);
    const unsigned char name[] = "\x0dWork.quillbox";
    FSSpec made;
    ASSERT_TRUE(MakeUniqueFileSpec(folderSpec, name, &made));
    // Called directly with the target, without a real drag. The topic itself arrives at the root
    // here, whereas the menu command puts a lone topic's entries there.
    browser->WritePromisedNoteFile(made, work);
    EXPECT_EQ(NoteFileRoot(CFileRef(made).GetPath()), (std::vector<std::string> { "Work" }));
}

TEST_F(BrowserExports, ANoteFileOpenInTheProgramIsNotReplaced)
{
    HeldDocument held;
    held.held = true;
    browser->theDocument = &held;
    const std::string path = folder + "/Open.quillbox";
    {
        // The inner scope closes the stream, so "kept" is on disk before the export is tried.
        std::ofstream out(path);
        out << "kept";
    }
    // Caught by hand instead of with EXPECT_THROW because the error code matters too: it has to be
    // fBsyErr, the file-busy error, and not some other failure.
    try {
        Select({ one });
        browser->ExportToNoteFile(path, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, fBsyErr);
    }
    browser->theDocument = &document;
    EXPECT_EQ(ReadFile(path), "kept");
}

} // namespace
} // namespace btest
