// The sample note file that `make run` opens, opened by the program as a document: its window
// shows the sample's current page, and its help database reads the program's help file.
#include "app_fixture.h"

#include "database/HelpDataBase.h"
#include "database/HelpObjectDB.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Topic.h"
#include "textengine/textengine.h"
#include "textpanes/SteText.h"

#include <cstdlib>
#include <filesystem>

namespace apptest {
namespace {

TEST_F(AppTest, TheSampleOpensOnItsWelcomePage)
{
    namespace fs = std::filesystem;
    const fs::path share(std::getenv("QUILLBOX_SHARE_DIR"));
    fs::copy(share / "Sample.quillbox", Path("Sample.quillbox"));
    fs::copy(share / "Sample data", Path("Sample data"), fs::copy_options::recursive);
    StartApp();
    TestDoc* doc = nullptr;
    ASSERT_EQ(OpenNoteFile(Path("Sample.quillbox"), &doc), noErr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(BodyText(doc).substr(0, 19), "Welcome to Quillbox");
    // Its help database is the help file's tree.
    ASSERT_NE(doc->GetHelpDataBase(), nullptr);
    ASSERT_GT(doc->GetHelpDataBase()->GetNumEntries(), 0);
    Str255 name;
    doc->GetHelpDataBase()->GetEntry(1)->GetName(name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Using Quillbox");
    EXPECT_TRUE(alerts.empty());
    // The help command shows it, a help page in the body with the help objects, and back.
    doc->HandleCommand(1036);
    RunSteps(5);
    ASSERT_EQ(doc->GetShownDataBase(), doc->GetHelpDataBase());
    EXPECT_FALSE(BodyText(doc).empty());
    EXPECT_EQ(doc->GetBody()->GetObjectStore(), doc->GetHelpDataBase()->GetObjectStore());
    doc->HandleCommand(1036);
    RunSteps(5);
    EXPECT_EQ(doc->GetShownDataBase(), doc->GetNoteDataBase());

    // The picture page holds its picture, at the picture's size, from the note file's data folder.
    CDBEntry* pictured = doc->GetNoteDataBase()->GetEntry(1);
    ASSERT_TRUE(pictured && pictured->IsTopic());
    pictured = static_cast<CDBTopic*>(pictured)->GetEntry(3);
    ASSERT_NE(pictured, nullptr);
    doc->GoToEntry(pictured, true, false, false);
    RunSteps(10);
    SteObject* object = nullptr;
    ASSERT_GE(SteNextObject(0, &object, doc->GetBody()->GetEngine()), 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(SteObjGetSize(object).v, 90);
    EXPECT_EQ(SteObjGetSize(object).h, 140);
    EXPECT_TRUE(alerts.empty());
}

// Left open by a program that was killed, the sample opens again whole: its picture, which the
// running program does not count, is not taken for a lost object.
TEST_F(AppTest, TheSampleLeftOpenByACrashLosesNoObject)
{
    namespace fs = std::filesystem;
    const fs::path share(std::getenv("QUILLBOX_SHARE_DIR"));
    fs::copy(share / "Sample.quillbox", Path("Sample.quillbox"));
    fs::copy(share / "Sample data", Path("Sample data"), fs::copy_options::recursive);
    {
        CNoteFile open;
        open.Init(false, false);
        open.SpecifyFileRef(RefOf(Path("Sample.quillbox")));
        open.OpenNoteFile(false);
        // The file as it is while open is a file that was not closed.
        fs::copy(Path("Sample.quillbox"), Path("Crashed.quillbox"));
        fs::copy(Path("Sample data"), Path("Crashed data"), fs::copy_options::recursive);
        open.Close(true);
    }
    StartApp();
    TestDoc* doc = nullptr;
    ASSERT_EQ(OpenNoteFile(Path("Crashed.quillbox"), &doc), noErr);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(doc->GetNoteDataBase()->GetNumEntries(), 2);
}

} // namespace
} // namespace apptest
