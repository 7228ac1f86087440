// The sample note file that `make run` opens, opened by the program as a document: its window
// shows the sample's current page, and its help database reads the program's help file.
#include "app_fixture.h"

#include "database/HelpDataBase.h"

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
}

} // namespace
} // namespace apptest
