/* ConsoleVariable: the named, typed settings that every subsystem exposes to the console.
 *
 * A console variable holds one int, float or text value with a name and a help text (lines
 * separated by "\n"). Numbers are clamped to their range on every set (a NaN takes the lower
 * bound); the default value is stored as given. Flags 1 mark a variable that the console saves
 * into the configuration; start-up information variables use 0.
 *
 * Every variable links itself at the head of one global list when it is constructed. When the
 * console starts it attaches to the list (attachConsole), which registers every listed variable
 * with it; when it ends it detaches, which releases them all, so a text variable reads as empty
 * after the console is gone. Variables created while a console is attached are listed but not
 * registered until a console attaches again.
 *
 * Rules of use:
 * - Declare variables as static objects next to the code that reads them; they are created
 *   before the engine starts and normally live until the process ends. A variable destroyed
 *   earlier unlinks itself and leaves the console.
 * - Read and write them with the typed get and set of their class. The list is not locked:
 *   create variables and attach the console on one thread, before other threads run.
 */

#pragma once

#include "corelib/Clamp.h"
#include "corelib/String.h"

#include <type_traits>

template <class Type>
class ConsoleVariable;
class ConsoleVariableString;

// The console's registration side: it implements this and attaches itself to the list.
class ConsoleVariableRegistry {
public:
    virtual ~ConsoleVariableRegistry() = default;
    virtual void add_variable(const char *name, const char *help, int flags,
                              ConsoleVariable<int> *variable) = 0;
    virtual void add_variable(const char *name, const char *help, int flags,
                              ConsoleVariable<float> *variable) = 0;
    virtual void add_variable(const char *name, const char *help, int flags,
                              ConsoleVariableString *variable) = 0;
    virtual void remove_variable(const char *name) = 0;
};

class ConsoleVariableBase {
public:
    // The name and help text are kept as pointers: they must be static texts.
    ConsoleVariableBase(const char *name, const char *help, int flags);
    virtual ~ConsoleVariableBase();
    ConsoleVariableBase(const ConsoleVariableBase &) = delete;
    ConsoleVariableBase &operator=(const ConsoleVariableBase &) = delete;

    virtual void addToConsole() = 0;
    virtual void removeFromConsole();
    // Frees what the value owns: a text variable becomes empty, numbers stay.
    virtual void release() = 0;
    virtual int isNumber() const = 0;

    const char *getName() const { return name; }
    const char *getHelp() const { return help; }
    int getFlags() const { return flags; }
    ConsoleVariableBase *getNext() const { return next; }

    static ConsoleVariableBase *getHead() { return head; }
    // The variable of that name (declared by another module), null when there is none.
    static ConsoleVariableBase *find(const char *name);
    static void attachConsole(ConsoleVariableRegistry *registry);
    static void detachConsole();

protected:
    static ConsoleVariableRegistry *getConsole() { return console; }

private:
    ConsoleVariableBase *next;
    const char *name;
    const char *help;
    int flags;

    static ConsoleVariableBase *head;
    static ConsoleVariableRegistry *console;
};

// An int or float variable; a float NaN is stored as the lower bound.
template <class Type>
class ConsoleVariable : public ConsoleVariableBase {
    static_assert(std::is_same_v<Type, int> || std::is_same_v<Type, float>);

public:
    ConsoleVariable(const char *name, const char *help, int flags, Type value, Type min, Type max)
        : ConsoleVariableBase(name, help, flags), value(value), min(min), max(max) {}

    void addToConsole() override {
        if (getConsole())
            getConsole()->add_variable(getName(), getHelp(), getFlags(), this);
    }
    void release() override {}
    int isNumber() const override { return 1; }

    void set(Type v) { value = clampRange(v, min, max); }
    Type *get() { return &value; }
    const Type *get() const { return &value; }
    Type getMin() const { return min; }
    Type getMax() const { return max; }

private:
    Type value;
    Type min;
    Type max;
};

// An on/off setting: an int variable of range [0, 1], registered with the console as an int.
class ConsoleVariableBool : public ConsoleVariable<int> {
public:
    ConsoleVariableBool(const char *name, const char *help, int flags, int value)
        : ConsoleVariable<int>(name, help, flags, value, 0, 1) {}
};

class ConsoleVariableString : public ConsoleVariableBase {
public:
    ConsoleVariableString(const char *name, const char *help, int flags, const char *value);

    void addToConsole() override;
    void release() override;
    int isNumber() const override { return 0; }

    void set(const char *text) { value = text; }
    String *get() { return &value; }
    const String *get() const { return &value; }

private:
    String value;
};
