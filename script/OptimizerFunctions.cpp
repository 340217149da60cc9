// Prologue removal: a function that only passes its arguments on, in their order, to one
// call and returns its result leaves them on the stack for that call instead of storing them in
// its argument variables and pushing them again.

#include "script/Optimizer.h"

#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Opcode.h"

#include <initializer_list>

namespace {

using O = Opcode;

// The tails that may follow the argument shuffle: one call (or a push of the object and a call
// of a bound method), its result returned or dropped for a returned constant. THIS stands for
// CALL_THIS or CALL_THISV.
constexpr int THIS = -2;
const std::initializer_list<int> tails[] = {
    {O::CALLF, O::RET},
    {O::CALLF, O::POP, O::PUSH_C, O::RET},
    {O::CALLEF, O::RET},
    {O::CALLEF_DROP, O::PUSH_C, O::RET},
    {O::CALL_ARRAY, O::RET},
    {O::CALL_ARRAY_DROP, O::PUSH_C, O::RET},
    {THIS, O::RET},
    {THIS, O::POP, O::PUSH_C, O::RET},
    {O::PUSH_V, O::CALLECF, O::RET},
    {O::PUSH_V, O::CALLECF_DROP, O::PUSH_C, O::RET},
};

} // namespace

void Optimizer::optimize_functions() {
    for (NameSpace *scope : address_scopes) {
        for (int i = 0; i < scope->getNumFunctions(); i++) {
            const NameSpace::FunctionDecl &f = scope->getFunction(i);
            if (f.entry >= start && f.entry < end && f.end <= end) {
                optimize_function(i << 16 | scope->getID(), f.entry, f.end);
            }
        }
    }
}

void Optimizer::optimize_function(int id, int entry, int end_address) {
    const NameSpace::FunctionDecl &f = interpreter->scopes[id & 0xffff]->getFunction(id >> 16);
    int num_args = f.getNumArgs();
    for (const NameSpace::ArgumentDecl &argument : f.arguments) {
        if (argument.reference || argument.array) {
            return;
        }
    }
    auto isArgument = [&f](int variable) {
        for (const NameSpace::ArgumentDecl &argument : f.arguments) {
            if (argument.id == variable) {
                return true;
            }
        }
        return false;
    };
    // The prologue as the compiler and the merges leave it: POP_V of the first arguments in
    // order, then MOV_VS of the last one, which stays on the stack.
    int address = entry;
    int popped = 0;
    while (address < end_address && op(address) == O::POP_V && popped < num_args &&
           word(address + 1) == f.arguments[popped].id) {
        popped++;
        address = next(address);
    }
    if (num_args > 0) {
        if (popped != num_args - 1 || op(address) != O::MOV_VS ||
            word(address + 1) != f.arguments[popped].id) {
            return;
        }
        address = next(address);
    }
    // The pushes that put the popped arguments back, the last popped first.
    while (popped > 0 && op(address) == O::PUSH_V &&
           word(address + 1) == f.arguments[popped - 1].id) {
        popped--;
        address = next(address);
    }
    if (popped != 0 || address == entry) {
        return;
    }
    for (int at = entry + 1; at <= address; at++) {
        if (isTarget(at)) {
            return;
        }
    }
    for (const std::initializer_list<int> &tail : tails) {
        int at = address;
        bool matches = true;
        for (int opcode : tail) {
            int actual = at < end_address ? op(at) : -1;
            matches = matches && (opcode == THIS ? actual == O::CALL_THIS || actual == O::CALL_THISV
                                                 : actual == opcode);
            if (!matches || (opcode == O::PUSH_V && isArgument(word(at + 1))) ||
                (at != address && isTarget(at))) {
                matches = false;
                break;
            }
            at = next(at);
        }
        if (matches) {
            nop(entry, address - entry);
            if (at < end_address && op(at) == O::PUSH_C && next(at) < end_address &&
                op(next(at)) == O::RET && !isTarget(at) && !isTarget(next(at))) {
                nop(at, next(next(at)) - at);
            }
            return;
        }
    }
}
