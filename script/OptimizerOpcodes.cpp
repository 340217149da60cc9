// Instruction fusion: a push merges into the instruction that consumes it, a comparison into
// the branch that tests it, a counter's increment into the test that closes its loop; jumps to
// jumps are threaded; calls of trivial script functions are
// replaced by their one instruction.
//
// A merge rewrites the previous instruction in place and turns the current one into NOP words,
// so the current one must not be an address that execution continues at. A rewritten
// instruction is not merged again in the same pass.

#include "script/Optimizer.h"

#include "script/Interpreter.h"
#include "script/NameSpace.h"
#include "script/Opcode.h"

#include <initializer_list>

namespace {

using O = Opcode;

bool in(int opcode, int first, int last) {
    return opcode >= first && opcode <= last;
}

// The position of a relation in its family of six (==, !=, <=, >=, <, >), or -1.
int relationOf(int opcode) {
    for (int first : {O::EQ, O::EQ_V, O::EQ_C, O::JEQ, O::JEQ_V, O::JEQ_C, O::JEQ_VV, O::JEQ_VC}) {
        if (in(opcode, first, first + 5)) {
            return opcode - first;
        }
    }
    return -1;
}

bool isEquality(int opcode) {
    return relationOf(opcode) == 0 || relationOf(opcode) == 1;
}

// The relation that holds exactly when this one does not: == and != only. The orderings have no
// such twin, since both a < b and a >= b are false when an operand is NaN.
int negatedEquality(int opcode) {
    return relationOf(opcode) == 0 ? opcode + 1 : opcode - 1;
}

// The relation with its operands exchanged: a <= b is b >= a.
int mirrored(int relation) {
    constexpr int mirror[6] = {0, 1, 3, 2, 5, 4};
    return mirror[relation];
}

bool isConditionalBranch(int opcode) {
    return in(opcode, O::JZ, O::JGT_VC);
}

// A branch that jumps exactly when the given one falls through, or -1 when there is none.
int invertedBranch(int opcode) {
    if (opcode == O::JZ || opcode == O::JNZ) {
        return opcode == O::JZ ? O::JNZ : O::JZ;
    }
    return isEquality(opcode) ? negatedEquality(opcode) : -1;
}

// The merges that may end at each instruction: every merge rewrites what comes before one of
// these, so the walk asks only those merges, in their order, and most instructions end none.
enum MergeKind {
    MERGE_PUSH = 1,
    MERGE_POP = 2,
    MERGE_BRANCH = 4,
    MERGE_JUMP = 8,
    MERGE_LOOP = 16,
    MERGE_COMPARE_BRANCH = 32,
    MERGE_ADDITION = 64,
};

struct MergeEnds {
    unsigned char table[O::NUM_OPCODES] = {};
    MergeEnds() {
        for (int opcode = 0; opcode < O::NUM_OPCODES; opcode++) {
            table[opcode] = static_cast<unsigned char>(mergesEndingAt(opcode));
        }
    }
    static bool isOneOf(int opcode, std::initializer_list<int> opcodes) {
        for (int single : opcodes) {
            if (opcode == single) {
                return true;
            }
        }
        return false;
    }
    static int mergesEndingAt(int opcode) {
        bool push = isOneOf(opcode, {O::PUSH_V, O::POP_V, O::POP, O::POP_AV, O::PUSH_A, O::POP_A,
                                     O::SHL, O::SHR}) ||
                    in(opcode, O::MUL, O::SUB) || in(opcode, O::MUL_V, O::SUB_V) ||
                    in(opcode, O::MUL_C, O::SUB_C) || in(opcode, O::AND, O::OR) ||
                    in(opcode, O::EQ, O::GT) || in(opcode, O::JEQ, O::JGT) ||
                    in(opcode, O::JEQ_V, O::JGT_V) || in(opcode, O::JEQ_C, O::JGT_C);
        return (push ? MERGE_PUSH : 0) | (isOneOf(opcode, {O::POP_V, O::POP}) ? MERGE_POP : 0) |
               (isOneOf(opcode, {O::JZ, O::JNZ}) ? MERGE_BRANCH : 0) |
               (opcode == O::JMP ? MERGE_JUMP : 0) |
               (isOneOf(opcode, {O::JLT_VV, O::JLE_VV, O::JLT_VC, O::JLE_VC}) ? MERGE_LOOP : 0) |
               (opcode == O::JZ ? MERGE_COMPARE_BRANCH : 0) |
               (opcode == O::ADD_VT ? MERGE_ADDITION : 0);
    }
};

const MergeEnds merge_ends;

} // namespace

