// `make run`'s road under the X server: scripts/run-app.sh started as the Makefile starts it
// (its build folder here a copy of the test's own, with the sample note file), as a user meets
// it: the window shows the sample's first page, takes typing, and Command-Q (the Control key)
// quits with the page written back into the note file.
#include "session.h"
#include "x_driver.h"

#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "framework/UnicodeString.h"
#include "platform/files/files.h"
#include "platform/resources/resources.h"
#include "support/png_dump.h"
#include "support/temp_folder.h"
#include "textengine/textengine.h"
#include "textpanes/FlavoredSteText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The program, ended if the test leaves it running, with whatever it started (the media
// library's plug-in scanner among them), which would otherwise hold the test's output open.
struct Child {
    pid_t pid = -1;
    int status = -1;
    bool Exited()
    {
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid)
            pid = -1;
        return pid <= 0;
    }
    ~Child()
    {
        if (pid > 0) {
            kill(-pid, SIGKILL); // its process group
            waitpid(pid, &status, 0);
        }
    }
};

size_t DarkPixels(const std::vector<uint32_t>& pixels)
{
    size_t n = 0;
    for (uint32_t p : pixels)
        n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60;
    return n;
}

std::string FirstPageText(const std::string& path)
{
    qb::res::OpenApplicationResFile(nullptr);
    CNoteFile file;
    file.Init(true, false);
    fs::path p(path);
    FSRef folder;
    EXPECT_EQ(qb::files::MakeFSRef(p.parent_path().string(), folder), noErr);
    CString leaf;
    leaf.AssignUTF8(p.filename().string());
    file.SpecifyFileRef(CFileRef(folder, leaf));
    file.OpenNoteFile(true);
    CNoteDataBase db;
    db.Init(&file);
    auto* page = static_cast<CDBPage*>(db.GetCurrentPage());
    if (!page)
        return "<no current page>";
    SteInstance* inst = NewScratchInstance();
    std::unique_ptr<CFlavoredText> getter(page->NewTextGetter());
    EXPECT_EQ(InsertFlavoredIntoText(*getter, 0, true, true, nullptr, inst), noErr);
    std::string text(*SteGetTextHandle(inst), size_t(SteGetTextLength(inst)));
    SteDispose(inst);
    return text;
}

TEST(RunSampleTest, TheSampleOpensInAWindowTakesTypingAndQuits)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X server";
    ASSERT_TRUE(xdriver::Open()) << "no display with the test extension";

    // The build folder the script runs from: the program and copies of its files.
    qb::test::TempFolder folder;
    const fs::path share = fs::path(folder.Path()) / "build/share/quillbox";
    const fs::path built(std::getenv("QUILLBOX_SHARE_DIR"));
    fs::create_directories(share);
    fs::create_directories(fs::path(folder.Path()) / "build/app");
    fs::create_symlink(QB_APP_EXE, fs::path(folder.Path()) / "build/app/quillbox");
    for (const char* name : { "Quillbox.rsrc", "Help.quillbox", "Sample.quillbox" })
        fs::copy(built / name, share / name);
    if (fs::exists(built / "Sample data"))
        fs::copy(built / "Sample data", share / "Sample data", fs::copy_options::recursive);

    Child program;
    program.pid = fork();
    ASSERT_GE(program.pid, 0);
    if (program.pid == 0) {
        setpgid(0, 0);
        if (chdir(folder.Path().c_str()) != 0)
            _exit(127);
        // As a user starts it: the real toolkit, and no session bus to find other instances on.
        unsetenv("QUILLBOX_BACKEND");
        unsetenv("QUILLBOX_SHARE_DIR");
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder.Path() + "/no-bus").c_str(), 1);
        execl("/bin/bash", "bash", QB_RUN_SCRIPT, "build", static_cast<char*>(nullptr));
        _exit(127);
    }

    unsigned long window = 0;
    ASSERT_TRUE(session::WaitFor(
        60, [&] { return program.Exited() || (window = xdriver::FindWindow("Sample")) != 0; }));
    ASSERT_NE(window, 0u) << "the program ended without a window, status " << program.status;

    // Drawn: the page's text is there and the window has stopped changing.
    int width = 0, height = 0;
    std::vector<uint32_t> shown, last;
    ASSERT_TRUE(session::WaitFor(30, [&] {
        last = std::move(shown);
        shown = xdriver::Capture(window, width, height);
        return DarkPixels(shown) > 300 && shown == last;
    })) << "the window shows no text";
    const std::string png = qb::test::ScreenshotPath("app-sample");
    if (!png.empty()) {
        EXPECT_TRUE(xdriver::WritePNG(shown, width, height, png));
    }

    xdriver::Focus(window);
    xdriver::Type("hi ");
    EXPECT_TRUE(session::WaitFor(30, [&] { return xdriver::Capture(window, width, height) != shown; }))
        << "typing changed nothing on screen";
    xdriver::PressControl('q');
    ASSERT_TRUE(session::WaitFor(60, [&] { return program.Exited(); })) << "the program did not quit";
    ASSERT_TRUE(WIFEXITED(program.status));
    EXPECT_EQ(WEXITSTATUS(program.status), 0);
    xdriver::Close();

    EXPECT_EQ(FirstPageText((share / "Sample.quillbox").string()).substr(0, 22), "hi Welcome to Quillbox");
}

} // namespace
