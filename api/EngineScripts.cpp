/* The engine's three script interpreters as Velorin::Engine reaches them: push and pop, global
 * variables and calls by name, each value moved through the exported values.
 *
 * Push makes the interpreter's modules and the interpreter current (the interpreter's own entry,
 * which its pop leaves again) and keeps the interpreter on its family's save stack, 32 deep. An
 * interpreter that goes while pushed (a world unloaded) is left and taken off the stacks first,
 * so that no pop makes a deleted interpreter current again; it also empties the shared values.
 */

#include "api/VariableValue.h"

#include "corelib/Vector.h"
#include "corelib/VectorStack.h"
#include "editor/Editor.h"
#include "engine/EngineInterpreter.h"
#include "engine/ExportHooks.h"
#include "engine/World.h"
#include "platform/EngineGlobals.h"
#include "script/Interpreter.h"
#include "script/ScriptError.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Velorin {

namespace {

const char *const FAMILY_NAMES[] = {"System", "World", "Editor"};
const char *const FAMILY_WORDS[] = {"system", "world", "editor"};

// A call by name with its arguments copied into script values. The values' slots are made and
// dropped with every call, so a call makes as many as it passes arguments: RUN_WITH_VALUES[n - 1]
// holds n (more grow onto the heap).
template <int N>
void runWithValues(::Variable &ret, ::Interpreter *interpreter, const char *name, int num_args,
                   const Variable *const *args) {
    VectorStack<::Variable, N> values(num_args);
    for (int i = 0; i < num_args; i++)
        toScript(values[i], interpreter, *args[i], "Velorin::Engine::runFunction");
    interpreter->runFunction(ret, name, values);
}

template <int... Counts>
constexpr auto valueRunners(std::integer_sequence<int, Counts...>) {
    return std::array{&runWithValues<Counts + 1>...};
}

constexpr auto RUN_WITH_VALUES =
    valueRunners(std::make_integer_sequence<int, NUM_EXPORT_ARGUMENTS>());

class EngineScripts final : public ExportScripts {
public:
    void push(int target) override {
        EngineInterpreter *engine = check(target);
        SaveStack &stack = stacks[target];
        if (stack.depth >= SaveStack::SIZE)
            script_error("Velorin::Engine::push%s(): %s interpreter overflow\n",
                         FAMILY_NAMES[target], FAMILY_WORDS[target]);
        engine->begin();
        stack.saved[stack.depth++] = engine;
        engine->getInterpreter()->enter();
    }

    void pop(int target) override {
        check(target);
        SaveStack &stack = stacks[target];
        if (stack.depth < 1)
            script_error("Velorin::Engine::pop%s(): %s interpreter underflow\n",
                         FAMILY_NAMES[target], FAMILY_WORDS[target]);
        EngineInterpreter *engine = stack.saved[--stack.depth];
        engine->getInterpreter()->leave();
        engine->end();
    }

    // The interpreter's entries, from the top: each is left as a pop would.
    void forget(EngineInterpreter *gone) {
        for (SaveStack &stack : stacks) {
            int kept = 0;
            for (int i = 0; i < stack.depth; i++) {
                if (stack.saved[i] != gone)
                    stack.saved[kept++] = stack.saved[i];
            }
            for (int i = stack.depth - 1; i >= kept; i--) {
                gone->getInterpreter()->leave();
                gone->end();
            }
            stack.depth = kept;
        }
    }

    int isVariable(int target, const char *name) override {
        return check(target)->getInterpreter()->isVariable(name);
    }

    void setVariable(int target, const char *name, const Variable &value) override {
        Pushed pushed(this, target);
        ::Interpreter *interpreter = pushed.interpreter;
        ::Variable copy;
        toScript(copy, interpreter, value, "Velorin::Engine::setVariable");
        interpreter->setVariable(name, copy);
    }

    const Variable &getVariable(int target, const char *name) override {
        Pushed pushed(this, target);
        ::Interpreter *interpreter = pushed.interpreter;
        ::Variable value = interpreter->getVariable(name);
        fromScript(exportResult(), interpreter, value);
        return exportResult();
    }

    int isFunction(int target, const char *name, int num_args) override {
        return check(target)->getInterpreter()->isFunction(name, num_args);
    }

    // Arguments are copied as they are; a function of another count is not found (int 0).
    const Variable &run(int target, const char *name, int num_args,
                        const Variable *const *args) override {
        Pushed pushed(this, target);
        ::Interpreter *interpreter = pushed.interpreter;
        ::Variable ret;
        if (num_args == 0)
            interpreter->runFunction(ret, name);
        else
            RUN_WITH_VALUES[std::min(num_args, NUM_EXPORT_ARGUMENTS) - 1](ret, interpreter, name,
                                                                          num_args, args);
        fromScript(exportResult(), interpreter, ret);
        return exportResult();
    }

private:
    struct SaveStack {
        static constexpr int SIZE = 32;
        EngineInterpreter *saved[SIZE];
        int depth = 0;
    };

    // A push for the scope of one operation.
    struct Pushed {
        Pushed(EngineScripts *scripts, int target) : scripts(scripts), target(target) {
            scripts->push(target);
            interpreter =
                scripts->stacks[target].saved[scripts->stacks[target].depth - 1]->getInterpreter();
        }
        ~Pushed() { scripts->pop(target); }
        Pushed(const Pushed &) = delete;
        Pushed &operator=(const Pushed &) = delete;

        EngineScripts *scripts;
        int target;
        ::Interpreter *interpreter;
    };

    // The family's engine interpreter; the world and the editor must be loaded.
    static EngineInterpreter *check(int target) {
        if (target == WORLD) {
            ::World *world = engine_globals.world;
            if (world == nullptr || !world->isLoaded() || world->getInterpreter() == nullptr)
                script_error("Velorin::Interpreter::check_world(): world is not loaded\n");
            return world->getInterpreter();
        }
        if (target == EDITOR) {
            ::Editor *editor = engine_globals.editor;
            if (editor == nullptr || !editor->isLoaded())
                script_error("Velorin::Interpreter::check_editor(): editor is not loaded\n");
            return editor->getInterpreter();
        }
        if (engine_globals.interpreter == nullptr)
            script_error("Velorin::Engine::pushSystem(): system interpreter is not loaded\n");
        return engine_globals.interpreter;
    }

    SaveStack stacks[3];
};

EngineScripts engine_scripts;

void interpreterGone(EngineInterpreter *interpreter) {
    resetExportValues();
    engine_scripts.forget(interpreter);
}

struct InstallScripts {
    InstallScripts() {
        export_hooks.scripts = &engine_scripts;
        export_hooks.interpreter_gone = &interpreterGone;
    }
} install_scripts;

} // namespace

} // namespace Velorin
