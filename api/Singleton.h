/* Singleton: the base of the hidden class of every exported singleton (App, Ffp, Game, ...),
 * and the steps that the engine's shutdown takes through the exported interface.
 *
 * A family's get () builds its hidden object on first use. The Singleton base stores the object
 * in the family's instance pointer and enters its deletion as the family's shutdown step; the
 * destructor clears both, so get () after a shutdown builds a new, empty object. The engine's
 * shutdown runs the steps that are entered in the order of ShutdownStep: the singletons from the
 * application window to the console, then the clean-up of the application's script bindings, of its
 * packages and of the shared script values.
 *
 * Rules of use:
 * - One step per family; a Singleton is made only through its family's get ().
 * - Main thread only: nothing here locks.
 */

#pragma once

enum class ShutdownStep {
    APP_INTERFACE,
    APP_WRAPPER,
    FFP,
    GAME,
    WORLD,
    RENDER,
    EDITOR,
    CONFIG,
    CONSOLE,
    INTERPRETER,
    PACKAGES,
    VALUES,
    NUM_STEPS,
};

class InterfaceShutdown {
public:
    using Function = void (*)();

    // Enters the function of a step; null withdraws it.
    static void set(ShutdownStep step, Function function);
    // Runs each entered step once, in order (the engine's stop hook).
    static void run();
};

template <class Type, ShutdownStep STEP>
class Singleton {
public:
    static Type *get() {
        if (instance == nullptr)
            new Type();
        return instance;
    }
    static Type *getInstance() { return instance; }

protected:
    Singleton() {
        instance = static_cast<Type *>(this);
        InterfaceShutdown::set(STEP, &destroy);
    }
    ~Singleton() {
        instance = nullptr;
        InterfaceShutdown::set(STEP, nullptr);
    }
    Singleton(const Singleton &) = delete;
    Singleton &operator=(const Singleton &) = delete;

private:
    static void destroy() { delete instance; }

    static inline Type *instance = nullptr;
};
