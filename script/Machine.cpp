// The machine's loop: one computed jump per instruction, operands read straight from the code;
// and the activations of functions with static locals, kept here so the loop inlines them.

#include "script/Machine.h"

#include "script/Interpreter.h"
#include "script/Opcode.h"
#include "script/ScriptError.h"
#include "script/UserArray.h"

#include <cstddef>

Machine::Machine(Interpreter *interpreter)
    : interpreter(interpreter),
      saved(Interpreter::STACK_SIZE, "Interpreter::push(): stack overflow\n",
            "Interpreter::pop(): stack underflow\n") {}

Machine::FunctionDecl &Machine::getFunction(int id) const {
    return interpreter->scopes[id & 0xffff]->getFunction(id >> 16);
}

int Machine::getEntry(int id) const {
    return interpreter->scopes[id & 0xffff]->getFunctionAddresses()[id >> 16];
}

void Machine::restore_locals(FunctionDecl &f) {
    const NameSpace::Locals &locals = f.scope->getLocals(interpreter->scope_layout);
    put_locals_back(locals, saved.pop(locals.count));
}

// The first frame: a function's entry activation is counted, its arguments on the stack. A
// resumed frame gets back the values it was computing with, under the result it continues with
// unless it is the innermost frame, and its locals, after a running activation of its function
// saved its own as a call would.
void Machine::enter_first(Frames &frames, const Start &start) {
    ValueStack &stack = interpreter->stack;
    Frame &first = frames.frames[0];
    FunctionDecl *f = start.function != -1 ? &getFunction(start.function) : nullptr;
    SuspendedFrame *resumed = start.resumed;
    if (resumed == nullptr) {
        int num_args = f != nullptr ? f->getNumArgs() : 0;
        if (f != nullptr) {
            save_locals(*f);
        }
        first.base = stack.getDepth() - num_args;
        frames.block = start.block;
    } else {
        Variable result;
        if (!start.innermost) {
            result.swap(stack.pop());
        }
        if (f != nullptr) {
            save_locals(*f);
        }
        first.base = stack.getDepth();
        for (Variable &pending : resumed->pending) {
            stack.push().swap(pending);
        }
        if (!start.innermost) {
            stack.push().swap(result);
        }
        NameSpace *owner = resumed->scope != -1 ? interpreter->scopes[resumed->scope] : nullptr;
        put_locals(*resumed, owner);
        frames.block = f == nullptr ? owner : nullptr;
    }
    if (f != nullptr) {
        f->depth++;
        first.function = f;
    }
}

void Machine::run(int address, int function, Mode mode, NameSpace *block) {
    execute(Start{address, function, block, mode, nullptr, false});
}

void Machine::resume(SuspendedFrame &frame, bool innermost) {
    execute(Start{frame.address, frame.function, nullptr, ENTRY, &frame, innermost});
}

// A run begins inside the right side of v += e: the slot takes the copy of v now, before any
// code can change v.
void Machine::settle_update() {
    ValueStack &stack = interpreter->stack;
    int id = update.variable;
    if (update.slot >= 0 && update.slot < stack.getDepth()) {
        stack[update.slot] = interpreter->scope_values[id & 0xffff][static_cast<unsigned>(id) >> 16];
    }
    update = PendingUpdate{};
}

// Operands: a variable and an array slot by scoped id (index << 16 | scope id), a constant by
// index.
#define VAR(n) values[ip[n] & 0xffff][static_cast<unsigned>(ip[n]) >> 16]
#define CONST(n) constants[ip[n]]
#define SLOT(n) array_ids[ip[n] & 0xffff][static_cast<unsigned>(ip[n]) >> 16]
#define ARRAY(n) array(SLOT(n))
#define DISPATCH()                                                                                 \
    do {                                                                                           \
        op = *ip++;                                                                                \
        if (static_cast<unsigned>(op) >= Opcode::NUM_OPCODES) [[unlikely]]                         \
            goto unknown;                                                                          \
        goto *dispatch[op];                                                                        \
    } while (0)
#define NEXT(n)                                                                                    \
    do {                                                                                           \
        ip += (n);                                                                                 \
        DISPATCH();                                                                                \
    } while (0)
#define JUMP(address)                                                                              \
    do {                                                                                           \
        ip = code + (address);                                                                     \
        DISPATCH();                                                                                \
    } while (0)
#define HERE(n) static_cast<int>(ip - code + (n))

// The value stack's top is the loop's own pointer sp, one past the top value. Code outside the
// loop finds the interpreter's depth set from it (SAVE_SP), and after that code the loop reads
// the depth back with the table pointers, which the code may have moved by growing the tables
// (a bound function that compiles an expression adds code); ip follows the code.
#define LOAD()                                                                                     \
    do {                                                                                           \
        code = interpreter->code.get();                                                            \
        constants = interpreter->constants.get();                                                  \
        values = interpreter->scope_values.get();                                                  \
        array_ids = interpreter->scope_array_ids.get();                                            \
        sp = bottom + stack.getDepth();                                                            \
    } while (0)
