// Exports of pages and topics into files, and the alert for protected entries.
#include "database_fixture.h"

#include "platform/files/files.h"
#include "platform/files/forks.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace dbtest;

namespace {

// Runs ExportToFile on pages and topics and checks the result on disk. Tests build entries with
// PageWithText, point a CExportFile at a path in a temporary folder, and read the outcome back
// with ReadFile, FolderItems and FinderLabel. The answer byte goes in by reference: an alert may
// change it, and a later call given the same variable then follows the new value. The append mode
// decides between starting a file, continuing one, and writing a folder of files.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<std::string> FolderItems(const std::string& folder)
{
    std::vector<std::string> items;
    // The iterator gives names in no fixed order, so they are sorted before a test compares lists.
    // Sidecar files, whose names start with "._", are listed too.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        items.push_back(e.path().filename().string());
    std::sort(items.begin(), items.end());
    return items;
}

short FinderLabel(const std::string& path)
{
    FSRef ref;
    EXPECT_EQ(qb::files::MakeFSRef(path, ref), noErr);
    FSCatalogInfo info;
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    FInfo finder;
    qb::files::ReadFInfo(info.finderInfo, finder);
    // The label sits in three bits of the Finder flags, above bit 0: flags of 0x0006 masked and
    // shifted give label 3, and 0 means no label.
    return short((finder.fdFlags & kColor) >> 1);
}

class ExportTest : public DatabaseTest {
protected:
    CDBNotePage* PageWithText(CDBTopic* topic, const std::string& name, const std::string& text)
    {
        CFlavoredMemoryText source(text);
        Str255 s;
        // Builds a Pascal string, a length byte and then the characters, so a name must not exceed
        // 255 bytes. Passing GetNumEntries() as the position adds the page at the end, which keeps
        // export order equal to creation order.
        s[0] = uint8_t(name.size());
        std::memcpy(s + 1, name.data(), name.size());
        return static_cast<CDBNotePage*>(topic->NewPage(topic->GetNumEntries(), nullptr, &source, s, 0));
    }
};

} // namespace

TEST_F(ExportTest, ThreePagesWithNamesGoIntoOneFile)
{
    CDBTopic* topic = AddTopic(db, "topic");
    PageWithText(topic, "One", "first");
    PageWithText(topic, "Two", "second");
    PageWithText(topic, "Three", "third");
    std::string path = TempFolder() + "/notes.txt";
    CExportFile out(path);
    uint8_t answer = kExportAsk;
    EXPECT_TRUE(topic->ExportToFile(out, answer, kAppendNewFile, true));
    // With names on, a page is its name, two returns and its text, and three returns separate it
    // from the next page. The topic starts the file once; its later pages are added to it.
    EXPECT_EQ(ReadFile(path),
        "One\r\rfirst"
        "\r\r\rTwo\r\rsecond"
        "\r\r\rThree\r\rthird");
    EXPECT_FALSE(out.IsOpen());
}

TEST_F(ExportTest, AppendingWithoutNamesPutsAReturnBetweenPages)
{
    CDBNotePage* a = PageWithText(db, "a", "alpha");
    CDBNotePage* b = PageWithText(db, "b", "beta");
    std::string path = TempFolder() + "/out.txt";
    uint8_t answer = kExportAsk;
    {
        // The inner scope destroys the first CExportFile before a second one opens the same path.
        CExportFile out(path);
        EXPECT_TRUE(a->ExportToFile(out, answer, kAppendNewFile, false));
    }
    {
        CExportFile out(path);
        EXPECT_TRUE(b->ExportToFile(out, answer, kAppendToFile, false));
    }
    EXPECT_EQ(ReadFile(path), "alpha\rbeta");
}

TEST_F(ExportTest, AFailingReplaceKeepsTheOldFile)
{
    CDBTopic* topic = AddTopic(db, "topic");
    PageWithText(topic, "One", "first page");
    PageWithText(topic, "Two", "second page");
    std::string folder = TempFolder();
    std::string path = folder + "/notes.txt";
    WriteFile(path, "the old contents");
    services.failTextWrite = true;
    CExportFile out(path);
    uint8_t answer = kExportAsk;
    EXPECT_THROW(topic->ExportToFile(out, answer, kAppendNewFile, true), CException);
    // The target is still in scope here, so its destructor has not run: the failed export itself
    // must have left the old bytes alone and no temporary file behind.
    EXPECT_EQ(ReadFile(path), "the old contents");
    EXPECT_EQ(FolderItems(folder), (std::vector<std::string> { "notes.txt" }));
}

