/* RenderModuleFixture: the binding fixture with the render side of the engine: the null back end's
 * render object and a visualizer as the engine's, made before the engine interpreter whose
 * render module binds them, which dies first.
 *
 * Rules of use: one test at a time; call runs main's body in the interpreter (BindingsFixture).
 */

#pragma once

#include "render/core/NULLRender.h"
#include "render/core/Visualizer.h"
#include "script/VariableToType.h"
#include "tests/bindings/BindingsFixture.h"

#include <memory>
#include <string>
#include <type_traits>

class RenderModuleFixture : public BindingsFixture {
protected:
    void SetUp() override {
        BindingsFixture::SetUp();
        render = std::make_unique<NULLRender>();
        engine_globals.render = render.get();
        engine_globals.visualizer = &visualizer;
        script = std::make_unique<EngineInterpreter>();
    }
    void TearDown() override {
        script.reset();
        engine_globals.visualizer = nullptr;
        engine_globals.render = nullptr;
        render.reset();
        BindingsFixture::TearDown();
    }

    std::string call(const std::string &body, const std::string &globals = "") {
        return run(*script, body, globals);
    }
    // main's result, whatever the calls it makes log.
    std::string value(const std::string &body) {
        Interpreter *interpreter = script->getInterpreter();
        std::string program = "int main() { " + body + " }";
        Variable ret;
        if (interpreter->compile(program.c_str(), "case.cpp") == 1)
            interpreter->runFunction(ret, "main");
        return typeInfo(ret);
    }

    std::unique_ptr<NULLRender> render;
    Visualizer visualizer;
    std::unique_ptr<EngineInterpreter> script;
};
