/* Child processes for tests: started without a shell, each wait bounded, so that a tool that
 * hangs fails the test instead of stalling the suite.
 */

#pragma once

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace processes {

inline pid_t spawn(const std::vector<std::string> &args, int output_fd = -1) {
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status, or -1 when the process did not end within the time (it is killed then).
inline int wait(pid_t pid, int msec) {
    for (int waited = 0; waited <= msec; waited++) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// Runs a command to its end; its standard output goes to output when given.
inline int run(const std::vector<std::string> &args, std::string *output = nullptr,
               int msec = 10000) {
    int fds[2] = {-1, -1};
    if (output && pipe(fds) != 0)
        return -1;
    pid_t pid = spawn(args, output ? fds[1] : -1);
    if (output) {
        close(fds[1]);
        if (pid > 0) {
            char buffer[256];
            pollfd readable = {fds[0], POLLIN, 0};
            while (poll(&readable, 1, msec) > 0) {
                ssize_t size = read(fds[0], buffer, sizeof(buffer));
                if (size <= 0)
                    break;
                output->append(buffer, size_t(size));
            }
        }
        close(fds[0]);
    }
    return pid > 0 ? wait(pid, msec) : -1;
}

} // namespace processes
