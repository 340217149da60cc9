/* HostRun: one run of an engine program beside its test, its standard output and error going to
 * a file instead of a pipe. However much the run prints, it never blocks on a pipe that the test
 * reads only at the end (its log lock held, its frames stopped), and what it printed stays
 * readable for a failure report while it runs and after it ended.
 *
 * Rules of use:
 * - HostFolder::start makes it and owns it; the test drives it through the pointer it gets.
 * - readAll waits for the end of the run (bounded: a run still going then is killed) and gives
 *   everything it printed; wait gives the exit code, the same again after readAll.
 */

#pragma once

#include "tests/support/Process.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class HostRun {
public:
    HostRun(std::vector<std::string> args, const std::string &output)
        : output_path(output), child(std::move(args), {.errors_too = true, .output_file = output}) {
    }

    bool isStarted() const { return child.isStarted(); }
    void signal(int number) { child.signal(number); }
    bool ignores(int number) const { return child.ignores(number); }
    bool hasEnded() { return child.hasEnded(); }

    std::string readAll(int timeout_ms) {
        wait(timeout_ms);
        return output();
    }
    int wait(int timeout_ms) { return child.wait(timeout_ms); }
    int endSignal() const { return child.endSignal(); }
    bool timedOut() const { return child.timedOut(); }

    // What the run printed so far.
    std::string output() const {
        std::stringstream text;
        text << std::ifstream(output_path, std::ios::binary).rdbuf();
        return text.str();
    }

private:
    std::string output_path;
    ChildProcess child;
};
