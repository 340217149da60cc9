// Folding of operations on constants: the unary and binary operators, the constant forms, the
// branches on a constant and the calls of pure built-in functions are computed at compile time.
//
// Each fold runs the operator the machine would run on the same operands, so the result has the
// same value and type. Where that operator refuses the operands (a double for `!`, a zero
// divisor, a bad argument of a built-in) the code is left as it is: the error belongs to the run
// that reaches it, not to the compile.

#include "script/Optimizer.h"

#include "script/ExternBinding.h"
#include "script/Interpreter.h"
#include "script/Opcode.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// Built-in functions without side effects whose result depends on their arguments alone.
// clang-format off
constexpr std::string_view pure_functions[] = {
    "int", "long", "float", "double", "vec3", "vec4", "dvec3", "dvec4", "ivec3", "ivec4", "mat4",
    "dmat4", "quat", "string", "typeid", "typeof", "sign", "ceil", "floor", "frac", "sqrt", "rcp",
    "rsqrt", "exp", "log", "log10", "sin", "cos", "tan", "asin", "acos", "atan", "atan2", "pow",
    "abs", "min", "max", "clamp", "saturate", "lerp", "compare", "length", "length2", "normalize",
    "dot", "dot3", "cross", "reflect", "orthonormalize", "rotation", "transpose", "transpose3",
    "inverse", "inverse4", "translate", "rotate", "rotateX", "rotateY", "rotateZ", "scale",
    "ortho", "frustum", "perspective", "setTo", "lookAt", "cubeTransform",
};
// clang-format on


// Runs op on a copy of value; false when the operator refuses it.
template <class Operation>
bool evaluate(Variable &result, const Variable &value, Operation op) {
    try {
        result = value;
        op(result);
        return true;
    } catch (const char *) {
        return false;
    }
}

// NOT, COMPL, NEG, INC or DEC on the value, in place.
void apply_unary(int opcode, Variable &value) {
    // clang-format off
    switch (opcode) {
    case Opcode::NOT: value.inv(); return;
    case Opcode::COMPL: value.one(); return;
    case Opcode::NEG: value.neg(); return;
    case Opcode::INC: value.inc(); return;
    case Opcode::DEC: value.dec(); return;
    }
    // clang-format on
}

// The operator of a stack, variable or constant form: MUL ... SUB, SHL, SHR, AND ... OR, EQ ... GT
// and their _V and _C twins, as the plain (stack) opcode; -1 for anything else.
int plainOperator(int opcode) {
    using O = Opcode;
    if (opcode >= O::MUL && opcode <= O::SUB_C) {
        return O::MUL + (opcode - O::MUL) % 5;
    }
    if (opcode >= O::SHL && opcode <= O::SHR_C) {
        return O::SHL + (opcode - O::SHL) % 2;
    }
    if (opcode >= O::AND && opcode <= O::OR_C) {
        return O::AND + (opcode - O::AND) % 3;
    }
    if (opcode >= O::EQ && opcode <= O::GT_C) {
        return O::EQ + (opcode - O::EQ) % 6;
    }
    return -1;
}

void apply_binary(int opcode, Variable &left, const Variable &right) {
    using O = Opcode;
    // clang-format off
    switch (plainOperator(opcode)) {
    case O::MUL: left.mul(right); return;
    case O::DIV: left.div(right); return;
    case O::MOD: left.mod(right); return;
    case O::ADD: left.add(right); return;
    case O::SUB: left.sub(right); return;
    case O::SHL: left.shl(right); return;
    case O::SHR: left.shr(right); return;
    case O::AND: left.band(right); return;
    case O::XOR: left.bxor(right); return;
    case O::OR: left.bor(right); return;
    case O::EQ: left.setInt(left == right); return;
    case O::NE: left.setInt(left != right); return;
    case O::LE: left.setInt(left <= right); return;
    case O::GE: left.setInt(left >= right); return;
    case O::LT: left.setInt(left < right); return;
    case O::GT: left.setInt(left > right); return;
    }
    // clang-format on
}

bool isStackOperator(int opcode) {
    using O = Opcode;
    return (opcode >= O::MUL && opcode <= O::SUB) || opcode == O::SHL || opcode == O::SHR ||
           (opcode >= O::AND && opcode <= O::OR) || (opcode >= O::EQ && opcode <= O::GT);
}

bool isConstantOperator(int opcode) {
    using O = Opcode;
    return (opcode >= O::MUL_C && opcode <= O::SUB_C) || opcode == O::SHL_C || opcode == O::SHR_C ||
           (opcode >= O::AND_C && opcode <= O::OR_C) || (opcode >= O::EQ_C && opcode <= O::GT_C);
}

} // namespace

bool Optimizer::isPureFunction(const char *name) {
    return std::find(std::begin(pure_functions), std::end(pure_functions), name) !=
           std::end(pure_functions);
}

