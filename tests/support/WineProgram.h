/* WineProgram: what the test programs that run inside Wine share (tests/WineTests.cmake).
 *
 * A case that needs a Wine process of its own (other DLL overrides, another Direct3D identity,
 * a library state that the process keeps) runs as a child case: a case of a suite whose name
 * starts with "WineChild", which the program's own run leaves out. runChild starts this program
 * again through tools/wine/run, in the same harness, with the overrides added and only that case
 * selected; the child's status is 0 when the case passed, and its output tells why not. run
 * starts any program built for the launcher (host_wine.so) the same way.
 *
 * Rules of use:
 * - Only inside a program started by tools/wine/run, which names itself in VELORIN_WINE_RUN.
 * - environment holds names and values set for the child alone (a row index, WINE_D3D_CONFIG).
 */

#pragma once

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace WineProgram {

using Environment = std::vector<std::pair<std::string, std::string>>;

inline std::string &programPath() {
    static std::string path;
    return path;
}

inline bool isChild() {
    return getenv("VELORIN_WINE_CHILD") != nullptr;
}

// Sets the variables while it lives; the previous values come back after.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const Environment &environment) {
        for (const auto &[name, value] : environment) {
            const char *old = getenv(name.c_str());
            saved.push_back({name, old ? old : "", old != nullptr});
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnvironment() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->existed)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    struct Saved {
        std::string name;
        std::string value;
        bool existed;
    };
    std::vector<Saved> saved;
};

// The program through tools/wine/run with the DLL overrides (Wine's WINEDLLOVERRIDES form, "" for
// none) added to the run's own.
inline ProcessResult run(std::vector<std::string> args, const std::string &overrides,
                         Environment environment = {}, const ProcessOptions &options = {}) {
    const char *runner = getenv("VELORIN_WINE_RUN");
    if (runner == nullptr)
        return {-1, "WineProgram::run(): VELORIN_WINE_RUN is not set\n"};
    environment.push_back({"WINEDLLOVERRIDES", overrides});
    ScopedEnvironment scoped(environment);
    args.insert(args.begin(), runner);
    ProcessOptions all = options;
    all.errors_too = true;
    return runProgram(args, all);
}

// One child case ("WineChildSuite.Case") of this program in a Wine process of its own.
inline ProcessResult runChild(const std::string &test, const std::string &overrides,
                              Environment environment = {}) {
    environment.push_back({"VELORIN_WINE_CHILD", "1"});
    return run({programPath(), "--gtest_filter=" + test}, overrides, environment);
}

} // namespace WineProgram
