// The engine interpreter: its modules, loading, runs, callbacks, state and diagnostics.

#include "engine/EngineInterpreter.h"

#include "engine/ExportHooks.h"

#include "bindings/gui/GuiInterpreter.h"
#include "bindings/object/ObjectInterpreter.h"
#include "bindings/physics/PhysicsInterpreter.h"
#include "bindings/players/ControlsInterpreter.h"
#include "bindings/players/PlayerInterpreter.h"
#include "bindings/render/RenderInterpreter.h"
#include "bindings/sound/SoundInterpreter.h"
#include "bindings/world/DecalInterpreter.h"
#include "bindings/world/LightInterpreter.h"
#include "bindings/world/WorldInterpreter.h"
#include "corelib/File.h"
#include "corelib/FramePause.h"
#include "corelib/Log.h"
#include "corelib/Timer.h"
#include "corelib/VectorStack.h"
#include "editor/Editor.h"
#include "engine/Console.h"
#include "engine/Engine.h"
#include "engine/FileSystemInterpreter.h"
#include "engine/GameInterpreter.h"
#include "engine/ScreenExterns.h"
#include "engine/World.h"
#include "script/Interpreter.h"

#include <type_traits>

namespace {

// The live engine interpreters, whose queues removeCallbacks walks.
SpinLock live_lock;
Vector<EngineInterpreter *> live;

// Runs the modules' begin on construction and their end on every way out.
class Bracket {
public:
    explicit Bracket(EngineInterpreter *interpreter) : interpreter(interpreter) {
        interpreter->begin();
    }
    ~Bracket() { interpreter->end(); }
    Bracket(const Bracket &) = delete;
    Bracket &operator=(const Bracket &) = delete;

private:
    EngineInterpreter *interpreter;
};

int isCurrent(EngineInterpreter *interpreter) {
    return interpreter != nullptr && Interpreter::get() == interpreter->getInterpreter();
}

} // namespace

/* The registry: what the application added through the exported interface. Names may repeat in
 * the binding lists; the first entry of a name is the one found and removed.
 */
namespace {

template <class Binding>
struct RegistryEntry {
    String name;
    Binding *binding;
};

String defines;
Vector<String> extern_defines;
Vector<String> extern_libraries;
Vector<RegistryEntry<ExternVariableBase>> extern_variables;
Vector<RegistryEntry<ExternFunctionBase>> extern_functions;
Vector<RegistryEntry<ExternClassBase>> extern_classes;

void addName(Vector<String> &names, const char *name) {
    for (const String &other : names) {
        if (other == name)
            return;
    }
    names.append(name);
}

void removeName(Vector<String> &names, const char *name) {
    for (int i = 0; i < names.size(); i++) {
        if (names[i] == name) {
            names.remove(i, 1);
            return;
        }
    }
}

template <class Binding>
Binding *findBinding(const Vector<RegistryEntry<Binding>> &list, const char *name) {
    for (const RegistryEntry<Binding> &entry : list) {
        if (entry.name == name)
            return entry.binding;
    }
    return nullptr;
}

template <class Binding>
Binding *removeBinding(Vector<RegistryEntry<Binding>> &list, const char *name) {
    for (int i = 0; i < list.size(); i++) {
        if (list[i].name == name) {
            Binding *binding = list[i].binding;
            list.remove(i, 1);
            return binding;
        }
    }
    return nullptr;
}

} // namespace

EngineInterpreter::EngineInterpreter() : interpreter(new Interpreter()) {
    add_externs();
    add_modules();
    add_registry_externs();
    SpinLockGuard guard(live_lock);
    live.append(this);
}

EngineInterpreter::~EngineInterpreter() {
    // The application's shared values let go of this interpreter's objects first.
    if (export_hooks.interpreter_gone)
        export_hooks.interpreter_gone(this);
    {
        SpinLockGuard guard(live_lock);
        live.remove(int(live.find(this) - live.begin()), 1);
    }
    begin();
    for (EngineInterpreterBase *module : modules)
        module->clear();
    interpreter->clear();
    end();
    for (EngineInterpreterBase *module : modules)
        delete module;
    delete interpreter;
}

template <class Module>
void EngineInterpreter::add_module(Module *module) {
    modules.append(module);
    if constexpr (std::is_base_of_v<EngineInterpreterTracked, Module>)
        tracked.of[module->getSlot()] = module;
}

