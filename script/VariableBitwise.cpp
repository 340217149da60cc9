// Shifts, bitwise and logical operators, the unary operators and the increments.

#include "script/VariableOperators.h"

using namespace VariableOperators;

namespace {

// An int shifts by the low 5 bits of its count; shr keeps the sign.
int shiftInt(int op, int value, int count) {
    count &= 31;
    return op == SHL ? static_cast<int>(static_cast<unsigned int>(value) << count) : value >> count;
}

// A long shifts by the low 8 bits of its count: 64 and more shift everything out, leaving 0
// (shl) or the sign (shr).
long long shiftLong(int op, long long value, int count) {
    count &= 255;
    if (count >= 64) {
        return op == SHL || value >= 0 ? 0 : -1;
    }
    if (op == SHL) {
        return static_cast<long long>(static_cast<unsigned long long>(value) << count);
    }
    return value >> count;
}

// The low word of an int or a long count.
int countOf(const Variable &v) {
    return static_cast<int>(integerOf(v));
}

// The bitwise operators: int with int stays int, every other int and long pair is long.
template <class Op>
void bitwise(Variable &left, const Variable &right, const char *name, Op op) {
    if (left.getType() == Variable::INT && right.getType() == Variable::INT) {
        left.setInt(op(left.getInt(), right.getInt()));
    } else if (left.getType() <= Variable::LONG && right.getType() <= Variable::LONG) {
        left.setLong(op(integerOf(left), integerOf(right)));
    } else {
        badOperands(name, left, right);
    }
}

// Whether an int or a long is non-zero, for the logical operators.
int truthOf(const Variable &left, const Variable &right, const Variable &v, const char *name) {
    if (left.getType() > Variable::LONG || right.getType() > Variable::LONG) {
        badOperands(name, left, right);
    }
    return integerOf(v) != 0;
}

} // namespace

void Variable::shl(const Variable &right) {
    shift(SHL, right);
}

void Variable::shr(const Variable &right) {
    shift(SHR, right);
}

// An int shifted by a long count becomes a long. Integer vectors shift every component by an
// int count.
void Variable::shift(int op, const Variable &right) {
    if (userClassOperator(op, right)) {
        return;
    }
    switch (key(type, right.type)) {
    case key(INT, INT):
        setInt(shiftInt(op, getInt(), right.getInt()));
        return;
    case key(INT, LONG):
        setLong(shiftInt(op, getInt(), countOf(right)));
        return;
    case key(LONG, INT):
    case key(LONG, LONG):
        setLong(shiftLong(op, getLong(), countOf(right)));
        return;
    case key(IVEC3, INT):
    case key(IVEC4, INT): {
        ivec4 v = getIVec4();
        for (int i = 0; i < 4; i++) {
            v[i] = shiftInt(op, v[i], right.getInt());
        }
        if (type == IVEC3) {
            setIVec3(ivec3(v.x, v.y, v.z));
        } else {
            setIVec4(v);
        }
        return;
    }
    }
    badOperands(op == SHL ? "shl" : "shr", *this, right);
}

void Variable::band(const Variable &right) {
    bitwise(*this, right, "band", [](auto a, auto b) { return a & b; });
}

void Variable::bor(const Variable &right) {
    bitwise(*this, right, "bor", [](auto a, auto b) { return a | b; });
}

void Variable::bxor(const Variable &right) {
    bitwise(*this, right, "bxor", [](auto a, auto b) { return a ^ b; });
}

int Variable::operator&&(const Variable &right) const {
    const char *name = "operator&&";
    return truthOf(*this, right, *this, name) && truthOf(*this, right, right, name);
}

int Variable::operator||(const Variable &right) const {
    const char *name = "operator||";
    return truthOf(*this, right, *this, name) || truthOf(*this, right, right, name);
}

void Variable::inv() {
    switch (type) {
    case INT:
        setInt(getInt() == 0);
        return;
    case LONG:
        setLong(getLong() == 0);
        return;
    }
    badOperand("inv", *this);
}

void Variable::one() {
    switch (type) {
    case INT:
        setInt(~getInt());
        return;
    case LONG:
        setLong(~getLong());
        return;
    }
    badOperand("one", *this);
}

// Integers wrap (the most negative stays itself); three-component vectors clear their fourth.
void Variable::neg() {
    switch (type) {
    case INT:
        setInt(wrap(SUB, 0, getInt()));
        return;
    case LONG:
        setLong(wrap(SUB, 0LL, getLong()));
        return;
    case FLOAT:
        setFloat(-getFloat());
        return;
    case DOUBLE:
        setDouble(-getDouble());
        return;
    case VEC3:
        setVec3(scale(getVec3(), -1.0f));
        return;
    case VEC4:
        setVec4(scale(getVec4(), -1.0f));
        return;
    case DVEC3:
        setDVec3(scale(getDVec3(), -1.0));
        return;
    case DVEC4:
        setDVec4(scale(getDVec4(), -1.0));
        return;
    case IVEC3:
        setIVec3(scale(ivec3(getIVec3().x, getIVec3().y, getIVec3().z), -1));
        return;
    case IVEC4:
        setIVec4(scale(getIVec4(), -1));
        return;
    case MAT4:
        setMat4(scale(getMat4(), -1.0f));
        return;
    case DMAT4:
        setDMat4(scale(getDMat4(), -1.0));
        return;
    case QUAT:
        setQuat(scale(getQuat(), -1.0f));
        return;
    }
    badOperand("neg", *this);
}

// The increments throw their fixed texts directly.
void Variable::inc() {
    switch (type) {
    case INT:
        setInt(wrap(ADD, getInt(), 1));
        return;
    case LONG:
        setLong(wrap(ADD, getLong(), 1LL));
        return;
    case FLOAT:
        setFloat(getFloat() + 1.0f);
        return;
    case DOUBLE:
        setDouble(getDouble() + 1.0);
        return;
    }
    throw "Variable::inc(): bad operand\n";
}

void Variable::dec() {
    switch (type) {
    case INT:
        setInt(wrap(SUB, getInt(), 1));
        return;
    case LONG:
        setLong(wrap(SUB, getLong(), 1LL));
        return;
    case FLOAT:
        setFloat(getFloat() - 1.0f);
        return;
    case DOUBLE:
        setDouble(getDouble() - 1.0);
        return;
    }
    throw "Variable::dec(): bad operand\n";
}
