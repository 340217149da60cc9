#include "bindings/world/ScriptCallback.h"

#include "render/resources/StateStream.h"

#include "corelib/Log.h"
#include "corelib/Stream.h"
#include "corelib/VectorStack.h"
#include "script/Interpreter.h"

#include <utility>

namespace {

// Takes the first entry equal to the callback out of the list: 1, or 0 when absent.
int forget(Vector<ScriptCallback *> &list, const ScriptCallback *callback) {
    ScriptCallback **it = list.find(const_cast<ScriptCallback *>(callback));
    if (it == list.end())
        return 0;
    list.remove(int(it - list.begin()), 1);
    return 1;
}

// The object as a value of the class a run looked up once, as setExternClassObject stores it
// by the class's name: the id the class gave it before, or a new one.
void store_object(Variable &value, Interpreter *interpreter, int type_id, void *object) {
    ExternClassBase *registry = interpreter->getExternClass(type_id);
    int id = registry->find_object(object);
    if (id == -1)
        id = registry->add_object(object);
    value.setExternClass(type_id, id, registry->get_instance(id));
}

} // namespace

/******************************************************************************\
*
* ScriptCallback
*
\******************************************************************************/

ScriptCallback::ScriptCallback(ScriptCallbackKind *kind) : kind(kind) {
    kind->callbacks.append(this);
    kind->made.append(this);
}

ScriptCallback::ScriptCallback(ScriptCallbackKind *kind, const char *name, const Variable &data0,
                               const Variable &data1)
    : ScriptCallback(kind) {
    this->name = name;
    data[0] = data0;
    data[1] = data1;
}

ScriptCallback::~ScriptCallback() {
    if (kind == nullptr)
        return;
    forget(kind->callbacks, this);
    kind->removals += forget(kind->queue, this);
    forget(kind->made, this);
}

int ScriptCallback::isQueued() const {
    return kind != nullptr && kind->isQueued(this);
}

int ScriptCallback::isQueuedIn(const ScriptCallbackKind *kind, const ScriptCallback *callback) {
    return kind != nullptr && kind->isStillQueued(callback);
}

int ScriptCallback::enqueue() {
    if (kind == nullptr)
        return 0;
    kind->queue.append(this);
    return 1;
}

ScriptCallback::Function ScriptCallback::probe(Interpreter *interpreter, int max,
                                               const char *type, const char *owner) const {
    for (int num_args = 0; num_args <= max; num_args++) {
        if (interpreter->isFunction(name.get(), num_args))
            return {interpreter->getFunction(name.get(), num_args), num_args, type,
                    type != nullptr ? interpreter->getExternClassID(type) : -1};
    }
    Log::error("%s::run(): can't find \"%s\" callback function\n", owner, name.get());
    return {};
}

void ScriptCallback::call(Interpreter *interpreter, const Function &function, void *object) {
    call_with(interpreter, function, object, nullptr);
}

void ScriptCallback::call(Interpreter *interpreter, const Function &function, void *object,
                          int index) {
    call_with(interpreter, function, object, &index);
}

// The values are made once per call and move into the run. Errors inside the function are the
// interpreter's to log; the runner goes on.
void ScriptCallback::call_with(Interpreter *interpreter, const Function &function, void *object,
                               const int *index) {
    VectorStack<Variable, 4> args(function.num_args);
    try {
        if (function.num_args > 0 && function.type_id != -1)
            store_object(args[0], interpreter, function.type_id, object);
        else if (function.num_args > 0)
            args[0].setExternClassObject(function.type, object);
    } catch (const char *text) {
        Log::error("%s", text);
        return;
    }
    int first_value = 1;
    if (index != nullptr) {
        if (function.num_args > 1)
            args[1].setInt(*index);
        first_value = 2;
    }
    for (int i = first_value; i < function.num_args; i++)
        args[i] = data[i - first_value];
    Variable ret;
    interpreter->runFunction(ret, function.id, std::move(args));
}

/******************************************************************************\
*
* ScriptCallbackKind
*
\******************************************************************************/

// The callbacks outlive the module: they stay with their owners, detached.
ScriptCallbackKind::~ScriptCallbackKind() {
    clear();
    for (ScriptCallback *callback : made)
        callback->kind = nullptr;
}

void ScriptCallbackKind::clear() {
    for (ScriptCallback *callback : queue)
        callback->reset();
    removals += queue.size();
    queue.clear();
    callbacks.clear();
}

int ScriptCallbackKind::isQueued(const ScriptCallback *callback) const {
    return queue.find(const_cast<ScriptCallback *>(callback)) != queue.end();
}

// A callback of the running copy is still queued as long as none has left the queue since the
// run began: the queue is searched only after a call took one out (or a nested run ended).
int ScriptCallbackKind::isStillQueued(const ScriptCallback *callback) const {
    return removals == run_removals || isQueued(callback);
}

/* A called function may destroy any callback (its owner sets another) and so take it out of the
 * live queue: the copy's entries are checked against the live queue before each use, and a
 * callback that is still queued after its calls has its events done.
 */
void ScriptCallbackKind::run(Interpreter *interpreter) {
    VectorStack<ScriptCallback *, 128> copy(queue);
    run_removals = removals;
    for (ScriptCallback *callback : copy) {
        if (!isStillQueued(callback))
            continue;
        callback->runQueued(interpreter);
        if (isStillQueued(callback))
            callback->reset();
    }
    removals += queue.size();
    queue.clear();
    run_removals = NOT_RUNNING;
}

int ScriptCallbackKind::saveState(Stream *stream) const {
    int ok = stream->writeInt(callbacks.size()) == 1;
    for (const ScriptCallback *callback : callbacks) {
        ok &= stream->writeInt(callback->getOwnerID()) == 1;
        ok &= callback->saveFields(stream);
        ok &= stream->writeString(callback->name.get()) == 1;
        callback->data[0].saveState(stream);
        callback->data[1].saveState(stream);
    }
    return ok;
}

// A record cut short before its count fails like one cut inside a callback.
int ScriptCallbackKind::restoreState(Stream *stream) {
    StateReader in(*stream);
    int count = 0;
    in.count(count);
    if (!in.ok)
        return 0;
    for (int i = 0; i < count; i++) {
        if (!restore_record(stream))
            return 0;
    }
    return 1;
}

/* The record is read whole even when its id names no owner of this kind, so that nothing is
 * handed to an object that cannot own the callback; the callback then goes again (it leaves the
 * registry). The values are the callback's own: the restored references are taken.
 */
int ScriptCallbackKind::restore_record(Stream *stream) {
    ScriptCallback *callback = make(this);
    int id = stream->readInt();
    int attached = attach(callback, id);
    try {
        callback->restoreFields(stream);
        callback->name = stream->readString().get();
        for (Variable &value : callback->data) {
            value.restoreState(stream);
            value.grabObject();
        }
    } catch (const char *text) {
        Log::error("%s", text);
        if (attached)
            attach(nullptr, id);
        else
            delete callback;
        return 0;
    }
    if (!attached)
        delete callback;
    return attached;
}
