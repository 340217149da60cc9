/* A small assembler for machine tests: a program in a fresh interpreter (made current for the
 * test's life), with helpers that declare globals, constants and functions and append
 * instructions to the code. Each instruction's operand count is checked against the opcode
 * table, so a test cannot misframe its code.
 */

#pragma once

#include "script/Interpreter.h"
#include "script/Machine.h"
#include "script/NameSpace.h"
#include "script/Opcode.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

class Assembler {
public:
    Assembler() : entry(&interpreter), global(interpreter.new_program()) {}

    int here() { return interpreter.getCode().size(); }

    // Appends one instruction and answers its address.
    int emit(int opcode, std::initializer_list<int> operands = {}) {
        EXPECT_EQ(Opcode::getNumOperands(opcode), int(operands.size())) << Opcode::getName(opcode);
        int address = here();
        interpreter.getCode().append(opcode);
        for (int operand : operands) {
            interpreter.getCode().append(operand);
        }
        return address;
    }
    // Points the jump operand of the instruction at address to target.
    void patch(int address, int target) {
        int opcode = interpreter.getCode()[address];
        interpreter.getCode()[address + 1 + Opcode::getJumpOperand(opcode)] = target;
    }

    int constant(const Variable &value) { return global->addConstant(value); }
    int intConstant(int v) {
        Variable value;
        value.setInt(v);
        return constant(value);
    }
    int variable(const char *name, NameSpace *scope = nullptr) {
        return (scope ? scope : global)->addVariable(Variable::INT, -1, name);
    }

    // Declares a function of the global scope with int arguments and its body scope, starts its
    // code here and emits the prologue that pops the arguments (first argument on top).
    int function(const char *name, std::vector<const char *> arguments) {
        int id = global->addFunction(name, int(arguments.size()));
        NameSpace::FunctionDecl &f = global->getFunction(id >> 16);
        f.scope = new NameSpace(global);
        f.scope->function = id;
        for (const char *argument : arguments) {
            NameSpace::ArgumentDecl decl;
            decl.name = argument;
            decl.type = "int";
            decl.id = f.scope->addVariable(Variable::INT, -1, argument);
            f.arguments.append(decl);
        }
        f.entry = here();
        global->getFunctionAddresses()[id >> 16] = f.entry;
        for (const NameSpace::ArgumentDecl &argument : f.arguments) {
            emit(Opcode::POP_V, {argument.id});
        }
        return id;
    }
    NameSpace *bodyOf(int function) { return global->getFunction(function >> 16).scope; }
    int entryOf(int function) { return global->getFunctionAddresses()[function >> 16]; }

    // Runs code from an address as an entry point; the result, or -999 after an error.
    int run(int address, int function = -1) {
        Variable ret;
        if (!interpreter.run_code(address, ret, function)) {
            return -999;
        }
        return ret.getIntSafe();
    }

    Interpreter interpreter;
    Interpreter::Entry entry;
    NameSpace *global;
};
