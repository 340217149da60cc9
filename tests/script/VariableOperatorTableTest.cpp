// Every binary operator over every pair of the 16 types: the pairs the language accepts, with
// their result types, are written out below as tables from the language's rules; every other
// pair must fail with the operator's "bad operands" text and leave its left operand unchanged.
// Result values come from plain arithmetic on the samples and, for the vector, matrix and
// rotation products, from Eigen.

#include "FakeHooks.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using V = Variable;

enum Operator {
    MUL,
    DIV,
    MOD,
    ADD,
    SUB,
    SHL,
    SHR,
    BAND,
    BOR,
    BXOR,
    AND,
    OR,
    EQ,
    NE,
    LE,
    GE,
    LT,
    GT
};

const char *const FUNCTIONS[] = {
    "mul",        "div",        "mod",        "add",        "sub",        "shl",
    "shr",        "band",       "bor",        "bxor",       "operator&&", "operator||",
    "operator==", "operator!=", "operator<=", "operator>=", "operator<",  "operator>"};

// The operator numbers of script-class operator functions, by Operator.
const int CLASS_OPERATORS[] = {0, 1, 2, 3, 4, 5, 6, -1, -1, -1, -1, -1, 7, 8, 9, 10, 11, 12};

// The left and the right sample of every type.
Variable sample(int type, bool right) {
    Variable v;
    switch (type) {
    case V::INT:
        v.setInt(right ? 2 : 7);
        break;
    case V::LONG:
        v.setLong(right ? 2 : 7);
        break;
    case V::FLOAT:
        v.setFloat(right ? 2.0f : 7.5f);
        break;
    case V::DOUBLE:
        v.setDouble(right ? 2.0 : 7.25);
        break;
    case V::VEC3:
        v.setVec3(right ? vec3(2.0f, 4.0f, 0.5f) : vec3(1.0f, 2.0f, 3.0f));
        break;
    case V::VEC4:
        v.setVec4(right ? vec4(2.0f, 4.0f, 0.5f, 8.0f) : vec4(1.0f, 2.0f, 3.0f, 4.0f));
        break;
    case V::DVEC3:
        v.setDVec3(right ? dvec3(0.5, 2.0, 4.0) : dvec3(1.5, 2.5, 3.5));
        break;
    case V::DVEC4:
        v.setDVec4(right ? dvec4(0.5, 2.0, 4.0, 8.0) : dvec4(1.5, 2.5, 3.5, 4.5));
        break;
    case V::IVEC3:
        v.setIVec3(right ? ivec3(2, 3, -5) : ivec3(7, -9, 12));
        break;
    case V::IVEC4:
        v.setIVec4(right ? ivec4(2, 3, -5, 4) : ivec4(7, -9, 12, 20));
        break;
    case V::MAT4: {
        mat4 m;
        for (int i = 0; i < 16; i++) {
            m.mat[i] = right ? (i % 5) * 0.5f - 1.0f : i * 0.25f - 1.5f;
        }
        v.setMat4(m);
        break;
    }
    case V::DMAT4: {
        dmat4 m;
        for (int i = 0; i < 12; i++) {
            m.mat[i] = right ? (i % 4) * 0.75 - 0.5 : 2.0 - i * 0.375;
        }
        v.setDMat4(m);
        break;
    }
    case V::QUAT:
        v.setQuat(right ? quat(vec3(0.0f, 0.6f, 0.8f), 40.0f)
                        : quat(vec3(1.0f, 0.0f, 0.0f), 90.0f));
        break;
    case V::STRING:
        v.setString(right ? "bc" : "a");
        break;
    case V::USER_CLASS:
        v.setUserClass(1, 2, 3);
        break;
    case V::EXTERN_CLASS:
        v.setExternClass(0, 1, 1);
        break;
    }
    return v;
}

