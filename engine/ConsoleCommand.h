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
 * data pointer, which serves the console's commands over plain functions.
 */

#pragma once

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
