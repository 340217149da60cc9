/* The players' tests: an engine frame counter and application controls published as the engine
 * does, a log recorder, and the element of a node read back canonically by xmllint.
 */

#pragma once

#include "corelib/Xml.h"
#include "platform/EngineGlobals.h"
#include "players/ControlsApp.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/NodeElement.h"
#include "tests/support/StateBytes.h"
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
    std::string canonicalElement(const Node &node) { return canonicalNodeElement(node); }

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