// The numbers a value holds: scalars 1, vectors and quat their components, mat4 16, dmat4 12.
std::vector<double> numbersOf(const Variable &v) {
    auto list = [](const auto &components, int count) {
        std::vector<double> ret;
        for (int i = 0; i < count; i++) {
            ret.push_back(components[i]);
        }
        return ret;
    };
    switch (v.getType()) {
    case V::INT:
        return {double(v.getInt())};
    case V::LONG:
        return {double(v.getLong())};
    case V::FLOAT:
        return {v.getFloat()};
    case V::DOUBLE:
        return {v.getDouble()};
    case V::VEC3:
        return list(v.getVec3(), 3);
    case V::VEC4:
        return list(v.getVec4(), 4);
    case V::DVEC3:
        return list(v.getDVec3(), 3);
    case V::DVEC4:
        return list(v.getDVec4(), 4);
    case V::IVEC3:
        return list(v.getIVec3(), 3);
    case V::IVEC4:
        return list(v.getIVec4(), 4);
    case V::MAT4:
        return list(v.getMat4().mat, 16);
    case V::DMAT4:
        return list(v.getDMat4().mat, 12);
    case V::QUAT:
        return list(v.getQuat(), 4);
    }
    return {};
}

std::vector<int> typesOf(const std::string &names) {
    static const std::vector<std::string> all = {
        "int",   "long",  "float", "double", "vec3", "vec4",   "dvec3", "dvec4",
        "ivec3", "ivec4", "mat4",  "dmat4",  "quat", "string", "user",  "extern"};
    std::vector<int> ret;
    std::istringstream words(names);
    for (std::string word; words >> word;) {
        if (word == "scalar") {
            ret.insert(ret.end(), {V::INT, V::LONG, V::FLOAT, V::DOUBLE});
        } else if (word == "any") {
            for (int type = 0; type < V::NUM_TYPES; type++) {
                ret.push_back(type);
            }
        } else {
            ret.push_back(int(std::find(all.begin(), all.end(), word) - all.begin()));
        }
    }
    return ret;
}

/******************************************************************************\
*
* Expected values
*
\******************************************************************************/

using Numbers = std::vector<double>;
using Value = std::function<Numbers(int op, const Variable &l, const Variable &r, int result)>;

double arithmetic(int op, double a, double b, int result) {
    bool integer = result <= V::LONG || result == V::IVEC3 || result == V::IVEC4;
    switch (op) {
    case ADD:
        return a + b;
    case SUB:
        return a - b;
    case MUL:
        return a * b;
    case DIV:
        return integer ? std::trunc(a / b) : a / b;
    case MOD:
        return std::fmod(a, b);
    case SHL:
        return std::ldexp(a, int(b));
    case SHR:
        return std::floor(std::ldexp(a, -int(b)));
    case BAND:
        return double(static_cast<long long>(a) & static_cast<long long>(b));
    case BOR:
        return double(static_cast<long long>(a) | static_cast<long long>(b));
    case BXOR:
        return double(static_cast<long long>(a) ^ static_cast<long long>(b));
    }
    return 0.0;
}

// Component by component; a scalar right operand applies to every component.
Numbers componentwise(int op, const Variable &l, const Variable &r, int result) {
    Numbers a = numbersOf(l), b = numbersOf(r);
    for (size_t i = 0; i < a.size(); i++) {
        a[i] = arithmetic(op, a[i], b[b.size() == 1 ? 0 : i], result);
    }
    return a;
}

// Matrices as 4 x 4: a dmat4 (or a mat4 made one) has the last row 0 0 0 1, a quat is its
// rotation matrix.
Eigen::Matrix4d matrixOf(const Variable &v, bool affine) {
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    Numbers n = numbersOf(v);
    if (v.getType() == V::MAT4) {
        m = Eigen::Map<Eigen::Matrix4d>(n.data());
    } else if (v.getType() == V::DMAT4) {
        for (int c = 0; c < 4; c++) {
            m.block<3, 1>(0, c) = Eigen::Map<Eigen::Vector3d>(&n[3 * c]);
        }
    } else {
        m.block<3, 3>(0, 0) = Eigen::Quaterniond(n[3], n[0], n[1], n[2]).toRotationMatrix();
    }
    if (affine) {
        m.row(3) = Eigen::RowVector4d(0.0, 0.0, 0.0, 1.0);
    }
    return m;
}

