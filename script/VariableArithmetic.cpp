// The arithmetic operators: mul, div, mod, add and sub, in place on the left operand.
//
// Each runs the first rule that accepts its pair: a script object's operator function, the
// scalar table, component-wise vectors, scaling by a scalar, the matrix and rotation products,
// and for add the text that a string appends. A pair that none accepts is an error, and since
// every rule computes before it stores, the left operand is unchanged then.

#include "script/VariableOperators.h"

#include "script/VariableHooks.h"

#include <algorithm>
#include <cmath>

using namespace VariableOperators;

namespace {

const char *const NAMES[] = {"mul", "div", "mod", "add", "sub"};

// Float results are computed in extended precision and rounded to float once.
long double extendedOf(const Variable &v) {
    switch (v.getType()) {
    case Variable::INT:
        return v.getInt();
    case Variable::LONG:
        return v.getLong();
    case Variable::FLOAT:
        return v.getFloat();
    default:
        return v.getDouble();
    }
}

// One product of the math library, into a result of type R.
template <class R, class A, class B>
R product(const A &a, const B &b) {
    R ret;
    mul(ret, a, b);
    return ret;
}

} // namespace

void VariableOperators::badOperands(const char *function, const Variable &left,
                                    const Variable &right) {
    script_error("Variable::%s(): bad operands %s and %s\n", function,
                 Variable::getTypeName(left.getType()), Variable::getTypeName(right.getType()));
}

void VariableOperators::badOperand(const char *function, const Variable &operand) {
    script_error("Variable::%s(): bad operand %s\n", function,
                 Variable::getTypeName(operand.getType()));
}

int Variable::userClassOperator(int op, const Variable &right) {
    VariableHooks *hooks = VariableHooks::current();
    if (type != USER_CLASS || hooks == nullptr) {
        return 0;
    }
    Variable ret;
    hooks->user_class_operator(ret, getClassId(), op, *this, right);
    set(ret);
    return 1;
}

// The table of the four scalar types: the wider operand decides the result type.
int Variable::scalarOperator(int op, const Variable &right) {
    if (!isScalar(type) || !isScalar(right.type)) {
        return 0;
    }
    int result = std::max(type, right.type);
    if (op == MOD) {
        return scalarRemainder(right);
    }
    switch (result) {
    case INT:
        setInt(apply(op, getInt(), right.getInt()));
        break;
    case LONG:
        setLong(apply(op, integerOf(*this), integerOf(right)));
        break;
    case FLOAT:
        setFloat(static_cast<float>(apply(op, extendedOf(*this), extendedOf(right))));
        break;
    default:
        setDouble(apply(op, getDoubleSafe(), right.getDoubleSafe()));
        break;
    }
    return 1;
}

// An int remainder by a long is computed in 64 bits and stays an int. A floating left operand
// takes the C library's remainder in double; an int or long left one refuses a floating right.
int Variable::scalarRemainder(const Variable &right) {
    if (type == INT && right.type == INT) {
        setInt(divide(MOD, getInt(), right.getInt()));
    } else if (type == INT && right.type == LONG) {
        setInt(static_cast<int>(divide(MOD, integerOf(*this), right.getLong())));
    } else if (type == LONG && right.type <= LONG) {
        setLong(divide(MOD, getLong(), integerOf(right)));
    } else if (type == FLOAT || type == DOUBLE) {
        double remainder = std::fmod(getDoubleSafe(), right.getDoubleSafe());
        if (type == DOUBLE || right.type == DOUBLE) {
            setDouble(remainder);
        } else {
            setFloat(static_cast<float>(remainder));
        }
    } else {
        return 0;
    }
    return 1;
}

// Vectors of one size, component by component; a single and a double vector give the double
// type. Matrices and quat join in only for add and sub (their mul is a product).
int Variable::componentOperator(int op, const Variable &right) {
    switch (key(type, right.type)) {
    case key(VEC3, VEC3):
        setVec3(combine(op, getVec3(), right.getVec3()));
        return 1;
    case key(VEC4, VEC4):
        setVec4(combine(op, getVec4(), right.getVec4()));
        return 1;
    case key(VEC3, DVEC3):
    case key(DVEC3, VEC3):
    case key(DVEC3, DVEC3):
        setDVec3(combine(op, widen3(*this), widen3(right)));
        return 1;
    case key(VEC4, DVEC4):
    case key(DVEC4, VEC4):
    case key(DVEC4, DVEC4):
        setDVec4(combine(op, widen4(*this), widen4(right)));
        return 1;
    case key(IVEC3, IVEC3):
        setIVec3(combine(op, getIVec3(), right.getIVec3()));
        return 1;
    case key(IVEC4, IVEC4):
        setIVec4(combine(op, getIVec4(), right.getIVec4()));
        return 1;
    }
    if (op != ADD && op != SUB) {
        return 0;
    }
    switch (key(type, right.type)) {
    case key(MAT4, MAT4):
        setMat4(combine(op, getMat4(), right.getMat4()));
        return 1;
    case key(DMAT4, DMAT4):
        setDMat4(combine(op, getDMat4(), right.getDMat4()));
        return 1;
    case key(QUAT, QUAT):
        setQuat(combine(op, getQuat(), right.getQuat()));
        return 1;
    }
    return 0;
}

