/* LibraryScript: a fixture for tests of the core library's script classes. It compiles a
 * program into an interpreter that carries the core library, runs one of its functions, and
 * gives the result as "type: value" (Variable::getTypeInfo) or the errors the run logged.
 *
 * Rules of use:
 * - Programs keep their objects in globals, so that a test can reach them afterwards through
 *   global(name) and method(), which calls a bound method from C++ (for the array arguments
 *   that only compiled method calls can pass).
 * - Files go to file(name), in the test's own temporary folder.
 * - A test of statements overrides evaluate() with the program they run in; check() then runs
 *   a table of statements and the results they must give.
 */

#pragma once

#include "script/ExternBinding.h"
#include "script/Interpreter.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

struct ScriptCase {
    const char *statements;
    const char *expected;
};

class LibraryScript : public ::testing::Test {
protected:
    // Compiles the program and runs function: its result, or "error: " and the errors.
    std::string run(const std::string &program, const char *function = "main") {
        log.clear();
        Variable ret;
        if (interpreter.compile(program.c_str(), "library.cpp") == 1) {
            interpreter.runFunction(ret, function);
        }
        return outcome(ret);
    }

    // The result of statements in the fixture's program.
    virtual std::string evaluate(const std::string &statements) = 0;

    void check(const ScriptCase *cases, int count) {
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(evaluate(cases[i].statements), cases[i].expected) << cases[i].statements;
        }
    }

    // Runs a function of the program compiled last.
    std::string call(const char *function) {
        log.clear();
        Variable ret;
        interpreter.runFunction(ret, function);
        return outcome(ret);
    }

    std::string outcome(const Variable &ret) const {
        if (!log.errors.empty()) {
            return "error: " + log.errors;
        }
        StringStack<256> info;
        ret.getTypeInfo(info);
        return info.get();
    }

    Variable global(const char *name) { return interpreter.getVariable(name); }

    // object.name(arguments...) as the machine calls it; an array argument is its id.
    Variable method(const Variable &object, const char *name,
                    std::initializer_list<Variable> arguments) {
        Interpreter::Entry entry(&interpreter);
        ExternClassBase *registry = interpreter.extern_class(object.getClassId());
        int index = registry->get_function(name, int(arguments.size()));
        ValueStack &stack = interpreter.getStack();
        for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) {
            stack.push() = *it;
        }
        registry->run_function(object.getObjectId(), object.getSerial(), index, stack);
        Variable ret;
        ret.swap(stack.pop());
        return ret;
    }

    static Variable integer(int value) {
        Variable v;
        v.setInt(value);
        return v;
    }

    static std::string file(const char *name) { return testing::TempDir() + name; }

    LogRecorder log;
    Interpreter interpreter;
};
