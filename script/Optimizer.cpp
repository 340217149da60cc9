// The optimizer's driver: the passes, the addresses that code continues at, and the removal of
// the NOP words with the relocation of every stored code address.

#include "script/Optimizer.h"

#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/ScriptError.h"

#include <algorithm>

// The folds and merges of a pass depend on the code alone: once a pass leaves the code as it
// found it, every later one would too, and only the last pass's own step is left to run.
void Optimizer::optimize(int from) {
    start = from;
    collect_address_scopes();
    Vector<int> before;
    bool settled = false;
    for (int pass = 0; pass < NUM_PASSES; pass++) {
        bool last = pass == NUM_PASSES - 1;
        if (settled && !last) {
            continue;
        }
        end = code().size();
        collect_targets();
        bool changed = false;
        if (!settled) {
            before.resize(end - start);
            std::copy(code().get() + start, code().get() + end, before.get());
            optimize_math();
            optimize_opcodes();
            changed = !std::equal(before.begin(), before.end(), code().get() + start);
        }
        if (last) {
            optimize_functions();
        }
        changed |= remove_nops();
        settled = !changed;
    }
}

Optimizer::Optimizer(Interpreter *interpreter)
    : interpreter(interpreter), program(interpreter->code) {
    for (int opcode = 0; opcode < Opcode::NUM_OPCODES; opcode++) {
        operand_counts[opcode] = static_cast<signed char>(Opcode::getNumOperands(opcode));
        jump_operands[opcode] = static_cast<signed char>(Opcode::getJumpOperand(opcode));
    }
}

void Optimizer::unknown_opcode(int address) const {
    script_error("Optimizer::optimize(): unknown opcode 0x%02x at 0x%08x address\n", op(address),
                 address);
}

void Optimizer::nop(int address, int count) const {
    for (int i = 0; i < count; i++) {
        word(address + i) = Opcode::NOP;
    }
}

void Optimizer::nop_instruction(int address) const {
    nop(address, next(address) - address);
}

// Every address that execution can reach other than by falling through: jump operands, the
// cases of switches, labels (goto and computed goto), function entries, the resumption point
// after a yield, and the start itself.
void Optimizer::collect_targets() {
    targets.clear();
    targets.resize(end - start + 1);
    std::fill(targets.begin(), targets.end(), 0);
    auto mark = [this](int address) {
        if (address >= start && address <= end) {
            targets[address - start] = 1;
        }
    };
    mark(start);
    for (int address = start; address < end; address = next(address)) {
        int jump = jump_operand(op(address));
        if (jump != -1) {
            mark(word(address + 1 + jump));
        }
        if (op(address) == Opcode::SWITCH) {
            Map<int, int> &cases = interpreter->scopes[word(address + 1)]->getCases();
            for (auto it = cases.begin(); it != cases.end(); ++it) {
                mark(it->data);
            }
        }
        if (op(address) == Opcode::YIELD) {
            mark(next(address));
        }
    }
    for (auto it = interpreter->labels.begin(); it != interpreter->labels.end(); ++it) {
        mark(it->data);
    }
    for (NameSpace *scope : address_scopes) {
        for (int i = 0; i < scope->getNumFunctions(); i++) {
            mark(scope->getFunction(i).entry);
        }
    }
}

// A program has a scope per block, few of which keep code addresses: the passes visit those
// alone. Optimizing adds no scope, function, class or case.
void Optimizer::collect_address_scopes() {
    address_scopes.clear();
    for (NameSpace *scope : interpreter->scopes) {
        if (scope->getNumFunctions() > 0 || scope->classes.size() > 0 ||
            scope->getCases().size() > 0) {
            address_scopes.append(scope);
        }
    }
}

// An address of the code before this pass's NOP removal, as it is after it: moved down by the
// NOP words before it (a NOP itself lands on what follows it); outside the new code unchanged.
int Optimizer::get_address(int address) const {
    if (address < start || address > end) {
        return address;
    }
    return address - removed[address - start];
}

bool Optimizer::remove_nops() {
    removed.clear();
    removed.resize(end - start + 1);
    int count = 0;
    for (int address = start; address < end;) {
        int after = next(address);
        for (int i = address; i < after; i++) {
            removed[i - start] = count;
        }
        count += op(address) == Opcode::NOP;
        address = after;
    }
    removed[end - start] = count;
    if (count == 0) {
        return false;
    }

    int to = start;
    for (int address = start; address < end;) {
        int after = next(address);
        if (op(address) != Opcode::NOP) {
            int jump = jump_operand(op(address));
            for (int i = address; i < after; i++) {
                word(to + i - address) = word(i);
            }
            if (jump != -1) {
                int &operand = word(to + 1 + jump);
                operand = get_address(operand);
            }
            to += after - address;
        }
        address = after;
    }
    code().resize(to);

    for (NameSpace *scope : address_scopes) {
        Map<int, int> &cases = scope->getCases();
        for (auto it = cases.begin(); it != cases.end(); ++it) {
            it->data = get_address(it->data);
        }
        for (int i = 0; i < scope->getNumFunctions(); i++) {
            NameSpace::FunctionDecl &f = scope->getFunction(i);
            f.entry = get_address(f.entry);
            f.end = get_address(f.end);
            scope->getFunctionAddresses()[i] = get_address(scope->getFunctionAddresses()[i]);
        }
        for (NameSpace::ClassDecl &decl : scope->classes) {
            decl.begin = get_address(decl.begin);
            decl.end = get_address(decl.end);
        }
    }
    for (auto it = interpreter->labels.begin(); it != interpreter->labels.end(); ++it) {
        it->data = get_address(it->data);
    }
    return true;
}