bool isVector(int type) {
    return type >= V::VEC3 && type <= V::IVEC4;
}

// The products: a row vector times a matrix (a three-component row takes the translation row
// only from a mat4), a matrix times a column vector (a point, with w = 1), matrix products
// (affine when the result is a dmat4) and the quaternion product.
Numbers product(int, const Variable &l, const Variable &r, int result) {
    if (l.getType() == V::QUAT && r.getType() == V::QUAT) {
        Numbers a = numbersOf(l), b = numbersOf(r);
        Eigen::Quaterniond q =
            Eigen::Quaterniond(a[3], a[0], a[1], a[2]) * Eigen::Quaterniond(b[3], b[0], b[1], b[2]);
        return {q.x(), q.y(), q.z(), q.w()};
    }
    if (isVector(l.getType()) || isVector(r.getType())) {
        const Variable &vector = isVector(l.getType()) ? l : r;
        Numbers v = numbersOf(vector);
        double w = v.size() == 4 ? v[3] : (&vector == &l && r.getType() != V::MAT4 ? 0.0 : 1.0);
        Eigen::Vector4d x(v[0], v[1], v[2], w);
        Eigen::Vector4d y = &vector == &l ? Eigen::Vector4d(x.transpose() * matrixOf(r, false))
                                          : Eigen::Vector4d(matrixOf(l, false) * x);
        return Numbers(y.data(), y.data() + v.size());
    }
    bool affine = result == V::DMAT4;
    Eigen::Matrix4d m = matrixOf(l, affine) * matrixOf(r, affine);
    if (affine) {
        Numbers n;
        for (int c = 0; c < 4; c++) {
            for (int row = 0; row < 3; row++) {
                n.push_back(m(row, c));
            }
        }
        return n;
    }
    return Numbers(m.data(), m.data() + 16);
}

std::string format(const char *f, double x) {
    char text[64];
    snprintf(text, sizeof(text), f, x);
    return text;
}

// What a string appends: "%d", "%lld" or "%g" per number, blanks between; a dmat4 prints its
// missing last row (0 0 0 1) after each column.
std::string appended(const Variable &r) {
    if (r.getType() == V::STRING) {
        return r.getStringSafe();
    }
    Numbers n = numbersOf(r);
    if (r.getType() == V::DMAT4) {
        for (int c = 3; c >= 0; c--) {
            n.insert(n.begin() + 3 * c + 3, c == 3 ? 1.0 : 0.0);
        }
    }
    bool integer = r.getType() == V::INT || r.getType() == V::LONG || r.getType() == V::IVEC3 ||
                   r.getType() == V::IVEC4;
    std::string text;
    for (double x : n) {
        text += (text.empty() ? "" : " ") + (integer ? format("%.0f", x) : format("%g", x));
    }
    return text;
}

// Comparisons of the samples: the left one is the larger number and the earlier text; the
// same object compares equal to itself; a script object answers with its operator function.
Numbers compared(int op, const Variable &l, const Variable &, int) {
    if (l.getType() == V::USER_CLASS) {
        return {double(100 + CLASS_OPERATORS[op])};
    }
    if (l.getType() == V::EXTERN_CLASS) {
        return {double(op == EQ || op == LE || op == GE)};
    }
    bool less = l.getType() == V::STRING;
    switch (op) {
    case EQ:
        return {0.0};
    case NE:
        return {1.0};
    case LE:
    case LT:
        return {double(less)};
    default:
        return {double(!less)};
    }
}

