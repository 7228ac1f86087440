// The program killed at any moment keeps its note file whole: it is started on a note file,
// types "ab" and saves (Command-S) in a loop, and is killed with SIGKILL at 200 seeded moments,
// from before its window opens to the middle of its saves. After every kill the file opens and
// holds one of the saved states (the page's text some number of "ab", never fewer than before,
// and every save the program finished before a kill is there), and nothing but the program's
// own temporary files is left beside it.
#include "program_fixture.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kKills = 200;
constexpr int kStampedSaves = 5;

// The number of "ab" that `text` is made of; -1 when it is anything else.
long Pairs(const std::string& text)
{
    if (text.size() % 2)
        return -1;
    for (size_t i = 0; i < text.size(); i += 2)
        if (text.compare(i, 2, "ab") != 0)
            return -1;
    return long(text.size() / 2);
}

std::string Log(const std::string& home)
{
    std::ifstream in(home + "/log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(CrashSafetyTest, AKilledProgramLeavesOneOfItsSavedStates)
{
    qb::test::TempFolder folder("quillbox-crash");
    const std::string notes = folder.Path() + "/notes", home = folder.Path() + "/home";
    fs::create_directories(notes);
    const std::string name = "Crash.quillbox", path = notes + "/" + name;
    progtest::MakeNoteFile(path, 1);
    // Once its window is open the program saves five times, stamps (when it has handled those
    // saves and waits for more), then types and saves on and on.
    const std::string script = folder.Path() + "/script", saved = folder.Path() + "/saved";
    {
        std::ofstream out(script);
        // Each pair waits for the one before it to be handled.
        out << "window\n";
        for (int i = 0; i < kStampedSaves; ++i)
            out << "wait 1\ntype ab\ncommand s\n";
        out << "wait 1\nstamp " << saved << "\nrepeat 3000\nwait 1\ntype ab\ncommand s\n";
    }

    std::mt19937 rng(35);
    std::uniform_int_distribution<int> fromStart(0, 600000); // µs after the start
    std::uniform_int_distribution<int> fromStamp(0, 50000); // µs after the stamp
    long pairs = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        // Every other kill falls anywhere from the start of the process on (before its window
        // opens too); the others after the stamp, in the middle of the saves.
        const bool afterStamp = kill % 2 == 1;
        fs::remove(saved);
        {
            progtest::Program program;
            ASSERT_TRUE(program.Start(home, script, { path }));
            if (afterStamp) {
                // A deadline against a hung program, not a delay.
                for (int i = 0; i < 6000 && !fs::exists(saved) && !program.Wait(0); ++i)
                    usleep(10000);
                ASSERT_TRUE(fs::exists(saved)) << "kill " << kill << ": no stamp\n" << Log(home);
                usleep(useconds_t(fromStamp(rng)));
            } else {
                usleep(useconds_t(fromStart(rng)));
            }
            program.Kill();
            ASSERT_TRUE(program.Wait(60)) << "kill " << kill;
        }
        std::vector<std::string> texts;
        std::string why;
        ASSERT_TRUE(progtest::ReadPageTexts(path, texts, why)) << "kill " << kill << ": " << why << "\n"
                                                               << Log(home);
        ASSERT_EQ(texts.size(), 1u) << "kill " << kill;
        const long now = Pairs(texts[0]);
        ASSERT_GE(now, pairs + (afterStamp ? kStampedSaves : 0))
            << "kill " << kill << ": the page holds \"" << texts[0].substr(0, 40) << "\"";
        pairs = now;
        for (const auto& item : fs::directory_iterator(notes)) {
            const std::string leaf = item.path().filename().string();
            const bool temporary = leaf.size() == name.size() + 11 && leaf.rfind(name + ".tmp-", 0) == 0;
            EXPECT_TRUE(leaf == name || temporary) << "kill " << kill << " left " << leaf;
        }
    }
    std::cout << kKills << " kills; the page grew to " << pairs << " pairs\n";
}
