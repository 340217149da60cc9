// Script expressions: conversions of the result to each wanted type, the bad-type error, the
// variables and functions bound for the node and material being evaluated and for the game, and
// the life of an expression id.

#include "engine/EngineExpression.h"
#include "corelib/Buffer.h"
#include "engine/Engine.h"
#include "engine/EngineInterpreter.h"
#include "engine/Game.h"
#include "render/core/Material.h"
#include "engine/World.h"
#include "math/MathConstants.h"
#include "math/Quat.h"
#include "math/Transform.h"
#include "script/ExternClass.h"
#include "script/ExternFunction.h"
#include "script/ExternVariable.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// What scripts see of a node handed to them: its id, -1 for null.
int nodeID(const Node *node) {
    // Null becomes -1, which no node in these tests has as its id, so a script can report a
    // missing node through a plain int.
    return node != nullptr ? node->getID() : -1;
}

// Values of every type that expressions convert, bound by name.
struct Values {
    long long big_long = 4294967301LL; // 2^32 + 5
    long long negative_long = -5;
    vec3 a_vec3{1.0f, 2.0f, 3.0f};
    vec4 a_vec4{1.0f, 2.0f, 3.0f, 4.0f};
    dvec3 a_dvec3{1.0, 2.0, 3.0};
    dvec4 a_dvec4{1.0, 2.0, 3.0, 4.0};
    quat a_quat{vec3(0.0f, 0.0f, 1.0f), 90.0f};
    mat4 a_mat4 = translate(vec3(1.0f, 2.0f, 3.0f));
    dmat4 a_dmat4 = dmat4(translate(vec3(4.0f, 5.0f, 6.0f)));
    ivec4 a_ivec4{1, 2, 3, 4};
} values;

// The extern variable made here belongs to the test: TearDown deletes what removeExternVariable
// hands back for the name. The value itself lives in the namespace-scope values object and so
// outlives each fixture that binds it.
template <class T>
void bindValue(const char *name, const T *value) {
    EngineInterpreter::addExternVariable(name, makeExternVariable(value));
}

// TearDown removes and deletes the variables by this list, so it has to hold the same ten names
// that SetUp binds. A new bindValue call needs its name here too.
constexpr const char *VALUE_NAMES[] = {"big_long", "negative_long", "a_vec3", "a_vec4",  "a_dvec3",
                                       "a_dvec4",  "a_quat",        "a_mat4", "a_dmat4", "a_ivec4"};

// This is not reset between tests, so the time the game sees goes on forward from one fixture to
// the next. Compare with the game's own values, not with absolute times.
double clock_now = 0.0;

// Each read moves the time on by 0.01, so a game update sees time pass without the test having to
// sleep.
double readClock() {
    clock_now += 0.01;
    return clock_now;
}

class EngineExpressionTest : public testing::Test {
protected:
    // The globals are cleared first so nothing from another test leaks in, and the expression
    // object is made last, when the game and all the names it can refer to are already in place.
    void SetUp() override {
        engine_globals = {};
        // The value is not zero on purpose of the clock test: if a script's ifps were read
        // straight from this field, ifps * 1000.0f would give 50 there before the expression's
        // update, where 0 is expected.
        engine_globals.ifps = 0.05f;
        engine_globals.game = &game;
        EngineInterpreter::addExternFunction("nodeID", makeExternFunction(&nodeID));
        bindValue("big_long", &values.big_long);
        bindValue("negative_long", &values.negative_long);
        bindValue("a_vec3", &values.a_vec3);
        bindValue("a_vec4", &values.a_vec4);
        bindValue("a_dvec3", &values.a_dvec3);
        bindValue("a_dvec4", &values.a_dvec4);
        bindValue("a_quat", &values.a_quat);
        bindValue("a_mat4", &values.a_mat4);
        bindValue("a_dmat4", &values.a_dmat4);
        bindValue("a_ivec4", &values.a_ivec4);
        expression = new EngineExpression();
    }
    // The expression goes first, while the externs it was built against still exist. The remove
    // calls give the extern objects back to the caller, which has to delete them. The globals are
    // cleared last, before the game member they point to is destroyed.
    void TearDown() override {
        delete expression;
        delete EngineInterpreter::removeExternFunction("nodeID");
        for (const char *name : VALUE_NAMES)
            delete EngineInterpreter::removeExternVariable(name);
        EngineInterpreter::clearExterns();
        engine_globals = {};
    }

