/* Velorin::Console: the engine's console, and console variables of the application's own.
 *
 * The singleton from get forwards each call to the running engine's console: its on-screen
 * view (setActivity, getActivity), command lines (run queues one for the start of the next
 * update, update runs the queue now), the console variables by name, and commands. A command
 * added here calls the application's function with the words of its command line (and the
 * data pointer given); a name already taken, by a command or a variable, logs an error and
 * answers 0, the first keeping its place.
 *
 * ConsoleVariableInt, ConsoleVariableFloat and ConsoleVariableString declare a variable that
 * the engine treats as its own: numbers are clamped to [min, max] on every set; flags 1 save it
 * in the configuration. One made before Velorin::Engine::init (a static object) joins the
 * console when the engine creates it and takes its saved value from the configuration; one made
 * later is known to the engine but not to the console until the next engine starts. A
 * ConsoleVariableString assigned from another refers to the same variable; the last object that
 * refers to a variable deletes it.
 *
 * Rules of use:
 * - The console's functions are valid between Velorin::Engine::init and
 *   Velorin::Engine::shutdown; the library deletes the object at shutdown. Never delete it.
 * - A variable's name and help must be static texts: the engine keeps the pointers.
 * - Commands run on the main thread, during the console's update. Main thread only.
 */

#pragma once

#include "Velorin/Export.h"

namespace Velorin {

class VELORIN_API Console {
public:
    static Console *get();

    virtual ~Console();

    virtual void setActivity(int activity) = 0;
    virtual int getActivity() = 0;
    virtual void run(const char *command) = 0;
    virtual void update() = 0;
    virtual int isVariable(const char *name) = 0;
    virtual void setInt(const char *name, int value) = 0;
    virtual int getInt(const char *name) = 0;
    virtual void setFloat(const char *name, float value) = 0;
    virtual float getFloat(const char *name) = 0;
    virtual void setString(const char *name, const char *value) = 0;
    virtual const char *getString(const char *name) = 0;
    virtual int isCommand(const char *name) = 0;
    virtual int addCommand(const char *name, const char *help,
                           void (*func)(int argc, char **argv, void *data), void *data) = 0;
    virtual int addCommand(const char *name, const char *help,
                           void (*func)(int argc, char **argv)) = 0;
    virtual int removeCommand(const char *name) = 0;

protected:
    Console() = default;
};

class VELORIN_API ConsoleVariableInt {
public:
    ConsoleVariableInt(const char *name, const char *help, int flags, int value, int min, int max);
    ~ConsoleVariableInt();
    ConsoleVariableInt(const ConsoleVariableInt &) = delete;
    ConsoleVariableInt &operator=(const ConsoleVariableInt &) = delete;

    void set(int value);
    int get() const;
    int operator=(int value);
    operator int() const;

private:
    void *variable;
};

class VELORIN_API ConsoleVariableFloat {
public:
    ConsoleVariableFloat(const char *name, const char *help, int flags, float value, float min,
                         float max);
    ~ConsoleVariableFloat();
    ConsoleVariableFloat(const ConsoleVariableFloat &) = delete;
    ConsoleVariableFloat &operator=(const ConsoleVariableFloat &) = delete;

    void set(float value);
    float get() const;
    float operator=(float value);
    operator float() const;

private:
    void *variable;
};

class VELORIN_API ConsoleVariableString {
public:
    ConsoleVariableString(const char *name, const char *help, int flags, const char *value);
    ~ConsoleVariableString();
    ConsoleVariableString(const ConsoleVariableString &) = delete;
    // Both objects then refer to v's variable; this one's previous variable goes when nothing
    // else refers to it.
    ConsoleVariableString &operator=(const ConsoleVariableString &v);

    void set(const char *value);
    const char *get() const;
    const char *operator=(const char *value);
    operator const char *() const;

private:
    void *variable;
};

} // namespace Velorin
