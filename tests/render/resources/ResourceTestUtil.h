// Shared helpers of the render resource tests that check against outside tools: a command's
// output and exit status, and the folder of the helper scripts.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CommandResult {
    std::string output;
    int status = -1;
};

// Runs a command through the shell (fixed test commands only) with standard error joined.
inline CommandResult runCommand(const std::string &command) {
    CommandResult result;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    for (int c; (c = fgetc(pipe)) != EOF;)
        result.output.push_back(char(c));
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string scriptPath(const std::string &name) {
    return std::string(VELORIN_SOURCE_DIR) + "/tests/render/resources/scripts/" + name;
}
