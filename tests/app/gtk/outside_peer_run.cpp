/*
 * Runs the outside program as a child process and steers it through signals and the files it
 * writes in one folder. Both ways of starting set that folder first and then go through Launch,
 * which forks and waits for the window. Copy and Paste clear the marker file of the last round,
 * send a signal and wait for the marker to appear again, while Dropped parses the record a drop
 * has left.
 */
#include "outside_peer_run.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace session {

OutsidePeer::~OutsidePeer()
{
    // The pid is -1 before a start and after a failed fork, and kill would take -1 as every
    // process it may signal.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

unsigned long OutsidePeer::Start(
    Session& s, const std::string& title, const std::string& text, const std::string& rtf)
{
    folder = s.Home() + "/peer-" + title;
    fs::create_directories(folder);
    std::vector<std::string> args { "--text", text };
    if (!rtf.empty()) {
        // The peer's --rtf flag takes a path, so the bytes go through a file.
        const std::string path = folder + "/offered.rtf";
        std::ofstream(path, std::ios::binary) << rtf;
        args.insert(args.end(), { "--rtf", path });
    }
    return Launch(s, title, args);
}

unsigned long OutsidePeer::StartWithFile(Session& s, const std::string& title, const std::string& path)
{
    folder = s.Home() + "/peer-" + title;
    fs::create_directories(folder);
    return Launch(s, title, { "--file", path });
}

unsigned long OutsidePeer::Launch(Session& s, const std::string& title, const std::vector<std::string>& extra)
{
    std::vector<std::string> args { QB_OUTSIDE_PEER, "--title", title, "--out", folder };
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string> env { "DISPLAY=" + s.Display(), "HOME=" + s.Home(),
        "XDG_CONFIG_HOME=" + s.Home() + "/config", "XDG_CACHE_HOME=" + s.Home() + "/cache",
        "XDG_RUNTIME_DIR=" + s.Home() + "/runtime",
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + s.Home() + "/no-bus", "GSETTINGS_BACKEND=memory",
        "NO_AT_BRIDGE=1", "GDK_BACKEND=x11", "PATH=/usr/bin:/bin" };
    // These point into the strings of args and env, which must stay unchanged until execve has run
    // in the child.
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Close-on-exec drops this descriptor in the peer, while the copies dup2 makes on 1 and 2 stay
    // open.
    const int out = open((folder + "/log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    pid = fork();
    if (pid == 0) {
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (out >= 0)
        close(out);
    return pid > 0 ? s.WaitWindow(title, 30) : 0;
}

bool OutsidePeer::Wait(const std::string& leaf, std::string& bytes, int seconds) const
{
    const std::string path = folder + "/" + leaf;
    // The peer renames its finished files into place, so one that exists is complete.
    if (!WaitFor(seconds, [&] { return fs::exists(path); }))
        return false;
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

void OutsidePeer::Forget(const std::string& leaf) const
{
    std::error_code ec;
    fs::remove(folder + "/" + leaf, ec);
}

bool OutsidePeer::Copy(const std::string& ownWord)
{
    // Cleared before the signal, or the marker of an earlier copy would end the wait at once.
    Forget("copied");
    Forget("own");
    if (!ownWord.empty())
        std::ofstream(folder + "/own", std::ios::binary) << ownWord;
    std::string none;
    return pid > 0 && kill(pid, SIGUSR1) == 0 && Wait("copied", none);
}

bool OutsidePeer::Paste(std::string& rtf, std::string& plain)
{
    Forget("pasted");
    std::string none;
    // The peer writes "pasted" last, so by then both content files are from this paste.
    return pid > 0 && kill(pid, SIGUSR2) == 0 && Wait("pasted", none) && Wait("pasted-rtf", rtf)
        && Wait("pasted-plain", plain);
}

bool OutsidePeer::Dropped(const std::string& type, std::string& bytes) const
{
    std::string record;
    if (!Wait("dropped", record, 0))
        return false;
    // "== TYPE LENGTH\n" and the bytes, then "\n", for each type read.
    for (size_t at = 0; at < record.size();) {
        const size_t end = record.find('\n', at);
        if (end == std::string::npos || record.compare(at, 3, "== ") != 0)
            return false;
        const std::string head = record.substr(at + 3, end - at - 3);
        const size_t space = head.rfind(' ');
        const size_t length = std::stoul(head.substr(space + 1));
        if (head.substr(0, space) == type) {
            bytes = record.substr(end + 1, length);
            return true;
        }
        // For "== text/plain 5\nhello\n" end is 15, the bytes start at 16 and the next header
        // would be at 22. Skipping by length keeps newlines inside the bytes from being read as
        // headers.
        at = end + 1 + length + 1;
    }
    return false;
}

} // namespace session
