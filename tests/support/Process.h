/* Outside programs that tests run as oracles and peers (python3, gcc, xmllint, zip, qconvex,
 * tmux, the project's own tools). They are started with posix_spawnp, never through a shell, so
 * no name or path a test passes is ever interpreted, and their standard input and output are
 * pipes of the test's.
 *
 * Rules of use:
 * - runProgram waits for the program and gives its exit status and what it printed. A program
 *   that cannot start gives status -1 and says so in the output: a missing tool fails the test
 *   (tools/setup installs every one), it never skips it.
 * - ChildProcess is a program that runs beside the test (a network peer, an X server) until it
 *   is destroyed, which kills it. Its standard input stays open until closeInput. With an
 *   output file its output goes there instead of a pipe: a program that prints more than a pipe
 *   holds while nobody reads it would block there, stalling whatever waits for it.
 * - Every program starts with SIGINT, SIGTERM and SIGQUIT at their default action and no signal
 *   blocked, as from a user's shell, even when the test runner itself was started ignoring them.
 * - A timeout bounds the whole run: a program still running then is killed and gives status -1
 *   with timed_out set and a line saying so at the end of its output, so a tool that hangs
 *   fails its test with that message instead of stalling the suite. The default,
 *   TOOL_TIMEOUT_MS, is far beyond what any oracle or peer takes even on a loaded machine.
 */

#pragma once

#include "tests/support/DefaultSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

// The bound on an outside program that a test waits for: minutes where the slowest oracle takes
// seconds, and still well inside the time limit of a test shard.
constexpr int TOOL_TIMEOUT_MS = 300000;

struct ProcessOptions {
    std::string directory = {};       // where the program runs; empty: the test's own directory
    std::string input = {};           // what runProgram writes to its standard input
    bool errors_too = false;          // standard error joins the output
    std::string output_file = {};     // where a ChildProcess's output goes; empty: a pipe it reads
    int timeout_ms = TOOL_TIMEOUT_MS; // how long runProgram may take; 0: no limit
};

struct ProcessResult {
    int status = -1; // the exit code; -1 when the program did not start or was killed
    std::string output;
    bool timed_out = false; // killed when the timeout had passed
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
        if (options.output_file.empty())
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.output_file.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (options.errors_too)
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        DefaultSignals::setDefaultsFor(attributes);
        started = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input = in[1];
        output = out[0];
        if (!options.output_file.empty()) {
            ::close(output);
            output = -1;
        }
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
    // Everything the program writes until it closes its output, or until timeout_ms (0: no
    // limit) have passed.
    std::string readAll(int timeout_ms = 0) {
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        std::string text;
        char buffer[4096];
        pollfd readable = {output, POLLIN, 0};
        while (output >= 0) {
            if (timeout_ms > 0 && poll(&readable, 1, remaining(deadline)) <= 0)
                break;
            ssize_t size = ::read(output, buffer, sizeof(buffer));
            if (size <= 0)
                break;
            text.append(buffer, size_t(size));
        }
        return text;
    }

    void signal(int number) {
        if (started && !reaped)
            kill(pid, number);
    }
    // Whether the running program has set the signal to be ignored, so that sending it does
    // nothing: a test that waits for the signal's effect can fail at once instead of waiting
    // out its timeout.
    bool ignores(int number) const {
        if (!started || reaped)
            return false;
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        const std::string key = "SigIgn:";
        for (std::string line; std::getline(status, line);) {
            if (line.rfind(key, 0) == 0)
                return (std::stoull(line.substr(key.size()), nullptr, 16) >> (number - 1)) & 1;
        }
        return false;
    }

    // Waits for the program to end: its exit code, or -1 when a signal ended it (endSignal
    // then names it). With a timeout (milliseconds) a program still running then is killed,
    // giving -1 and SIGKILL. A program that has already ended gives the same again.
    int wait(int timeout_ms = 0) {
        if (!started)
            return -1;
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!reaped) {
            if (timeout_ms <= 0) {
                reap(0);
                break;
            }
            if (reap(WNOHANG))
                break;
            if (remaining(deadline) == 0) {
                timed_out = true;
                kill(pid, SIGKILL);
                reap(0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return exit_code;
    }
    // Whether the program has ended, without waiting for it.
    bool hasEnded() { return started && (reaped || reap(WNOHANG)); }
    int endSignal() const { return end_signal; }
    // Whether wait killed the program because its timeout had passed.
    bool timedOut() const { return timed_out; }

private:
    using Clock = std::chrono::steady_clock;

    // Collects the program's end; false while it runs (with WNOHANG) or when waitpid fails.
    bool reap(int flags) {
        int status = 0;
        if (waitpid(pid, &status, flags) != pid)
            return false;
        reaped = true;
        end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    static int remaining(Clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return left.count() > 0 ? int(left.count()) : 0;
    }

    pid_t pid = 0;
    bool started = false;
    bool reaped = false;
    int end_signal = 0;
    int exit_code = -1;
    bool timed_out = false;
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
    auto start = std::chrono::steady_clock::now();
    ProcessResult result;
    result.output = child.readAll(options.timeout_ms);
    int left = 0;
    if (options.timeout_ms > 0) {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        left = std::max(1, options.timeout_ms - int(spent.count()));
    }
    // A program killed here closes its input, which ends the writer's blocked write.
    result.status = child.wait(left);
    writer.join();
    result.timed_out = child.timedOut();
    if (result.timed_out)
        result.output += "\n" + name + " was still running after " +
                         std::to_string(options.timeout_ms) + " ms and was killed\n";
    return result;
}
