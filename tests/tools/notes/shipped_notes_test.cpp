// The note files built from the outlines in resources/ and shipped with the program, read back
// as the program reads them: the sample through its note database, the help file through a
// document's help database; their trees, styles, rulers and the sample's picture.
#include "app/HelpFile.h"
#include "database/HelpDataBase.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/Page.h"
#include "framework/Exceptions.h"
#include "framework/UnicodeString.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "platform/text/utf.h"
#include "support/temp_folder.h"
#include "textengine/textengine.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/ObjectReference.h"
#include "tools/notes/builder.h"
#include "tools/notes/outline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

std::string NameOf(CDBEntry* e)
{
    Str255 s;
    e->GetName(s);
    // Names are stored as Mac Roman with the length in the first byte. They are converted because
    // the outlines they are compared with are UTF-8.
    return qb::text::RomanToUTF8(s + 1, s[0]);
}

// "name" for a page, "name(children...)" for a topic.
std::string Shape(CDBTopic* topic)
{
    std::string out;
    // Entries of a topic are numbered from 1, so the comma goes before every entry but number 1.
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i) {
        CDBEntry* e = topic->GetEntry(i);
        out += (i > 1 ? "," : "") + NameOf(e);
        if (e->IsTopic())
            out += "(" + Shape(static_cast<CDBTopic*>(e)) + ")";
    }
    return out;
}

std::string Shape(const std::vector<notes::Node>& nodes)
{
    // Writes the same form as the version for topics, so comparing two strings compares order,
    // names and nesting at once. A topic A with page P and an empty topic B, followed by page Q,
    // gives "A(P,B()),Q".
    std::string out;
    for (size_t i = 0; i < nodes.size(); ++i) {
        out += (i ? "," : "") + nodes[i].name;
        if (nodes[i].isTopic)
            out += "(" + Shape(nodes[i].children) + ")";
    }
    return out;
}

std::vector<notes::Node> Outline(const std::string& name)
{
    std::ifstream in(std::string(QB_RESOURCES_DIR) + "/" + name);
    return notes::ParseOutline(in, name);
}

CFileRef RefOf(const std::string& path)
{
    // The reference is made of the folder and the leaf name, so only the folder has to exist. The
    // help test relies on this for a document that has not been created yet.
    std::filesystem::path p(path);
    FSRef folder;
    EXPECT_EQ(qb::files::MakeFSRef(p.parent_path().string(), folder), noErr);
    CString leaf;
    leaf.AssignUTF8(p.filename().string());
    return CFileRef(folder, leaf);
}

CDBPage* PageNamed(CDBTopic* topic, const std::string& name)
{
    CDBPage* found = nullptr;
    topic->ForEachEntryDeep([&](CDBEntry* e) {
        // The walk goes on after a match, so `!found` keeps the first page of that name. A topic
        // with the same name is passed over.
        if (!found && !e->IsTopic() && NameOf(e) == name)
            found = static_cast<CDBPage*>(e);
    });
    return found;
}

// A page's text laid into a scratch instance, as the editor loads it.
struct LoadedPage {
    explicit LoadedPage(CDBPage* page)
        : inst(NewScratchInstance())
    {
        // The getter is handed over to the caller and is needed only while the text goes in.
        std::unique_ptr<CFlavoredText> getter(page->NewTextGetter());
        EXPECT_EQ(InsertFlavoredIntoText(*getter, 0, true, true, nullptr, inst), noErr);
        // The text is copied out of the engine's handle once, and Find searches that copy.
        text.assign(*SteGetTextHandle(inst), size_t(SteGetTextLength(inst)));
    }
    ~LoadedPage() { SteDispose(inst); }
    long Find(const std::string& utf8) const
    {
        // The search runs in Mac Roman, where each character is one byte, so the index found is
        // also an offset for the engine. "Open…" is 5 bytes there but 7 in UTF-8. If a phrase
        // occurs twice, the first place counts.
        size_t at = text.find(qb::text::UTF8ToRoman(utf8));
        EXPECT_NE(at, std::string::npos) << utf8;
        return at == std::string::npos ? 0 : long(at);
    }
    template <class T> T Get(long offset, OSType tag) const
    {
        // T has to be the type the engine stores under the tag, since its size is passed along
        // with the buffer.
        T value {};
        EXPECT_EQ(SteGetAttribute(offset, tag, &value, sizeof value, inst), noErr);
        return value;
    }
    SteInstance* inst;
    std::string text;
};

class ShippedNotesTest : public ::testing::Test {
protected:
    // Opened once for the whole suite, before any test uses the program's resources.
    static void SetUpTestSuite() { ASSERT_EQ(qb::res::OpenApplicationResFile(nullptr), noErr); }
    static std::string Share() { return std::getenv("QUILLBOX_SHARE_DIR"); }
};

