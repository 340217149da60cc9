/* Optimizer: rewrites freshly compiled code into shorter code that does the same.
 *
 * After a program (or an added expression) is compiled and its scopes checked, the interpreter
 * runs optimize(start) over the code from start to the end. Four passes each fold operations on
 * constants (pure built-in functions included), merge a push with the instruction that consumes
 * it, fuse comparisons with the branch that follows, fuse a counter's increment with the test
 * that closes its loop into one loop instruction, inline trivial script functions, thread
 * jumps, drop the argument shuffle of functions that only pass their arguments on (last pass),
 * and squeeze out the NOP words the rewrites leave, moving every stored code address with them.
 *
 * A rewrite never changes what the code does:
 * - A fold computes with the very operator the machine runs, and leaves the code alone where
 *   that operator refuses the operands (the error then happens at run time, if ever).
 * - "Branch if false" is turned into the opposite relation only where that is exact: an
 *   ordering (<, <=, >, >=) is false for NaN both ways, so it keeps its relation and jumps over
 *   an added JMP instead.
 * - Nothing is merged into or removed from an address that some jump, case, label, function
 *   entry or yield may continue at.
 * - Functions with reference arguments keep their prologue and are not inlined: the copies of
 *   their final values for the caller (MOV_VV into hidden globals) are kept as they are.
 *
 * Rules of use:
 * - Run it on code from this interpreter's compiler only, before the code first runs.
 * - Instructions that no rule names (new ones included) are left as they are and end every
 *   merge and fold across them; every jump operand of the opcode table is relocated.
 * - It keeps nothing between calls; errors raise script errors (unknown opcodes).
 */

#pragma once

#include "corelib/Vector.h"
#include "script/Opcode.h"

class Interpreter;
class NameSpace;
class Variable;

class Optimizer {
public:
    explicit Optimizer(Interpreter *interpreter);
    virtual ~Optimizer() = default;
    Optimizer(const Optimizer &) = delete;
    Optimizer &operator=(const Optimizer &) = delete;

    void optimize(int start);

    // Whether a built-in function has no side effects and a result that depends on its
    // arguments alone.
    static bool isPureFunction(const char *name);

private:
    static constexpr int NUM_PASSES = 4;
    static constexpr int MAX_CONSTANTS = 1024;

    // Walking and rewriting the code words. Every pass steps over every instruction: the
    // operand counts and jump operands are read from tables of the optimizer's own rather than
    // through a call per instruction.
    int next(int address) const {
        int opcode = op(address);
        if (opcode < 0 || opcode >= Opcode::NUM_OPCODES) {
            unknown_opcode(address);
        }
        return address + 1 + operand_counts[opcode];
    }
    int jump_operand(int opcode) const { return jump_operands[opcode]; }
    [[noreturn]] void unknown_opcode(int address) const;
    int op(int address) const { return code()[address]; }
    int &word(int address) const { return code()[address]; }
    // Every pass reads the code word by word: the words are reached without a call.
    Vector<int> &code() const { return program; }
    void nop(int address, int count) const;
    void nop_instruction(int address) const;
    bool isTarget(int address) const {
        return address >= start && address <= end && targets[address - start] != 0;
    }

    void collect_address_scopes();

    // Passes (Optimizer.cpp, OptimizerMath.cpp, OptimizerOpcodes.cpp, OptimizerFunctions.cpp).
    void collect_targets();
    void optimize_math();
    void optimize_opcodes();
    void optimize_functions();
    void optimize_function(int id, int entry, int end);
    // Answers whether there were NOP words to remove.
    bool remove_nops();
    int get_address(int address) const;

    // Folds: each answers true when it rewrote the code.
    bool fold_unary(int address, Vector<int> &list);
    bool fold_binary(int address, Vector<int> &list);
    bool fold_constant(int address, Vector<int> &list);
    bool fold_branch(int address, Vector<int> &list);
    bool fold_call(int address, Vector<int> &list);
    int add_constant(const Variable &value) const;

    // Merges of the instruction at address with the one before it, at previous: those of the
    // kinds in merges (a mask of the kinds that may end at the instruction).
    bool merge(int merges, int previous, int address);
    bool merge_push(int previous, int address);
    bool merge_pop(int previous, int address);
    bool merge_branch(int previous, int address);
    bool merge_compare_branch(int previous, int address);
    bool merge_jump(int previous, int address);
    bool merge_addition(int before, int address);
    bool merge_loop(int previous, int address);
    bool inline_call(int address);
    void thread_jump(int address);
    // The body of a function at its entry, when the function may be inlined; -1 otherwise.
    int inline_body(int id) const;

    Interpreter *interpreter;
    Vector<int> &program; // the interpreter's code
    int start = 0;
    int end = 0;
    Vector<unsigned char> targets; // per code word from start: 1 when something continues there
    Vector<int> removed;           // per code word from start: NOP words before it
    Vector<NameSpace *> address_scopes; // the scopes with functions, classes or cases
    signed char operand_counts[Opcode::NUM_OPCODES];
    signed char jump_operands[Opcode::NUM_OPCODES];
};
