// A save killed at any moment leaves the previous or the new file, and the objects that file
// refers to: a child process saves in a loop (each save replacing an embedded object) and stops
// at every step of its atomic writes until the parent lets it go on; the parent kills it with
// SIGKILL at seeded moments and opens what is left.
#include "note_file_fixture.h"

#include "database/ObjectDB.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace nftest;
namespace fs = std::filesystem;

namespace {

constexpr short kKey = 1000;
constexpr int kRenamed = 4; // the step after which the new file stands

int gReport = -1;
int gControl = -1;
int gSave = 0;

void StopAtStep(int step)
{
    uint8_t message[2] = { uint8_t(gSave), uint8_t(step) };
    if (write(gReport, message, 2) != 2)
        _exit(3);
    uint8_t go = 0;
    if (read(gControl, &go, 1) != 1)
        _exit(3);
}

Handle HandleOf(const std::string& s)
{
    Handle h = NewHandle(Size(s.size()));
    std::memcpy(*h, s.data(), s.size());
    return h;
}

// One save: a new object replaces the previous one, the page text and the tree name the
// version, and the file is flushed.
void Save(CNoteFile& f, int version, const std::string& source)
{
    CObjectDB& store = *f.GetObjectDB();
    std::ofstream(source, std::ios::binary | std::ios::trunc) << "object " << version;
    int32_t previous = store.Entries().empty() ? -1 : store.Entries().back().id;
    int32_t id = store.AddFile(source);
    store.Retain(id, false);
    if (previous != -1)
        store.Release(previous);
    store.PurgeUnused();
    store.Write();
    Owned text(HandleOf("version " + std::to_string(version)));
    Owned tree(HandleOf("tree " + std::to_string(version)));
    f.WriteText(kKey, text.h, nullptr);
    f.WriteTree(tree.h, kNoteTree);
    f.Flush();
}

[[noreturn]] void SaveInALoop(CNoteFile& f, const std::string& source, int report, int control)
{
    gReport = report;
    gControl = control;
    qb::forks::SetWriteStepHook(StopAtStep);
    try {
        f.OpenNoteFile(false);
        for (gSave = 1; gSave < 250; ++gSave)
            Save(f, gSave, source);
    } catch (...) {
        _exit(2);
    }
    _exit(0);
}

} // namespace

TEST_F(NoteFileTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    const std::string base = Path("Base.quillbox");
    {
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, base));
        Save(f, 0, Path("source"));
        f.Close(true);
    }
    std::mt19937 seeded(20261219);
    // Each save makes three atomic writes of four steps: the object, the file, the folder's index.
    std::uniform_int_distribution<int> moments(1, 12 * 6);
    for (int run = 0; run < 50; ++run) {
        const int moment = moments(seeded);
        const std::string path = Path("Run.quillbox");
        fs::remove(path);
        fs::remove_all(Path("Run data"));
        fs::copy_file(base, path);
        fs::copy(Path("Base data"), Path("Run data"));

        CNoteFile child;
        child.Init(false, false);
        FSRef ref;
        ASSERT_EQ(qb::files::MakeFSRef(path, ref), noErr);
        child.SpecifyFileRef(CFileRef(ref));
        int report[2], control[2];
        ASSERT_EQ(pipe(report), 0);
        ASSERT_EQ(pipe(control), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(report[0]);
            close(control[1]);
            SaveInALoop(child, Path("source"), report[1], control[0]);
        }
        close(report[1]);
        close(control[0]);
        uint8_t message[2] = { 0, 0 };
        for (int step = 1; step <= moment; ++step) {
            ASSERT_EQ(read(report[0], message, 2), 2) << "run " << run;
            if (step < moment) {
                ASSERT_EQ(write(control[1], "g", 1), 1);
            }
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(report[0]);
        close(control[1]);
        ASSERT_TRUE(WIFSIGNALED(status));

        // The file is the one before the save under way or the one after it, with its object.
        const int save = message[0], step = message[1];
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, path)) << "run " << run << " save " << save << " step " << step;
        const std::string text = Owned(f.ReadText(kKey, false)).text();
        const int version = std::atoi(text.c_str() + std::strlen("version "));
        EXPECT_TRUE(version == save || version == save - 1 || (save == 0 && version == 0))
            << text << " at save " << save << " step " << step;
        EXPECT_EQ(Owned(f.ReadTree(kNoteTree)).text(), "tree " + std::to_string(version));
        bool found = false;
        for (const objindex::Entry& e : f.GetObjectDB()->Entries()) {
            std::string object;
            ASSERT_TRUE(f.GetObjectDB()->GetObjectFilePath(e.id, object));
            ASSERT_TRUE(fs::exists(object)) << e.name << " at save " << save << " step " << step;
            std::ifstream in(object, std::ios::binary);
            found
                |= std::string(std::istreambuf_iterator<char>(in), {}) == "object " + std::to_string(version);
        }
        EXPECT_TRUE(found) << "no object of version " << version;
        // The open removed what the killed write left.
        for (const std::string& where : { folder, Path("Run data") })
            for (const std::string& item : Items(where)) {
                EXPECT_EQ(item.find(".tmp-"), std::string::npos) << item;
            }
        f.Close(true);
    }
}
