/*
 * Runs Xvfb as a child process and learns its display number through a pipe; end of file with no
 * number means it did not start.
 */
#include "x_server.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace xserver {

pid_t Start(std::string& display, std::string& why)
{
    int fds[2];
    if (pipe(fds) != 0) {
        why = "no pipe";
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held this copy open, the read below would never see end of file if the
    // child exited without writing.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (pid < 0 || number.empty()) {
        why = "Xvfb did not start";
        // After a failed fork pid is -1, which kill takes as every process it may signal.
        if (pid > 0)
            Stop(pid);
        return -1;
    }
    display = ":" + number;
    return pid;
}

void Stop(pid_t server)
{
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

} // namespace xserver