Numbers logical(int op, const Variable &, const Variable &, int) {
    return {op == AND || op == OR ? 1.0 : 0.0};
}

Numbers classOperator(int op, const Variable &, const Variable &, int) {
    return {double(100 + CLASS_OPERATORS[op])};
}

/******************************************************************************\
*
* The rules
*
\******************************************************************************/

struct Rule {
    std::vector<int> ops;
    const char *lefts;
    const char *rights;
    const char *result; // a type name, or "scalar" for the wider scalar of the pair
    Value value;
};

const std::vector<int> ARITHMETIC = {MUL, DIV, ADD, SUB};
const std::vector<int> ADDITIVE = {ADD, SUB};
const std::vector<int> COMPARISONS = {EQ, NE, LE, GE, LT, GT};
const std::vector<int> EQUALITY = {EQ, NE};
const std::vector<int> ORDER = {LE, GE, LT, GT};

const std::vector<Rule> &rules() {
    static const std::vector<Rule> table = {
        // A script object on the left reaches its operator function for any right operand.
        {{MUL, DIV, MOD, ADD, SUB, SHL, SHR}, "user", "any", "int", classOperator},
        {EQUALITY, "user", "any", "int", compared},
        {ORDER, "user", "user", "int", compared},

        // Scalars: the wider type wins; mod refuses a floating right operand after an integer.
        {ARITHMETIC, "scalar", "scalar", "scalar", componentwise},
        {{MOD}, "int", "int long", "int", componentwise},
        {{MOD}, "long", "int long", "long", componentwise},
        {{MOD}, "float", "int long float", "float", componentwise},
        {{MOD}, "float", "double", "double", componentwise},
        {{MOD}, "double", "scalar", "double", componentwise},

        // Vectors of one size, component by component; the double type wins.
        {ARITHMETIC, "vec3", "vec3", "vec3", componentwise},
        {ARITHMETIC, "vec3", "dvec3", "dvec3", componentwise},
        {ARITHMETIC, "dvec3", "vec3 dvec3", "dvec3", componentwise},
        {ARITHMETIC, "vec4", "vec4", "vec4", componentwise},
        {ARITHMETIC, "vec4", "dvec4", "dvec4", componentwise},
        {ARITHMETIC, "dvec4", "vec4 dvec4", "dvec4", componentwise},
        {ARITHMETIC, "ivec3", "ivec3", "ivec3", componentwise},
        {ARITHMETIC, "ivec4", "ivec4", "ivec4", componentwise},
        {ADDITIVE, "mat4", "mat4", "mat4", componentwise},
        {ADDITIVE, "dmat4", "dmat4", "dmat4", componentwise},
        {ADDITIVE, "quat", "quat", "quat", componentwise},

        // Scaling by a scalar (div: by its reciprocal).
        {{MUL, DIV}, "vec3", "int long float", "vec3", componentwise},
        {{MUL, DIV}, "vec3", "double", "dvec3", componentwise},
        {{MUL, DIV}, "vec4", "int long float", "vec4", componentwise},
        {{MUL, DIV}, "vec4", "double", "dvec4", componentwise},
        {{MUL, DIV}, "dvec3", "scalar", "dvec3", componentwise},
        {{MUL, DIV}, "dvec4", "scalar", "dvec4", componentwise},
        {{MUL, DIV}, "ivec3", "int", "ivec3", componentwise},
        {{MUL, DIV}, "ivec4", "int", "ivec4", componentwise},
        {{MUL, DIV}, "mat4", "scalar", "mat4", componentwise},
        {{MUL, DIV}, "dmat4", "scalar", "dmat4", componentwise},
        {{MUL, DIV}, "quat", "scalar", "quat", componentwise},

        // Products.
        {{MUL}, "vec3", "mat4 quat", "vec3", product},
        {{MUL}, "vec3", "dmat4", "dvec3", product},
        {{MUL}, "vec4", "mat4", "vec4", product},
        {{MUL}, "vec4", "dmat4", "dvec4", product},
        {{MUL}, "dvec3", "mat4 dmat4 quat", "dvec3", product},
        {{MUL}, "dvec4", "mat4 dmat4", "dvec4", product},
        {{MUL}, "mat4", "vec3", "vec3", product},
        {{MUL}, "mat4", "vec4", "vec4", product},
        {{MUL}, "mat4", "dvec3", "dvec3", product},
        {{MUL}, "mat4", "dvec4", "dvec4", product},
        {{MUL}, "mat4", "mat4 quat", "mat4", product},
        {{MUL}, "mat4", "dmat4", "dmat4", product},
        {{MUL}, "dmat4", "vec3 dvec3", "dvec3", product},
        {{MUL}, "dmat4", "vec4 dvec4", "dvec4", product},
        {{MUL}, "dmat4", "mat4 dmat4 quat", "dmat4", product},
        {{MUL}, "quat", "vec3", "vec3", product},
        {{MUL}, "quat", "vec4", "vec4", product},
        {{MUL}, "quat", "dvec3", "dvec3", product},
        {{MUL}, "quat", "dvec4", "dvec4", product},
        {{MUL}, "quat", "mat4", "mat4", product},
        {{MUL}, "quat", "dmat4", "dmat4", product},
        {{MUL}, "quat", "quat", "quat", product},

        // A string appends the text of everything but objects.
        {{ADD},
         "string",
         "scalar vec3 vec4 dvec3 dvec4 ivec3 ivec4 mat4 dmat4 quat string",
         "string",
         nullptr},

        // Shifts, bitwise and logical operators.
        {{SHL, SHR}, "int", "int", "int", componentwise},
        {{SHL, SHR}, "int", "long", "long", componentwise},
        {{SHL, SHR}, "long", "int long", "long", componentwise},
        {{SHL, SHR}, "ivec3", "int", "ivec3", componentwise},
        {{SHL, SHR}, "ivec4", "int", "ivec4", componentwise},
        {{BAND, BOR, BXOR}, "int", "int", "int", componentwise},
        {{BAND, BOR, BXOR}, "int", "long", "long", componentwise},
        {{BAND, BOR, BXOR}, "long", "int long", "long", componentwise},
        {{AND, OR}, "int long", "int long", "int", logical},

        // Comparisons.
        {COMPARISONS, "scalar", "scalar", "int", compared},
        {EQUALITY, "vec3 dvec3", "vec3 dvec3", "int", compared},
        {EQUALITY, "vec4 dvec4", "vec4 dvec4", "int", compared},
        {EQUALITY, "ivec3", "ivec3", "int", compared},
        {EQUALITY, "ivec4", "ivec4", "int", compared},
        {EQUALITY, "mat4", "mat4", "int", compared},
        {EQUALITY, "dmat4", "dmat4", "int", compared},
        {EQUALITY, "quat", "quat", "int", compared},
        {COMPARISONS, "string", "string", "int", compared},
        {COMPARISONS, "extern", "extern", "int", compared},
    };
    return table;
}

