/* OwnedValue: a script value held together with the interpreter whose object ids it names, so
 * that it can be handed from one interpreter to another.
 *
 * A value's object references are counted by the interpreter whose ids it holds, so it is
 * released there, whichever script runs when it goes. Handing it to another interpreter binds a
 * bound engine object again in the receiver (which never owns it) and refuses a script-class
 * instance, which only its own interpreter can reach; any other value passes unchanged. Handing
 * it to the interpreter that holds it already does nothing.
 *
 * When the interpreter is gone (a world unloaded while the value was kept), the reference
 * cannot be given back: it is dropped, with a warning.
 *
 * HooksOf makes an interpreter's value hooks current for a scope (the hooks through which values
 * find their extern classes).
 *
 * Rules of use:
 * - Main thread only, like every interpreter.
 * - handTo raises "\"function\"(): can't share user class between interpreters\n" for a
 *   script-class instance, with the name of the script function that passes it.
 */

#pragma once

#include "script/Variable.h"
#include "script/VariableHooks.h"

class Interpreter;

class HooksOf {
public:
    explicit HooksOf(VariableHooks *hooks) : previous(VariableHooks::setCurrent(hooks)) {}
    ~HooksOf() { VariableHooks::setCurrent(previous); }
    HooksOf(const HooksOf &) = delete;
    HooksOf &operator=(const HooksOf &) = delete;

private:
    VariableHooks *previous;
};

class OwnedValue {
public:
    OwnedValue() = default;
    explicit OwnedValue(Interpreter *owner) : owner(owner) {}
    ~OwnedValue();
    OwnedValue(const OwnedValue &) = delete;
    OwnedValue &operator=(const OwnedValue &) = delete;

    // Gives back the object reference held (int 0 then); other values stay.
    void clear();
    // The owner when it is live, else null (the hooks through which the value is read).
    Interpreter *getLiveOwner() const;
    // A copy of a value of the interpreter's.
    void copy(Interpreter *interpreter, const Variable &from);
    // Gives the value to the target's tables, or refuses it for the script function named.
    void handTo(Interpreter *target, const char *function);

    Interpreter *owner = nullptr;
    Variable value;
};
