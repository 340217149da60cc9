// The check of a restored program (from a saved state or the compiled-script cache) before any
// of its code runs. The machine trusts its code: operands index the tables without a check and
// jumps land where they point. So every operand must name an existing entry, every stored code
// address (jumps, function entries, labels, switch cases, suspended frames, threads) must land
// on an instruction, and no run may fall off the end of the code.

#include "script/Interpreter.h"

#include "script/ExternBinding.h"
#include "script/NameSpace.h"
#include "script/Opcode.h"
#include "script/ScriptError.h"
#include "script/UserThread.h"

#include <cstring>

namespace {

// Operand kinds, one letter per operand word: V variable, A array slot, C constant, E extern
// variable, X extern function, Y extern class, R constructor and M method of that class, F
// script function, K script class, P scope id, L code address, v variable or -1, S swizzle
// and N number (checked where they are used).
// clang-format off
const char *const operand_kinds[Opcode::NUM_OPCODES] = {
    "", "VV", "VC", "VE", "V",                             // NOP, MOV_*
    "", "", "",                                            // PUSH_R*
    "V", "C", "V", "VS",                                   // PUSH_V .. SWIZZLE_V
    "E", "E", "ES",                                        // PUSH_E .. SWIZZLE_E
    "A", "A", "AV", "AC", "A", "AS",                       // PUSH_AID .. SWIZZLE_A
    "K", "KV", "KV", "KVS", "KA", "K",                     // SET_OBJECT .. PUSH_THIS
    "", "", "", "",                                        // POP, POP_R*
    "V", "V", "VS",                                        // POP_V .. SET_SWIZZLE_V
    "A", "A", "AV", "AC", "A", "AS",                       // POP_AID .. SET_SWIZZLE_A
    "K", "K", "K",                                         // END_OBJECT*
    "L", "F", "PN", "PN", "X", "X",                        // CALL .. CALLEF_DROP
    "A", "AN", "AN",                                       // NEW_ARRAY, CALL_ARRAY*
    "KN", "KFN", "KFN", "KF", "KF",                        // NEW_UC .. CALL_THISV
    "YR", "YM", "YM", "PN", "N", "",                       // NEW_EC .. CALLCD
    "", "", "", "", "", "V", "V",                          // NOT .. DEC_V
    "", "", "", "", "", "V", "V", "V", "V", "V",           // MUL .. SUB_V
    "C", "C", "C", "C", "C",                               // MUL_C .. SUB_C
    "", "", "V", "V", "C", "C",                            // SHL .. SHR_C
    "", "", "", "V", "V", "V", "C", "C", "C",              // AND .. OR_C
    "", "", "", "", "", "",                                // EQ .. GT
    "V", "V", "V", "V", "V", "V",                          // EQ_V .. GT_V
    "C", "C", "C", "C", "C", "C",                          // EQ_C .. GT_C
    "L", "L", "L",                                         // JMP, JZ, JNZ
    "L", "L", "L", "L", "L", "L",                          // JEQ .. JGT
    "VL", "VL", "VL", "VL", "VL", "VL",                    // JEQ_V .. JGT_V
    "CL", "CL", "CL", "CL", "CL", "CL",                    // JEQ_C .. JGT_C
    "VVL", "VVL", "VVL", "VVL", "VVL", "VVL",              // JEQ_VV .. JGT_VV
    "VCL", "VCL", "VCL", "VCL", "VCL", "VCL",              // JEQ_VC .. JGT_VC
    "", "F", "", "", "PVL",                                // GOTOD, YIELD, WAIT, RET, SWITCH
    "VVvL", "VCvL",                                        // FOR_V, FOR_C
    "AVL", "AVL", "AVL", "AVL",                            // FOREACH*
    "N",                                                   // BREAKPOINT
    "V", "V", "VV", "VC",                                  // PUSH_VT .. ADD_VC
    "VVvL", "VCvL", "AVC",                                 // FOR_LE_V, FOR_LE_C, MOV_AVC
    "VV", "VV", "VV", "VV", "VV",                          // PUSH_MUL_VV .. PUSH_SUB_VV
    "VC", "VC", "VC", "VC", "VC",                          // PUSH_MUL_VC .. PUSH_SUB_VC
    "CV", "CV", "CV", "CV", "CV",                          // PUSH_MUL_CV .. PUSH_SUB_CV
};
// clang-format on

// The table above agrees with the opcode table's operand counts and jump operands.
bool kindsAgree() {
    for (int op = 0; op < Opcode::NUM_OPCODES; op++) {
        const char *kinds = operand_kinds[op];
        const char *jump = std::strchr(kinds, 'L');
        int jump_operand = jump != nullptr ? static_cast<int>(jump - kinds) : -1;
        if (static_cast<int>(std::strlen(kinds)) != Opcode::getNumOperands(op) ||
            jump_operand != Opcode::getJumpOperand(op)) {
            return false;
        }
    }
    return true;
}

// Instructions after which the machine never goes on to the next word.
bool endsRun(int op) {
    return op == Opcode::JMP || op == Opcode::GOTOD || op == Opcode::YIELD || op == Opcode::WAIT ||
           op == Opcode::RET || op == Opcode::SWITCH;
}

void require(bool good, const char *what) {
    if (!good) {
        script_error("Interpreter::restore_state(): bad %s\n", what);
    }
}

bool isInstruction(const Vector<unsigned char> &boundary, int address) {
    return address >= 0 && address < boundary.size() && boundary[address] != 0;
}

} // namespace