void EngineInterpreter::add_modules() {
    add_module(new GuiInterpreter(this, &addScreenExterns));
    add_module(new WorldInterpreter(this));
    add_module(new SoundInterpreter(this));
    add_module(new LightInterpreter(this));
    add_module(new DecalInterpreter(this));
    add_module(new ObjectInterpreter(this));
    add_module(new ControlsInterpreter(this));
    add_module(new PlayerInterpreter(this));
    add_module(new RenderInterpreter(this));
    add_module(new GameInterpreter(this));
    add_module(new PhysicsInterpreter(this));
    add_module(new FileSystemInterpreter(this));
}

/* Each interpreter owns clones; the registry keeps the bindings it was given. A clone that the
 * interpreter refuses (its name is taken; the interpreter logs why) is not its to delete.
 */
void EngineInterpreter::add_registry_externs() {
    for (const String &name : extern_libraries)
        interpreter->addExternLibrary(name.get());
    for (const auto &entry : extern_variables) {
        ExternVariableBase *clone = entry.binding->clone();
        interpreter->addExternVariable(entry.name.get(), clone);
        if (interpreter->getExternVariable(entry.name.get()) != clone)
            delete clone;
    }
    for (const auto &entry : extern_functions) {
        ExternFunctionBase *clone = entry.binding->clone();
        interpreter->addExternFunction(entry.name.get(), clone);
        if (interpreter->getExternFunction(entry.name.get(), clone->get_num_args()) != clone)
            delete clone;
    }
    for (const auto &entry : extern_classes) {
        ExternClassBase *clone = entry.binding->clone();
        interpreter->addExternClass(entry.name.get(), clone);
        if (interpreter->getExternClass(entry.name.get()) != clone)
            delete clone;
    }
}

const char *EngineInterpreter::getVersion() {
    return Interpreter::getVersion();
}

int EngineInterpreter::isSystemInterpreter() {
    return isCurrent(engine_globals.interpreter);
}

int EngineInterpreter::isWorldInterpreter() {
    return engine_globals.world != nullptr && isCurrent(engine_globals.world->getInterpreter());
}

int EngineInterpreter::isEditorInterpreter() {
    return engine_globals.editor != nullptr && isCurrent(engine_globals.editor->getInterpreter());
}

void EngineInterpreter::begin() {
    EngineInterpreterTracked::beginRun(tracked);
}

void EngineInterpreter::end() {
    EngineInterpreterTracked::endRun();
}

// The defines the constructor of the script interpreter set are dropped: a program sees the
// engine's list only.
int EngineInterpreter::load(const char *path, const char *cache) {
    long long start = Timer::getTime();
    interpreter->clearDefines();
    interpreter->addDefines(defines.get());
    for (const String &define : extern_defines)
        interpreter->addDefines(define.get());
    interpreter->setDefine("HAS_MEMORY");
    for (EngineInterpreterBase *module : modules)
        module->add_defines();
    int loaded;
    {
        Bracket bracket(this);
        loaded = interpreter->load(path, cache);
    }
    if (loaded) {
        long long elapsed = Timer::getTime() - start;
        Log::message("Loading \"%s\" %dms\n", path, int(elapsed * 1000 / 1000000));
    }
    return loaded;
}

void EngineInterpreter::clear() {
    Bracket bracket(this);
    for (EngineInterpreterBase *module : modules)
        module->clear();
    interpreter->clear();
}

int EngineInterpreter::run_hooks(int result) {
    for (EngineInterpreterBase *module : modules) {
        if (!module->run_callbacks())
            result = 0;
    }
    return result;
}

int EngineInterpreter::run_hooks(int result, Stream *stream) {
    for (EngineInterpreterBase *module : modules) {
        if (!module->run_callbacks(stream))
            result = 0;
    }
    return result;
}

/* A missing function leaves -1 and so does a result of another type; the module hooks run before
 * and after, and any of them failing makes the result 0.
 */
int EngineInterpreter::runFunction(const char *name, int hooks) {
    Bracket bracket(this);
    int result = hooks ? run_hooks(-1) : -1;
    if (interpreter->isFunction(name, 0)) {
        Variable ret;
        interpreter->runFunction(ret, name);
        result = result_of(ret, result);
    }
    return hooks ? run_hooks(result) : result;
}

