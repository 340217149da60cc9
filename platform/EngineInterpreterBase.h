/* The binding modules of an engine interpreter and what they ask of their owner.
 *
 * An engine interpreter (the system, world and editor programs, each set of script
 * expressions) owns one script Interpreter and twelve binding modules, created in a fixed
 * order: GUI, world, sound, light, decal, object, controls, player, render, game, physics,
 * file system. Each module registers its script functions, constants and classes into the
 * owner's Interpreter when it is constructed and hears of the owner's life through seven hooks:
 * its destructor, clear, add_defines, the two run_callbacks, saveState and restoreState. The
 * modules live in the subsystems they bind, which cannot reach the engine core, so they see their
 * owner through EngineInterpreterOwner only.
 *
 * EngineInterpreterInstance<T> is the base of a module whose script functions must find "their"
 * module: the one of the interpreter whose code runs now. Every run of an owner's code pushes one
 * record of its modules of these classes and pops it afterwards (EngineInterpreterTracked), so
 * that a run of one interpreter inside another's (a cross-interpreter call) finds its own modules
 * on top and the caller finds its own again afterwards. A class the owner has no module of keeps
 * the module of the run below, as if each class kept a stack of its own. The other modules have
 * nothing to do around runs and hear nothing of them.
 *
 * Rules of use:
 * - Main thread only: the records and the lists of live modules take no lock.
 * - get() is null outside every run; current() falls back to the module of the interpreter
 *   whose code runs (a call made by an entry point that did not bracket itself with the
 *   owner's begin and end), and is null only when no interpreter runs code.
 * - Runs begin and end in nested order; the records grow as needed, as deeply as the script
 *   machine lets interpreters nest.
 * - At most EngineInterpreterTracked::MAX_CLASSES classes of modules are tracked.
 */

#pragma once

#include "corelib/Vector.h"

class Interpreter;
class Stream;

// An engine interpreter as its modules see it.
class EngineInterpreterOwner {
public:
    // The script interpreter into which the modules register.
    virtual Interpreter *getInterpreter() const = 0;
    // Around every run of the owner's script code: calls every module's begin (end).
    virtual void begin() = 0;
    virtual void end() = 0;

protected:
    ~EngineInterpreterOwner() = default;
};

/* EngineInterpreterBase: a binding module. The hooks' defaults do nothing and succeed. */
class EngineInterpreterBase {
public:
    explicit EngineInterpreterBase(EngineInterpreterOwner *owner) : owner(owner) {}
    virtual ~EngineInterpreterBase() = default;
    EngineInterpreterBase(const EngineInterpreterBase &) = delete;
    EngineInterpreterBase &operator=(const EngineInterpreterBase &) = delete;

    // The program is dropped: forget the callbacks queued and what scripts added through it.
    virtual void clear() {}
    // Before each load: the module's preprocessor defines.
    virtual void add_defines() {}
    // Before and after a script function when the caller asks for hooks; 0 is failure.
    virtual int run_callbacks(Stream *) { return 1; }
    virtual int run_callbacks() { return 1; }
    // After the interpreter's own state; 0 is failure.
    virtual int saveState(Stream *) { return 1; }
    virtual int restoreState(Stream *) { return 1; }

    EngineInterpreterOwner *getOwner() const { return owner; }

protected:
    // The module among these whose owner's interpreter runs code now, or null.
    static EngineInterpreterBase *find_running(const Vector<EngineInterpreterBase *> &modules);

    EngineInterpreterOwner *owner;
};

/* EngineInterpreterTracked: a module that the runs of its owner's code make current. Each class
 * of such modules has a number of its own (its slot) in the records of the runs.
 */
class EngineInterpreterTracked : public EngineInterpreterBase {
public:
    static constexpr int MAX_CLASSES = 4;
    // One module of each tracked class, by slot; null for a class the owner has none of.
    struct Modules {
        EngineInterpreterTracked *of[MAX_CLASSES] = {};
    };

    // Around every run of an owner's code: the owner's modules become current, and afterwards
    // those of the run below again.
    static void beginRun(const Modules &modules);
    static void endRun() { runs.remove(runs.size() - 1, 1); }
    // The same for an owner of this module alone.
    void begin();
    void end() { endRun(); }

    int getSlot() const { return slot; }

protected:
    EngineInterpreterTracked(EngineInterpreterOwner *owner, int slot)
        : EngineInterpreterBase(owner), slot(slot) {}

    // The current module of the class in that slot, null outside every run.
    static EngineInterpreterTracked *running(int slot) {
        return runs.size() ? runs.last()->of[slot] : nullptr;
    }
    // A slot for a new class of modules.
    static int claimSlot();

private:
    // The records of the runs, innermost last.
    static inline Vector<Modules> runs;

    int slot;
};

template <class T>
class EngineInterpreterInstance : public EngineInterpreterTracked {
public:
    explicit EngineInterpreterInstance(EngineInterpreterOwner *owner)
        : EngineInterpreterTracked(owner, classSlot()) {
        live().append(this);
    }
    ~EngineInterpreterInstance() override {
        Vector<EngineInterpreterBase *> &modules = live();
        modules.remove(int(modules.find(this) - modules.begin()), 1);
    }

    // The module of the innermost interpreter between its begin and end, null outside.
    static T *get() { return static_cast<T *>(running(classSlot())); }
    // get(), or with the stack empty the module of the interpreter whose code runs now.
    static T *current() {
        if (T *top = get())
            return top;
        return static_cast<T *>(find_running(live()));
    }

private:
    static int classSlot() {
        static const int number = claimSlot();
        return number;
    }
    static Vector<EngineInterpreterBase *> &live() {
        static Vector<EngineInterpreterBase *> modules;
        return modules;
    }
};