TEST_F(ExportTest, TheFinderLabelIsWrittenOnlyForLabelsOneToSeven)
{
    std::string folder = TempFolder();
    CDBNotePage* page = PageWithText(db, "p", "text");
    uint8_t answer = kExportAsk;
    {
        CExportFile out(folder + "/plain.txt");
        EXPECT_TRUE(page->ExportToFile(out, answer, kAppendNewFile, false));
    }
    // An unlabelled page must leave no sidecar; one would show up here as a second item.
    EXPECT_EQ(FolderItems(folder), (std::vector<std::string> { "plain.txt" }));
    page->SetLabel(3);
    {
        CExportFile out(folder + "/labelled.txt");
        EXPECT_TRUE(page->ExportToFile(out, answer, kAppendNewFile, false));
    }
    EXPECT_TRUE(std::filesystem::exists(qb::forks::SidecarPath(folder + "/labelled.txt")));
    EXPECT_EQ(FinderLabel(folder + "/labelled.txt"), 3);
    EXPECT_EQ(ReadFile(folder + "/labelled.txt"), "text");
}

TEST_F(ExportTest, TheAlertForAProtectedPageIsAnsweredByScript)
{
    CDBTopic* secret = AddTopic(db, "secret");
    CDBNotePage* first = PageWithText(secret, "diary", "dear diary");
    CDBNotePage* second = PageWithText(secret, "plans", "world");
    // Only the topic is encrypted, yet exporting one of its pages has to raise the alert:
    // protection is inherited from the parent.
    secret->SetEncrypted(true);
    std::string folder = TempFolder();

    struct Case {
        const char* what;
        DialogItemIndex button;
        bool exported;
        uint8_t answerAfter;
    };
    // Button 2 exports this page but leaves the answer at kExportAsk, so the next page would ask
    // again. Button 3 exports it and changes the answer to kExportAll.
    const Case cases[] = {
        { "Skip", 1, false, kExportAsk },
        { "Export", 2, true, kExportAsk },
        { "Export All", 3, true, kExportAll },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        alertAnswer = c.button;
        uint8_t answer = kExportAsk;
        std::string path = folder + "/" + c.what + ".txt";
        CExportFile out(path);
        EXPECT_EQ(first->ExportToFile(out, answer, kAppendNewFile, false), c.exported);
        // An assertion that stops the test, because alerts[0] is read next and would be out of
        // range if no alert had come.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("page \"diary\""), std::string::npos) << alerts[0];
        EXPECT_EQ(answer, c.answerAfter);
        EXPECT_EQ(std::filesystem::exists(path), c.exported);
    }
    // "Export All" answers the rest of the run without asking; "skip all" skips silently.
    alerts.clear();
    uint8_t answer = kExportAll;
    CExportFile all(folder + "/all.txt");
    EXPECT_TRUE(second->ExportToFile(all, answer, kAppendNewFile, false));
    answer = kExportSkipAll;
    CExportFile none(folder + "/none.txt");
    EXPECT_FALSE(second->ExportToFile(none, answer, kAppendNewFile, false));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(ExportTest, RefusingThePasswordWhileExportingCancelsSilently)
{
    CDBNotePage* page = PageWithText(db, "p", "text");
    page->SetEncrypted(true);
    // No key is loaded and the request for one will be refused. Button 2 gets past the alert, so
    // the export reaches that request.
    file.keyLoaded = false;
    file.giveKey = false;
    alertAnswer = 2;
    uint8_t answer = kExportAsk;
    CExportFile out(TempFolder() + "/x.txt");
    // Written out instead of EXPECT_THROW because the error code matters: kSilentErr marks a
    // cancel, not a failure to report.
    try {
        page->ExportToFile(out, answer, kAppendNewFile, false);
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, kSilentErr);
    }
    // A refusal ends the export; the key is not asked for a second time.
    EXPECT_EQ(file.keyRequests, 1);
}

TEST_F(ExportTest, ATopicWithoutAppendingBecomesAFolderOfFiles)
{
    CDBTopic* topic = AddTopic(db, "topic");
    PageWithText(topic, "page", "one");
    // Two pages share a name on purpose: the second file must become "page 1" instead of
    // overwriting the first.
    PageWithText(topic, "page", "two");
    CDBTopic* sub = AddTopic(topic, "sub");
    // A slash would split the path, so the file is expected as "inner page".
    PageWithText(sub, "inner/page", "three");
    topic->SetLabel(2);
    std::string folder = TempFolder();
    std::string path = folder + "/topic";
    std::filesystem::create_directory(path);
    // The folder already exists with a file in it. The export replaces the folder as a whole, so
    // "old file" must be gone afterwards.
    WriteFile(path + "/old file", "old");
    CExportFile out(path);
    uint8_t answer = kExportAsk;
    EXPECT_TRUE(topic->ExportToFile(out, answer, kAppendNone, false));
    EXPECT_EQ(FolderItems(path), (std::vector<std::string> { "page", "page 1", "sub" }));
    EXPECT_EQ(ReadFile(path + "/page"), "one");
    EXPECT_EQ(ReadFile(path + "/page 1"), "two");
    EXPECT_EQ(ReadFile(path + "/sub/inner page"), "three");
    EXPECT_EQ(FinderLabel(path), 2);
    std::vector<std::string> items = FolderItems(folder);
    // The folder's label may be kept in a sidecar next to it, so that name is allowed; anything
    // else left beside the folder fails the test.
    items.erase(std::remove(items.begin(), items.end(), "._topic"), items.end());
    EXPECT_EQ(items, (std::vector<std::string> { "topic" }));
}
