/* The client's outside oracle: tests/api/client/client_oracle.py, run by /usr/bin/python3
 * without a shell. The client knows nothing of the engine's tree but that script and the data
 * folder, so it starts programs itself: the input goes through a file, the output comes back
 * through another.
 *
 * Rules of use: one call per batch of cases (a start of Python costs more than the cases); the
 * oracle reads one case a line and answers one line per case.
 */

#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

inline std::string clientTempPath(const std::string &name) {
    return testing::TempDir() + "velorin_client_" + std::to_string(getpid()) + "_" + name;
}

/* Runs the program (looked up in PATH) with its words, the input from the file in, the output
 * (and, with errors_too, the errors) to the file out; the wait status, -1 when it did not start.
 */
inline int runClientProgram(std::vector<std::string> words, const std::string &in,
                            const std::string &out, bool errors_too = false) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (errors_too)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// The oracle's answer to `mode` over the lines of input, one line per element; empty and a
// test failure when it does not run to success.
inline std::vector<std::string> askOracle(const std::string &mode,
                                          const std::vector<std::string> &lines) {
    std::string in = clientTempPath(mode + ".in"), out = clientTempPath(mode + ".out");
    {
        std::ofstream file(in, std::ios::binary);
        for (const std::string &line : lines)
            file << line << '\n';
    }
    int status = runClientProgram({"/usr/bin/python3", CLIENT_ORACLE, mode}, in, out);
    std::vector<std::string> answers;
    std::ifstream file(out, std::ios::binary);
    for (std::string line; std::getline(file, line);)
        answers.push_back(line);
    unlink(in.c_str());
    unlink(out.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "client_oracle.py " << mode;
    EXPECT_EQ(answers.size(), lines.size()) << "client_oracle.py " << mode;
    if (answers.size() != lines.size())
        answers.assign(lines.size(), "");
    return answers;
}

inline std::string hexOf(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}
