/* ScriptCallback: a script function that an engine object calls back, with two values of the
 * script's own, made through one kind of a script module (ScriptCallbackKind).
 *
 * An engine object owns its callback and reports events to it; the callback queues itself in its
 * kind, and the module's owner runs the kind's queue (run) with its interpreter before and after
 * the entry functions it runs with callbacks. The function is looked up by its name with the
 * fewest arguments that exist, 0 to the kind's most (the event's arguments, then the two
 * values), once per callback and run.
 *
 * ScriptCallbackKind: the module's side of one kind. It keeps
 * - the registry: every callback made through it, in creation order, that a saved state holds;
 * - the queue: the callbacks with events waiting, in the order of their first event;
 * - every callback it made that still lives, also those the registry forgot in a clear, so that
 *   its destruction can detach them: a detached callback queues and calls nothing.
 *
 * Saved records, per callback in registry order: the owner's id (int32: a node's, a body's, a
 * joint's), the kind's own fields (a position callback's threshold), the name (a Stream string)
 * and both values (Variable states).
 *
 * Rules of use:
 * - Main thread only, like every script run.
 * - A callback leaves its kind's lists when it is destroyed; destroying one while its queue runs
 *   (a called function replaces it) is allowed: the runner skips what left the live queue.
 * - clear forgets the registry and the queue and drops the waiting events: a callback that had
 *   events queues again at its next event.
 */

#pragma once

#include "corelib/String.h"
#include "corelib/Vector.h"
#include "script/Variable.h"

class Interpreter;
class ScriptCallbackKind;
class Stream;

class ScriptCallback {
public:
    virtual ~ScriptCallback();
    ScriptCallback(const ScriptCallback &) = delete;
    ScriptCallback &operator=(const ScriptCallback &) = delete;

    const char *getName() const { return name.get(); }
    const Variable &getData(int num) const { return data[num]; }
    int isQueued() const;
    int isDetached() const { return kind == nullptr; }

protected:
    // An empty callback for a restore (no name, both values int 0), or one of the function with
    // its values (copied: object references are taken). Either joins the kind's registry.
    explicit ScriptCallback(ScriptCallbackKind *kind);
    ScriptCallback(ScriptCallbackKind *kind, const char *name, const Variable &data0,
                   const Variable &data1);

    // The first event since the last run puts the callback into its queue; 0 when detached.
    int enqueue();
    // The function a run calls: the fewest arguments, 0 .. max, under which the interpreter has
    // it (num_args -1, logged with the class's name, when it has none), its id, and the bound
    // class as which the object is passed.
    struct Function {
        int id = 0;
        int num_args = -1;
        const char *type = nullptr;
        // The class's id, looked up once for the run's calls; -1 when the interpreter has no
        // such class (each call then fails as the name's lookup does).
        int type_id = -1;
    };
    Function probe(Interpreter *interpreter, int max, const char *type, const char *owner) const;
    // The function with as many of (object, first value, second value) as it takes, the object
    // passed as the function's bound class; the second form passes an index after the object.
    void call(Interpreter *interpreter, const Function &function, void *object);
    void call(Interpreter *interpreter, const Function &function, void *object, int index);

    // Whether the callback is in the kind's live queue; safe to ask for a destroyed callback.
    static int isQueuedIn(const ScriptCallbackKind *kind, const ScriptCallback *callback);

    // The owner's id, for the saved record.
    virtual int getOwnerID() const = 0;
    // The kind's own fields of the record, after the owner's id: 1, or 0 when a write failed.
    virtual int saveFields(Stream *) const { return 1; }
    virtual void restoreFields(Stream *) {}
    // The events waiting are forgotten.
    virtual void reset() = 0;
    // Calls the function for the waiting events; the callback may be destroyed by the call.
    virtual void runQueued(Interpreter *interpreter) = 0;

    ScriptCallbackKind *kind;

private:
    friend class ScriptCallbackKind;

    void call_with(Interpreter *interpreter, const Function &function, void *object,
                   const int *index);

    String name;
    Variable data[2];
};

class ScriptCallbackKind {
public:
    // The restore's empty callback of the kind, and handing it to the owner a record's id names
    // (null empties the owner's slot): 0 (nothing handed) unless the id names an object that can
    // own such a callback.
    using Make = ScriptCallback *(*)(ScriptCallbackKind *kind);
    using Attach = int (*)(ScriptCallback *callback, int id);

    ScriptCallbackKind(Make make, Attach attach) : make(make), attach(attach) {}
    ~ScriptCallbackKind();
    ScriptCallbackKind(const ScriptCallbackKind &) = delete;
    ScriptCallbackKind &operator=(const ScriptCallbackKind &) = delete;

    const Vector<ScriptCallback *> &getCallbacks() const { return callbacks; }
    const Vector<ScriptCallback *> &getQueue() const { return queue; }

    void clear();
    // Calls the queued callbacks in order over a copy of the queue, then empties it.
    void run(Interpreter *interpreter);

    // 1, or 0 at the first record that fails (a restore keeps the records read before it).
    int saveState(Stream *stream) const;
    int restoreState(Stream *stream);

private:
    friend class ScriptCallback;

    int isQueued(const ScriptCallback *callback) const;
    int isStillQueued(const ScriptCallback *callback) const;
    int restore_record(Stream *stream);

    Make make;
    Attach attach;
    Vector<ScriptCallback *> callbacks;
    Vector<ScriptCallback *> queue;
    Vector<ScriptCallback *> made;
    // Callbacks that left the queue, counted; the count when the running run began.
    static constexpr unsigned long long NOT_RUNNING = ~0ull;
    unsigned long long removals = 0;
    unsigned long long run_removals = NOT_RUNNING;
};