TEST_F(ShippedNotesTest, TheSampleHoldsItsOutlineWithStylesRulersAndAPicture)
try {
    CNoteFile file;
    file.Init(true, false);
    file.SpecifyFileRef(RefOf(Share() + "/Sample.quillbox"));
    file.OpenNoteFile(true);
    CNoteDataBase db;
    db.Init(&file);
    // The expected tree comes from the outline itself, so a change to the sample's topics or pages
    // needs no change here.
    EXPECT_EQ(Shape(&db), Shape(Outline("sample.outline")));
    ASSERT_NE(db.GetCurrentPage(), nullptr);
    EXPECT_EQ(NameOf(db.GetCurrentPage()), "Welcome");

    CDBPage* styles = PageNamed(&db, "Styles and rulers");
    ASSERT_NE(styles, nullptr);
    LoadedPage p(styles);
    // Each style is read at the first character of its phrase, so these phrases must stay in the
    // outline as they are written here.
    EXPECT_TRUE(p.Get<Boolean>(p.Find("bold text"), FourCC("bold")));
    EXPECT_FALSE(p.Get<Boolean>(p.Find("Plain text"), FourCC("bold")));
    EXPECT_TRUE(p.Get<Boolean>(p.Find("italic text"), FourCC("ital")));
    // Fixed numbers keep the whole part in the upper 16 bits, so 18 points are 18 << 16, or
    // 1179648.
    EXPECT_EQ(p.Get<Fixed>(p.Find("Styles and rulers"), FourCC("ptsz")), Fixed(18) << 16);
    EXPECT_EQ(p.Get<Fixed>(p.Find("This paragraph is indented"), FourCC("lein")), Fixed(28) << 16);
    EXPECT_EQ(p.Get<OSType>(p.Find("This one is centred"), FourCC("pjst")), FourCC("cent"));
    SteTabsValue tabs = p.Get<SteTabsValue>(p.Find("Apple\tRed"), FourCC("tabs"));
    // The count is asserted first, because the stops below are read by index.
    ASSERT_EQ(tabs.count, 2);
    EXPECT_EQ(tabs.stops[0].position, Fixed(140) << 16);
    EXPECT_EQ(tabs.stops[1].position, Fixed(260) << 16);

    CDBPage* pictured = PageNamed(&db, "A picture");
    ASSERT_NE(pictured, nullptr);
    LoadedPage withPicture(pictured);
    SteObject* object = nullptr;
    // The search gives the offset of the object, which may be 0; a page without one gives -1.
    ASSERT_GT(SteNextObject(0, &object, withPicture.inst), -1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(SteObjGetKind(object), kObjectReferenceKind);
    ObjectReference ref;
    ASSERT_TRUE(ReadObjectReference(SteObjGetData(object), ref));
    EXPECT_EQ(ref.kind, FourCC("PICT"));
    EXPECT_EQ(ref.contentRect.bottom - ref.contentRect.top, 90);
    EXPECT_EQ(ref.contentRect.right - ref.contentRect.left, 140);
    std::string path;
    // Follows the reference from the text to the store: the identifier in the record has to lead
    // to a file that was shipped with the sample.
    ASSERT_TRUE(file.GetObjectDB()->GetObjectFilePath(ref.objectID, path));
    EXPECT_GT(std::filesystem::file_size(path), 512u + 10u); // the header and a picture
} catch (const CException& e) {
    // The handler covers the whole body, so an error raised by the program's own code is reported
    // with its number.
    FAIL() << "error " << e.error;
}

TEST_F(ShippedNotesTest, ADocumentsHelpDatabaseReadsTheHelpFile)
{
    // The help file has to be open before the help database is set up below, since the document
    // itself is new and holds no help.
    OpenApplicationHelpFile();
    // Declared before the file object, so the folder is removed after it.
    qb::test::TempFolder folder;
    CNoteFile file;
    file.Init(false, false);
    file.SpecifyFileRef(RefOf(folder.Path() + "/Mine.quillbox"));
    file.OpenNoteFile(false);
    CHelpDataBase help;
    help.Init(&file);
    EXPECT_EQ(Shape(&help), Shape(Outline("help.outline")));

    CDBPage* page = PageNamed(&help, "The File menu");
    ASSERT_NE(page, nullptr);
    LoadedPage p(page);
    EXPECT_TRUE(p.Get<Boolean>(p.Find("Save As…"), FourCC("bold")));
    EXPECT_FALSE(p.Get<Boolean>(p.Find("Saves the document"), FourCC("bold")));
    EXPECT_EQ(p.Get<SteTabsValue>(p.Find("Open…"), FourCC("tabs")).count, 1);
    // The document is closed while its folder still exists.
    file.Close(true);
}

TEST_F(ShippedNotesTest, AFailedBuildLeavesNoFileBehind)
{
    // A help outline of more pages than the help keys address fails half way through writing.
    std::string text = "topic Many\n";
    // The loop makes 399 pages, P0 to P398, all in one topic. The outline itself is valid and
    // parses, so the exception can only come from the building.
    for (int i = 0; i <= 398; ++i)
        text += "  page P" + std::to_string(i) + "\n    Text.\n";
    std::istringstream in(text);
    const std::vector<notes::Node> outline = notes::ParseOutline(in, "many.outline");
    qb::test::TempFolder folder;
    const std::string path = folder.Path() + "/Help.quillbox";
    EXPECT_THROW(notes::BuildNoteFile(outline, path, notes::FileKind::Help), std::runtime_error);
    // The folder must be quite empty, which rules out a partly written file under any other name
    // as well as under the final one.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

} // namespace
