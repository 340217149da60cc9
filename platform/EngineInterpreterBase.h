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
 * module: the one of the interpreter whose code runs now. begin and end keep a class-wide stack
 * of modules of class T, so that a run of one interpreter inside another's (a cross-interpreter
 * call) finds its own module on top and the caller finds its own again afterwards. Only these
 * modules hear begin and end (through their common base EngineInterpreterTracked): an owner
 * brackets every run of its code, and the modules without such a stack have nothing to do there.
 *
 * Rules of use:
 * - Main thread only: the stacks and the lists of live modules take no lock.
 * - get() is null outside every run; current() falls back to the module of the interpreter
 *   whose code runs (a call made by an entry point that did not bracket itself with the
 *   owner's begin and end), and is null only when no interpreter runs code.
 * - The stack grows as needed: interpreters may nest as deeply as the script machine lets them.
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

/* EngineInterpreterTracked: a module on a class-wide stack of runs. Around every run of the
 * owner's script code, begin puts the module on top of its class's stack and end takes the top
 * off again. Not virtual: an owner brackets each of its runs, nested ones too.
 */
class EngineInterpreterTracked : public EngineInterpreterBase {
public:
    void begin() { runs->append(this); }
    void end() { runs->remove(runs->size() - 1, 1); }

protected:
    EngineInterpreterTracked(EngineInterpreterOwner *owner,
                             Vector<EngineInterpreterTracked *> *runs)
        : EngineInterpreterBase(owner), runs(runs) {}

private:
    Vector<EngineInterpreterTracked *> *runs;
};

template <class T>
class EngineInterpreterInstance : public EngineInterpreterTracked {
public:
    explicit EngineInterpreterInstance(EngineInterpreterOwner *owner)
        : EngineInterpreterTracked(owner, &stack()) {
        live().append(this);
    }
    ~EngineInterpreterInstance() override {
        Vector<EngineInterpreterBase *> &modules = live();
        modules.remove(int(modules.find(this) - modules.begin()), 1);
    }

    // The module of the innermost interpreter between its begin and end, null outside.
    static T *get() { return stack().size() ? static_cast<T *>(*stack().last()) : nullptr; }
    // get(), or with the stack empty the module of the interpreter whose code runs now.
    static T *current() {
        if (T *top = get())
            return top;
        return static_cast<T *>(find_running(live()));
    }

private:
    static Vector<EngineInterpreterTracked *> &stack() {
        static Vector<EngineInterpreterTracked *> instances;
        return instances;
    }
    static Vector<EngineInterpreterBase *> &live() {
        static Vector<EngineInterpreterBase *> modules;
        return modules;
    }
};