    // Compiles the text (which must compile) and runs it through one conversion.
    template <class Result>
    Result run(const char *source, Result (EngineExpression::*convert)(int, int), int flag = 1) {
        // The text is compiled anew on each call, so one conversion can't pick up values that an
        // earlier run left behind. A failed compile is recorded with EXPECT, as ASSERT needs a
        // function returning void, and the conversion then still runs with the id -1.
        int id = expression->addExpression(source);
        EXPECT_NE(id, -1) << source;
        return (expression->*convert)(id, flag);
    }

    // As a member the game is built before SetUp stores its address in the globals, and it is
    // destroyed after TearDown has cleared them.
    Game game{&readClock};
    EngineExpression *expression = nullptr;
    LogRecorder log;
};

void expectVec4(const vec4 &v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

TEST_F(EngineExpressionTest, NumbersConvertByTruncationAndWidening) {
    struct Case {
        const char *source;
        int as_int;
        long long as_long;
        double as_double;
    } cases[] = {
        {"7", 7, 7, 7.0},
        {"-7.9", -7, -7, -7.9},
        {"7.9f", 7, 7, double(7.9f)},
        {"negative_long", -5, -5, -5.0},
        {"big_long", 5, 4294967301LL, 4294967301.0}, // int keeps the low 32 bits
        {"1e30", INT_MIN, LLONG_MIN, 1e30},          // out of range: no undefined value
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(run(c.source, &EngineExpression::runExpressionInt), c.as_int);
        EXPECT_EQ(run(c.source, &EngineExpression::runExpressionLong), c.as_long);
        EXPECT_DOUBLE_EQ(run(c.source, &EngineExpression::runExpressionDouble), c.as_double);
        // For big_long the float expected is 4294967296, as floats near 2^32 are 512 apart and
        // 4294967301 rounds down to it.
        EXPECT_FLOAT_EQ(run(c.source, &EngineExpression::runExpressionFloat), float(c.as_double));
    }
    EXPECT_TRUE(log.errors.empty()) << log.errors;
}

TEST_F(EngineExpressionTest, VectorsTakeNumbersAndTheOtherPrecision) {
    // A plain number fills all four components, w included, whether it is a float or an int.
    expectVec4(run("2.5f", &EngineExpression::runExpressionVec4), 2.5f, 2.5f, 2.5f, 2.5f);
    expectVec4(run("3", &EngineExpression::runExpressionVec4), 3, 3, 3, 3);
    // Three components widen to four with w = 1, as for a point, in contrast to the number case,
    // where w takes the number itself.
    expectVec4(run("a_vec3", &EngineExpression::runExpressionVec4), 1, 2, 3, 1);
    expectVec4(run("a_dvec3", &EngineExpression::runExpressionVec4), 1, 2, 3, 1);
    expectVec4(run("a_vec4", &EngineExpression::runExpressionVec4), 1, 2, 3, 4);
    expectVec4(run("a_dvec4", &EngineExpression::runExpressionVec4), 1, 2, 3, 4);

    // A long reaches the vector through its low 32 bits: 4294967301 gives 5. A direct conversion
    // to float would give 4294967296 instead.
    vec3 v = run("big_long", &EngineExpression::runExpressionVec3);
    expectVec4(vec4(v, 0.0f), 5, 5, 5, 0);
    v = run("a_dvec3", &EngineExpression::runExpressionVec3);
    // The pad member is put in as w to check that narrowing from double leaves it at 0.
    expectVec4(vec4(v, v.pad), 1, 2, 3, 0);

    dvec3 d = run("1.5", &EngineExpression::runExpressionDVec3);
    EXPECT_EQ(d.x, 1.5);
    EXPECT_EQ(d.z, 1.5);
    d = run("a_vec3", &EngineExpression::runExpressionDVec3);
    EXPECT_EQ(d.y, 2.0);

    dvec4 d4 = run("a_vec3", &EngineExpression::runExpressionDVec4);
    EXPECT_EQ(d4.z, 3.0);
    EXPECT_EQ(d4.w, 1.0);
    d4 = run("0.1", &EngineExpression::runExpressionDVec4);
    EXPECT_EQ(d4.w, 0.1); // double precision kept
    EXPECT_TRUE(log.errors.empty()) << log.errors;
}

// A quat is the one other type these matrix conversions are shown to accept. The expected rotation
// is built from the same quat through mat4's own constructor, so the test doesn't depend on the
// sign or handedness of the angle.
TEST_F(EngineExpressionTest, MatricesTakeTheirOwnTypeOrAQuatRotation) {
    mat4 rotation(values.a_quat);
    mat4 m = run("a_quat", &EngineExpression::runExpressionMat4);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(m.mat[i], rotation.mat[i]) << i;
    m = run("a_mat4", &EngineExpression::runExpressionMat4);
    // The mat4 elements run down columns of four, so index 13 is the y translation, 2 in
    // translate(1, 2, 3).
    EXPECT_FLOAT_EQ(m.mat[13], 2.0f);

    dmat4 d = run("a_quat", &EngineExpression::runExpressionDMat4);
    // The dmat4 holds columns of three elements, so the second column starts at index 3 where the
    // mat4 has it at 4. The tolerance covers the difference between rotation terms computed in
    // float and in double.
    EXPECT_NEAR(d.mat[1], rotation.mat[1], 1e-6);
    EXPECT_NEAR(d.mat[3], rotation.mat[4], 1e-6);
    d = run("a_dmat4", &EngineExpression::runExpressionDMat4);
    // With columns of three, the translation fills indices 9 to 11, and 11 is z, 6 in translate(4,
    // 5, 6).
    EXPECT_EQ(d.mat[11], 6.0);
    EXPECT_TRUE(log.errors.empty()) << log.errors;
}

// A refused conversion still returns a usable value: zero for numbers and vectors, identity for
// matrices. The conversions return different types, so each table row wraps its call and
// comparison in a lambda that answers with a bool.
TEST_F(EngineExpressionTest, AnotherTypeLogsItsNameAndGivesTheDefault) {
    using Check = std::function<bool(EngineExpression &, int)>;
    struct Case {
        const char *function;
        Check gives_default;
    } cases[] = {
        {"runExpressionInt",
         [](EngineExpression &e, int id) { return e.runExpressionInt(id, 1) == 0; }},
        {"runExpressionLong",
         [](EngineExpression &e, int id) { return e.runExpressionLong(id, 1) == 0; }},
        {"runExpressionFloat",
         [](EngineExpression &e, int id) { return e.runExpressionFloat(id, 1) == 0.0f; }},
        {"runExpressionDouble",
         [](EngineExpression &e, int id) { return e.runExpressionDouble(id, 1) == 0.0; }},
        {"runExpressionVec3",
         [](EngineExpression &e, int id) { return e.runExpressionVec3(id, 1) == vec3_zero; }},
        {"runExpressionVec4",
         [](EngineExpression &e, int id) { return e.runExpressionVec4(id, 1) == vec4_zero; }},
        {"runExpressionDVec3",
         [](EngineExpression &e, int id) { return e.runExpressionDVec3(id, 1) == dvec3_zero; }},
        {"runExpressionDVec4",
         [](EngineExpression &e, int id) { return e.runExpressionDVec4(id, 1) == dvec4_zero; }},
        {"runExpressionMat4",
         [](EngineExpression &e, int id) { return e.runExpressionMat4(id, 1) == mat4_identity; }},
        {"runExpressionDMat4",
         [](EngineExpression &e, int id) { return e.runExpressionDMat4(id, 1) == dmat4_identity; }},
    };
    // One compiled string serves all ten conversions, since a bad result type leaves the
    // expression usable for the next run.
    int text = expression->addExpression("\"text\"");
    for (const Case &c : cases) {
        // The log is emptied before each row so that the whole text can be compared: a missing
        // line fails, and so does a second one.
        log.errors.clear();
        EXPECT_TRUE(c.gives_default(*expression, text)) << c.function;
        EXPECT_EQ(log.errors, std::string("EngineExpression::") + c.function +
                                  "(): bad expression type string\n");
    }
    // Types that look close are refused as well: a vec4 is not cut down to a vec3, an ivec4 is not
    // turned into a vec4, and a dmat4 is not narrowed to a mat4, although a dvec4 is accepted as a
    // vec4.
    log.errors.clear();
    EXPECT_EQ(run("a_vec4", &EngineExpression::runExpressionVec3), vec3_zero);
    EXPECT_EQ(log.errors, "EngineExpression::runExpressionVec3(): bad expression type vec4\n");
    log.errors.clear();
    EXPECT_EQ(run("a_ivec4", &EngineExpression::runExpressionVec4), vec4_zero);
    EXPECT_EQ(log.errors, "EngineExpression::runExpressionVec4(): bad expression type ivec4\n");
    log.errors.clear();
    EXPECT_EQ(run("a_dmat4", &EngineExpression::runExpressionMat4), mat4_identity);
    EXPECT_EQ(log.errors, "EngineExpression::runExpressionMat4(): bad expression type dmat4\n");
}

// The expression sees time and ifps as they were copied at its last update. The game has already
// moved on when the first run happens, yet that run gives 0.
TEST_F(EngineExpressionTest, TheGameClockIsReadAtUpdate) {
    game.setEnabled(1);
    game.update();
    int id = expression->addExpression("time + ifps * 1000.0f");
    EXPECT_FLOAT_EQ(expression->runExpressionFloat(id, 1), 0.0f);
    expression->update();
    // With a frame time of 0 the sum below would be the time alone and would say nothing about
    // ifps. The factor 1000 makes the share of ifps large enough to show.
    ASSERT_GT(game.getIFps(), 0.0f);
    EXPECT_FLOAT_EQ(expression->runExpressionFloat(id, 1),
                    game.getTime() + game.getIFps() * 1000.0f);
}

TEST_F(EngineExpressionTest, NoiseAndRandomReachTheGame) {
    // The same arguments go to the game directly, so the test needs no noise value written into
    // it.
    EXPECT_FLOAT_EQ(run("noise(0.3f, 2.0f, 3)", &EngineExpression::runExpressionFloat),
                    game.getNoise(0.3f, 2.0f, 3));
    // With equal bounds there is one possible result, which can be compared exactly. The wider
    // range after it can be checked against its bounds only.
    EXPECT_FLOAT_EQ(run("random(4.0f, 4.0f)", &EngineExpression::runExpressionFloat), 4.0f);
    float r = run("random(1.0f, 2.0f)", &EngineExpression::runExpressionFloat);
    EXPECT_GE(r, 1.0f);
    EXPECT_LE(r, 2.0f);
}

// The nodes have ids 1 to 4, so the number returned tells which node a function found. The same
// compiled id is run with and without an owner, which shows that the owner is looked up at the run
// and not fixed when the text is compiled.
TEST_F(EngineExpressionTest, NodeFunctionsDescribeTheOwner) {
    Node parent(Node::NODE_DUMMY), node(Node::NODE_DUMMY), first(Node::NODE_DUMMY),
        second(Node::NODE_DUMMY);
    // The chain of && gives 1 only if each setID succeeds.
    ASSERT_EQ(parent.setID(1) && node.setID(2) && first.setID(3) && second.setID(4), 1);
    node.setParent(&parent);
    // The order of these two calls sets the child indices: first becomes child 0 with id 3, second
    // child 1 with id 4. Index 2 and index -1 lie outside and give a null node without an error.
    first.setParent(&node);
    second.setParent(&node);
    struct Case {
        const char *source;
        int without_node;
        int with_node;
    } cases[] = {
        {"nodeID(getNode())", -1, 2},     {"nodeID(getParent())", -1, 1},
        {"getNumChilds()", 0, 2},         {"nodeID(getChild(0))", -1, 3},
        {"nodeID(getChild(1))", -1, 4},   {"nodeID(getChild(2))", -1, -1},
        {"nodeID(getChild(-1))", -1, -1},
    };
    for (const Case &c : cases) {
        int id = expression->addExpression(c.source);
        expression->setOwner(nullptr);
        EXPECT_EQ(expression->runExpressionInt(id, 1), c.without_node) << c.source;
        expression->setOwner(&node);
        EXPECT_EQ(expression->runExpressionInt(id, 1), c.with_node) << c.source;
    }
    EXPECT_TRUE(log.errors.empty()) << log.errors;
}

// All four expressions are compiled before a material is set. Without one, a state reads 0 and a
// parameter a zero vector, and names the material lacks give the same values later, in both cases
// with nothing logged.
TEST_F(EngineExpressionTest, MaterialFunctionsReadStatesAndParameters) {
    Material material;
    material.addState("blend", 3);
    material.addParameter("diffuse", vec4(0.5f, 0.25f, 1.0f, 0.75f));
    int state = expression->addExpression("getState(\"blend\")");
    int missing_state = expression->addExpression("getState(\"light\")");
    int parameter = expression->addExpression("getParameter(\"diffuse\")");
    int missing_parameter = expression->addExpression("getParameter(\"specular\")");

    EXPECT_EQ(expression->runExpressionInt(state, 0), 0);
    expectVec4(expression->runExpressionVec4(parameter, 0), 0, 0, 0, 0);
    // The ids compiled earlier now read from this material, with no need to add the expressions
    // again.
    expression->setMaterial(&material);
    EXPECT_EQ(expression->runExpressionInt(state, 0), 3);
    EXPECT_EQ(expression->runExpressionInt(missing_state, 0), 0);
    expectVec4(expression->runExpressionVec4(parameter, 0), 0.5f, 0.25f, 1.0f, 0.75f);
    expectVec4(expression->runExpressionVec4(missing_parameter, 0), 0, 0, 0, 0);
    EXPECT_TRUE(log.errors.empty()) << log.errors;
}

// A failed compile gives -1 in place of an id. A removed id and an id that was not handed out both
// run to 0, but their messages differ.
TEST_F(EngineExpressionTest, BadTextAndRemovedIdsAreReportedNotRun) {
    EXPECT_EQ(expression->addExpression("1 +"), -1);
    EXPECT_FALSE(log.errors.empty());

    int id = expression->addExpression("5");
    expression->removeExpression(id);
    log.errors.clear();
    EXPECT_EQ(expression->runExpressionInt(id, 1), 0);
    EXPECT_EQ(log.errors, "Interpreter::runExpression(): expression is removed\n");
    log.errors.clear();
    // The id after the last one returned stands for one that was not given out. The message is
    // searched, not compared whole.
    EXPECT_EQ(expression->runExpressionInt(id + 1, 0), 0);
    EXPECT_NE(log.errors.find("bad expression id"), std::string::npos) << log.errors;
}

// A variable declared inside the expression starts at 0 and keeps its value between runs of the
// same id, so the runs count 1, 2. The state saved after the first run holds 1, and the run after
// restoring gives 2 again where it would otherwise give 3.
TEST_F(EngineExpressionTest, TheStateRestoresTheExpressionsValues) {
    int id = expression->addExpression("{ int count; count++; return count; }");
    EXPECT_EQ(expression->runExpressionInt(id, 1), 1);
    Buffer buffer;
    ASSERT_TRUE(expression->saveState(&buffer));
    EXPECT_EQ(expression->runExpressionInt(id, 1), 2);
    // Saving leaves the position behind the written data, so the buffer has to be rewound before
    // it is read.
    buffer.seekSet(0);
    ASSERT_TRUE(expression->restoreState(&buffer));
    EXPECT_EQ(expression->runExpressionInt(id, 1), 2);
}

} // namespace