#define DEPTH() static_cast<int>(sp - bottom)
#define SAVE_SP() stack.setDepth(DEPTH())
#define SYNCED(...)                                                                                \
    do {                                                                                           \
        int at = HERE(0);                                                                          \
        SAVE_SP();                                                                                 \
        __VA_ARGS__;                                                                               \
        LOAD();                                                                                    \
        ip = code + at;                                                                            \
    } while (0)
// The value of an expression that runs code outside the loop.
#define SYNCED_VALUE(TYPE, ...)                                                                    \
    ({                                                                                             \
        TYPE synced_value;                                                                         \
        SYNCED(synced_value = (__VA_ARGS__));                                                      \
        synced_value;                                                                              \
    })
#define PUSH() (*(sp != room_end ? sp++ : stackFault(stack, DEPTH(), true)))
#define POP() (*(sp != bottom ? --sp : stackFault(stack, 0, false)))
#define TOP() (*(sp != bottom ? sp - 1 : stackFault(stack, 0, false)))
#define DROP() static_cast<void>(POP())

// Continues at an address, or at the top frame's address, with fresh table pointers.
#define RELOAD_AT(address)                                                                         \
    do {                                                                                           \
        int next = (address);                                                                      \
        LOAD();                                                                                    \
        JUMP(next);                                                                                \
    } while (0)
#define RELOAD() RELOAD_AT(frames.top().address)
// Runs code outside the loop (a bound function, a constructor, a destructor) that may call back
// into the interpreter: the frame keeps where it continues, and the tables are reloaded.
#define OUTSIDE(n, ...)                                                                            \
    do {                                                                                           \
        frames.top().address = HERE(n);                                                            \
        SAVE_SP();                                                                                 \
        __VA_ARGS__;                                                                               \
        RELOAD();                                                                                  \
    } while (0)

// A copy stays in the loop unless it takes or lets go of a reference or copies storage. Only a
// release may run script code (a destructor); taking a reference or copying storage may just
// raise an error, which finds the depth set.
#define STORE(TARGET, SOURCE)                                                                      \
    do {                                                                                           \
        Variable &to = (TARGET);                                                                   \
        const Variable &from = (SOURCE);                                                           \
        if (to.setsInline(from)) {                                                                 \
            to.set(from);                                                                          \
        } else if (to.getType() <= Variable::STRING) {                                             \
            SAVE_SP();                                                                             \
            to.set(from);                                                                          \
        } else {                                                                                   \
            SYNCED(to.set(from));                                                                  \
        }                                                                                          \
    } while (0)
// A popped slot is dead: a string changes places with the variable's old value instead of
// being copied, unless that value holds an object reference, whose release must not wait for
// the slot's reuse.
#define STORE_POPPED(TARGET, VALUE)                                                                \
    do {                                                                                           \
        Variable &kept = (TARGET);                                                                 \
        Variable &popped = (VALUE);                                                                \
        if (popped.getType() == Variable::STRING && kept.getType() <= Variable::STRING) {          \
            kept.swap(popped);                                                                     \
        } else {                                                                                   \
            STORE(kept, popped);                                                                   \
        }                                                                                          \
    } while (0)
// An int over a value that holds a reference lets go of it outside the loop.
#define SET_INT(TARGET, VALUE)                                                                     \
    do {                                                                                           \
        Variable &held = (TARGET);                                                                 \
        int number = (VALUE);                                                                      \
        if (held.getType() <= Variable::STRING) {                                                  \
            held.setInt(number);                                                                   \
        } else {                                                                                   \
            SYNCED(held.setInt(number));                                                           \
        }                                                                                          \
    } while (0)
#define INT_OF(VALUE)                                                                              \
    ({                                                                                             \
        const Variable &converted = (VALUE);                                                       \
        converted.getType() == Variable::INT ? converted.getInt()                                  \
                                             : SYNCED_VALUE(int, converted.getIntSafe());          \
    })
#define STEP(VALUE, METHOD, WRAP)                                                                  \
    do {                                                                                           \
        Variable &stepped = (VALUE);                                                               \
        if (stepped.getType() == Variable::INT) {                                                  \
            stepped.setInt(WRAP(stepped.getInt(), 1));                                             \
        } else {                                                                                   \
            SYNCED(stepped.METHOD());                                                              \
        }                                                                                          \
    } while (0)