// One pass over the code marks the instruction boundaries; a second checks the operands,
// whose addresses need every boundary known.
void Interpreter::verify_program() const {
    static const bool agree = kindsAgree();
    if (!agree) {
        script_error("Interpreter::restore_state(): the operand table is inconsistent\n");
    }
    if (scopes.size() == 0 && (code.size() != 0 || waits.size() != 0 || threads.size() != 0)) {
        script_error("Interpreter::restore_state(): code without a program\n");
    }
    Vector<unsigned char> boundary;
    boundary.resize(code.size() + 1);
    std::memset(boundary.get(), 0, boundary.size());
    int last = Opcode::RET;
    for (int address = 0; address < code.size(); address += 1 + Opcode::getNumOperands(last)) {
        last = code[address];
        if (last < 0 || last >= Opcode::NUM_OPCODES ||
            address + Opcode::getNumOperands(last) >= code.size()) {
            script_error("Interpreter::restore_state(): bad instruction at %d\n", address);
        }
        boundary[address] = 1;
    }
    if (!endsRun(last)) {
        script_error("Interpreter::restore_state(): the code runs off its end\n");
    }
    for (int address = 0; address < code.size(); address++) {
        if (boundary[address]) {
            verify_instruction(address, boundary);
        }
    }
    verify_addresses(boundary);
}

void Interpreter::verify_instruction(int address, const Vector<unsigned char> &boundary) const {
    const char *kinds = operand_kinds[code[address]];
    for (int i = 0; kinds[i] != '\0'; i++) {
        int word = code[address + 1 + i];
        bool good = kinds[i] == 'L' ? isInstruction(boundary, word)
                                    : is_operand(kinds[i], word, code[address + i]);
        if (!good) {
            script_error("Interpreter::restore_state(): bad operand %d of instruction at %d\n", i,
                         address);
        }
    }
}