// The function that takes the stream is preferred to the one without arguments.
int EngineInterpreter::runFunction(const char *name, Stream *stream, int hooks) {
    Bracket bracket(this);
    int result = hooks ? run_hooks(-1, stream) : -1;
    Variable ret;
    ret.setFloat(0.0f);
    if (interpreter->isFunction(name, 1))
        run_with_objects(ret, name, 1, "Stream", stream, nullptr);
    else if (interpreter->isFunction(name, 0))
        interpreter->runFunction(ret, name);
    result = result_of(ret, result);
    return hooks ? run_hooks(result, stream) : result;
}

/* A function that waits has not failed: it goes on at a later runWaits, and what its wait left
 * (int 0 for a bare wait) is no result. It answers -1, as a function that returns no int does,
 * so that no caller takes the wait for a failure.
 */
int EngineInterpreter::result_of(const Variable &ret, int result) const {
    if (ret.getType() != Variable::INT || interpreter->isSuspended())
        return result;
    return ret.getInt();
}

/* Each object becomes a value of this interpreter of the bound class that types names for it;
 * the interpreter refers to the object without owning it. The values are made and dropped while
 * this interpreter's references count.
 */
void EngineInterpreter::run_with_objects(Variable &ret, const char *function, int num_args,
                                         const char *types, void *first, void *second) {
    StringArray names = String::split(types, ",");
    Interpreter::Entry entry(interpreter);
    Variable values[2];
    void *objects[2] = {first, second};
    try {
        for (int i = 0; i < num_args; i++)
            values[i].setExternClassObject(i < names.size() ? String::trim(names[i]).get() : "",
                                           objects[i]);
    } catch (const char *text) {
        Log::error("%s", text);
        return;
    }
    interpreter->runFunction(ret, function, num_args, num_args == 2 ? "*,*" : "*", &values[0],
                             &values[1]);
}

int EngineInterpreter::runWaits() {
    Bracket bracket(this);
    return interpreter->runWaits();
}

/* The queue is taken whole before any callback runs: callbacks that the running ones queue wait
 * for the next call. The producers run on worker threads at other points of the frame, so the
 * queue is read here without the lock.
 */
int EngineInterpreter::runCallbacks() {
    Bracket bracket(this);
    VectorStack<EngineInterpreterCallback, 128> list(callbacks);
    callbacks.clear();
    int result = 1;
    for (const EngineInterpreterCallback &callback : list) {
        if (!run_callback(callback))
            result = 0;
    }
    return result;
}

// The script function may declare fewer parameters than the callback offers.
int EngineInterpreter::run_callback(const EngineInterpreterCallback &callback) {
    const char *function = callback.function.get();
    Variable ret;
    for (int num_args = callback.num_args; num_args >= 0; num_args--) {
        if (!interpreter->isFunction(function, num_args))
            continue;
        if (num_args == 0)
            interpreter->runFunction(ret, function);
        else
            run_with_objects(ret, function, num_args, callback.types.get(), callback.first,
                             callback.second);
        return 1;
    }
    Log::error("EngineInterpreter::runCallbacks(): can't find \"%s\" function with %d arguments\n",
               function, callback.num_args);
    return 0;
}

void EngineInterpreter::addCallback(const void *owner, const char *function) {
    queue({owner, function, 0, "", nullptr, nullptr});
}

int EngineInterpreter::addCallback(const void *owner, const char *function, const char *types,
                                   void *first) {
    queue({owner, function, 1, types, first, nullptr});
    return 1;
}

void EngineInterpreter::addCallback(const void *owner, const char *function, const char *types,
                                    void *first, void *second) {
    queue({owner, function, 2, types, first, second});
}

// An equal entry (the types aside) is already queued: the callback runs once.
void EngineInterpreter::queue(const EngineInterpreterCallback &callback) {
    SpinLockGuard guard(lock);
    for (const EngineInterpreterCallback &other : callbacks) {
        if (other.owner == callback.owner && other.function == callback.function &&
            other.num_args == callback.num_args && other.first == callback.first &&
            other.second == callback.second)
            return;
    }
    callbacks.append(callback);
}