// Ints and doubles are the common operands of the arithmetic and comparison instructions: the
// machine computes those pairs itself, exactly as the value operators do (ints wrap; an int
// with a double is a double operation; a zero or overflowing int divisor goes to the operator,
// which raises the error). Every other pair goes to the operators.
namespace {

// A push onto the full stack or a pop from the empty one: the depth is set first, as before
// every error.
[[noreturn, gnu::cold]] Variable *stackFault(ValueStack &stack, int depth, bool full) {
    stack.setDepth(depth);
    if (full) {
        stack.overflowed();
    }
    stack.underflowed();
}

// Set apart so that the compiler keeps the depth's computation out of every dispatch.
[[noreturn, gnu::cold, gnu::noinline]] void unknownOpcode(ValueStack &stack, std::ptrdiff_t depth,
                                                          int op, int address) {
    stack.setDepth(static_cast<int>(depth));
    script_error("Machine::run(): unknown opcode 0x%02x at 0x%08x address\n", op, address);
}

inline bool bothInts(const Variable &a, const Variable &b) {
    static_assert(Variable::INT == 0);
    return (a.getType() | b.getType()) == 0;
}

inline bool isNumber(const Variable &v) {
    return v.getType() == Variable::INT || v.getType() == Variable::DOUBLE;
}

inline bool bothNumbers(const Variable &a, const Variable &b) {
    return isNumber(a) && isNumber(b);
}

inline double numberOf(const Variable &v) {
    return v.getType() == Variable::INT ? v.getInt() : v.getDouble();
}

inline int wrapAdd(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

inline int wrapSub(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
}

inline int wrapMul(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b));
}

// A divisor that the int division takes without an error: not 0 and not -1 (INT_MIN / -1).
inline bool plainDivisor(int b) {
    return b != 0 && b != -1;
}

// The number pairs, computed into result (which may be the left operand itself, and holds no
// reference); false for a pair the operator must take, with nothing changed.
inline bool addNumbers(Variable &result, const Variable &left, const Variable &right) {
    if (bothInts(left, right)) {
        result.setInt(wrapAdd(left.getInt(), right.getInt()));
    } else if (bothNumbers(left, right)) {
        result.setDouble(numberOf(left) + numberOf(right));
    } else {
        return false;
    }
    return true;
}

inline bool subNumbers(Variable &result, const Variable &left, const Variable &right) {
    if (bothInts(left, right)) {
        result.setInt(wrapSub(left.getInt(), right.getInt()));
    } else if (bothNumbers(left, right)) {
        result.setDouble(numberOf(left) - numberOf(right));
    } else {
        return false;
    }
    return true;
}

inline bool mulNumbers(Variable &result, const Variable &left, const Variable &right) {
    if (bothInts(left, right)) {
        result.setInt(wrapMul(left.getInt(), right.getInt()));
    } else if (bothNumbers(left, right)) {
        result.setDouble(numberOf(left) * numberOf(right));
    } else {
        return false;
    }
    return true;
}

inline bool divNumbers(Variable &result, const Variable &left, const Variable &right) {
    if (bothInts(left, right) && plainDivisor(right.getInt())) {
        result.setInt(left.getInt() / right.getInt());
    } else if (bothNumbers(left, right) && !bothInts(left, right)) {
        result.setDouble(numberOf(left) / numberOf(right));
    } else {
        return false;
    }
    return true;
}

inline bool modNumbers(Variable &result, const Variable &left, const Variable &right) {
    if (bothInts(left, right) && plainDivisor(right.getInt())) {
        result.setInt(left.getInt() % right.getInt());
        return true;
    }
    return false;
}

} // namespace

// v += w on a copy pushed on the stack, above which an operator function of a script class
// pushes its operands, stored back as POP_V stores: the path for values with objects and for
// v += v.
void Machine::add_on_copy(Variable &target, const Variable &right) {
    ValueStack &stack = interpreter->stack;
    Variable &left = stack.push();
    left = target;
    if (!addNumbers(left, left, right)) {
        left.add(right);
    }
    Variable &sum = stack.pop();
    if (sum.getType() == Variable::STRING && target.getType() <= Variable::STRING) {
        target.swap(sum);
    } else {
        target = sum;
    }
}

#define ARITHMETIC(a, METHOD, b) SYNCED((a).METHOD(b))
#define FAST(a, METHOD, b)                                                                         \
    do {                                                                                           \
        if (!METHOD##Numbers(a, a, b)) {                                                           \
            SYNCED((a).METHOD(b));                                                                 \
        }                                                                                          \
    } while (0)

// An operator in its three forms: right operand from the stack, a variable or a constant.
#define BINARY(NAME, METHOD, CALL)                                                                 \
    op_##NAME : {                                                                                  \
        Variable &right = POP();                                                                   \
        Variable &left = TOP();                                                                    \
        CALL(left, METHOD, right);                                                                 \
        NEXT(0);                                                                                   \
    }                                                                                              \
    op_##NAME##_V : {                                                                              \
        Variable &left = TOP();                                                                    \
        CALL(left, METHOD, VAR(0));                                                                \
        NEXT(1);                                                                                   \
    }                                                                                              \
    op_##NAME##_C : {                                                                              \
        Variable &left = TOP();                                                                    \
        CALL(left, METHOD, CONST(0));                                                              \
        NEXT(1);                                                                                   \
    }

