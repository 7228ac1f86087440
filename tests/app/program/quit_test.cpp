// The whole program quits on Command-Q once its document window is open, whatever the size of
// the note file it opened; the file reads back as it was made.
#include "program_fixture.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

std::string Log(const std::string& home)
{
    std::ifstream in(home + "/log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ProgramQuitTest, CommandQQuitsWithASmallOrALargeNoteFile)
{
    for (int pages : { 1, 1000 }) {
        SCOPED_TRACE(pages);
        qb::test::TempFolder folder("quillbox-quit");
        const std::string home = folder.Path() + "/home";
        const std::string file = folder.Path() + "/Notes.quillbox";
        const std::string script = folder.Path() + "/script";
        progtest::MakeNoteFile(file, pages, 1024);
        std::ofstream(script) << "window\nwait 1\ncommand q\n";
        progtest::Program program;
        ASSERT_TRUE(program.Start(home, script, { file }));
        // A deadline against a hung program, not a delay.
        ASSERT_TRUE(program.Wait(120)) << Log(home);
        EXPECT_TRUE(WIFEXITED(program.Status())) << Log(home);
        EXPECT_EQ(WEXITSTATUS(program.Status()), 0) << Log(home);
        std::vector<std::string> texts;
        std::string why;
        ASSERT_TRUE(progtest::ReadPageTexts(file, texts, why)) << why;
        EXPECT_EQ(texts.size(), size_t(pages));
    }
}

} // namespace
