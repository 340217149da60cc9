/* EngineInterpreter: one running script program of the engine with everything the engine binds
 * into it.
 *
 * It owns one script Interpreter, registers the engine's own script interface into it (the log,
 * engine, engine.system/world/editor, engine.app, engine.config and engine.memory libraries and
 * the APP_* constants) and creates the twelve binding modules through which the other
 * subsystems add theirs. The engine keeps several at once: the system interpreter (the system
 * script, for the whole run), the loaded world's, the editor's and one per script-expression
 * compiler. Values cross between them only through the engine.system/world/editor functions.
 *
 * What the engine asks of one:
 * - load (path, cache or null): the defines are set again before every load (the registry's
 *   list, the application's items, "HAS_MEMORY" and each module's), so the program sees exactly
 *   these whatever an earlier one defined;
 * - runFunction (name, hooks): the function's int result; -1 when the program has no such
 *   function, the result is not an int or the function waits (callers treat -1 as success); 0
 *   after a script error or when a module's callbacks fail;
 * - runCallbacks: the callbacks that engine objects queued (addCallback, from any thread),
 *   each run with as many of its offered arguments as the script function declares;
 * - runWaits: resumes the script threads waiting for the next frame;
 * - saveState, restoreState; getAnalyze, getDisassemble, getMemoryUsage (to a file or the
 *   console).
 * Every operation that runs script code brackets it with the modules' begin and end.
 *
 * The extern registry: defines, libraries, variables, functions and classes that an application
 * adds through the exported interface; every interpreter created afterwards gets a clone of each
 * binding, every load afterwards the defines. clearExterns empties it at shutdown without
 * deleting the bindings, which the exported interface hands back.
 *
 * Rules of use:
 * - Main thread only, except addCallback (any thread, under the interpreter's lock) and
 *   removeCallbacks.
 * - An engine object that queued callbacks or is offered by one calls removeCallbacks from its
 *   destructor, so that no queue hands a deleted object to a script.
 */

#pragma once

#include "corelib/SpinLock.h"
#include "corelib/String.h"
#include "corelib/Vector.h"
#include "platform/EngineInterpreterBase.h"

class ExternClassBase;
class ExternFunctionBase;
class ExternVariableBase;
class Interpreter;
class Stream;
class Variable;

// One queued script callback: the function to run and up to two engine objects it offers,
// named by the bound classes in types ("NodeTrigger", "Node,WorldTrigger").
struct EngineInterpreterCallback {
    const void *owner = nullptr;
    String function;
    int num_args = 0;
    String types;
    void *first = nullptr;
    void *second = nullptr;
};

class EngineInterpreter : public EngineInterpreterOwner {
public:
    EngineInterpreter();
    virtual ~EngineInterpreter();
    EngineInterpreter(const EngineInterpreter &) = delete;
    EngineInterpreter &operator=(const EngineInterpreter &) = delete;

    Interpreter *getInterpreter() const override { return interpreter; }
    static const char *getVersion();

    // Whether the script code running now is that of the system, the loaded world's or the
    // editor's interpreter.
    static int isSystemInterpreter();
    static int isWorldInterpreter();
    static int isEditorInterpreter();

    void begin() override;
    void end() override;

    int load(const char *path, const char *cache);
    void clear();

    int runFunction(const char *name, int hooks);
    int runFunction(const char *name, Stream *stream, int hooks);
    int runCallbacks();
    int runWaits();

    int saveState(Stream *stream);
    int restoreState(Stream *stream);

    // The script language's diagnostic texts, to the file or (null) to the console.
    void getAnalyze(const char *path);
    void getDisassemble(const char *path);
    void getMemoryUsage(const char *path);

    void addCallback(const void *owner, const char *function);
    int addCallback(const void *owner, const char *function, const char *types, void *first);
    void addCallback(const void *owner, const char *function, const char *types, void *first,
                     void *second);
    // Drops the queued callbacks of every engine interpreter whose owner or offered argument is
    // the object.
    static void removeCallbacks(const void *object);

    // The extern registry.
    static void setDefines(const char *list);
    static void addExternDefine(const char *name);
    static void removeExternDefine(const char *name);
    static void addExternLibrary(const char *name);
    static void removeExternLibrary(const char *name);
    static void addExternVariable(const char *name, ExternVariableBase *variable);
    static ExternVariableBase *getExternVariable(const char *name);
    static ExternVariableBase *removeExternVariable(const char *name);
    static void addExternFunction(const char *name, ExternFunctionBase *function);
    static ExternFunctionBase *getExternFunction(const char *name);
    static ExternFunctionBase *removeExternFunction(const char *name);
    static void addExternClass(const char *name, ExternClassBase *type);
    static ExternClassBase *getExternClass(const char *name);
    static ExternClassBase *removeExternClass(const char *name);
    static void clearExterns();

private:
    // The engine's own script interface (EngineInterpreterExterns.cpp) and the cross-interpreter
    // functions within it (EngineInterpreterCalls.cpp).
    void add_externs();
    static void add_cross_externs(Interpreter *interpreter);
    void add_modules();
    template <class Module>
    void add_module(Module *module);
    void add_registry_externs();

    int run_hooks(int result);
    int run_hooks(int result, Stream *stream);
    // The int a function's returned value gives the engine, else result.
    int result_of(const Variable &ret, int result) const;
    void queue(const EngineInterpreterCallback &callback);
    int run_callback(const EngineInterpreterCallback &callback);
    void run_with_objects(Variable &ret, const char *function, int num_args, const char *types,
                          void *first, void *second);
    void write_text(const char *caller, const char *text, const char *path);

    Interpreter *interpreter;
    Vector<EngineInterpreterBase *> modules;
    // The modules among them that each run makes current.
    EngineInterpreterTracked::Modules tracked;
    SpinLock lock;
    Vector<EngineInterpreterCallback> callbacks;
};