int Optimizer::add_constant(const Variable &value) const {
    interpreter->constants.append(value);
    return interpreter->constants.size() - 1;
}

// Walks the code keeping the addresses of the latest run of PUSH_C instructions; an operation on
// them that folds leaves one push of its result, which stays in the run for the next fold.
void Optimizer::optimize_math() {
    Vector<int> list;
    for (int address = start; address < end;) {
        int after = next(address);
        if (op(address) == Opcode::PUSH_C) {
            if (list.size() == MAX_CONSTANTS) {
                list.remove(0, MAX_CONSTANTS / 2);
            }
            list.append(address);
        } else if (list.size() == 0 || isTarget(address) ||
                   !(fold_unary(address, list) || fold_binary(address, list) ||
                     fold_constant(address, list) || fold_branch(address, list) ||
                     fold_call(address, list))) {
            list.clear();
        }
        address = after;
    }
}

bool Optimizer::fold_unary(int address, Vector<int> &list) {
    int opcode = op(address);
    if (opcode < Opcode::NOT || opcode > Opcode::DEC) {
        return false;
    }
    int push = list[list.size() - 1];
    Variable result;
    if (!evaluate(result, interpreter->constants[word(push + 1)],
                  [opcode](Variable &v) { apply_unary(opcode, v); })) {
        return false;
    }
    word(push + 1) = add_constant(result);
    nop(address, 1);
    return true;
}

bool Optimizer::fold_binary(int address, Vector<int> &list) {
    if (!isStackOperator(op(address)) || list.size() < 2) {
        return false;
    }
    int first = list[list.size() - 2];
    int second = list[list.size() - 1];
    if (isTarget(second)) {
        return false;
    }
    Variable result;
    const Variable &right = interpreter->constants[word(second + 1)];
    if (!evaluate(result, interpreter->constants[word(first + 1)],
                  [this, address, &right](Variable &v) { apply_binary(op(address), v, right); })) {
        return false;
    }
    word(first + 1) = add_constant(result);
    nop(second, 2);
    nop(address, 1);
    list.resize(list.size() - 1);
    return true;
}

bool Optimizer::fold_constant(int address, Vector<int> &list) {
    if (!isConstantOperator(op(address))) {
        return false;
    }
    int push = list[list.size() - 1];
    Variable result;
    const Variable &right = interpreter->constants[word(address + 1)];
    if (!evaluate(result, interpreter->constants[word(push + 1)],
                  [this, address, &right](Variable &v) { apply_binary(op(address), v, right); })) {
        return false;
    }
    word(push + 1) = add_constant(result);
    nop(address, 2);
    return true;
}

// A branch on a constant either always jumps (the push becomes the JMP) or never does.
bool Optimizer::fold_branch(int address, Vector<int> &list) {
    int opcode = op(address);
    if (opcode != Opcode::JZ && opcode != Opcode::JNZ) {
        return false;
    }
    int push = list[list.size() - 1];
    int value = 0;
    try {
        value = interpreter->constants[word(push + 1)].getIntSafe();
    } catch (const char *) {
        return false;
    }
    if ((value == 0) == (opcode == Opcode::JZ)) {
        word(push) = Opcode::JMP;
        word(push + 1) = word(address + 1);
    } else {
        nop(push, 2);
    }
    nop(address, 2);
    list.clear();
    return true;
}

// A pure built-in called with constants runs now, on the value stack, as the machine would.
bool Optimizer::fold_call(int address, Vector<int> &list) {
    if (op(address) != Opcode::CALLEF) {
        return false;
    }
    const Interpreter::ExternEntry &entry = interpreter->extern_functions[word(address + 1)];
    auto *function = static_cast<ExternFunctionBase *>(entry.binding);
    int count = function->get_num_args();
    const char *args = function->get_args().get();
    if (count < 1 || count > list.size() || !isPureFunction(entry.name) ||
        std::strstr(args, "...") != nullptr || std::strstr(args, "[]") != nullptr) {
        return false;
    }
    int first = list.size() - count;
    for (int i = first + 1; i < list.size(); i++) {
        if (isTarget(list[i])) {
            return false;
        }
    }
    ValueStack &stack = interpreter->stack;
    int depth = stack.getDepth();
    Variable result;
    try {
        for (int i = first; i < list.size(); i++) {
            stack.push(interpreter->constants[word(list[i] + 1)]);
        }
        function->run(stack);
        result.swap(stack.pop());
    } catch (const char *) {
        while (stack.getDepth() > depth) {
            stack.pop();
        }
        return false;
    }
    int push = list[first];
    word(push + 1) = add_constant(result);
    for (int i = first + 1; i < list.size(); i++) {
        nop(list[i], 2);
    }
    nop(address, 2);
    list.resize(first + 1);
    return true;
}