// PUSH_V a or PUSH_C a, then the operator's _V or _C form with b, in one instruction: number
// pairs go straight into the new slot unless it still holds a reference, which the copy of a
// lets go of first.
#define PUSH_OPERATE(NAME, METHOD, LEFT, RIGHT)                                                    \
    op_PUSH_##NAME : {                                                                             \
        Variable &result = PUSH();                                                                 \
        if (result.getType() > Variable::STRING || !METHOD##Numbers(result, LEFT(0), RIGHT(1))) {  \
            STORE(result, LEFT(0));                                                                \
            FAST(result, METHOD, RIGHT(1));                                                        \
        }                                                                                          \
        NEXT(2);                                                                                   \
    }
#define PUSH_OPERATE_FORMS(NAME, METHOD)                                                           \
    PUSH_OPERATE(NAME##_VV, METHOD, VAR, VAR)                                                      \
    PUSH_OPERATE(NAME##_VC, METHOD, VAR, CONST)                                                    \
    PUSH_OPERATE(NAME##_CV, METHOD, CONST, VAR)

// Equality of floating values has a tolerance: only int pairs are compared here. Orderings of
// ints and doubles are exact comparisons of their double values, as the operators make them.
#define EQUAL(a, OP, b)                                                                            \
    (bothInts(a, b) ? (a).getInt() OP(b).getInt() : SYNCED_VALUE(int, (a)OP(b)))
#define ORDER(a, OP, b)                                                                            \
    (bothInts(a, b)        ? (a).getInt() OP(b).getInt()                                           \
     : bothNumbers(a, b) ? numberOf(a) OP numberOf(b)                                              \
                         : SYNCED_VALUE(int, (a)OP(b)))

// A comparison leaving int 1 or 0, and its five conditional jumps.
#define COMPARE(NAME, OP, TEST)                                                                    \
    op_##NAME : {                                                                                  \
        Variable &right = POP();                                                                   \
        Variable &left = TOP();                                                                    \
        SET_INT(left, TEST(left, OP, right));                                                      \
        NEXT(0);                                                                                   \
    }                                                                                              \
    op_##NAME##_V : {                                                                              \
        Variable &left = TOP();                                                                    \
        SET_INT(left, TEST(left, OP, VAR(0)));                                                     \
        NEXT(1);                                                                                   \
    }                                                                                              \
    op_##NAME##_C : {                                                                              \
        Variable &left = TOP();                                                                    \
        SET_INT(left, TEST(left, OP, CONST(0)));                                                   \
        NEXT(1);                                                                                   \
    }                                                                                              \
    op_J##NAME : {                                                                                 \
        Variable &right = POP();                                                                   \
        Variable &left = POP();                                                                    \
        if (TEST(left, OP, right))                                                                 \
            JUMP(ip[0]);                                                                           \
        NEXT(1);                                                                                   \
    }                                                                                              \
    op_J##NAME##_V : {                                                                             \
        Variable &left = POP();                                                                    \
        if (TEST(left, OP, VAR(0)))                                                                \
            JUMP(ip[1]);                                                                           \
        NEXT(2);                                                                                   \
    }                                                                                              \
    op_J##NAME##_C : {                                                                             \
        Variable &left = POP();                                                                    \
        if (TEST(left, OP, CONST(0)))                                                              \
            JUMP(ip[1]);                                                                           \
        NEXT(2);                                                                                   \
    }                                                                                              \
    op_J##NAME##_VV : if (TEST(VAR(0), OP, VAR(1))) JUMP(ip[2]);                                   \
    NEXT(3);                                                                                       \
    op_J##NAME##_VC : if (TEST(VAR(0), OP, CONST(1))) JUMP(ip[2]);                                 \
    NEXT(3);

// v += w: in place for values without objects, else (or for v += v) on a copy on the stack.
// A string takes s += s in place too, appending its own text: the copy would cost three times
// the text's size at every doubling.
#define ADD_TO(TARGET, RIGHT)                                                                      \
    do {                                                                                           \
        Variable &target = TARGET;                                                                 \
        const Variable &right = RIGHT;                                                             \
        if (target.getType() <= Variable::STRING && right.getType() <= Variable::STRING &&         \
            (&target != &right || target.getType() == Variable::STRING)) {                        \
            FAST(target, add, right);                                                              \
        } else {                                                                                   \
            SYNCED(add_on_copy(target, right));                                                    \
        }                                                                                          \
    } while (0)

// counter += step (by one for the step operand -1, else as ADD_VV adds); continue at L while
// counter OP limit.
#define FOR_LOOP(NAME, OP, LIMIT)                                                                  \
    op_##NAME : {                                                                                  \
        if (ip[2] == -1) {                                                                         \
            STEP(VAR(0), inc, wrapAdd);                                                            \
        } else {                                                                                   \
            ADD_TO(VAR(0), VAR(2));                                                                \
        }                                                                                          \
        if (ORDER(VAR(0), OP, LIMIT(1)))                                                           \
            JUMP(ip[3]);                                                                           \
        NEXT(4);                                                                                   \
    }

// v += w or v += c.
#define ADD_TO_OPERAND(NAME, OPERAND)                                                              \
    op_##NAME:                                                                                     \
    ADD_TO(VAR(0), OPERAND(1));                                                                    \
    NEXT(2);

