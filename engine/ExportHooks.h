/* ExportHooks: where the engine's start-up and shutdown call into the exported interface.
 *
 * The exported interface (api/) stands above the engine, so the engine reaches it only through
 * these functions, which api/ installs when the engine library loads. A program built from
 * the engine's objects without api/ leaves them null, and the engine skips them.
 *
 * Rules of use:
 * - start runs first in Engine::init; stop near the end of Engine::shutdown, after the engine
 *   threads have ended and before the engine's global pointer is cleared.
 * - Installed at static initialisation, before any engine starts; main thread only.
 */

#pragma once

class EngineInterpreter;

namespace Velorin {
class Variable;
}

/* The script interpreters as Velorin::Engine reaches them: target 0 is the system interpreter,
 * 1 the loaded world's, 2 the editor's. push makes one current (with its modules) and pop undoes
 * it; the others push and pop around their work but for the two tests. Failures throw their
 * message as a const char *; results come back in the exported interface's shared result.
 */
class ExportScripts {
public:
    enum { SYSTEM, WORLD, EDITOR };

    virtual void push(int target) = 0;
    virtual void pop(int target) = 0;
    virtual int isVariable(int target, const char *name) = 0;
    virtual void setVariable(int target, const char *name, const Velorin::Variable &value) = 0;
    virtual const Velorin::Variable &getVariable(int target, const char *name) = 0;
    virtual int isFunction(int target, const char *name, int num_args) = 0;
    virtual const Velorin::Variable &run(int target, const char *name, int num_args,
                                         const Velorin::Variable *const *args) = 0;

protected:
    ~ExportScripts() = default;
};

struct ExportHooks {
    void (*start)();
    void (*stop)();
    // Runs as an engine interpreter begins to go, while its objects still exist.
    void (*interpreter_gone)(EngineInterpreter *interpreter);
    ExportScripts *scripts;
};

extern ExportHooks export_hooks;
