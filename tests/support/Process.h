/* Outside programs that tests run as oracles and peers (python3, gcc, xmllint, zip, qconvex,
 * tmux, the project's own tools). They are started with posix_spawnp, never through a shell, so
 * no name or path a test passes is ever interpreted, and their standard input and output are
 * pipes of the test's.
 *
 * Rules of use:
 * - runProgram waits for the program and gives its exit status and what it printed. A program
 *   that cannot start gives status -1 and says so in the output: a missing tool fails the test
 *   (tools/setup installs every one), it never skips it.
 * - ChildProcess is a program that runs beside the test (a network peer) until it is destroyed,
 *   which kills it. Its standard input stays open until closeInput.
 */

#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

extern char **environ;

struct ProcessOptions {
    std::string directory = {}; // where the program runs; empty: the test's own directory
    std::string input = {};     // what runProgram writes to its standard input
    bool errors_too = false;    // standard error joins the output
};

struct ProcessResult {
    int status = -1; // the exit code; -1 when the program did not start or was killed
    std::string output;
};

class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> args, const ProcessOptions &options = {}) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!options.directory.empty())
            posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (options.errors_too)
            posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input = in[1];
        output = out[0];
    }
    ~ChildProcess() {
        closeInput();
        if (output >= 0)
            ::close(output);
        if (started && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool isStarted() const { return started; }

    // Writes to the program's standard input; false when it no longer reads. A program that
    // has ended gives an error here, not a SIGPIPE that would end the test.
    bool write(const std::string &text) {
        sigset_t pipe_signal, saved;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, &saved);
        size_t done = 0;
        while (input >= 0 && done < text.size()) {
            ssize_t size = ::write(input, text.data() + done, text.size() - done);
            if (size <= 0)
                break;
            done += size_t(size);
        }
        timespec none = {};
        while (sigtimedwait(&pipe_signal, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        return done == text.size();
    }
    void closeInput() {
        if (input >= 0)
            ::close(input);
        input = -1;
    }

    // One line of the program's output without its newline; empty at its end.
    std::string readLine() {
        std::string line;
        char c;
        while (output >= 0 && ::read(output, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    std::string readAll() {
        std::string text;
        char buffer[4096];
        ssize_t size;
        while (output >= 0 && (size = ::read(output, buffer, sizeof(buffer))) > 0)
            text.append(buffer, size_t(size));
        return text;
    }

    // Waits for the program to end: its exit code, or -1 when a signal ended it.
    int wait() {
        int status = 0;
        if (!started || reaped || waitpid(pid, &status, 0) != pid)
            return -1;
        reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid = 0;
    bool started = false;
    bool reaped = false;
    int input = -1;
    int output = -1;
};

// The input is written on a thread of its own, so that a program that answers before it has
// read everything cannot block the test on a full pipe.
inline ProcessResult runProgram(std::vector<std::string> args,
                                const ProcessOptions &options = {}) {
    std::string name = args.empty() ? std::string() : args[0];
    ChildProcess child(std::move(args), options);
    if (!child.isStarted())
        return {-1, "can't start " + name + " (tools/setup installs it)"};
    std::thread writer([&] {
        child.write(options.input);
        child.closeInput();
    });
    ProcessResult result;
    result.output = child.readAll();
    writer.join();
    result.status = child.wait();
    return result;
}
