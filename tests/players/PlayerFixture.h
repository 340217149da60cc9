/* The players' tests: an engine frame counter and application controls published as the engine
 * does, a log recorder, the element of a node written to a file and read back canonically by
 * xmllint, and the lines a Python (numpy, scipy) script prints.
 */

#pragma once

#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "players/ControlsApp.h"
#include "tests/players/ControlsStreams.h"
#include "tests/support/LogRecorder.h"
#include "world/Node.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

class PlayerFixture : public testing::Test {
protected:
    PlayerFixture() : saved(engine_globals) {
        engine_globals.frame = 1;
        engine_globals.controls = &app;
    }
    ~PlayerFixture() override { engine_globals = saved; }

    void nextFrame() { engine_globals.frame++; }

    // The node's element as xmllint --c14n writes it.
    std::string canonicalElement(const Node &node) {
        std::string path = testing::TempDir() + "player_" + std::to_string(getpid()) + ".xml";
        Xml xml("node");
        EXPECT_EQ(node.saveWorld(&xml), 1);
        EXPECT_EQ(xml.save(path.c_str()), 1);
        ProcessResult result = runProgram({"xmllint", "--c14n", path}, {.errors_too = true});
        EXPECT_EQ(result.status, 0) << result.output;
        std::remove(path.c_str());
        return result.output;
    }

    // The node's element as an Xml tree, for loading into another node.
    static void element(const Node &node, Xml &xml) { EXPECT_EQ(node.saveWorld(&xml), 1); }

    EngineGlobals saved;
    ControlsApp app;
    LogRecorder log;
};

inline bool isFiniteMatrix(const mat4 &m) {
    for (float value : m.mat) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// The lines a Python script prints.
inline std::vector<std::string> pythonLines(const std::string &script) {
    ProcessResult result = runProgram({"/usr/bin/python3", "-c", script}, {.errors_too = true});
    EXPECT_EQ(result.status, 0) << result.output;
    std::vector<std::string> lines;
    size_t at = 0, end;
    while ((end = result.output.find('\n', at)) != std::string::npos) {
        lines.push_back(result.output.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}
