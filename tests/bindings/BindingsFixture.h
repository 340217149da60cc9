/* BindingsFixture: the world side of the binding tests. A world with the subsystems it reaches
 * (tests/support/WorldEngine.h) and a null render manager, in a fresh folder that is the working
 * directory while the test runs and holds the bindings' data files (tests/data/bindings) under
 * "bindings/"; a log recorder; and run, which compiles a main body (after global declarations)
 * into an interpreter, runs it and gives its result as extern_info would type it ("int: 3") or
 * the errors it reported ("error: ..."); infoOf types a native value the same way.
 *
 * Rules of use: one test at a time; interpreters a test makes die before the fixture.
 */

#pragma once

#include "engine/EngineInterpreter.h"
#include "render/core/NULLRenderManager.h"
#include "script/Interpreter.h"
#include "script/VariableToType.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/WorldEngine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <type_traits>

class BindingsFixture : public testing::Test {
public:
    // A native value as extern_info types it ("float: 0.5").
    template <class T>
    static std::string infoOf(const T &value) {
        Variable variable;
        TypeToVariable<std::remove_cvref_t<T>>::set(variable, value);
        return typeInfo(variable);
    }

protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        folder = testing::TempDir() + "bindings_" + std::to_string(getpid()) + "/";
        fs::remove_all(folder);
        fs::create_directories(folder + "bindings");
        fs::copy(std::string(VELORIN_SOURCE_DIR) + "/tests/data/bindings", folder + "bindings");
        previous = fs::current_path();
        fs::current_path(folder);
        engine_globals.render_manager = &render_manager;
    }
    void TearDown() override {
        engine.world->clear();
        engine.editor.clearWorld();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    // The result of main's body in the interpreter, or the errors it reported; globals stand
    // before main.
    std::string run(EngineInterpreter &interpreter, const std::string &body,
                    const std::string &globals = "") {
        log.clear();
        Interpreter *script = interpreter.getInterpreter();
        Variable ret;
        std::string program = globals + "int main() { " + body + " }";
        if (script->compile(program.c_str(), "case.cpp") == 1)
            script->runFunction(ret, "main");
        if (!log.errors.empty())
            return "error: " + log.errors;
        return typeInfo(ret);
    }

    static std::string typeInfo(const Variable &value) {
        StringStack<256> info;
        value.getTypeInfo(info);
        return info.get();
    }

    std::string folder;
    std::filesystem::path previous;
    NULLRenderManager render_manager;
    WorldEngine engine;
    LogRecorder log;
};