void Optimizer::optimize_opcodes() {
    int previous = -1;
    int before = -1;
    for (int address = start; address < end;) {
        int after = next(address);
        bool rewritten = false;
        if (op(address) == O::CALLF) {
            rewritten = inline_call(address);
        } else if (int merges = merge_ends.table[op(address)];
                   previous != -1 && merges != 0 && !isTarget(address)) {
            rewritten =
                merge(merges, previous, address) ||
                (before != -1 &&
                 (((merges & MERGE_COMPARE_BRANCH) && merge_compare_branch(before, address)) ||
                  ((merges & MERGE_ADDITION) && merge_addition(before, address))));
        }
        // A merge leaves an operand or a NOP at address, never an instruction to thread.
        if (!rewritten && op(address) == O::JMP) {
            thread_jump(address);
        }
        before = rewritten ? -1 : previous;
        previous = rewritten ? -1 : address;
        address = after;
    }
}

bool Optimizer::merge(int merges, int previous, int address) {
    return ((merges & MERGE_PUSH) && merge_push(previous, address)) ||
           ((merges & MERGE_POP) && merge_pop(previous, address)) ||
           ((merges & MERGE_BRANCH) && merge_branch(previous, address)) ||
           ((merges & MERGE_JUMP) && merge_jump(previous, address)) ||
           ((merges & MERGE_LOOP) && merge_loop(previous, address));
}

// A push and what consumes it: an array read, an operator, a variable load, a comparison.
bool Optimizer::merge_push(int previous, int address) {
    int last = op(previous);
    int current = op(address);
    bool variable = last == O::PUSH_V;
    if (current == O::PUSH_V && last == O::POP_V && word(previous + 1) == word(address + 1)) {
        word(previous) = O::MOV_VS;
        nop(address, 2);
        return true;
    }
    if (last != O::PUSH_V && last != O::PUSH_C) {
        return false;
    }
    int operand = word(previous + 1);
    if (current == O::POP_AV && !variable) {
        // A constant stored as an element: a variable would be read after the element is found,
        // which may run an operator of a script class that changes it.
        word(previous) = O::MOV_AVC;
        word(previous + 1) = word(address + 1);
        word(previous + 2) = word(address + 2);
        word(previous + 3) = operand;
        word(previous + 4) = O::NOP;
        return true;
    }
    if (current == O::PUSH_A || current == O::POP_A) {
        int array = word(address + 1);
        word(previous) = current == O::PUSH_A ? (variable ? O::PUSH_AV : O::PUSH_AC)
                                              : (variable ? O::POP_AV : O::POP_AC);
        word(previous + 1) = array;
        word(previous + 2) = operand;
        word(previous + 3) = O::NOP;
        return true;
    }
    if (current == O::POP) {
        nop(previous, 3);
        return true;
    }
    // An arithmetic operator on the pushed value with a variable or a constant: one instruction
    // pushes the result. A constant with a constant is for the folds.
    bool right_variable = in(current, O::MUL_V, O::SUB_V);
    if (right_variable || (variable && in(current, O::MUL_C, O::SUB_C))) {
        int form = !variable ? O::PUSH_MUL_CV : right_variable ? O::PUSH_MUL_VV : O::PUSH_MUL_VC;
        word(previous) = form + (current - (right_variable ? O::MUL_V : O::MUL_C));
        word(previous + 2) = word(address + 1);
        word(previous + 3) = O::NOP;
        return true;
    }
    if (in(current, O::MUL, O::SUB) || current == O::SHL || current == O::SHR ||
        in(current, O::AND, O::OR) || in(current, O::EQ, O::GT)) {
        // The variable and constant forms follow the stack form at a fixed distance per family.
        int family = in(current, O::MUL, O::SUB)              ? 5
                     : current == O::SHL || current == O::SHR ? 2
                     : in(current, O::AND, O::OR)             ? 3
                                                              : 6;
        word(previous) = current + (variable ? family : 2 * family);
        nop(address, 1);
        return true;
    }
    if (in(current, O::JEQ, O::JGT)) {
        int target = word(address + 1);
        word(previous) = current - O::JEQ + (variable ? O::JEQ_V : O::JEQ_C);
        word(previous + 2) = target;
        word(previous + 3) = O::NOP;
        return true;
    }
    if (in(current, O::JEQ_V, O::JGT_V) || (variable && in(current, O::JEQ_C, O::JGT_C))) {
        int right = word(address + 1);
        int target = word(address + 2);
        int relation = relationOf(current);
        if (variable) {
            word(previous) = (current <= O::JGT_V ? O::JEQ_VV : O::JEQ_VC) + relation;
            word(previous + 2) = right;
        } else {
            word(previous) = O::JEQ_VC + mirrored(relation);
            word(previous + 1) = right;
            word(previous + 2) = operand;
        }
        word(previous + 3) = target;
        word(previous + 4) = O::NOP;
        return true;
    }
    if (current == O::POP_V) {
        int destination = word(address + 1);
        word(previous) = variable ? O::MOV_VV : O::MOV_VC;
        word(previous + 1) = destination;
        word(previous + 2) = operand;
        word(previous + 3) = O::NOP;
        return true;
    }
    return false;
}