const Rule *findRule(int op, int left, int right) {
    for (const Rule &rule : rules()) {
        auto has = [](const std::vector<int> &list, int x) {
            return std::find(list.begin(), list.end(), x) != list.end();
        };
        if (has(rule.ops, op) && has(typesOf(rule.lefts), left) &&
            has(typesOf(rule.rights), right)) {
            return &rule;
        }
    }
    return nullptr;
}

// Runs the operator: the result replaces the left operand, and the comparisons answer an int.
Variable apply(int op, Variable &left, const Variable &right) {
    switch (op) {
    case MUL:
        left.mul(right);
        return left;
    case DIV:
        left.div(right);
        return left;
    case MOD:
        left.mod(right);
        return left;
    case ADD:
        left.add(right);
        return left;
    case SUB:
        left.sub(right);
        return left;
    case SHL:
        left.shl(right);
        return left;
    case SHR:
        left.shr(right);
        return left;
    case BAND:
        left.band(right);
        return left;
    case BOR:
        left.bor(right);
        return left;
    case BXOR:
        left.bxor(right);
        return left;
    }
    using Compare = int (Variable::*)(const Variable &) const;
    const Compare compare[] = {&V::operator&&, &V::operator||, &V::operator==, &V::operator!=,
                               &V::operator<=, &V::operator>=, &V::operator<, &V::operator> };
    Variable ret;
    ret.setInt((left.*compare[op - AND])(right));
    return ret;
}