// Whether the word names an existing entry of its kind; previous is the word before it (the
// class of a constructor or method index).
int Interpreter::is_operand(char kind, int word, int previous) const {
    int scope = word & 0xffff;
    int index = static_cast<unsigned>(word) >> 16;
    bool scoped = word >= 0 && scope < scopes.size();
    switch (kind) {
    case 'v':
        return word == -1 || is_operand('V', word, previous);
    case 'V':
        return scoped && index < scopes[scope]->values.size();
    case 'A':
        return scoped && index < scopes[scope]->array_ids.size();
    case 'F':
        return scoped && index < scopes[scope]->functions.size() &&
               index < scopes[scope]->addresses.size();
    case 'K':
        return scoped && index < scopes[scope]->classes.size();
    case 'C':
        return word >= 0 && word < constants.size();
    case 'E':
        return word >= 0 && word < extern_variables.size();
    case 'X':
        return word >= 0 && word < extern_functions.size();
    case 'Y':
        return word >= 0 && word < extern_classes.size();
    case 'R':
        return word >= 0 && word < extern_class(previous)->get_num_constructors();
    case 'M':
        return word >= 0 && word < extern_class(previous)->get_num_functions();
    case 'P':
        return word >= 0 && word < scopes.size();
    default:
        return 1;
    }
}

// The addresses that live outside the code: function entries, switch cases, labels, the frames
// of suspended calls (verify_waits), the first runs of threads and the expressions; and the ids
// that the function cache, the suspended calls and the threads hold.
void Interpreter::verify_addresses(const Vector<unsigned char> &boundary) const {
    for (const NameSpace *scope : scopes) {
        require(scope->addresses.size() == scope->functions.size(), "function table");
        for (int address : scope->addresses) {
            require(isInstruction(boundary, address), "function address");
        }
        for (auto it = scope->cases.begin(); it != scope->cases.end(); ++it) {
            require(isInstruction(boundary, it->data), "case address");
        }
    }
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        require(isInstruction(boundary, it->data), "label address");
    }
    for (auto it = function_cache.begin(); it != function_cache.end(); ++it) {
        int id = it->data;
        require(id > 0 ? is_operand('F', id - 1, 0) : id < 0 && -1 - id < extern_functions.size(),
                "function id");
    }
    verify_waits(boundary);
    for (const ExpressionRecord &record : expressions) {
        require(isInstruction(boundary, record.begin) && record.end > record.begin &&
                    record.end <= code.size() &&
                    (record.scope == -1 || (record.scope >= 0 && record.scope < scopes.size())),
                "expression");
    }
    for (const UserThread *thread : threads) {
        if (thread != nullptr) {
            thread->check();
            require(thread->getAddress() == -1 || isInstruction(boundary, thread->getAddress()),
                    "thread address");
        }
    }
}

// Groups of suspended frames, each closed by a record with address -1. A frame holds exactly
// the locals of its scope, which resuming exchanges with it: the body scope of its function, or
// with no function any scope (an expression block's).
void Interpreter::verify_waits(const Vector<unsigned char> &boundary) const {
    for (int i = 0; i < waits.size(); i++) {
        require(waits[i].address != -1, "suspended call");
        for (; i < waits.size() && waits[i].address != -1; i++) {
            const SuspendedFrame &frame = waits[i];
            require(isInstruction(boundary, frame.address), "suspended call");
            require(frame.thread == -1 || getUserThread(frame.thread) != nullptr,
                    "suspended thread");
            int function = frame.function;
            require(function == -1 || is_operand('F', function, 0), "suspended function");
            require(frame.scope >= -1 && frame.scope < scopes.size(), "suspended scope");
            NameSpace *scope = frame.scope != -1 ? scopes[frame.scope] : nullptr;
            if (function != -1) {
                require(scope == scopes[function & 0xffff]->functions[function >> 16].scope,
                        "suspended scope");
            }
            Vector<Variable *> locals;
            Vector<int *> array_ids;
            if (scope != nullptr) {
                scope->collectVariables(locals);
                scope->collectArrayIds(array_ids);
            }
            require(frame.locals.size() == locals.size() &&
                        frame.array_ids.size() == array_ids.size(),
                    "suspended locals");
        }
        require(i < waits.size(), "suspended call");
    }
}