// A vector, matrix or quat times a scalar (mul), or times the scalar's reciprocal, computed
// once (div). A double scalar makes a vec3 or vec4 a double vector; mat4 and quat scale by a
// float, dmat4 by a double. Integer vectors take an int only, and divide each component.
int Variable::scaleOperator(int op, const Variable &right) {
    if (!isScalar(right.type)) {
        return 0;
    }
    auto factor = [&](auto one) {
        using S = decltype(one);
        S k = right.type == LONG ? static_cast<S>(right.getLong())
                                 : static_cast<S>(right.getDoubleSafe());
        return op == MUL ? k : one / k;
    };
    if (right.type == DOUBLE && type == VEC3) {
        setDVec3(scale(dvec3(getVec3()), factor(1.0)));
        return 1;
    }
    if (right.type == DOUBLE && type == VEC4) {
        setDVec4(scale(dvec4(getVec4()), factor(1.0)));
        return 1;
    }
    switch (type) {
    case VEC3:
        setVec3(scale(getVec3(), factor(1.0f)));
        return 1;
    case VEC4:
        setVec4(scale(getVec4(), factor(1.0f)));
        return 1;
    case DVEC3:
        setDVec3(scale(getDVec3(), factor(1.0)));
        return 1;
    case DVEC4:
        setDVec4(scale(getDVec4(), factor(1.0)));
        return 1;
    case MAT4:
        setMat4(scale(getMat4(), factor(1.0f)));
        return 1;
    case DMAT4:
        setDMat4(scale(getDMat4(), factor(1.0)));
        return 1;
    case QUAT:
        setQuat(scale(getQuat(), factor(1.0f)));
        return 1;
    }
    if (right.type != INT) {
        return 0;
    }
    int k = right.getInt();
    if (type == IVEC3) {
        setIVec3(combine(op, getIVec3(), ivec3(k)));
        return 1;
    }
    if (type == IVEC4) {
        setIVec4(combine(op, getIVec4(), ivec4(k)));
        return 1;
    }
    return 0;
}

