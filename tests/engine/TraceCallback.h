/* TraceCallback: a trigger callback object that the world runs, for the tests of the world's
 * callback records. Each run appends its text to the string "trace" of the world script, with
 * "{}" replaced by the name of the node it was run with; an empty text appends nothing.
 */

#pragma once

#include "engine/EngineInterpreter.h"
#include "engine/World.h"
#include "platform/EngineGlobals.h"
#include "script/Interpreter.h"
#include "world/NodeWorld.h"

#include <string>

class TraceCallback : public WorldCallback {
public:
    explicit TraceCallback(const char *text) : text(text) {}

    void run(Node *node) override {
        if (text.empty())
            return;
        std::string line = text;
        size_t at = line.find("{}");
        if (at != std::string::npos)
            line.replace(at, 2, node->getName());
        Interpreter *interpreter = engine_globals.world->getInterpreter()->getInterpreter();
        Variable trace = interpreter->getVariable("trace");
        trace.setString((std::string(trace.getString().get()) + line).c_str());
        interpreter->setVariable("trace", trace);
    }

private:
    std::string text;
};
