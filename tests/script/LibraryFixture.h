/* LibraryFixture: a fresh interpreter (which carries the core library) that runs small
 * programs and reports what they return. Each case of a table is an expression and the type
 * and value it gives, as Variable::getTypeInfo prints them ("int: 3", "string: \"ab\""), or
 * "error: " and the errors the compile or the run reported.
 */

#pragma once

#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>

struct ExpressionCase {
    const char *expression;
    const char *expected;
};

class LibraryFixture : public ::testing::Test {
protected:
    // The type and value of the expression, or the errors it reported.
    std::string evaluate(const std::string &expression) {
        return run("int main() { return " + expression + "; }");
    }

    std::string run(const std::string &program) {
        log.clear();
        Variable ret;
        if (interpreter.compile(program.c_str(), "library.cpp") == 1) {
            interpreter.runFunction(ret, "main");
        }
        if (!log.errors.empty()) {
            return "error: " + log.errors;
        }
        StringStack<256> info;
        ret.getTypeInfo(info);
        return info.get();
    }

    void check(const ExpressionCase *cases, int count) {
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(evaluate(cases[i].expression), cases[i].expected) << cases[i].expression;
        }
    }

    LogRecorder log;
    Interpreter interpreter;
};
