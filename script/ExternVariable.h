/* ExternVariable, ExternConstant: native values that scripts read by name.
 *
 * An ExternVariable reads a native variable through its address at every use, so a change the
 * engine makes is seen by the next script read; an ExternConstant is an int fixed at
 * registration. Scripts cannot assign either (the compiler refuses it).
 *
 *     interpreter->addExternVariable("vec3_one", makeExternVariable(&vec3_one));
 *     interpreter->addExternVariable("SOCKET_STREAM", new ExternConstant(1));
 * A family of constants is one table of {name, value} rows in registration order, registered
 * with addExternConstants(interpreter, table).
 *
 * Rules of use:
 * - The native variable outlives every interpreter that holds the binding, and no other thread
 *   writes it while scripts run.
 * - T is any type with a result conversion (script/VariableToType.h).
 */

#pragma once

#include "script/ExternBinding.h"
#include "script/VariableToType.h"

template <class T>
class ExternVariable : public ExternVariableBase {
public:
    explicit ExternVariable(const T *address) : address(address) {}
    ExternVariableBase *clone() const override { return new ExternVariable(address); }
    StringStack<256> get_declaration(const char *name) const override {
        return String::format("%s %s;\n", resultName<T>(), name);
    }
    void get_value(Variable &ret) const override { TypeToVariable<T>::set(ret, *address); }

private:
    const T *address;
};

class ExternConstant : public ExternVariableBase {
public:
    explicit ExternConstant(int value) : value(value) {}
    ExternVariableBase *clone() const override { return new ExternConstant(value); }
    StringStack<256> get_declaration(const char *name) const override {
        return String::format("int %s;\n", name);
    }
    void get_value(Variable &ret) const override { ret.setInt(value); }

private:
    int value;
};

template <class T>
ExternVariableBase *makeExternVariable(const T *address) {
    return new ExternVariable<T>(address);
}

struct ExternConstantRow {
    const char *name;
    int value;
};

// Registers each row as an ExternConstant, in the table's order.
void addExternConstants(Interpreter *interpreter, const ExternConstantRow *rows, int count);

template <int N>
void addExternConstants(Interpreter *interpreter, const ExternConstantRow (&rows)[N]) {
    addExternConstants(interpreter, rows, N);
}