class VariableOperatorTable : public testing::Test {
protected:
    void SetUp() override {
        static int object;
        hooks.externObjects[{0, 1, 1}] = &object;
        for (int op = 0; op <= 12; op++) {
            hooks.operators[op] = [op](Variable &ret, const Variable &, const Variable &) {
                ret.setInt(100 + op);
            };
        }
    }

    FakeHooks hooks;
};

TEST_F(VariableOperatorTable, EveryPairGivesItsRuleOrTheBadOperandsText) {
    int accepted = 0;
    for (int op = MUL; op <= GT; op++) {
        for (int l = 0; l < V::NUM_TYPES; l++) {
            for (int r = 0; r < V::NUM_TYPES; r++) {
                Variable left = sample(l, false), right = sample(r, true);
                const std::string pair =
                    std::string(FUNCTIONS[op]) + " " + V::getTypeName(l) + " " + V::getTypeName(r);
                const Rule *rule = findRule(op, l, r);
                Variable result;
                Variable operand = left;
                std::string error = scriptErrorOf([&] { result = apply(op, operand, right); });
                if (rule == nullptr) {
                    EXPECT_EQ(error, std::string("Variable::") + FUNCTIONS[op] +
                                         "(): bad operands " + V::getTypeName(l) + " and " +
                                         V::getTypeName(r) + "\n")
                        << pair;
                    continue;
                }
                accepted++;
                ASSERT_EQ(error, "") << pair;
                int type = std::string(rule->result) == "scalar" ? std::max(l, r)
                                                                 : typesOf(rule->result)[0];
                EXPECT_EQ(result.getType(), type) << pair;
                if (type == V::STRING) {
                    EXPECT_EQ(std::string(result.getStringSafe()), "a" + appended(right)) << pair;
                    continue;
                }
                Numbers expected = rule->value(op, left, right, type);
                Numbers got = numbersOf(result);
                ASSERT_EQ(got.size(), expected.size()) << pair;
                for (size_t i = 0; i < got.size(); i++) {
                    double tolerance = 1e-5 * std::max(1.0, std::abs(expected[i]));
                    EXPECT_NEAR(got[i], expected[i], tolerance) << pair << " component " << i;
                }
            }
        }
    }
    EXPECT_GT(accepted, 400);
}

// A failing operator changes nothing: the left operand keeps its type and value.
TEST_F(VariableOperatorTable, FailuresLeaveTheLeftOperandUnchanged) {
    for (int op = MUL; op <= BXOR; op++) {
        for (int l = 0; l < V::USER_CLASS; l++) {
            for (int r = 0; r < V::NUM_TYPES; r++) {
                if (findRule(op, l, r) != nullptr) {
                    continue;
                }
                Variable left = sample(l, false), right = sample(r, true);
                std::string error = scriptErrorOf([&] { apply(op, left, right); });
                EXPECT_NE(error, "");
                EXPECT_TRUE(left.getType() == l && numbersOf(left) == numbersOf(sample(l, false)))
                    << FUNCTIONS[op] << " " << V::getTypeName(l) << " " << V::getTypeName(r);
            }
        }
    }
}

} // namespace
