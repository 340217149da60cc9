/* ConsoleCommand: console commands bound to a member function of an engine object.
 *
 * The console owns every command object it is given and calls run with the typed command
 * line: argc words in argv, the command's name first, and the data pointer given when the
 * command was added. The four templates bind the four kinds of member:
 *   ConsoleCommand_<C>            void C::f()
 *   ConsoleCommand_Const<C>       void C::f() const
 *   ConsoleCommand_Args<C>        void C::f(int argc, char **argv)
 *   ConsoleCommand_ArgsConst<C>   void C::f(int argc, char **argv) const
 * A member without arguments ignores whatever was typed after the name; none of them sees the
 * data pointer, which serves the commands over plain functions (ConsoleCommandFunction_*, for
 * scripts and applications).
 *
 * Registration: an engine object registers its commands through a ConsoleCommands member,
 * which hands them to the console attached at the time and withdraws them again when the
 * object goes, so the console never runs a member of a deleted object. The console attaches
 * itself as the ConsoleCommandRegistry while it exists, as it does for the console variables.
 *
 * Rules of use:
 * - Main thread only. Command names must be static texts.
 * - Without a console attached nothing is registered and the command objects are deleted.
 */

#pragma once

#include "corelib/Vector.h"

#include <type_traits>

class ConsoleCommandBase {
public:
    virtual ~ConsoleCommandBase() = default;
    virtual void run(int argc, char **argv, void *data) = 0;
};

// Object is C or const C; Member is the matching pointer-to-member type.
template <class Object, class Member>
class ConsoleCommandMember : public ConsoleCommandBase {
public:
    ConsoleCommandMember(Object *object, Member member) : object(object), member(member) {}

    void run(int argc, char **argv, void *) override {
        if constexpr (std::is_invocable_v<Member, Object *, int, char **>)
            (object->*member)(argc, argv);
        else
            (object->*member)();
    }

private:
    Object *object;
    Member member;
};

template <class C>
using ConsoleCommand_ = ConsoleCommandMember<C, void (C::*)()>;

template <class C>
using ConsoleCommand_Const = ConsoleCommandMember<const C, void (C::*)() const>;

template <class C>
using ConsoleCommand_Args = ConsoleCommandMember<C, void (C::*)(int, char **)>;

template <class C>
using ConsoleCommand_ArgsConst = ConsoleCommandMember<const C, void (C::*)(int, char **) const>;

// Commands over plain functions: with nothing, the data pointer, argc and argv, or all three.
class ConsoleCommandFunction_ : public ConsoleCommandBase {
public:
    explicit ConsoleCommandFunction_(void (*func)()) : func(func) {}
    void run(int, char **, void *) override { func(); }

private:
    void (*func)();
};

class ConsoleCommandFunction_Data : public ConsoleCommandBase {
public:
    explicit ConsoleCommandFunction_Data(void (*func)(void *)) : func(func) {}
    void run(int, char **, void *data) override { func(data); }

private:
    void (*func)(void *);
};

class ConsoleCommandFunction_Args : public ConsoleCommandBase {
public:
    explicit ConsoleCommandFunction_Args(void (*func)(int, char **)) : func(func) {}
    void run(int argc, char **argv, void *) override { func(argc, argv); }

private:
    void (*func)(int, char **);
};

class ConsoleCommandFunction_ArgsData : public ConsoleCommandBase {
public:
    explicit ConsoleCommandFunction_ArgsData(void (*func)(int, char **, void *)) : func(func) {}
    void run(int argc, char **argv, void *data) override { func(argc, argv, data); }

private:
    void (*func)(int, char **, void *);
};

// The console's command side. addCommand takes the command object on success only.
class ConsoleCommandRegistry {
public:
    virtual ~ConsoleCommandRegistry() = default;
    virtual int addCommand(const char *name, const char *help, ConsoleCommandBase *command,
                           void *data) = 0;
    virtual int removeCommand(const char *name) = 0;

    // Null detaches. Each attach is a new console: commands given to an earlier one are gone.
    static void attachConsole(ConsoleCommandRegistry *registry);
    static ConsoleCommandRegistry *getConsole() { return console; }
    static int getSerial() { return serial; }

private:
    static ConsoleCommandRegistry *console;
    static int serial;
};

// The commands that one object registered with the current console.
class ConsoleCommands {
public:
    ConsoleCommands() = default;
    ~ConsoleCommands() { clear(); }
    ConsoleCommands(const ConsoleCommands &) = delete;
    ConsoleCommands &operator=(const ConsoleCommands &) = delete;

    // Takes the command object in every case; 1 when the console took the command.
    int add(const char *name, const char *help, ConsoleCommandBase *command, void *data = nullptr);
    // Withdraws every command from the console that took it, if that console still exists.
    void clear();

private:
    Vector<const char *> names;
    int serial = 0;
};
