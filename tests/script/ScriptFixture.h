/* A fixture for tests of the core library through scripts: an interpreter with the core
 * library, a program compiled from a text, and its functions' results in the form of
 * Variable::getTypeInfo ("int: 3", "string: \"ab\"", "vec4: 1 0 0 1"), or the errors they
 * logged.
 */

#pragma once

#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>

class ScriptFixture : public ::testing::Test {
protected:
    // Compiles the program; false (with the log kept) when it does not compile.
    bool compile(const std::string &program) {
        log.clear();
        return interpreter.compile(program.c_str(), "test.cpp") == 1;
    }

    // main() of the program: its value, or "error: " and what was logged.
    std::string run(const std::string &program) {
        Variable ret;
        if (compile(program)) {
            interpreter.runFunction(ret, "main");
        }
        return result(ret);
    }

    // The value, or "error: " and the errors logged since the last compile or clear.
    std::string result(const Variable &ret) {
        if (!log.errors.empty()) {
            return "error: " + log.errors;
        }
        StringStack<256> info;
        ret.getTypeInfo(info);
        return info.get();
    }

    LogRecorder log;
    Interpreter interpreter;
};
