/* A node's element as tests compare it: written to a file and read back canonically by xmllint
 * (attributes sorted, empty elements expanded), so that two saves can be compared byte for
 * byte, and the lines that a Python oracle script prints.
 */

#pragma once

#include "corelib/Xml.h"
#include "tests/support/Process.h"
#include "world/Node.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// The node's element as xmllint --c14n writes it.
inline std::string canonicalNodeElement(const Node &node) {
    std::string path = testing::TempDir() + "node_" + std::to_string(getpid()) + ".xml";
    Xml xml("node");
    EXPECT_EQ(node.saveWorld(&xml), 1);
    EXPECT_EQ(xml.save(path.c_str()), 1);
    ProcessResult result = runProgram({"xmllint", "--c14n", path}, {.errors_too = true});
    EXPECT_EQ(result.status, 0) << result.output;
    std::remove(path.c_str());
    return result.output;
}

// The lines a Python script prints (standard input given).
inline std::vector<std::string> pythonLines(const std::string &script,
                                            const std::string &input = {}) {
    ProcessResult result =
        runProgram({"/usr/bin/python3", "-c", script}, {.input = input, .errors_too = true});
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> lines;
    size_t at = 0, end;
    while ((end = result.output.find('\n', at)) != std::string::npos) {
        lines.push_back(result.output.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}