void EngineInterpreter::removeCallbacks(const void *object) {
    SpinLockGuard live_guard(live_lock);
    for (EngineInterpreter *interpreter : live) {
        SpinLockGuard guard(interpreter->lock);
        Vector<EngineInterpreterCallback> &queue = interpreter->callbacks;
        for (int i = queue.size() - 1; i >= 0; i--) {
            const EngineInterpreterCallback &callback = queue[i];
            if (callback.owner == object || (callback.num_args >= 1 && callback.first == object) ||
                (callback.num_args >= 2 && callback.second == object))
                queue.remove(i, 1);
        }
    }
}

// The modules write after the interpreter and stop at the first that fails.
int EngineInterpreter::saveState(Stream *stream) {
    Bracket bracket(this);
    if (!interpreter->saveState(stream))
        return 0;
    for (EngineInterpreterBase *module : modules) {
        if (!module->saveState(stream))
            return 0;
    }
    return 1;
}

// A module's part that fails drops the whole program, as a failure of the interpreter's own
// part does: nothing that the state made stays half restored.
int EngineInterpreter::restoreState(Stream *stream) {
    Bracket bracket(this);
    if (!interpreter->restoreState(stream))
        return 0;
    for (EngineInterpreterBase *module : modules) {
        if (module->restoreState(stream))
            continue;
        for (EngineInterpreterBase *each : modules)
            each->clear();
        interpreter->clear();
        return 0;
    }
    return 1;
}

void EngineInterpreter::getAnalyze(const char *path) {
    write_text("Interpreter::getAnalyze", Interpreter::getAnalyze(), path);
}

void EngineInterpreter::getDisassemble(const char *path) {
    write_text("Interpreter::getDisassemble", Interpreter::getDisassemble(), path);
}

void EngineInterpreter::getMemoryUsage(const char *path) {
    write_text("Interpreter::getMemoryUsage", Interpreter::getMemoryUsage(), path);
}

void EngineInterpreter::write_text(const char *caller, const char *text, const char *path) {
    FramePause pause;
    if (path == nullptr) {
        if (engine_globals.console)
            engine_globals.console->print("%s", text);
        return;
    }
    File file;
    if (!file.open(path, "wb")) {
        Log::error("%s(): can't create \"%s\" file\n", caller, path);
        if (engine_globals.engine)
            engine_globals.engine->dialogError("Can't create file");
        return;
    }
    file.puts(text);
    file.close();
}

void EngineInterpreter::setDefines(const char *list) {
    defines = list;
}

void EngineInterpreter::addExternDefine(const char *name) {
    addName(extern_defines, name);
}

void EngineInterpreter::removeExternDefine(const char *name) {
    removeName(extern_defines, name);
}

void EngineInterpreter::addExternLibrary(const char *name) {
    addName(extern_libraries, name);
}

void EngineInterpreter::removeExternLibrary(const char *name) {
    removeName(extern_libraries, name);
}

void EngineInterpreter::addExternVariable(const char *name, ExternVariableBase *variable) {
    extern_variables.append({name, variable});
}

ExternVariableBase *EngineInterpreter::getExternVariable(const char *name) {
    return findBinding(extern_variables, name);
}

ExternVariableBase *EngineInterpreter::removeExternVariable(const char *name) {
    return removeBinding(extern_variables, name);
}

void EngineInterpreter::addExternFunction(const char *name, ExternFunctionBase *function) {
    extern_functions.append({name, function});
}

ExternFunctionBase *EngineInterpreter::getExternFunction(const char *name) {
    return findBinding(extern_functions, name);
}

ExternFunctionBase *EngineInterpreter::removeExternFunction(const char *name) {
    return removeBinding(extern_functions, name);
}

void EngineInterpreter::addExternClass(const char *name, ExternClassBase *type) {
    extern_classes.append({name, type});
}

ExternClassBase *EngineInterpreter::getExternClass(const char *name) {
    return findBinding(extern_classes, name);
}

ExternClassBase *EngineInterpreter::removeExternClass(const char *name) {
    return removeBinding(extern_classes, name);
}

void EngineInterpreter::clearExterns() {
    defines.destroy();
    extern_defines.destroy();
    extern_libraries.destroy();
    extern_variables.destroy();
    extern_functions.destroy();
    extern_classes.destroy();
}