// The products of vectors, matrices and quat (the math library's, Mat4.h and Quat.h). A row
// vector on the left multiplies the matrix from the left; a quat is its rotation matrix.
int Variable::productOperator(const Variable &right) {
    switch (key(type, right.type)) {
    case key(VEC3, MAT4):
        setVec3(product<vec3>(getVec3(), right.getMat4()));
        return 1;
    case key(VEC3, DMAT4):
        setDVec3(product<dvec3>(dvec3(getVec3()), right.getDMat4()));
        return 1;
    case key(VEC3, QUAT):
        setVec3(product<vec3>(getVec3(), right.getQuat()));
        return 1;
    case key(VEC4, MAT4):
        setVec4(product<vec4>(getVec4(), right.getMat4()));
        return 1;
    case key(VEC4, DMAT4):
        setDVec4(product<dvec4>(dvec4(getVec4()), right.getDMat4()));
        return 1;
    case key(DVEC3, MAT4):
        setDVec3(product<dvec3>(getDVec3(), right.getMat4()));
        return 1;
    case key(DVEC3, DMAT4):
        setDVec3(product<dvec3>(getDVec3(), right.getDMat4()));
        return 1;
    case key(DVEC3, QUAT):
        setDVec3(product<dvec3>(getDVec3(), right.getQuat()));
        return 1;
    case key(DVEC4, MAT4):
        setDVec4(product<dvec4>(getDVec4(), right.getMat4()));
        return 1;
    case key(DVEC4, DMAT4):
        setDVec4(product<dvec4>(getDVec4(), right.getDMat4()));
        return 1;
    case key(MAT4, VEC3):
        setVec3(product<vec3>(getMat4(), right.getVec3()));
        return 1;
    case key(MAT4, VEC4):
        setVec4(product<vec4>(getMat4(), right.getVec4()));
        return 1;
    case key(MAT4, DVEC3):
        setDVec3(product<dvec3>(getMat4(), right.getDVec3()));
        return 1;
    case key(MAT4, DVEC4):
        setDVec4(product<dvec4>(getMat4(), right.getDVec4()));
        return 1;
    case key(MAT4, MAT4):
        setMat4(product<mat4>(getMat4(), right.getMat4()));
        return 1;
    case key(MAT4, DMAT4):
        setDMat4(product<dmat4>(dmat4(getMat4()), right.getDMat4()));
        return 1;
    case key(MAT4, QUAT):
        setMat4(product<mat4>(getMat4(), mat4(right.getQuat())));
        return 1;
    case key(DMAT4, VEC3):
        setDVec3(product<dvec3>(getDMat4(), dvec3(right.getVec3())));
        return 1;
    case key(DMAT4, VEC4):
        setDVec4(product<dvec4>(getDMat4(), dvec4(right.getVec4())));
        return 1;
    case key(DMAT4, DVEC3):
        setDVec3(product<dvec3>(getDMat4(), right.getDVec3()));
        return 1;
    case key(DMAT4, DVEC4):
        setDVec4(product<dvec4>(getDMat4(), right.getDVec4()));
        return 1;
    case key(DMAT4, MAT4):
        setDMat4(product<dmat4>(getDMat4(), dmat4(right.getMat4())));
        return 1;
    case key(DMAT4, DMAT4):
        setDMat4(product<dmat4>(getDMat4(), right.getDMat4()));
        return 1;
    case key(DMAT4, QUAT):
        setDMat4(product<dmat4>(getDMat4(), dmat4(right.getQuat())));
        return 1;
    case key(QUAT, VEC3):
        setVec3(product<vec3>(getQuat(), right.getVec3()));
        return 1;
    case key(QUAT, VEC4):
        setVec4(product<vec4>(mat4(getQuat()), right.getVec4()));
        return 1;
    case key(QUAT, DVEC3):
        setDVec3(product<dvec3>(getQuat(), right.getDVec3()));
        return 1;
    case key(QUAT, DVEC4):
        setDVec4(product<dvec4>(dmat4(getQuat()), right.getDVec4()));
        return 1;
    case key(QUAT, MAT4):
        setMat4(product<mat4>(mat4(getQuat()), right.getMat4()));
        return 1;
    case key(QUAT, DMAT4):
        setDMat4(product<dmat4>(dmat4(getQuat()), right.getDMat4()));
        return 1;
    case key(QUAT, QUAT):
        setQuat(product<quat>(getQuat(), right.getQuat()));
        return 1;
    }
    return 0;
}

// A string appends the text of any value but an object: numbers as "%d", "%lld" or "%g",
// vectors and matrices as their numbers separated by blanks.
int Variable::appendOperator(const Variable &right) {
    if (type != STRING || right.type > STRING) {
        return 0;
    }
    // A string appending itself needs no copy: the text is read before the append writes
    // past it, and a grown storage is filled before the old one is freed.
    if (right.type == STRING) {
        text() += right.getString();
    } else {
        right.appendNumbers(text(), 0);
    }
    return 1;
}

void Variable::mul(const Variable &right) {
    if (!userClassOperator(MUL, right) && !scalarOperator(MUL, right) &&
        !componentOperator(MUL, right) && !scaleOperator(MUL, right) && !productOperator(right)) {
        badOperands(NAMES[MUL], *this, right);
    }
}

void Variable::div(const Variable &right) {
    if (!userClassOperator(DIV, right) && !scalarOperator(DIV, right) &&
        !componentOperator(DIV, right) && !scaleOperator(DIV, right)) {
        badOperands(NAMES[DIV], *this, right);
    }
}

void Variable::mod(const Variable &right) {
    if (!userClassOperator(MOD, right) && !scalarOperator(MOD, right)) {
        badOperands(NAMES[MOD], *this, right);
    }
}

void Variable::add(const Variable &right) {
    if (!userClassOperator(ADD, right) && !scalarOperator(ADD, right) &&
        !componentOperator(ADD, right) && !appendOperator(right)) {
        badOperands(NAMES[ADD], *this, right);
    }
}

void Variable::sub(const Variable &right) {
    if (!userClassOperator(SUB, right) && !scalarOperator(SUB, right) &&
        !componentOperator(SUB, right)) {
        badOperands(NAMES[SUB], *this, right);
    }
}