// What drops or stores a value right after it was made.
bool Optimizer::merge_pop(int previous, int address) {
    int last = op(previous);
    int current = op(address);
    if (current == O::POP_V && last == O::PUSH_E) {
        int destination = word(address + 1);
        word(previous) = O::MOV_VE;
        word(previous + 2) = word(previous + 1);
        word(previous + 1) = destination;
        word(previous + 3) = O::NOP;
        return true;
    }
    if (current != O::POP) {
        return false;
    }
    switch (last) {
    case O::MOV_VS:
        word(previous) = O::POP_V;
        break;
    case O::CALLEF:
        word(previous) = O::CALLEF_DROP;
        break;
    case O::CALL_ARRAY:
        word(previous) = O::CALL_ARRAY_DROP;
        break;
    default:
        return false;
    }
    nop(address, 1);
    return true;
}

// A comparison tested by JZ or JNZ becomes one conditional jump: JNZ keeps the relation, JZ
// takes the negated one where that is exact (== and !=).
bool Optimizer::merge_branch(int previous, int address) {
    int last = op(previous);
    int current = op(address);
    if ((current != O::JZ && current != O::JNZ) || !in(last, O::EQ, O::GT_C) ||
        relationOf(last) == -1) {
        return false;
    }
    if (current == O::JZ && !isEquality(last)) {
        return false;
    }
    int relation = current == O::JZ ? negatedEquality(last) : last;
    int target = word(address + 1);
    int form = relation - relationOf(relation);
    int jump = relationOf(relation) + (form == O::EQ     ? O::JEQ
                                       : form == O::EQ_V ? O::JEQ_V
                                                         : O::JEQ_C);
    word(previous) = jump;
    int operands = form == O::EQ ? 0 : 1;
    word(previous + 1 + operands) = target;
    nop(previous + 2 + operands, 1);
    return true;
}

// PUSH_V v, an ordering with a variable or constant, JZ L: "jump when the ordering is false"
// has no exact single instruction (NaN), so the ordering jumps over a new JMP L instead. The
// six words of the three instructions hold the two new ones exactly.
bool Optimizer::merge_compare_branch(int before, int address) {
    int previous = next(before);
    int push = op(before);
    int compare = op(previous);
    if (op(address) != O::JZ || isTarget(previous) || isEquality(compare) ||
        (push != O::PUSH_V && push != O::PUSH_C) ||
        !(in(compare, O::EQ_V, O::GT_V) || (push == O::PUSH_V && in(compare, O::EQ_C, O::GT_C)))) {
        return false;
    }
    int operand = word(before + 1);
    int right = word(previous + 1);
    int target = word(address + 1);
    int relation = relationOf(compare);
    if (push == O::PUSH_V) {
        word(before) = (in(compare, O::EQ_V, O::GT_V) ? O::JEQ_VV : O::JEQ_VC) + relation;
        word(before + 1) = operand;
        word(before + 2) = right;
    } else {
        word(before) = O::JEQ_VC + mirrored(relation);
        word(before + 1) = right;
        word(before + 2) = operand;
    }
    word(before + 3) = before + 6;
    word(before + 4) = O::JMP;
    word(before + 5) = target;
    return true;
}

// A conditional branch over a JMP: the branch takes the opposite test and the JMP's target.
bool Optimizer::merge_jump(int previous, int address) {
    int last = op(previous);
    if (op(address) != O::JMP || !isConditionalBranch(last) || invertedBranch(last) == -1) {
        return false;
    }
    int &target = word(previous + 1 + jump_operand(last));
    if (target != next(address)) {
        return false;
    }
    word(previous) = invertedBranch(last);
    target = word(address + 1);
    nop(address, 2);
    return true;
}

// PUSH_VT v, PUSH_V w or PUSH_C c, ADD_VT v: v += w or v += c in one instruction.
bool Optimizer::merge_addition(int before, int address) {
    int push = next(before);
    if (op(before) != O::PUSH_VT || op(address) != O::ADD_VT || isTarget(push) ||
        word(before + 1) != word(address + 1) || (op(push) != O::PUSH_V && op(push) != O::PUSH_C)) {
        return false;
    }
    word(before) = op(push) == O::PUSH_V ? O::ADD_VV : O::ADD_VC;
    word(before + 2) = word(push + 1);
    nop(before + 3, 3);
    return true;
}