// The vector element of an array operand at a variable key, or null for any other array or key.
#define VECTOR_SLOT(A, KEY)                                                                        \
    ({                                                                                             \
        UserArray *listed = listed_array(SLOT(A));                                                 \
        listed != nullptr ? listed->vectorSlot(VAR(KEY)) : nullptr;                                \
    })
void Machine::execute(const Start &start) {
    static const void *const dispatch[Opcode::NUM_OPCODES] = {
        &&op_NOP, &&op_MOV_VV, &&op_MOV_VC, &&op_MOV_VE, &&op_MOV_VS, &&op_PUSH_R0, &&op_PUSH_R1,
        &&op_PUSH_R2, &&op_PUSH_V, &&op_PUSH_C, &&op_ELEM_V, &&op_SWIZZLE_V, &&op_PUSH_E,
        &&op_ELEM_E, &&op_SWIZZLE_E, &&op_PUSH_AID, &&op_PUSH_A, &&op_PUSH_AV, &&op_PUSH_AC,
        &&op_ELEM_A, &&op_SWIZZLE_A, &&op_SET_OBJECT, &&op_PUSH_MEMBER, &&op_ELEM_MEMBER,
        &&op_SWIZZLE_MEMBER, &&op_PUSH_MEMBER_A, &&op_PUSH_THIS, &&op_POP, &&op_POP_R0, &&op_POP_R1,
        &&op_POP_R2, &&op_POP_V, &&op_SET_ELEM_V, &&op_SET_SWIZZLE_V, &&op_POP_AID, &&op_POP_A,
        &&op_POP_AV, &&op_POP_AC, &&op_SET_ELEM_A, &&op_SET_SWIZZLE_A, &&op_END_OBJECT,
        &&op_END_OBJECT_KEEP, &&op_END_OBJECT_DROP, &&op_CALL, &&op_CALLF, &&op_CALLFD, &&op_CALLFT,
        &&op_CALLEF, &&op_CALLEF_DROP, &&op_NEW_ARRAY, &&op_CALL_ARRAY, &&op_CALL_ARRAY_DROP,
        &&op_NEW_UC, &&op_CALLUCF, &&op_CALLUCFV, &&op_CALL_THIS, &&op_CALL_THISV, &&op_NEW_EC,
        &&op_CALLECF, &&op_CALLECF_DROP, &&op_CALLCCD, &&op_CALLCFD, &&op_CALLCD, &&op_NOT,
        &&op_COMPL, &&op_NEG, &&op_INC, &&op_DEC, &&op_INC_V, &&op_DEC_V, &&op_MUL, &&op_DIV,
        &&op_MOD, &&op_ADD, &&op_SUB, &&op_MUL_V, &&op_DIV_V, &&op_MOD_V, &&op_ADD_V, &&op_SUB_V,
        &&op_MUL_C, &&op_DIV_C, &&op_MOD_C, &&op_ADD_C, &&op_SUB_C, &&op_SHL, &&op_SHR, &&op_SHL_V,
        &&op_SHR_V, &&op_SHL_C, &&op_SHR_C, &&op_AND, &&op_XOR, &&op_OR, &&op_AND_V, &&op_XOR_V,
        &&op_OR_V, &&op_AND_C, &&op_XOR_C, &&op_OR_C, &&op_EQ, &&op_NE, &&op_LE, &&op_GE, &&op_LT,
        &&op_GT, &&op_EQ_V, &&op_NE_V, &&op_LE_V, &&op_GE_V, &&op_LT_V, &&op_GT_V, &&op_EQ_C,
        &&op_NE_C, &&op_LE_C, &&op_GE_C, &&op_LT_C, &&op_GT_C, &&op_JMP, &&op_JZ, &&op_JNZ,
        &&op_JEQ, &&op_JNE, &&op_JLE, &&op_JGE, &&op_JLT, &&op_JGT, &&op_JEQ_V, &&op_JNE_V,
        &&op_JLE_V, &&op_JGE_V, &&op_JLT_V, &&op_JGT_V, &&op_JEQ_C, &&op_JNE_C, &&op_JLE_C,
        &&op_JGE_C, &&op_JLT_C, &&op_JGT_C, &&op_JEQ_VV, &&op_JNE_VV, &&op_JLE_VV, &&op_JGE_VV,
        &&op_JLT_VV, &&op_JGT_VV, &&op_JEQ_VC, &&op_JNE_VC, &&op_JLE_VC, &&op_JGE_VC, &&op_JLT_VC,
        &&op_JGT_VC, &&op_GOTOD, &&op_YIELD, &&op_WAIT, &&op_RET, &&op_SWITCH, &&op_FOR_V,
        &&op_FOR_C, &&op_FOREACH_INIT, &&op_FOREACH_STEP, &&op_FOREACHKEY_INIT,
        &&op_FOREACHKEY_STEP, &&op_BREAKPOINT, &&op_PUSH_VT, &&op_ADD_VT,
        &&op_ADD_VV, &&op_ADD_VC, &&op_FOR_LE_V, &&op_FOR_LE_C, &&op_MOV_AVC,
        &&op_PUSH_MUL_VV, &&op_PUSH_DIV_VV, &&op_PUSH_MOD_VV, &&op_PUSH_ADD_VV, &&op_PUSH_SUB_VV,
        &&op_PUSH_MUL_VC, &&op_PUSH_DIV_VC, &&op_PUSH_MOD_VC, &&op_PUSH_ADD_VC, &&op_PUSH_SUB_VC,
        &&op_PUSH_MUL_CV, &&op_PUSH_DIV_CV, &&op_PUSH_MOD_CV, &&op_PUSH_ADD_CV, &&op_PUSH_SUB_CV,
    };

    ValueStack &stack = interpreter->stack;
    Variable *const bottom = stack.bottom();
    Variable *const room_end = bottom + stack.getCapacity();
    Variable *sp = bottom;
    const int *code;
    const int *ip;
    Variable *constants;
    Variable **values;
    int **array_ids;
    // Each run keeps its frames on the C++ stack: runs nested through operators, constructors
    // or callbacks end as a script error before that stack does. A run settles the update it
    // starts inside and leaves none behind.
    class Nested {
    public:
        explicit Nested(Machine &machine) : machine(machine) {
            machine.settle_update();
            if (machine.runs == MAX_RUNS) {
                script_error("Machine::run(): nested run stack overflow\n");
            }
            machine.runs++;
        }
        ~Nested() {
            machine.runs--;
            machine.update = PendingUpdate{};
        }
        Nested(const Nested &) = delete;
        Nested &operator=(const Nested &) = delete;

    private:
        Machine &machine;
    } nested(*this);
    int op = 0;
    Frames frames;
    frames.frames[0] = Frame{nullptr, start.function, start.address, stack.getDepth()};
    Variable r0, r1, r2, scratch;
    int object_depth = interpreter->objects.getDepth();
    int saved_depth = saved.getDepth();

    // Every way out of the loop but its own stack faults passes SAVE_SP first, so the handler
    // finds the depth set.
    try {
        enter_first(frames, start);
        LOAD();
        ip = code + start.address;
        DISPATCH();

    op_NOP:
        NEXT(0);
    op_MOV_VV:
        STORE(VAR(0), VAR(1));
        NEXT(2);
    op_MOV_VC:
        STORE(VAR(0), CONST(1));
        NEXT(2);
    op_MOV_VE:
        SYNCED(interpreter->getExternVariable(ip[1])->get_value(VAR(0)));
        NEXT(2);
    op_MOV_VS:
        STORE(VAR(0), TOP());
        NEXT(1);
    op_PUSH_R0:
        STORE(PUSH(), r0);
        NEXT(0);
    op_PUSH_R1:
        STORE(PUSH(), r1);
        NEXT(0);
    op_PUSH_R2:
        STORE(PUSH(), r2);
        NEXT(0);
    op_PUSH_V:
        STORE(PUSH(), VAR(0));
        NEXT(1);
    op_PUSH_C:
        STORE(PUSH(), CONST(0));
        NEXT(1);
    op_ELEM_V:
        SYNCED(Variable &index = stack.top(); VAR(0).getElement(scratch, index);
               index.swap(scratch));
        NEXT(1);
    op_SWIZZLE_V:
        SYNCED(VAR(0).getSwizzle(stack.push(), ip[1]));
        NEXT(2);
    op_PUSH_E:
        SYNCED(interpreter->getExternVariable(ip[0])->push_value(stack));
        NEXT(1);
    op_ELEM_E:
        SYNCED(interpreter->getExternVariable(ip[0])->get_element(stack));
        NEXT(1);
    op_SWIZZLE_E:
        SYNCED(interpreter->getExternVariable(ip[0])->get_swizzle(stack, ip[1]));
        NEXT(2);
    op_PUSH_AID:
        SET_INT(PUSH(), SLOT(0));
        NEXT(1);
    op_PUSH_A:
        SYNCED(ARRAY(0)->push(stack));
        NEXT(1);
    op_PUSH_AV : {
        Variable *element = VECTOR_SLOT(0, 1);
        if (element != nullptr) {
            STORE(PUSH(), *element);
        } else {
            SYNCED(ARRAY(0)->push(VAR(1), stack));
        }
        NEXT(2);
    }
    op_PUSH_AC:
        SYNCED(ARRAY(0)->push(CONST(1), stack));
        NEXT(2);
    op_ELEM_A:
        SYNCED(ARRAY(0)->pushElement(stack));
        NEXT(1);
    op_SWIZZLE_A:
        SYNCED(ARRAY(0)->pushSwizzle(stack, ip[1]));
        NEXT(2);
    op_POP:
        DROP();
        NEXT(0);
    op_POP_R0:
        r0.swap(POP());
        NEXT(0);
    op_POP_R1:
        r1.swap(POP());
        NEXT(0);
    op_POP_R2:
        r2.swap(POP());
        NEXT(0);
    op_POP_V:
        STORE_POPPED(VAR(0), POP());
        NEXT(1);
    op_SET_ELEM_V:
        SYNCED(Variable &index = stack.pop(); VAR(0).setElement(index, stack.pop()));
        NEXT(1);
    op_SET_SWIZZLE_V:
        SYNCED(VAR(0).setSwizzle(ip[1], stack.pop()));
        NEXT(2);
    op_POP_AID:
        SLOT(0) = INT_OF(POP());
        NEXT(1);
    op_POP_A:
        SYNCED(ARRAY(0)->pop(stack));
        NEXT(1);
    op_POP_AV : {
        Variable *element = VECTOR_SLOT(0, 1);
        if (element != nullptr) {
            STORE(*element, POP());
        } else {
            SYNCED(ARRAY(0)->pop(VAR(1), stack));
        }
        NEXT(2);
    }
    op_MOV_AVC : {
        Variable *element = VECTOR_SLOT(0, 1);
        if (element != nullptr) {
            STORE(*element, CONST(2));
        } else {
            SYNCED(stack.push(CONST(2)); ARRAY(0)->pop(VAR(1), stack));
        }
        NEXT(3);
    }
    op_POP_AC:
        SYNCED(ARRAY(0)->pop(CONST(1), stack));
        NEXT(2);
    op_SET_ELEM_A:
        SYNCED(ARRAY(0)->popElement(stack));
        NEXT(1);
    op_SET_SWIZZLE_A:
        SYNCED(ARRAY(0)->popSwizzle(stack, ip[1]));
        NEXT(2);

    op_CALL:
        SAVE_SP();
        frames.top().address = HERE(1);
        frames.push(nullptr, -1, ip[0], stack.getDepth());
        RELOAD();
    op_CALLF:
        SAVE_SP();
        RELOAD_AT(enter_function(frames, ip[0], HERE(1)));
    op_CALLFD:
        SAVE_SP();
        do_callfd(frames, ip[0], ip[1], HERE(2));
        RELOAD();
    op_CALLFT:
        SYNCED(do_callft(ip[0], ip[1]));
        NEXT(2);
    op_CALLEF:
        OUTSIDE(1, interpreter->getExternFunction(ip[0])->run(stack));
    op_CALLEF_DROP:
        OUTSIDE(1, interpreter->getExternFunction(ip[0])->run(stack); stack.pop());
    op_NEW_ARRAY:
        SYNCED(ARRAY(0)->constructor(stack));
        NEXT(1);
    op_CALLCD:
        OUTSIDE(0, do_callcd());
    op_NEW_EC:
        OUTSIDE(2, new_extern_object(ip[0], ip[1]));
    op_CALLECF:
        OUTSIDE(2, do_callecf(ip[0], ip[1]));
    op_CALLECF_DROP:
        OUTSIDE(2, do_callecf(ip[0], ip[1]); stack.pop());
    op_CALLCCD:
        OUTSIDE(2, do_callccd(ip[0], ip[1]));
    op_CALLCFD:
        OUTSIDE(1, do_callcfd(ip[0]));
    op_CALL_ARRAY:
        OUTSIDE(2, ARRAY(0)->runFunction(ip[1], stack));
    op_CALL_ARRAY_DROP:
        OUTSIDE(2, ARRAY(0)->runFunction(ip[1], stack); stack.pop());

    op_SET_OBJECT:
        SYNCED(set_object(ip[0]));
        NEXT(1);
    op_PUSH_MEMBER:
    op_ELEM_MEMBER:
    op_PUSH_MEMBER_A:
        SYNCED(push_member(op, ip));
        NEXT(2);
    op_SWIZZLE_MEMBER:
        SYNCED(push_member(op, ip));
        NEXT(3);
    op_PUSH_THIS:
        SYNCED(push_this(ip[0]));
        NEXT(1);
    op_END_OBJECT:
    op_END_OBJECT_KEEP:
    op_END_OBJECT_DROP:
        SYNCED(end_object(ip[0], op));
        NEXT(1);
    op_NEW_UC:
        OUTSIDE(2, new_user_object(ip[0], ip[1]));
    op_CALLUCF:
        SAVE_SP();
        RELOAD_AT(call_method(frames, ip, false, HERE(3)));
    op_CALLUCFV:
        SAVE_SP();
        RELOAD_AT(call_method(frames, ip, true, HERE(3)));
    op_CALL_THIS:
        SAVE_SP();
        RELOAD_AT(call_this(frames, ip[0], ip[1], false, HERE(2)));
    op_CALL_THISV:
        SAVE_SP();
        RELOAD_AT(call_this(frames, ip[0], ip[1], true, HERE(2)));

    op_NOT:
        SYNCED(stack.top().inv());
        NEXT(0);
    op_COMPL:
        SYNCED(stack.top().one());
        NEXT(0);
    op_NEG:
        SYNCED(stack.top().neg());
        NEXT(0);
    op_INC:
        SYNCED(stack.top().inc());
        NEXT(0);
    op_DEC:
        SYNCED(stack.top().dec());
        NEXT(0);
    op_INC_V:
        STEP(VAR(0), inc, wrapAdd);
        NEXT(1);
    op_DEC_V:
        STEP(VAR(0), dec, wrapSub);
        NEXT(1);

        BINARY(MUL, mul, FAST)
        BINARY(DIV, div, FAST)
        BINARY(MOD, mod, FAST)
        BINARY(ADD, add, FAST)
        BINARY(SUB, sub, FAST)
        PUSH_OPERATE_FORMS(MUL, mul)
        PUSH_OPERATE_FORMS(DIV, div)
        PUSH_OPERATE_FORMS(MOD, mod)
        PUSH_OPERATE_FORMS(ADD, add)
        PUSH_OPERATE_FORMS(SUB, sub)
        BINARY(SHL, shl, ARITHMETIC)
        BINARY(SHR, shr, ARITHMETIC)
        BINARY(AND, band, ARITHMETIC)
        BINARY(XOR, bxor, ARITHMETIC)
        BINARY(OR, bor, ARITHMETIC)
        COMPARE(EQ, ==, EQUAL)
        COMPARE(NE, !=, EQUAL)
        COMPARE(LE, <=, ORDER)
        COMPARE(GE, >=, ORDER)
        COMPARE(LT, <, ORDER)
        COMPARE(GT, >, ORDER)

    op_JMP:
        JUMP(ip[0]);
    op_JZ:
        if (INT_OF(POP()) == 0)
            JUMP(ip[0]);
        NEXT(1);
    op_JNZ:
        if (INT_OF(POP()) != 0)
            JUMP(ip[0]);
        NEXT(1);
    op_GOTOD:
        SAVE_SP();
        frames.top().address = do_gotod();
        RELOAD();
    op_YIELD:
        do_return(ip[0], HERE(1));
        goto ret;
    op_WAIT:
        SAVE_SP();
        do_wait(frames, HERE(0), start.mode, object_depth);
        return;
    op_RET:
    ret : {
        SAVE_SP();
        FunctionDecl *f = frames.top().function;
        frames.top().function = nullptr;
        if (f != nullptr) {
            end_activation(*f);
        }
        if (frames.depth == 0) {
            return;
        }
        frames.depth--;
        RELOAD();
    }
    op_SWITCH : {
        auto *node = interpreter->scopes[ip[0]]->getCases().find(INT_OF(VAR(1)));
        JUMP(node != nullptr ? node->data : ip[2]);
    }
        FOR_LOOP(FOR_V, <, VAR)
        FOR_LOOP(FOR_C, <, CONST)
        FOR_LOOP(FOR_LE_V, <=, VAR)
        FOR_LOOP(FOR_LE_C, <=, CONST)
    op_FOREACH_INIT:
        if (!SYNCED_VALUE(int, ARRAY(0)->forEachInit(VAR(1))))
            JUMP(ip[2]);
        NEXT(3);
    op_FOREACH_STEP:
        if (SYNCED_VALUE(int, ARRAY(0)->forEachStep(VAR(1))))
            JUMP(ip[2]);
        NEXT(3);
    op_FOREACHKEY_INIT:
        if (!SYNCED_VALUE(int, ARRAY(0)->forEachKeyInit(VAR(1))))
            JUMP(ip[2]);
        NEXT(3);
    op_FOREACHKEY_STEP:
        if (SYNCED_VALUE(int, ARRAY(0)->forEachKeyStep(VAR(1))))
            JUMP(ip[2]);
        NEXT(3);
    op_BREAKPOINT:
        NEXT(1);
    op_PUSH_VT : {
        // The slot is overwritten as the copy would overwrite it, releasing what it held.
        SET_INT(PUSH(), 0);
        update = PendingUpdate{ip[0], DEPTH() - 1};
        NEXT(1);
    }
    op_ADD_VT : {
        // The copy stays on the stack while it is added to: an operator function of a script
        // class pushes its operands above it.
        Variable &right = POP();
        Variable &left = TOP();
        Variable &target = VAR(0);
        if (update.slot == DEPTH() - 1 && update.variable == ip[0]) {
            update = PendingUpdate{};
            if (target.getType() <= Variable::STRING && right.getType() <= Variable::STRING) {
                FAST(target, add, right);
                DROP();
                NEXT(1);
            }
            STORE(left, target);
        }
        FAST(left, add, right);
        STORE_POPPED(VAR(0), POP());
        NEXT(1);
    }
        ADD_TO_OPERAND(ADD_VV, VAR)
        ADD_TO_OPERAND(ADD_VC, CONST)

    unknown:
        unknownOpcode(stack, sp - bottom, op, HERE(-1));
    } catch (...) {
        unwind(frames, saved_depth);
        interpreter->leave_objects(object_depth);
        throw;
    }
}