// INC_V i or ADD_VV i w, then "jump back while i < limit" or "while i <= limit" (a variable or
// a constant): the loop instruction that steps the counter (by one, or by w as ADD_VV adds)
// and tests it against its limit, exactly as the two do. The words left over become NOPs.
bool Optimizer::merge_loop(int previous, int address) {
    int step = op(previous);
    int current = op(address);
    bool variable = current == O::JLT_VV || current == O::JLE_VV;
    bool constant = current == O::JLT_VC || current == O::JLE_VC;
    if ((step != O::INC_V && step != O::ADD_VV) || !(variable || constant) ||
        word(previous + 1) != word(address + 1)) {
        return false;
    }
    bool inclusive = current == O::JLE_VV || current == O::JLE_VC;
    int by = step == O::INC_V ? -1 : word(previous + 2);
    int limit = word(address + 2);
    int target = word(address + 3);
    int words = next(address) - previous;
    word(previous) = inclusive ? (variable ? O::FOR_LE_V : O::FOR_LE_C)
                               : (variable ? O::FOR_V : O::FOR_C);
    word(previous + 2) = limit;
    word(previous + 3) = by;
    word(previous + 4) = target;
    nop(previous + 5, words - 5);
    return true;
}

// A JMP to a JMP goes straight to the second one's target (one step per pass).
void Optimizer::thread_jump(int address) {
    int target = word(address + 1);
    if (target >= 0 && target < code().size() && target != address && op(target) == O::JMP) {
        word(address + 1) = word(target + 1);
    }
}

// The entry of a function whose body may stand in for its calls: defined, without reference
// arguments (their values go back to the caller after the return) and never resumed elsewhere
// by a yield. -1 otherwise.
int Optimizer::inline_body(int id) const {
    const NameSpace::FunctionDecl &f = interpreter->scopes[id & 0xffff]->getFunction(id >> 16);
    if (f.entry < 0 || f.end > code().size()) {
        return -1;
    }
    for (const NameSpace::ArgumentDecl &argument : f.arguments) {
        if (argument.reference || argument.array) {
            return -1;
        }
    }
    for (int address = f.entry; address < f.end; address = next(address)) {
        if (op(address) == O::YIELD) {
            return -1;
        }
    }
    return f.entry;
}

// A call of a function whose body is one push (a getter or a constant), an array read by its
// argument, a store of its argument, or an array store of its two arguments whose result is
// dropped: the call becomes that instruction.
bool Optimizer::inline_call(int address) {
    int id = word(address + 1);
    int body = inline_body(id);
    if (body == -1) {
        return false;
    }
    const NameSpace::FunctionDecl &f = interpreter->scopes[id & 0xffff]->getFunction(id >> 16);
    auto shape = [this, body](std::initializer_list<int> opcodes) {
        int at = body;
        for (int opcode : opcodes) {
            if (at >= code().size() || op(at) != opcode) {
                return false;
            }
            at = next(at);
        }
        return true;
    };
    int following = next(address);
    bool dropped = following < end && op(following) == O::POP && !isTarget(following);
    auto replace = [this, address](int opcode, int operand) {
        word(address) = opcode;
        word(address + 1) = operand;
    };
    switch (f.getNumArgs()) {
    case 0:
        if (shape({O::PUSH_V, O::RET}) || shape({O::PUSH_C, O::RET})) {
            replace(op(body), word(body + 1));
            return true;
        }
        return false;
    case 1:
        if (word(body + 1) != f.arguments[0].id) {
            return false;
        }
        if (shape({O::MOV_VS, O::PUSH_A, O::RET})) {
            replace(O::PUSH_A, word(body + 3));
            return true;
        }
        if (dropped && shape({O::MOV_VS, O::POP_V, O::PUSH_C, O::RET})) {
            replace(O::POP_V, word(body + 3));
            nop(following, 1);
            return true;
        }
        return false;
    case 2:
        if (dropped && shape({O::POP_V, O::MOV_VS, O::POP_AV, O::PUSH_C, O::RET}) &&
            word(body + 1) == f.arguments[0].id && word(body + 3) == f.arguments[1].id &&
            word(body + 6) == word(body + 1)) {
            replace(O::POP_A, word(body + 5));
            nop(following, 1);
            return true;
        }
        return false;
    }
    return false;
}
